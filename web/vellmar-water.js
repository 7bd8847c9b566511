// <vellmar-water>: the rippling water as an element of any page, sized by CSS like a block, its
// children laid over the water. Each element runs its own instance of the program (program.js)
// in its own canvas and GL context; removed, it ends that run and gives the context back. Its
// attributes, reflected as properties, set the pictures, the rate, the drawing path, pause, input
// and the panel; its methods poke, pause, play, restart, take pictures and save or record the
// water; it tells of its start, its errors and a lost context through events. It pauses itself
// out of view and in a hidden tab, and starts paused under prefers-reduced-motion. index.html is
// this element and a few lines of page.js.
import { ContextLosses } from './contextLoss.js';
import { fillShadowRoot } from './elementTemplate.js';
import { Panel } from './panel.js';
import { Pictures, pictureConverter, slots } from './pictures.js';
import { startProgram } from './program.js';
import { framePicture, recordClip, recordsClips } from './takeAway.js';

// Emscripten's own notes on its GL emulation: for the console, not for the report.
const emulationNotes = ['WARNING: using emscripten GL', 'TODO: glShadeModel'];
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
const mapNames = ['map1.dat', 'map2.dat'];

// Space is a control's own when one has the focus: it presses a button, types into a field.
const isControl = (node) => /^(BUTTON|INPUT|SELECT|TEXTAREA|A|SUMMARY)$/.test(node.nodeName) || node.isContentEditable;

// The browser's reason, where it gives one, when it gives a canvas no WebGL context: WebGL is
// off, its GPU or driver is blocked, or there is no GL to draw with (headless Firefox).
function watchWebGlRefusal(canvas) {
  const refusal = { reason: '' };
  canvas.addEventListener('webglcontextcreationerror', (event) => {
    refusal.reason = event.statusMessage ?? '';
  });
  return refusal;
}

async function fetchBytes(address) {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

export class VellmarWater extends HTMLElement {
  static observedAttributes = ['floor', 'sky', 'sky-strength', 'rate', 'passes', 'paused', 'interactive', 'controls',
    'keys', 'hold', 'maps', 'fit', 'rain', 'seed'];

  #root;
  #panel;
  #pictures;
  #losses = new ContextLosses();
  #run = null;         // the live run: { program, canvas, settings, started, exited, ... }
  #lastRun = null;     // the latest run, live or ended, for testHooks
  #generation = 0;     // counts starts and ends: a start overtaken by a later one is dropped
  #attached = false;   // the element's page listeners and observers are in place
  #inView = true;
  #viewWatch = null;
  #sizeWatch = null;
  #recording = null;   // { stop, clip }
  #choices = {};       // slot -> { resolve, reject } of a setPicture() by address, until it settles
  #quietAttribute = null; // the attribute the element itself is removing, which chooses nothing
  #startScheduled = false;
  #printed = [];       // the program's lines not yet shown: { line, level ('log' or 'warn'), shown }

  constructor() {
    super();
    this.#root = this.attachShadow({ mode: 'open', delegatesFocus: true });
    fillShadowRoot(this.#root);
    this.#pictures = new Pictures((slot, line) => this.#panel.showPictureLine(slot, line),
      (detail) => this.#pictureDone(detail));
    this.#panel = new Panel(this.#root, this, {
      restart: () => this.restart(),
      choosePicture: (slot, file) => this.#chooseFile(slot, file),
      toggleReadout: () => this.#run?.program?._vellmarToggleReadout(),
      toggleRecording: () => this.#toggleRecording(),
      say: (line) => this.#say(line),
    });
  }

  // --- attributes, reflected as properties ---

  get floor() { return this.getAttribute('floor'); }
  set floor(value) { this.#reflect('floor', value); }
  get sky() { return this.getAttribute('sky'); }
  set sky(value) { this.#reflect('sky', value); }
  get skyStrength() { return this.getAttribute('sky-strength') ?? ''; }
  set skyStrength(value) { this.#reflect('sky-strength', value); }
  get rate() { return this.getAttribute('rate') ?? ''; }
  set rate(value) { this.#reflect('rate', value); }
  get passes() { return this.getAttribute('passes')?.trim() === '2' ? 2 : 1; }
  set passes(value) { this.setAttribute('passes', String(value)); }
  get paused() { return this.hasAttribute('paused'); }
  set paused(value) { this.toggleAttribute('paused', Boolean(value)); }
  get interactive() { return this.getAttribute('interactive') === 'none' ? 'none' : 'pointer'; }
  set interactive(value) { this.setAttribute('interactive', value); }
  get controls() {
    const value = this.getAttribute('controls');
    if (value === null || value === 'none') return 'none';
    return value === 'folded' ? 'folded' : 'open';
  }
  set controls(value) { this.setAttribute('controls', value); }
  get keys() {
    const value = this.getAttribute('keys');
    return value === 'page' || value === 'none' ? value : 'focus';
  }
  set keys(value) { this.setAttribute('keys', value); }
  get hold() { return this.hasAttribute('hold'); }
  set hold(value) { this.toggleAttribute('hold', Boolean(value)); }
  get maps() { return this.getAttribute('maps'); }
  set maps(value) { this.#reflect('maps', value); }
  get fit() { return this.getAttribute('fit')?.trim() === 'cover' ? 'cover' : 'demo'; }
  set fit(value) { this.setAttribute('fit', value); }
  get rain() { return this.getAttribute('rain') ?? ''; }
  set rain(value) { this.#reflect('rain', value); }
  get seed() { return this.getAttribute('seed') ?? ''; }
  set seed(value) { this.#reflect('seed', value); }

  #reflect(name, value) {
    if (value === null || value === undefined) this.removeAttribute(name);
    else this.setAttribute(name, String(value));
  }

  attributeChangedCallback(name, old, value) {
    if (old === value) return;
    switch (name) {
      case 'floor':
      case 'sky':
        if (this.#quietAttribute === name) return;
        this.#pictureAddressChanged(name, value);
        break;
      case 'sky-strength':
        this.#panel.showSkyStrength(this.skyStrength);
        this.#pictures.setSkyStrength(this.skyStrength);
        break;
      case 'rate':
        this.#panel.showRate(this.rate);
        if (this.#run?.started) this.#applyRate(this.#run.program);
        break;
      case 'fit':
        if (this.#run?.started) this.#applyFit(this.#run.program);
        break;
      case 'rain':
      case 'seed':
        if (this.#run?.started) this.#applyRain(this.#run.program);
        break;
      case 'paused':
        this.#run?.program?.setPaused(this.paused);
        this.#panel.showPaused(this.paused);
        break;
      case 'interactive':
        this.#panel.showInteractive(this.interactive);
        break;
      case 'controls':
        this.#panel.showControls(this.controls);
        break;
      case 'passes':
      case 'hold':
      case 'maps':
        if (this.#run || this.#startScheduled) this.#scheduleStart();
        break;
      default:
    }
  }

  // --- the element on the page ---

  connectedCallback() {
    this.#attach();
    if (!this.#run && !this.#startScheduled) {
      // The whole of the first start under reduced motion is paused, with a line saying why.
      if (reducedMotion.matches && !this.#lastRun && !this.paused) {
        this.paused = true;
        this.#panel.showReducedMotion();
      }
      this.#scheduleStart();
    }
  }

  // Moved within the page, the element is removed and put back in one task: its run goes on.
  disconnectedCallback() {
    queueMicrotask(() => {
      if (!this.isConnected) this.#end();
    });
  }

  #attach() {
    if (this.#attached) return;
    this.#attached = true;
    this.#viewWatch = new IntersectionObserver((entries) => {
      this.#inView = entries.at(-1).isIntersecting;
      this.#run?.program?.setInView?.(this.#inView);
    });
    this.#viewWatch.observe(this);
    this.#sizeWatch = new ResizeObserver(() => this.#panel.followSize(this.getBoundingClientRect()));
    this.#sizeWatch.observe(this);
    addEventListener('keydown', this.#onKeydown);
    document.addEventListener('fullscreenchange', this.#onFullscreenChange);
    this.addEventListener('dragover', this.#onDragover);
    this.addEventListener('drop', this.#onDrop);
    this.addEventListener('pointerdown', this.#onPointerdown);
  }

  #detach() {
    if (!this.#attached) return;
    this.#attached = false;
    this.#viewWatch.disconnect();
    this.#sizeWatch.disconnect();
    removeEventListener('keydown', this.#onKeydown);
    document.removeEventListener('fullscreenchange', this.#onFullscreenChange);
    this.removeEventListener('dragover', this.#onDragover);
    this.removeEventListener('drop', this.#onDrop);
    this.removeEventListener('pointerdown', this.#onPointerdown);
  }

  // Removed from the page: the run ends and its GL context and memory go with it.
  #end() {
    ++this.#generation;
    this.#startScheduled = false;
    this.#endRun();
    this.#detach();
    this.#lastRun = null;
  }

  // Starts once the script that made or changed the element has run, so that the attributes it
  // sets after the element joins the page count for the first run.
  #scheduleStart(kept = null) {
    this.#startScheduled = true;
    const generation = ++this.#generation;
    queueMicrotask(() => {
      if (generation !== this.#generation || !this.isConnected) return;
      this.#startScheduled = false;
      this.#start(generation, kept);
    });
  }

  // --- a run of the program ---

  // kept: what a run ended by a lost context hands on (its view and readout), or null.
  async #start(generation, kept) {
    this.#endRun();
    // The size watch reports at the next rendering update, after a run that fails at once has
    // already shown why: the fold is settled before anything is shown.
    this.#panel.followSize(this.getBoundingClientRect());
    this.#panel.showStarting();
    let maps;
    try {
      const folder = this.maps;
      maps = folder === null ? [] : await Promise.all(mapNames.map(async (name) => [name,
        await fetchBytes(new URL(`${folder.replace(/\/?$/, '/')}${name}`, document.baseURI))]));
    } catch (error) {
      if (generation === this.#generation) this.#fail(error);
      return;
    }
    if (generation !== this.#generation) return;
    // WebGL switched off altogether (WebKit's setting): the toolkit's context code would stop on
    // the missing name instead of finding no context.
    if (typeof WebGLRenderingContext === 'undefined') {
      this.#lastRun = { program: null, canvas: null };
      this.#noWebGl('');
      return;
    }
    const canvas = this.#panel.freshCanvas();
    const refusal = watchWebGlRefusal(canvas);
    const run = { program: null, canvas, started: false, exited: false, endedByElement: false,
      watch: new AbortController(), resizeWatch: null };
    const settings = {
      canvas,
      arguments: ['window'], // the demo's "keep the window": a page goes fullscreen only on a click
      passes: this.passes,
      holdFrames: this.hold,
      startPaused: this.paused,
      inView: this.#inView,
      takesKey: (event) => this.#takesKey(event),
      onReadout: (line) => {
        this.#panel.showReadout(line);
        // The program is this settings object: the picture converter once the water is drawn.
        if (settings.frameCount === 1) setTimeout(pictureConverter);
      },
      print: (line) => this.#printLater(line, 'log', true),
      printErr: (line) => this.#printLater(line, 'warn', !emulationNotes.some((note) => line.startsWith(note))),
      preRun: [(module) => maps.forEach(([name, bytes]) => module.FS.writeFile(name, bytes))],
      onExit: (status) => this.#exited(run, status, refusal),
    };
    run.settings = settings;
    this.#run = run;
    this.#lastRun = run;
    let program;
    try {
      program = await startProgram(settings);
    } catch (error) {
      if (this.#run === run) this.#run = null;
      if (generation === this.#generation) this.#fail(error);
      return;
    }
    run.program = program;
    run.started = true;
    if (run.exited) return; // it ended as it started: no window, no WebGL
    if (generation !== this.#generation || this.#run !== run) {
      this.#endProgram(run); // removed or restarted while it started
      return;
    }
    run.resizeWatch = new ResizeObserver(() => {
      if (this.#panel.fitCanvas(canvas)) program.reshape();
    });
    run.resizeWatch.observe(canvas);
    this.#pictures.attach(program);
    if (this.rate.trim()) this.#applyRate(program);
    if (this.fit === 'cover') this.#applyFit(program);
    if (this.rain.trim() || this.seed.trim()) this.#applyRain(program);
    if (kept?.angle) program._vellmarTurnView(kept.angle);
    if (kept?.readout) program._vellmarToggleReadout();
    this.#losses.watch(canvas, {
      signal: run.watch.signal,
      lost: () => {
        this.#panel.showContextNote(true);
        this.#emit('vellmar-contextlost');
      },
      end: () => {
        const next = { angle: program._vellmarViewAngle(), readout: program._vellmarReadoutShown() !== 0 };
        this.#endRun();
        return next;
      },
      restart: (next) => {
        this.#panel.showContextNote(false);
        this.#scheduleStart(next);
      },
      giveUp: (text) => {
        this.#panel.showContextNote(false);
        this.#panel.showStopped(text);
      },
    });
    // Held, the water is drawn only when the tests ask: the picture converter comes after the next
    // animation frame instead.
    if (this.hold) requestAnimationFrame(() => setTimeout(pictureConverter));
    this.#emit('vellmar-ready');
    if (kept) this.#emit('vellmar-contextrestored'); // only a run after a lost context keeps anything
  }

  // Ends the live run, if any: the program exits (its listeners leave the page) and its GL
  // context is given back at once rather than when the collector finds it.
  #endRun() {
    const run = this.#run;
    if (!run) return;
    this.#run = null;
    run.watch.abort();
    run.resizeWatch?.disconnect();
    this.#pictures.detach();
    this.#recording?.stop();
    if (run.started) this.#endProgram(run);
  }

  #endProgram(run) {
    run.endedByElement = true;
    const gl = run.program.ctx;
    run.program.end(0);
    gl?.getExtension('WEBGL_lose_context')?.loseContext();
  }

  #exited(run, status, refusal) {
    run.exited = true;
    if (this.#run === run) {
      this.#run = null;
      run.watch.abort();
      run.resizeWatch?.disconnect();
      this.#pictures.detach();
      this.#recording?.stop(); // the canvas of a stopped run draws no more
    }
    this.#panel.showReadout(null);
    // The program is its settings object and ctx its GL context, made with its window: ended
    // in its start without one, it had no WebGL. (ESC destroys the window, and ctx with it.)
    if (!run.started && !run.settings.ctx) this.#noWebGl(refusal.reason);
    else if (!run.endedByElement) this.#panel.showStopped(`The water has stopped (ESC, status ${status}).`);
  }

  #say(line) {
    this.#flushPrinted();
    this.#panel.report(line);
  }

  // The program prints its report a line at a time inside its start, the longest piece of which
  // the lines would lengthen by a console call and a panel update each: they go out in the next
  // task (or before anything else the element says, which keeps their order), the report's lines
  // as one console message. Warnings stay a message each, as the browser's own are.
  #printLater(line, level, shown) {
    if (this.#printed.length === 0) setTimeout(() => this.#flushPrinted());
    this.#printed.push({ line, level, shown });
  }

  #flushPrinted() {
    const printed = this.#printed;
    this.#printed = [];
    let lines = [];
    const log = () => {
      if (lines.length > 0) console.log(lines.join('\n'));
      lines = [];
    };
    for (const { line, level, shown } of printed) {
      if (shown) this.#panel.report(line);
      if (level === 'log') {
        lines.push(line);
      } else {
        log();
        console.warn(line);
      }
    }
    log();
  }

  #emit(type, detail = null) {
    this.dispatchEvent(new CustomEvent(type, { bubbles: true, composed: true, detail }));
  }

  #noWebGl(reason) {
    const text = `This browser could not give the page WebGL, which the water is drawn with${
      reason ? `. The browser says: ${reason}` : '.'}`;
    this.#say(text);
    this.#panel.showStopped(text, { canRestart: false });
    this.#emit('vellmar-error', { reason: 'webgl', message: text });
  }

  #fail(error) {
    const text = `The water cannot start: ${error.message}`;
    this.#say(text);
    this.#emit('vellmar-error', { reason: 'program', message: text });
  }

  // The rate text through the demo's own parser and frame clock; empty, or a value it refuses,
  // is one step per frame, as with VELLMAR_RATE. The panel shows the program's own line for it.
  #applyRate(program) {
    this.#panel.showRateStatus(program.ccall('vellmarSetRate', 'string', ['string'], [this.rate.trim()]));
  }

  // The view and the rain through the frame library, as vellmar-render's --fit, --rain and --seed
  // take them: the same seed rains the same drops. A text the rain refuses is said in the panel.
  #applyFit(program) {
    program.ccall('vellmarSetFit', null, ['string'], [this.fit]);
  }

  #applyRain(program) {
    const said = program.ccall('vellmarSetRain', 'string', ['string', 'string'], [this.rain.trim(), this.seed.trim()]);
    if (said) said.split('\n').forEach((line) => this.#say(line));
  }

  // --- input ---

  #takesKey(event) {
    if (this.keys === 'none') return false;
    return this.keys === 'page' || event.composedPath().includes(this);
  }

  #onKeydown = (event) => {
    if (event.key !== ' ' || event.repeat || isControl(event.composedPath()[0]) || !this.#takesKey(event)) return;
    event.preventDefault();
    this.paused = !this.paused;
  };

  // A press on the water gives it the keys (keys="focus"): GLUT's handler cancels the press,
  // which would otherwise have moved the focus.
  #onPointerdown = (event) => {
    const canvas = this.#run?.canvas;
    if (canvas && event.composedPath()[0] === canvas) canvas.focus({ preventScroll: true });
  };

  #onFullscreenChange = () => this.#panel.showFullscreen(document.fullscreenElement === this);

  #carriesFiles = (event) => this.controls !== 'none' && event.dataTransfer?.types.includes('Files');

  #onDragover = (event) => {
    if (!this.#carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  };

  // A picture file dropped on the element becomes its floor.
  #onDrop = (event) => {
    if (!this.#carriesFiles(event)) return;
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) this.#chooseFile('floor', file);
  };

  toggleFullscreen() {
    const request = document.fullscreenElement ? document.exitFullscreen() : this.requestFullscreen();
    request.catch((error) => this.#say(`fullscreen: ${error.message}`));
  }

  // --- pictures ---

  #pictureAddressChanged(slot, address) {
    const choice = this.#choices[slot];
    delete this.#choices[slot];
    if (address === null) {
      this.#pictures.clear(slot);
      choice?.reject(new DOMException('the picture was taken away', 'AbortError'));
      return;
    }
    this.#pictures.fromAddress(slot, address).then((result) => this.#settle(choice, result));
  }

  // A file is no address: the slot's attribute goes, as it no longer says what is shown.
  #chooseFile(slot, file) {
    this.#choices[slot]?.reject(new DOMException('a newer picture replaced it', 'AbortError'));
    delete this.#choices[slot];
    if (this.hasAttribute(slot)) {
      this.#quietAttribute = slot;
      this.removeAttribute(slot);
      this.#quietAttribute = null;
    }
    return this.#pictures.fromFile(slot, file);
  }

  #settle(choice, result) {
    if (!choice) return;
    if (result === null) choice.reject(new DOMException('a newer picture replaced it', 'AbortError'));
    else if (result.problem) choice.reject(new Error(result.problem));
    else choice.resolve(result);
  }

  #pictureDone(detail) {
    this.#emit('vellmar-picture', detail);
    if (detail.problem) this.#emit('vellmar-error', { reason: 'picture', slot: detail.slot, message: detail.problem });
  }

  // --- methods ---

  // Pokes the water at (x, y), in the element's CSS pixels from its top left corner, for one frame.
  poke(x, y) {
    const run = this.#run;
    if (!run?.started) return;
    const canvas = run.canvas.getBoundingClientRect();
    const element = this.getBoundingClientRect();
    const scaleX = run.canvas.width / Math.max(1, canvas.width);
    const scaleY = run.canvas.height / Math.max(1, canvas.height);
    run.program.poke((x + element.left - canvas.left) * scaleX, (y + element.top - canvas.top) * scaleY);
  }

  pause() {
    this.paused = true;
  }

  play() {
    this.paused = false;
  }

  // The water starts again from its first frame, with the pictures it has taken.
  restart() {
    this.#losses.forget();
    this.#scheduleStart();
  }

  // The floor's or the sky's picture: a Blob (a File) or an address. Resolves with the picture's
  // size and format once the water shows it; rejects with the reason where it is refused.
  setPicture(slot, picture) {
    if (!Object.hasOwn(slots, slot)) return Promise.reject(new TypeError(`no picture slot '${slot}': floor or sky`));
    if (picture instanceof Blob) {
      return this.#chooseFile(slot, picture).then((result) => new Promise((resolve, reject) => {
        this.#settle({ resolve, reject }, result);
      }));
    }
    return new Promise((resolve, reject) => {
      this.#choices[slot]?.reject(new DOMException('a newer picture replaced it', 'AbortError'));
      const address = String(picture);
      if (this.getAttribute(slot) === address) this.removeAttribute(slot); // the same address is read again
      this.#choices[slot] = { resolve, reject };
      this.setAttribute(slot, address);
    });
  }

  // The water as it is now, as a PNG Blob: the current frame drawn again, with no step taken.
  savePicture() {
    const run = this.#run;
    if (!run?.started) return Promise.reject(new DOMException('the water is not running', 'InvalidStateError'));
    return framePicture(run.program);
  }

  // A WebM clip of the water for the given seconds, as a Blob; rejects where the browser records
  // no WebM (WebKit) or its recorder will not start.
  record(seconds = 10) {
    const run = this.#run;
    if (!run?.started) return Promise.reject(new DOMException('the water is not running', 'InvalidStateError'));
    if (this.#recording) return Promise.reject(new DOMException('a recording is under way', 'InvalidStateError'));
    const whole = Math.max(1, Math.round(Number(seconds) || 0));
    let recording;
    try {
      recording = recordClip(run.canvas, whole, (left) => this.#panel.showRecording(left));
    } catch (error) {
      return Promise.reject(error);
    }
    this.#recording = recording;
    this.#panel.showRecording(whole);
    return recording.clip.finally(() => {
      this.#recording = null;
      this.#panel.showRecording(null);
    });
  }

  // The panel's Record button: ten seconds, or until pressed again; the clip is downloaded.
  #toggleRecording() {
    if (this.#recording) {
      this.#recording.stop();
      return null;
    }
    return this.record(10);
  }

  // What the tests reach: the program, its canvas, its frames, and the last drawn frame as RGBA
  // rows, bottom row first, valid in the task that drew it (no pixels without a GL context).
  get testHooks() {
    const program = this.#lastRun?.program ?? null;
    const canvas = this.#lastRun?.canvas ?? null;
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
}

if (!customElements.get('vellmar-water')) customElements.define('vellmar-water', VellmarWater);
