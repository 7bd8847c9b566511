// Frame N of the page against vellmar-render's frame N of the same size, drawing path and input,
// with the page's loop held (?hold) so that every input event lands between known frames, as in
// vellmar-render's scripts. The page draws the water from vertex arrays, one draw a pass, where
// the demo sends its strips vertex by vertex; that the joined strip covers the strips' pixels
// exactly is shown on Mesa (tests/surface_arrays_test.cpp), and here the two rasterisers' pictures agree.
// So do the cover view's (fit="cover", --fit cover) at a wide and a tall size, and the rain of a
// seed (rain= and seed=, --rain and --seed).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  assertDifferentPicture, assertNoProblems, assertSamePicture, nativeFrame, openPage, runFrames, useBrowser,
} from './harness.mjs';

const session = useBrowser();

// A left drag held still at (x, y) from frame first to frame last, as vellmar-render --drag.
const drag = { first: 20, last: 40, x: 600, y: 300 };
const dragOption = ['--drag', `${drag.first}-${drag.last}:${drag.x},${drag.y}`];

async function mouseDrag(page, { x, y } = drag) {
  await page.mouse.move(x - 20, y); // no button: a passive move, as before any drag
  await page.mouse.down({ button: 'left' });
  await page.mouse.move(x, y);
  await runFrames(page, drag.last - drag.first + 1);
  await page.mouse.up({ button: 'left' });
  await page.mouse.move(x + 20, y); // no button: ends the drag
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

// The pixels of a frame left at the clear colour: the default maps' floor and sky have none.
function backgroundPixels({ rgb }) {
  let count = 0;
  for (let p = 0; p < rgb.length; p += 3) count += rgb[p] === 0 && rgb[p + 1] === 0 && rgb[p + 2] === 0;
  return count;
}

// A wide band and a tall column, each with a place for the pointer clear of the panel (top left).
const coverBoxes = [
  { width: 1600, height: 240, at: { x: 1200, y: 150 } },
  { width: 320, height: 900, at: { x: 200, y: 780 } },
];

describe('fit="cover" is vellmar-render --fit cover', () => {
  for (const { width, height, at } of coverBoxes) {
    const size = `${width}x${height}`;

    test(`${size}: water to every edge, and a drag pokes under the pointer`, async () => {
      const page = await openPage(session.browser, session.address, { width, height, query: '?hold&fit=cover' });
      const still = await runFrames(page, drag.first - 1);
      assert.equal(backgroundPixels(still), 0, 'no background before the drag');
      await mouseDrag(page, at);
      const web = await runFrames(page, 60 - drag.last);
      assert.equal(backgroundPixels(web), 0, 'no background after it');
      const cover = ['--fit', 'cover'];
      const native = await nativeFrame({ frames: 60, width, height,
        extra: [...cover, '--drag', `${drag.first}-${drag.last}:${at.x},${at.y}`] });
      assertSamePicture(web, native, 'frame 60 after the drag');
      assertDifferentPicture(web, await nativeFrame({ frames: 60, width, height, extra: cover }),
        'the dragged water against the still one');
      assertDifferentPicture(web, await nativeFrame({ frames: 60, width, height }), 'against the demo\'s view');
      await assertNoProblems(page);
      await page.close();
    });

    test(`${size}: a right drag turns the water under a view that still covers the box`, async () => {
      const page = await openPage(session.browser, session.address, { width, height, query: '?hold&fit=cover' });
      await page.mouse.move(at.x, at.y);
      await page.mouse.down({ button: 'right' });
      await page.mouse.move(at.x + 10, at.y); // rightwards: +1 degree a frame until a move with no button
      for (const frames of [15, 30]) {
        const spun = await runFrames(page, 15);
        assert.equal(backgroundPixels(spun), 0, `no background at frame ${frames}`);
        assertSamePicture(spun, await nativeFrame({ frames, width, height, extra: ['--fit', 'cover', '--spin', '1'] }),
          `frame ${frames} of the spin`);
      }
      await page.mouse.up({ button: 'right' });
      await page.mouse.move(at.x + 20, at.y); // ends the spin
      await assertNoProblems(page);
      await page.close();
    });
  }
});

describe('rain="N" seed="S" rains as vellmar-render --rain N --seed S', () => {
  const rainy = [
    { what: 'the demo\'s view', width: 1024, height: 768, query: '', extra: [] },
    { what: 'the cover view of a wide band', width: 1600, height: 240, query: '&fit=cover', extra: ['--fit', 'cover'] },
  ];
  for (const { what, width, height, query, extra } of rainy) {
    test(`${what}: the same drops on the same cells, frame for frame`, async () => {
      const page = await openPage(session.browser, session.address,
        { width, height, query: `?hold${query}&rain=30&seed=7` });
      const frame20 = await runFrames(page, 20);
      const frame60 = await runFrames(page, 40);
      const rain = (seed) => [...extra, '--rain', '30', '--seed', String(seed)];
      assertSamePicture(frame20, await nativeFrame({ frames: 20, width, height, extra: rain(7) }), 'frame 20');
      assertSamePicture(frame60, await nativeFrame({ frames: 60, width, height, extra: rain(7) }), 'frame 60');
      assertDifferentPicture(frame60, await nativeFrame({ frames: 60, width, height, extra: rain(8) }),
        'frame 60 against another seed\'s');
      assertDifferentPicture(frame60, await nativeFrame({ frames: 60, width, height, extra }), 'against no rain');
      await assertNoProblems(page);
      await page.close();
    });
  }
});
