// What each <vellmar-water> holds in its shadow root: the canvas the water is drawn on, the
// element's own content over it (the slot), the panel (shown with the controls attribute) and the
// overlay that says why the water stopped; with the styles that lay them out inside the element,
// whatever size the page gives it. The styles are a constructed stylesheet the shadow root adopts,
// not a <style> element: a page whose policy allows no inline style (style-src 'self') gets them
// all the same.
const style = `
:host {
  display: block;
  position: relative;
  overflow: hidden;
  min-height: 150px;
  background: #000;
  contain: paint;
}

:host([hidden]) {
  display: none;
}

#water {
  position: absolute;
  inset: 0;
  width: 100%;
  height: 100%;
  display: block;
  touch-action: none; /* a finger pokes the water instead of scrolling the page */
  outline: none;
}

:host([interactive="none"]) #water {
  pointer-events: none; /* the page's own content and scrolling take the pointer and fingers */
  touch-action: auto;
}

/* The element's children lie over the water and make its height, as a block's do. */
#content {
  position: relative;
}

#panel, #stopped {
  color: #dde6ee;
  font: 14px/1.4 system-ui, sans-serif;
}

#panel {
  box-sizing: border-box; /* the limits below hold padding included, so it ends inside the element */
  position: absolute;
  top: 12px;
  left: 12px;
  max-width: min(32em, calc(100% - 24px)); /* em: the page's root font size is the page's own */
  max-height: calc(100% - 24px);
  overflow: auto;
  padding: 10px 14px;
  background: rgb(8 16 28 / 78%);
  border-radius: 8px;
}

#panel[hidden] {
  display: none;
}

#panel h2 {
  margin: 0 0 6px;
  font-size: 18px;
}

#controls {
  margin: 0 0 8px;
  padding-left: 18px;
}

#actions {
  display: flex;
  flex-wrap: wrap;
  gap: 8px;
}

button {
  font: inherit;
  padding: 4px 10px;
  color: inherit;
  background: #24405c;
  border: 1px solid #5c82a8;
  border-radius: 4px;
  cursor: pointer;
}

#rate-line {
  margin: 8px 0 0;
}

input {
  font: inherit;
  padding: 2px 6px;
  color: inherit;
  background: #0c1826;
  border: 1px solid #5c82a8;
  border-radius: 4px;
}

#rate-status:empty, #record-status:empty {
  display: none;
}

#rate-status, #readout, #record-status {
  margin: 6px 0 0;
}

#readout {
  font: 13px/1.3 ui-monospace, monospace;
  color: #ffe040; /* the demo's readout colour */
}

#readout[hidden] {
  display: none;
}

#report {
  margin: 8px 0 0;
  font: 12px/1.3 ui-monospace, monospace;
  white-space: pre-wrap;
  overflow-wrap: anywhere; /* the line of dashes is one word: Firefox breaks it nowhere else */
}

#report[hidden] {
  display: none;
}

#stopped {
  position: absolute;
  inset: 0;
  display: grid;
  grid-template-columns: minmax(0, 1fr); /* the element's width: the text's percentage below is of it */
  align-content: center;
  justify-items: center;
  gap: 12px;
  background: rgb(0 0 0 / 70%);
  font-size: 18px;
}

#stopped[hidden] {
  display: none;
}

/* Without controls the overlay still says why the water stopped, with no button; a site that
   says it its own way (from vellmar-error) hides it with ::part(stopped). */
:host(:not([controls])) #restart, :host([controls="none"]) #restart {
  display: none;
}

/* Why the water waits, over it: its GPU context lost, or none free for it. The panel and the
   page's own content stay usable. */
#notice {
  position: absolute;
  top: 50%;
  left: 50%;
  transform: translate(-50%, -50%);
  box-sizing: border-box;
  width: max-content;
  max-width: min(448px, calc(100% - 32px));
  margin: 0;
  padding: 10px 14px;
  color: #dde6ee;
  font: 16px/1.4 system-ui, sans-serif;
  text-align: center;
  background: rgb(8 16 28 / 78%);
  border-radius: 8px;
  pointer-events: none;
}

#notice:empty {
  display: none;
}

#stopped-text {
  max-width: min(448px, calc(100% - 32px)); /* wraps within a phone's width */
  text-align: center;
}

button[aria-pressed="true"] {
  background: #3d6a94;
}

.picture-line {
  display: flex;
  flex-wrap: wrap;
  align-items: center;
  gap: 6px;
  margin: 8px 0 0;
}

.picture-status {
  margin: 4px 0 0;
}

.picture-status:empty {
  display: none;
}

#take-away {
  display: flex;
  gap: 8px;
  margin: 8px 0 0;
}

#record[aria-pressed="true"] {
  background: #a02828; /* recording */
  border-color: #e06060;
}

#record[hidden] {
  display: none;
}

/* controls="folded": the folded panel is its one toggle in the corner, and Play beside it while
   reduced motion holds the water (the element marks it). */
#panel.corner.folded > #panel-bar > :not(#panelToggle, [data-reduced-motion]) {
  display: none;
}

#panel-bar {
  display: flex;
  gap: 8px;
  margin-bottom: 8px;
}

#panel.folded {
  padding: 6px;
}

#panel.folded > #panel-bar {
  margin-bottom: 0;
}

#panel.folded > :not(#panel-bar, #motion-note, #context-note) {
  display: none;
}

#motion-note, #context-note {
  margin: 0 0 8px;
  max-width: 22em;
}

#panel.folded > #motion-note, #panel.folded > #context-note {
  margin: 6px 0 0;
}

#motion-note:empty, #context-note:empty {
  display: none;
}
`;

const markup = `
<canvas id="water" tabindex="0" aria-label="The water: drag to poke it or spin it"></canvas>
<div id="content"><slot></slot></div>
<p id="notice" role="status" part="notice"></p>
<aside id="panel" hidden aria-label="The water's controls">
  <div id="panel-bar">
    <button id="panelToggle" type="button" aria-expanded="true">Hide panel</button>
    <button id="pause" type="button" aria-keyshortcuts="Space">Pause</button>
  </div>
  <p id="motion-note" role="status"></p>
  <p id="context-note" role="status"></p>
  <h2>Vellmar</h2>
  <ul id="controls">
    <li>drag with the left button, or a finger: poke the water</li>
    <li>drag with the right button: spin the plane</li>
    <li><kbd>S</kbd>: back to the initial view</li>
    <li><kbd>F</kbd>: show or hide the frame rate</li>
    <li><kbd>Space</kbd>: pause or play</li>
    <li><kbd>ESC</kbd>: stop the water</li>
  </ul>
  <div id="actions">
    <button id="fullscreen" type="button">Fullscreen</button>
    <button id="readout-toggle" type="button" aria-pressed="false" aria-controls="readout">Frame rate</button>
    <button id="report-toggle" type="button" aria-expanded="true" aria-controls="report">Hide report</button>
  </div>
  <p id="rate-line">
    <label for="rate">Steps per second</label>
    <input id="rate" type="text" inputmode="decimal" size="12" autocomplete="off" spellcheck="false"
           placeholder="one per frame">
  </p>
  <p id="rate-status" role="status"></p>
  <div id="pictures">
    <p class="picture-line">
      <label for="floor-picture">Floor picture</label>
      <input id="floor-picture" type="file" accept="image/*">
    </p>
    <p id="floor-status" class="picture-status" role="status"></p>
    <p class="picture-line">
      <label for="sky-picture">Sky picture</label>
      <input id="sky-picture" type="file" accept="image/*">
      <label for="sky-alpha">Sky strength</label>
      <input id="sky-alpha" type="text" inputmode="decimal" size="6" autocomplete="off" spellcheck="false"
             placeholder="its alpha" title="a constant reflection strength from 0 to 1 for the chosen sky">
    </p>
    <p id="sky-status" class="picture-status" role="status"></p>
  </div>
  <div id="take-away">
    <button id="save-picture" type="button">Save picture</button>
    <button id="record" type="button" aria-pressed="false">Record</button>
  </div>
  <p id="record-status" role="status"></p>
  <p id="readout" hidden></p>
  <pre id="report" aria-live="polite"></pre>
</aside>
<section id="stopped" part="stopped" hidden>
  <p id="stopped-text">The water has stopped.</p>
  <button id="restart" type="button">Start again</button>
</section>
`;

// One template and one stylesheet for every element of the page, made with the first element:
// importing this module needs no document.
let template = null;
let sheet = null;

// Puts the element's parts and their styles into its shadow root. An engine without constructed
// stylesheets gets a <style> element instead.
export function fillShadowRoot(root) {
  if (!template) {
    template = document.createElement('template');
    template.innerHTML = markup;
    if ('adoptedStyleSheets' in ShadowRoot.prototype) {
      sheet = new CSSStyleSheet();
      sheet.replaceSync(style);
    } else {
      template.content.prepend(Object.assign(document.createElement('style'), { textContent: style }));
    }
  }
  if (sheet) root.adoptedStyleSheets = [...root.adoptedStyleSheets, sheet];
  root.append(template.content.cloneNode(true));
}
