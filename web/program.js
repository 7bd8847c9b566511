// The program for every <vellmar-water> of the page, loaded once: vellmar.js, a classic script
// that defines createVellmar (the program built as a factory), and vellmar.wasm, compiled while
// it streams. Each run is a fresh instance of both: its own WebAssembly memory, GL context and
// state, so elements never share water. Both files are found beside this module, wherever a
// site or a bundler puts it.
import { pageInterface, programSettings } from './programContract.js';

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

// The browser's first WebGL context of a page waits for its graphics process to set up, a long
// while in which the thread that asked can do nothing else. A worker asks first, for a context on
// an OffscreenCanvas, while the program downloads; the window's own context is then made quickly
// on the page's thread. The worker keeps its context until the run has made its own, and goes
// then: ending a worker makes the page's thread wait for the worker's context to be torn down,
// short while the graphics process is idle, long once it is drawing the first frame.
// Settles once the worker has answered, whatever it got: a browser without WebGL, without
// OffscreenCanvas or that refuses the worker starts as it would without it. The browser starts a
// worker only from a script of the page's own origin: served from another (a CDN), the program
// starts without the warm-up.
let graphicsReady = null; // Promise, settled once the worker has answered; later runs find it settled
let graphicsWorker = null;

function warmUpGraphics() {
  if (graphicsReady) return;
  graphicsReady = new Promise((resolve) => {
    if (new URL(import.meta.url).origin !== globalThis.origin) {
      resolve();
      return;
    }
    try {
      graphicsWorker = new Worker(new URL('./graphicsWarmUp.js', import.meta.url));
      graphicsWorker.onmessage = graphicsWorker.onerror = () => resolve();
    } catch {
      resolve();
    }
  });
}

function releaseGraphicsWorker() {
  graphicsWorker?.terminate();
  graphicsWorker = null;
}

// Starts both downloads at once, the first time any element asks, and the graphics warm-up.
export function loadProgram() {
  warmUpGraphics();
  if (!loading) {
    loading = Promise.all([loadScript(), compileProgram()])
      .then(([createVellmar, module]) => ({ createVellmar, module }));
    loading.catch(() => { loading = null; }); // a later element tries again
  }
  return loading;
}

// A run of the program with the given settings (Emscripten's Module: canvas, print, onExit, ...),
// instantiated from the module loaded once. Resolves once its main has returned: the program
// starts in short tasks (shims/page/startPieces.js), after its runtime is ready.
export async function startProgram(settings) {
  const { createVellmar, module } = await loadProgram();
  let refused;
  const refusal = new Promise((resolve, reject) => { refused = reject; });
  Object.assign(settings, programSettings({
    instantiateWasm: (imports, instantiated) => {
      WebAssembly.instantiate(module, imports).then((instance) => instantiated(instance, module), refused);
      return {};
    },
    graphicsReady,
    onWindowMade: releaseGraphicsWorker,
  }));
  try {
    const program = await Promise.race([createVellmar(settings), refusal]);
    await pageInterface(program).started;
    return program;
  } finally {
    releaseGraphicsWorker();
  }
}
