// The page's picture worker: a visitor's picture becomes the bytes of a map file here
// (pictureConversion.js), off the frame loop, one picture at a time in the order they come. It
// says it has started once its modules are in, so that the page knows a worker that never
// started from one that failed later (pictures.js).
import { conversionProblem, convertPicture } from './pictureConversion.js';

let converter = null; // the compiled vellmar-pictures.wasm, sent by the page
let queue = Promise.resolve();

self.onmessage = ({ data }) => {
  if (data.converter) {
    converter = data.converter;
    return;
  }
  queue = queue.then(async () => {
    try {
      const map = await convertPicture(converter, data);
      self.postMessage({ id: data.id, map }, [map.bytes.buffer]);
    } catch (error) {
      self.postMessage({ id: data.id, problem: conversionProblem(error) });
    }
  });
};

self.postMessage({ started: true });
