// Back after a lost WebGL context (a GPU reset, a driver update, a busy phone): the element says
// so, the run ends, and when the browser restores the context the water starts again by itself
// from the program it holds, with the same pictures, rate and view. A context lost three times
// within a minute is left alone, with a button to try once more. One count for each element.
const lossesToGiveUp = 3;
const lossWindowMilliseconds = 60_000;

export class ContextLosses {
  #losses = []; // when the recent losses came, in performance.now() milliseconds

  // Watches one run's canvas until signal aborts (the run ended otherwise). lost() hears of the
  // loss, end() ends the run and returns what the next one keeps, restart(kept) starts that one
  // once the context is back, giveUp(text) stops for good.
  watch(canvas, { signal, lost, end, restart, giveUp }) {
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault(); // otherwise the browser never restores the context
      const now = performance.now();
      this.#losses = this.#losses.filter((at) => now - at < lossWindowMilliseconds).concat(now);
      const kept = end();
      if (this.#losses.length >= lossesToGiveUp) {
        giveUp(`The water has stopped: its GPU drawing context was lost ${this.#losses.length} times within a minute.`);
        return;
      }
      lost();
      canvas.addEventListener('webglcontextrestored', () => restart(kept), { once: true });
    }, { once: true, signal });
  }

  // A visitor's own restart starts the count again.
  forget() {
    this.#losses = [];
  }
}
