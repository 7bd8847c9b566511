// The <vellmar-water> element as a site uses it: the package made by npm pack, installed from
// its tarball with npm install into a scratch site whose pages put the element on, and served.
// Two elements on one page, each its own program; a poke in one leaves the other's water as it
// was (against vellmar-render's frames); the attributes, methods and events; twenty elements
// added and removed leave the live contexts, the WebAssembly memory and (where the engine tells)
// the JS heap where they were; and tsc on a site's use of the package's declarations.
import assert from 'node:assert/strict';
import { copyFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  assertDifferentPicture, assertNoProblems, assertSamePicture, difference, nativeFrame, newProgram, openPage, readPng,
  runFrames, useBrowser,
} from './harness.mjs';
import { colourTypes, encodePng, patternSamples } from './pictureFiles.mjs';
import { contextCount, heardEvents, makeScratchSite, run, writeHostPage } from './scratchSite.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const size = { width: 320, height: 240 };
const site = await makeScratchSite('vellmar-element-');
const { scratch, host } = site;
after(() => site.remove());

const hostPage = (name, body, options = {}) => writeHostPage(host, name, body,
  { style: `vellmar-water { width: ${size.width}px; height: ${size.height}px; }`, ...options });

const floorPicture = join(scratch, 'floor.png');

// The pages, and the pictures they take.
before(() => {
  writeFileSync(join(host, 'floor.png'), encodePng({ width: 200, height: 150, colourType: colourTypes.rgb,
    samples: patternSamples(200, 150, 3) }));
  copyFileSync(join(host, 'floor.png'), floorPicture);
  writeFileSync(join(host, 'notes.txt'), 'Not a picture.\n');
  hostPage('two.html', `<vellmar-water id="a" hold controls="none" style="position: absolute; left: 0; top: 0">
  <p style="margin: 0"><button id="over" type="button" onclick="this.dataset.pressed = 'yes'">Over the water</button></p>
</vellmar-water>
<vellmar-water id="b" hold style="position: absolute; left: 340px; top: 0"></vellmar-water>`);
  hostPage('running.html', '<vellmar-water id="a"></vellmar-water> <vellmar-water id="b"></vellmar-water>');
  hostPage('one.html', '<vellmar-water id="a" hold controls></vellmar-water>');
  hostPage('cycles.html', '<vellmar-water id="kept"></vellmar-water><div id="place"></div>', { head: contextCount });
  hostPage('tall.html', `<vellmar-water id="a"></vellmar-water><div style="height: 3000px"></div>`);
  hostPage('bundled.html', '<vellmar-water id="a" hold></vellmar-water>', {
    module: `<script type="importmap">{ "imports": { "vellmar": "./node_modules/vellmar/vellmar-water.js" } }</script>
<script type="module">import 'vellmar';</script>` });
});

const session = useBrowser({}, {}, { root: host });

// Opens a page of the scratch site once the element is defined: WebKit's driver may hand the page
// over before its module has run.
async function open(name, options = {}) {
  const page = await openPage(session.browser, `${session.address}${name}`, { ...size, waitForWater: false, ...options });
  await page.waitForFunction(() => customElements.get('vellmar-water') !== undefined, { polling: 50 });
  return page;
}

// Waits until the element's program has started (or the page failed).
const started = (page, id) => page.waitForFunction((element) => document.getElementById(element).testHooks.program,
  { polling: 50 }, id);

describe('two elements on one page', () => {
  test('each runs its own program in its own context and memory, and both move', async () => {
    const page = await open('running.html', { width: 700, height: 520 });
    await page.waitForFunction(() => ['a', 'b'].every((id) => document.getElementById(id).testHooks.frames() >= 10),
      { polling: 100, timeout: 120_000 });
    const apart = await page.evaluate(() => {
      const [a, b] = ['a', 'b'].map((id) => document.getElementById(id).testHooks);
      return { programs: a.program !== b.program, contexts: a.program.ctx !== b.program.ctx,
        memories: a.program.HEAP8.buffer !== b.program.HEAP8.buffer, canvases: a.canvas !== b.canvas };
    });
    assert.deepEqual(apart, { programs: true, contexts: true, memories: true, canvases: true });
    for (const id of ['a', 'b']) {
      const frames = await page.evaluate((element) => document.getElementById(element).testHooks.frames(), id);
      await page.waitForFunction((element, n) => document.getElementById(element).testHooks.frames() >= n + 5,
        { polling: 100, timeout: 120_000 }, id, frames);
    }
    await assertNoProblems(page);
    await page.close();
  });

  test('a poke in one, by poke() or by the mouse, leaves the other\'s water as it was', async () => {
    const page = await open('two.html', { width: 700, height: 300 });
    await Promise.all(['a', 'b'].map((id) => started(page, id)));
    const both = (count) => Promise.all(['a', 'b'].map((id) => runFrames(page, count, id)));
    await both(20);
    await page.evaluate(() => document.getElementById('a').poke(100, 80)); // lands in frame 21
    await both(4);
    // A left drag held on b from its frame 25 to 30, at (200, 120) of b.
    await page.mouse.move(340 + 180, 120);
    await page.mouse.down({ button: 'left' });
    await page.mouse.move(340 + 200, 120);
    await both(6);
    await page.mouse.up({ button: 'left' });
    await page.mouse.move(340 + 220, 120); // no button: ends the drag
    const [a, b] = await both(10);
    assert.deepEqual([a.frames, b.frames], [40, 40]);
    const pokedA = await nativeFrame({ frames: 40, ...size, extra: ['--finger', '21-21:100,80'] });
    const draggedB = await nativeFrame({ frames: 40, ...size, extra: ['--drag', '25-30:200,120'] });
    const still = await nativeFrame({ frames: 40, ...size });
    assertSamePicture(a, pokedA, 'a: its own poke, and nothing of b\'s drag');
    assertDifferentPicture(a, still, 'a poked against still water');
    assertSamePicture(b, draggedB, 'b: its own drag, and nothing of a\'s poke');
    assertDifferentPicture(b, still, 'b dragged against still water');
    await assertNoProblems(page);
    await page.close();
  });

  test('its children lie over the water, readable and clickable', async () => {
    const page = await open('two.html', { width: 700, height: 300 });
    await started(page, 'a');
    const top = await page.evaluate(() => {
      const box = document.getElementById('over').getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)?.id;
    });
    assert.equal(top, 'over', 'the button is what lies on top');
    await page.click('#over');
    assert.equal(await page.$eval('#over', (button) => button.dataset.pressed), 'yes');
    await assertNoProblems(page);
    await page.close();
  });

  test('from an import of \'vellmar\', as a bundled site has it', async () => {
    const page = await open('bundled.html');
    await started(page, 'a');
    assertSamePicture(await runFrames(page, 10, 'a'), await nativeFrame({ frames: 10, ...size }), 'frame 10');
    await assertNoProblems(page);
    await page.close();
  });
});

// Two frames in a row of a held element are the same picture, or differ as moving water does.
async function moving(page, id) {
  const first = await runFrames(page, 1, id);
  const second = await runFrames(page, 1, id);
  return difference(first, second, 0).pixels > 0;
}

describe('attributes and methods', () => {
  test('properties and attributes say the same, and what they set is what the water does', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    const reflected = await page.evaluate(() => {
      const water = document.getElementById('a');
      const seen = {};
      water.rate = '0.001';
      seen.rate = water.getAttribute('rate');
      water.setAttribute('sky-strength', '0.5');
      seen.skyStrength = water.skyStrength;
      water.passes = 2;
      seen.passes = [water.getAttribute('passes'), water.passes];
      water.setAttribute('passes', '1');
      water.interactive = 'none';
      seen.interactive = [water.getAttribute('interactive'), water.interactive];
      water.removeAttribute('interactive');
      seen.interactiveDefault = water.interactive;
      water.controls = 'folded';
      seen.controls = [water.getAttribute('controls'), water.controls];
      water.removeAttribute('controls');
      seen.controlsDefault = water.controls;
      seen.keys = water.keys;
      water.pause();
      seen.paused = [water.paused, water.hasAttribute('paused')];
      water.play();
      seen.played = water.hasAttribute('paused');
      water.floor = 'floor.png';
      seen.floor = water.getAttribute('floor');
      return seen;
    });
    assert.deepEqual(reflected, { rate: '0.001', skyStrength: '0.5', passes: ['2', 2], interactive: ['none', 'none'],
      interactiveDefault: 'pointer', controls: ['folded', 'folded'], controlsDefault: 'none', keys: 'focus',
      paused: [true, true], played: false, floor: 'floor.png' });
    await page.close();
  });

  test('fit, rain and seed reflect as properties, take effect on a running water, and a refused rain is said', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    const reflected = await page.evaluate(() => {
      const water = document.getElementById('a');
      const seen = { defaults: [water.fit, water.rain, water.seed] };
      water.fit = 'sideways';
      seen.otherFit = [water.getAttribute('fit'), water.fit];
      water.fit = 'cover';
      seen.fit = [water.getAttribute('fit'), water.fit];
      water.rain = '12.5';
      water.seed = '7';
      seen.rain = [water.getAttribute('rain'), water.getAttribute('seed')];
      return seen;
    });
    assert.deepEqual(reflected, { defaults: ['demo', '', ''], otherFit: ['sideways', 'demo'], fit: ['cover', 'cover'],
      rain: ['12.5', '7'] });
    // Set before the first frame, both count from it, as vellmar-render's options do.
    assertSamePicture(await runFrames(page, 10, 'a'),
      await nativeFrame({ frames: 10, ...size, extra: ['--fit', 'cover', '--rain', '12.5', '--seed', '7'] }), 'frame 10');
    await page.evaluate(() => {
      const water = document.getElementById('a');
      water.rain = null;
      water.rain = 'lots';
    });
    assert.match(await page.$eval('vellmar-water >>> #report', (report) => report.textContent),
      /rain: expected drops per second, a number from 0 to 1000, got 'lots'; no rain/);
    await assertNoProblems(page);
    await page.close();
  });

  test('rate holds the water still; paused draws no frame; play goes on; restart starts again', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await runFrames(page, 3, 'a');
    assert.equal(await moving(page, 'a'), true, 'one step a frame');
    await page.evaluate(() => { document.getElementById('a').rate = '0.001'; });
    assert.equal(await page.$eval('vellmar-water >>> #rate-status', (line) => line.textContent),
      'fixed simulation rate: 0.001 steps per second');
    assert.equal(await moving(page, 'a'), false, 'at 0.001 steps a second');
    await page.evaluate(() => { document.getElementById('a').rate = ''; });
    assert.equal(await moving(page, 'a'), true, 'one step a frame again');

    const frames = await page.evaluate(() => document.getElementById('a').testHooks.frames());
    await page.evaluate(() => document.getElementById('a').pause());
    assert.equal(await page.evaluate(() => document.getElementById('a').testHooks.runFrames(5)), frames, 'paused');
    await page.evaluate(() => document.getElementById('a').play());
    assert.equal((await runFrames(page, 5, 'a')).frames, frames + 5);

    await page.evaluate(() => {
      window.earlier = document.getElementById('a').testHooks.program;
      document.getElementById('a').restart();
    });
    await newProgram(page, 'earlier', 'a');
    assertSamePicture(await runFrames(page, 10, 'a'), await nativeFrame({ frames: 10, ...size }), 'frame 10 after restart');
    await assertNoProblems(page);
    await page.close();
  });

  test('passes="2" draws two passes, as vellmar-render --passes 2', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await page.evaluate(() => {
      window.earlier = document.getElementById('a').testHooks.program;
      document.getElementById('a').passes = 2;
    });
    await newProgram(page, 'earlier', 'a');
    const web = await runFrames(page, 30, 'a');
    assertSamePicture(web, await nativeFrame({ frames: 30, passes: 2, ...size }), 'frame 30, two passes');
    await assertNoProblems(page);
    await page.close();
  });

  test('interactive="none" leaves the water to the page: a drag pokes nothing', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await page.evaluate(() => { document.getElementById('a').interactive = 'none'; });
    await runFrames(page, 9, 'a');
    await page.mouse.move(140, 120);
    await page.mouse.down({ button: 'left' });
    await page.mouse.move(160, 120);
    await runFrames(page, 10, 'a');
    await page.mouse.up({ button: 'left' });
    assertSamePicture(await runFrames(page, 1, 'a'), await nativeFrame({ frames: 20, ...size }), 'frame 20, untouched');
    await assertNoProblems(page);
    await page.close();
  });

  test('poke(x, y) pokes one frame at the element\'s CSS pixels, as a finger there for that frame', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await runFrames(page, 9, 'a');
    await page.evaluate(() => document.getElementById('a').poke(250, 60));
    const web = await runFrames(page, 11, 'a');
    assertSamePicture(web, await nativeFrame({ frames: 20, ...size, extra: ['--finger', '10-10:250,60'] }), 'frame 20');
    await assertNoProblems(page);
    await page.close();
  });

  test('setPicture takes a file and an address, says why it refuses one, and savePicture gives the water', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    const taken = await page.evaluate(async () => {
      const water = document.getElementById('a');
      const picture = await (await fetch('floor.png')).blob();
      const fromFile = await water.setPicture('floor', picture);
      const fromAddress = await water.setPicture('sky', 'floor.png');
      const refused = await water.setPicture('floor', 'notes.txt').then(() => 'taken', (error) => error.message);
      const wrongSlot = await water.setPicture('ceiling', picture).then(() => 'taken', (error) => error.name);
      return { fromFile, fromAddress, sky: water.sky, refused, wrongSlot };
    });
    assert.deepEqual(taken.fromFile, { width: 200, height: 150, format: 'PNG' });
    assert.deepEqual(taken.fromAddress, { width: 200, height: 150, format: 'PNG' });
    assert.equal(taken.sky, 'floor.png');
    assert.equal(taken.refused, 'not a picture the browser can decode');
    assert.equal(taken.wrongSlot, 'TypeError');

    const frame = await runFrames(page, 1, 'a');
    const saved = await page.evaluate(async () => {
      const blob = await document.getElementById('a').savePicture();
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { type: blob.type, data: btoa(binary) };
    });
    assert.equal(saved.type, 'image/png');
    const png = join(scratch, 'saved.png');
    writeFileSync(png, Buffer.from(saved.data, 'base64'));
    assert.equal(difference(readPng(png), frame, 0).pixels, 0, 'the PNG is the water as it was drawn');
    await page.close();
  });

  // The water drawn again with no step (savePicture) in the task that asks for the same address
  // again: the floor is the picture's still, not the water's own, until the new reading is in.
  test('setPicture by the address shown already reads it again, the water keeping the picture meanwhile', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await runFrames(page, 5, 'a');
    const drawn = await page.evaluate(async () => {
      const water = document.getElementById('a');
      const own = water.savePicture();
      await water.setPicture('floor', 'floor.png');
      const before = water.savePicture();
      const again = water.setPicture('floor', 'floor.png');
      const during = water.savePicture();
      const taken = await again;
      const after = water.savePicture();
      const base64 = async (blob) => {
        const bytes = new Uint8Array(await (await blob).arrayBuffer());
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(binary);
      };
      return { taken, floor: water.floor, own: await base64(own), before: await base64(before),
        during: await base64(during), after: await base64(after) };
    });
    assert.deepEqual(drawn.taken, { width: 200, height: 150, format: 'PNG' });
    assert.equal(drawn.floor, 'floor.png');
    const picture = (name) => {
      const png = join(scratch, `again-${name}.png`);
      writeFileSync(png, Buffer.from(drawn[name], 'base64'));
      return readPng(png);
    };
    const before = picture('before');
    assertDifferentPicture(before, picture('own'), 'the picture against the water\'s own floor');
    assert.equal(difference(picture('during'), before, 0).pixels, 0, 'while the address is read again');
    assert.equal(difference(picture('after'), before, 0).pixels, 0, 'once it is in');
    await assertNoProblems(page);
    await page.close();
  });

  test('record(seconds) gives a WebM clip where the browser records one', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await page.evaluate(() => { document.getElementById('a').hold = false; });
    await page.waitForFunction(() => document.getElementById('a').testHooks.frames() >= 3, { polling: 50 });
    const clip = await page.evaluate(() => document.getElementById('a').record(1).then(
      async (blob) => ({ type: blob.type, webm: [...new Uint8Array(await blob.slice(0, 4).arrayBuffer())] }),
      (error) => ({ error: error.name })));
    if (session.engine.recordsClips) assert.deepEqual(clip, { type: 'video/webm', webm: [0x1a, 0x45, 0xdf, 0xa3] });
    else assert.deepEqual(clip, { error: 'NotSupportedError' });
    await assertNoProblems(page);
    await page.close();
  });
});

describe('events', () => {
  test('vellmar-ready, vellmar-error for a refused picture, vellmar-contextlost and vellmar-contextrestored', async () => {
    const page = await open('one.html');
    await started(page, 'a');
    await page.evaluate(() => { document.getElementById('a').floor = 'missing.png'; });
    await page.waitForFunction(() => window.heard.some(({ type }) => type === 'vellmar-error'), { polling: 50 });
    await page.evaluate(() => {
      window.lostContext = document.getElementById('a').testHooks.program.ctx.getExtension('WEBGL_lose_context');
      window.lostProgram = document.getElementById('a').testHooks.program;
      window.lostContext.loseContext();
    });
    await page.waitForFunction(() => window.heard.some(({ type }) => type === 'vellmar-contextlost'), { polling: 50 });
    await page.evaluate(() => window.lostContext.restoreContext());
    await page.waitForFunction(() => window.heard.some(({ type }) => type === 'vellmar-contextrestored'), { polling: 50 });
    const heard = await heardEvents(page);
    assert.deepEqual(heard.map(({ type, id }) => `${id} ${type}`), ['a vellmar-ready', 'a vellmar-error',
      'a vellmar-contextlost', 'a vellmar-ready', 'a vellmar-contextrestored']);
    assert.deepEqual(heard[1].detail, { reason: 'picture', slot: 'floor', message: '404 Not Found' });
    assert.equal(await page.evaluate(() => document.getElementById('a').testHooks.program !== null), true,
      'the water runs again');
    assertSamePicture(await runFrames(page, 10, 'a'), await nativeFrame({ frames: 10, ...size }), 'frame 10 after');
    await page.close();
  });

  test('vellmar-ready comes with the element\'s start', async () => {
    const page = await open('one.html');
    const ready = await page.evaluate(() => new Promise((resolve) => {
      const water = document.createElement('vellmar-water');
      water.hold = true;
      water.addEventListener('vellmar-ready', () => resolve(water.testHooks.program !== null), { once: true });
      document.body.append(water);
    }));
    assert.equal(ready, true);
    await assertNoProblems(page);
    await page.close();
  });

  describe('in a browser with no WebGL', () => {
    const noWebGl = useBrowser({}, { webgl: false }, { root: host });

    test('vellmar-error says so, with the browser\'s reason where it gives one', async () => {
      const page = await openPage(noWebGl.browser, `${noWebGl.address}running.html`, { ...size, waitForWater: false });
      await page.waitForFunction(() => window.heard.length === 2, { polling: 50, timeout: 60_000 });
      const heard = await heardEvents(page);
      assert.deepEqual(heard.map(({ type, id }) => `${id} ${type}`).sort(), ['a vellmar-error', 'b vellmar-error']);
      for (const { detail } of heard) {
        assert.equal(detail.reason, 'webgl');
        assert.match(detail.message, /^This browser could not give the page WebGL, which the water is drawn with/);
      }
      await assertNoProblems(page);
      await page.close();
    });
  });
});

describe('out of view', () => {
  test('scrolled out of view the water draws nothing; back in view it goes on', async () => {
    const page = await open('tall.html');
    await page.waitForFunction(() => document.getElementById('a').testHooks.frames() >= 5, { polling: 50 });
    await page.evaluate(() => scrollTo(0, 2000));
    await new Promise((resolve) => setTimeout(resolve, 500));
    const away = await page.evaluate(() => document.getElementById('a').testHooks.frames());
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.ok(await page.evaluate(() => document.getElementById('a').testHooks.frames()) <= away + 1,
      'at most the frame already asked for');
    await page.evaluate(() => scrollTo(0, 0));
    await page.waitForFunction((n) => document.getElementById('a').testHooks.frames() >= n + 5, { polling: 50 }, away);
    await assertNoProblems(page);
    await page.close();
  });
});

// What the engine lets the page's collector be asked for. Chromium's DevTools collects at once.
// Elsewhere the page idles, the kept element paused and no animation frame asked for, and
// allocates until the collector has let go of all but the ended runs the engine itself holds on
// to. WebKit's collector scans the stack conservatively, and a stale word there may keep one.
// Firefox lets go of memory held through the page's nodes (a canvas and its context) only in its
// cycle collector, which runs when the page idles after a collection; its compiled scripts and
// their inline caches keep a few of the runs they ran as they were compiled, the same cycles from
// one run of this test to the next. A page that kept its runs would keep every one. The page is
// given up to a minute.
const heldByTheEngine = { chromium: 0, webkit: 1, firefox: 4 };

async function collectGarbage(page) {
  if (session.engine.name === 'chromium') {
    const client = await page.createCDPSession();
    await client.send('HeapProfiler.collectGarbage');
    await client.detach();
    return;
  }
  await page.evaluate(async (tolerated) => {
    const kept = document.getElementById('kept');
    kept.paused = true;
    const until = performance.now() + 60_000;
    while (window.endedMemories.filter((memory) => memory.deref()).length > tolerated && performance.now() < until) {
      let filler = [];
      for (let i = 0; i < 16; ++i) filler.push(new ArrayBuffer(16 << 20), Array.from({ length: 10_000 }, () => ({})));
      filler = null;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
    kept.paused = false;
  }, heldByTheEngine[session.engine.name]);
}

// Chromium's JS heap after a collection; the other engines tell none. The console's messages,
// which DevTools keeps while a client listens (as puppeteer does), are let go of first: each run
// prints its banner, and the page would let go of them with no DevTools open.
async function jsHeap(page) {
  if (session.engine.name !== 'chromium') return null;
  const client = await page.createCDPSession();
  await client.send('Runtime.discardConsoleEntries');
  await client.send('HeapProfiler.collectGarbage');
  const { usedSize } = await client.send('Runtime.getHeapUsage');
  await client.detach();
  return usedSize;
}

const warmUpCycles = 8;

describe('removal', () => {
  test('twenty elements added and removed leave contexts, WebAssembly memory and JS heap where they were', async () => {
    const page = await open('cycles.html', { width: 700, height: 300 });
    await started(page, 'kept');
    await page.evaluate(() => {
      window.endedMemories = [];
      window.keptLost = false;
      document.getElementById('kept').addEventListener('vellmar-contextlost', () => { window.keptLost = true; });
      // One element added, run to its fifth frame, and removed; its memory watched.
      window.cycle = async () => {
        const water = document.createElement('vellmar-water');
        const ready = new Promise((resolve) => water.addEventListener('vellmar-ready', resolve, { once: true }));
        document.getElementById('place').append(water);
        await ready;
        while (water.testHooks.frames() < 5) await new Promise((resolve) => requestAnimationFrame(resolve));
        window.endedMemories.push(new WeakRef(water.testHooks.program.HEAP8.buffer));
        const live = window.liveContexts();
        water.remove();
        // The ended run's last animation frame, asked for before it ended, lets go of it.
        for (let frame = 0; frame < 2; ++frame) await new Promise((resolve) => requestAnimationFrame(resolve));
        return live;
      };
    });
    const contextsBefore = await page.evaluate(() => window.liveContexts());
    assert.equal(contextsBefore, 1, 'the kept element\'s context');
    // The first cycles bring in what every later one shares: the program's code, compiled and
    // then optimised by the engine as it runs again.
    for (let i = 0; i < warmUpCycles; ++i) await page.evaluate(() => window.cycle());
    await collectGarbage(page);
    const heapBefore = await jsHeap(page);
    const liveDuring = [];
    for (let i = 0; i < 20; ++i) liveDuring.push(await page.evaluate(() => window.cycle()));
    assert.deepEqual(liveDuring, Array(20).fill(2), 'the kept context and the one being removed');
    assert.equal(await page.evaluate(() => window.liveContexts()), contextsBefore, 'live contexts after removing');
    await collectGarbage(page);
    const held = await page.evaluate(() => window.endedMemories.flatMap((memory, cycle) => (memory.deref() ? [cycle] : [])));
    assert.ok(held.length <= heldByTheEngine[session.engine.name],
      `${held.length} of the removed elements' WebAssembly memories are not collected (cycles ${held.join(', ')})`);
    const heapAfter = await jsHeap(page);
    if (heapBefore !== null) {
      // One running element holds far more than this (its Module, the emulation's state): a run kept
      // alive by anything would show.
      assert.ok(heapAfter - heapBefore < 512 * 1024, `JS heap ${heapBefore} bytes before, ${heapAfter} after`);
    }
    assert.equal(await page.evaluate(() => window.keptLost), false, 'the kept element never lost its context');
    const contextWarnings = (await page.warnings()).filter((line) => /context/i.test(line) && !/emscripten/i.test(line));
    assert.deepEqual(contextWarnings, [], 'no warning of too many contexts');
    // The kept element goes on drawing, played again after the collection's pause.
    const keptFrames = await page.evaluate(() => document.getElementById('kept').testHooks.frames());
    await page.waitForFunction((frames) => document.getElementById('kept').testHooks.frames() >= frames + 5,
      { polling: 50 }, keptFrames);
    await assertNoProblems(page);
    await page.close();
  });
});

describe('the declarations', () => {
  test('tsc takes a site\'s use of the element and refuses what the element does not take', async () => {
    copyFileSync(join(here, 'elementUsage.ts'), join(host, 'elementUsage.ts'));
    const tsc = join(here, 'node_modules', 'typescript', 'bin', 'tsc');
    const options = ['--noEmit', '--strict', '--target', 'es2022', '--module', 'esnext', '--moduleResolution', 'bundler',
      '--lib', 'es2022,dom,dom.iterable'];
    await run(process.execPath, [tsc, ...options, 'elementUsage.ts'], { cwd: host });
    // The same use with one mistake more: tsc must refuse it.
    writeFileSync(join(host, 'wrongUsage.ts'), "import 'vellmar';\ndocument.createElement('vellmar-water').passes = 3;\n");
    await assert.rejects(run(process.execPath, [tsc, ...options, 'wrongUsage.ts'], { cwd: host }),
      (error) => /TS2322/.test(error.stdout), 'passes = 3 is refused');
    assert.ok(readdirSync(join(host, 'node_modules', 'vellmar')).includes('vellmar-water.d.ts'));
  });
});
