// What a picture file's first bytes say before it is decoded: its format and size, so that a
// picture too large for the page is refused before the browser spends memory on it, and whether
// it has alpha where the header decides that as vellmar-maps convert does. PNG, JPEG, GIF and BMP
// are read by stb's own header readers in the picture converter (vellmarPictureHeader); WebP,
// which stb does not read, here.

// How much of the file the headers are read from. JPEG's frame header, which holds the size,
// comes after the file's other segments (Exif with its thumbnail, XMP, an ICC profile: up to
// 64 KiB each, a profile or XMP in several): a mebibyte holds fifteen of the largest. A PNG's
// size lies in its first 33 bytes, but a palette PNG's transparency after its palette and any
// text or profile before it; GIF's header takes 13 bytes, BMP's at most 138, WebP's size its
// first 30. A header reaching further is not read: the picture's size is checked once decoded.
const headerLength = 1 << 20;

// stb's count of channels says whether a PNG has alpha (colour types with alpha, or a palette
// with transparency; a colour key on grey or RGB is not alpha to stb), and a JPEG has none. stb
// counts four for every GIF, and for a BMP with an alpha mask even when its alpha is empty:
// their decoded pixels say instead.
const alphaFromChannels = new Set(['PNG', 'JPEG']);

function ascii(bytes, at, length) {
  return String.fromCharCode(...bytes.subarray(at, at + length));
}

function webp(bytes) {
  if (bytes.length < 30 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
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

// stb's reading of the bytes, in the converter's memory: its PictureHeader is four 32-bit words,
// the format's name (a C string) or 0, the width, the height and the channels, 0 where not told.
function stb(converter, bytes) {
  new Uint8Array(converter.memory.buffer, converter.headerBuffer(bytes.length), bytes.length).set(bytes);
  const at = converter.pictureHeader();
  const [name, width, height, channels] = new Int32Array(converter.memory.buffer, at, 4);
  if (name === 0) return {};
  const characters = new Uint8Array(converter.memory.buffer, name);
  const format = ascii(characters, 0, characters.indexOf(0));
  const header = { format };
  if (width > 0) Object.assign(header, { width, height });
  if (alphaFromChannels.has(format) && channels > 0) header.alpha = channels === 2 || channels === 4;
  return header;
}

// { format, width, height, alpha } of the picture (a Blob) as far as its header tells, read with
// the converter (an instance's exports); {} for a file neither reader knows (AVIF, say), which the
// decoder then judges alone.
export async function readHeader(picture, converter) {
  const bytes = new Uint8Array(await picture.slice(0, headerLength).arrayBuffer());
  return webp(bytes) ?? stb(converter, bytes);
}
