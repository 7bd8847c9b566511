// The page's frame loop, in place of Emscripten's GLUT idle timer: one idle call then one
// display per animation frame, the order of freeglut's loop and of vellmar-render's frames. The
// timer ran about fifteen idle calls a frame, and the spin ran that much faster than native.
// Asked by the page (?hold), the loop waits for Module.runFrames, so tests can place input
// between known frames. Module.setPaused(true) stops the frames, animation frames included, once
// the first has been drawn (Module.startPaused: from the start); Play goes on from the same water
// with the frame clock restarted, so a fixed rate takes no steps for the pause.
// For scripts/web bench, Module.busyMilliseconds sums the time spent in frames, WebAssembly and
// the emulation's JavaScript together, Module.recentFrames holds that time for each of the last
// frames (frame n at n % its length), and Module.firstFrameAt is when the first frame ended, in
// performance.now()'s time (from the navigation). After each frame Module.onReadout hears the
// readout's line of that frame (readout.cpp), or null when the frame drew none, and the pokes
// of Module.poke (fingers.js) are lifted.
// Each Module field is named through moduleField, which the link checks against the page's
// contract (web/programContract.js).
mergeInto(LibraryManager.library, {
  glutIdleFunc__deps: ['$GLUT', 'glutPostRedisplay'],
  glutIdleFunc: function(func) {
    GLUT.idleFunc = func;
    if (func) _glutPostRedisplay();
  },

  glutPostRedisplay__deps: ['$GLUT', '$vellmarSchedule', '$vellmarFrameHooks'],
  glutPostRedisplay: function() {
    if (!GLUT.displayFunc || GLUT.requestedAnimationFrame) return;
    GLUT.requestedAnimationFrame = true;
    vellmarSchedule();
  },

  // Paused: no animation frame is asked for, so a paused page spends nothing on frames. At most
  // one is ever pending, however often the page pauses and plays. None is asked for while the
  // start waits for the graphics process to take main's pictures (startPieces.js).
  $vellmarLoop: { paused: false, pending: false, awaitingGraphics: false, readout: null },
  $vellmarHeldByPause: function() {
    return vellmarLoop.paused && {{{ moduleField('frameCount') }}} > 0;
  },
  $vellmarSchedule__deps: ['$GLUT', '$Browser', '$vellmarLoop', '$vellmarFrame', '$vellmarHeldByPause'],
  $vellmarSchedule: function() {
    if ({{{ moduleField('holdFrames') }}} || vellmarLoop.awaitingGraphics || vellmarLoop.pending || !GLUT.requestedAnimationFrame || vellmarHeldByPause()) return;
    vellmarLoop.pending = true;
    Browser.requestAnimationFrame(function() {
      vellmarLoop.pending = false;
      if (ABORT || vellmarHeldByPause()) return;
      // A frame asked for just before the window was hidden or scrolled away is not drawn, as
      // freeglut draws no hidden window; the demo asks again once it is shown. The first frame
      // is drawn wherever the water is.
      if ({{{ moduleField('frameCount') }}} > 0 && (document.hidden || {{{ moduleField('inView') }}} === false)) {
        GLUT.requestedAnimationFrame = false;
        return;
      }
      vellmarFrame();
    });
  },

  // The start's wait for the graphics process is over (startPieces.js): the first frame is drawn
  // at once, not at the next animation frame, which may be a frame's time away.
  $vellmarGraphicsReady__deps: ['$GLUT', '$vellmarLoop', '$vellmarFrame', '$vellmarSchedule'],
  $vellmarGraphicsReady: function() {
    vellmarLoop.awaitingGraphics = false;
    if (ABORT) return;
    if (!{{{ moduleField('holdFrames') }}} && GLUT.requestedAnimationFrame && {{{ moduleField('frameCount') }}} == 0) vellmarFrame();
    else vellmarSchedule();
  },

  // What the page and its tests reach through the module.
  $vellmarFrameHooks__deps: ['$GLUT', '$Browser', '$vellmarFrame', '$vellmarLoop', '$vellmarSchedule',
                              '$vellmarHeldByPause', 'vellmarResumeFrameClock'],
  $vellmarFrameHooks__postset: 'vellmarFrameHooks();',
  $vellmarFrameHooks: function() {
    {{{ moduleField('frameCount') }}} = 0;
    {{{ moduleField('busyMilliseconds') }}} = 0;
    {{{ moduleField('recentFrames') }}} = new Float64Array(256);
    vellmarLoop.paused = !!{{{ moduleField('startPaused') }}};
    // The frames the held loop owes, up to count; returns the frames drawn since the start.
    {{{ moduleField('runFrames') }}} = function(count) {
      for (var i = 0; i < count && GLUT.requestedAnimationFrame && !ABORT && !vellmarHeldByPause(); ++i) {
        vellmarFrame();
      }
      return {{{ moduleField('frameCount') }}};
    };
    {{{ moduleField('setPaused') }}} = function(paused) {
      if (ABORT || paused == vellmarLoop.paused) return;
      vellmarLoop.paused = paused;
      if (paused) return;
      _vellmarResumeFrameClock();
      vellmarSchedule();
    };
    // The canvas has a new size: GLUT's reshape callback hears of it.
    {{{ moduleField('reshape') }}} = function() {
      Browser.updateResizeListeners();
    };
  },

  // The frame's readout line (readout.cpp), or null while it draws none.
  vellmarShowReadout__deps: ['$vellmarLoop'],
  vellmarShowReadout: function(text) {
    vellmarLoop.readout = UTF8ToString(text);
  },

  $vellmarFrame__deps: ['$GLUT', '$Browser', '$vellmarLoop', '$vellmarPokesLanded'],
  $vellmarFrame: function() {
    var start = performance.now();
    GLUT.requestedAnimationFrame = false;
    vellmarLoop.readout = null;
    Browser.mainLoop.runIter(function() {
      if (GLUT.idleFunc) {{{ makeDynCall('v', 'GLUT.idleFunc') }}}();
      {{{ makeDynCall('v', 'GLUT.displayFunc') }}}();
      {{{ moduleField('frameCount') }}}++;
    });
    vellmarPokesLanded();
    if ({{{ moduleField('onReadout') }}}) {{{ moduleField('onReadout') }}}(vellmarLoop.readout);
    var end = performance.now();
    var frame = {{{ moduleField('frameCount') }}};
    var recent = {{{ moduleField('recentFrames') }}};
    {{{ moduleField('busyMilliseconds') }}} += end - start;
    recent[frame % recent.length] = end - start;
    if (frame == 1) {{{ moduleField('firstFrameAt') }}} = end;
  },

  // GLUT's main loop holds the runtime alive until exit(), as freeglut's never returns. It links
  // in the fingers (fingers.js) and the start in pieces (startPieces.js), which nothing the demo
  // calls would.
  glutMainLoop__deps: ['$GLUT', 'glutReshapeWindow', 'glutPostRedisplay', '$runtimeKeepalivePush', '$vellmarFingers',
                       '$vellmarStartPieces'],
  glutMainLoop: function() {
    runtimeKeepalivePush();
    _glutReshapeWindow({{{ moduleField('canvas') }}}.width, {{{ moduleField('canvas') }}}.height);
    _glutPostRedisplay();
    throw 'unwind';
  },
});
