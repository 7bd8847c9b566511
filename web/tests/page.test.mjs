// The page's controls and its look, driven by real input events; where a control changes the
// picture, against vellmar-render's frame with the same effect. And the page as an app: its
// manifest and icons, and its start with the server gone once it was visited.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import {
  assertDifferentPicture, assertNoProblems, assertSamePicture, difference, inWater, nativeFrame, newProgram, openPage,
  readPng, runFrames, site, useBrowser,
} from './harness.mjs';

const session = useBrowser();

const panelText = (page, selector) => page.$eval(selector, (element) => (element.hidden ? null : element.textContent));

// Two frames in a row are the same picture to the last bit, or differ as the moving water does.
async function nextTwoFrames(page) {
  const first = await runFrames(page, 1);
  return { first, second: await runFrames(page, 1) };
}

function assertStill({ first, second }, what) {
  assert.equal(difference(first, second, 0).pixels, 0, `${what}: two frames in a row should be the same`);
}

function assertMoving({ first, second }, what) {
  assertDifferentPicture(first, second, `${what}: two frames in a row`);
}

// The rate field's text selected, as a triple click selects it, so that what is typed replaces it.
async function selectRate(page) {
  await page.click(inWater('#rate'));
  await page.$eval(inWater('#rate'), (field) => field.select());
}

const refused = (text) => `rate: expected steps per second, a number from 0.001 to 1000, got '${text}'; `
  + 'the water takes one step per frame';

describe('the controls', () => {
  test('a right drag spins the plane one degree a frame, S brings it back', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.mouse.move(500, 300);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(510, 300); // rightwards: +1 degree per frame until a move with no button
    const spun = await runFrames(page, 30);
    assertSamePicture(spun, await nativeFrame({ frames: 30, extra: ['--spin', '1'] }), 'frame 30 of the spin');
    assertDifferentPicture(spun, await nativeFrame({ frames: 30 }), 'the spun plane against the unspun one');
    await page.mouse.up({ button: 'right' });
    await page.mouse.move(520, 300); // ends the spin
    await page.keyboard.press('s');
    const reset = await runFrames(page, 30);
    assertSamePicture(reset, await nativeFrame({ frames: 60 }), 'frame 60 after S');
    await assertNoProblems(page);
    await page.close();
  });

  test('a resize of the page changes the drawing size and the projection', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await runFrames(page, 30);
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    await page.waitForFunction(() => window.vellmar.canvas.width === 800 && window.vellmar.canvas.height === 600,
      { polling: 50 });
    const viewport = await page.evaluate(() => [...window.vellmar.program.ctx.getParameter(0x0BA2 /* VIEWPORT */)]);
    assert.deepEqual(viewport, [0, 0, 800, 600], 'the reshape handler sets the viewport');
    const web = await runFrames(page, 30);
    assert.deepEqual([web.width, web.height], [800, 600]);
    assertSamePicture(web, await nativeFrame({ frames: 60, width: 800, height: 600 }), 'frame 60 at 800x600');
    await assertNoProblems(page);
    await page.close();
  });

  test('ESC stops the frames, and the water starts again with the network gone', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    assert.equal((await runFrames(page, 10)).frames, 10);
    await page.keyboard.press('Escape');
    await page.waitForSelector(inWater('#stopped:not([hidden])'), { polling: 50 });
    assert.match(await page.$eval(inWater('#stopped-text'), (text) => text.textContent), /stopped/);
    assert.equal(await page.evaluate(() => window.vellmar.runFrames(10)), 10, 'no frame after ESC');

    session.goOffline();
    await assert.rejects(fetch(session.address), 'the site cannot be reached');
    await page.evaluate(() => { window.stoppedProgram = window.vellmar.program; });
    await page.click(inWater('#restart'));
    await newProgram(page, 'stoppedProgram');
    assert.equal(await page.evaluate(() => window.vellmar.frames()), 0, 'the new run starts at frame 0');
    const web = await runFrames(page, 60);
    assert.equal(web.frames, 60);
    assertSamePicture(web, await nativeFrame({ frames: 60 }), 'frame 60 after starting again');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('the page as an app', () => {
  test('the manifest names the page and its icons, which the site serves', async () => {
    const manifest = JSON.parse(readFileSync(join(site, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Vellmar');
    assert.equal(manifest.start_url, './');
    for (const { src, sizes } of manifest.icons) {
      const { width, height } = readPng(join(site, src));
      assert.equal(`${width}x${height}`, sizes, src);
    }
    assert.deepEqual(manifest.icons.map(({ sizes }) => sizes), ['192x192', '512x512']);
  });

  test('visited once, the page opens with the server gone and its water runs', async () => {
    const first = await openPage(session.browser, session.address, { query: '?rate=60' });
    // The service worker has kept the site's files once it is active.
    await first.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
      { polling: 100, timeout: 60_000 });
    await first.close();

    session.goOffline();
    await assert.rejects(fetch(session.address), 'the site cannot be reached');
    const page = await openPage(session.browser, session.address, { query: '?rate=60' });
    await page.waitForFunction(() => window.vellmar.frames() >= 10, { polling: 100, timeout: 60_000 });
    assert.equal(await page.evaluate(() => document.querySelector('vellmar-water').rate), '60');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('the page as a visitor sees it', () => {
  test('the program, .js and .wasm together with the picture converter, stays under 500 KB', () => {
    const programs = ['vellmar.js', 'vellmar.wasm', 'vellmar-pictures.wasm'];
    const bytes = programs.reduce((sum, name) => sum + statSync(join(site, name)).size, 0);
    assert.ok(bytes < 500_000, `${bytes} bytes`);
  });

  test('everything fetched before the first frame, page, program and pictures, stays under 500 KB', async () => {
    const page = await openPage(session.browser, session.address);
    await page.waitForFunction(() => window.vellmar.program.firstFrameAt, { polling: 50 });
    const fetched = await page.evaluate(() => {
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      return entries.filter((entry) => entry.responseEnd <= window.vellmar.program.firstFrameAt)
        .map((entry) => ({ name: entry.name, bytes: entry.encodedBodySize }));
    });
    assert.ok(fetched.some((file) => file.name.endsWith('/vellmar.wasm')), 'the program is among them');
    const bytes = fetched.reduce((sum, file) => sum + file.bytes, 0);
    assert.ok(bytes < 500_000, `${bytes} bytes: ${JSON.stringify(fetched)}`);
    await assertNoProblems(page);
    await page.close();
  });

  test('held (?hold), the loop waits for the test however many animation frames pass', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.evaluate(() => new Promise((resolve) => {
      let left = 30;
      const tick = () => (--left === 0 ? resolve() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    assert.equal(await page.evaluate(() => window.vellmar.frames()), 0);
    assert.equal((await runFrames(page, 3)).frames, 3);
    await assertNoProblems(page);
    await page.close();
  });

  test('the fullscreen button puts the water in fullscreen and takes it out', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.click(inWater('#fullscreen'));
    await page.waitForFunction(() => document.fullscreenElement === document.querySelector('vellmar-water'),
      { polling: 50 });
    // fullscreenchange comes with the next rendering update, before its animation frame callbacks.
    const nextAnimationFrame = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    await nextAnimationFrame();
    assert.equal(await page.$eval(inWater('#fullscreen'), (button) => button.textContent), 'Leave fullscreen');
    await page.click(inWater('#fullscreen'));
    await page.waitForFunction(() => !document.fullscreenElement, { polling: 50 });
    await nextAnimationFrame();
    assert.equal(await page.$eval(inWater('#fullscreen'), (button) => button.textContent), 'Fullscreen');
    await assertNoProblems(page);
    await page.close();
  });

  test('frames run by themselves, the report and the controls are shown', async () => {
    const page = await openPage(session.browser, session.address);
    await page.waitForFunction(() => window.vellmar.frames() >= 30, { polling: 100 });
    const report = await page.$eval(inWater('#report'), (element) => element.textContent);
    assert.match(report, /Vellmar 0\.91/);
    assert.match(report, /fluid : 20000 ARB bi-textured triangles/);
    assert.doesNotMatch(report, /WARNING|TODO/, 'Emscripten\'s notes stay in the console');
    assert.match(await page.$eval(inWater('#controls'), (element) => element.textContent), /ESC/);
    assert.ok(await page.$(inWater('#fullscreen')));
    mkdirSync('screenshots', { recursive: true });
    await page.screenshot({ path: 'screenshots/page.png' });
    await assertNoProblems(page);
    await page.close();
  });
});

describe('the simulation rate and the frame-rate readout', () => {
  test('?rate= fixes the steps per second: at 0.001 the water waits; the readout adds steps per second', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold&rate=0.001' });
    assert.equal(await panelText(page, inWater('#rate-status')), 'fixed simulation rate: 0.001 steps per second');
    await page.keyboard.press('f');
    assertStill(await nextTwoFrames(page), 'at 0.001 steps per second, the readout shown');
    assert.match(await panelText(page, inWater('#readout')), /^\d+\.\d frames\/s {2}\d+\.\d steps\/s$/);
    await assertNoProblems(page);
    await page.close();
  });

  test('the panel says the rate in the demo\'s own words, rounded as the demo prints it', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold&rate=123.456789' });
    assert.equal(await panelText(page, inWater('#rate-status')), 'fixed simulation rate: 123.457 steps per second');
    await assertNoProblems(page);
    await page.close();
  });

  test('a rate the parser refuses is named in the panel and the water takes one step per frame', async () => {
    for (const text of ['abc', '0']) {
      const page = await openPage(session.browser, session.address, { query: `?hold&rate=${text}` });
      assert.equal(await panelText(page, inWater('#rate-status')), refused(text));
      if (text === 'abc') assertSamePicture(await runFrames(page, 60), await nativeFrame({ frames: 60 }), 'frame 60');
      else assertMoving(await nextTwoFrames(page), text);
      await assertNoProblems(page);
      await page.close();
    }
  });

  test('the rate field takes a typed rate and puts it in the address; keys typed there are not the water\'s', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.click(inWater('#rate'));
    await page.keyboard.type('fs');
    await page.keyboard.press('Enter');
    assert.equal(await panelText(page, inWater('#rate-status')), refused('fs'));
    await runFrames(page, 1);
    assert.equal(await panelText(page, inWater('#readout')), null, 'the F typed into the field is no F key');

    await selectRate(page);
    await page.keyboard.type('0.001');
    await page.keyboard.press('Enter');
    assert.equal(await panelText(page, inWater('#rate-status')), 'fixed simulation rate: 0.001 steps per second');
    assert.equal(await page.evaluate(() => location.search), '?hold=&rate=0.001');
    assertStill(await nextTwoFrames(page), 'at 0.001 steps per second');

    await selectRate(page);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    assert.equal(await panelText(page, inWater('#rate-status')), '');
    assert.equal(await page.evaluate(() => location.search), '?hold=');
    assertMoving(await nextTwoFrames(page), 'one step per frame again');
    await assertNoProblems(page);
    await page.close();
  });

  test('F and the panel\'s button show the readout in the panel, F hides it, the picture stays the same', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await runFrames(page, 9);
    await page.keyboard.press('f');
    const shown = await runFrames(page, 1);
    assert.match(await panelText(page, inWater('#readout')), /^\d+\.\d frames\/s$/);
    assert.equal(await page.$eval(inWater('#readout-toggle'), (button) => button.ariaPressed), 'true');
    assertSamePicture(shown, await nativeFrame({ frames: 10 }), 'frame 10 with the readout shown');
    await page.keyboard.press('f');
    await runFrames(page, 1);
    assert.equal(await panelText(page, inWater('#readout')), null, 'F hides it');
    assert.equal(await page.$eval(inWater('#readout-toggle'), (button) => button.ariaPressed), 'false');

    await page.click(inWater('#readout-toggle'));
    await runFrames(page, 1);
    assert.match(await panelText(page, inWater('#readout')), /frames\/s/, 'the button shows it');
    await page.keyboard.press('f');
    await runFrames(page, 1);
    assert.equal(await panelText(page, inWater('#readout')), null, 'F hides it again');
    await assertNoProblems(page);
    await page.close();
  });
});
