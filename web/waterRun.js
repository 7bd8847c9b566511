// One run of the program in one of an element's canvases, from its start (program.js) to its
// end: by the element (removed, restarted, its context given away or lost), by the program
// itself (ESC; or in its start, finding no WebGL) or by its failure. The run holds what lives and
// dies with it: the program's settings, the page's reach into the program (programContract.js)
// and the watch on the canvas's size. The element hears how a run ended and decides what follows.
import { pageInterface, programSettings } from './programContract.js';
import { startProgram } from './program.js';

// Emscripten's own notes on its GL emulation: for no one on a site.
const emulationNotes = ['WARNING: using emscripten GL', 'TODO: glShadeModel'];

// The browser's reason, where it gives one, when it gives a canvas no WebGL context: WebGL is
// off, its GPU or driver is blocked, or there is no GL to draw with (headless Firefox).
function watchWebGlRefusal(canvas) {
  const refusal = { reason: '' };
  canvas.addEventListener('webglcontextcreationerror', (event) => {
    refusal.reason = event.statusMessage ?? '';
  });
  return refusal;
}

export class WaterRun {
  #canvas;
  #kept;               // what an earlier run handed on: its view and readout (afterLoss where a
                       // lost context ended it), or null
  #state = 'starting'; // starting, running, ended (by the element), exited (by the program) or
                       // failed (its start)
  #settings;           // the program's Module: Emscripten makes it of the settings it is given
  #program;            // the page's reach into it
  #module = null;      // the Module once its start is done, for the element's tests
  #gl = null;          // its GL context once started: ESC destroys the window, and ctx with it
  #lostInStart = false;
  #refusal;
  #heard;
  #fitCanvas;
  #sizeWatch = null;

  // options: { kept, maps ([name, bytes] files put where the program reads its maps), passes,
  // hold, paused, inView, takesKey(event), fitCanvas() (whether the canvas took a new size) }.
  // heard: { readout(line) (null once none is drawn), firstFrame(), print(line, level: 'log' or
  // 'warn'), stopped(status) (the program ended itself), noWebGl(reason) (it ended in its start
  // for want of a context), failed(what) (it failed while it ran) }.
  constructor(canvas, { kept, maps, passes, hold, paused, inView, takesKey, fitCanvas }, heard) {
    this.#canvas = canvas;
    this.#kept = kept;
    this.#heard = heard;
    this.#refusal = watchWebGlRefusal(canvas);
    this.#fitCanvas = fitCanvas;
    this.#settings = programSettings({
      canvas,
      arguments: ['window'], // the demo's "keep the window": a page goes fullscreen only on a click
      passes,
      holdFrames: hold,
      startPaused: paused,
      inView,
      takesKey,
      onReadout: (line) => {
        heard.readout(line);
        if (this.#program.frameCount === 1) heard.firstFrame();
      },
      print: (line) => heard.print(line, 'log'),
      printErr: (line) => {
        if (!emulationNotes.some((note) => line.startsWith(note))) heard.print(line, 'warn');
      },
      preRun: [() => maps.forEach(([name, bytes]) => this.#program.FS.writeFile(name, bytes))],
      onExit: (status) => this.#exited(status),
      onAbort: (what) => {
        if (this.#state === 'running') heard.failed(what); // in its start, the start fails with it
      },
    });
    this.#program = pageInterface(this.#settings);
  }

  get state() { return this.#state; }

  get canvas() { return this.#canvas; }

  // The page's reach into the program (programContract.js), whose functions a running run takes.
  get program() { return this.#program; }

  // The program's Module once its start is done, ended or not; null before.
  get module() { return this.#module; }

  // The run's GL context, live or not, once the program has made one; null before.
  get gl() { return this.#gl ?? this.#program.ctx ?? null; }

  // Whether the browser took the run's context: in its start, or since.
  get contextLost() { return this.#lostInStart || Boolean(this.gl?.isContextLost()); }

  // Resolves once the program's start is done, whatever became of the run meanwhile; rejects with
  // what stopped the start.
  async start() {
    try {
      this.#module = await startProgram(this.#settings);
    } catch (error) {
      if (this.#state === 'starting') this.#state = 'failed';
      throw error;
    }
    this.#gl = this.#program.ctx;
    if (this.#state === 'ended') {
      this.#program.end(0); // ended by the element while it started
    } else if (this.#state === 'starting') {
      this.#state = 'running';
      this.#sizeWatch = new ResizeObserver(() => {
        if (this.#fitCanvas()) this.#program.reshape();
      });
      this.#sizeWatch.observe(this.#canvas);
    }
  }

  // The element ends the run: the program exits (its listeners leave the page), at once or once
  // its start is done; what it says as it goes is not heard.
  end() {
    const running = this.#state === 'running';
    if (!running && this.#state !== 'starting') return;
    this.#state = 'ended';
    this.#sizeWatch?.disconnect();
    if (running) this.#program.end(0);
  }

  // A loss of the canvas's context, which the run takes itself while it starts (its start then
  // ends as after a loss): false once started, for the element to act on.
  noteLoss() {
    if (this.#module) return false;
    this.#lostInStart = true;
    return true;
  }

  // What the run hands on to the next: its view and readout while it runs, else what it was given.
  keptNow() {
    if (this.#state !== 'running') return this.#kept;
    return { angle: this.#program.viewAngle(), readout: this.#program.readoutShown() };
  }

  // A run that is still starting takes the view as it is when its frames begin.
  setInView(inView) {
    this.#settings.inView = inView;
    if (this.#state === 'running') this.#program.setInView?.(inView);
  }

  #exited(status) {
    const state = this.#state;
    if (state !== 'ended') this.#state = 'exited';
    this.#sizeWatch?.disconnect();
    this.#heard.readout(null);
    if (state === 'ended') return;
    // ctx is the GL context, made with the program's window: ended in its start without one, it
    // had no WebGL.
    if (state === 'starting' && !this.#program.ctx) this.#heard.noWebGl(this.#refusal.reason);
    else this.#heard.stopped(status);
  }
}
