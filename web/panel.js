// An element's panel and overlays in its shadow root: what the water says (the start-up report,
// the rate, the readout, the pictures, why it waits, why it stopped) and the controls that
// reach it, each through the element's own properties and methods. The panel gives way to the
// water: on a small element (a phone's screen) it is folded to its bar until the visitor opens it,
// and its toggle folds and opens it at a touch; controls="folded" folds it to the toggle alone, in
// the corner.
import { download, fileName, recordsClips } from './takeAway.js';

// Below these the open panel would cover a large part of the water.
const smallWidth = 640;
const smallHeight = 480;

export class Panel {
  #root;
  #element;
  #actions;
  #chosen = false; // the visitor has folded or opened the panel: their choice stands
  #small = false; // the element's last laid-out size is small
  #readoutLine = null; // the readout's line of the last frame, or null when the frame drew none
  #ui = {};

  // actions: { restart, choosePicture(slot, file), toggleReadout, toggleRecording, say(line) }
  constructor(root, element, actions) {
    this.#root = root;
    this.#element = element;
    this.#actions = actions;
    for (const id of ['panel', 'panelToggle', 'pause', 'motion-note', 'context-note', 'notice', 'fullscreen', 'readout-toggle',
      'report-toggle', 'rate', 'rate-status', 'floor-picture', 'floor-status', 'sky-picture', 'sky-alpha', 'sky-status',
      'save-picture', 'record', 'record-status', 'readout', 'report', 'stopped', 'stopped-text', 'restart']) {
      this.#ui[id] = root.getElementById(id);
    }
    this.#wire();
    this.#showFolded();
  }

  #wire() {
    const ui = this.#ui;
    const element = this.#element;
    new MutationObserver(() => this.#showFolded()).observe(ui.panel, { attributes: true, attributeFilter: ['class'] });
    ui.panelToggle.addEventListener('click', () => {
      this.#chosen = true;
      ui.panel.classList.toggle('folded');
    });
    ui.pause.addEventListener('click', () => { element.paused = !element.paused; });
    ui.fullscreen.addEventListener('click', () => element.toggleFullscreen());
    ui['readout-toggle'].addEventListener('click', () => this.#actions.toggleReadout());
    ui['report-toggle'].addEventListener('click', (event) => {
      ui.report.hidden = !ui.report.hidden;
      event.currentTarget.textContent = ui.report.hidden ? 'Show report' : 'Hide report';
      event.currentTarget.setAttribute('aria-expanded', String(!ui.report.hidden));
    });
    // A field's new text takes effect at once; Enter gives the keys back to the water.
    const field = (input, apply) => {
      input.addEventListener('change', () => apply(input.value.trim()));
      input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') input.blur();
      });
    };
    field(ui.rate, (text) => { element.rate = text; });
    field(ui['sky-alpha'], (text) => { element.skyStrength = text; });
    for (const slot of ['floor', 'sky']) {
      const chooser = ui[`${slot}-picture`];
      chooser.addEventListener('change', () => {
        if (chooser.files[0]) this.#actions.choosePicture(slot, chooser.files[0]);
        chooser.value = ''; // the same file chosen again is a new choice
      });
    }
    ui['save-picture'].addEventListener('click', () => {
      element.savePicture().then((picture) => download(picture, fileName('png')), (error) => this.report(error.message));
    });
    ui.record.hidden = !recordsClips;
    ui.record.addEventListener('click', () => {
      let clip;
      try {
        clip = this.#actions.toggleRecording();
      } catch (error) {
        clip = Promise.reject(error);
      }
      clip?.then((recorded) => download(recorded, fileName('webm')), (error) => {
        ui['record-status'].textContent = `Recording could not start: ${error.message}`;
      });
    });
    ui.restart.addEventListener('click', () => this.#actions.restart());
  }

  #showFolded() {
    const folded = this.#ui.panel.classList.contains('folded');
    this.#ui.panelToggle.textContent = folded ? 'Show panel' : 'Hide panel';
    this.#ui.panelToggle.setAttribute('aria-expanded', String(!folded));
  }

  // controls: 'open', 'folded' (to the toggle alone, in the corner) or 'none'.
  showControls(controls) {
    const panel = this.#ui.panel;
    panel.hidden = controls === 'none';
    panel.classList.toggle('corner', controls === 'folded');
    if (controls === 'folded') panel.classList.add('folded');
    else if (controls === 'open' && !this.#chosen) panel.classList.toggle('folded', this.#small);
  }

  // At each layout of the element: an open panel the visitor has not folded or opened follows its
  // size, folded on a small element. Deciding at the first layout alone would keep the fold of a
  // size the element only had for a moment, as a window still being sized.
  followSize({ width, height }) {
    if (width === 0) return;
    this.#small = width <= smallWidth || height <= smallHeight;
    if (this.#element.controls === 'open' && !this.#chosen) this.#ui.panel.classList.toggle('folded', this.#small);
  }

  showInteractive(interactive) {
    const water = this.#root.getElementById('water');
    if (interactive === 'none') {
      water.removeAttribute('tabindex');
      water.setAttribute('aria-label', 'Rippling water');
    } else {
      water.setAttribute('tabindex', '0');
      water.setAttribute('aria-label', 'The water: drag to poke it or spin it');
    }
  }

  // A fresh canvas, with no context yet.
  freshCanvas() {
    const old = this.#root.getElementById('water');
    const canvas = old.cloneNode(false);
    old.replaceWith(canvas);
    canvas.addEventListener('contextmenu', (event) => event.preventDefault()); // right drag spins
    this.fitCanvas(canvas);
    return canvas;
  }

  // A canvas another element's water was drawn on, its context restored, in place of this
  // element's: it takes this one's attributes (its focus and label follow this element's settings).
  useCanvas(canvas) {
    const old = this.#root.getElementById('water');
    for (const name of canvas.getAttributeNames()) canvas.removeAttribute(name);
    for (const name of old.getAttributeNames()) canvas.setAttribute(name, old.getAttribute(name));
    old.replaceWith(canvas);
    this.fitCanvas(canvas);
  }

  // The drawing buffer follows the canvas's size on the page, in device pixels.
  fitCanvas(canvas) {
    const width = Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
    const height = Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }

  showStarting() {
    this.#ui.stopped.hidden = true;
    this.#ui.report.textContent = '';
  }

  report(line) {
    if (line || this.#ui.report.textContent) this.#ui.report.append(`${line}\n`); // no blank lines above the banner
  }

  showReadout(line) {
    if (line === this.#readoutLine) return;
    this.#readoutLine = line;
    this.#ui.readout.textContent = line ?? '';
    this.#ui.readout.hidden = line === null;
    this.#ui['readout-toggle'].setAttribute('aria-pressed', String(line !== null));
  }

  showRate(text) {
    if (this.#ui.rate.value.trim() !== text.trim()) this.#ui.rate.value = text;
  }

  showRateStatus(line) {
    this.#ui['rate-status'].textContent = line;
  }

  showSkyStrength(text) {
    if (this.#ui['sky-alpha'].value.trim() !== text.trim()) this.#ui['sky-alpha'].value = text;
  }

  showPictureLine(slot, line) {
    this.#ui[slot.sky ? 'sky-status' : 'floor-status'].textContent = line;
  }

  showPaused(paused) {
    this.#ui.pause.textContent = paused ? 'Play' : 'Pause';
    if (!paused) {
      this.#ui['motion-note'].textContent = '';
      delete this.#ui.pause.dataset.reducedMotion;
    }
  }

  // Paused because the system asks for reduced motion: a line says why, and Play stays in view.
  showReducedMotion() {
    this.#ui['motion-note'].textContent = 'Paused: your system asks for reduced motion. Play starts the water.';
    this.#ui.pause.dataset.reducedMotion = '';
  }

  // Why the water waits (its GPU context lost, or none free for it), over the water and in the
  // panel; '' once it draws again.
  showNotice(text) {
    this.#ui.notice.textContent = text;
    this.#ui['context-note'].textContent = text;
  }

  // The overlay over the water, in view whether the panel is open or folded, with or without
  // controls; with Start again where starting again can help and the element has controls.
  showStopped(text, { canRestart = true } = {}) {
    this.#ui['stopped-text'].textContent = text;
    this.#ui.restart.hidden = !canRestart;
    this.#ui.stopped.hidden = false;
    if (canRestart && this.#element.controls !== 'none' && !this.#focusElsewhere()) this.#ui.restart.focus();
  }

  // The site's own field or button has the focus: an element that stopped leaves it there.
  #focusElsewhere() {
    const active = document.activeElement;
    return active !== null && active !== document.body && active !== this.#element;
  }

  showFullscreen(fullscreen) {
    this.#ui.fullscreen.textContent = fullscreen ? 'Leave fullscreen' : 'Fullscreen';
  }

  // secondsLeft of a recording under way, or null when none is.
  showRecording(secondsLeft) {
    const recording = secondsLeft !== null;
    if (recording) this.#ui['record-status'].textContent = '';
    this.#ui.record.setAttribute('aria-pressed', String(recording));
    this.#ui.record.textContent = recording ? `Stop recording (${secondsLeft} s left)` : 'Record';
  }
}
