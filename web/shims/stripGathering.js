// The run of strips stripGathering.cpp gathers is drawn before any other call of the program into
// JavaScript, whatever it is (a GL state change, the swap, a line of text), so everything the
// program does after its strips sees them drawn, as it would have with the emulation's own
// immediate mode. Every function the WebAssembly imports is wrapped to that end as the module is
// instantiated; the gathering itself makes no call out, and between two strips the demo makes
// none, so the wrapping costs a few calls a frame.
mergeInto(LibraryManager.library, {
  $vellmarStripGathering__postset: 'vellmarStripGathering();',
  $vellmarStripGathering: function() {
    Module['instantiateWasm'] = function(imports, receiveInstance) {
      Object.values(imports).forEach(function(functions) {
        Object.keys(functions).forEach(function(name) {
          var call = functions[name];
          if (typeof call != 'function') return;
          functions[name] = function() {
            _vellmarDrawGatheredStrips();
            return call.apply(null, arguments);
          };
        });
      });
      getBinaryPromise().then(function(binary) {
        return WebAssembly.instantiate(binary, imports);
      }).then(function(result) {
        receiveInstance(result['instance'], result['module']);
      }, function(reason) {
        err('failed to prepare the program: ' + reason);
        abort(reason);
      });
      return {}; // the exports come through receiveInstance
    };
  },

  // The emulation's own immediate mode, under names of their own: the program's glBegin,
  // glVertex3fv and the like are stripGathering.cpp's, which hands these what it does not gather.
  vellmarEmulatedBegin__deps: ['glBegin', '$vellmarStripGathering'],
  vellmarEmulatedBegin: function(mode) { _glBegin(mode); },
  vellmarEmulatedEnd__deps: ['glEnd'],
  vellmarEmulatedEnd: function() { _glEnd(); },
  vellmarEmulatedVertex3fv__deps: ['glVertex3fv'],
  vellmarEmulatedVertex3fv: function(position) { _glVertex3fv(position); },
  vellmarEmulatedTexCoord2fv__deps: ['glTexCoord2fv'],
  vellmarEmulatedTexCoord2fv: function(coordinates) { _glTexCoord2fv(coordinates); },
});
