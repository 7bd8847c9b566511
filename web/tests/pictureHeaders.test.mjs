// What the page reads from a picture file's header before the browser decodes it: format, size
// and alpha of small files written here, each known byte for byte, read through the built
// converter (vellmar-pictures.wasm, instantiated by pictureConversion.js's own function) and
// pictureHeaders.js, as the npm package holds them. No browser: it runs under Node alone, the
// package's own package.json saying that its .js files are ES modules.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import {
  colourTypes, encodeGif, encodeLosslessWebp, encodePng, oversizedPng, patternSamples,
} from './pictureFiles.mjs';

const packageFolder = process.env.VELLMAR_PACKAGE;
if (!packageFolder || !existsSync(join(packageFolder, 'vellmar-pictures.wasm'))) {
  throw new Error(`VELLMAR_PACKAGE=${packageFolder ?? ''} does not name the staged package (scripts/web build)`);
}

let converter; // the compiled module
let instantiate;
let readHeader;
before(async () => {
  converter = await WebAssembly.compile(readFileSync(join(packageFolder, 'vellmar-pictures.wasm')));
  ({ instantiate } = await import(pathToFileURL(join(packageFolder, 'pictureConversion.js'))));
  ({ readHeader } = await import(pathToFileURL(join(packageFolder, 'pictureHeaders.js'))));
});

function png(width, height, colourType, extra = {}) {
  const channels = { [colourTypes.grey]: 1, [colourTypes.rgb]: 3, [colourTypes.palette]: 1,
    [colourTypes.greyAlpha]: 2, [colourTypes.rgba]: 4 }[colourType];
  const indices = colourType === colourTypes.palette;
  const samples = patternSamples(width, height, channels).map((value) => (indices ? value >> 6 : value));
  return encodePng({ width, height, colourType, samples, ...extra });
}
const palette = [[0, 0, 0], [255, 0, 0], [0, 255, 0], [0, 0, 255]];

// A JPEG segment: marker, length, body.
function segment(marker, body) {
  const head = Buffer.from([0xff, marker, 0, 0]);
  head.writeUInt16BE(body.length + 2, 2);
  return Buffer.concat([head, Buffer.from(body)]);
}

// A JPEG's start, up to its frame header: the JFIF marker, the segments given (where cameras put
// Exif and profiles) and a table of quantisers.
function jpegStart({ width, height, components = 3, progressive = false, segments = [] }) {
  const ids = [1, 2, 3].slice(0, components);
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segment(0xe0, [...Buffer.from('JFIF\0', 'latin1'), 1, 1, 0, 0, 1, 0, 1, 0, 0]),
    ...segments,
    segment(0xdb, [0, ...new Array(64).fill(1)]),
    segment(progressive ? 0xc2 : 0xc0,
      [8, height >> 8, height & 0xff, width >> 8, width & 0xff, components, ...ids.flatMap((id) => [id, 0x11, 0])]),
  ]);
}

// A JPEG of one grey level: every coefficient 0, each Huffman table a single 1-bit code (DC:
// difference of size 0; AC: end of block), so each block codes in a bit per table it uses.
// Baseline, or progressive: a DC scan of all components, then an AC scan of each.
function encodeJpeg(picture) {
  const { width, height, components = 3, progressive = false } = picture;
  const ids = [1, 2, 3].slice(0, components);
  const blocks = Math.ceil(width / 8) * Math.ceil(height / 8);
  const zeroBits = (count) => { // padded with ones, so no byte is 0xff
    const bytes = Buffer.alloc(Math.ceil(count / 8));
    if (count % 8) bytes[bytes.length - 1] = 0xff >> (count % 8);
    return bytes;
  };
  const scan = (scanIds, first, last, bitsPerBlock) => Buffer.concat([
    segment(0xda, [scanIds.length, ...scanIds.flatMap((id) => [id, 0x00]), first, last, 0]),
    zeroBits(blocks * scanIds.length * bitsPerBlock)]);
  const oneCode = (tableClass, symbol) => [tableClass << 4, 1, ...new Array(15).fill(0), symbol];
  const scans = progressive ? [scan(ids, 0, 0, 1), ...ids.map((id) => scan([id], 1, 63, 1))] : [scan(ids, 0, 63, 2)];
  return Buffer.concat([
    jpegStart(picture),
    segment(0xc4, [...oneCode(0, 0), ...oneCode(1, 0)]),
    ...scans,
    Buffer.from([0xff, 0xd9]),
  ]);
}

// An APP1 segment of the largest size, as a camera's Exif with its thumbnail may be.
const fullSegment = segment(0xe1, Buffer.alloc(0xffff - 2, 0x20));
// A Huffman table of 300 codes, all of 15 and 16 bits, as stb takes them but more than JPEG's 256.
const overlongTable = segment(0xc4, [0x11, ...new Array(14).fill(0), 150, 150, ...new Array(300).fill(0)]);

// A BMP of 24 bits a pixel, bottom row first or (a negative height) top row first; of 32 bits
// with an alpha mask (a version 4 header); or of 8 bits coded in runs (RLE8), one run a row.
function encodeBmp({ width, height, kind = 'rgb', topDown = false }) {
  const headerSize = kind === 'rgba' ? 108 : 40;
  const paletteBytes = kind === 'rle8' ? 2 * 4 : 0;
  let pixels;
  if (kind === 'rle8') {
    pixels = Buffer.from([...new Array(height).fill([width, 1, 0, 0]).flat(), 0, 1]);
  } else {
    const rowBytes = Math.ceil((width * (kind === 'rgba' ? 4 : 3)) / 4) * 4;
    pixels = Buffer.alloc(rowBytes * height, 0x80);
  }
  const file = Buffer.alloc(14 + headerSize + paletteBytes);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length + pixels.length, 2);
  file.writeUInt32LE(file.length, 10);
  file.writeUInt32LE(headerSize, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(topDown ? -height : height, 22);
  file.writeUInt16LE(1, 26); // planes
  file.writeUInt16LE({ rgb: 24, rgba: 32, rle8: 8 }[kind], 28);
  file.writeUInt32LE({ rgb: 0, rgba: 3, rle8: 1 }[kind], 30); // none, bit fields, RLE8
  file.writeUInt32LE(pixels.length, 34);
  if (kind === 'rle8') {
    file.writeUInt32LE(2, 46); // colours used
    file.set([0, 0, 0, 0, 255, 255, 255, 0], 14 + headerSize);
  }
  if (kind === 'rgba') {
    [0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000].forEach((mask, i) => file.writeUInt32LE(mask >>> 0, 54 + 4 * i));
    file.write('BGRs', 70, 'latin1'); // sRGB
  }
  return Buffer.concat([file, pixels]);
}

// The smallest lossy WebP (one macroblock, 1 x 1, as browsers' WebP detection has it), made
// 13 x 7: the same single macroblock covers it.
function lossyWebp(width, height) {
  const webp = Buffer.from('UklGRiIAAABXRUJQVlA4IBYAAAAwAQCdASoBAAEADsD+JaQAA3AAAAAA', 'base64');
  webp.writeUInt16LE(width, 26);
  webp.writeUInt16LE(height, 28);
  return webp;
}

// The extended layout: a VP8X chunk (its flags, the canvas size), then the image's own chunk.
function extendedWebp(webp, width, height, alpha) {
  const vp8x = Buffer.alloc(18);
  vp8x.write('VP8X', 0, 'latin1');
  vp8x.writeUInt32LE(10, 4);
  vp8x[8] = alpha ? 0x10 : 0;
  vp8x.writeUIntLE(width - 1, 12, 3);
  vp8x.writeUIntLE(height - 1, 15, 3);
  const body = Buffer.concat([Buffer.from('WEBP', 'latin1'), vp8x, webp.subarray(12)]);
  const riff = Buffer.alloc(8);
  riff.write('RIFF', 0, 'latin1');
  riff.writeUInt32LE(body.length, 4);
  return Buffer.concat([riff, body]);
}

const lossless = encodeLosslessWebp({ width: 11, height: 5, rgba: patternSamples(11, 5, 4) });
const gif = encodeGif({ width: 17, height: 9, palette, frames: [new Array(17 * 9).fill(1)] });
const rgbPng = png(5, 3, colourTypes.rgb);

// Each file and what its header says: format, size and, where the header decides it, alpha.
const headers = [
  { name: 'PNG, RGB', file: rgbPng, header: { format: 'PNG', width: 5, height: 3, alpha: false } },
  { name: 'PNG, grey', file: png(7, 2, colourTypes.grey), header: { format: 'PNG', width: 7, height: 2, alpha: false } },
  { name: 'PNG, grey with alpha', file: png(3, 4, colourTypes.greyAlpha),
    header: { format: 'PNG', width: 3, height: 4, alpha: true } },
  { name: 'PNG, RGBA, interlaced', file: png(9, 8, colourTypes.rgba, { interlaced: true }),
    header: { format: 'PNG', width: 9, height: 8, alpha: true } },
  { name: 'PNG, RGB of 16 bits', file: png(4, 6, colourTypes.rgb, { bitDepth: 16 }),
    header: { format: 'PNG', width: 4, height: 6, alpha: false } },
  { name: 'PNG, palette', file: png(6, 5, colourTypes.palette, { palette }),
    header: { format: 'PNG', width: 6, height: 5, alpha: false } },
  { name: 'PNG, palette with transparency', file: png(6, 5, colourTypes.palette, { palette, transparency: [0, 128] }),
    header: { format: 'PNG', width: 6, height: 5, alpha: true } },
  { name: 'PNG, RGB with a colour key (no alpha to stb)',
    file: png(5, 5, colourTypes.rgb, { transparency: [0, 0, 0, 0, 0, 0] }),
    header: { format: 'PNG', width: 5, height: 5, alpha: false } },
  { name: 'JPEG, baseline', file: encodeJpeg({ width: 13, height: 7 }),
    header: { format: 'JPEG', width: 13, height: 7, alpha: false } },
  { name: 'JPEG, grey', file: encodeJpeg({ width: 8, height: 21, components: 1 }),
    header: { format: 'JPEG', width: 8, height: 21, alpha: false } },
  { name: 'JPEG, progressive', file: encodeJpeg({ width: 23, height: 10, progressive: true }),
    header: { format: 'JPEG', width: 23, height: 10, alpha: false } },
  { name: 'JPEG, its size after fifteen segments of 64 KiB',
    file: encodeJpeg({ width: 19, height: 6, segments: new Array(15).fill(fullSegment) }),
    header: { format: 'JPEG', width: 19, height: 6, alpha: false } },
  { name: 'GIF', file: gif, header: { format: 'GIF', width: 17, height: 9 } },
  { name: 'BMP, bottom row first', file: encodeBmp({ width: 6, height: 3 }), header: { format: 'BMP', width: 6, height: 3 } },
  { name: 'BMP, top row first', file: encodeBmp({ width: 6, height: 3, topDown: true }),
    header: { format: 'BMP', width: 6, height: 3 } },
  { name: 'BMP, 32 bits with an alpha mask', file: encodeBmp({ width: 5, height: 9, kind: 'rgba', topDown: true }),
    header: { format: 'BMP', width: 5, height: 9 } },
  { name: 'BMP, coded in runs (stb decodes none, the browser does)',
    file: encodeBmp({ width: 12, height: 4, kind: 'rle8' }), header: { format: 'BMP', width: 12, height: 4 } },
  { name: 'WebP, lossy', file: lossyWebp(13, 7), header: { format: 'WebP', width: 13, height: 7, alpha: false } },
  { name: 'WebP, lossless', file: lossless, header: { format: 'WebP', width: 11, height: 5, alpha: true } },
  { name: 'WebP, extended, lossy', file: extendedWebp(lossyWebp(13, 7), 13, 7, false),
    header: { format: 'WebP', width: 13, height: 7, alpha: false } },
  { name: 'WebP, extended, lossless with alpha', file: extendedWebp(lossless, 11, 5, true),
    header: { format: 'WebP', width: 11, height: 5, alpha: true } },
  // Cut short: the format and nothing the missing bytes would have said.
  { name: 'PNG cut inside its header', file: rgbPng.subarray(0, 20), header: { format: 'PNG' } },
  { name: 'JPEG cut before its frame header',
    file: encodeJpeg({ width: 19, height: 6, segments: [fullSegment] }).subarray(0, 40000), header: { format: 'JPEG' } },
  { name: 'GIF cut inside its size', file: gif.subarray(0, 8), header: { format: 'GIF' } },
  { name: 'BMP cut inside its size', file: encodeBmp({ width: 6, height: 3 }).subarray(0, 20), header: { format: 'BMP' } },
  { name: 'JPEG whose frame header lies past the first mebibyte, after sixteen segments of 64 KiB',
    file: encodeJpeg({ width: 19, height: 6, segments: new Array(16).fill(fullSegment) }), header: { format: 'JPEG' } },
  { name: 'JPEG with a Huffman table too long for stb, before its frame header',
    file: encodeJpeg({ width: 13, height: 7, segments: [overlongTable] }), header: { format: 'JPEG' } },
  // No picture the header readers know: the browser's decoder judges them.
  { name: 'a text file', file: Buffer.from('Not a picture at all, only words.\n'), header: {} },
  { name: 'an empty file', file: Buffer.alloc(0), header: {} },
  { name: 'a TGA (no browser decodes one)', file: Buffer.from([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
    ...new Array(12).fill(0x80)]), header: {} },
  { name: 'an AVIF\'s first box', file: Buffer.from('\0\0\0\x1cftypavif\0\0\0\0avifmif1miaf', 'latin1'), header: {} },
];

describe('picture headers', () => {
  for (const { name, file, header } of headers) {
    test(name, async () => {
      assert.deepEqual(await readHeader(new Blob([file]), instantiate(converter)), header);
    });
  }
});

// The size the worker checks before decoding, and the refusal the panel shows.
function sizeProblem(exports, { width, height }) {
  const memory = new Uint8Array(exports.memory.buffer, exports.pictureSizeProblem(width, height));
  return new TextDecoder().decode(memory.subarray(0, memory.indexOf(0)));
}

describe('headers of pictures larger than the page takes', () => {
  const limits = 'at most 16384 a side and 64 megapixels';
  const cases = [
    // More than stb's own limit of a gigabyte decoded: stb refuses it, having read its size.
    { name: 'PNG of 20000 x 20000', file: oversizedPng(20000, 20000), size: [20000, 20000] },
    { name: 'PNG of 16385 x 1', file: oversizedPng(16385, 1), size: [16385, 1] },
    { name: 'PNG of 8193 x 8193', file: oversizedPng(8193, 8193), size: [8193, 8193] },
    { name: 'JPEG of 65535 x 65535', file: jpegStart({ width: 65535, height: 65535 }), size: [65535, 65535] },
    { name: 'GIF of 65535 x 40000', file: encodeGif({ width: 65535, height: 40000, palette, frames: [] }), size: [65535, 40000] },
    { name: 'BMP of 100000 x 3, top row first', file: encodeBmp({ width: 100000, height: 3, topDown: true }).subarray(0, 54),
      size: [100000, 3] },
  ];
  for (const { name, file, size: [width, height] } of cases) {
    test(`${name}: refused with its size before decoding`, async () => {
      const exports = instantiate(converter);
      const header = await readHeader(new Blob([file]), exports);
      assert.deepEqual([header.width, header.height], [width, height]);
      assert.equal(sizeProblem(exports, header), `the picture is too large (${width} x ${height}), ${limits}`);
    });
  }
});
