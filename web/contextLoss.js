// Back after a lost WebGL context (a GPU reset, a driver update, a busy phone, more contexts on
// the page than the browser keeps): the element says so, the run ends, and when the browser
// restores the context, or another element gives one back, the water starts again by itself
// from the program it holds, with the same pictures, rate and view. A context lost three times
// within a minute is left alone, with a button to try once more. One count for each element.
const lossesToGiveUp = 3;
const lossWindowMilliseconds = 60_000;

export class ContextLosses {
  #losses = []; // when the recent losses came, in performance.now() milliseconds

  // Hears the loss of a canvas's context from the moment the canvas is made, before the program
  // has made its context, until signal aborts: lost() takes it from there. A loss is always
  // claimed, as otherwise the browser never restores the context.
  watch(canvas, { signal, lost }) {
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();
      lost();
    }, { once: true, signal });
  }

  // Counts a loss: the line that says the water gives up, or null while it waits for a context.
  count() {
    const now = performance.now();
    this.#losses = this.#losses.filter((at) => now - at < lossWindowMilliseconds).concat(now);
    if (this.#losses.length < lossesToGiveUp) return null;
    return `The water has stopped: its GPU drawing context was lost ${this.#losses.length} times within a minute.`;
  }

  // restored() once the browser gives the canvas its context back, unless signal aborts first.
  awaitRestore(canvas, { signal, restored }) {
    canvas.addEventListener('webglcontextrestored', () => restored(), { once: true, signal });
  }

  // A visitor's own restart starts the count again.
  forget() {
    this.#losses = [];
  }
}
