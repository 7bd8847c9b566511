// The site as deployed, through its service worker: a new version arrives on the next visit though
// its files carry old dates or a max-age (the browser's HTTP cache would answer for the server); a
// deployment the network gives broken (a file missing, a request dropped, a file of the version
// before) leaves the visitor the last whole version; pages open at once keep the version each was
// given, and a version no page uses goes. Each test serves its own origin, so each starts with
// no service worker and no cache, and deploys copies of the built site: version A as built,
// later ones with their page, program and program's module marked (the module by a custom
// section, which changes no code) and their site-version.json listing them.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, describe, test } from 'node:test';

import { problemWatch } from './engines.mjs';
import { assertNoProblems, contentTypes, openPage, runFrames, site, useBrowser } from './harness.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'vellmar-deployment-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const session = useBrowser();

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A WebAssembly custom section named vellmar-test holding text: appended, it changes no code.
function customSection(text) {
  const name = Buffer.from('vellmar-test');
  const body = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(text)]);
  assert.ok(body.length < 128, 'one byte of length');
  return Buffer.concat([Buffer.from([0, body.length]), body]);
}

// The built site as version A, or marked as version `letter` (its page, program and module), with
// its list of files. One folder a version.
function version(letter) {
  const folder = join(scratch, `version-${letter}-${Math.random().toString(36).slice(2)}`);
  cpSync(site, folder, { recursive: true });
  if (letter === 'A') return folder;
  const list = JSON.parse(readFileSync(join(folder, 'site-version.json'), 'utf8'));
  const marked = {
    'index.html': readFileSync(join(folder, 'index.html'), 'utf8')
      .replace('<head>', `<head>\n  <meta name="deployment" content="${letter}">`),
    'vellmar.js': `${readFileSync(join(folder, 'vellmar.js'), 'utf8')}\nglobalThis.vellmarDeployment = '${letter}';\n`,
    'vellmar.wasm': Buffer.concat([readFileSync(join(folder, 'vellmar.wasm')), customSection(`deployment=${letter}`)]),
  };
  for (const [name, contents] of Object.entries(marked)) {
    writeFileSync(join(folder, name), contents);
    list.files[name] = sha256(Buffer.from(contents));
  }
  list.version = `${list.version}-${letter}`;
  writeFileSync(join(folder, 'site-version.json'), JSON.stringify(list));
  return folder;
}

// The deployed site as a static server serves it: every file dated with its deployment's date
// (Last-Modified, and 304 to a request that has it already) and with the deployment's
// Cache-Control, if any. broken: file name -> 404, 'drop' (the connection closed before an
// answer, each time: the browser itself asks again once) or the bytes served instead.
async function deploymentServer() {
  let deployed = null;
  const served = [];
  const server = createServer((request, response) => {
    const { folder, date, cacheControl, broken } = deployed;
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname.slice(1)) || 'index.html';
    served.push(name);
    const fault = broken[name];
    if (fault === 'drop') {
      request.socket.destroy();
      return;
    }
    const file = normalize(join(folder, name));
    const type = contentTypes[extname(name)];
    if (fault === 404 || !file.startsWith(folder) || !existsSync(file) || !statSync(file).isFile() || !type) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Last-Modified': date.toUTCString(), ...(cacheControl ? { 'Cache-Control': cacheControl } : {}) };
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    if (fault === undefined && since >= date.getTime()) {
      response.writeHead(304, headers).end();
      return;
    }
    const bytes = fault ?? readFileSync(file);
    if (name.endsWith('.html') && session.engine.injectProblemWatch) {
      response.writeHead(200, { 'Content-Type': type, ...headers })
        .end(bytes.toString().replace('<head>', `<head><script>(${problemWatch})();</script>`));
      return;
    }
    response.writeHead(200, { 'Content-Type': type, ...headers }).end(bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    deploy: (folder, { date, cacheControl = null, broken = {} }) => { deployed = { folder, date, cacheControl, broken }; },
    served,
    close: () => {
      server.closeAllConnections();
      server.close();
    },
  };
}

const aDate = new Date('2001-03-04T05:06:07Z');
const bDate = new Date('2002-03-04T05:06:07Z');

// What the page was given: its own file's mark, its program's and its program's module's.
const versionOf = (page) => page.evaluate(async () => {
  const module = new Uint8Array(await (await fetch('vellmar.wasm')).arrayBuffer());
  const mark = /deployment=(\w)$/.exec(new TextDecoder().decode(module.subarray(-20)));
  return {
    page: document.querySelector('meta[name="deployment"]')?.content ?? 'A',
    program: globalThis.vellmarDeployment ?? 'A',
    module: mark?.[1] ?? 'A',
  };
});
const whole = (letter) => ({ page: letter, program: letter, module: letter });

// A visit: the page opened and its water run, and what version it shows. Each visit has an
// address of its own: WebKit answers a navigation to an address the same web process has just
// shown from its memory cache, asking no service worker, and a visit here stands for a
// visitor's later one.
let visits = 0;
async function visit(server) {
  const page = await openPage(session.browser, server.address, { query: `?hold&visit=${++visits}`, width: 320,
    height: 240 });
  assert.equal((await runFrames(page, 3)).frames, 3, 'the water runs');
  return { page, version: await versionOf(page) };
}

// The first visit: the service worker keeps the version and serves the page from then on.
async function firstVisit(server) {
  const { page, version: shown } = await visit(server);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 100, timeout: 60_000 });
  return { page, version: shown };
}

describe('a new version', () => {
  const datings = [
    { name: 'files with old dates and no Cache-Control', cacheControl: null },
    { name: 'files with old dates and a max-age of a day', cacheControl: 'max-age=86400' },
  ];
  for (const { name, cacheControl } of datings) {
    test(`${name}: the next visit gets it whole`, async () => {
      const server = await deploymentServer();
      try {
        server.deploy(version('A'), { date: aDate, cacheControl });
        const first = await firstVisit(server);
        assert.deepEqual(first.version, whole('A'));
        await first.page.close();
        // Again, so that the browser's HTTP cache holds every file of A as fresh.
        const again = await visit(server);
        assert.deepEqual(again.version, whole('A'));
        await again.page.close();

        server.deploy(version('B'), { date: bDate, cacheControl });
        const next = await visit(server);
        assert.deepEqual(next.version, whole('B'), 'the visit after the deployment');
        await assertNoProblems(next.page);
        await next.page.close();
      } finally {
        server.close();
      }
    });
  }
});

describe('a broken deployment', () => {
  const breakages = [
    { name: 'its program\'s module missing (404)', broken: () => ({ 'vellmar.wasm': 404 }) },
    { name: 'the requests for its program dropped', broken: () => ({ 'vellmar.js': 'drop' }) },
    { name: 'its program\'s module still version A\'s (a cache in the way)',
      broken: (a) => ({ 'vellmar.wasm': readFileSync(join(a, 'vellmar.wasm')) }) },
  ];
  for (const { name, broken } of breakages) {
    test(`${name}: the visit gets the last whole version, and the next one the new version once whole`, async () => {
      const server = await deploymentServer();
      try {
        const a = version('A');
        server.deploy(a, { date: aDate });
        const first = await firstVisit(server);
        await first.page.close();

        const b = version('B');
        server.deploy(b, { date: bDate, broken: broken(a) });
        const during = await visit(server);
        assert.deepEqual(during.version, whole('A'), 'the visit to the broken deployment');
        await assertNoProblems(during.page);
        await during.page.close();

        server.deploy(b, { date: bDate });
        const mended = await visit(server);
        assert.deepEqual(mended.version, whole('B'), 'the visit once the deployment is whole');
        await assertNoProblems(mended.page);
        await mended.page.close();
      } finally {
        server.close();
      }
    });
  }
});

describe('pages open across a deployment', () => {
  test('each keeps its own version, and the version no page uses goes', async () => {
    const server = await deploymentServer();
    try {
      server.deploy(version('A'), { date: aDate });
      const older = await firstVisit(server);
      server.deploy(version('B'), { date: bDate });
      const newer = await visit(server);
      assert.deepEqual(newer.version, whole('B'), 'the page opened after the deployment');
      assert.deepEqual(await versionOf(older.page), whole('A'), 'the page open since before it');
      await older.page.close();
      await newer.page.close();

      const last = await visit(server);
      assert.deepEqual(last.version, whole('B'));
      // The worker's clean-up follows the visit.
      await last.page.waitForFunction(async () => (await caches.keys()).filter((name) => name.startsWith('vellmar-site-'))
        .length === 1, { polling: 200, timeout: 30_000 });
      await assertNoProblems(last.page);
      await last.page.close();
    } finally {
      server.close();
    }
  });
});
