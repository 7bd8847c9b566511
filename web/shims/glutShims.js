// Where Emscripten's GLUT differs from freeglut, which the demo's handlers are written for.
// Each shim says which difference it covers; web/tests shows it.
mergeInto(LibraryManager.library, {
  // Missing from Emscripten's GLUT. A page is visible once shown; a hidden tab stops the frames
  // as a hidden window does.
  glutVisibilityFunc__deps: ['$GLUT', '$vellmarGlutFixes'],
  glutVisibilityFunc: function(func) {
    var report = function() {
      if (!ABORT) {{{ makeDynCall('vi', 'func') }}}(document.hidden ? 0 : 1 /* GLUT_VISIBLE */);
    };
    document.addEventListener('visibilitychange', report);
    report();
  },

  // Installed as the module loads, before glutInit registers GLUT's listeners; linked in with
  // glutVisibilityFunc, which the demo registers on every board a page can be.
  $vellmarGlutFixes__deps: ['$GLUT', '$Browser', '$runtimeKeepalivePop'],
  $vellmarGlutFixes__postset: 'vellmarGlutFixes();',
  $vellmarGlutFixes: function() {
    // Emscripten's GLUT hands the motion callbacks the pointer's previous position; freeglut, the
    // event's own. The poke lands under the pointer only with the latter.
    GLUT.onMousemove = function(event) {
      var lastX = Browser.mouseX;
      var lastY = Browser.mouseY;
      Browser.calculateMouseEvent(event);
      if (Browser.mouseX == lastX && Browser.mouseY == lastY) return;
      if (GLUT.buttons == 0 && event.target == Module['canvas'] && GLUT.passiveMotionFunc) {
        event.preventDefault();
        {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(Browser.mouseX, Browser.mouseY);
      } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
        event.preventDefault();
        {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(Browser.mouseX, Browser.mouseY);
      }
    };

    // ESC calls exit(), which finds the runtime held by the main loop and throws ExitStatus out of
    // the key handler, an uncaught error in the console. Released, exit ends the program: GLUT
    // removes its listeners, the frames stop and the page hears of it through Module.onExit.
    // Emscripten's GLUT hears every key of the page, and takes them from the page's own fields
    // too; freeglut hears its window's only. Keys typed into a field stay the field's: an F in
    // the rate field is no F key (page.test.mjs types one); so do the keys that press a button,
    // which GLUT's handler would cancel.
    // Module.end ends the program the same way from the page (a lost GL context).
    var end = function(status) {
      if (ABORT) return;
      runtimeKeepalivePop();
      try {
        exit(status);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    };
    Module['end'] = end;
    var onKeydown = GLUT.onKeydown;
    GLUT.onKeydown = function(event) {
      if (/^(INPUT|SELECT|TEXTAREA)$/.test(event.target.nodeName)) return;
      if (event.target.nodeName == 'BUTTON' && (event.key == ' ' || event.key == 'Enter')) return;
      try {
        onKeydown(event);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
        end(e.status);
      }
    };
  },
});
