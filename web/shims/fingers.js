// Fingers on the water, in place of Emscripten's GLUT touch handling, which turns the first
// finger into the mouse and drops the others: here every finger that landed on the canvas pokes
// under it (fingers.cpp), as a left drag does, and lifting the last one ends the pokes. The
// listeners sit on the canvas and are not passive, so a drag neither scrolls nor zooms the page
// and the browser makes no mouse events of it. frames.test.mjs shows one and two fingers.
mergeInto(LibraryManager.library, {
  $vellmarFingers__deps: ['$GLUT', 'vellmarFingerPositions', 'vellmarFingerCapacity', 'vellmarApplyFingers'],
  $vellmarFingers__postset: 'vellmarFingers();',
  $vellmarFingers: function() {
    GLUT.touchHandler = function() {};
    var canvas = Module['canvas'];
    var events = ['touchstart', 'touchmove', 'touchend', 'touchcancel'];
    // Positions in drawing-buffer pixels, as Emscripten reckons the mouse's.
    var follow = function(event) {
      if (ABORT) return;
      if (event.cancelable) event.preventDefault();
      var rect = canvas.getBoundingClientRect();
      var scaleX = canvas.width / rect.width;
      var scaleY = canvas.height / rect.height;
      var at = _vellmarFingerPositions() >> 2;
      var capacity = _vellmarFingerCapacity();
      var count = 0;
      for (var i = 0; i < event.touches.length && count < capacity; ++i) {
        var touch = event.touches[i];
        if (touch.target != canvas) continue;
        HEAP32[at + 2 * count] = (touch.clientX - rect.left) * scaleX;
        HEAP32[at + 2 * count + 1] = (touch.clientY - rect.top) * scaleY;
        ++count;
      }
      _vellmarApplyFingers(count);
    };
    events.forEach(function(type) { canvas.addEventListener(type, follow, { passive: false }); });
    __ATEXIT__.push(function() {
      events.forEach(function(type) { canvas.removeEventListener(type, follow, { passive: false }); });
    });
  },
});
