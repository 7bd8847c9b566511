// scripts/web soak [MINUTES]: a long unheld visit of the page in headless Chromium (10 minutes
// unless told), with the memory sampled every half minute: the JS heap after a garbage
// collection, the WebAssembly memory and what its allocator holds, and the WebGL objects alive
// (created and not deleted, counted by wrapping the context's create and delete calls before the
// page loads). Prints each sample, then how far each figure moved after the first minute.
// Asserts nothing: a figure that grows shows in the last table.
import { launchBrowser, openPage, serveSite } from './harness.mjs';

const minutes = Number(process.argv[2] ?? 10);
if (!(minutes >= 1)) throw new Error(`minutes: expected a number from 1, got '${process.argv[2]}'`);
const sampleSeconds = 30;
const settledAfterSeconds = 60;

// Installed before the page's own scripts: every WebGL object created and not yet deleted.
function countGlObjects() {
  const kinds = ['Buffer', 'Texture', 'Program', 'Shader', 'Framebuffer', 'Renderbuffer'];
  const live = Object.fromEntries(kinds.map((kind) => [kind, new Set()]));
  for (const kind of kinds) {
    const prototype = WebGLRenderingContext.prototype;
    const create = prototype[`create${kind}`];
    const remove = prototype[`delete${kind}`];
    prototype[`create${kind}`] = function (...rest) {
      const object = create.apply(this, rest);
      if (object) live[kind].add(object);
      return object;
    };
    prototype[`delete${kind}`] = function (object, ...rest) {
      live[kind].delete(object);
      return remove.call(this, object, ...rest);
    };
  }
  window.liveGlObjects = () => Object.fromEntries(kinds.map((kind) => [kind, live[kind].size]));
}

async function sample(page, client, startedAt) {
  await client.send('HeapProfiler.collectGarbage');
  const { usedSize } = await client.send('Runtime.getHeapUsage');
  const inPage = await page.evaluate(() => {
    const { program } = window.vellmar;
    return {
      frames: program.frameCount,
      wasmBytes: program.HEAP8.buffer.byteLength,
      heapInUse: program._vellmarHeapInUse(),
      heapTop: program._vellmarHeapTop(),
      gl: window.liveGlObjects(),
    };
  });
  const glTotal = Object.values(inPage.gl).reduce((sum, count) => sum + count, 0);
  return { seconds: (performance.now() - startedAt) / 1000, jsHeap: usedSize, ...inPage, glTotal };
}

const kb = (bytes) => (bytes / 1024).toFixed(1);

function printSample(s) {
  const gl = Object.entries(s.gl).map(([kind, count]) => `${kind.toLowerCase()}s ${count}`).join(', ');
  console.log(`${s.seconds.toFixed(0).padStart(5)} s  ${String(s.frames).padStart(7)} frames  ` +
    `JS heap ${kb(s.jsHeap)} KB  wasm memory ${kb(s.wasmBytes)} KB, allocator ${kb(s.heapInUse)} KB in use, ` +
    `heap top ${kb(s.heapTop)} KB  GL objects ${s.glTotal} (${gl})`);
}

function printDrift(samples) {
  const settled = samples.filter((s) => s.seconds >= settledAfterSeconds);
  const figures = [
    ['JS heap after GC (bytes)', (s) => s.jsHeap],
    ['WebAssembly memory (bytes)', (s) => s.wasmBytes],
    ['allocator in use (bytes)', (s) => s.heapInUse],
    ['allocator heap top (bytes)', (s) => s.heapTop],
    ['live GL objects', (s) => s.glTotal],
  ];
  const last = samples.at(-1);
  const first = samples[0];
  console.log(`\n${samples.length} samples over ${(last.seconds / 60).toFixed(1)} min, ` +
    `${((last.frames - first.frames) / (last.seconds - first.seconds)).toFixed(1)} frames/s; ` +
    `after the first minute (${settled.length} samples):`);
  for (const [name, figure] of figures) {
    const values = settled.map(figure);
    const low = Math.min(...values);
    const high = Math.max(...values);
    console.log(`  ${name.padEnd(28)} min ${low}  max ${high}  first ${values[0]}  last ${values.at(-1)}  ` +
      `spread ${high - low}`);
  }
}

const server = await serveSite();
const chromium = await launchBrowser();
try {
  const visit = await openPage(chromium.browser, server.address,
    { prepare: (page) => page.evaluateOnNewDocument(countGlObjects) });
  const client = await visit.createCDPSession();
  const startedAt = performance.now();
  console.log(`The page unheld at 1024x768 for ${minutes} min, sampled every ${sampleSeconds} s:`);
  const samples = [];
  const end = Date.now() + minutes * 60_000;
  for (;;) {
    const s = await sample(visit, client, startedAt);
    samples.push(s);
    printSample(s);
    if (Date.now() >= end) break;
    await new Promise((resolve) => setTimeout(resolve, Math.min(sampleSeconds * 1000, end - Date.now())));
  }
  const problems = await visit.problems();
  if (problems.length) console.log(`problems: ${problems.join('; ')}`);
  printDrift(samples);
} finally {
  await chromium.close();
  server.close();
}
