// The page for every visitor: a phone's touch screen (the folded panel, fingers poking the water,
// no scrolling), Pause, Play and Space, reduced motion, a hidden tab, a lost and restored WebGL
// context, and a browser with no WebGL at all. Where the water is shown, against vellmar-render's
// frame of the same input.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { describe, test } from 'node:test';

import {
  assertDifferentPicture, assertNoProblems, assertSamePicture, difference, inWater, nativeFrame, newProgram, openPage,
  runFrames, useBrowser,
} from './harness.mjs';

const session = useBrowser();

const phone = { width: 390, height: 844, touch: true };

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// The share of the viewport an element's box covers, and whether the box lies wholly inside it.
const coverage = (page, selector) => page.$eval(selector, (element) => {
  const box = element.getBoundingClientRect();
  return {
    share: (box.width * box.height) / (innerWidth * innerHeight),
    inView: box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight,
  };
});

// Lets count animation frames of the page go by; the frames it drew, and the time spent in them.
async function afterAnimationFrames(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    let left = n;
    const tick = () => {
      if (--left > 0) requestAnimationFrame(tick);
      else resolve({ frames: window.vellmar.frames(), busy: window.vellmar.program.busyMilliseconds });
    };
    requestAnimationFrame(tick);
  }), count);
}

function assertSameFrame(first, second, what) {
  assert.equal(difference(first, second, 0).pixels, 0, `${what}: the picture should not have changed`);
}

// A fixed rate of one step in four seconds, set as the page opens: the frames right after it take
// no step. Time the frame clock counted while the water was away would make the first frame after
// it take one.
const slowRate = '0.25';
const awayMilliseconds = 5000;

describe('a phone', () => {
  test('at 390 x 844 the panel starts folded to its bar, at most a fifth of the screen, and opens at a touch', async () => {
    const page = await openPage(session.browser, session.address, { ...phone, query: '?hold' });
    const folded = await coverage(page, inWater('#panel'));
    assert.ok(folded.share <= 1 / 5, `the folded panel covers ${(100 * folded.share).toFixed(1)} % of the screen`);
    assert.equal(await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded')), true);
    assert.equal(await page.$eval(inWater('#panelToggle'), (button) => button.ariaExpanded), 'false');
    assert.equal((await coverage(page, inWater('#pause'))).inView, true, 'Pause stays in the folded bar');

    await page.tap(inWater('#panelToggle'));
    assert.equal(await page.$eval(inWater('#panelToggle'), (button) => button.ariaExpanded), 'true');
    const open = await coverage(page, inWater('#panel'));
    assert.ok(open.inView && open.share > folded.share, 'open, the panel shows its controls within the screen');
    for (const control of [inWater('#fullscreen'), inWater('#rate'), inWater('#report-toggle')]) {
      await page.$eval(control, (element) => element.scrollIntoView({ block: 'nearest' }));
      assert.equal((await coverage(page, control)).inView, true, `${control} can be reached`);
    }
    await page.tap(inWater('#panelToggle'));
    assert.equal(await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded')), true);
    await assertNoProblems(page);
    await page.close();
  });

  // The report's line of dashes is one long word: a browser that breaks no line inside it
  // (Firefox) would make the panel scroll sideways.
  for (const screen of [{ name: 'a phone', ...phone }, { name: 'a desktop', width: 1024, height: 768 }]) {
    test(`on ${screen.name} the open panel, report and all, fits its width: it never scrolls sideways`, async () => {
      const page = await openPage(session.browser, session.address, { ...screen, query: '?hold' });
      if (await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded'))) await page.tap(inWater('#panelToggle'));
      assert.match(await text(page, inWater('#report')), /^-{20,}/, 'the report, with its dashes, is shown');
      const widths = await page.$eval(inWater('#panel'), (panel) => ({ scroll: panel.scrollWidth, client: panel.clientWidth }));
      assert.ok(widths.scroll <= widths.client, `the panel's content is ${widths.scroll} px wide in ${widths.client} px`);
      assert.equal((await coverage(page, inWater('#panel'))).inView, true, 'the panel lies within the screen');
      await assertNoProblems(page);
      await page.close();
    });
  }

  test('a wide screen opens with the panel open', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    assert.equal(await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded')), false);
    await page.click(inWater('#panelToggle'));
    assert.equal(await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded')), true);
    assert.equal(await text(page, inWater('#panelToggle')), 'Show panel');
    await assertNoProblems(page);
    await page.close();
  });

  // Where the engine takes no touches here (WebKitGTK), its visitor pokes one place with the mouse.
  test('two fingers poke two places, as vellmar-render --finger, and the page does not scroll', async () => {
    const page = await openPage(session.browser, session.address, { ...phone, query: '?hold' });
    const fingers = [{ x: 100, y: 300 }, { x: 290, y: 620 }];
    const script = fingers.flatMap(({ x, y }) => ['--finger', `20-40:${x},${y}`]);
    await runFrames(page, 19);
    const touches = [];
    if (session.engine.touch) {
      for (const { x, y } of fingers) {
        const touch = await page.touchscreen.touchStart(x - 15, y + 15);
        await touch.move(x, y);
        touches.push(touch);
      }
    } else {
      assert.equal(await page.evaluate(() => navigator.maxTouchPoints), 0, 'the engine offers no touch');
      await page.mouse.move(fingers[0].x - 15, fingers[0].y + 15);
      await page.mouse.down({ button: 'left' });
      await page.mouse.move(fingers[0].x, fingers[0].y);
    }
    await runFrames(page, 21);
    for (const touch of touches) await touch.end();
    if (!session.engine.touch) {
      await page.mouse.up({ button: 'left' });
      await page.mouse.move(fingers[0].x + 15, fingers[0].y); // no button: ends the drag
    }
    const web = await runFrames(page, 20);
    assert.equal(web.frames, 60);
    const poked = session.engine.touch ? script : script.slice(0, 2);
    assertSamePicture(web, await nativeFrame({ frames: 60, ...phone, extra: poked }), 'frame 60 after the pokes');
    assertDifferentPicture(web, await nativeFrame({ frames: 60, ...phone, extra: poked.slice(0, -2) }),
      'the pokes against one fewer');
    const scrolled = await page.evaluate(() => [scrollX, scrollY, visualViewport.scale, document.scrollingElement.scrollTop]);
    assert.deepEqual(scrolled, [0, 0, 1, 0], 'no scroll, no zoom');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('pause and play', () => {
  test('Pause stops the frames, Play and Space go on from the same water: frame 60 is native frame 60', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await runFrames(page, 20);
    await page.click(inWater('#pause'));
    assert.equal(await text(page, inWater('#pause')), 'Play');
    assert.equal(await page.evaluate(() => window.vellmar.runFrames(10)), 20, 'no frame while paused');
    await page.click(inWater('#pause'));
    assert.equal(await text(page, inWater('#pause')), 'Pause');
    assert.equal((await runFrames(page, 10)).frames, 30);

    await page.focus(inWater('#water'));
    await page.keyboard.press(' '); // Space, by the name every driver knows
    assert.equal(await text(page, inWater('#pause')), 'Play');
    assert.equal(await page.evaluate(() => window.vellmar.runFrames(10)), 30, 'no frame after Space');
    await page.keyboard.press(' ');
    assert.equal((await runFrames(page, 15)).frames, 45);
    await page.focus(inWater('#pause'));
    await page.keyboard.press(' '); // the focused button's own Space: one toggle, not two
    assert.equal(await text(page, inWater('#pause')), 'Play');
    await page.keyboard.press(' ');
    const web = await runFrames(page, 15);
    assert.equal(web.frames, 60);
    assertSamePicture(web, await nativeFrame({ frames: 60 }), 'frame 60 after pauses');
    await assertNoProblems(page);
    await page.close();
  });

  test('paused, the page asks for no animation frame and spends nothing on frames', async () => {
    const page = await openPage(session.browser, session.address);
    await page.waitForFunction(() => window.vellmar.frames() >= 5, { polling: 50 });
    await page.click(inWater('#pause'));
    const paused = await afterAnimationFrames(page, 2);
    assert.deepEqual(await afterAnimationFrames(page, 30), paused, 'frames and busy time held still');
    await page.click(inWater('#pause'));
    await page.waitForFunction((n) => window.vellmar.frames() >= n + 5, { polling: 50 }, paused.frames);
    await assertNoProblems(page);
    await page.close();
  });

  test('with a fixed rate, Play takes no steps for the time paused', async () => {
    const page = await openPage(session.browser, session.address, { query: `?hold&rate=${slowRate}` });
    const before = await runFrames(page, 1);
    await page.click(inWater('#pause'));
    await sleep(awayMilliseconds);
    await page.click(inWater('#pause'));
    assertSameFrame(before, await runFrames(page, 1), 'the first frame after Play');
    await assertNoProblems(page);
    await page.close();
  });
});

// The system's own setting for reduced motion, in a browser started with it.
describe('reduced motion', () => {
  const reduced = useBrowser({}, { reducedMotion: true });

  test('reduced motion starts paused on the first frame, Play in view on a phone, with a line saying why', async () => {
    const page = await openPage(reduced.browser, reduced.address, { ...phone, query: '?hold' });
    const first = await runFrames(page, 10);
    assert.equal(first.frames, 1, 'the first frame only');
    assertSamePicture(first, await nativeFrame({ frames: 1, ...phone }), 'frame 1');
    assert.equal(await text(page, inWater('#pause')), 'Play');
    assert.equal((await coverage(page, inWater('#pause'))).inView, true);
    assert.equal((await coverage(page, inWater('#motion-note'))).inView, true);
    assert.match(await text(page, inWater('#motion-note')), /reduced motion/);
    await page.tap(inWater('#pause'));
    assert.equal(await text(page, inWater('#motion-note')), '');
    const web = await runFrames(page, 59);
    assert.equal(web.frames, 60);
    assertSamePicture(web, await nativeFrame({ frames: 60, ...phone }), 'frame 60 after Play');
    await assertNoProblems(page);
    await page.close();
  });

  test('embedded with reduced motion, Play stays beside the folded panel\'s toggle until pressed', async () => {
    const page = await openPage(reduced.browser, reduced.address, { query: '?hold&embed' });
    assert.equal((await coverage(page, inWater('#pause'))).inView, true);
    await page.click(inWater('#pause'));
    assert.equal((await coverage(page, inWater('#pause'))).inView, false, 'then the toggle is alone again');
    assert.equal((await runFrames(page, 5)).frames, 5);
    await assertNoProblems(page);
    await page.close();
  });

  test('unheld with reduced motion, no frame follows the first until Play', async () => {
    const page = await openPage(reduced.browser, reduced.address);
    await page.waitForFunction(() => window.vellmar.frames() === 1, { polling: 50 });
    assert.equal((await afterAnimationFrames(page, 30)).frames, 1);
    await page.click(inWater('#pause'));
    await page.waitForFunction(() => window.vellmar.frames() >= 10, { polling: 50 });
    await assertNoProblems(page);
    await page.close();
  });
});

describe('a hidden tab', () => {
  test('draws nothing, and with a fixed rate takes no steps for the time away', async () => {
    const page = await openPage(session.browser, session.address);
    await page.waitForFunction(() => window.vellmar.frames() >= 5, { polling: 50 });
    const other = await session.browser.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    const hidden = await page.evaluate(() => window.vellmar.frames());
    await sleep(1000);
    assert.equal(await page.evaluate(() => window.vellmar.frames()), hidden, 'no frame while hidden');
    await page.bringToFront();
    await page.waitForFunction((n) => window.vellmar.frames() >= n + 5, { polling: 50 }, hidden);
    await assertNoProblems(page);
    await page.close();

    const held = await openPage(session.browser, session.address, { query: `?hold&rate=${slowRate}` });
    const before = await runFrames(held, 1);
    await other.bringToFront();
    assert.equal(await held.evaluate(() => document.visibilityState), 'hidden');
    await sleep(awayMilliseconds);
    await held.bringToFront();
    assertSameFrame(before, await runFrames(held, 1), 'the first frame back');
    await assertNoProblems(held);
    await held.close();
    await other.close();
  });
});

describe('a lost WebGL context', () => {
  // Loses the context of the running program's canvas through WEBGL_lose_context, which then
  // stays at window.lostContext to restore it; the program that lost it, at window.lostProgram.
  const loseContext = (page) => page.evaluate(() => {
    window.lostContext = window.vellmar.program.ctx.getExtension('WEBGL_lose_context');
    window.lostProgram = window.vellmar.program;
    window.lostContext.loseContext();
  });
  const noteShown = (page) => page.waitForFunction(
    () => document.querySelector('vellmar-water').shadowRoot.getElementById('context-note').textContent !== '',
    { polling: 50 });

  // The rate is so slow that the water takes no step: still water at the view's angle, unlike
  // the water of one step per frame the new run would have without the rate.
  test('the panel says so; restored, the water is back by itself with the same view, rate and readout', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.mouse.move(500, 300);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(510, 300); // one degree a frame
    await runFrames(page, 30);
    await page.mouse.up({ button: 'right' });
    await page.mouse.move(520, 300); // ends the spin at 30 degrees
    await page.keyboard.press('f');
    await page.click(inWater('#rate'));
    await page.keyboard.type('0.001');
    await page.keyboard.press('Enter');

    await loseContext(page);
    await noteShown(page);
    assert.match(await text(page, inWater('#context-note')), /context/);
    assert.equal(await page.evaluate(() => window.vellmar.runFrames(5)), 30, 'no frame without a context');
    assert.equal(await page.$eval(inWater('#stopped'), (section) => section.hidden), true, 'no stop for one loss');

    await page.evaluate(() => window.lostContext.restoreContext());
    await newProgram(page, 'lostProgram');
    assert.equal(await text(page, inWater('#context-note')), '');
    const web = await runFrames(page, 60);
    assert.equal(web.frames, 60);
    const native = await nativeFrame({ frames: 60, extra: ['--angle', '30', '--rate', '0.001'] });
    assertSamePicture(web, native, 'frame 60 after the restore');
    assertDifferentPicture(web, await nativeFrame({ frames: 60, extra: ['--rate', '0.001'] }), 'the view unturned');
    assert.match(await text(page, inWater('#readout')), /frames\/s/, 'the readout stays shown');
    await assertNoProblems(page);
    await page.close();
  });

  test('lost three times within a minute, the water stops and a button starts it again', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    for (let loss = 1; loss <= 3; ++loss) {
      await runFrames(page, 2);
      await loseContext(page);
      if (loss === 3) break;
      await noteShown(page);
      await page.evaluate(() => window.lostContext.restoreContext());
      await newProgram(page, 'lostProgram');
    }
    await page.waitForSelector(inWater('#stopped:not([hidden])'), { polling: 50 });
    assert.match(await text(page, inWater('#stopped-text')), /3 times within a minute/);
    await page.evaluate(() => window.lostContext.restoreContext());
    await sleep(500);
    assert.equal(await page.evaluate(() => window.vellmar.program === window.lostProgram), true,
      'no restart by itself after three losses');

    await page.click(inWater('#restart'));
    await newProgram(page, 'lostProgram');
    assertSamePicture(await runFrames(page, 60), await nativeFrame({ frames: 60 }), 'frame 60 after Start again');
    await assertNoProblems(page);
    await page.close();
  });
});

// A browser that gives the page no WebGL context: Chromium with WebGL off, Firefox headless with
// no display (no GL to draw with), WebKitGTK with WebGL off in its settings.
describe('a browser with no WebGL', () => {
  const noWebGl = useBrowser({}, { webgl: false });

  // The browser's own reason, asked of it the way the page asks for its context.
  const browserReason = (page) => page.evaluate(() => {
    const canvas = document.createElement('canvas');
    let reason = null;
    canvas.addEventListener('webglcontextcreationerror', (event) => { reason = event.statusMessage; });
    const context = canvas.getContext('webgl');
    return { context: context !== null, reason };
  });

  const screens = [{ name: 'a phone, the panel folded', ...phone }, { name: 'a desktop', width: 1024, height: 768 }];
  for (const screen of screens) {
    test(`on ${screen.name}: the overlay and the panel say so, with the browser's reason, no Start again`, async () => {
      const page = await openPage(noWebGl.browser, noWebGl.address,
        { width: screen.width, height: screen.height, touch: screen.touch, query: '?hold', waitForWater: false });
      await page.waitForSelector(inWater('#stopped:not([hidden])'), { polling: 50 });
      const asked = await browserReason(page);
      assert.equal(asked.context, false, 'the browser gives no WebGL context');
      const overlay = await text(page, inWater('#stopped-text'));
      const said = 'This browser could not give the page WebGL, which the water is drawn with';
      assert.equal(overlay, asked.reason ? `${said}. The browser says: ${asked.reason}` : `${said}.`);
      assert.equal((await coverage(page, inWater('#stopped-text'))).inView, true, 'the overlay is in view');
      assert.equal(await page.$eval(inWater('#restart'), (button) => button.checkVisibility()), false, 'no Start again');
      assert.ok((await text(page, inWater('#report'))).includes(overlay), 'the panel says it too');
      assert.equal(await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded')), screen.width < 640);
      // The tests' hooks answer without a GL context: no frames, no pixels.
      assert.deepEqual(await page.evaluate(() => [window.vellmar.frames(), window.vellmar.runFrames(5),
        window.vellmar.pixels().pixels.length]), [0, 0, 0]);
      await assertNoProblems(page);
      await page.close();
    });
  }
});
