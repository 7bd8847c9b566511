// Frame N of the page against vellmar-render's frame N of the same size, drawing path and input,
// with the page's loop held (?hold) so that every input event lands between known frames, as in
// vellmar-render's scripts. The page draws the water from vertex arrays, one draw a pass, where
// the demo sends its strips vertex by vertex; that the joined strip covers the strips' pixels
// exactly is shown on Mesa (tests/draw_test.cpp), and here the two rasterisers' pictures agree.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  assertDifferentPicture, assertNoProblems, assertSamePicture, nativeFrame, openPage, runFrames, useBrowser,
} from './harness.mjs';

const session = useBrowser();

// A left drag held still at (x, y) from frame first to frame last, as vellmar-render --drag.
const drag = { first: 20, last: 40, x: 600, y: 300 };
const dragOption = ['--drag', `${drag.first}-${drag.last}:${drag.x},${drag.y}`];

async function mouseDrag(page) {
  await page.mouse.move(drag.x - 20, drag.y); // no button: a passive move, as before any drag
  await page.mouse.down({ button: 'left' });
  await page.mouse.move(drag.x, drag.y);
  await runFrames(page, drag.last - drag.first + 1);
  await page.mouse.up({ button: 'left' });
  await page.mouse.move(drag.x + 20, drag.y); // no button: ends the drag
}

async function touchDrag(page) {
  await page.touchscreen.touchStart(drag.x - 20, drag.y);
  await page.touchscreen.touchMove(drag.x, drag.y);
  await runFrames(page, drag.last - drag.first + 1);
  await page.touchscreen.touchEnd(); // a lifted finger ends the drag
}

// The draws of one held frame, counted at the WebGL context.
async function drawsOfOneFrame(page) {
  return page.evaluate(() => {
    const gl = window.vellmar.program.ctx;
    let draws = 0;
    const counted = (name) => {
      const draw = gl[name];
      gl[name] = (...args) => {
        ++draws;
        return draw.apply(gl, args);
      };
      return () => { gl[name] = draw; };
    };
    const restore = [counted('drawArrays'), counted('drawElements')];
    window.vellmar.runFrames(1);
    restore.forEach((undo) => undo());
    return draws;
  });
}

const pathName = (passes) => (passes === 1 ? 'one pass' : 'two passes');

describe('frame 60 of the page is vellmar-render\'s frame 60', () => {
  for (const passes of [1, 2]) {
    test(`still water, ${pathName(passes)}, in ${passes} draw(s) a frame`, async () => {
      const page = await openPage(session.browser, session.address, { query: `?hold&passes=${passes}` });
      const frame59 = await runFrames(page, 59);
      const frame60 = await runFrames(page, 1);
      assert.equal(frame60.frames, 60);
      const native = await nativeFrame({ frames: 60, passes });
      assertSamePicture(frame60, native, 'frame 60');
      assertDifferentPicture(frame59, native, 'frame 59 against frame 60');
      assert.equal(await drawsOfOneFrame(page), passes, 'draws in frame 61');
      await assertNoProblems(page);
      await page.close();
    });

    test(`a mouse drag, ${pathName(passes)}`, async () => {
      const page = await openPage(session.browser, session.address, { query: `?hold&passes=${passes}` });
      await runFrames(page, drag.first - 1);
      await mouseDrag(page);
      const web = await runFrames(page, 60 - drag.last);
      assertSamePicture(web, await nativeFrame({ frames: 60, passes, extra: dragOption }), 'frame 60 after the drag');
      assertDifferentPicture(web, await nativeFrame({ frames: 60, passes }), 'the dragged water against the still one');
      await assertNoProblems(page);
      await page.close();
    });
  }

  // Where the engine takes no touches here (WebKitGTK), its visitor drags with the mouse instead.
  test('a one-finger touch drag pokes as the mouse does, and lifting the finger ends it', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold', touch: true });
    await runFrames(page, drag.first - 1);
    if (session.engine.touch) await touchDrag(page);
    else {
      assert.equal(await page.evaluate(() => navigator.maxTouchPoints), 0, 'the engine offers no touch');
      await mouseDrag(page);
    }
    const web = await runFrames(page, 60 - drag.last);
    assertSamePicture(web, await nativeFrame({ frames: 60, extra: dragOption }), 'frame 60 after the touch drag');
    await assertNoProblems(page);
    await page.close();
  });
});
