// <vellmar-water>: the rippling water as an element of any page, sized by CSS like a block, its
// children laid over the water. Each element runs its own instance of the program, a run at a
// time (waterRun.js), in its own canvas and GL context, within the contexts the browser gives
// the page (contextShare.js); removed, it ends that run and gives the context back. Its attributes,
// reflected as properties, set the pictures, the rate, the drawing path, pause, input and the
// panel; its methods poke, pause, play, restart, take pictures and save or record the water; it
// tells of its start, its errors and a lost context through events, and its state can be asked
// for at any time. It pauses itself out of view and in a hidden tab, and starts paused under
// prefers-reduced-motion. Imported outside a browser (a server rendering a site's pages), the
// module defines nothing and touches nothing. index.html is this element and a few lines of page.js.
import { ContextLosses } from './contextLoss.js';
import { ContextShare } from './contextShare.js';
import { fillShadowRoot } from './elementTemplate.js';
import { fetchMaps } from './mapFolder.js';
import { Panel } from './panel.js';
import { Pictures, constantAlpha, pictureConverter, slots } from './pictures.js';
import { framePicture, recordClip } from './takeAway.js';
import { WaterRun } from './waterRun.js';

// Every element of the page shares the contexts the browser gives it.
const contexts = new ContextShare();
let contextsWarned = false; // the console has been told once that waters wait for a context

// The properties a script may set before the module defines the element (reflected attributes).
const reflected = ['floor', 'sky', 'skyStrength', 'rate', 'passes', 'paused', 'interactive', 'controls', 'keys',
  'hold', 'maps', 'log', 'fit', 'rain', 'seed'];

// The values an enumerated attribute takes ('' among them), and what any other value draws as.
const choices = {
  passes: { values: ['1', '2'], otherwise: '1' },
  interactive: { values: ['pointer', 'none'], otherwise: 'pointer' },
  controls: { values: ['open', 'folded', 'none'], otherwise: 'open' },
  keys: { values: ['focus', 'page', 'none'], otherwise: 'focus' },
  fit: { values: ['demo', 'cover'], otherwise: 'demo' },
};

// A picture address that names no picture: the water's own.
const noPicture = (address) => address === null || address === undefined || String(address).trim() === '';

// Space is a control's own when one has the focus: it presses a button, types into a field.
const isControl = (node) => /^(BUTTON|INPUT|SELECT|TEXTAREA|A|SUMMARY)$/.test(node.nodeName) || node.isContentEditable;

// Loses a canvas's live context through WEBGL_lose_context so that it may be restored for a
// later run: { canvas, extension, lost (settles once the loss is claimed, when restoring may
// begin: the browser allows it once the event's dispatch is over) }, or null where there is
// nothing to lose.
function loseForLater(canvas, gl) {
  const extension = gl && !gl.isContextLost() ? gl.getExtension('WEBGL_lose_context') : null;
  if (!extension) return null;
  // What the ended program put on its canvas (Emscripten's getContext wrapper and context record)
  // would keep that program's memory alive, and mislead the next.
  for (const name of Object.getOwnPropertyNames(canvas)) delete canvas[name];
  const lost = new Promise((resolve) => canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    setTimeout(resolve);
  }, { once: true }));
  extension.loseContext();
  return { canvas, extension, lost };
}

// A spare's context back, once the browser has restored it: like a new one, at no new count.
async function restore(spare) {
  await spare.lost;
  const restored = new Promise((resolve) => spare.canvas.addEventListener('webglcontextrestored', resolve, { once: true }));
  spare.extension.restoreContext();
  await restored;
}

// Outside a browser there is no HTMLElement to extend: the class is then never defined.
const ElementBase = globalThis.HTMLElement ?? class {};

export class VellmarWater extends ElementBase {
  static observedAttributes = ['floor', 'sky', 'sky-strength', 'rate', 'passes', 'paused', 'interactive', 'controls',
    'keys', 'hold', 'maps', 'fit', 'rain', 'seed'];

  #root;
  #panel;
  #pictures;
  #losses = new ContextLosses();
  #seat;               // the element's place in the page's share of contexts
  #run = null;         // the live run (waterRun.js)
  #lastRun = null;     // the latest run, live or ended, for testHooks; its context goes with the next
  #spare = null;       // loseForLater's record of the latest run's canvas, lost for a later run, or null
  #canvasWatch = null; // AbortController of the current canvas's loss and restore listeners
  #resume = null;      // while the element waits for a context: { kept, refused } to start with
  #phase = 'idle';     // idle, starting, running, waiting, stopped or failed
  #error = null;       // why it waits, stopped or failed: a vellmar-error's detail, or null
  #pictureStates = { floor: null, sky: null };
  #generation = 0;     // counts starts and ends: a start overtaken by a later one is dropped
  #attached = false;   // the element's page listeners and observers are in place
  #inView = true;
  #viewWatch = null;
  #nearWatch = null;
  #sizeWatch = null;
  #recording = null;   // { stop, clip }
  #choices = {};       // slot -> { resolve, reject } of the pending setPicture(), until it settles
  #quietAttribute = null; // the attribute the element itself is setting, which chooses nothing
  #startScheduled = false;
  #printed = [];       // the program's lines not yet shown: { line, level ('log' or 'warn') }
  #warned = new Map(); // attribute -> the value last named in the console
  #early = [];         // [name, value] of properties set before the element was defined

  constructor() {
    super();
    // Properties a script set while the element was not yet defined are the element's own and
    // would hide its accessors for good: they are taken off, and set again once it is defined.
    for (const name of reflected) {
      if (!Object.hasOwn(this, name)) continue;
      this.#early.push([name, this[name]]);
      delete this[name];
    }
    if (this.#early.length > 0) queueMicrotask(() => this.#takeEarlyProperties());
    this.#root = this.attachShadow({ mode: 'open', delegatesFocus: true });
    fillShadowRoot(this.#root);
    this.#pictures = new Pictures((slot, line) => this.#panel.showPictureLine(slot, line),
      (detail) => this.#pictureDone(detail));
    this.#panel = new Panel(this.#root, this, {
      restart: () => this.restart(),
      choosePicture: (slot, file) => this.#choose(slot, file),
      toggleReadout: () => this.#running()?.program.toggleReadout(),
      toggleRecording: () => this.#toggleRecording(),
      say: (line) => this.#say(line),
    });
    this.#seat = contexts.join({
      granted: () => this.#contextGranted(),
      giveBack: () => this.#giveContextBack(),
      refused: () => this.#contextRefused(),
      hasLiveContext: () => this.#liveContext() !== null,
      useContext: () => {
        const gl = this.#liveContext();
        gl?.getParameter(gl.VIEWPORT);
      },
    });
  }

  // The GL context of the latest run while it is live, stopped runs' included.
  #liveContext() {
    const gl = this.#lastRun?.gl;
    return gl && !gl.isContextLost() ? gl : null;
  }

  // The live run once its program is running, or null.
  #running() {
    return this.#run?.state === 'running' ? this.#run : null;
  }

  // In the constructor's attribute changes no callback would hear them: set once it has returned.
  #takeEarlyProperties() {
    const early = this.#early;
    this.#early = [];
    for (const [name, value] of early) this[name] = value;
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
  set controls(value) {
    if (typeof value === 'boolean') value = value ? 'open' : 'none';
    this.setAttribute('controls', value);
  }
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
  // The program's lines (its start-up report) go to the console as well as to the panel.
  get log() { return this.hasAttribute('log'); }
  set log(value) { this.toggleAttribute('log', Boolean(value)); }

  #reflect(name, value) {
    if (value === null || value === undefined) this.removeAttribute(name);
    else this.setAttribute(name, String(value));
  }

  attributeChangedCallback(name, old, value) {
    if (old === value) return;
    this.#checkChoice(name, value);
    switch (name) {
      case 'floor':
      case 'sky':
        if (this.#quietAttribute === name) return;
        this.#pictureAddressChanged(name, value);
        break;
      case 'sky-strength':
        this.#checkSkyStrength();
        this.#panel.showSkyStrength(this.skyStrength);
        this.#pictures.setSkyStrength(this.skyStrength);
        break;
      case 'rate':
        this.#panel.showRate(this.rate);
        if (this.#running()) this.#applyRate(this.#run.program);
        break;
      case 'fit':
        if (this.#running()) this.#applyFit(this.#run.program);
        break;
      case 'rain':
      case 'seed':
        if (this.#running()) this.#applyRain(this.#run.program);
        break;
      case 'paused':
        this.#running()?.program.setPaused(this.paused);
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

  // --- values the element does not take: named in the console, once for each value ---

  #warn(name, line) {
    const value = this.getAttribute(name);
    if (this.#warned.get(name) === value) return;
    this.#warned.set(name, value);
    console.warn(`${this.#tag()} ${name}="${value}": ${line}`);
  }

  #accepted(name) {
    this.#warned.delete(name);
  }

  #checkChoice(name, value) {
    const choice = choices[name];
    if (!choice) return;
    if (value === null || value.trim() === '' || choice.values.includes(value.trim())) {
      this.#accepted(name);
      return;
    }
    this.#warn(name, `not one of ${choice.values.join(', ')}; taken as ${choice.otherwise}`);
  }

  #checkSkyStrength() {
    try {
      constantAlpha(this.skyStrength);
      this.#accepted('sky-strength');
    } catch (error) {
      this.#warn('sky-strength', error.message);
    }
  }

  #tag() {
    return this.id ? `<vellmar-water id="${this.id}">` : '<vellmar-water>';
  }

  // --- state ---

  // 'idle' (not on a page), 'starting', 'running', 'paused', 'waiting' (for a GPU context:
  // error says why, or it is far out of view and gave its own to another water), 'stopped'
  // (ESC, or its context lost too often) or 'failed' (it could not start: error says why).
  get state() {
    return this.#phase === 'running' && this.paused ? 'paused' : this.#phase;
  }

  // Why the water does not draw, as its vellmar-error told it, or null.
  get error() {
    return this.#error && { ...this.#error };
  }

  // What became of the floor's and the sky's pictures: null for the water's own, or { name,
  // status: 'reading', 'shown' or 'refused', problem (why it was refused) }.
  get pictures() {
    const copy = (state) => state && { ...state };
    return { floor: copy(this.#pictureStates.floor), sky: copy(this.#pictureStates.sky) };
  }

  #setPhase(phase, error = null) {
    this.#phase = phase;
    this.#error = error;
  }

  // --- the element on the page ---

  connectedCallback() {
    this.#takeEarlyProperties();
    this.#attach();
    if (this.#phase === 'idle') {
      // The whole of the first start under reduced motion is paused, with a line saying why.
      if (globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches && !this.#lastRun && !this.paused) {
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
    // A run that is still starting takes the view as it is when its frames begin.
    this.#viewWatch = new IntersectionObserver((entries) => {
      this.#inView = entries.at(-1).isIntersecting;
      this.#run?.setInView(this.#inView);
    });
    this.#viewWatch.observe(this);
    // Within a screen of the view: an element beyond it may give its context to another water.
    this.#nearWatch = new IntersectionObserver((entries) => this.#nearChanged(entries.at(-1).isIntersecting),
      { rootMargin: '100%' });
    this.#nearWatch.observe(this);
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
    this.#nearWatch.disconnect();
    this.#sizeWatch.disconnect();
    this.#seat.setNear(null);
    removeEventListener('keydown', this.#onKeydown);
    document.removeEventListener('fullscreenchange', this.#onFullscreenChange);
    this.removeEventListener('dragover', this.#onDragover);
    this.removeEventListener('drop', this.#onDrop);
    this.removeEventListener('pointerdown', this.#onPointerdown);
  }

  // Off the page for good: the run ends, its context and memory go with it.
  #end() {
    ++this.#generation;
    this.#startScheduled = false;
    this.#resume = null;
    this.#endRun();
    this.#retireCanvas();
    this.#seat.release();
    this.#handOverCanvas();
    this.#detach();
    this.#lastRun = null;
    this.#panel.showNotice('');
    this.#setPhase('idle');
  }

  // Starts once the script that made or changed the element has run, so that the attributes it
  // sets after the element joins the page count for the first run.
  #scheduleStart(kept = null) {
    this.#startScheduled = true;
    this.#resume = null;
    this.#panel.showNotice('');
    if (this.#phase !== 'starting') this.#setPhase('starting');
    const generation = ++this.#generation;
    queueMicrotask(() => {
      if (generation !== this.#generation || !this.isConnected) return;
      this.#startScheduled = false;
      this.#start(generation, kept);
    });
  }

  // --- the page's contexts ---

  // Whether the element holds one of the page's contexts; otherwise it waits for one, and starts
  // with kept once it has it (which may be at once, from inside want()).
  #holdsContext(kept) {
    this.#resume = { kept, refused: false };
    if (this.#seat.want()) {
      this.#resume = null;
      return true;
    }
    if (this.#resume && this.#phase !== 'waiting') this.#setPhase('waiting');
    return false;
  }

  #contextGranted() {
    const resume = this.#resume;
    if (resume) this.#scheduleStart(resume.kept);
  }

  // None is free while the element is near or in view: it says so, once each time it waits.
  #contextRefused() {
    const resume = this.#resume;
    if (!resume || resume.refused || resume.lost) return;
    resume.refused = true;
    const text = `This page already shows as many waters as the browser gives it GPU drawing contexts (${contexts.limit});`
      + ' this one starts once another is removed or scrolled far out of view.';
    this.#panel.showNotice(text);
    if (!contextsWarned) {
      contextsWarned = true;
      console.warn(`${this.#tag()}: ${text}`);
    }
    this.#setPhase('waiting', { reason: 'context', message: text });
    this.#emit('vellmar-error', { reason: 'context', message: text });
  }

  // Far out of view, the element gives its context to a water that needs one, and takes one
  // again when it comes near: a stopped water keeps its overlay, a running one its view.
  #giveContextBack() {
    if (this.#phase === 'stopped' || this.#phase === 'failed') {
      this.#retireCanvas();
      this.#seat.release();
      this.#handOverCanvas();
      return;
    }
    const kept = this.#run?.keptNow() ?? null;
    ++this.#generation; // a start under way is dropped
    this.#startScheduled = false;
    this.#endRun();
    this.#retireCanvas();
    this.#seat.release();
    this.#handOverCanvas();
    this.#resume = { kept: kept && { ...kept, afterLoss: false }, refused: false, far: true };
    this.#setPhase('waiting');
  }

  #nearChanged(near) {
    this.#seat.setNear(near);
    const resume = this.#resume;
    if (!near || !resume?.far) return;
    resume.far = false;
    if (this.#holdsContext(resume.kept)) this.#scheduleStart(resume.kept);
  }

  // The current canvas's run is over: its listeners go, and its context goes back to the browser
  // at once rather than when the collector finds it, lost so that the next run may restore it.
  #retireCanvas() {
    this.#canvasWatch?.abort();
    this.#canvasWatch = null;
    const run = this.#lastRun;
    if (run?.canvas && !this.#spare) this.#spare = loseForLater(run.canvas, run.gl);
  }

  // The element lets go of its context: its canvas, the context lost, goes to the page's other
  // waters, and a blank one takes its place. The ended run is forgotten with it, as its context
  // is another water's once restored.
  #handOverCanvas() {
    const spare = this.#spare;
    if (!spare) return;
    this.#spare = null;
    this.#lastRun = null;
    this.#panel.freshCanvas();
    contexts.keep(spare);
  }

  // The canvas of a new run: the element's own, or one another water gave back, its lost context
  // restored, or else a new one. WebKit counts a lost context until it is collected, and takes
  // back a live one for each context made beside it. Null where a later start or the element's
  // end overtook it.
  async #canvasForRun(generation) {
    const own = this.#spare;
    this.#spare = null;
    const spare = own ?? contexts.takeSpare();
    if (!spare) {
      this.#seat.making();
      return this.#panel.freshCanvas();
    }
    await restore(spare);
    if (generation !== this.#generation) {
      const again = loseForLater(spare.canvas, spare.canvas.getContext('webgl'));
      if (again) contexts.keep(again);
      return null;
    }
    if (own) this.#panel.fitCanvas(spare.canvas);
    else this.#panel.useCanvas(spare.canvas);
    return spare.canvas;
  }

  // --- a run of the program ---

  // kept: what an earlier run hands on (its view and readout; afterLoss where a lost context
  // ended it), or null.
  async #start(generation, kept) {
    this.#endRun();
    this.#retireCanvas();
    // The size watch reports at the next rendering update, after a run that fails at once has
    // already shown why: the fold is settled before anything is shown.
    this.#panel.followSize(this.getBoundingClientRect());
    this.#panel.showStarting();
    // WebGL switched off altogether (WebKit's setting): the toolkit's context code would stop on
    // the missing name instead of finding no context.
    if (typeof WebGLRenderingContext === 'undefined') {
      this.#lastRun = null;
      this.#noWebGl('');
      return;
    }
    if (!this.#holdsContext(kept)) return;
    this.#seat.busy = true;
    let maps;
    try {
      maps = this.maps === null ? [] : await fetchMaps(this.maps);
    } catch (error) {
      if (generation === this.#generation) this.#fail(error, 'maps');
      return;
    }
    if (generation !== this.#generation) return;
    const canvas = await this.#canvasForRun(generation);
    if (!canvas) return;
    const run = new WaterRun(canvas, {
      kept,
      maps,
      passes: this.passes,
      hold: this.hold,
      paused: this.paused,
      inView: this.#inView,
      takesKey: (event) => this.#takesKey(event),
      fitCanvas: () => this.#panel.fitCanvas(canvas),
    }, {
      readout: (line) => this.#panel.showReadout(line),
      firstFrame: () => setTimeout(pictureConverter), // the picture converter once the water is drawn
      print: (line, level) => this.#printLater(line, level),
      stopped: (status) => this.#stopped(run, status),
      noWebGl: (reason) => this.#foundNoWebGl(run, reason),
      failed: (what) => this.#aborted(run, what),
    });
    this.#canvasWatch = new AbortController();
    // A loss while the program starts is heard too (a browser takes an older context as soon as
    // one too many is made); the start then ends as after a loss.
    this.#losses.watch(canvas, { signal: this.#canvasWatch.signal, lost: () => {
      if (!run.noteLoss() && this.#run === run) this.#contextLost(run);
    } });
    this.#run = run;
    this.#lastRun = run;
    try {
      await run.start();
    } catch (error) {
      if (this.#run === run) this.#run = null;
      if (generation !== this.#generation) return;
      if (run.contextLost) this.#contextLost(run);
      else this.#fail(error, 'program');
      return;
    }
    if (run.state === 'exited') return; // it ended as it started: no window, no WebGL
    if (generation !== this.#generation || this.#run !== run) {
      this.#endProgram(run); // removed or restarted while it started
      return;
    }
    if (run.contextLost) {
      this.#contextLost(run);
      return;
    }
    const { program } = run;
    this.#pictures.attach(program);
    if (this.rate.trim()) this.#applyRate(program);
    if (this.fit === 'cover') this.#applyFit(program);
    if (this.rain.trim() || this.seed.trim()) this.#applyRain(program);
    if (kept?.angle) program.turnView(kept.angle);
    if (kept?.readout) program.toggleReadout();
    // Held, the water is drawn only when the tests ask: the picture converter comes after the next
    // animation frame instead.
    if (this.hold) requestAnimationFrame(() => setTimeout(pictureConverter));
    this.#seat.busy = false;
    this.#setPhase('running');
    this.#emit('vellmar-ready');
    if (kept?.afterLoss) this.#emit('vellmar-contextrestored');
  }

  // Ends the live run, if any: the program exits (its listeners leave the page) and its GL
  // context is given back at once rather than when the collector finds it.
  #endRun() {
    const run = this.#run;
    if (!run) return;
    this.#seat.busy = false;
    this.#dropRun();
    this.#endProgram(run);
  }

  // The live run is over for the element: what follows it does not go on with it.
  #dropRun() {
    this.#run = null;
    this.#pictures.detach();
    this.#recording?.stop(); // the canvas of a stopped run draws no more
  }

  // A run still starting ends once its start is done. The run's context stays live for
  // #retireCanvas to lose; a run overtaken by a later one, whose canvas is no longer the
  // element's, loses it here.
  #endProgram(run) {
    run.end();
    if (run !== this.#lastRun) loseForLater(run.canvas, run.gl);
  }

  // The browser took the run's context (a GPU reset, or one context more than it keeps for the
  // page): the run ends, and the water waits for the browser to restore it or for another
  // element to give one back.
  #contextLost(run) {
    const kept = run.keptNow();
    if (this.#run === run) this.#endRun();
    this.#seat.lost();
    // The share hears of a restore even where the water has given up, and what it holds is right.
    if (this.#canvasWatch) {
      this.#losses.awaitRestore(run.canvas, { signal: this.#canvasWatch.signal, restored: () => {
        this.#seat.restored();
        const resume = this.#resume;
        if (resume?.lost && this.#holdsContext(resume.kept)) this.#scheduleStart(resume.kept);
      } });
    }
    const gaveUp = this.#losses.count();
    if (gaveUp) {
      this.#panel.showNotice('');
      this.#panel.showStopped(gaveUp);
      this.#setPhase('stopped', { reason: 'context', message: gaveUp });
      return;
    }
    const text = 'The browser dropped the water\'s GPU drawing context (a GPU reset, or more WebGL contexts than it'
      + ' keeps for a page); the water comes back once it gives one again.';
    this.#panel.showNotice(text);
    this.#resume = { kept: { ...kept, afterLoss: true }, refused: true, lost: true };
    this.#setPhase('waiting', { reason: 'context', message: text });
    this.#seat.await();
    this.#emit('vellmar-contextlost');
  }

  // The program ended itself (ESC).
  #stopped(run, status) {
    if (this.#run === run) this.#dropRun();
    const text = `The water has stopped (ESC, status ${status}).`;
    this.#panel.showStopped(text);
    this.#setPhase('stopped');
    this.#seat.busy = false;
    this.#seat.setStopped(true); // its context shows the last frame, until another water needs it
  }

  #foundNoWebGl(run, reason) {
    if (this.#run === run) this.#dropRun();
    this.#seat.release();
    this.#noWebGl(reason);
  }

  // The program failed while it ran: it draws no more.
  #aborted(run, what) {
    if (this.#run !== run) return;
    this.#endRun();
    this.#retireCanvas();
    this.#seat.release();
    this.#failed(`The water has stopped: the program failed (${what}).`, 'program');
  }

  #say(line) {
    this.#flushPrinted();
    this.#panel.report(line);
  }

  // The program prints its report a line at a time inside its start, the longest piece of which
  // the lines would lengthen by a panel update each: they go out in the next task (or before
  // anything else the element says, which keeps their order). The console has them only where
  // the site asks (log), the report's lines as one message, warnings a message each.
  #printLater(line, level) {
    if (this.#printed.length === 0) setTimeout(() => this.#flushPrinted());
    this.#printed.push({ line, level });
  }

  #flushPrinted() {
    const printed = this.#printed;
    this.#printed = [];
    const toConsole = this.log;
    let lines = [];
    const log = () => {
      if (lines.length > 0) console.log(lines.join('\n'));
      lines = [];
    };
    for (const { line, level } of printed) {
      this.#panel.report(line);
      if (!toConsole) continue;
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

  // What the element could not do, over the water, in the panel, as one console line for the
  // site's developer (a warning where the visitor's browser is the cause) and as an event.
  #failed(text, reason, { canRestart = true, level = 'error' } = {}) {
    this.#say(text);
    this.#panel.showNotice('');
    this.#panel.showStopped(text, { canRestart });
    console[level](`${this.#tag()}: ${text}`);
    const detail = { reason, message: text };
    this.#setPhase('failed', detail);
    this.#emit('vellmar-error', detail);
  }

  #noWebGl(reason) {
    const text = `This browser could not give the page WebGL, which the water is drawn with${
      reason ? `. The browser says: ${reason}` : '.'}`;
    this.#failed(text, 'webgl', { canRestart: false, level: 'warn' });
  }

  #fail(error, reason) {
    this.#retireCanvas();
    this.#seat.release();
    this.#failed(`The water cannot start: ${error.message}`, reason);
  }

  // The rate text through the demo's own parser and frame clock; empty, or a value it refuses,
  // is one step per frame, as with VELLMAR_RATE. The panel shows the program's own line for it,
  // and the console too where the value is refused.
  #applyRate(program) {
    const line = program.setRate(this.rate.trim());
    this.#panel.showRateStatus(line);
    if (program.rateRefused()) this.#warn('rate', line);
    else this.#accepted('rate');
  }

  // The view and the rain through the frame library, as vellmar-render's --fit, --rain and --seed
  // take them: the same seed rains the same drops. A text the rain refuses is said in the panel,
  // and in the console, in the program's own words ("rain: ..." or "seed: ...").
  #applyFit(program) {
    program.setFit(this.fit);
  }

  #applyRain(program) {
    const said = program.setRain(this.rain.trim(), this.seed.trim());
    const refused = new Set();
    for (const line of said ? said.split('\n') : []) {
      const name = line.startsWith('seed:') ? 'seed' : 'rain';
      refused.add(name);
      this.#say(line);
      this.#warn(name, line.slice(name.length + 2));
    }
    for (const name of ['rain', 'seed']) if (!refused.has(name)) this.#accepted(name);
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
    if (file) this.#choose('floor', file);
  };

  toggleFullscreen() {
    const request = document.fullscreenElement ? document.exitFullscreen() : this.requestFullscreen();
    request.catch((error) => this.#say(`fullscreen: ${error.message}`));
  }

  // --- pictures ---

  // The slot's attribute set by the page (markup, a script): an address, or none (empty or white
  // space too), the water's own picture again.
  #pictureAddressChanged(slot, address) {
    if (noPicture(address)) {
      this.#clearPicture(slot);
      return;
    }
    this.#abandonChoice(slot, 'a newer picture replaced it');
    this.#reading(slot, address);
    this.#pictures.fromAddress(slot, address);
  }

  #clearPicture(slot) {
    this.#abandonChoice(slot, 'the picture was taken away');
    this.#pictures.clear(slot);
    this.#pictureStates[slot] = null;
  }

  // A picture for the slot from setPicture(), the panel or a drop: an address, which the slot's
  // attribute then says (the same one is read again), or a file, which is no address (the
  // attribute goes). Either way the water shows the picture it has until the new one is in.
  // Resolves as Pictures.choose does.
  #choose(slot, picture) {
    this.#abandonChoice(slot, 'a newer picture replaced it');
    const file = picture instanceof Blob ? picture : null;
    this.#quietAttribute = slot;
    if (file) this.removeAttribute(slot);
    else this.setAttribute(slot, picture);
    this.#quietAttribute = null;
    this.#reading(slot, file ? file.name ?? 'the picture' : picture);
    return file ? this.#pictures.fromFile(slot, file) : this.#pictures.fromAddress(slot, picture);
  }

  // The slot's pending setPicture() is rejected: a newer choice came, or none.
  #abandonChoice(slot, why) {
    this.#choices[slot]?.reject(new DOMException(why, 'AbortError'));
    delete this.#choices[slot];
  }

  // The slot's newest picture is being read; #pictureDone tells what became of it.
  #reading(slot, name) {
    this.#pictureStates[slot] = { name, status: 'reading' };
  }

  #settle(choice, result) {
    if (!choice) return;
    if (result === null) choice.reject(new DOMException('a newer picture replaced it', 'AbortError'));
    else if (result.problem) choice.reject(new Error(result.problem));
    else choice.resolve(result);
  }

  // Only the slot's newest picture is announced: an older one replaced or taken away is not.
  #pictureDone(detail) {
    const { slot, name, problem } = detail;
    this.#pictureStates[slot] = problem ? { name, status: 'refused', problem } : { name, status: 'shown' };
    this.#emit('vellmar-picture', detail);
    if (problem) this.#emit('vellmar-error', { reason: 'picture', slot, message: problem });
  }

  // --- methods ---

  // Pokes the water at (x, y), in the element's CSS pixels from its top left corner, for one frame.
  poke(x, y) {
    const run = this.#running();
    if (!run) return;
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
  // No picture (null, or an empty address) is the water's own again, and resolves with null.
  setPicture(slot, picture) {
    if (!Object.hasOwn(slots, slot)) return Promise.reject(new TypeError(`no picture slot '${slot}': floor or sky`));
    if (!(picture instanceof Blob) && noPicture(picture)) {
      if (this.hasAttribute(slot)) this.removeAttribute(slot);
      else this.#clearPicture(slot);
      return Promise.resolve(null);
    }
    const chosen = this.#choose(slot, picture instanceof Blob ? picture : String(picture));
    return new Promise((resolve, reject) => {
      const choice = { resolve, reject };
      this.#choices[slot] = choice;
      chosen.then((result) => {
        if (this.#choices[slot] === choice) delete this.#choices[slot];
        this.#settle(choice, result);
      });
    });
  }

  // The water as it is now, as a PNG Blob: the current frame drawn again, with no step taken.
  savePicture() {
    const run = this.#running();
    if (!run) return Promise.reject(new DOMException('the water is not running', 'InvalidStateError'));
    return framePicture(run.program);
  }

  // A WebM clip of the water for the given seconds, as a Blob; rejects where the browser records
  // no WebM (WebKit) or its recorder will not start.
  record(seconds = 10) {
    const run = this.#running();
    if (!run) return Promise.reject(new DOMException('the water is not running', 'InvalidStateError'));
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

  // What the tests reach: the program (its Module, once started), its canvas, its frames, and the
  // last drawn frame as RGBA rows, bottom row first, valid in the task that drew it (no pixels
  // without a GL context).
  get testHooks() {
    const program = this.#lastRun?.module ?? null;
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

if (globalThis.customElements && !customElements.get('vellmar-water')) customElements.define('vellmar-water', VellmarWater);
