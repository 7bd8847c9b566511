// scripts/web bench: the page's start, fresh loads from navigation to the end of the first frame
// with the bytes fetched until then; then frames per second of the page in headless Chromium
// (SwiftShader) against vellmar-render (Mesa's llvmpipe) at the same size and drawing path,
// measured side by side, both unlimited: Chromium without its frame-rate limit and vsync, so that
// its rate is its cost, as vellmar-render's is; and the share of a browser frame spent in
// WebAssembly and the emulation's JavaScript; last, what a large picture chosen as the floor costs
// (pictureBenchmark.mjs); and Lighthouse's mobile run of a host page with one element beside the
// host page's own first frame (lighthouseBenchmark.mjs). Prints figures; asserts nothing. `start`,
// `frames`, `pictures` or `lighthouse` as argument runs those parts only. VELLMAR_ENGINE (firefox,
// webkit) measures the frames in that engine instead (engines.mjs: on a private Xvfb), at its own
// frame cap, which the figures say when the page meets; the start and the pictures read
// Chromium's DevTools.
// VELLMAR_BASELINE_SITE names another built site (an earlier version's) whose start is measured
// in turns with this one's, load for load, so both meet the same machine, and whose frames are
// measured beside this one's.
import { execFile } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import puppeteer from 'puppeteer-core';

import { launchEngine } from './engines.mjs';
import { defaultMaps, engineName, launchBrowser, openPage, renderTool, serveSite, site } from './harness.mjs';
import { hostVariant, lighthouseFigures } from './lighthouseBenchmark.mjs';
import { pictureFigures } from './pictureBenchmark.mjs';

const width = 1024;
const height = 768;
const warmUpFrames = 30;
const browserFrames = 200;
const nativeFrames = 600;
const loads = 15;
// A visitor's link for the start's figures: 20 Mbit/s down, 5 up, 40 ms there and back.
const visitorLink = { download: 20e6 / 8, upload: 5e6 / 8, latency: 40 };
const linkName = 'a 20 Mbit/s link with 40 ms latency';
const linkLoads = 5;

// A share of the engine's frame cap that the page's rate must reach to be taken as held by it.
const capReached = 0.9;

// Chromium as engines.mjs launches it, with its animation frames unheld: no frame-rate limit and no
// vsync, so a page that draws every frame gets the next one as soon as the last is drawn.
async function launchUnlimitedChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'vellmar-chromium-unlimited-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.VELLMAR_CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', // root in a container has no user namespaces for Chromium's sandbox
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-frame-rate-limit',
      '--disable-gpu-vsync',
    ],
  });
  return {
    title: 'Chromium',
    version: (await browser.version()).replace(/^[^/]*\//, ''),
    browser,
    unlimited: true,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    },
  };
}

// The engine's own frame cap: animation frames a second of a page that only clears a small WebGL
// canvas in each, which costs next to nothing. The display's rate for an engine that holds its
// frames to it; far above any page's for one that does not.
async function frameCap(browser) {
  const page = await browser.newPage();
  const html = '<canvas id="c" width="64" height="64"></canvas>';
  await page.goto(`data:text/html,${encodeURIComponent(html)}`);
  const rate = await page.evaluate(() => new Promise((resolve) => {
    const gl = document.getElementById('c').getContext('webgl');
    let frames = 0;
    const start = performance.now();
    const tick = () => {
      gl.clearColor(frames % 2, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      ++frames;
      const elapsed = performance.now() - start;
      if (elapsed < 2000) requestAnimationFrame(tick);
      else resolve((1000 * frames) / elapsed);
    };
    requestAnimationFrame(tick);
  }));
  await page.close();
  return rate;
}

async function nativeRate(passes) {
  const { stdout } = await promisify(execFile)(renderTool, [
    '--frames', String(nativeFrames), '--size', `${width}x${height}`, '--passes', String(passes), '--maps', defaultMaps,
  ]);
  const rate = /([\d.]+) frames per second/.exec(stdout);
  if (!rate) throw new Error(`vellmar-render said: ${stdout}`);
  return Number(rate[1]);
}

// The page's own loop: frames as fast as the browser draws them, up to its frame cap if it keeps one. The page's work in a frame
// is given as the mean over the frames and as the median, which a busy machine moves less.
async function browserRate(browser, address, query) {
  const page = await openPage(browser, address, { width, height, query });
  await page.waitForFunction((n) => window.vellmar.frames() >= n, { polling: 100, timeout: 0 }, warmUpFrames);
  const sample = () => page.evaluate(() => ({
    frames: window.vellmar.frames(), busy: window.vellmar.program.busyMilliseconds, now: performance.now(),
  }));
  const start = await sample();
  await page.waitForFunction((n) => window.vellmar.frames() >= n, { polling: 100, timeout: 0 },
    start.frames + browserFrames);
  const end = await sample();
  const recent = await page.evaluate((count) => {
    const { frameCount, recentFrames } = window.vellmar.program;
    const last = Math.min(count, recentFrames.length, frameCount);
    return Array.from({ length: last }, (_, i) => recentFrames[(frameCount - i) % recentFrames.length]);
  }, browserFrames);
  await page.close();
  const seconds = (end.now - start.now) / 1000;
  return {
    rate: (end.frames - start.frames) / seconds,
    frameMs: (1000 * seconds) / (end.frames - start.frames),
    busyShare: (end.busy - start.busy) / (end.now - start.now),
    busyMs: (end.busy - start.busy) / (end.frames - start.frames),
    busyMedianMs: median(recent),
  };
}

// One load with an empty cache: milliseconds from the navigation to the end of the first frame,
// and every response that had arrived by then with its size on the wire, headers included.
async function firstFrame(browser, address, network = null) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  // Once the water has run, the page's service worker would answer for the network.
  await page.setBypassServiceWorker(true);
  await page.emulateNetworkConditions(network);
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.goto(address);
  await page.waitForFunction(() => window.vellmar?.program?.firstFrameAt, { polling: 50, timeout: 0 });
  const load = await page.evaluate(() => {
    const at = window.vellmar.program.firstFrameAt;
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    const fetched = entries.filter((entry) => entry.responseEnd <= at)
      .map((entry) => ({ name: new URL(entry.name).pathname.slice(1), bytes: entry.transferSize }));
    return { at, fetched, mapsMilliseconds: window.vellmar.program.mapsMilliseconds };
  });
  await page.close();
  return load;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const spread = (values, digits = 0) =>
  `${median(values).toFixed(digits)} median (${Math.min(...values).toFixed(digits)} to ` +
  `${Math.max(...values).toFixed(digits)})`;

function reportStart(what, runs) {
  const bytes = runs.map((run) => run.fetched.reduce((sum, file) => sum + file.bytes, 0));
  const files = runs[0].fetched.map((file) => `${file.name.replace(/^baseline\//, '') || 'index.html'} ${file.bytes}`);
  console.log(`start of ${what}, ${runs.length} loads with an empty cache:`);
  console.log(`  fetched before the first frame: ${spread(bytes)} bytes: ${files.join(', ')}`);
  console.log(`  navigation to the end of the first frame: ${spread(runs.map((run) => run.at))} ms`);
  const made = runs.map((run) => run.mapsMilliseconds).filter((time) => time !== undefined);
  if (made.length) console.log(`  making the maps in the page: ${spread(made, 1)} ms`);
}

async function startFigures(address) {
  // Served from this machine the bytes cost next to nothing; a visitor's link makes them count.
  for (const [link, network] of [['this machine', null], [linkName, visitorLink]]) {
    const runs = { current: [], baseline: [] };
    const loadsHere = network ? linkLoads : loads;
    for (let i = 0; i < loadsHere; ++i) {
      runs.current.push(await firstFrame(chromium.browser, address, network));
      if (baselineSite) runs.baseline.push(await firstFrame(chromium.browser, `${address}baseline/`, network));
    }
    reportStart(`this build over ${link}`, runs.current);
    if (baselineSite) reportStart(`the baseline ${baselineSite} over ${link}`, runs.baseline);
  }
}

const parts = process.argv.slice(2);
const wanted = (part) => parts.length === 0 || parts.includes(part);
// The baseline site, served whole under /baseline/.
const baselineSite = process.env.VELLMAR_BASELINE_SITE;
const variants = {};
if (baselineSite) {
  variants.baseline = Object.fromEntries(readdirSync(baselineSite).map((name) => [name, join(baselineSite, name)]));
}
const host = hostVariant();
variants.host = host.files;
const server = await serveSite(variants, { isolated: true });
const chromium = await launchBrowser();
const framesEngine = !wanted('frames') ? chromium
  : engineName === 'chromium' ? await launchUnlimitedChromium() : await launchEngine(engineName);
try {
  const programs = ['vellmar.js', 'vellmar.wasm', 'vellmar-pictures.wasm'].map((name) => [name, statSync(join(site, name)).size]);
  console.log(`${programs.map(([name, bytes]) => `${name} ${bytes} bytes`).join(' + ')} = `
    + `${programs.reduce((sum, [, bytes]) => sum + bytes, 0)} bytes`);
  if (wanted('start')) await startFigures(server.address);
  const cap = wanted('frames') ? await frameCap(framesEngine.browser) : 0;
  if (wanted('frames')) {
    const load = () => loadavg().map((value) => value.toFixed(1)).join(', ');
    console.log(`frames on ${availableParallelism()} cores, load average ${load()}`);
    console.log(`${framesEngine.title}: ${cap.toFixed(1)} animation frames a second for a page that only clears ` +
      `a canvas${framesEngine.unlimited ? ' (its frame-rate limit and vsync off)' : ''}`);
  }
  for (const passes of wanted('frames') ? [1, 2] : []) {
    const before = await nativeRate(passes);
    const web = await browserRate(framesEngine.browser, server.address, `?passes=${passes}`);
    const baseline = baselineSite
      && await browserRate(framesEngine.browser, `${server.address}baseline/`, `?passes=${passes}`);
    // The page's own work as a visitor's page does it, under the browser's frame cap: unlimited,
    // its WebGL calls also wait for the GPU process whenever it falls behind.
    const visitor = framesEngine.unlimited ? await browserRate(chromium.browser, server.address, `?passes=${passes}`) : web;
    const afterwards = await nativeRate(passes);
    const native = (before + afterwards) / 2;
    console.log(`${width}x${height}, dense mesh, ${passes === 1 ? 'one pass' : 'two passes'}:`);
    console.log(`  native vellmar-render ${native.toFixed(1)} fps (${before.toFixed(1)} before, ` +
      `${afterwards.toFixed(1)} after); ${framesEngine.title} ${framesEngine.version} ${web.rate.toFixed(1)} fps ` +
      `(${(web.rate / native).toFixed(2)} of native)`);
    if (web.rate >= capReached * cap) {
      console.log(`  the browser met its frame cap (${cap.toFixed(1)} a second): its rate is the cap's, ` +
        'and the ratio a lower bound of what it could draw');
    }
    const busy = (run) => `${run.busyMs.toFixed(2)} ms a frame (median ${run.busyMedianMs.toFixed(2)}), ` +
      `${(100 * run.busyShare).toFixed(1)} % of a ${run.frameMs.toFixed(1)} ms frame`;
    console.log(`  WebAssembly and the emulation's JavaScript${framesEngine.unlimited ? ', at the frame cap' : ''}: ` +
      `${busy(visitor)}`);
    if (framesEngine.unlimited) console.log(`  the same unlimited, with the waits for the GPU process: ${busy(web)}`);
    if (baseline) console.log(`  the same, the baseline site (${baseline.rate.toFixed(1)} fps): ${busy(baseline)}`);
  }
  if (wanted('pictures')) await pictureFigures(chromium.browser, server.address);
  if (wanted('lighthouse')) await lighthouseFigures(chromium.browser, `${server.address}host/`);
} finally {
  host.remove();
  if (framesEngine !== chromium) await framesEngine.close();
  await chromium.close();
  server.close();
}
