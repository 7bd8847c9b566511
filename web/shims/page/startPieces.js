// The program's start in short tasks instead of one. First the window's WebGL context, which
// the browser takes a while to set up: made with the demo's display mode (startWindow.cpp) the
// way glutCreateWindow makes it, so that main's glutCreateWindow finds it made (Emscripten's
// Browser keeps one context per canvas) and the frames are those of a context made by main. Then
// each page of the program's memory written once, a stretch at a time: the first write to a page
// is the costly one, as the system hands the page over then, and the maps' and main's
// allocations would otherwise take theirs inside their own tasks. Then the default maps, a piece
// at a time (defaultMaps.cpp): each task runs pieces for a few milliseconds and then gives the
// page its turn. Then main, in a task of its own. The program is linked not to run main by itself
// (INVOKE_RUN=0); Module.started resolves once main has returned, with the frames asked for, or
// rejects with what stopped the start. Module.onWindowMade, where the page gives one, is called
// once the window's context is made, and Module.mapsMilliseconds is how long the maps' pieces
// took together.
// Main uploads the pictures, which the graphics process takes a while to convert and store; the
// first frame's first question to it (where the shader's inputs are) would wait on the page's
// thread until it has. Where the browser offers timer queries, the frames wait instead for one
// sent after main's commands to come back, which tells without blocking that the graphics process
// has got that far, and the first frame is drawn then; elsewhere it comes with the next animation
// frame, as later ones do.
// Each Module field is named through moduleField, which the link checks against the page's
// contract (web/programContract.js).
mergeInto(LibraryManager.library, {
  $vellmarStartPieces__deps: ['vellmarMakeMapPiece', 'vellmarDisplayMode', 'glutInitDisplayMode', 'glutCreateWindow',
                              '$vellmarLoop', '$vellmarSchedule', '$vellmarGraphicsReady'],
  $vellmarStartPieces__postset: 'vellmarStartPieces();',
  $vellmarStartPieces: function() {
    // Well under the 50 ms after which a browser counts a task long, even on a phone's slower core.
    var taskMilliseconds = 8;
    var answerMilliseconds = 50; // the longest wait for the graphics process before the first frame
    var settle;
    {{{ moduleField('started') }}} = new Promise(function(resolve, reject) {
      settle = { resolve: resolve, reject: reject };
    });
    var windowMade = false;
    var untouched = 0; // the first byte of memory not yet written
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
      if ({{{ moduleField('onWindowMade') }}}) {{{ moduleField('onWindowMade') }}}();
    };
    // Unchanged memory, but each page of it now the program's.
    var touchMemory = function() {
      var end = performance.now() + taskMilliseconds;
      while (untouched < HEAPU8.length && performance.now() < end) {
        var until = Math.min(HEAPU8.length, untouched + (1 << 18));
        for (; untouched < until; untouched += 4096) HEAPU8[untouched] = HEAPU8[untouched];
      }
    };
    var mapsMilliseconds = 0; // the pieces' time together, for scripts/web bench
    var makeMapPieces = function() {
      var end = performance.now() + taskMilliseconds;
      for (var start = performance.now(); !mapsMade && start < end; start = performance.now()) {
        mapsMade = _vellmarMakeMapPiece() == 0;
        mapsMilliseconds += performance.now() - start;
      }
      if (mapsMade) {{{ moduleField('mapsMilliseconds') }}} = mapsMilliseconds;
    };
    // The commands main gave go to the graphics process at once, not with the first frame's. The
    // answer is read only when the graphics process next looks at its queries, often well after
    // the work it follows is done: waited for longer than a few frames' time, it would hold the
    // water back for longer than the page's thread would have waited. A lost answer is the same.
    var waitForGraphics = function(gl) {
      var timer = gl && gl.getExtension('EXT_disjoint_timer_query');
      var query = timer && timer.createQueryEXT();
      if (query) {
        timer.beginQueryEXT(timer.TIME_ELAPSED_EXT, query);
        timer.endQueryEXT(timer.TIME_ELAPSED_EXT);
      }
      if (gl) gl.flush();
      if (!query) {
        vellmarLoop.awaitingGraphics = false;
        vellmarSchedule();
        return;
      }
      var giveUpAt = performance.now() + answerMilliseconds;
      var poll = function() {
        if (!ABORT && !timer.getQueryObjectEXT(query, timer.QUERY_RESULT_AVAILABLE_EXT) && performance.now() < giveUpAt) {
          setTimeout(poll, 4);
          return;
        }
        timer.deleteQueryEXT(query);
        vellmarGraphicsReady();
      };
      setTimeout(poll, 4);
    };
    channel.port1.onmessage = function() {
      if (ABORT) return;
      try {
        if (!windowMade) {
          makeWindow();
        } else if (untouched < HEAPU8.length) {
          touchMemory();
        } else if (!mapsMade) {
          makeMapPieces();
        } else {
          channel.port1.close();
          // Main ends by throwing 'unwind' (glutMainLoop) or ExitStatus, both of which callMain takes.
          vellmarLoop.awaitingGraphics = true;
          callMain(arguments_);
          waitForGraphics({{{ moduleField('ctx') }}});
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
      Promise.resolve({{{ moduleField('graphicsReady') }}}).then(next);
    });
  },
});
