// The element where sites put it: the package made by npm pack, installed into a scratch site, and
// served from the site's own origin, from another origin as a CDN serves it (CORS *), under a
// strict Content-Security-Policy, both at once, and bundled by Vite. In each the water draws as
// vellmar-render draws it and takes pictures (the maps of vellmar-maps convert, byte for byte);
// under the policy nothing is refused (no securitypolicyviolation event). A converter that cannot
// start in a worker converts in the page; one that fails settles every picture asked of it, then
// and later, with the reason. And the package README's example reads well as it stands.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';

import { problemWatch } from './engines.mjs';
import {
  assertNoProblems, assertSameBytes, assertSamePicture, contentTypes, nativeFrame, newProgram, openPage, runFrames,
  useBrowser,
} from './harness.mjs';
import { colourTypes, encodePng, patternSamples } from './pictureFiles.mjs';

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
const packageFolder = process.env.VELLMAR_PACKAGE;
const mapsTool = process.env.VELLMAR_MAPS;
if (!packageFolder || !existsSync(join(packageFolder, 'package.json'))) {
  throw new Error(`VELLMAR_PACKAGE=${packageFolder ?? ''} does not name the staged package (scripts/web build)`);
}
if (!mapsTool || !existsSync(mapsTool)) {
  throw new Error(`VELLMAR_MAPS=${mapsTool ?? ''} does not name the native vellmar-maps (cmake --build build)`);
}

const size = { width: 320, height: 240 };
const scratch = mkdtempSync(join(tmpdir(), 'vellmar-hosts-'));
const host = join(scratch, 'site');
const bundled = join(scratch, 'bundled');
const installed = join(host, 'node_modules', 'vellmar');
after(() => rmSync(scratch, { recursive: true, force: true }));

// The smallest policy the element needs, as the package README names it, with the origin the
// package comes from; a site's own policy adds what its own page needs.
const strictPolicy = (packageOrigin = "'self'") =>
  `default-src 'none'; script-src ${packageOrigin} 'wasm-unsafe-eval'; connect-src ${packageOrigin}`;

// A folder served as a static server serves it, at http://127.0.0.1:PORT/, with the headers
// headersFor(name) gives each file. replaced maps a file name to other bytes (a string or a
// Buffer) or to a status with no body (a number).
async function serveFolder(root, { headersFor = () => ({}), replaced = {} } = {}) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname.slice(1)) || 'index.html';
    const headers = headersFor(name);
    if (name === 'favicon.ico') {
      response.writeHead(204, headers).end(); // the icon browsers ask for by themselves
      return;
    }
    const file = normalize(join(root, name));
    if (typeof replaced[name] === 'number') {
      response.writeHead(replaced[name], headers).end();
      return;
    }
    const type = contentTypes[extname(name)];
    if (Object.hasOwn(replaced, name)) {
      response.writeHead(200, { 'Content-Type': type, ...headers }).end(replaced[name]);
    } else if (file.startsWith(root) && existsSync(file) && statSync(file).isFile() && type) {
      response.writeHead(200, { 'Content-Type': type, ...headers }).end(readFileSync(file));
    } else {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.closeAllConnections() || server.close() };
}

// A page of the scratch site. Its first scripts are files, as a strict policy wants them: one
// keeps every securitypolicyviolation event, one the console's errors for an engine whose driver
// hears none (engines.mjs's problemWatch), and one the element's events.
function hostPage(name, body, { module = '<script type="module" src="node_modules/vellmar/vellmar-water.js"></script>',
  head = '', nonce = null } = {}) {
  writeFileSync(join(host, name), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A site with the water</title>
<script src="watch.js"${nonce ? ` nonce="${nonce}"` : ''}></script>
${head}
${module}
</head><body>
${body}
</body></html>`);
}
const watchScript = `window.violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  window.violations.push(event.violatedDirective + ' ' + event.blockedURI + ' ' + event.sourceFile + ':' + event.lineNumber);
});
(${problemWatch})();`;

const nonce = 'c2l0ZS1ub25jZQ';
const floorPicture = join(scratch, 'floor.png');
const floorMap = `${floorPicture}.floor.dat`;
const skyMap = `${floorPicture}.sky.dat`;
let servers = {};

before(async () => {
  mkdirSync(host);
  const { stdout } = await run('npm', ['pack', '--pack-destination', scratch, '--silent'], { cwd: packageFolder });
  const tarball = join(scratch, stdout.trim().split('\n').at(-1));
  writeFileSync(join(host, 'package.json'), JSON.stringify({ name: 'a-site', private: true, type: 'module' }));
  await run('npm', ['install', '--no-audit', '--no-fund', '--offline', tarball], { cwd: host });
  writeFileSync(floorPicture, encodePng({ width: 200, height: 150, colourType: colourTypes.rgb,
    samples: patternSamples(200, 150, 3) }));
  cpSync(floorPicture, join(host, 'floor.png'));
  await run(mapsTool, ['convert', '--floor', floorPicture, floorMap]);
  await run(mapsTool, ['convert', '--env', floorPicture, skyMap]);
  writeFileSync(join(host, 'watch.js'), watchScript);

  // The site's server, a CDN's (the installed package on another origin, which allows every page
  // by CORS) and the CDN's variants: its converter's program missing, its worker missing, its
  // worker failing once started.
  const cors = () => ({ 'Access-Control-Allow-Origin': '*' });
  servers = {
    cdn: await serveFolder(installed, { headersFor: cors }),
    noConverter: await serveFolder(installed, { headersFor: cors, replaced: { 'vellmar-pictures.wasm': 404 } }),
  };
  // Under a policy, on every file of the site, as a site sends it: a worker's own policy comes
  // with its file. The site's own stylesheet needs style-src 'self', and the icon browsers ask
  // for by themselves img-src 'self'; the element adds nothing.
  const policy = (packageOrigin) => () => ({
    'Content-Security-Policy': `${strictPolicy(packageOrigin)}; style-src 'self'; img-src 'self'` });
  servers.site = await serveFolder(host);
  servers.strict = await serveFolder(host, { headersFor: policy("'self'") });
  servers.strictCdn = await serveFolder(host, { headersFor: policy(`'self' ${servers.cdn.origin}`) });
  // A nonce-based policy with 'strict-dynamic' trusts what the nonced scripts load, and drops
  // 'self' from script-src: the workers need worker-src 'self'.
  servers.nonced = await serveFolder(host, { headersFor: () => ({ 'Content-Security-Policy': `default-src 'none'; `
    + `script-src 'nonce-${nonce}' 'strict-dynamic' 'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; `
    + "style-src 'self'; img-src 'self'" }) });
  const failingWorker = `self.postMessage({ started: true });
self.onmessage = ({ data }) => { if (!data.converter) setTimeout(() => { throw new Error('the worker ran out of memory'); }, 50); };`;
  servers.noWorker = await serveFolder(host, { replaced: { 'node_modules/vellmar/pictureWorker.js': 404 } });
  servers.failingWorker = await serveFolder(host, { replaced: { 'node_modules/vellmar/pictureWorker.js': failingWorker } });

  const water = `<vellmar-water id="a" hold controls style="width: ${size.width}px; height: ${size.height}px"></vellmar-water>`;
  hostPage('own.html', water);
  hostPage('cdn.html', water, { module: `<script type="module" src="${servers.cdn.origin}/vellmar-water.js"></script>` });
  hostPage('noConverter.html', water,
    { module: `<script type="module" src="${servers.noConverter.origin}/vellmar-water.js"></script>` });
  // Under the policy the element's size comes from a stylesheet file, as the site's own would.
  writeFileSync(join(host, 'sized.css'), `body { margin: 0; } vellmar-water { width: ${size.width}px; height: ${size.height}px; }`);
  const sized = '<vellmar-water id="a" hold controls></vellmar-water>';
  hostPage('strict.html', sized, { head: '<link rel="stylesheet" href="sized.css">' });
  hostPage('strictCdn.html', sized, { head: '<link rel="stylesheet" href="sized.css">',
    module: `<script type="module" src="${servers.cdn.origin}/vellmar-water.js"></script>` });
  hostPage('nonced.html', sized, { head: '<link rel="stylesheet" href="sized.css">', nonce,
    module: `<script type="module" src="node_modules/vellmar/vellmar-water.js" nonce="${nonce}"></script>` });
});

after(() => Object.values(servers).forEach((server) => server.close()));

const session = useBrowser();

async function open(address, options = {}) {
  const page = await openPage(session.browser, address, { ...size, waitForWater: false, ...options });
  await page.waitForFunction(() => document.getElementById('a')?.testHooks?.program, { polling: 50, timeout: 120_000 });
  return page;
}

// A map file of the element's program, as base64 from the page: no eval there, which the
// policy forbids.
async function mapOf(page, file) {
  const base64 = await page.evaluate((name) => {
    const bytes = document.getElementById('a').testHooks.program.FS.readFile(name);
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, file);
  return Buffer.from(base64, 'base64');
}

// setPicture with the site's floor.png as a file (floor) and by its address (sky); what each gave.
const takePictures = (page) => page.evaluate(async () => {
  const water = document.getElementById('a');
  const file = new File([await (await fetch('floor.png')).arrayBuffer()], 'floor.png', { type: 'image/png' });
  const said = (promise) => promise.then((result) => `${result.width} x ${result.height} ${result.format}`,
    (error) => `refused: ${error.message}`);
  return Promise.all([said(water.setPicture('floor', file)), said(water.setPicture('sky', 'floor.png'))]);
});

// The water drawn, its pictures taken, as on the site's own origin.
async function assertWaterAndPictures(page, what) {
  const frame = await runFrames(page, 20, 'a');
  assertSamePicture(frame, await nativeFrame({ frames: 20, ...size }), `${what}: frame 20`);
  assert.deepEqual(await takePictures(page), ['200 x 150 PNG', '200 x 150 PNG'], `${what}: both pictures taken`);
  assertSameBytes(await mapOf(page, 'map1.dat'), gunzipSync(readFileSync(floorMap)), `${what}: the floor's map`);
  assertSameBytes(await mapOf(page, 'map2.dat'), gunzipSync(readFileSync(skyMap)), `${what}: the sky's map`);
}

const violations = (page) => page.evaluate(() => window.violations);

describe('where a site puts the element', () => {
  const placements = [
    { name: 'on the site\'s own origin', server: 'site', page: 'own.html' },
    { name: 'from another origin (a CDN, CORS *)', server: 'site', page: 'cdn.html' },
    { name: 'on the site\'s own origin, under the smallest policy', server: 'strict', page: 'strict.html', strict: true },
    { name: 'from another origin, under the smallest policy', server: 'strictCdn', page: 'strictCdn.html', strict: true },
    { name: 'under a nonce-based policy with \'strict-dynamic\'', server: 'nonced', page: 'nonced.html', strict: true },
  ];
  for (const { name, server, page: file, strict } of placements) {
    test(`${name}: the water draws and takes pictures${strict ? ', with nothing refused' : ''}`, async () => {
      const page = await open(`${servers[server].origin}/${file}`);
      await assertWaterAndPictures(page, name);
      // The element's styles hold: the canvas is the element's size, the panel inside it.
      const box = await page.evaluate(() => {
        const water = document.getElementById('a');
        const canvas = water.shadowRoot.getElementById('water').getBoundingClientRect();
        const panel = water.shadowRoot.getElementById('panel').getBoundingClientRect();
        const element = water.getBoundingClientRect();
        return { canvas: [canvas.width, canvas.height],
          panelInside: panel.left >= element.left && panel.right <= element.right && panel.bottom <= element.bottom };
      });
      assert.deepEqual(box, { canvas: [size.width, size.height], panelInside: true });
      assert.deepEqual(await violations(page), [], 'securitypolicyviolation events');
      await assertNoProblems(page);
      await page.close();
    });
  }
});

describe('a converter that cannot start or fails', () => {
  test('a worker that does not start (its file missing): the page converts the pictures itself', async () => {
    const page = await open(`${servers.noWorker.origin}/own.html`);
    await assertWaterAndPictures(page, 'no worker');
    await page.close();
  });

  const failures = [
    { name: 'its program missing (404), from a CDN', server: 'site', page: 'noConverter.html',
      reason: 'the picture converter did not load (vellmar-pictures.wasm: 404 Not Found)' },
    { name: 'its worker failing once started', server: 'failingWorker', page: 'own.html',
      reason: /^the picture worker failed \(.*the worker ran out of memory.*\)$/ },
  ];
  for (const { name, server, page: file, reason } of failures) {
    test(`${name}: the pictures asked for then and later are refused with the reason`, async () => {
      const page = await open(`${servers[server].origin}/${file}`);
      const pending = await takePictures(page);
      const later = await takePictures(page);
      for (const [i, said] of [...pending, ...later].entries()) {
        assert.match(said, /^refused: /, `picture ${i}`);
        const text = said.slice('refused: '.length);
        if (typeof reason === 'string') assert.equal(text, reason, `picture ${i}`);
        else assert.match(text, reason, `picture ${i}`);
      }
      assert.equal(await runFrames(page, 5, 'a').then(({ frames }) => frames), 5, 'the water runs on');
      await page.close();
    });
  }
});

describe('bundled by Vite', () => {
  let served;
  before(async () => {
    mkdirSync(bundled);
    writeFileSync(join(bundled, 'package.json'), JSON.stringify({ name: 'a-bundled-site', private: true, type: 'module' }));
    cpSync(join(host, 'node_modules'), join(bundled, 'node_modules'), { recursive: true });
    writeFileSync(join(bundled, 'main.js'), "import 'vellmar';\n");
    writeFileSync(join(bundled, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A bundled site</title>
<script src="/watch.js"></script>
<script type="module" src="./main.js"></script>
</head><body style="margin: 0">
<vellmar-water id="a" hold controls style="width: ${size.width}px; height: ${size.height}px"></vellmar-water>
</body></html>`);
    mkdirSync(join(bundled, 'public'));
    writeFileSync(join(bundled, 'public', 'watch.js'), watchScript);
    cpSync(floorPicture, join(bundled, 'public', 'floor.png'));
    await run(process.execPath, [join(here, 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--logLevel', 'warn'],
      { cwd: bundled });
    served = await serveFolder(join(bundled, 'dist'));
  });
  after(() => served?.close());

  test('vite build: the water draws and takes pictures, its programs and workers among the built files', async () => {
    const page = await open(`${served.origin}/`);
    await assertWaterAndPictures(page, 'Vite\'s build');
    await assertNoProblems(page);
    await page.close();
  });
});

// The first HTML example of the package README, as a site would paste it.
function readmeExample() {
  const readme = readFileSync(join(packageFolder, 'README.md'), 'utf8');
  const [, example] = /```html\n([\s\S]*?)```/.exec(readme) ?? [];
  assert.ok(example, 'the README has an HTML example');
  return example;
}

// WCAG's relative luminance of an sRGB colour, 0 to 1.
function luminance([r, g, b]) {
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

describe('the package README\'s example', () => {
  test('its words stay clear of the panel and read against the water', async () => {
    writeFileSync(join(host, 'pool.jpg'), readFileSync(floorPicture)); // the browser reads the file as what it is
    hostPage('example.html', readmeExample(), { module: '', head: '<style>body { margin: 0; }</style>' });
    const page = await openPage(session.browser, `${servers.site.origin}/example.html`,
      { width: 800, height: 600, waitForWater: false });
    await page.waitForFunction(() => document.querySelector('vellmar-water')?.testHooks?.frames() >= 5,
      { polling: 100, timeout: 120_000 });
    const layout = await page.evaluate(() => {
      const water = document.querySelector('vellmar-water');
      const words = [...water.children];
      const box = (element) => {
        const { left, top, right, bottom } = element.getBoundingClientRect();
        return { left, top, right, bottom };
      };
      // The words themselves, without the padding that keeps them clear.
      const text = (element) => {
        const range = document.createRange();
        range.selectNodeContents(element);
        return box(range);
      };
      const panel = water.shadowRoot.getElementById('panel');
      const style = getComputedStyle(words[0]);
      const colour = style.color.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
      return { words: words.map(text), panel: panel.hidden ? null : box(panel), colour,
        fontSize: parseFloat(style.fontSize), element: box(water) };
    });
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    assert.ok(layout.panel, 'the example shows the panel');
    for (const words of layout.words) assert.ok(!overlaps(words, layout.panel), `words at ${JSON.stringify(words)} under the panel`);

    // The water behind the words: the element held and its water run again (with its pictures),
    // its frame read back.
    await page.evaluate(() => {
      const water = document.querySelector('vellmar-water');
      water.id = 'example';
      window.runningProgram = water.testHooks.program;
      water.hold = true;
    });
    await newProgram(page, 'runningProgram', 'example');
    const frame = await runFrames(page, 30, 'example');
    const [words] = layout.words;
    let sum = 0;
    let count = 0;
    for (let y = Math.ceil(words.top - layout.element.top); y < Math.floor(words.bottom - layout.element.top); ++y) {
      for (let x = Math.ceil(words.left - layout.element.left); x < Math.floor(words.right - layout.element.left); ++x) {
        const at = (y * frame.width + x) * 3;
        sum += luminance([frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]]);
        ++count;
      }
    }
    const behind = sum / count;
    // WCAG's least contrast for large text (24 CSS pixels and more), over a floor as bright and
    // busy as the test's pattern; the example's shadow helps further where the floor is brightest.
    assert.ok(layout.fontSize >= 24, `the words are large text: ${layout.fontSize}px`);
    const contrast = (luminance(layout.colour) + 0.05) / (behind + 0.05);
    assert.ok(contrast >= 3, `the words' colour ${layout.colour} against the water's mean luminance ${behind.toFixed(3)}: `
      + `a contrast of ${contrast.toFixed(2)}, where 3 reads`);
    await page.close();
  });
});
