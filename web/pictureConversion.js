// A visitor's picture becomes the bytes of a map file here: in the page's picture worker, or in
// the page itself where no worker can be started (pictures.js). The browser decodes it
// (createImageBitmap) with neither premultiplied alpha nor colour conversion, so its pixels are
// the stored ones, as stb reads them (a translucent PNG in a browser that premultiplies anyway is
// read by pngPixels.js), and the converter, vellmar-maps convert's own C++
// (vellmar-pictures.wasm), resizes, turns and encodes it. Each picture gets a fresh instance of
// the converter, so its memory goes when the picture is done.
import { readHeader } from './pictureHeaders.js';
import { readPngPixels } from './pngPixels.js';
import { converterInterface } from './programContract.js';

const decodeOptions = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };

export class Refusal extends Error {}

// A fresh instance of the converter (a compiled module) with the few imports it has, as the page
// reaches it (programContract.js): here for each picture, and in the header tests under Node.
export function instantiate(module) {
  const instance = new WebAssembly.Instance(module, {
    env: { emscripten_notify_memory_growth: () => {} },
    wasi_snapshot_preview1: {
      proc_exit: (status) => {
        throw new Error(`the converter stopped with status ${status}`);
      },
    },
  });
  instance.exports._initialize(); // a WASI reactor's start
  return converterInterface(instance.exports);
}

function text(exports, pointer) {
  const bytes = new Uint8Array(exports.memory.buffer, pointer);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

function checkSize(exports, width, height) {
  const problem = text(exports, exports.pictureSizeProblem(width, height));
  if (problem) throw new Refusal(problem);
}

// The bitmap's RGBA rows, top row first, into target (the converter's memory) as a video frame
// copies them: in one step, away from the GPU process that draws the water.
// Copied in the frame's own layout, which the frame names: WebKit hands over its BGRA bytes even
// when asked for RGBA. False where the browser cannot (no WebCodecs, or a layout of another kind).
async function readPixelsAsVideoFrame(bitmap, target) {
  if (typeof VideoFrame !== 'function') return false;
  let frame;
  try {
    frame = new VideoFrame(bitmap, { timestamp: 0 });
    if (!fourByteLayouts.has(frame.format)) return false;
    await frame.copyTo(target);
    if (frame.format.startsWith('BGR')) swapRedAndBlue(target);
    if (frame.format.endsWith('X')) for (let i = 3; i < target.length; i += 4) target[i] = 255;
    return true;
  } catch {
    return false;
  } finally {
    frame?.close();
  }
}

// The frame layouts of four bytes a pixel; X: no alpha, its byte undefined.
const fourByteLayouts = new Set(['RGBA', 'RGBX', 'BGRA', 'BGRX']);

function swapRedAndBlue(pixels) {
  for (let i = 0; i < pixels.length; i += 4) {
    const blue = pixels[i];
    pixels[i] = pixels[i + 2];
    pixels[i + 2] = blue;
  }
}

// The same through a 2D canvas, also in the converter's own thread, at twice the time. Its
// premultiplied storage keeps opaque pixels exactly.
function readPixelsWithCanvas(bitmap, target) {
  const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  target.set(context.getImageData(0, 0, bitmap.width, bitmap.height).data);
}

// The same through a WebGL texture, which keeps the colour of translucent pixels as stored, as
// stb reads them. Bitmaps larger than the GL's textures go up in tiles cut from the bitmap.
// False where the worker has no WebGL 2 (WebKit's).
async function readPixelsWithWebGl(bitmap, target) {
  const gl = new OffscreenCanvas(1, 1).getContext('webgl2', { antialias: false, depth: false });
  if (!gl) return false;
  const tileSide = Math.min(gl.getParameter(gl.MAX_TEXTURE_SIZE), gl.getParameter(gl.MAX_RENDERBUFFER_SIZE));
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  gl.pixelStorei(gl.PACK_ROW_LENGTH, bitmap.width);
  gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  for (let top = 0; top < bitmap.height; top += tileSide) {
    for (let left = 0; left < bitmap.width; left += tileSide) {
      const width = Math.min(tileSide, bitmap.width - left);
      const height = Math.min(tileSide, bitmap.height - top);
      const whole = width === bitmap.width && height === bitmap.height;
      const tile = whole ? bitmap : await createImageBitmap(bitmap, left, top, width, height, decodeOptions);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, tile);
      if (!whole) tile.close();
      // Row 0 of the framebuffer is the texture's first row, the picture's top one.
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, target, (top * bitmap.width + left) * 4);
    }
  }
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return true;
}

function hasTranslucentPixel(pixels) {
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 255) return true;
  return false;
}

// { bytes, width, height, format, milliseconds } of the map file made from the picture by the
// converter (the compiled vellmar-pictures.wasm), or a Refusal; milliseconds of each stage, for
// scripts/web bench. webgl false keeps WebGL out: in the page, a context of its own would count
// against the browser's limit on the page's contexts, where the elements' water has its own.
export async function convertPicture(converter, { picture, sky, alpha }, { webgl = true } = {}) {
  const milliseconds = {};
  let start = performance.now();
  const lap = (stage) => {
    const now = performance.now();
    milliseconds[stage] = now - start;
    start = now;
  };
  const exports = instantiate(converter);
  const header = await readHeader(picture, exports);
  if (header.width !== undefined) checkSize(exports, header.width, header.height);
  let bitmap;
  try {
    bitmap = await createImageBitmap(picture, decodeOptions);
  } catch {
    throw new Refusal('not a picture the browser can decode');
  }
  lap('decode');
  try {
    checkSize(exports, bitmap.width, bitmap.height);
    const pointer = exports.pictureBuffer(bitmap.width, bitmap.height);
    const pixels = () => new Uint8Array(exports.memory.buffer, pointer, bitmap.width * bitmap.height * 4);
    if (!(await readPixelsAsVideoFrame(bitmap, pixels()))) readPixelsWithCanvas(bitmap, pixels());
    const translucent = hasTranslucentPixel(pixels());
    // The browser's pixels lose the colour of translucent ones; a PNG is then read here, as stb
    // reads it, where no WebGL can keep them. Other formats keep the browser's.
    if (translucent && !(webgl && await readPixelsWithWebGl(bitmap, pixels())) && header.format === 'PNG') {
      await readPngPixels(new Uint8Array(await picture.arrayBuffer()), pixels());
    }
    const hasAlpha = header.alpha ?? translucent;
    lap('pixels');
    const size = exports.convertPicture(bitmap.width, bitmap.height, hasAlpha ? 1 : 0, sky ? 1 : 0,
      alpha ?? NaN);
    if (size === 0) throw new Refusal(text(exports, exports.convertProblem()));
    const bytes = new Uint8Array(exports.memory.buffer, exports.mapBytes(), size).slice();
    lap('convert');
    return { bytes, width: bitmap.width, height: bitmap.height, format: header.format, milliseconds };
  } finally {
    bitmap.close();
  }
}

// The line a failed conversion gives the panel.
export function conversionProblem(error) {
  return error instanceof Refusal ? error.message : `the converter failed (${error.message})`;
}
