// scripts/web bench lighthouse: Lighthouse's mobile run (its default: a mid-range phone, 4x CPU
// slowdown, a slow 4G link simulated) of a host page with one <vellmar-water>, the site's own
// modules served as a site puts them in, in the benchmark's Chromium; and the host page's own
// first frame, from navigation, served from this machine with nothing simulated. The same page
// with a plain block where the element is goes through the same runs: what Lighthouse finds there
// is the browser's own work on this machine, the floor under the element's figures. Prints
// figures; asserts nothing.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import lighthouse from 'lighthouse';

const runs = 3;
const firstFrameLoads = 10;

// The host page, served under /host/ beside the site's files, and /host/plain.html: the same
// page, with the same heading on a plain block of the same size and no script.
export function hostVariant() {
  const folder = mkdtempSync(join(tmpdir(), 'vellmar-host-'));
  const page = join(folder, 'index.html');
  const plain = join(folder, 'plain.html');
  const text = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>A site with the water</title>
<meta name="description" content="A page of a site with one vellmar-water element, for the element's start.">
<link rel="icon" href="data:,">
<style>body { margin: 0; font: 16px/1.5 system-ui, sans-serif; } vellmar-water { height: 100vh; color: #fff; }</style>
<script type="module" src="vellmar-water.js"></script>
</head>
<body>
<main><vellmar-water><h1 style="margin: 0; padding: 24px">Words over the water</h1></vellmar-water></main>
</body>
</html>
`;
  writeFileSync(page, text);
  writeFileSync(plain, text.replace(/<script .*<\/script>\n/, '')
    .replace('<vellmar-water>', '<div style="height: 100vh; background: #1d4a63; color: #fff">')
    .replace('</vellmar-water>', '</div>'));
  return { files: { 'index.html': page, 'plain.html': plain },
    remove: () => rmSync(folder, { recursive: true, force: true }) };
}

const spread = (values, digits = 0) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[Math.floor(sorted.length / 2)].toFixed(digits)} median (${sorted[0].toFixed(digits)} to `
    + `${sorted.at(-1).toFixed(digits)})`;
};

async function hostFirstFrame(browser, address) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(address);
  await page.waitForFunction(() => document.querySelector('vellmar-water').testHooks.program?.firstFrameAt,
    { polling: 50, timeout: 0 });
  const at = await page.evaluate(() => document.querySelector('vellmar-water').testHooks.program.firstFrameAt);
  await page.close();
  return at;
}

// Lighthouse's runs of one page: its scores, blocking time, long tasks (those it puts down to
// the site's own scripts apart) and paints.
async function lighthouseRuns(port, address) {
  const results = [];
  const failures = [];
  let version;
  for (let i = 0; i < runs; ++i) {
    const { lhr } = await lighthouse(address, { port, output: 'json', logLevel: 'error' });
    version = lhr.lighthouseVersion;
    // A run Lighthouse could not finish (the page drew nothing in time, say) has no figures.
    if (lhr.runtimeError) {
      failures.push(`${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
      continue;
    }
    const longTasks = lhr.audits['long-tasks']?.details?.items ?? [];
    const own = longTasks.filter((task) => task.url.startsWith(new URL('/', address).href) && /\.(js|wasm)$/.test(task.url));
    results.push({
      scores: Object.fromEntries(Object.entries(lhr.categories).map(([name, { score }]) => [name, Math.round(100 * score)])),
      tbt: lhr.audits['total-blocking-time'].numericValue,
      longest: Math.max(0, ...longTasks.map((task) => task.duration)),
      longestOwn: Math.max(0, ...own.map((task) => task.duration)),
      tasks: longTasks.map((task) => `${task.url.split('/').pop() || task.url} ${Math.round(task.duration)}`),
      fcp: lhr.audits['first-contentful-paint'].numericValue,
      lcp: lhr.audits['largest-contentful-paint'].numericValue,
    });
  }
  return { version, results, failures };
}

function printRuns(what, { version, results, failures }) {
  console.log(`Lighthouse ${version}, mobile (4x CPU slowdown, simulated slow 4G), ${what}, `
    + `${runs} runs${failures.length ? `, ${results.length} with figures` : ''}:`);
  for (const failure of failures) console.log(`  a run without figures: ${failure}`);
  if (results.length === 0) return;
  for (const name of Object.keys(results[0].scores)) {
    console.log(`  ${name}: ${spread(results.map((result) => result.scores[name]))}`);
  }
  console.log(`  Total Blocking Time: ${spread(results.map((result) => result.tbt))} ms`);
  console.log(`  longest main-thread task: ${spread(results.map((result) => result.longest))} ms; `
    + `of the site's own scripts: ${spread(results.map((result) => result.longestOwn))} ms`);
  console.log(`  first and largest contentful paint: ${spread(results.map((result) => result.fcp))} ms, `
    + `${spread(results.map((result) => result.lcp))} ms`);
  console.log(`  tasks over 50 ms in the last run: ${results.at(-1).tasks.join(', ') || 'none'}`);
}

export async function lighthouseFigures(browser, address) {
  const port = Number(new URL(browser.wsEndpoint()).port);
  printRuns('a host page with one element', await lighthouseRuns(port, address));
  printRuns('the same page without the element', await lighthouseRuns(port, `${address}plain.html`));
  const frames = [];
  for (let i = 0; i < firstFrameLoads; ++i) frames.push(await hostFirstFrame(browser, address));
  console.log(`the host page's navigation to the end of its first frame, ${firstFrameLoads} loads with an empty cache, `
    + `nothing simulated: ${spread(frames)} ms`);
}
