// The element on a site as web developers put it there, from the package installed into a
// scratch site: more elements than the browser gives WebGL contexts, at once and down a long
// page; a context the browser takes while the water starts, or for the site's own WebGL; the
// floor's and the sky's attributes in either order; properties set before the module defines the
// element; values it does not take; a start that fails; the console left to the site; the state
// a late listener reads; and the maps folder under the pictures' rules and a map's size.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { gunzipSync } from 'node:zlib';

import {
  assertDifferentPicture, assertNoProblems, assertSameBytes, assertSamePicture, bytesFromPage, defaultMaps, inWater,
  nativeFrame, openPage, runFrames, useBrowser,
} from './harness.mjs';
import { colourTypes, encodePng, patternSamples } from './pictureFiles.mjs';
import { contextCount, heardEvents, makeScratchSite, run, writeHostPage } from './scratchSite.mjs';

const mapsTool = process.env.VELLMAR_MAPS;
const site = await makeScratchSite('vellmar-site-');
const { scratch, host } = site;
after(() => site.remove());

const size = { width: 320, height: 240 };
const sized = `vellmar-water { width: ${size.width}px; height: ${size.height}px; }`;
const hostPage = (name, body, options = {}) => writeHostPage(host, name, body, { style: sized, ...options });

// The browser's limit that the elements keep within (Chromium's and WebKit's own).
const pageContexts = 16;
const many = 20;
const manyIds = Array.from({ length: many }, (_, i) => `w${i}`);
const tallIds = Array.from({ length: 24 }, (_, i) => `t${i}`);
// A viewport with room for all of them side by side, five to a row.
const grid = { width: 5 * size.width, height: 4 * size.height };

// The first WebGL context the page makes is lost as soon as it is made, as a browser takes one
// when a page has one too many; window.lostAtStart restores it.
const loseFirstContext = `<script>
  const makeContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = makeContext.apply(this, args);
    if (context && /webgl/.test(args[0]) && !window.lostAtStart) {
      window.lostAtStart = context.getExtension('WEBGL_lose_context');
      window.lostAtStart.loseContext();
    }
    return context;
  };
</script>`;

before(async () => {
  writeFileSync(join(host, 'floor.png'), encodePng({ width: 200, height: 150, colourType: colourTypes.rgb,
    samples: patternSamples(200, 150, 3) }));
  writeFileSync(join(host, 'sky.png'), encodePng({ width: 120, height: 80, colourType: colourTypes.rgba,
    samples: patternSamples(120, 80, 4) }));
  hostPage('many.html', manyIds.map((id) => `<vellmar-water id="${id}" hold></vellmar-water>`).join('\n'), {
    head: contextCount, style: `vellmar-water { display: inline-block; ${sized.slice(sized.indexOf('{') + 1)}`,
  });
  hostPage('tall.html', tallIds.map((id) => `<vellmar-water id="${id}"></vellmar-water>`).join('\n'), {
    head: contextCount, style: 'vellmar-water { height: 100vh; }',
  });
  hostPage('sixteen.html', manyIds.slice(0, pageContexts).map((id) => `<vellmar-water id="${id}" hold></vellmar-water>`)
    .join('\n'), { head: contextCount, style: `vellmar-water { display: inline-block; ${sized.slice(sized.indexOf('{') + 1)}` });
  hostPage('lostAtStart.html', '<vellmar-water id="a" hold></vellmar-water>', { head: loseFirstContext });
  hostPage('order.html', `<vellmar-water id="a" hold sky="sky.png" sky-strength="0.1"></vellmar-water>
<vellmar-water id="b" hold sky-strength="0.1" sky="sky.png"></vellmar-water>`);
  hostPage('early.html', `<vellmar-water id="a"></vellmar-water>
<script>
  const early = document.getElementById('a');
  early.hold = true;
  early.floor = 'floor.png';
  early.rate = 0.001;
  early.controls = 'open';
  window.define = () => import('./node_modules/vellmar/vellmar-water.js');
</script>`, { module: '' });
  hostPage('bad.html', '<vellmar-water id="a" hold controls rate="abc" passes="7" sky-strength="-1" interactive="mouse" floor=""></vellmar-water>');
  hostPage('one.html', '<vellmar-water id="a" hold></vellmar-water>');
  hostPage('logged.html', '<vellmar-water id="a" hold log></vellmar-water>');
  // The maps as vellmar-maps generate writes them and unpacked, the largest a map file is.
  mkdirSync(join(host, 'unpacked'));
  for (const name of ['map1.dat', 'map2.dat']) {
    writeFileSync(join(host, 'unpacked', name), gunzipSync(readFileSync(join(defaultMaps, name))));
  }
});

// /missing/ is the site with no vellmar.wasm: the program cannot load.
const session = useBrowser({ missing: { 'node_modules/vellmar/vellmar.wasm': join(scratch, 'no-such-file.wasm') } },
  {}, { root: host });

// Opens a page of the scratch site once the element is defined (WebKit's driver may hand the
// page over before its module has run).
async function open(name, options = {}) {
  const page = await openPage(session.browser, `${session.address}${name}`, { ...size, waitForWater: false, ...options });
  await page.waitForFunction(() => customElements.get('vellmar-water') !== undefined, { polling: 50 });
  return page;
}

const stateOf = (page, id) => page.evaluate((element) => document.getElementById(element).state, id);
const heardOf = async (page, type) => (await heardEvents(page)).filter((event) => event.type === type);

// What an element says over its water: the notice (it waits) or the overlay (it stopped), with
// whether each is in view.
const saidOver = (page, id) => page.evaluate((element) => {
  const root = document.getElementById(element).shadowRoot;
  const shown = (node) => node.checkVisibility();
  const notice = root.getElementById('notice');
  const stopped = root.getElementById('stopped');
  return { notice: shown(notice) ? notice.textContent : null,
    stopped: shown(stopped) ? root.getElementById('stopped-text').textContent : null,
    restart: shown(root.getElementById('restart')) };
}, id);

// The browser's own lines for a context it took back, which the elements must never cause.
const contextWarnings = async (page) => (await page.warnings()).filter((line) => /WebGL contexts/i.test(line)
  && !line.startsWith('<vellmar-water'));

describe('more elements than the browser gives contexts', () => {
  test(`${many} added at once: ${pageContexts} draw, the others say why over the water and by vellmar-error, `
    + 'and start once others are removed', async () => {
    const page = await open('many.html', grid);
    await page.waitForFunction((count) => window.heard.filter(({ type }) => /ready|error/.test(type)).length >= count,
      { polling: 100, timeout: 240_000 }, many);
    const states = await Promise.all(manyIds.map((id) => stateOf(page, id)));
    const drawing = manyIds.filter((id, i) => states[i] === 'running');
    const waiting = manyIds.filter((id, i) => states[i] === 'waiting');
    console.log(JSON.stringify(await heardEvents(page)));
    assert.equal(drawing.length, pageContexts, `states: ${states.join(' ')}`);
    assert.equal(waiting.length, many - pageContexts);
    assert.deepEqual((await heardOf(page, 'vellmar-ready')).map(({ id }) => id).sort(), [...drawing].sort());
    const errors = await heardOf(page, 'vellmar-error');
    assert.deepEqual(errors.map(({ id }) => id).sort(), [...waiting].sort());
    assert.equal(await page.evaluate(() => window.liveContexts()), pageContexts);
    for (const { id, detail } of errors) {
      assert.equal(detail.reason, 'context');
      assert.match(detail.message, new RegExp(`as many waters as the browser gives it GPU drawing contexts \\(${pageContexts}\\)`));
      assert.deepEqual(await saidOver(page, id), { notice: detail.message, stopped: null, restart: false }, id);
      assert.deepEqual(await page.evaluate((element) => document.getElementById(element).error, id), detail);
    }
    const first = await nativeFrame({ frames: 1, ...size });
    for (const id of drawing) assertSamePicture(await runFrames(page, 1, id), first, `${id}'s first frame`);
    const warnings = (await page.warnings()).filter((line) => line.startsWith('<vellmar-water'));
    assert.equal(warnings.length, 1, `one console warning for the page: ${warnings.join(' | ')}`);

    // Four that draw are removed: the four that wait take their contexts.
    await page.evaluate((gone) => gone.forEach((id) => document.getElementById(id).remove()), drawing.slice(0, 4));
    await page.waitForFunction((ids) => ids.every((id) => document.getElementById(id).state === 'running'),
      { polling: 100, timeout: 120_000 }, waiting);
    for (const id of waiting) {
      assert.deepEqual(await saidOver(page, id), { notice: null, stopped: null, restart: false }, id);
      assertSamePicture(await runFrames(page, 1, id), first, `${id}'s first frame once it has a context`);
    }
    assert.equal(await page.evaluate(() => window.liveContexts()), pageContexts);
    assert.deepEqual(await heardOf(page, 'vellmar-contextlost'), [], 'the browser took no context back');
    assert.deepEqual(await contextWarnings(page), []);
    await assertNoProblems(page);
    await page.close();
  });

  test(`down a page of ${tallIds.length}, each draws once scrolled into view, within ${pageContexts} live contexts`,
    async () => {
      const page = await open('tall.html', { width: 640, height: 400 });
      let mostLive = 0;
      const visit = async (index) => {
        await page.evaluate((i) => scrollTo(0, i * innerHeight), index);
        // Drawn in view: its first frame and more, so it runs there.
        await page.waitForFunction((id) => {
          const water = document.getElementById(id);
          return water.state === 'running' && water.testHooks.frames() >= 2;
        }, { polling: 100, timeout: 120_000 }, tallIds[index]);
        mostLive = Math.max(mostLive, await page.evaluate(() => window.liveContexts()));
      };
      for (let i = 0; i < tallIds.length; ++i) await visit(i);
      assert.equal(await stateOf(page, tallIds[0]), 'waiting', 'far out of view, the first gave its context back');
      assert.equal(await page.evaluate((id) => document.getElementById(id).error, tallIds[0]), null);
      await visit(0);
      assert.ok(mostLive <= pageContexts, `${mostLive} live contexts at most`);
      const ready = (await heardOf(page, 'vellmar-ready')).filter(({ id }) => id === tallIds[0]);
      assert.equal(ready.length, 2, 'the first drew again on its way back into view');
      assert.deepEqual((await heardEvents(page)).filter(({ type }) => type !== 'vellmar-ready'), [],
        'no error and no lost context: a context was always found far out of view');
      assert.deepEqual(await contextWarnings(page), []);
      await assertNoProblems(page);
      await page.close();
    });
});

describe('a context the browser takes', () => {
  test('while the program starts: the element says so over the water, fires vellmar-contextlost, and starts once restored',
    async () => {
      const page = await open('lostAtStart.html');
      await page.waitForFunction(() => window.heard.length > 0, { polling: 50, timeout: 60_000 });
      await page.waitForFunction(() => document.getElementById('a').state === 'waiting', { polling: 50 });
      assert.deepEqual((await heardEvents(page)).map(({ type }) => type), ['vellmar-contextlost']);
      const said = await saidOver(page, 'a');
      assert.match(said.notice ?? '', /dropped the water's GPU drawing context/);
      assert.equal(said.stopped, null);
      assert.equal((await page.evaluate(() => document.getElementById('a').error)).reason, 'context');
      await page.evaluate(() => window.lostAtStart.restoreContext());
      await page.waitForFunction(() => window.heard.some(({ type }) => type === 'vellmar-contextrestored'), { polling: 50 });
      assert.deepEqual((await heardEvents(page)).map(({ type }) => type),
        ['vellmar-contextlost', 'vellmar-ready', 'vellmar-contextrestored']);
      assert.deepEqual(await saidOver(page, 'a'), { notice: null, stopped: null, restart: false });
      assertSamePicture(await runFrames(page, 10, 'a'), await nativeFrame({ frames: 10, ...size }), 'frame 10');
      await assertNoProblems(page);
      await page.close();
    });

  test('for the site\'s own WebGL: the element whose context it took says so, takes none back by force, and starts '
    + 'again once another element is removed', async (t) => {
    if (session.engine.name === 'firefox') {
      t.skip('Firefox ESR keeps more than sixteen live contexts for a page: it takes none back here');
      return;
    }
    const page = await open('sixteen.html', grid);
    const ids = manyIds.slice(0, pageContexts);
    await page.waitForFunction((count) => window.heard.filter(({ type }) => type === 'vellmar-ready').length === count,
      { polling: 100, timeout: 240_000 }, pageContexts);
    await page.evaluate(() => {
      window.own = document.createElement('canvas').getContext('webgl');
    });
    await page.waitForFunction(() => window.heard.some(({ type }) => type === 'vellmar-contextlost'), { polling: 50 });
    const [{ id: lost }] = await heardOf(page, 'vellmar-contextlost');
    assert.equal(await stateOf(page, lost), 'waiting');
    assert.match((await saidOver(page, lost)).notice ?? '', /dropped the water's GPU drawing context/);
    await sleep(1000); // long enough for a water that would take a context back to have made one
    assert.equal(await page.evaluate(() => window.own.isContextLost()), false, 'the site keeps its own context');
    assert.equal((await heardOf(page, 'vellmar-contextlost')).length, 1, 'no other element lost its context');
    assert.equal(await stateOf(page, lost), 'waiting');

    const gone = ids.find((id) => id !== lost);
    await page.evaluate((id) => document.getElementById(id).remove(), gone);
    await page.waitForFunction((id) => document.getElementById(id).state === 'running', { polling: 50, timeout: 60_000 }, lost);
    assert.equal((await heardOf(page, 'vellmar-contextrestored')).map(({ id }) => id).join(), lost);
    assert.equal(await page.evaluate(() => window.own.isContextLost()), false, 'the site still keeps its own context');
    assert.deepEqual(await saidOver(page, lost), { notice: null, stopped: null, restart: false });
    assertSamePicture(await runFrames(page, 1, lost), await nativeFrame({ frames: 1, ...size }),
      'its first frame again');
    await assertNoProblems(page);
    await page.close();
  });
});

// The sky as vellmar-maps convert makes it, unpacked as the page holds it.
async function nativeSky(alpha) {
  const output = join(scratch, `sky-${alpha ?? 'own'}.dat`);
  await run(mapsTool, ['convert', '--env', ...(alpha ? ['--alpha', alpha] : []), join(host, 'sky.png'), output]);
  return gunzipSync(readFileSync(output));
}

const mapOf = (page, id, file) => bytesFromPage(page,
  ([element, name]) => document.getElementById(element).testHooks.program.FS.readFile(name), [id, file]);

describe('the sky and its strength', () => {
  test('in either order, in the tag or from a script, the strength holds for the sky', async () => {
    const page = await open('order.html', { width: 700, height: 520 });
    await page.evaluate(async () => {
      const picture = await (await fetch('sky.png')).blob();
      for (const id of ['c', 'd']) {
        const water = document.createElement('vellmar-water');
        water.id = id;
        water.hold = true;
        document.body.append(water);
      }
      const c = document.getElementById('c');
      c.sky = 'sky.png';
      c.skyStrength = 0.1;
      const d = document.getElementById('d');
      d.setPicture('sky', picture);
      d.skyStrength = '0.1';
    });
    const ids = ['a', 'b', 'c', 'd'];
    await page.waitForFunction((all) => all.every((id) => document.getElementById(id).pictures.sky?.status === 'shown'
      && document.getElementById(id).testHooks.program), { polling: 100, timeout: 120_000 }, ids);
    const expected = await nativeSky('0.1');
    assert.notDeepEqual(expected, await nativeSky(null), 'the strength changes the map');
    for (const id of ids) assertSameBytes(await mapOf(page, id, 'map2.dat'), expected, `${id}'s sky`);
    await assertNoProblems(page);
    await page.close();
  });
});

describe('properties set before the module defines the element', () => {
  test('are taken over when it is defined, and later ones are not hidden', async () => {
    const page = await openPage(session.browser, `${session.address}early.html`, { ...size, waitForWater: false });
    await page.waitForFunction(() => typeof window.define === 'function', { polling: 50 });
    await page.evaluate(() => window.define());
    await page.waitForFunction(() => document.getElementById('a').pictures.floor?.status === 'shown'
      && document.getElementById('a').state === 'running', { polling: 50, timeout: 60_000 });
    const early = await page.evaluate(() => {
      const water = document.getElementById('a');
      return { own: ['hold', 'floor', 'rate', 'controls'].filter((name) => Object.hasOwn(water, name)),
        attributes: ['hold', 'floor', 'rate', 'controls'].map((name) => water.getAttribute(name)),
        rate: water.rate, panel: !water.shadowRoot.getElementById('panel').hidden,
        line: water.shadowRoot.getElementById('rate-status').textContent };
    });
    assert.deepEqual(early, { own: [], attributes: ['', 'floor.png', '0.001', 'open'], rate: '0.001', panel: true,
      line: 'fixed simulation rate: 0.001 steps per second' });
    // The same water set up after the definition draws the same.
    await page.evaluate(() => {
      const water = document.createElement('vellmar-water');
      water.id = 'b';
      Object.assign(water, { hold: true, floor: 'floor.png', rate: 0.001 });
      document.body.append(water);
    });
    await page.waitForFunction(() => document.getElementById('b').pictures.floor?.status === 'shown'
      && document.getElementById('b').state === 'running', { polling: 50, timeout: 60_000 });
    const [a, b] = [await runFrames(page, 10, 'a'), await runFrames(page, 10, 'b')];
    assertSamePicture(a, b, 'frame 10 against an element set up once defined');
    assertDifferentPicture(a, await nativeFrame({ frames: 10, ...size, extra: ['--rate', '0.001'] }), 'the floor is taken');
    await page.evaluate(() => { document.getElementById('a').rate = null; });
    assert.equal(await page.evaluate(() => document.getElementById('a').hasAttribute('rate')), false,
      'a later set reaches the element');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('values the element does not take', () => {
  test('are named in one console warning each, and the water takes what it would; no picture is the water\'s own', async () => {
    const page = await open('bad.html');
    await page.waitForFunction(() => document.getElementById('a').state === 'running', { polling: 50, timeout: 60_000 });
    const named = async () => (await page.warnings()).filter((line) => line.startsWith('<vellmar-water id="a">'));
    const rateLine = await page.$eval(inWater('#rate-status'), (line) => line.textContent);
    assert.match(rateLine, /^rate: .*'abc'; the water takes one step per frame$/);
    assert.deepEqual((await named()).sort(), [
      '<vellmar-water id="a"> interactive="mouse": not one of pointer, none; taken as pointer',
      '<vellmar-water id="a"> passes="7": not one of 1, 2; taken as 1',
      `<vellmar-water id="a"> rate="abc": ${rateLine}`,
      '<vellmar-water id="a"> sky-strength="-1": the reflection strength must be one number from 0 to 1, got \'-1\'',
    ]);
    assertSamePicture(await runFrames(page, 10, 'a'), await nativeFrame({ frames: 10, ...size }), 'frame 10, as by default');
    // The same values again say nothing more; a new one is named.
    await page.evaluate(() => document.getElementById('a').restart());
    await page.waitForFunction(() => document.getElementById('a').state === 'running', { polling: 50 });
    assert.equal((await named()).length, 4);
    await page.evaluate(() => { document.getElementById('a').rate = 'fast'; });
    assert.equal((await named()).filter((line) => line.includes('rate="fast"')).length, 1);

    const taken = await page.evaluate(async () => {
      const water = document.getElementById('a');
      const none = await water.setPicture('floor', null);
      const empty = await water.setPicture('sky', '');
      const fetched = performance.getEntriesByType('resource').map(({ name }) => new URL(name).pathname);
      return { none, empty, pictures: water.pictures, fetched: fetched.filter((path) => /\/(bad\.html|null|)$/.test(path)) };
    });
    assert.deepEqual(taken, { none: null, empty: null, pictures: { floor: null, sky: null }, fetched: [] });
    await assertNoProblems(page);
    await page.close();
  });
});

describe('a start that fails', () => {
  test('with no vellmar.wasm: said over the water, in one console error line and by vellmar-error; the state says so',
    async () => {
      const page = await openPage(session.browser, `${session.address}missing/one.html`, { ...size, waitForWater: false });
      await page.waitForFunction(() => window.heard.length > 0, { polling: 50, timeout: 60_000 });
      const message = 'The water cannot start: vellmar.wasm: 404 Not Found';
      assert.deepEqual(await heardEvents(page), [{ type: 'vellmar-error', id: 'a', detail: { reason: 'program', message } }]);
      assert.deepEqual(await saidOver(page, 'a'), { notice: null, stopped: message, restart: false });
      assert.deepEqual(await page.evaluate(() => [document.getElementById('a').state, document.getElementById('a').error]),
        ['failed', { reason: 'program', message }]);
      // The browser names the missing file in its own words (a failed request, a 404); the element
      // adds one line.
      const problems = (await page.problems()).filter((line) => line.includes('<vellmar-water')
        || !/vellmar\.wasm|Failed to load resource/.test(line));
      assert.deepEqual(problems, [`console: <vellmar-water id="a">: ${message}`]);
      await page.close();
    });
});

describe('the site\'s console', () => {
  test('holds none of the program\'s lines and no notes of the emulation; with log, the report is there too', async () => {
    for (const [name, logged] of [['one.html', false], ['logged.html', true]]) {
      const page = await open(name);
      await page.waitForFunction(() => document.getElementById('a').state === 'running', { polling: 50, timeout: 60_000 });
      await runFrames(page, 2, 'a');
      await page.waitForFunction(() => document.getElementById('a').shadowRoot.getElementById('report').textContent !== '',
        { polling: 50 });
      await sleep(100); // the printed lines go out a task after the start
      const report = await page.$eval(inWater('#report'), (element) => element.textContent);
      const logs = await page.logs();
      const warnings = await page.warnings();
      assert.deepEqual(warnings.filter((line) => /emscripten|TODO/i.test(line)), [], `${name}: the emulation's notes`);
      if (logged) {
        assert.equal(logs.length, 1, `${name}: the report as one message`);
        assert.equal(logs[0].trim(), report.trim(), `${name}: the console has the panel's report`); // the panel drops blank lines above the banner
      } else {
        assert.deepEqual(logs, [], `${name}: nothing logged`);
        assert.deepEqual(warnings, [], `${name}: nothing warned`);
      }
      await assertNoProblems(page);
      await page.close();
    }
  });
});

describe('the state', () => {
  test('tells a page that listens late what it missed: the state, why, and what became of each picture', async () => {
    const page = await open('one.html');
    const seen = await page.evaluate(async () => {
      const states = [];
      const water = document.createElement('vellmar-water');
      water.hold = true;
      states.push(water.state);
      water.floor = 'missing.png';
      const heard = ['vellmar-ready', 'vellmar-error'].map((type) => new Promise((resolve) => {
        water.addEventListener(type, resolve, { once: true });
      }));
      document.body.append(water);
      states.push(water.state);
      await Promise.all(heard);
      await new Promise((resolve) => setTimeout(resolve)); // a listener that comes later
      states.push(water.state);
      water.pause();
      states.push(water.state);
      water.play();
      const pictures = water.pictures;
      water.remove();
      await new Promise((resolve) => setTimeout(resolve));
      states.push(water.state);
      return { states, pictures, error: water.error };
    });
    assert.deepEqual(seen, { states: ['idle', 'starting', 'running', 'paused', 'idle'],
      pictures: { floor: { name: 'missing.png', status: 'refused', problem: '404 Not Found' }, sky: null }, error: null });
    await page.close();
  });
});

// Another origin than the site's, as a CDN of maps would be: /maps/ holds vellmar-maps generate's
// maps and lets any page read them (CORS); /endless/ sends a map1.dat that never ends, counting
// what it sent. It counts every request.
const other = { requests: [], endless: [] };
before(async () => {
  const maps = Object.fromEntries(['map1.dat', 'map2.dat'].map((name) => [name, readFileSync(join(defaultMaps, name))]));
  other.server = createServer((request, response) => {
    other.requests.push(request.url);
    // The connection closes after each answer: WebKitGTK's network process reads a kept-alive
    // one to its end, whatever the page does, to use the connection again.
    const headers = { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'application/octet-stream', Connection: 'close' };
    const [, folder, name] = /^\/([^/]+)\/([^/]+)$/.exec(request.url) ?? [];
    if (folder === 'maps' && maps[name]) {
      response.writeHead(200, headers).end(maps[name]);
    } else if (folder === 'endless' && maps[name]) {
      // 64 KiB each 10 ms: a page that let go at a map's size has had seconds to say so before
      // the file ends anyway at 64 MiB.
      response.writeHead(200, headers);
      const chunk = Buffer.alloc(1 << 16, 0x55);
      const limit = 64 << 20;
      const file = { sent: 0, closed: false };
      other.endless.push(file);
      response.on('close', () => { file.closed = true; });
      const send = () => {
        if (response.destroyed) return;
        if (file.sent >= limit) {
          response.end();
          return;
        }
        file.sent += chunk.length;
        response.write(chunk);
        setTimeout(send, 10);
      };
      send();
    } else {
      response.writeHead(404, headers).end();
    }
  });
  await new Promise((resolve) => other.server.listen(0, '127.0.0.1', resolve));
  other.origin = `http://127.0.0.1:${other.server.address().port}`;
});
after(() => {
  other.server?.closeAllConnections();
  other.server?.close();
});

// An element with the given maps folder on one.html, the page listing origins for pictures (and
// maps) where told; resolves with what it heard once it is ready or has failed.
const withMaps = (page, maps, listed = '') => page.evaluate((folder, origins) => {
  if (origins) {
    const meta = document.createElement('meta');
    meta.name = 'vellmar-picture-origins';
    meta.content = origins;
    document.head.append(meta);
  }
  const water = document.createElement('vellmar-water');
  water.id = 'm';
  water.hold = true;
  water.maps = folder;
  document.body.append(water);
  return new Promise((resolve) => {
    water.addEventListener('vellmar-ready', () => resolve({ state: water.state }), { once: true });
    water.addEventListener('vellmar-error', ({ detail }) => resolve({ state: water.state, detail }), { once: true });
  });
}, maps, listed);

describe('the maps attribute', () => {
  test('takes maps from the page\'s origin, unpacked too (the largest a map file is), as vellmar-render draws them',
    async () => {
      const page = await open('one.html');
      assert.deepEqual(await withMaps(page, 'unpacked/'), { state: 'running' });
      assertSamePicture(await runFrames(page, 10, 'm'), await nativeFrame({ frames: 10, ...size }), 'frame 10');
      await assertNoProblems(page);
      await page.close();
    });

  test('refuses another origin the page does not list, and data: addresses, without asking for them', async () => {
    const page = await open('one.html');
    const refused = await withMaps(page, `${other.origin}/maps/`);
    assert.equal(refused.state, 'failed');
    assert.equal(refused.detail.reason, 'maps');
    assert.match(refused.detail.message, new RegExp(`^The water cannot start: ${other.origin}/maps/map1\\.dat: refused: `
      + `the page takes maps from its own origin and from those listed in its vellmar-picture-origins, not from ${other.origin}$`));
    assert.deepEqual(await saidOver(page, 'm'), { notice: null, stopped: refused.detail.message, restart: false });
    await page.evaluate(() => document.getElementById('m').remove());
    const data = await withMaps(page, 'data:application/octet-stream;base64,AAAA');
    assert.equal(data.detail.message, 'The water cannot start: map1.dat: only http and https addresses are taken');
    assert.deepEqual(other.requests, [], 'nothing was asked of the other origin');
    await page.close();
  });

  test('takes a listed origin that allows the page by CORS, and reads no more of a file than a map can be', async () => {
    const page = await open('one.html');
    assert.deepEqual(await withMaps(page, `${other.origin}/maps`, other.origin), { state: 'running' });
    assertSamePicture(await runFrames(page, 10, 'm'), await nativeFrame({ frames: 10, ...size }), 'frame 10');
    await page.evaluate(() => document.getElementById('m').remove());
    const endless = await withMaps(page, `${other.origin}/endless/`);
    assert.equal(endless.detail.reason, 'maps');
    assert.match(endless.detail.message, /endless\/map[12]\.dat: larger than a map file \(at most \d+ bytes\)$/);
    const letGo = () => other.endless.length === 2 && other.endless.every(({ closed }) => closed);
    for (let waited = 0; !letGo() && waited < 30_000; waited += 50) await sleep(50);
    assert.ok(letGo(), 'the page let go of both endless files');
    for (const { sent } of other.endless) assert.ok(sent < 48 << 20, `${sent} bytes sent before the page let go`);
    await page.close();
  });
});
