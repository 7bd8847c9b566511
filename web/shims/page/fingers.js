// Fingers on the water, in place of Emscripten's GLUT touch handling, which turns the first
// finger into the mouse and drops the others: here every finger that landed on the canvas pokes
// under it (fingers.cpp), as a left drag does, and lifting the last one ends the pokes. The
// listeners sit on the canvas and are not passive, so a drag neither scrolls nor zooms the page
// and the browser makes no mouse events of it. frames.test.mjs shows one and two fingers.
// Module.poke(x, y) pokes the water as one finger does for the next frame alone (the element's
// poke()), in drawing-buffer pixels.
// Each Module field is named through moduleField, which the link checks against the page's
// contract (web/programContract.js).
mergeInto(LibraryManager.library, {
  // Positions in drawing-buffer pixels, as Emscripten reckons the mouse's: the fingers on the
  // canvas, and the pokes asked for since the last frame.
  $vellmarFingerState: { touches: [], pokes: [] },

  $vellmarApplyFingers__deps: ['$vellmarFingerState', 'vellmarFingerPositions', 'vellmarFingerCapacity', 'vellmarApplyFingers'],
  $vellmarApplyFingers: function() {
    var at = _vellmarFingerPositions() >> 2;
    var all = vellmarFingerState.touches.concat(vellmarFingerState.pokes).slice(0, _vellmarFingerCapacity());
    for (var i = 0; i < all.length; ++i) {
      HEAP32[at + 2 * i] = all[i][0];
      HEAP32[at + 2 * i + 1] = all[i][1];
    }
    _vellmarApplyFingers(all.length);
  },

  // After each frame: the pokes of Module.poke have pressed the water once.
  $vellmarPokesLanded__deps: ['$vellmarFingerState', '$vellmarApplyFingers'],
  $vellmarPokesLanded: function() {
    if (vellmarFingerState.pokes.length == 0) return;
    vellmarFingerState.pokes = [];
    vellmarApplyFingers();
  },

  $vellmarFingers__deps: ['$GLUT', '$vellmarFingerState', '$vellmarApplyFingers'],
  $vellmarFingers__postset: 'vellmarFingers();',
  $vellmarFingers: function() {
    GLUT.touchHandler = function() {};
    var canvas = {{{ moduleField('canvas') }}};
    var events = ['touchstart', 'touchmove', 'touchend', 'touchcancel'];
    var follow = function(event) {
      if (ABORT) return;
      if (event.cancelable) event.preventDefault();
      var rect = canvas.getBoundingClientRect();
      var scaleX = canvas.width / rect.width;
      var scaleY = canvas.height / rect.height;
      var touches = [];
      for (var i = 0; i < event.touches.length; ++i) {
        var touch = event.touches[i];
        if (touch.target != canvas) continue;
        touches.push([(touch.clientX - rect.left) * scaleX, (touch.clientY - rect.top) * scaleY]);
      }
      vellmarFingerState.touches = touches;
      vellmarApplyFingers();
    };
    events.forEach(function(type) { canvas.addEventListener(type, follow, { passive: false }); });
    __ATEXIT__.push(function() {
      events.forEach(function(type) { canvas.removeEventListener(type, follow, { passive: false }); });
    });
    {{{ moduleField('poke') }}} = function(x, y) {
      if (ABORT) return;
      vellmarFingerState.pokes.push([x, y]);
      vellmarApplyFingers();
    };
  },
});
