// Where Emscripten's GLUT differs from freeglut, which the demo's handlers are written for, and
// where it assumes one program on a page. Each shim says which difference it covers; web/tests
// shows it. Several programs may share a page (one per <vellmar-water>), each its own instance of
// this module: a listener GLUT puts on the window hears every program's input, so each program
// takes only what began on its own canvas, and leaves nothing behind on the page when it ends.
// Each Module field is named through moduleField, which the link checks against the page's
// contract (web/programContract.js).
mergeInto(LibraryManager.library, {
  // Missing from Emscripten's GLUT. A program is visible while its tab is shown and its canvas is
  // in view (Module.setInView, from the element's IntersectionObserver): otherwise the frames stop,
  // as for a hidden window. The handler hears changes only.
  glutVisibilityFunc__deps: ['$GLUT', '$vellmarGlutFixes'],
  glutVisibilityFunc: function(func) {
    var last = -1;
    var report = function() {
      var state = !document.hidden && {{{ moduleField('inView') }}} !== false ? 1 /* GLUT_VISIBLE */ : 0;
      if (ABORT || state == last) return;
      last = state;
      {{{ makeDynCall('vi', 'func') }}}(state);
    };
    document.addEventListener('visibilitychange', report);
    __ATEXIT__.push(function() { document.removeEventListener('visibilitychange', report); });
    {{{ moduleField('setInView') }}} = function(inView) {
      {{{ moduleField('inView') }}} = inView;
      report();
    };
    report();
  },

  // The node an event began at: a listener on the window sees an event inside an element's
  // shadow root as the element's own, so event.target is not the canvas there.
  $vellmarOrigin: function(event) {
    return event.composedPath ? event.composedPath()[0] : event.target;
  },

  // Installed as the module loads, before glutInit registers GLUT's listeners; linked in with
  // glutVisibilityFunc, which the demo registers on every board a page can be.
  $vellmarGlutFixes__deps: ['$GLUT', '$Browser', '$runtimeKeepalivePop', '$vellmarOrigin'],
  $vellmarGlutFixes__postset: 'vellmarGlutFixes();',
  $vellmarGlutFixes: function() {
    // Browser.init readies pointer lock and file preloading, neither of which the program uses,
    // and leaves listeners on the document that would keep an ended program alive.
    Browser.initted = true;

    // Emscripten's GLUT counts a button pressed anywhere on the page as pressed on its window, and
    // tells its handler of every release: with two programs on a page a drag in one would poke the
    // other. A press counts when it lands on this canvas, and its release with it.
    GLUT.onMouseButtonDown = function(event) {
      if (vellmarOrigin(event) != {{{ moduleField('canvas') }}}) return;
      Browser.calculateMouseEvent(event);
      GLUT.buttons |= 1 << event.button;
      event.preventDefault();
      GLUT.saveModifiers(event);
      if (GLUT.mouseFunc) {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(event.button, 0 /* GLUT_DOWN */, Browser.mouseX, Browser.mouseY);
    };
    GLUT.onMouseButtonUp = function(event) {
      var button = 1 << event.button;
      if (!(GLUT.buttons & button)) return;
      Browser.calculateMouseEvent(event);
      GLUT.buttons &= ~button;
      event.preventDefault();
      GLUT.saveModifiers(event);
      if (GLUT.mouseFunc) {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(event.button, 1 /* GLUT_UP */, Browser.mouseX, Browser.mouseY);
    };

    // Emscripten's GLUT hands the motion callbacks the pointer's previous position; freeglut, the
    // event's own. The poke lands under the pointer only with the latter.
    GLUT.onMousemove = function(event) {
      var lastX = Browser.mouseX;
      var lastY = Browser.mouseY;
      Browser.calculateMouseEvent(event);
      if (Browser.mouseX == lastX && Browser.mouseY == lastY) return;
      if (GLUT.buttons == 0 && vellmarOrigin(event) == {{{ moduleField('canvas') }}} && GLUT.passiveMotionFunc) {
        event.preventDefault();
        {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(Browser.mouseX, Browser.mouseY);
      } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
        event.preventDefault();
        {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(Browser.mouseX, Browser.mouseY);
      }
    };

    // The demo does nothing with the wheel; Emscripten's GLUT cancels every wheel turn on the
    // page, which would keep a page with the water on it from scrolling.
    GLUT.onMouseWheel = function() {};

    // ESC calls exit(), which finds the runtime held by the main loop and throws ExitStatus out of
    // the key handler, an uncaught error in the console. Released, exit ends the program: GLUT
    // removes its listeners, the frames stop and the page hears of it through Module.onExit.
    // Module.end ends the program the same way from the page (a lost GL context, a removed element).
    var end = function(status) {
      if (ABORT) return;
      runtimeKeepalivePop();
      try {
        exit(status);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    };
    {{{ moduleField('end') }}} = end;

    // Emscripten's GLUT hears every key of the page, and takes them from the page's own fields
    // too; freeglut hears its window's only. Keys typed into a field stay the field's: an F in
    // the rate field is no F key (page.test.mjs types one); so do the keys that press a button,
    // which GLUT's handler would cancel, and Tab, which moves the focus on (the demo has no use
    // for it). Of the rest the program takes those Module.takesKey(event) gives it: the element's
    // own, or the page's.
    var takesKey = function(event) {
      var origin = vellmarOrigin(event);
      if (/^(INPUT|SELECT|TEXTAREA)$/.test(origin.nodeName) || origin.isContentEditable) return false;
      if (origin.nodeName == 'BUTTON' && (event.key == ' ' || event.key == 'Enter')) return false;
      if (event.key == 'Tab') return false;
      return !{{{ moduleField('takesKey') }}} || {{{ moduleField('takesKey') }}}(event);
    };
    var onKeydown = GLUT.onKeydown;
    GLUT.onKeydown = function(event) {
      if (!takesKey(event)) return;
      try {
        onKeydown(event);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
        end(e.status);
      }
    };
    var onKeyup = GLUT.onKeyup;
    GLUT.onKeyup = function(event) {
      if (takesKey(event)) onKeyup(event);
    };
  },
});
