// The page around the water: takes the program, which index.html fetches once (it makes its two
// maps itself, or the page fetches them once from the folder ?maps= names), keeps the canvas the
// size of the page, shows the start-up report, offers fullscreen, and after ESC starts the water
// again from the bytes it already holds, so it runs on with the network gone. The rate field and
// ?rate set the simulation's steps per second; the frame-rate readout shows in the panel. The
// program is vellmar.js, a classic script that defines createVellmar. The panel folds
// (panel.js), the water pauses (pause.js) and comes back after a lost GL context
// (contextLoss.js); a browser with no WebGL is told so, with its reason.
import { forgetLosses, watchContext } from './contextLoss.js';
import { setUpPanel } from './panel.js';
import { followPause, setUpPause, startsPaused } from './pause.js';

const params = new URLSearchParams(location.search);
const hold = params.has('hold');                  // frames run only through vellmar.runFrames
const passes = params.get('passes') === '2' ? 2 : 1; // 2: as on a board without multitexture
const mapsFolder = params.get('maps'); // map1.dat and map2.dat from there instead of the made ones

const report = document.getElementById('report');
// Emscripten's own notes on its GL emulation: for the console, not for the report.
const emulationNotes = ['WARNING: using emscripten GL', 'TODO: glShadeModel'];
const stopped = document.getElementById('stopped');
const rateField = document.getElementById('rate');
const rateStatus = document.getElementById('rate-status');
const readout = document.getElementById('readout');
const readoutButton = document.getElementById('readout-toggle');
rateField.value = params.get('rate') ?? '';

let running = null; // the program while its water runs

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

const mapNames = mapsFolder === null ? [] : ['map1.dat', 'map2.dat'];
// The program as index.html asked for it.
const programBytes = window.vellmarProgram.then((bytes) => new Uint8Array(bytes));
const downloads = Promise.all([programBytes, ...mapNames.map((name) => fetchBytes(`${mapsFolder}/${name}`))]);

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

// The field's rate through the demo's own parser and frame clock; empty, or a value it refuses,
// is one step per frame, as with VELLMAR_RATE. The panel shows the program's own line for it.
function applyRate(program) {
  rateStatus.textContent = program.ccall('vellmarSetRate', 'string', ['string'], [rateField.value.trim()]);
}

// The readout's line of the last frame, or null when the frame drew none (F hides it).
let readoutLine = null;
function showReadout(line) {
  if (line === readoutLine) return;
  readoutLine = line;
  readout.textContent = line ?? '';
  readout.hidden = line === null;
  readoutButton.setAttribute('aria-pressed', String(line !== null));
}

// The overlay over the water, in view whether the panel is open or folded; with Start again
// where starting again can help.
function showStopped(text, { canRestart = true } = {}) {
  const restart = document.getElementById('restart');
  document.getElementById('stopped-text').textContent = text;
  restart.hidden = !canRestart;
  stopped.hidden = false;
  if (canRestart) restart.focus();
}

// The browser's reason, where it gives one, when it gives a canvas no WebGL context: WebGL is
// off, its GPU or driver is blocked, or there is no GL to draw with (headless Firefox).
function watchWebGlRefusal(canvas) {
  const refusal = { reason: '' };
  canvas.addEventListener('webglcontextcreationerror', (event) => {
    refusal.reason = event.statusMessage ?? '';
  });
  return refusal;
}

function showNoWebGl(reason) {
  const text = `This browser could not give the page WebGL, which the water is drawn with${
    reason ? `. The browser says: ${reason}` : '.'}`;
  say(text);
  showStopped(text, { canRestart: false });
}

// What the tests reach: the program, its canvas, its frames, and the last drawn frame as RGBA
// rows, bottom row first, valid in the task that drew it (no pixels without a GL context).
function testHooks(program, canvas) {
  return {
    program,
    canvas,
    frames: () => program?.frameCount ?? 0,
    runFrames: (count) => program?.runFrames(count) ?? 0,
    pixels: () => {
      const gl = program?.ctx;
      if (!gl) return { width: 0, height: 0, pixels: new Uint8Array(0) };
      const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      return { width: gl.drawingBufferWidth, height: gl.drawingBufferHeight, pixels };
    },
  };
}

function failed(error) {
  say(`The water cannot start: ${error.message}`);
  document.body.dataset.failed = 'true';
}

// kept: what a run ended by a lost context hands on (its view and readout), or null.
async function start(kept = null) {
  const [wasmBinary, ...maps] = await downloads;
  let endedByPage = false;
  stopped.hidden = true;
  report.textContent = '';
  // WebGL switched off altogether (WebKit's setting): the toolkit's context code would stop on
  // the missing name instead of finding no context.
  if (typeof WebGLRenderingContext === 'undefined') {
    window.vellmar = testHooks(null, null);
    showNoWebGl('');
    return;
  }
  const canvas = freshCanvas();
  const refusal = watchWebGlRefusal(canvas);
  let started = false; // the program's start has returned
  let exited = false;
  const settings = {
    canvas,
    wasmBinary,
    arguments: ['window'], // the demo's "keep the window": a page goes fullscreen only on a click
    passes,
    holdFrames: hold,
    startPaused: startsPaused(),
    onReadout: showReadout,
    print: (line) => {
      say(line);
      console.log(line);
    },
    printErr: (line) => {
      if (!emulationNotes.some((note) => line.startsWith(note))) say(line);
      console.warn(line);
    },
    preRun: [(module) => mapNames.forEach((name, i) => module.FS.writeFile(name, maps[i]))],
    onExit: (status) => {
      exited = true;
      running = null;
      dispatchEvent(new CustomEvent('vellmar-stop'));
      showReadout(null);
      resizeWatch?.disconnect();
      // The program is its settings object and ctx its GL context, made with its window: ended
      // in its start without one, it had no WebGL. (ESC destroys the window, and ctx with it.)
      if (!started && !settings.ctx) showNoWebGl(refusal.reason);
      else if (!endedByPage) showStopped(`The water has stopped (ESC, status ${status}).`);
    },
  };
  const program = await globalThis.createVellmar(settings);
  started = true;
  window.vellmar = testHooks(program, canvas);
  if (exited) return; // it ended as it started: no window, no WebGL
  resizeWatch?.disconnect();
  resizeWatch = new ResizeObserver(() => {
    if (fitCanvas(canvas)) program.reshape();
  });
  resizeWatch.observe(canvas);
  running = program;
  dispatchEvent(new CustomEvent('vellmar-start', { detail: program })); // pictures.js, takeAway.js
  if (rateField.value.trim()) applyRate(program);
  if (kept?.angle) program._vellmarTurnView(kept.angle);
  if (kept?.readout) program._vellmarToggleReadout();
  followPause(program);
  watchContext(canvas, {
    end: () => {
      const next = { angle: program._vellmarViewAngle(), readout: program._vellmarReadoutShown() !== 0 };
      endedByPage = true;
      program.end(0);
      return next;
    },
    restart: (next) => start(next).catch(failed),
    giveUp: showStopped,
  });
  if (!params.has('embed')) canvas.focus(); // embedded, the host page keeps its focus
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
document.getElementById('restart').addEventListener('click', () => {
  forgetLosses();
  start().catch(failed);
});
readoutButton.addEventListener('click', () => running?._vellmarToggleReadout());
// A new rate takes effect at once and goes into the address, so the page can be shared with it.
rateField.addEventListener('change', () => {
  const address = new URL(location.href);
  const text = rateField.value.trim();
  if (text) address.searchParams.set('rate', text);
  else address.searchParams.delete('rate');
  history.replaceState(null, '', address);
  if (running) applyRate(running);
});
rateField.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') rateField.blur(); // the keys are the water's again
});

setUpPanel();
setUpPause();
// The program starts once every script of the page has run (all run before DOMContentLoaded), so
// each of them hears of its start (pictures.js, takeAway.js), however late its file came.
document.addEventListener('DOMContentLoaded', () => start().catch(failed), { once: true });
