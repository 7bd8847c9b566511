// An element's own pictures as the floor and the sky: from its floor and sky addresses, its
// setPicture(), the panel's choosers or a file dropped on it. The page's one picture converter
// turns a picture into a map file by vellmar-maps convert's rules; the map then replaces map1.dat or
// map2.dat in the element's program and its water reloads its images as at start-up. A picture
// taken stays through ESC, a restart and a lost context. Whatever is refused is named, one line,
// and the water keeps the pictures it had.
//
// Addresses: those of the page's own origin, and of the origins listed in the page's
// <meta name="vellmar-picture-origins">, which must allow the page by CORS.

const maximumFileBytes = 50_000_000; // a picture file read whole; the decoded one is capped by the converter
const maximumFileText = '50 MB';

export const slots = {
  floor: { file: 'map1.dat', label: 'Floor picture', sky: false },
  sky: { file: 'map2.dat', label: 'Sky picture', sky: true },
};

export class Refusal extends Error {}

// The page's picture converter, shared by every element. It loads once a first element's water is
// drawn (or at the first picture, if that comes sooner), so that pictures are taken with the
// network gone, and nothing of it is fetched, compiled or started while the page makes its first
// frame. It runs in the page's picture worker where the browser starts one, which it does only
// from a script of the page's own origin: an element served from another (a CDN) converts in the
// page itself, as does one whose worker does not start (a policy that allows no worker, a server
// without the file). The same code converts either way (pictureConversion.js), a picture at a
// time. A converter that fails settles every picture asked of it, then and later, with the reason.
let converter = null; // { convert(request): Promise of { map } or { problem }, or a Refusal }
let asked;

// Settles once the converter is first asked for: what the page holds back until the water is
// drawn can follow it.
export const converterAsked = new Promise((resolve) => { asked = resolve; });

export function pictureConverter() {
  if (converter) return converter;
  asked();
  const module = loaded(fetchConverter());
  module.catch(() => {}); // named when a picture needs it
  converter = sameOrigin() ? startWorker(module) : new PageConverter(module);
  return converter;
}

const sameOrigin = () => new URL(import.meta.url).origin === globalThis.origin;

// What the converter needs, or a Refusal naming why it did not load.
function loaded(promise) {
  return promise.catch((error) => {
    throw new Refusal(`the picture converter did not load (${error.message})`);
  });
}

// Read as bytes, as the program is: any server's type for .wasm will do.
async function fetchConverter() {
  const response = await fetch(new URL('vellmar-pictures.wasm', import.meta.url));
  if (!response.ok) throw new Error(`vellmar-pictures.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

function startWorker(module) {
  try {
    return new WorkerConverter(new Worker(new URL('./pictureWorker.js', import.meta.url), { type: 'module' }), module);
  } catch {
    return new PageConverter(module);
  }
}

// The converter in the page's picture worker, which hands its pictures to one in the page when
// the worker fails before it has started.
class WorkerConverter {
  #worker;
  #module;
  #started = false;
  #pending = new Map(); // id -> { request, settle }
  #nextId = 1;
  #instead = null;      // the converter in the page, once the worker did not start
  #failure = null;      // why the worker stopped, once it stopped after its start

  constructor(worker, module) {
    this.#worker = worker;
    this.#module = module;
    worker.onmessage = ({ data }) => this.#heard(data);
    worker.onerror = (event) => {
      event.preventDefault();
      this.#failed(event.message);
    };
    module.then((compiled) => worker.postMessage({ converter: compiled }), () => {});
  }

  async convert(request) {
    await this.#module;
    if (this.#instead) return this.#instead.convert(request);
    if (this.#failure) return { problem: this.#failure };
    return new Promise((settle) => {
      const id = this.#nextId++;
      this.#pending.set(id, { request, settle });
      this.#worker.postMessage({ id, ...request });
    });
  }

  #heard(data) {
    if (data.started) {
      this.#started = true;
      return;
    }
    this.#pending.get(data.id)?.settle(data);
    this.#pending.delete(data.id);
  }

  #failed(message) {
    const pending = [...this.#pending.values()];
    this.#pending.clear();
    this.#worker.terminate();
    if (!this.#started) {
      this.#instead = new PageConverter(this.#module);
      for (const { request, settle } of pending) {
        this.#instead.convert(request).then(settle, (error) => settle({ problem: error.message }));
      }
      return;
    }
    this.#failure = `the picture worker failed (${message || 'it stopped'})`;
    for (const { settle } of pending) settle({ problem: this.#failure });
  }
}

// The converter in the page itself: the page's thread converts each picture in its turn. Its
// modules load with it, so that pictures are taken with the network gone.
class PageConverter {
  #module;
  #code = loaded(import('./pictureConversion.js'));
  #queue = Promise.resolve();

  constructor(module) {
    this.#module = module;
    this.#code.catch(() => {}); // named when a picture needs it
  }

  convert(request) {
    const result = this.#queue.then(async () => {
      const [compiled, { convertPicture, conversionProblem }] = await Promise.all([this.#module, this.#code]);
      try {
        return { map: await convertPicture(compiled, request, { webgl: false }) };
      } catch (error) {
        return { problem: conversionProblem(error) };
      }
    });
    this.#queue = result.catch(() => {});
    return result;
  }
}

// The constant reflection strength of a sky, as vellmar-maps convert --alpha takes it; undefined
// for empty text (the picture's own alpha, or the rim-strong default).
export function constantAlpha(text) {
  const trimmed = (text ?? '').trim();
  if (!trimmed) return undefined;
  const value = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed) ? Number(trimmed) : NaN;
  if (!(value >= 0 && value <= 1)) throw new Refusal(`the reflection strength must be one number from 0 to 1, got '${trimmed}'`);
  return value;
}

export function allowedOrigins() {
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

// The picture at an address, read up to the size the element takes.
async function fetchPicture(text) {
  let address;
  try {
    address = new URL(text, document.baseURI);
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

// One element's pictures. say(slot, line) shows a slot's line; announce(detail) tells the element
// what became of a picture, with its times (performance.now) and the milliseconds of each stage.
export class Pictures {
  #say;
  #announce;
  #chosenMaps = new Map(); // map file name -> the bytes that replace the made ones
  #madeMaps = new Map();   // map file name -> the run's own bytes, kept once a picture replaces them
  #latest = new Map();     // slot -> the id of its newest picture; older ones are dropped
  #lastSky = null;         // { picture, name }: made again when the sky's strength changes
  #program = null;         // the running program, as the page reaches it (programContract.js)
  #skyStrength = '';       // the sky-strength text
  #nextChoice = 1;

  constructor(say, announce) {
    this.#say = say;
    this.#announce = announce;
  }

  // A new run starts from its own maps: the pictures taken so far replace them before its first frame.
  attach(program) {
    this.#program = program;
    this.#madeMaps.clear();
    if (this.#chosenMaps.size === 0) return;
    for (const [file, bytes] of this.#chosenMaps) this.#write(file, bytes);
    program.reloadImages();
  }

  detach() {
    this.#program = null;
  }

  #write(file, bytes) {
    if (!this.#madeMaps.has(file)) this.#madeMaps.set(file, this.#program.FS.readFile(file));
    this.#program.FS.writeFile(file, bytes);
  }

  // The map goes where the program reads its images, and the program reads them again.
  #install(slot, bytes) {
    this.#chosenMaps.set(slot.file, bytes);
    if (!this.#program) return;
    this.#write(slot.file, bytes);
    this.#program.reloadImages();
  }

  // The slot's picture goes, and the run's own map is back.
  clear(slotName) {
    const slot = slots[slotName];
    this.#latest.set(slotName, this.#nextChoice++);
    if (slot.sky) this.#lastSky = null;
    this.#say(slot, '');
    if (!this.#chosenMaps.delete(slot.file) || !this.#program) return;
    const made = this.#madeMaps.get(slot.file);
    if (!made) return;
    this.#program.FS.writeFile(slot.file, made);
    this.#program.reloadImages();
  }

  // Converts one picture (a Blob, or a promise of one) for the slot and installs it. Resolves with
  // what became of it: { width, height, format } or { problem }, or null when a newer choice came.
  async choose(slotName, source, name) {
    const slot = slots[slotName];
    const id = this.#nextChoice++;
    this.#latest.set(slotName, id);
    const chosenAt = performance.now();
    const current = () => this.#latest.get(slotName) === id;
    this.#say(slot, `${slot.label} ${name}: reading…`);
    try {
      const picture = await source;
      if (picture.size > maximumFileBytes) {
        throw new Refusal(`larger than the page takes (${(picture.size / 1e6).toFixed(1)} MB, at most ${maximumFileText})`);
      }
      if (slot.sky) this.#lastSky = { picture, name };
      // Read once the picture is in: a strength set after the sky, in the same script or the
      // same tag, holds as one set before it does.
      const alpha = slot.sky ? constantAlpha(this.#skyStrength) : undefined;
      const result = await pictureConverter().convert({ picture, sky: slot.sky, alpha });
      if (!current()) return null;
      if (result.problem) throw new Refusal(result.problem);
      const installedAt = performance.now();
      this.#install(slot, result.map.bytes);
      const appliedAt = performance.now();
      const { width, height, format, milliseconds } = result.map;
      this.#say(slot, `${slot.label}: ${name} (${width} x ${height}${format ? ` ${format}` : ''})`);
      this.#announce({ slot: slotName, name, chosenAt, installedAt, appliedAt,
        stages: { ...milliseconds, reload: appliedAt - installedAt } });
      return { width, height, format };
    } catch (error) {
      if (!current()) return null;
      const reason = error instanceof Refusal ? error.message : `cannot be read (${error.message})`;
      this.#say(slot, `${slot.label} ${name}: ${reason}`);
      this.#announce({ slot: slotName, name, chosenAt, problem: reason });
      return { problem: reason };
    }
  }

  fromAddress(slotName, address) {
    return this.choose(slotName, fetchPicture(address), address);
  }

  fromFile(slotName, file) {
    return this.choose(slotName, Promise.resolve(file), file.name ?? 'the picture');
  }

  // A new sky strength makes the last sky picture again; with none, the text is only checked.
  setSkyStrength(text) {
    this.#skyStrength = text ?? '';
    if (this.#lastSky) {
      this.choose('sky', Promise.resolve(this.#lastSky.picture), this.#lastSky.name);
      return;
    }
    try {
      constantAlpha(this.#skyStrength);
      this.#say(slots.sky, '');
    } catch (error) {
      this.#say(slots.sky, `${slots.sky.label}: ${error.message}`);
    }
  }
}
