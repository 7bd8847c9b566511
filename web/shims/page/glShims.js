// Where WebGL under Emscripten's fixed-function emulation differs from the desktop GL the demo
// draws with. Each shim patches behaviour only, never the picture; the frame tests show both.
// Each Module field is named through moduleField, which the link checks against the page's
// contract (web/programContract.js).
mergeInto(LibraryManager.library, {
  // The page's ?passes=2 asks the demo for two passes (pageControls.cpp), which its choice of the
  // drawing path takes as vellmar-render's --passes 2; asked before main makes that choice.
  $vellmarTwoPasses__deps: ['vellmarAskTwoPasses'],
  $vellmarTwoPasses__postset: 'vellmarTwoPasses();',
  $vellmarTwoPasses: function() {
    if ({{{ moduleField('passes') }}} != 2) return;
    addOnPreMain(function() { _vellmarAskTwoPasses(); });
  },

  // The emulation replaces GL entry points by assignment, and those the program never calls are
  // declared nowhere in it (Emscripten declares them for its Closure build only): each assignment
  // made a global of the page, which kept the latest program alive after it ended and chained each
  // new program's glTexEnvf to the previous one's. Declared here, in the module's own scope,
  // they stay each program's own; element.test.mjs shows ended programs collected.
  $vellmarEmulationNames__postset: 'var ' + [
    'DrawArrays', 'DrawElements', 'ActiveTexture', 'Enable', 'Disable', 'TexEnvf', 'TexEnvi', 'TexEnvfv',
    'GetIntegerv', 'IsEnabled', 'GetBooleanv', 'GetString', 'CreateShader', 'ShaderSource', 'CompileShader',
    'AttachShader', 'DetachShader', 'UseProgram', 'DeleteProgram', 'BindAttribLocation', 'LinkProgram', 'BindBuffer',
    'GetFloatv', 'Hint', 'EnableVertexAttribArray', 'DisableVertexAttribArray', 'VertexAttribPointer',
  ].map(function(name) { return '_emscripten_gl' + name; }).concat(
    ['_glTexEnvf', '_glTexEnvi', '_glTexEnvfv', '_glGetTexEnviv', '_glGetTexEnvfv']).join(', ') + ';',
  $vellmarEmulationNames: {},

  // Desktop GL makes a texture object the first time an unused name is bound, and the demo binds
  // the fixed names 1 and 2 so; WebGL has no such names, and the water would be drawn black. A
  // lost context makes no texture (the browser may take it while the program starts): nothing is
  // bound then, and the element hears of the loss and starts again (site.test.mjs).
  glBindTexture__deps: ['$GL', '$vellmarEmulationNames'],
  glBindTexture: function(target, name) {
    if (name && !GL.textures[name]) {
      var texture = GLctx.createTexture();
      if (!texture) return;
      texture.name = name;
      GL.textures[name] = texture;
      GL.counter = Math.max(GL.counter, name + 1); // names Emscripten hands out later stay clear of it
    }
    GLctx.bindTexture(target, GL.textures[name]);
  },

  // The demo flushes before every swap, as a desktop GL program does. A browser sends a frame's
  // drawing on its own when the frame's callback returns, and WebGL's flush then only adds a trip
  // to the GPU process: about half a millisecond of every frame in headless Chromium.
  glFlush: function() {},

  // glMultiTexCoord2fv, which the emulation lacks: the unit's coordinates join the immediate-mode
  // vertex as glTexCoord2fv's do for unit 0. The page's water goes from vertex arrays
  // (surfaceArrays.cpp); this is what the demo's multitexture lookup finds.
  vellmarMultiTexCoord2fv__deps: ['$GLImmediate', '$vellmarTwoPasses'],
  vellmarMultiTexCoord2fv: function(unit, coordinates) {
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = HEAPF32[coordinates >> 2];
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = HEAPF32[(coordinates >> 2) + 1];
    GLImmediate.addRendererComponent(GLImmediate.TEXTURE0 + unit - 0x84C0 /* GL_TEXTURE0 */, 2, GLctx.FLOAT);
  },
});
