// The visitor's own pictures as the floor and the sky: from the panel's choosers, a file dropped
// anywhere on the page (the floor), or ?floor= and ?sky= addresses. The worker turns a picture
// into a map file by vellmar-maps convert's rules; the map then replaces map1.dat or map2.dat in
// the program's file system and the water reloads its images as at start-up. A chosen picture
// stays through ESC and the restart. Whatever is refused is named in the panel, one line, and the
// water keeps the pictures it had.
//
// Addresses: those of the page's own origin, and of the origins listed in the page's
// <meta name="vellmar-picture-origins">, which must allow the page by CORS.

const maximumFileBytes = 50_000_000; // a picture file the page reads whole; the decoded one is capped by the converter
const maximumFileText = '50 MB';

const slots = {
  floor: { file: 'map1.dat', label: 'Floor picture', chooser: 'floor-picture', status: 'floor-status', sky: false },
  sky: { file: 'map2.dat', label: 'Sky picture', chooser: 'sky-picture', status: 'sky-status', sky: true },
};

const chosenMaps = new Map(); // map file name -> the bytes that replace the site's
const latestRequest = new Map(); // slot -> the id of its newest picture; older ones are dropped
let lastSkyPicture = null; // { picture, name }: made again when the sky's strength changes
let program = null; // the running program, between vellmar-start and vellmar-stop
let nextId = 1;
const pending = new Map(); // id -> resolve

class Refusal extends Error {}

const alphaField = document.getElementById('sky-alpha');

// The worker and its converter load once the water is drawn (or at the first picture, if that
// comes sooner), so that pictures are taken with the network gone, and nothing of theirs is
// fetched, compiled or started while the page makes its first frame.
let converter = null; // { worker, ready }
function pictureConverter() {
  if (converter) return converter;
  const worker = new Worker(new URL('./pictureWorker.js', import.meta.url), { type: 'module' });
  // Read as bytes, as the program is: any server's type for .wasm will do.
  const ready = fetch('vellmar-pictures.wasm')
    .then((response) => {
      if (!response.ok) throw new Error(`vellmar-pictures.wasm: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    })
    .then((bytes) => WebAssembly.compile(bytes))
    .then((module) => worker.postMessage({ converter: module }));
  ready.catch(() => {}); // named when a picture needs it
  worker.onmessage = ({ data }) => {
    pending.get(data.id)?.(data);
    pending.delete(data.id);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const [id, resolve] of pending) resolve({ id, problem: `the picture worker failed (${event.message ?? 'not loaded'})` });
    pending.clear();
  };
  converter = { worker, ready };
  return converter;
}

function say(slot, line) {
  document.getElementById(slot.status).textContent = line;
}

// What became of a picture, with its times (performance.now) and the milliseconds of each stage,
// for scripts/web bench.
function announce(detail) {
  dispatchEvent(new CustomEvent('vellmar-picture', { detail }));
}

// The map goes where the program reads its images, and the program reads them again.
function install(slot, bytes) {
  chosenMaps.set(slot.file, bytes);
  if (!program) return;
  program.FS.writeFile(slot.file, bytes);
  program._vellmarReloadImages();
}

// The sky's constant reflection strength, as vellmar-maps convert --alpha takes it; undefined
// when the field is empty (the picture's own alpha, or the rim-strong default).
function constantAlpha() {
  const text = alphaField.value.trim();
  if (!text) return undefined;
  const value = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(text) ? Number(text) : NaN;
  if (!(value >= 0 && value <= 1)) throw new Refusal(`the reflection strength must be one number from 0 to 1, got '${text}'`);
  return value;
}

// Converts one picture (a Blob, or a promise of one) for the slot and installs it, or names why not.
async function choose(slotName, source, name) {
  const slot = slots[slotName];
  const id = nextId++;
  latestRequest.set(slotName, id);
  const chosenAt = performance.now();
  const current = () => latestRequest.get(slotName) === id;
  say(slot, `${slot.label} ${name}: reading…`);
  try {
    const alpha = slot.sky ? constantAlpha() : undefined;
    const picture = await source;
    if (picture.size > maximumFileBytes) {
      throw new Refusal(`larger than the page takes (${(picture.size / 1e6).toFixed(1)} MB, at most ${maximumFileText})`);
    }
    if (slot.sky) lastSkyPicture = { picture, name };
    const { worker, ready } = pictureConverter();
    await ready.catch((error) => {
      throw new Refusal(`the picture converter did not load (${error.message})`);
    });
    const result = await new Promise((resolve) => {
      pending.set(id, resolve);
      worker.postMessage({ id, picture, sky: slot.sky, alpha });
    });
    if (!current()) return;
    if (result.problem) throw new Refusal(result.problem);
    const installedAt = performance.now();
    install(slot, result.map.bytes);
    const appliedAt = performance.now();
    const { width, height, format, milliseconds } = result.map;
    say(slot, `${slot.label}: ${name} (${width} x ${height}${format ? ` ${format}` : ''})`);
    announce({ slot: slotName, name, chosenAt, installedAt, appliedAt,
      stages: { ...milliseconds, reload: appliedAt - installedAt } });
  } catch (error) {
    if (!current()) return;
    const reason = error instanceof Refusal ? error.message : `cannot be read (${error.message})`;
    say(slot, `${slot.label} ${name}: ${reason}`);
    announce({ slot: slotName, name, chosenAt, problem: reason });
  }
}

function allowedOrigins() {
  const listed = document.querySelector('meta[name="vellmar-picture-origins"]')?.content ?? '';
  const origins = [location.origin];
  for (const entry of listed.split(/\s+/).filter(Boolean)) {
    try {
      origins.push(new URL(entry).origin);
    } catch {
      console.warn(`vellmar-picture-origins: '${entry}' is no origin`);
    }
  }
  return origins;
}

function refuseUnlisted(address) {
  if (!allowedOrigins().includes(address.origin)) {
    throw new Refusal(`refused: the page takes pictures from its own origin and from those listed in its `
      + `vellmar-picture-origins, not from ${address.origin}`);
  }
}

// The picture at a ?floor= or ?sky= address, read up to the size the page takes.
async function fetchPicture(text) {
  let address;
  try {
    address = new URL(text, location.href);
  } catch {
    throw new Refusal('not an address');
  }
  if (!['http:', 'https:'].includes(address.protocol)) throw new Refusal('only http and https addresses are taken');
  refuseUnlisted(address);
  let response;
  try {
    response = await fetch(address, { mode: 'cors', credentials: 'same-origin' });
  } catch {
    throw new Refusal(address.origin === location.origin ? 'cannot be reached'
      : `${address.origin} does not allow this page to read it (CORS), or cannot be reached`);
  }
  refuseUnlisted(new URL(response.url)); // where a redirection ended
  if (!response.ok) throw new Refusal(`${response.status} ${response.statusText}`.trim());
  const tooLarge = () => new Refusal(`larger than the page takes (at most ${maximumFileText})`);
  if (Number(response.headers.get('Content-Length')) > maximumFileBytes) {
    response.body?.cancel();
    throw tooLarge();
  }
  const chunks = [];
  let total = 0;
  for (const reader = response.body.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > maximumFileBytes) {
      reader.cancel();
      throw tooLarge();
    }
    chunks.push(value);
  }
  return new Blob(chunks, { type: response.headers.get('Content-Type') ?? '' });
}

// A chosen file is no address: the slot's parameter leaves the address, which could not bring it back.
function forgetAddress(slotName) {
  const address = new URL(location.href);
  if (!address.searchParams.has(slotName)) return;
  address.searchParams.delete(slotName);
  history.replaceState(null, '', address);
}

function chooseFile(slotName, file) {
  forgetAddress(slotName);
  choose(slotName, Promise.resolve(file), file.name);
}

for (const [slotName, slot] of Object.entries(slots)) {
  const chooser = document.getElementById(slot.chooser);
  chooser.addEventListener('change', () => {
    if (chooser.files[0]) chooseFile(slotName, chooser.files[0]);
    chooser.value = ''; // the same file chosen again is a new choice
  });
  const address = new URLSearchParams(location.search).get(slotName);
  if (address) choose(slotName, fetchPicture(address), address);
}

alphaField.addEventListener('change', () => {
  if (lastSkyPicture) choose('sky', Promise.resolve(lastSkyPicture.picture), lastSkyPicture.name);
  else {
    try {
      constantAlpha();
      say(slots.sky, '');
    } catch (error) {
      say(slots.sky, `${slots.sky.label}: ${error.message}`);
    }
  }
});
alphaField.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') alphaField.blur();
});

// A picture file dropped anywhere on the page becomes the floor.
const carriesFiles = (event) => event.dataTransfer?.types.includes('Files');
addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (file) chooseFile('floor', file);
});

// A new run starts from the site's maps: the pictures taken so far replace them before its first frame.
addEventListener('vellmar-start', ({ detail }) => {
  program = detail;
  // The program's first frame comes with the next animation frame; the converter after it.
  requestAnimationFrame(() => setTimeout(pictureConverter));
  if (chosenMaps.size === 0) return;
  for (const [file, bytes] of chosenMaps) program.FS.writeFile(file, bytes);
  program._vellmarReloadImages();
});
addEventListener('vellmar-stop', () => {
  program = null;
});
