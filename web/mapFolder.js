// The maps attribute's folder: its map1.dat and map2.dat in place of the maps the water makes,
// read under the pictures' rules for addresses (http and https only, the page's own origin and
// those it lists, which must allow it by CORS), and each no larger than a map file can be, so
// that an attribute or a shared link cannot make the page read just anything, or all of it.
import { Refusal, allowedOrigins } from './pictures.js';

// A map file is its header and pixels (maps/mapFile.h: 42 + B bytes, then B a pixel, at
// water/waterSurface.h's sides), gzip-compressed or as it stands. Compressed, content that does
// not shrink grows by gzip's stored blocks, and a header may carry a name and extra fields:
// a hundredth more and 64 KiB take all of that.
const contentBytes = (side, bytesPerPixel) => 42 + bytesPerPixel + side * side * bytesPerPixel;
const largestFile = (side, bytesPerPixel) => {
  const content = contentBytes(side, bytesPerPixel);
  return content + Math.ceil(content / 100) + 65536;
};
export const mapFiles = [
  { name: 'map1.dat', largest: largestFile(1024, 3) }, // the floor
  { name: 'map2.dat', largest: largestFile(256, 4) },  // the sky
];

// One map file of the folder, read to its end or refused.
async function fetchMap(folder, { name, largest }) {
  let address;
  try {
    address = new URL(`${folder.replace(/\/?$/, '/')}${name}`, document.baseURI);
  } catch {
    throw new Refusal(`${name}: '${folder}' is not an address`);
  }
  if (!['http:', 'https:'].includes(address.protocol)) throw new Refusal(`${name}: only http and https addresses are taken`);
  const named = (what) => new Refusal(`${address.href}: ${what}`);
  const refuse = (where) => {
    if (!allowedOrigins().includes(where.origin)) {
      throw named(`refused: the page takes maps from its own origin and from those listed in its `
        + `vellmar-picture-origins, not from ${where.origin}`);
    }
  };
  refuse(address);
  // Aborted, not only cancelled, where a file is too large: WebKit reads a cancelled body on.
  const load = new AbortController();
  let response;
  try {
    response = await fetch(address, { mode: 'cors', credentials: 'same-origin', signal: load.signal });
  } catch {
    throw named(address.origin === location.origin ? 'cannot be reached'
      : `${address.origin} does not allow this page to read it (CORS), or cannot be reached`);
  }
  refuse(new URL(response.url)); // where a redirection ended
  if (!response.ok) throw named(`${response.status} ${response.statusText}`.trim());
  const tooLarge = () => named(`larger than a map file (at most ${largest} bytes)`);
  if (Number(response.headers.get('Content-Length')) > largest) {
    load.abort();
    throw tooLarge();
  }
  const bytes = new Uint8Array(largest);
  let length = 0;
  for (const reader = response.body.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (length + value.length > largest) {
      load.abort();
      throw tooLarge();
    }
    bytes.set(value, length);
    length += value.length;
  }
  return bytes.slice(0, length);
}

// The folder's two maps, as [name, bytes]; rejects with a Refusal naming the first one refused.
export function fetchMaps(folder) {
  return Promise.all(mapFiles.map(async (file) => [file.name, await fetchMap(folder, file)]));
}
