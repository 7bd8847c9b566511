// ?embed: the page in an iframe of a host page on another origin draws the water, takes a drag
// as vellmar-render does, covers nothing of the water with its panel, leaves the host's focus and
// keys alone, and gives the host no errors; alone, it takes no keys until the water is clicked.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { assertNoProblems, assertSamePicture, inWater, nativeFrame, openPage, runFrames, useBrowser } from './harness.mjs';

const session = useBrowser();

const frameSize = { width: 640, height: 480 };
const frameOffset = { x: 40, y: 60 }; // where the host page puts the iframe
// A left drag held still at (x, y) of the iframe from frame first to frame last, as vellmar-render --drag.
const drag = { first: 10, last: 25, x: 400, y: 200 };

// The host: another origin (another port) whose page embeds the water as the README shows.
let host;
before(async () => {
  host = createServer((request, response) => {
    const water = new URL(request.url, 'http://localhost').searchParams.get('water');
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(`<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A host page</title>
<style>body { margin: 0; } iframe { position: absolute; left: ${frameOffset.x}px; top: ${frameOffset.y}px; border: 0; }</style>
</head><body>
<input id="host-field" aria-label="the host's own field" autofocus>
<iframe src="${water}" title="Rippling water" width="${frameSize.width}" height="${frameSize.height}" allow="fullscreen"></iframe>
</body></html>`);
  });
  await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
});
after(() => host.close());

async function openHost(query) {
  const page = await openPage(session.browser, `http://127.0.0.1:${host.address().port}/`,
    { query: `?water=${encodeURIComponent(`${session.address}${query}`)}`, waitForWater: false });
  await page.waitForFunction(() => document.querySelector('iframe'), { polling: 50 });
  const frame = await (await page.$('iframe')).contentFrame();
  await frame.waitForFunction(() => window.vellmar?.program, { polling: 50 });
  return { page, frame };
}

// What lies over the water: every point of a grid over the frame whose topmost element is not
// the canvas, and the folded panel's box. The water's parts lie in its element's shadow root.
const coverOf = (frame) => frame.evaluate(() => {
  const water = document.querySelector('vellmar-water').shadowRoot;
  const canvas = water.getElementById('water');
  const covered = [];
  for (let y = 2; y < innerHeight; y += 8) {
    for (let x = 2; x < innerWidth; x += 8) {
      const top = water.elementFromPoint(x, y);
      if (top !== canvas) covered.push({ x, y, element: top?.id || top?.nodeName, inPanel: top?.closest('#panel') !== null });
    }
  }
  const { left, top, width, height } = water.getElementById('panel').getBoundingClientRect();
  return { covered, panel: { left, top, width, height } };
});

describe('the water in another origin\'s page', () => {
  test('draws, takes a drag as vellmar-render does, and gives the host no errors', async () => {
    const { page, frame } = await openHost('?embed&hold');
    const still = await runFrames(frame, drag.first - 1);
    assertSamePicture(still, await nativeFrame({ frames: drag.first - 1, ...frameSize }), 'the first frames');

    await page.mouse.move(frameOffset.x + drag.x - 20, frameOffset.y + drag.y);
    await page.mouse.down({ button: 'left' });
    await page.mouse.move(frameOffset.x + drag.x, frameOffset.y + drag.y);
    const dragged = await runFrames(frame, drag.last - drag.first + 1);
    await page.mouse.up({ button: 'left' });
    const native = await nativeFrame({ frames: drag.last, ...frameSize, extra: ['--drag', `${drag.first}-${drag.last}:${drag.x},${drag.y}`] });
    assertSamePicture(dragged, native, `frame ${drag.last} of the drag`);
    await assertNoProblems(page);
    await page.close();
  });

  test('the folded panel is one small button in the corner and covers nothing else of the water', async () => {
    const { page, frame } = await openHost('?embed&hold');
    const { covered, panel } = await coverOf(frame);
    assert.ok(panel.width <= 160 && panel.height <= 60, `the folded panel is ${panel.width} x ${panel.height}`);
    assert.ok(panel.left < 24 && panel.top < 24, `the folded panel is at ${panel.left}, ${panel.top}`);
    assert.deepEqual(covered.filter(({ inPanel }) => !inPanel), [], 'only the folded panel lies over the water');
    assert.ok(covered.some(({ element }) => element === 'panelToggle'), 'the grid finds the button');
    const shown = await frame.$$eval(inWater('#panel *'), (elements) => elements.filter((element) => element.checkVisibility())
      .map((element) => element.id || element.nodeName));
    assert.deepEqual(shown, ['panel-bar', 'panelToggle'], 'the folded panel shows its toggle alone');
    assert.equal(await frame.$eval(inWater('#panelToggle'), (button) => button.getAttribute('aria-expanded')), 'false');

    await frame.click(inWater('#panelToggle'));
    assert.equal(await frame.$eval(inWater('#panel'), (element) => element.classList.contains('folded')), false);
    assert.ok(await frame.$eval(inWater('#floor-picture'), (chooser) => chooser.checkVisibility()), 'the opened panel');
    await frame.click(inWater('#panelToggle'));
    assert.equal(await frame.$eval(inWater('#panel'), (element) => element.classList.contains('folded')), true);
    await assertNoProblems(page);
    await page.close();
  });

  test('the host keeps its focus and its keys', async () => {
    const { page, frame } = await openHost('?embed&hold');
    await runFrames(frame, 1);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'host-field');
    await page.keyboard.type('fs');
    assert.equal(await page.$eval('#host-field', (field) => field.value), 'fs');
    await runFrames(frame, 1);
    assert.equal(await frame.$eval(inWater('#readout'), (readout) => readout.hidden), true, 'the F was the host\'s');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('?embed on its own', () => {
  test('no keys are taken until the water is clicked; then they are the water\'s', async () => {
    const page = await openPage(session.browser, session.address, { query: '?embed&hold' });
    await page.keyboard.press('f');
    await runFrames(page, 1);
    assert.equal(await page.$eval(inWater('#readout'), (readout) => readout.hidden), true, 'F before a click');
    await page.mouse.click(500, 400);
    await page.keyboard.press('f');
    await runFrames(page, 1);
    assert.equal(await page.$eval(inWater('#readout'), (readout) => readout.hidden), false, 'F after a click on the water');
    await assertNoProblems(page);
    await page.close();
  });
});
