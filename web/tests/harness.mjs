// What the browser tests share: the built site served from a local port, the browser engine the
// test runs in (VELLMAR_ENGINE: chromium, firefox or webkit; engines.mjs), the page opened at a
// given size, vellmar-render's frames read back from PNG (drawn with vellmar-maps generate's
// maps), and the picture comparison with its tolerance.
import { execFile } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';

import { PNG } from 'pngjs';

import { launchEngine, problemWatch } from './engines.mjs';

// Set by CTest (web/tests/CMakeLists.txt); each names what is missing when it is.
export const site = requiredPath('VELLMAR_SITE', 'index.html', 'the built site (scripts/web build)');
export const renderTool = requiredPath('VELLMAR_RENDER', '', 'the native vellmar-render (cmake --build build)');
export const defaultMaps = requiredPath('VELLMAR_DEFAULT_MAPS', 'map1.dat',
  "the native vellmar-maps generate's maps (scripts/web build)");
export const engineName = process.env.VELLMAR_ENGINE || 'chromium';

function requiredPath(variable, inside, what) {
  const path = process.env[variable];
  if (!path || !existsSync(join(path, inside))) {
    throw new Error(`${variable}=${path ?? ''} does not name ${what}`);
  }
  return path;
}

export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.txt': 'text/plain',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

// The site (or another folder, root) as any static web server would serve it, at
// http://127.0.0.1:PORT/. Each variant is
// the site again under /NAME/, with some of its files (a map, say) taken from elsewhere. Served
// isolated (cross-origin isolation's two headers), the page's clock reads to a few microseconds
// instead of a tenth of a millisecond. watchProblems puts engines.mjs's problemWatch first in
// every page, for an engine whose driver hears no console. Offline (setOffline(true)), the server
// drops every connection and request: to the page the network is gone. networkIdle(names, since)
// waits until those files were asked for after since (a Date.now()) and no request came for
// idleTime milliseconds.
export async function serveSite(variants = {}, { isolated = false, watchProblems = false, root = site } = {}) {
  const isolation = isolated
    ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {};
  let offline = false;
  let lastRequestAt = Date.now();
  let inFlight = 0;
  const served = new Map(); // file name -> when it was last asked for
  const server = createServer((request, response) => {
    if (offline) {
      request.socket.destroy();
      return;
    }
    lastRequestAt = Date.now();
    ++inFlight;
    response.on('close', () => {
      --inFlight;
      lastRequestAt = Date.now();
    });
    const path = new URL(request.url, 'http://localhost').pathname;
    let [, variant, name] = /^\/([^/]+)\/(.*)$/.exec(path) ?? [];
    if (!(variant in variants)) [variant, name] = [undefined, path.slice(1)];
    name ||= 'index.html';
    const replaced = variant !== undefined && Object.hasOwn(variants[variant], name);
    const file = replaced ? variants[variant][name] : normalize(join(root, name));
    const servable = existsSync(file) && statSync(file).isFile() && contentTypes[extname(file)];
    if (!(replaced || file.startsWith(root)) || !servable) {
      response.writeHead(404).end();
      return;
    }
    served.set(name, Date.now());
    response.writeHead(200, { 'Content-Type': contentTypes[extname(file)], ...isolation });
    if (watchProblems && extname(file) === '.html') {
      response.end(readFileSync(file, 'utf8').replace('<head>', `<head><script>(${problemWatch})();</script>`));
    } else {
      createReadStream(file).pipe(response);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.closeAllConnections();
      server.close();
    },
    setOffline: (value) => {
      offline = value;
      if (offline) server.closeAllConnections();
    },
    networkIdle: async (names, since, idleTime = 200) => {
      const asked = () => names.every((name) => served.get(name) >= since);
      while (!asked() || inFlight > 0 || Date.now() - lastRequestAt < idleTime) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
  };
}

// A part of the page's water (its panel's controls, its canvas): they lie in the element's shadow
// root, which puppeteer's deep combinator (and the WebKit adapter's) reaches into.
export const inWater = (selector) => `vellmar-water >>> ${selector}`;

// Chromium through puppeteer-core, for the benchmark and the soak, which read its DevTools.
export function launchBrowser() {
  return launchEngine('chromium');
}

// Opens the page at width x height CSS pixels (one device pixel each) and waits for the water's
// start (unless the page is another, a host of the water, say); page.problems() gives every
// console error and uncaught exception since. prepare(page), if given, runs before the page loads.
export async function openPage(browser, address,
  { width = 1024, height = 768, query = '', touch = false, prepare = null, waitForWater = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1, hasTouch: touch });
  await prepare?.(page);
  await page.goto(`${address}${query}`);
  if (!waitForWater) return page;
  // Polled on an interval: while the loop is held, animation-frame polling would never return.
  await page.waitForFunction(() => window.vellmar?.program || document.body.dataset.failed, { polling: 50 });
  if (await page.evaluate(() => document.body.dataset.failed)) {
    throw new Error(`the page failed: ${await page.$eval(inWater('#report'), (report) => report.textContent)}`);
  }
  return page;
}

// Waits until the page's water, or the element with the given id, shows a program other than the
// one kept at window[earlier]: a new run shows none until it has started.
export function newProgram(page, earlier, id = null) {
  return page.waitForFunction((name, element) => {
    const { program } = element ? document.getElementById(element).testHooks : window.vellmar;
    return program !== null && program !== window[name];
  }, { polling: 50 }, earlier, id);
}

// The bytes (a Uint8Array) that pageFunction(argument) returns in the page.
export async function bytesFromPage(page, pageFunction, argument) {
  const base64 = await page.evaluate(async (source, value) => {
    const bytes = await (0, eval)(`(${source})`)(value); // eslint-disable-line no-eval
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, pageFunction.toString(), argument);
  return Buffer.from(base64, 'base64');
}

export function assertSameBytes(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} bytes against ${expected.length}`);
  const first = actual.findIndex((byte, i) => byte !== expected[i]);
  assert.equal(first, -1, `${what}: the first difference is at byte ${first}`);
}

// Runs count held frames and returns the last one as RGB rows, top row first: of the page's water
// (window.vellmar), or of the <vellmar-water> with the given id on a host page.
export async function runFrames(page, count, id = null) {
  const frame = await page.evaluate((n, element) => {
    const water = element === null ? window.vellmar : document.getElementById(element).testHooks;
    water.runFrames(n);
    const { width, height, pixels } = water.pixels();
    let binary = '';
    for (let i = 0; i < pixels.length; i += 0x8000) binary += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { width, height, frames: water.frames(), data: btoa(binary) };
  }, count, id);
  const rgba = Buffer.from(frame.data, 'base64');
  const rgb = Buffer.alloc(frame.width * frame.height * 3);
  for (let y = 0; y < frame.height; ++y) {
    const source = (frame.height - 1 - y) * frame.width * 4; // the GL reads the bottom row first
    for (let x = 0; x < frame.width; ++x) {
      rgba.copy(rgb, (y * frame.width + x) * 3, source + x * 4, source + x * 4 + 3);
    }
  }
  return { width: frame.width, height: frame.height, frames: frame.frames, rgb };
}

// A PNG as RGB rows, decoded by pngjs.
export function readPng(path) {
  const { width, height, data } = PNG.sync.read(readFileSync(path));
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) data.copy(rgb, p * 3, p * 4, p * 4 + 3);
  return { width, height, rgb };
}

// vellmar-render's frame `frames` at width x height with extra options, as RGB rows, with what it
// printed.
export async function nativeFrame({ frames, width = 1024, height = 768, passes = 1, maps = defaultMaps, extra = [] }) {
  const output = mkdtempSync(join(tmpdir(), 'vellmar-native-'));
  try {
    const { stdout } = await promisify(execFile)(renderTool, [
      '--frames', String(frames), '--size', `${width}x${height}`, '--passes', String(passes),
      '--maps', maps, '--output', output, '--last', ...extra,
    ]);
    return { ...readPng(join(output, `frame-${String(frames).padStart(5, '0')}.png`)), stdout };
  } finally {
    rmSync(output, { recursive: true, force: true });
  }
}

// How two pictures of the same size differ: pixels with any channel off by more than `slack`,
// and the largest channel difference.
export function difference(a, b, slack = 2) {
  if (a.width !== b.width || a.height !== b.height) {
    throw new Error(`sizes differ: ${a.width}x${a.height} against ${b.width}x${b.height}`);
  }
  let pixels = 0;
  let largest = 0;
  for (let p = 0; p < a.width * a.height; ++p) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(a.rgb[p * 3 + c] - b.rgb[p * 3 + c]));
    if (worst > slack) ++pixels;
    largest = Math.max(largest, worst);
  }
  return { pixels, largest };
}

// SwiftShader and Mesa's llvmpipe rasterise and filter a little differently: texels land a level
// or two apart, and single pixels along the plane's outline fall to one side or the other (a few
// at 1024x768, a few hundred at 800x600). A picture counts as the same when fewer than 1 pixel
// in 1,000 has a channel more than 8 levels off; two neighbouring frames of the water differ in
// tens of thousands.
const slack = 8;
const allowedShare = 1 / 1000;

export function assertSamePicture(web, native, what) {
  const { pixels, largest } = difference(web, native, slack);
  const allowed = web.width * web.height * allowedShare;
  assert.ok(pixels < allowed,
    `${what}: ${pixels} pixels differ by more than ${slack} levels (largest ${largest}); fewer than ${allowed} may`);
}

export function assertDifferentPicture(web, native, what) {
  const { pixels } = difference(web, native, slack);
  const allowed = web.width * web.height * allowedShare;
  assert.ok(pixels >= allowed, `${what}: only ${pixels} pixels differ, the pictures should not match`);
}

export async function assertNoProblems(page) {
  assert.deepEqual(await page.problems(), [], 'console errors, uncaught exceptions or failed requests');
}

// The site's server and one browser of the test's engine for the tests of a file, or of a
// describe block with launch options (engines.mjs's launchEngine), the server with serveSite's
// options (another root, say). The session holds the
// server's address, its network switch (goOffline, undone after each test), the browser and the
// engine with its facts; the output names the engine and its version.
export function useBrowser(variants = {}, launchOptions = {}, serverOptions = {}) {
  const session = {};
  before(async () => {
    session.engine = await launchEngine(engineName, launchOptions);
    session.browser = session.engine.browser;
    console.log(`in ${session.engine.title} ${session.engine.version}`);
    const server = await serveSite(variants, { watchProblems: session.engine.injectProblemWatch, ...serverOptions });
    session.address = server.address;
    session.server = server;
    session.goOffline = () => server.setOffline(true);
  });
  afterEach(() => session.server?.setOffline(false));
  after(async () => {
    try {
      await session.engine?.close();
    } finally {
      session.server?.close();
    }
  });
  return session;
}
