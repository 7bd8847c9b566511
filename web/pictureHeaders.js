// What a picture file's first bytes say before it is decoded: its size, so that a picture too
// large for the page is refused before the browser spends memory on it, and for PNG whether it
// has alpha, by the rule of stb's reader in vellmar-maps convert (colour types with alpha, or a
// palette with transparency; a colour key on grey or RGB is not alpha there). Formats read here
// only for their size leave alpha to the decoded pixels.

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const pngGreyAlpha = 4;
const pngRgbAlpha = 6;
const pngPalette = 3;

function ascii(bytes, at, length) {
  return String.fromCharCode(...bytes.subarray(at, at + length));
}

function png(bytes, view) {
  if (bytes.length < 33 || !pngSignature.every((value, i) => bytes[i] === value)) return null;
  const colourType = bytes[25];
  let alpha = colourType === pngGreyAlpha || colourType === pngRgbAlpha;
  if (colourType === pngPalette) {
    for (let at = 8; at + 8 <= bytes.length;) {
      const type = ascii(bytes, at + 4, 4);
      if (type === 'IDAT' || type === 'IEND') break;
      if (type === 'tRNS') alpha = true;
      at += 12 + view.getUint32(at);
    }
  }
  return { format: 'PNG', width: view.getUint32(16), height: view.getUint32(20), alpha };
}

// The frame header (SOF0 to SOF15 but DHT, JPG and DAC) holds the size.
function jpeg(bytes, view) {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  for (let at = 2; at + 9 <= bytes.length;) {
    if (bytes[at] !== 0xff) return { format: 'JPEG', alpha: false };
    const marker = bytes[at + 1];
    if (marker === 0xff) {
      at += 1;
      continue;
    }
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return { format: 'JPEG', width: view.getUint16(at + 7), height: view.getUint16(at + 5), alpha: false };
    }
    at += 2 + view.getUint16(at + 2);
  }
  return { format: 'JPEG', alpha: false };
}

function gif(bytes, view) {
  if (bytes.length < 10 || !['GIF87a', 'GIF89a'].includes(ascii(bytes, 0, 6))) return null;
  return { format: 'GIF', width: view.getUint16(6, true), height: view.getUint16(8, true) };
}

function webp(bytes, view) {
  if (bytes.length < 30 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') return null;
  const chunk = ascii(bytes, 12, 4);
  const threeBytes = (at) => bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16;
  if (chunk === 'VP8X') {
    return { format: 'WebP', width: threeBytes(24) + 1, height: threeBytes(27) + 1, alpha: (bytes[20] & 0x10) !== 0 };
  }
  if (chunk === 'VP8L') {
    const bits = view.getUint32(21, true);
    return { format: 'WebP', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1,
      alpha: ((bits >>> 28) & 1) === 1 };
  }
  if (chunk === 'VP8 ') {
    return { format: 'WebP', width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff,
      alpha: false };
  }
  return { format: 'WebP' };
}

function bmp(bytes, view) {
  if (bytes.length < 26 || ascii(bytes, 0, 2) !== 'BM') return null;
  return { format: 'BMP', width: Math.abs(view.getInt32(18, true)), height: Math.abs(view.getInt32(22, true)) };
}

// { format, width, height, alpha } as far as the header tells; {} for a file it does not know
// (AVIF, say), which the decoder then judges alone.
export function readHeader(buffer) {
  const bytes = new Uint8Array(buffer);
  const view = new DataView(buffer);
  for (const reader of [png, jpeg, gif, webp, bmp]) {
    try {
      const header = reader(bytes, view);
      if (header) return header;
    } catch (error) {
      if (!(error instanceof RangeError)) throw error; // a header cut short says no more
      return {};
    }
  }
  return {};
}
