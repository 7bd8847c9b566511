// The program for every <vellmar-water> of the page, loaded once: vellmar.js, a classic script
// that defines createVellmar (the program built as a factory), and vellmar.wasm, compiled while
// it streams. Each run is a fresh instance of both: its own WebAssembly memory, GL context and
// state, so elements never share water. Both files are found beside this module, wherever a
// site or a bundler puts it.
const programScript = new URL('vellmar.js', import.meta.url);
const programModule = new URL('vellmar.wasm', import.meta.url);

let loading = null; // Promise of { createVellmar, module }

function loadScript() {
  if (typeof globalThis.createVellmar === 'function') return Promise.resolve(globalThis.createVellmar);
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = programScript.href;
    script.async = true;
    script.onload = () => resolve(globalThis.createVellmar);
    script.onerror = () => reject(new Error(`${programScript.pathname.split('/').pop()} could not be loaded`));
    document.head.append(script);
  });
}

// Compiled as it comes; a server that sends another type than application/wasm gets it compiled
// from its bytes once they are in.
async function compileProgram() {
  const response = await fetch(programModule);
  if (!response.ok) throw new Error(`vellmar.wasm: ${response.status} ${response.statusText}`);
  try {
    return await WebAssembly.compileStreaming(response.clone());
  } catch (error) {
    if (!(error instanceof TypeError)) throw error;
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

// Starts both downloads at once, the first time any element asks.
export function loadProgram() {
  if (!loading) {
    loading = Promise.all([loadScript(), compileProgram()])
      .then(([createVellmar, module]) => ({ createVellmar, module }));
    loading.catch(() => { loading = null; }); // a later element tries again
  }
  return loading;
}

// A run of the program with the given settings (Emscripten's Module: canvas, print, onExit, ...),
// instantiated from the module loaded once. Resolves once its main has returned: the program
// starts in short tasks (shims/startPieces.js), after its runtime is ready.
export async function startProgram(settings) {
  const { createVellmar, module } = await loadProgram();
  let refused;
  const refusal = new Promise((resolve, reject) => { refused = reject; });
  settings.instantiateWasm = (imports, instantiated) => {
    WebAssembly.instantiate(module, imports).then((instance) => instantiated(instance, module), refused);
    return {};
  };
  const program = await Promise.race([createVellmar(settings), refusal]);
  await program.started;
  return program;
}
