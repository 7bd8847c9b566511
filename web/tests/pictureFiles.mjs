// Picture files for the page's tests, written here so each test knows every byte: PNGs of every
// colour type the converter treats apart (grey, RGB, palette, with alpha, with transparency),
// filtered and interlaced; an animated GIF; a lossless WebP.
import { deflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

export const colourTypes = { grey: 0, rgb: 2, palette: 3, greyAlpha: 4, rgba: 6 };
const samplesPerPixel = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

// Adam7's passes: first column, first row, column step and row step of each.
const adam7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

// A row filtered with PNG's filter type (0 none, 1 sub, 2 up, 3 average, 4 Paeth).
function filterRow(type, row, above, pixelBytes) {
  const out = Buffer.alloc(row.length);
  for (let i = 0; i < row.length; ++i) {
    const left = i >= pixelBytes ? row[i - pixelBytes] : 0;
    const up = above ? above[i] : 0;
    const upLeft = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
    const estimate = left + up - upLeft;
    const paeth = [left, up, upLeft].reduce((best, value) =>
      (Math.abs(estimate - value) < Math.abs(estimate - best) ? value : best));
    const predicted = [0, left, up, (left + up) >> 1, paeth][type];
    out[i] = (row[i] - predicted) & 0xff;
  }
  return out;
}

// samples: one number per sample, row after row, top row first, in the colour type's order
// (palette: indices); 16-bit samples as 0..65535. Every row is stored with filter 0, or with
// filters 0 to 4 in turn (filtered); interlaced: in Adam7's seven passes.
export function encodePng({
  width, height, colourType, bitDepth = 8, samples, palette, transparency, filtered = false, interlaced = false,
}) {
  const perPixel = samplesPerPixel[colourType];
  const pixelBytes = Math.max(1, (perPixel * bitDepth) >> 3);
  const rows = [];
  for (const [x0, y0, dx, dy] of interlaced ? adam7 : [[0, 0, 1, 1]]) {
    const columns = Math.max(0, Math.ceil((width - x0) / dx));
    const count = columns === 0 ? 0 : Math.max(0, Math.ceil((height - y0) / dy));
    let above = null;
    for (let j = 0; j < count; ++j) {
      const row = Buffer.alloc(Math.ceil((columns * perPixel * bitDepth) / 8));
      for (let i = 0; i < columns * perPixel; ++i) {
        const pixel = (y0 + j * dy) * width + x0 + Math.floor(i / perPixel) * dx;
        const value = samples[pixel * perPixel + (i % perPixel)];
        if (bitDepth === 16) row.writeUInt16BE(value, i * 2);
        else if (bitDepth === 8) row[i] = value;
        else row[(i * bitDepth) >> 3] |= value << (8 - bitDepth - ((i * bitDepth) & 7));
      }
      const type = filtered ? rows.length % 5 : 0;
      rows.push(Buffer.from([type]), filterRow(type, row, above, pixelBytes));
      above = row;
    }
  }
  const raw = Buffer.concat(rows);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = bitDepth;
  header[9] = colourType;
  header[12] = interlaced ? 1 : 0;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header)];
  if (palette) parts.push(chunk('PLTE', Buffer.from(palette.flat())));
  if (transparency) parts.push(chunk('tRNS', Buffer.from(transparency)));
  parts.push(chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

// A picture with something everywhere for a resizer to get wrong: ramps across and down, rings,
// and a different pattern in each channel; samples for the colour type at 8 bits.
export function patternSamples(width, height, channels) {
  const samples = new Array(width * height * channels);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const ring = Math.round(127.5 + 127.5 * Math.sin(Math.hypot(x - width / 3, y - height / 2) / 5));
      const values = [Math.round((255 * x) / (width - 1)), ring, Math.round((255 * y) / (height - 1)),
        (x * 7 + y * 3) % 256];
      for (let c = 0; c < channels; ++c) samples[(y * width + x) * channels + c] = values[c];
    }
  }
  return samples;
}

// A PNG whose header claims a size that the page refuses before decoding anything.
export function oversizedPng(width, height) {
  const png = encodePng({ width: 1, height: 1, colourType: colourTypes.rgb, samples: [0, 0, 0] });
  png.writeUInt32BE(width, 16);
  png.writeUInt32BE(height, 20);
  png.writeUInt32BE(crc32(png.subarray(12, 29)), 29);
  return png;
}

// An animated GIF of palette frames (indices, top row first) of at most 16 colours, each frame
// the whole picture. Its LZW codes are the pixels themselves, a clear code before the table
// would outgrow five bits: large, but every byte known.
export function encodeGif({ width, height, palette, frames }) {
  const colourBits = 4; // 16 entries
  const table = Buffer.alloc(3 << colourBits);
  palette.forEach((colour, i) => table.set(colour, i * 3));
  const parts = [Buffer.from('GIF89a', 'latin1'), Buffer.from([width & 0xff, width >> 8, height & 0xff, height >> 8,
    0xf0 | (colourBits - 1), 0, 0]), table];
  parts.push(Buffer.from([0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0', 'latin1'), 3, 1, 0, 0, 0])); // loop for ever
  for (const indices of frames) {
    parts.push(Buffer.from([0x21, 0xf9, 4, 0, 50, 0, 0, 0])); // half a second, no transparency
    parts.push(Buffer.from([0x2c, 0, 0, 0, 0, width & 0xff, width >> 8, height & 0xff, height >> 8, 0]));
    const clear = 1 << colourBits;
    const codes = [];
    indices.forEach((index, i) => {
      if (i % 12 === 0) codes.push(clear);
      codes.push(index);
    });
    codes.push(clear + 1); // end of information
    const packed = [];
    let bits = 0;
    let count = 0;
    for (const code of codes) {
      bits |= code << count;
      count += colourBits + 1;
      while (count >= 8) {
        packed.push(bits & 0xff);
        bits >>= 8;
        count -= 8;
      }
    }
    if (count > 0) packed.push(bits & 0xff);
    const blocks = [colourBits];
    for (let i = 0; i < packed.length; i += 255) {
      const block = packed.slice(i, i + 255);
      blocks.push(block.length, ...block);
    }
    blocks.push(0);
    parts.push(Buffer.from(blocks));
  }
  parts.push(Buffer.from([0x3b]));
  return Buffer.concat(parts);
}

// A WebP in its lossless coding (VP8L) of RGBA rows, top row first: no transforms, no colour
// cache, no backward references; every channel a prefix code of 256 symbols of 8 bits, so each
// symbol's code is its value, sent from its highest bit. Large, but every byte known.
export function encodeLosslessWebp({ width, height, rgba }) {
  const data = Buffer.alloc(1024 + width * height * 4); // the codes take under 200 bytes
  let length = 0;
  let pending = 0;
  let pendingBits = 0;
  const write = (value, bits) => { // least significant bit first
    pending |= value << pendingBits;
    pendingBits += bits;
    while (pendingBits >= 8) {
      data[length++] = pending & 0xff;
      pending >>>= 8;
      pendingBits -= 8;
    }
  };
  const reversed = Array.from({ length: 256 },
    (_, value) => parseInt([...value.toString(2).padStart(8, '0')].reverse().join(''), 2));
  // The lengths of the code-length code's symbols come in this order; symbols 0 and 8 get a
  // 1-bit code each (0 and 1), the symbols' own lengths then take a bit apiece.
  const codeLengthOrder = [17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8];
  const writeEightBitCode = (alphabetSize) => {
    write(0, 1); // a normal prefix code
    write(codeLengthOrder.length - 4, 4);
    for (const symbol of codeLengthOrder) write(symbol === 0 || symbol === 8 ? 1 : 0, 3);
    write(0, 1); // lengths for the whole alphabet
    for (let symbol = 0; symbol < alphabetSize; ++symbol) write(symbol < 256 ? 1 : 0, 1);
  };
  data[length++] = 0x2f; // the VP8L signature
  write(width - 1, 14);
  write(height - 1, 14);
  write(1, 1); // alpha is used
  write(0, 3); // version
  write(0, 1); // no transform
  write(0, 1); // no colour cache
  write(0, 1); // one prefix code group
  writeEightBitCode(256 + 24); // green, with the backward-reference lengths no pixel uses
  writeEightBitCode(256); // red
  writeEightBitCode(256); // blue
  writeEightBitCode(256); // alpha
  write(1, 1); // distance: a simple code of one 1-bit symbol, 0, which no pixel uses
  write(0, 1);
  write(0, 1);
  write(0, 1);
  for (let p = 0; p < width * height * 4; p += 4) {
    for (const channel of [1, 0, 2, 3]) write(reversed[rgba[p + channel]], 8); // green, red, blue, alpha
  }
  write(0, 7); // the last bits out
  const body = data.subarray(0, length);
  const padded = Buffer.concat([body, Buffer.alloc(body.length % 2)]);
  const header = Buffer.alloc(20);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(12 + padded.length, 4);
  header.write('WEBPVP8L', 8, 'latin1');
  header.writeUInt32LE(body.length, 16);
  return Buffer.concat([header, padded]);
}

// Runs in the page (bytesFromPage): a photograph's kind of picture, smooth light under many discs
// of every colour, encoded by the browser as type (image/jpeg, image/webp, image/png).
export async function drawPhotograph({ width, height, discs, type, quality }) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  const light = context.createLinearGradient(0, 0, width, height);
  light.addColorStop(0, '#204060');
  light.addColorStop(1, '#e0c080');
  context.fillStyle = light;
  context.fillRect(0, 0, width, height);
  const scale = width / 4000;
  for (let i = 0; i < discs; ++i) {
    context.fillStyle = `hsl(${i % 360} 60% ${30 + (i % 40)}%)`;
    context.beginPath();
    context.arc((i * 7919) % width, (i * 104729) % height, (20 + (i % 50)) * scale, 0, 2 * Math.PI);
    context.fill();
  }
  return new Uint8Array(await (await canvas.convertToBlob({ type, quality })).arrayBuffer());
}
