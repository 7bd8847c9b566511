// The graphics warm-up worker (program.js): it asks for a WebGL context on an OffscreenCanvas, so
// that the browser sets up its graphics process while the program downloads, and answers whether
// it got one. A file of its own, so that a policy that allows workers only from the site's files
// ('self') allows it.
let context = null;
try {
  context = new OffscreenCanvas(1, 1).getContext('webgl');
} catch {
  // no OffscreenCanvas, or no WebGL in a worker: the page starts as it would without the warm-up
}
postMessage(context !== null);
