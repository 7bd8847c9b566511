// A PNG's pixels as stb's reader in vellmar-maps convert gives them, RGBA, for the picture worker
// where the browser's own decoding loses the colour of translucent pixels: WebKit keeps decoded
// pictures premultiplied, and its workers have no WebGL to read them otherwise. Every colour type,
// bit depth and Adam7 interlacing; samples of 16 bits keep their high byte, as stb's do.

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const channelsOf = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }; // by colour type
const palette = 3;
// Adam7's passes: first column, first row, column step and row step of each.
const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

class PngError extends Error {}

function chunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 8 || !signature.every((value, i) => bytes[i] === value)) throw new PngError('not a PNG');
  const found = { idat: [] };
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (body.length !== length) throw new PngError(`${type} is cut short`);
    if (type === 'IHDR') found.header = { width: view.getUint32(at + 8), height: view.getUint32(at + 12),
      depth: body[8], colourType: body[9], interlaced: body[12] === 1 };
    else if (type === 'PLTE') found.palette = body;
    else if (type === 'tRNS') found.transparency = body;
    else if (type === 'IDAT') found.idat.push(body);
    else if (type === 'IEND') break;
    at += 12 + length;
  }
  if (!found.header || !(found.header.colourType in channelsOf)) throw new PngError('no usable header');
  return found;
}

// The zlib stream of the IDAT chunks, inflated into exactly size bytes.
async function inflate(parts, size) {
  const output = new Uint8Array(size);
  let filled = 0;
  const stream = new Blob(parts).stream().pipeThrough(new DecompressionStream('deflate'));
  for (const reader = stream.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (filled + value.length > size) {
      reader.cancel();
      throw new PngError('more pixel data than the picture holds');
    }
    output.set(value, filled);
    filled += value.length;
  }
  if (filled !== size) throw new PngError('less pixel data than the picture holds');
  return output;
}

// Undoes the row filters of an image of the given rows, in place; returns the rows' bytes.
function unfilter(data, at, rows, rowBytes, pixelBytes) {
  for (let y = 0; y < rows; ++y) {
    const filter = data[at + y * (rowBytes + 1)];
    const row = at + y * (rowBytes + 1) + 1;
    const above = row - rowBytes - 1;
    for (let i = 0; i < rowBytes; ++i) {
      const left = i >= pixelBytes ? data[row + i - pixelBytes] : 0;
      const up = y > 0 ? data[above + i] : 0;
      const upLeft = y > 0 && i >= pixelBytes ? data[above + i - pixelBytes] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const estimate = left + up - upLeft;
        const toLeft = Math.abs(estimate - left);
        const toUp = Math.abs(estimate - up);
        const toUpLeft = Math.abs(estimate - upLeft);
        predicted = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
      } else if (filter !== 0) throw new PngError(`unknown row filter ${filter}`);
      data[row + i] = (data[row + i] + predicted) & 0xff;
    }
  }
}

// Sample s of a row (sub-byte samples from the high bits first; 16 bits: the high byte).
function sampleReader(data, depth) {
  if (depth === 8) return (row, s) => data[row + s];
  if (depth === 16) return (row, s) => data[row + 2 * s];
  const perByte = 8 / depth;
  const mask = (1 << depth) - 1;
  return (row, s) => (data[row + Math.floor(s / perByte)] >> (8 - depth * (1 + (s % perByte)))) & mask;
}

// Writes the RGBA of the image's pixels from the unfiltered rows of one image (or pass).
function expand(png, data, at, columns, rows, rowBytes, place, target) {
  const { depth, colourType } = png.header;
  const channels = channelsOf[colourType];
  const sample = sampleReader(data, depth);
  // stb stretches grey of fewer than 8 bits to the full range; palette indices are not samples.
  const scale = colourType === palette ? 1 : { 1: 0xff, 2: 0x55, 4: 0x11, 8: 1, 16: 1 }[depth];
  const transparency = png.transparency ?? new Uint8Array(0);
  for (let y = 0; y < rows; ++y) {
    const row = at + y * (rowBytes + 1) + 1;
    for (let x = 0; x < columns; ++x) {
      const out = place(x, y) * 4;
      if (colourType === palette) {
        const index = sample(row, x);
        if (3 * index + 2 >= png.palette.length) throw new PngError('a palette index past the palette');
        target.set(png.palette.subarray(3 * index, 3 * index + 3), out);
        target[out + 3] = index < transparency.length ? transparency[index] : 255;
        continue;
      }
      const first = x * channels;
      const value = sample(row, first) * scale;
      if (channels <= 2) {
        target.fill(value, out, out + 3);
        target[out + 3] = channels === 2 ? sample(row, first + 1) * scale : 255;
      } else {
        target[out] = value;
        target[out + 1] = sample(row, first + 1) * scale;
        target[out + 2] = sample(row, first + 2) * scale;
        target[out + 3] = channels === 4 ? sample(row, first + 3) * scale : 255;
      }
    }
  }
}

// The PNG file's pixels into target, RGBA rows top row first (width * height * 4 bytes).
export async function readPngPixels(bytes, target) {
  const png = chunks(bytes);
  const { width, height, depth, colourType, interlaced } = png.header;
  if (colourType === palette && !png.palette) throw new PngError('a palette picture without its palette');
  const bitsPerPixel = channelsOf[colourType] * depth;
  const pixelBytes = Math.max(1, bitsPerPixel >> 3);
  const images = (interlaced ? passes : [[0, 0, 1, 1]]).map(([x0, y0, dx, dy]) => {
    const columns = Math.max(0, Math.ceil((width - x0) / dx));
    const rows = columns === 0 ? 0 : Math.max(0, Math.ceil((height - y0) / dy));
    return { x0, y0, dx, dy, columns, rows, rowBytes: Math.ceil((columns * bitsPerPixel) / 8) };
  }).filter((image) => image.rows > 0);
  const data = await inflate(png.idat, images.reduce((sum, image) => sum + image.rows * (image.rowBytes + 1), 0));
  let at = 0;
  for (const { x0, y0, dx, dy, columns, rows, rowBytes } of images) {
    unfilter(data, at, rows, rowBytes, pixelBytes);
    expand(png, data, at, columns, rows, rowBytes, (x, y) => (y0 + y * dy) * width + x0 + x * dx, target);
    at += rows * (rowBytes + 1);
  }
}
