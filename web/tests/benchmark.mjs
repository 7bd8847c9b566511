// scripts/web bench: frames per second of the page in headless Chromium (SwiftShader) against
// vellmar-render (Mesa's llvmpipe) at the same size and drawing path, measured side by side, and
// the share of a browser frame spent in WebAssembly and the emulation's JavaScript. Prints
// figures; asserts nothing.
import { execFile } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { launchBrowser, openPage, renderTool, serveSite, site } from './harness.mjs';

const width = 1024;
const height = 768;
const warmUpFrames = 30;
const browserFrames = 200;
const nativeFrames = 600;

async function nativeRate(passes) {
  const { stdout } = await promisify(execFile)(renderTool, [
    '--frames', String(nativeFrames), '--size', `${width}x${height}`, '--passes', String(passes), '--maps', site,
  ]);
  const rate = /([\d.]+) frames per second/.exec(stdout);
  if (!rate) throw new Error(`vellmar-render said: ${stdout}`);
  return Number(rate[1]);
}

// The page's own loop, unheld: frames as fast as Chromium draws them.
async function browserRate(browser, address, passes) {
  const page = await openPage(browser, address, { width, height, query: `?passes=${passes}` });
  await page.waitForFunction((n) => window.vellmar.frames() >= n, { polling: 100, timeout: 0 }, warmUpFrames);
  const sample = () => page.evaluate(() => ({
    frames: window.vellmar.frames(), busy: window.vellmar.program.busyMilliseconds, now: performance.now(),
  }));
  const start = await sample();
  await page.waitForFunction((n) => window.vellmar.frames() >= n, { polling: 100, timeout: 0 },
    start.frames + browserFrames);
  const end = await sample();
  await page.close();
  const seconds = (end.now - start.now) / 1000;
  return {
    rate: (end.frames - start.frames) / seconds,
    frameMs: (1000 * seconds) / (end.frames - start.frames),
    busyShare: (end.busy - start.busy) / (end.now - start.now),
  };
}

const server = await serveSite();
const chromium = await launchBrowser();
try {
  const bytes = ['vellmar.js', 'vellmar.wasm'].map((name) => statSync(join(site, name)).size);
  console.log(`vellmar.js ${bytes[0]} bytes + vellmar.wasm ${bytes[1]} bytes = ${bytes[0] + bytes[1]} bytes`);
  for (const passes of [1, 2]) {
    const before = await nativeRate(passes);
    const web = await browserRate(chromium.browser, server.address, passes);
    const afterwards = await nativeRate(passes);
    const native = (before + afterwards) / 2;
    console.log(`${width}x${height}, dense mesh, ${passes === 1 ? 'one pass' : 'two passes'}:`);
    console.log(`  native vellmar-render ${native.toFixed(1)} fps (${before.toFixed(1)} before, ` +
      `${afterwards.toFixed(1)} after); headless Chromium ${web.rate.toFixed(1)} fps ` +
      `(${(web.rate / native).toFixed(2)} of native)`);
    console.log(`  browser frame ${web.frameMs.toFixed(1)} ms, of which WebAssembly and the emulation's ` +
      `JavaScript ${(web.busyShare * web.frameMs).toFixed(1)} ms (${(100 * web.busyShare).toFixed(1)} %)`);
  }
} finally {
  await chromium.close();
  server.close();
}
