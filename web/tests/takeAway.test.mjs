// Save picture and Record, their downloads read back: the PNG holds the canvas's pixels exactly;
// the WebM, read by the tests' FFmpeg reader (vellmar-clip-probe), has frames of the canvas's size
// and a first frame that is the water. At a rate of 0.001 steps a second the water holds still,
// so every frame is the same picture. An engine that records no WebM (WebKitGTK here) shows no
// Record button; a recorder that will not start leaves the button as it was.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { assertNoProblems, difference, inWater, openPage, readPng, site, useBrowser } from './harness.mjs';
import { colourTypes, encodePng, patternSamples } from './pictureFiles.mjs';

const clipProbe = process.env.VELLMAR_CLIP_PROBE;
if (!clipProbe || !existsSync(clipProbe)) {
  throw new Error(`VELLMAR_CLIP_PROBE=${clipProbe ?? ''} does not name the native vellmar-clip-probe (cmake --build build)`);
}

const scratch = mkdtempSync(join(tmpdir(), 'vellmar-take-away-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// The site again with a script run before the page's own: /noRecorder/ in a browser without
// MediaRecorder, /refusing/ with a recorder that takes every type and will not start (WebKitGTK's
// own refuses to be made for a type it does not record, which the page then meets first).
function withScript(name, script) {
  const page = join(scratch, `${name}.html`);
  const html = readFileSync(join(site, 'index.html'), 'utf8');
  writeFileSync(page, html.replace('<head>', `<head><script>${script}</script>`));
  return { 'index.html': page };
}
const session = useBrowser({
  noRecorder: withScript('noRecorder', 'delete window.MediaRecorder;'),
  refusing: withScript('refusing', `MediaRecorder.isTypeSupported = () => true;
    MediaRecorder.prototype.start = () => {
      throw new DOMException('this recorder does not start', 'NotSupportedError');
    };`),
});

const stillWater = '?rate=0.001';
const floorPicture = join(scratch, 'ramps.png');
writeFileSync(floorPicture, encodePng({ width: 400, height: 300, colourType: colourTypes.rgb,
  samples: patternSamples(400, 300, 3) }));
const clipSize = { width: 320, height: 240 }; // small, so that frames come fast on a busy machine
// Mean difference of 4 x 4 block averages, in levels of 255: the browser's real-time VP8 on the
// fine rings of the floor below lands about 6.5 from the canvas, the picture upside down over 40.
const tolerance = 10;

// The browser's downloads folder, emptied.
function emptiedDownloads() {
  const folder = session.engine.downloads;
  for (const name of readdirSync(folder)) rmSync(join(folder, name), { recursive: true });
  return folder;
}

// The page, its panel open (a small one starts folded), its downloads to come in page.downloads.
async function openWithDownloads(options = {}) {
  const page = await openPage(session.browser, session.address, { query: stillWater, ...options });
  page.downloads = emptiedDownloads();
  if (await page.$eval(inWater('#panel'), (panel) => panel.classList.contains('folded'))) await page.click(inWater('#panelToggle'));
  await page.waitForFunction(() => window.vellmar.frames() >= 3, { polling: 50 });
  return page;
}

// The one file the page downloads, once it is complete: Chromium's and Firefox's partial files
// end in .crdownload and .part; WebKitGTK writes under the final name, so the file's size must
// also hold still.
async function downloaded(page, timeout = 60_000) {
  const start = Date.now();
  let last = null;
  for (;;) {
    const names = existsSync(page.downloads) ? readdirSync(page.downloads) : [];
    const seen = names.length === 1 && !/\.(crdownload|part)$/.test(names[0])
      ? `${names[0]} ${statSync(join(page.downloads, names[0])).size}` : null;
    if (seen !== null && seen === last && !seen.endsWith(' 0')) return names[0];
    last = seen;
    if (Date.now() - start > timeout) throw new Error(`no download after ${timeout} ms: ${names}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// The canvas's pixels as the next frame leaves them, RGB rows top row first.
async function canvasPixels(page) {
  const frame = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const { width, height, pixels } = window.vellmar.pixels();
    let binary = '';
    for (let i = 0; i < pixels.length; i += 0x8000) binary += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    resolve({ width, height, data: btoa(binary) });
  })));
  const rgba = Buffer.from(frame.data, 'base64');
  const rgb = Buffer.alloc(frame.width * frame.height * 3);
  for (let y = 0; y < frame.height; ++y) {
    for (let x = 0; x < frame.width; ++x) {
      rgba.copy(rgb, (y * frame.width + x) * 3, ((frame.height - 1 - y) * frame.width + x) * 4,
        ((frame.height - 1 - y) * frame.width + x) * 4 + 3);
    }
  }
  return { width: frame.width, height: frame.height, rgb };
}

function writePicture(path, { width, height, rgb }) {
  writeFileSync(path, encodePng({ width, height, colourType: colourTypes.rgb, samples: rgb }));
}

function upsideDown({ width, height, rgb }) {
  const turned = Buffer.alloc(rgb.length);
  for (let y = 0; y < height; ++y) rgb.copy(turned, y * width * 3, (height - 1 - y) * width * 3, (height - y) * width * 3);
  return { width, height, rgb: turned };
}

// The clip's codec, size and frames, and its first frame's mean difference from the canvas and
// from the canvas upside down, which a right first frame is far from.
async function probeClip(path, canvas) {
  const reference = join(scratch, 'canvas.png');
  const turned = join(scratch, 'turned.png');
  writePicture(reference, canvas);
  writePicture(turned, upsideDown(canvas));
  const { stdout } = await promisify(execFile)(clipProbe, [path, reference, turned]);
  const [summary, fromCanvas, fromTurned] = stdout.trim().split('\n');
  const [, codec, width, height, frames] = /^(\S+) (\d+)x(\d+) (\d+) frames$/.exec(summary);
  return { codec, width: Number(width), height: Number(height), frames: Number(frames),
    fromCanvas: Number(fromCanvas), fromTurned: Number(fromTurned) };
}

const recordButton = (page) => page.$eval(inWater('#record'), (button) => ({
  text: button.textContent, pressed: button.getAttribute('aria-pressed'), shown: button.checkVisibility(),
}));

const datedName = (extension) => new RegExp(`^vellmar-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.${extension}$`);

describe('Save picture', () => {
  test('downloads the canvas\'s pixels as a PNG, the panel not in it', async () => {
    const page = await openWithDownloads();
    const canvas = await canvasPixels(page);
    await page.click(inWater('#save-picture'));
    const name = await downloaded(page);
    assert.match(name, datedName('png'));
    const saved = readPng(join(page.downloads, name));
    assert.deepEqual([saved.width, saved.height], [1024, 768]);
    assert.equal(difference(saved, canvas, 0).pixels, 0, 'the PNG holds the canvas\'s pixels');
    await assertNoProblems(page);
    await page.close();
  });
});

// An engine that records no WebM shows no Record button, and keeps Save picture.
async function assertNoRecord(page) {
  assert.equal((await recordButton(page)).shown, false, 'no Record button');
  assert.ok(await page.$eval(inWater('#save-picture'), (button) => button.checkVisibility()), 'Save picture stays');
}

describe('Record', () => {
  test('records the water as a WebM until the button is pressed again', async () => {
    const page = await openWithDownloads(clipSize);
    if (!session.engine.recordsClips) {
      await assertNoRecord(page);
      await page.close();
      return;
    }
    // A floor with nothing mirrored in it, so that a clip upside down cannot pass for it.
    await (await page.$(inWater('#floor-picture'))).uploadFile(floorPicture);
    await page.waitForFunction(() => document.querySelector('vellmar-water').shadowRoot.getElementById('floor-status')
      .textContent.startsWith('Floor picture:'),
      { polling: 50, timeout: 120_000 });
    assert.deepEqual(await recordButton(page), { text: 'Record', pressed: 'false', shown: true });
    await page.click(inWater('#record'));
    const recording = await recordButton(page);
    assert.match(recording.text, /^Stop recording \(\d+ s left\)$/);
    assert.equal(recording.pressed, 'true');
    const canvas = await canvasPixels(page);
    // A few frames to record, well inside the ten seconds even on a busy machine.
    const recorded = await page.evaluate(() => window.vellmar.frames());
    await page.waitForFunction((n) => window.vellmar.frames() >= n + 5, { polling: 50 }, recorded);
    await page.click(inWater('#record'));
    const name = await downloaded(page);
    assert.match(name, datedName('webm'));
    assert.deepEqual(await recordButton(page), { text: 'Record', pressed: 'false', shown: true });

    const clip = await probeClip(join(page.downloads, name), canvas);
    assert.match(clip.codec, /^vp[89]$/);
    assert.deepEqual([clip.width, clip.height], [clipSize.width, clipSize.height]);
    assert.ok(clip.frames >= 2, `${clip.frames} frames`);
    assert.ok(clip.fromCanvas <= tolerance, `the first frame is ${clip.fromCanvas} levels from the canvas`);
    assert.ok(clip.fromTurned > 3 * tolerance, `the comparison must tell pictures apart (${clip.fromTurned})`);
    await assertNoProblems(page);
    await page.close();
  });

  test('stops by itself after ten seconds', async () => {
    const page = await openWithDownloads(clipSize);
    if (!session.engine.recordsClips) {
      await assertNoRecord(page);
      await page.close();
      return;
    }
    const started = Date.now();
    await page.click(inWater('#record'));
    const name = await downloaded(page, 120_000);
    assert.ok(Date.now() - started >= 10_000, 'not before ten seconds');
    assert.deepEqual(await recordButton(page), { text: 'Record', pressed: 'false', shown: true });
    const clip = await probeClip(join(page.downloads, name), await canvasPixels(page));
    assert.deepEqual([clip.width, clip.height], [clipSize.width, clipSize.height]);
    await assertNoProblems(page);
    await page.close();
  });

  test('a browser without MediaRecorder shows no Record button', async () => {
    const page = await openPage(session.browser, `${session.address}noRecorder/`, { query: stillWater });
    assert.equal(await page.evaluate(() => typeof MediaRecorder), 'undefined');
    await assertNoRecord(page);
    await page.close();
  });

  test('a recorder that will not start leaves Record as it was, and the panel says why', async () => {
    const page = await openPage(session.browser, `${session.address}refusing/`, { query: stillWater });
    page.downloads = emptiedDownloads();
    const frames = await page.evaluate(() => window.vellmar.frames());
    for (let attempt = 1; attempt <= 2; ++attempt) {
      await page.click(inWater('#record'));
      const button = await recordButton(page);
      assert.deepEqual(button, { text: 'Record', pressed: 'false', shown: true }, `attempt ${attempt}`);
      assert.match(await page.$eval(inWater('#record-status'), (line) => line.textContent), /^Recording could not start: \S/);
    }
    await page.waitForFunction((n) => window.vellmar.frames() > n + 5, { polling: 50 }, frames);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(readdirSync(page.downloads), [], 'nothing downloaded');
    await assertNoProblems(page);
    await page.close();
  });
});
