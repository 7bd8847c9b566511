// Pause and Play: the Pause button in the panel's bar and the Space key stop the frames and start
// them again from the same water. A visitor whose system asks for reduced motion gets the water
// paused on its first frame, with a line saying why and Play beside it.
const button = document.getElementById('pause');
const note = document.getElementById('motion-note');
const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

let paused = reducedMotion.matches;
let program = null; // the running program, which hears of every change

function show() {
  button.textContent = paused ? 'Play' : 'Pause';
  if (!paused) {
    note.textContent = '';
    delete button.dataset.reducedMotion;
  }
}

function setPaused(value) {
  paused = value;
  program?.setPaused(paused);
  show();
}

// Whether a run starting now starts paused.
export function startsPaused() {
  return paused;
}

// A new run (the first, or one after a lost GL context) goes on paused or not as the page is.
export function followPause(running) {
  program = running;
}

// Space is a control's own when one has the focus: it presses a button, types into a field.
function isControl(element) {
  return /^(BUTTON|INPUT|SELECT|TEXTAREA|A|SUMMARY)$/.test(element.nodeName);
}

export function setUpPause() {
  if (paused) {
    note.textContent = 'Paused: your system asks for reduced motion. Play starts the water.';
    button.dataset.reducedMotion = '';
  }
  button.addEventListener('click', () => setPaused(!paused));
  document.addEventListener('keydown', (event) => {
    if (event.key !== ' ' || event.repeat || isControl(event.target)) return;
    event.preventDefault();
    setPaused(!paused);
  });
  show();
}
