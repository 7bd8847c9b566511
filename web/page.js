// The page around the water: fetches the program and its two maps once, keeps the canvas the
// size of the page, shows the start-up report, offers fullscreen, and after ESC starts the water
// again from the bytes it already holds, so it runs on with the network gone. The program is
// vellmar.js, a classic script that defines createVellmar.
const params = new URLSearchParams(location.search);
const hold = params.has('hold');                  // frames run only through vellmar.runFrames
const passes = params.get('passes') === '2' ? 2 : 1; // 2: as on a board without multitexture

const report = document.getElementById('report');
// Emscripten's own notes on its GL emulation: for the console, not for the report.
const emulationNotes = ['WARNING: using emscripten GL', 'TODO: glShadeModel'];
const stopped = document.getElementById('stopped');

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

const downloads = Promise.all(['vellmar.wasm', 'map1.dat', 'map2.dat'].map(fetchBytes));

function say(line) {
  if (line || report.textContent) report.append(`${line}\n`); // no blank lines above the banner
}

// The drawing buffer follows the canvas's size on the page, in device pixels.
function fitCanvas(canvas) {
  const width = Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
  const height = Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
  if (canvas.width === width && canvas.height === height) return false;
  canvas.width = width;
  canvas.height = height;
  return true;
}

// Each run draws into a canvas of its own: the one an ended run leaves behind is spent.
function freshCanvas() {
  const old = document.getElementById('water');
  const canvas = old.cloneNode(false);
  old.replaceWith(canvas);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault()); // right drag spins
  fitCanvas(canvas);
  return canvas;
}

let resizeWatch = null;

async function start() {
  const [wasmBinary, map1, map2] = await downloads;
  stopped.hidden = true;
  report.textContent = '';
  const canvas = freshCanvas();
  const program = await globalThis.createVellmar({
    canvas,
    wasmBinary,
    arguments: ['window'], // the demo's "keep the window": a page goes fullscreen only on a click
    passes,
    holdFrames: hold,
    print: (line) => {
      say(line);
      console.log(line);
    },
    printErr: (line) => {
      if (!emulationNotes.some((note) => line.startsWith(note))) say(line);
      console.warn(line);
    },
    preRun: [(module) => {
      module.FS.writeFile('map1.dat', map1);
      module.FS.writeFile('map2.dat', map2);
    }],
    onExit: (status) => {
      resizeWatch?.disconnect();
      document.getElementById('stopped-text').textContent =
        `The water has stopped (ESC, status ${status}).`;
      stopped.hidden = false;
      document.getElementById('restart').focus();
    },
  });
  resizeWatch?.disconnect();
  resizeWatch = new ResizeObserver(() => {
    if (fitCanvas(canvas)) program.reshape();
  });
  resizeWatch.observe(canvas);
  canvas.focus();
  window.vellmar = {
    program,
    canvas,
    frames: () => program.frameCount,
    runFrames: (count) => program.runFrames(count),
    // The last drawn frame as RGBA rows, bottom row first; valid in the task that drew it.
    pixels: () => {
      const gl = program.ctx;
      const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      return { width: gl.drawingBufferWidth, height: gl.drawingBufferHeight, pixels };
    },
  };
}

function toggleFullscreen() {
  const request = document.fullscreenElement
    ? document.exitFullscreen()
    : document.documentElement.requestFullscreen();
  request.catch((error) => say(`fullscreen: ${error.message}`));
}

const fullscreenButton = document.getElementById('fullscreen');
fullscreenButton.addEventListener('click', toggleFullscreen);
document.addEventListener('fullscreenchange', () => {
  fullscreenButton.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
});
document.getElementById('report-toggle').addEventListener('click', (event) => {
  report.hidden = !report.hidden;
  event.currentTarget.textContent = report.hidden ? 'Show report' : 'Hide report';
  event.currentTarget.setAttribute('aria-expanded', String(!report.hidden));
});
document.getElementById('restart').addEventListener('click', () => start());

start().catch((error) => {
  say(`The water cannot start: ${error.message}`);
  document.body.dataset.failed = 'true';
});
