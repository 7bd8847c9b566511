// Back after a lost WebGL context (a GPU reset, a driver update, a busy phone): the panel says
// so, the run ends, and when the browser restores the context the water starts again by itself
// from the bytes the page holds, with the same pictures, rate and view. A context lost three
// times within a minute is left alone, with a button to try once more.
const note = document.getElementById('context-note');
const lossesToGiveUp = 3;
const lossWindowMilliseconds = 60_000;

let losses = []; // when the recent losses came, in performance.now() milliseconds

// Watches one run's canvas. end() ends the run and returns what the next one keeps;
// restart(kept) starts that one; giveUp() stops for good.
export function watchContext(canvas, { end, restart, giveUp }) {
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault(); // otherwise the browser never restores the context
    const now = performance.now();
    losses = losses.filter((at) => now - at < lossWindowMilliseconds).concat(now);
    const kept = end();
    if (losses.length >= lossesToGiveUp) {
      note.textContent = '';
      giveUp(`The water has stopped: its GPU drawing context was lost ${losses.length} times within a minute.`);
      return;
    }
    note.textContent = 'The GPU dropped the water\'s drawing context; the water comes back once the browser '
      + 'restores it.';
    canvas.addEventListener('webglcontextrestored', () => {
      note.textContent = '';
      restart(kept);
    }, { once: true });
  }, { once: true });
}

// A visitor's own restart starts the count again.
export function forgetLosses() {
  losses = [];
}
