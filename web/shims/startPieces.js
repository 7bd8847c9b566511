// The program's start in short tasks instead of one. First the window's WebGL context, which
// the browser takes a while to set up: made with the demo's display mode (startWindow.cpp) the
// way glutCreateWindow makes it, so that main's glutCreateWindow finds it made (Emscripten's
// Browser keeps one context per canvas) and the frames are those of a context made by main. Then
// the default maps, a piece at a time (defaultMaps.cpp): each task runs pieces for a few
// milliseconds and then gives the page its turn. Then main, in a task of its own. The program is
// linked not to run main by itself (INVOKE_RUN=0); Module.started resolves once main has
// returned, with the frames asked for, or rejects with what stopped the start. Module.onWindowMade,
// where the page gives one, is called once the window's context is made.
mergeInto(LibraryManager.library, {
  $vellmarStartPieces__deps: ['vellmarMakeMapPiece', 'vellmarDisplayMode', 'glutInitDisplayMode', 'glutCreateWindow'],
  $vellmarStartPieces__postset: 'vellmarStartPieces();',
  $vellmarStartPieces: function() {
    // Well under the 50 ms after which a browser counts a task long, even on a phone's slower core.
    var taskMilliseconds = 8;
    var settle;
    Module['started'] = new Promise(function(resolve, reject) {
      settle = { resolve: resolve, reject: reject };
    });
    var windowMade = false;
    var mapsMade = false;
    // A message to itself: the next task comes once the page's pending work is done, without the
    // delay browsers add to nested timers.
    var channel = new MessageChannel();
    var next = function() {
      channel.port2.postMessage(null);
    };
    // No context (no WebGL): main tries again and says it cannot open the window, as it would alone.
    var makeWindow = function() {
      _glutInitDisplayMode(_vellmarDisplayMode());
      _glutCreateWindow(0);
      windowMade = true;
      if (Module['onWindowMade']) Module['onWindowMade']();
    };
    var makeMapPieces = function() {
      var end = performance.now() + taskMilliseconds;
      while (!mapsMade && performance.now() < end) mapsMade = _vellmarMakeMapPiece() == 0;
    };
    channel.port1.onmessage = function() {
      if (ABORT) return;
      try {
        if (!windowMade) {
          makeWindow();
        } else if (!mapsMade) {
          makeMapPieces();
        } else {
          channel.port1.close();
          // Main ends by throwing 'unwind' (glutMainLoop) or ExitStatus, both of which callMain takes.
          callMain(arguments_);
          settle.resolve();
          return;
        }
        next();
      } catch (e) {
        settle.reject(e);
      }
    };
    // The page's graphics warm-up (program.js) first, so that the context is quick to make.
    addOnPostRun(function() {
      Promise.resolve(Module['graphicsReady']).then(next);
    });
  },
});
