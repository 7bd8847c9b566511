// The visitor's own pictures: the map the page makes from a PNG is, byte for byte, the one
// vellmar-maps convert writes; the floor from the chooser, a dropped file or an address is drawn
// as vellmar-render draws that map; every refusal is one line in the panel and the water keeps the
// pictures it had.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';

import { PNG } from 'pngjs';

import {
  assertDifferentPicture, assertNoProblems, assertSameBytes, assertSamePicture, bytesFromPage, defaultMaps, inWater,
  nativeFrame, newProgram, openPage, runFrames, site, useBrowser,
} from './harness.mjs';
import {
  colourTypes, drawPhotograph, encodeGif, encodeLosslessWebp, encodePng, oversizedPng, patternSamples,
} from './pictureFiles.mjs';

const mapsTool = process.env.VELLMAR_MAPS;
if (!mapsTool || !existsSync(mapsTool)) {
  throw new Error(`VELLMAR_MAPS=${mapsTool ?? ''} does not name the native vellmar-maps (cmake --build build)`);
}

const scratch = mkdtempSync(join(tmpdir(), 'vellmar-pictures-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

function png(width, height, colourType, extra = {}) {
  const channels = { [colourTypes.grey]: 1, [colourTypes.rgb]: 3, [colourTypes.greyAlpha]: 2, [colourTypes.rgba]: 4 };
  const samples = extra.samples ?? patternSamples(width, height, channels[colourType]);
  return encodePng({ width, height, colourType, samples, ...extra });
}

// A palette of 16 colours, the first four of them translucent where the case gives transparency.
const palette = Array.from({ length: 16 }, (_, i) => [i * 16, 255 - i * 12, (i * 85) % 256]);
const paletteIndices = (width, height) => patternSamples(width, height, 1).map((value) => value >> 4);

// Stripes of pure red, green and blue, each darker down the picture: a channel that lands in
// another's place (red for blue, say) shows in every stripe.
function primaryStripes(width, height, channels) {
  const samples = [];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const level = 255 - 2 * y;
      const pixel = [0, 0, 0, 160].slice(0, channels);
      pixel[Math.floor(x / 10) % 3] = level;
      samples.push(...pixel);
    }
  }
  return samples;
}

// Each PNG once through the page's chooser and once through vellmar-maps convert.
const conversions = [
  { name: 'RGB, larger than the floor', slot: 'floor', png: png(1500, 1100, colourTypes.rgb) },
  { name: 'RGB, small and odd', slot: 'floor', png: png(97, 61, colourTypes.rgb) },
  { name: 'grey', slot: 'floor', png: png(200, 150, colourTypes.grey) },
  { name: 'RGBA (alpha dropped, colours of translucent pixels kept)', slot: 'floor', png: png(120, 90, colourTypes.rgba) },
  { name: 'palette', slot: 'floor',
    png: png(130, 70, colourTypes.palette, { samples: paletteIndices(130, 70), palette }) },
  { name: 'RGBA, its alpha as the strength', slot: 'sky', png: png(300, 200, colourTypes.rgba) },
  { name: 'grey with alpha', slot: 'sky', png: png(150, 150, colourTypes.greyAlpha) },
  { name: 'palette with transparency', slot: 'sky',
    png: png(130, 70, colourTypes.palette, { samples: paletteIndices(130, 70), palette, transparency: [0, 64, 128, 200] }) },
  { name: 'RGB with a colour key, no alpha to stb: the rim-strong default', slot: 'sky',
    png: png(90, 90, colourTypes.rgb, { transparency: [0, 0, 0, 0, 0, 0] }) },
  { name: 'RGB, the rim-strong default', slot: 'sky', png: png(400, 300, colourTypes.rgb) },
  { name: 'RGBA with a constant strength', slot: 'sky', alpha: '0.4', png: png(300, 200, colourTypes.rgba) },
  { name: 'RGB stripes of red, green and blue, each channel its own', slot: 'floor',
    png: png(90, 60, colourTypes.rgb, { samples: primaryStripes(90, 60, 3) }) },
  { name: 'RGBA stripes of red, green and blue, translucent', slot: 'sky',
    png: png(90, 60, colourTypes.rgba, { samples: primaryStripes(90, 60, 4) }) },
  { name: 'RGBA interlaced, its rows in every filter', slot: 'sky',
    png: png(97, 61, colourTypes.rgba, { interlaced: true, filtered: true }) },
  { name: 'palette of 4 bits with transparency, its rows in every filter', slot: 'sky',
    png: png(130, 70, colourTypes.palette,
      { bitDepth: 4, samples: paletteIndices(130, 70), palette, transparency: [0, 64, 128, 200], filtered: true }) },
];

const floorFile = 'map1.dat';
const skyFile = 'map2.dat';
const mapFileOf = { floor: floorFile, sky: skyFile };

async function convertNatively(picture, slot, alpha) {
  const output = `${picture}.${slot}.dat`;
  const options = slot === 'floor' ? ['--floor'] : ['--env', ...(alpha ? ['--alpha', alpha] : [])];
  await promisify(execFile)(mapsTool, ['convert', ...options, picture, output]);
  return output;
}

conversions.forEach((conversion, i) => {
  conversion.file = join(scratch, `picture-${i}.png`);
  writeFileSync(conversion.file, conversion.png);
});

// The floor every other test takes, its native map, and a maps directory for vellmar-render.
const floorPicture = join(scratch, 'floor.png');
writeFileSync(floorPicture, png(640, 480, colourTypes.rgb));
const floorMaps = join(scratch, 'floor-maps');
const notAPicture = join(scratch, 'notes.txt');
writeFileSync(notAPicture, 'Not a picture at all, only words.\n');
const oversized = join(scratch, 'huge.png');
writeFileSync(oversized, oversizedPng(20000, 20000));

// Pictures on another origin: /open/ allows any page by CORS, /closed/ does not; /open/huge.png
// says it is larger than the page takes and sends nothing.
const pictureHost = createServer((request, response) => {
  const [, access, name] = /^\/(open|closed)\/(.*)$/.exec(request.url) ?? [];
  const headers = access === 'open' ? { 'Access-Control-Allow-Origin': '*' } : {};
  if (name === 'huge.png') {
    // Its first bytes, and no more: Firefox's fetch answers once the body has begun.
    response.writeHead(200, { ...headers, 'Content-Type': 'image/png', 'Content-Length': '60000000' });
    response.write(readFileSync(floorPicture).subarray(0, 1024));
    request.on('close', () => response.destroy());
    return;
  }
  if (name !== 'floor.png') {
    response.writeHead(404, headers).end();
    return;
  }
  response.writeHead(200, { ...headers, 'Content-Type': 'image/png' }).end(readFileSync(floorPicture));
});

// The site's variants: /own/ holds the floor beside the page; /listed/ lists the other origin in
// its copy of index.html.
const variants = {};
let hostOrigin = '';
before(async () => {
  await new Promise((resolve) => pictureHost.listen(0, '127.0.0.1', resolve));
  hostOrigin = `http://127.0.0.1:${pictureHost.address().port}`;
  const listedPage = join(scratch, 'index.html');
  const page = readFileSync(join(site, 'index.html'), 'utf8');
  const listed = page.replace('name="vellmar-picture-origins" content=""',
    `name="vellmar-picture-origins" content="${hostOrigin}"`);
  assert.notEqual(listed, page, 'index.html has the place for the listed origins');
  writeFileSync(listedPage, listed);
  variants.own = { 'floor.png': floorPicture };
  variants.listed = { 'index.html': listedPage };

  mkdirSync(floorMaps);
  copyFileSync(await convertNatively(floorPicture, 'floor'), join(floorMaps, floorFile));
  copyFileSync(join(defaultMaps, skyFile), join(floorMaps, skyFile));
});
after(() => pictureHost.close());

const session = useBrowser(variants);

const statusOf = (page, slot) => page.$eval(inWater(`#${slot}-status`), (element) => element.textContent);

// Waits until the slot's picture is taken or refused; returns the panel's line.
async function pictureSettled(page, slot) {
  await page.waitForFunction((id) => {
    const text = document.querySelector('vellmar-water').shadowRoot.getElementById(id).textContent;
    return text !== '' && !text.endsWith('reading…');
  }, { polling: 50, timeout: 120_000 }, `${slot}-status`);
  return statusOf(page, slot);
}

const mapInPage = (page, file) => bytesFromPage(page, (name) => window.vellmar.program.FS.readFile(name), file);
// The page makes its own maps, uncompressed: vellmar-maps generate's, once unpacked.
const defaultMap = (file) => gunzipSync(readFileSync(join(defaultMaps, file)));

async function choosePicture(page, slot, path) {
  const chooser = await page.$(inWater(`#${slot}-picture`));
  await chooser.uploadFile(path);
  return pictureSettled(page, slot);
}

describe('the map the page makes', () => {
  for (const conversion of conversions) {
    test(`${conversion.name} as the ${conversion.slot}: the map of vellmar-maps convert, byte for byte`, async () => {
      const native = gunzipSync(readFileSync(await convertNatively(conversion.file, conversion.slot, conversion.alpha)));
      const page = await openPage(session.browser, session.address, { query: '?hold' });
      if (conversion.alpha) {
        await page.type(inWater('#sky-alpha'), conversion.alpha);
        await page.keyboard.press('Enter');
      }
      const line = await choosePicture(page, conversion.slot, conversion.file);
      assert.match(line, /^(Floor|Sky) picture: picture-\d+\.png \(\d+ x \d+ PNG\)$/);
      assertSameBytes(await mapInPage(page, mapFileOf[conversion.slot]), native, 'the map');
      await assertNoProblems(page);
      await page.close();
    });
  }
});

// How far two maps' pixels lie apart (their headers must be the same): the mean and the largest
// difference of a channel, in levels.
function mapDistance(actual, expected) {
  const header = 45;
  assert.deepEqual(actual.subarray(0, header), expected.subarray(0, header), 'the headers');
  assert.equal(actual.length, expected.length);
  let sum = 0;
  let largest = 0;
  for (let i = header; i < actual.length; ++i) {
    const distance = Math.abs(actual[i] - expected[i]);
    sum += distance;
    largest = Math.max(largest, distance);
  }
  return { mean: sum / (actual.length - header), largest };
}

describe('other formats the browser reads', () => {
  test('GIF\'s first frame: the map of the same picture as a PNG, byte for byte', async () => {
    const [width, height] = [150, 100];
    const first = paletteIndices(width, height);
    const gif = join(scratch, 'animated.gif');
    writeFileSync(gif, encodeGif({ width, height, palette, frames: [first, first.map((index) => 15 - index)] }));
    const samePng = join(scratch, 'first-frame.png');
    writeFileSync(samePng, png(width, height, colourTypes.palette, { samples: first, palette }));
    const native = gunzipSync(readFileSync(await convertNatively(samePng, 'floor')));
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    assert.equal(await choosePicture(page, 'floor', gif), 'Floor picture: animated.gif (150 x 100 GIF)');
    assertSameBytes(await mapInPage(page, floorFile), native, 'the map');
    await assertNoProblems(page);
    await page.close();
  });

  test('a JPEG and a WebP: within what their coding loses of vellmar-maps convert\'s maps', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    const files = {};
    for (const [mime, extension] of [['image/png', 'png'], ['image/jpeg', 'jpg'], ['image/webp', 'webp']]) {
      files[extension] = join(scratch, `drawn.${extension}`);
      const photograph = { width: 1600, height: 1200, discs: 1000, type: mime, quality: 0.92 };
      writeFileSync(files[extension], await bytesFromPage(page, drawPhotograph, photograph));
    }
    // Where the browser's canvas writes no WebP (WebKitGTK's writes a PNG instead), the WebP is the
    // same photograph in WebP's lossless coding, made here: its map is then the PNG's exactly.
    const lossless = readFileSync(files.webp).subarray(8, 12).toString('latin1') !== 'WEBP';
    if (lossless) {
      const { width, height, data } = PNG.sync.read(readFileSync(files.png));
      writeFileSync(files.webp, encodeLosslessWebp({ width, height, rgba: data }));
    }
    const native = async (file) => gunzipSync(readFileSync(await convertNatively(file, 'floor')));
    const fromPng = await native(files.png);
    const fromJpeg = await native(files.jpg);
    assert.ok(mapDistance(fromJpeg, fromPng).mean > 0.5, 'the JPEG loses something to compare with');

    assert.match(await choosePicture(page, 'floor', files.jpg), /^Floor picture: drawn\.jpg \(1600 x 1200 JPEG\)$/);
    // The same file through the browser's decoder and stb's: their upsampling of the colour differs.
    const jpeg = mapDistance(await mapInPage(page, floorFile), fromJpeg);
    assert.ok(jpeg.mean < 0.1 && jpeg.largest <= 4, `the JPEG's map lies ${jpeg.mean} (at most ${jpeg.largest}) levels off`);

    assert.match(await choosePicture(page, 'floor', files.webp), /^Floor picture: drawn\.webp \(1600 x 1200 WebP\)$/);
    const webp = mapDistance(await mapInPage(page, floorFile), fromPng);
    if (lossless) assert.equal(webp.largest, 0, 'the lossless WebP\'s map is the PNG\'s');
    else assert.ok(webp.mean < 2, `the WebP's map lies ${webp.mean} levels off the PNG's on average`);
    assert.ok(mapDistance(gunzipSync(readFileSync(join(defaultMaps, floorFile))), fromPng).mean > 20,
      'the comparison tells floors apart');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('the floor in the water', () => {
  test('a floor from the chooser is drawn as vellmar-render draws its map, and stays through ESC', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await runFrames(page, 5);
    assert.equal(await choosePicture(page, 'floor', floorPicture), 'Floor picture: floor.png (640 x 480 PNG)');
    const chosen = await runFrames(page, 5);
    const native = await nativeFrame({ frames: 10, maps: floorMaps });
    assertSamePicture(chosen, native, 'frame 10 with the chosen floor');
    assertDifferentPicture(chosen, await nativeFrame({ frames: 10 }), 'the chosen floor against the site\'s');

    await page.keyboard.press('Escape');
    await page.waitForSelector(inWater('#stopped:not([hidden])'), { polling: 50 });
    await page.evaluate(() => { window.stoppedProgram = window.vellmar.program; });
    await page.click(inWater('#restart'));
    await newProgram(page, 'stoppedProgram');
    assertSameBytes(await mapInPage(page, floorFile), gunzipSync(readFileSync(join(floorMaps, floorFile))),
      'the floor after the restart');
    assertSamePicture(await runFrames(page, 10), native, 'frame 10 after the restart');
    await assertNoProblems(page);
    await page.close();
  });

  test('a picture file dropped on the page becomes the floor, with the network gone', async () => {
    const opened = Date.now();
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    // The worker and its converter are in: from the server, or from the service worker's whole
    // version of the site, which serves a page it controls.
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
      await session.server.networkIdle(['pictureWorker.js', 'pictureConversion.js', 'pictureHeaders.js', 'pngPixels.js',
        'vellmar-pictures.wasm'], opened);
    }
    session.goOffline();
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const files = new DataTransfer();
      files.items.add(new File([bytes], 'dropped.png', { type: 'image/png' }));
      const target = document.querySelector('vellmar-water').shadowRoot.getElementById('report');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        // composed, as the browser's own drag events are, so they leave the shadow root
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, composed: true, dataTransfer: files }));
      }
    }, readFileSync(floorPicture).toString('base64'));
    assert.equal(await pictureSettled(page, 'floor'), 'Floor picture: dropped.png (640 x 480 PNG)');
    assertSameBytes(await mapInPage(page, floorFile), gunzipSync(readFileSync(join(floorMaps, floorFile))), 'the floor');
    assertSamePicture(await runFrames(page, 10), await nativeFrame({ frames: 10, maps: floorMaps }), 'frame 10');
    await assertNoProblems(page);
    await page.close();
  });

  test('?floor= takes the page\'s own origin, and another origin once the page lists it', async () => {
    const expected = gunzipSync(readFileSync(join(floorMaps, floorFile)));
    for (const [where, query] of [['own/', '?hold&floor=floor.png'],
      ['listed/', `?hold&floor=${hostOrigin}/open/floor.png`]]) {
      const page = await openPage(session.browser, `${session.address}${where}`, { query });
      assert.match(await pictureSettled(page, 'floor'), /^Floor picture: .*floor\.png \(640 x 480 PNG\)$/);
      assertSameBytes(await mapInPage(page, floorFile), expected, `the floor of ${where}${query}`);
      assertSamePicture(await runFrames(page, 10), await nativeFrame({ frames: 10, maps: floorMaps }), 'frame 10');
      await assertNoProblems(page);
      await page.close();
    }
  });
});

describe('pictures the page refuses', () => {
  // Each on a page with the site's maps, which it keeps.
  const refusals = [
    { what: 'a file that is no picture', choose: notAPicture,
      line: /^Floor picture notes\.txt: not a picture the browser can decode$/ },
    { what: 'a picture larger than the page takes', choose: oversized,
      line: /^Floor picture huge\.png: the picture is too large \(20000 x 20000\), at most 16384 a side and 64 megapixels$/ },
    { what: 'an address that is not there', query: () => '?floor=missing.png',
      line: /^Floor picture missing\.png: 404 Not Found$/, failedRequest: true },
    { what: 'an address of an origin the page does not list', query: () => `?floor=${hostOrigin}/open/floor.png`,
      line: /^Floor picture http:.*\/open\/floor\.png: refused: the page takes pictures from its own origin and from those listed in its vellmar-picture-origins, not from http:\/\/127\.0\.0\.1:\d+$/ },
    { what: 'a listed origin that does not allow the page by CORS', where: 'listed/',
      query: () => `?floor=${hostOrigin}/closed/floor.png`, failedRequest: true, corsError: true,
      line: /^Floor picture http:.*\/closed\/floor\.png: http:\/\/127\.0\.0\.1:\d+ does not allow this page to read it \(CORS\), or cannot be reached$/ },
    { what: 'an address whose file is larger than the page takes', where: 'listed/',
      query: () => `?floor=${hostOrigin}/open/huge.png`, failedRequest: true,
      line: /^Floor picture http:.*\/open\/huge\.png: larger than the page takes \(at most 50 MB\)$/ },
  ];
  for (const refusal of refusals) {
    test(`${refusal.what}: one line names it, the water goes on with its floor`, async () => {
      const page = await openPage(session.browser, `${session.address}${refusal.where ?? ''}`,
        { query: `?hold${refusal.query ? `&${refusal.query().slice(1)}` : ''}` });
      const line = refusal.choose ? await choosePicture(page, 'floor', refusal.choose) : await pictureSettled(page, 'floor');
      assert.match(line, refusal.line);
      assertSameBytes(await mapInPage(page, floorFile), defaultMap(floorFile), 'the floor');
      assertSamePicture(await runFrames(page, 10), await nativeFrame({ frames: 10 }), 'frame 10');
      // The browser itself reports a refused or cancelled request in the console, in its own words
      // (Chromium's, Firefox's); nothing else may appear.
      const corsWords = /^(console: Access to fetch at .* has been blocked by CORS policy|uncaught: Cross-Origin Request Blocked: )/;
      const expected = (problem) => (refusal.failedRequest && /^(request failed|console: Failed to load resource)/.test(problem))
        || (refusal.corsError && corsWords.test(problem));
      assert.deepEqual((await page.problems()).filter((problem) => !expected(problem)), []);
      await page.close();
    });
  }

  test('a sky strength out of range is named, the sky picture is not taken', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await page.type(inWater('#sky-alpha'), '1.5');
    await page.keyboard.press('Enter');
    assert.equal(await statusOf(page, 'sky'), 'Sky picture: the reflection strength must be one number from 0 to 1, got \'1.5\'');
    const line = await choosePicture(page, 'sky', conversions[5].file);
    assert.match(line, /^Sky picture picture-5\.png: the reflection strength must be one number from 0 to 1, got '1\.5'$/);
    assertSameBytes(await mapInPage(page, skyFile), defaultMap(skyFile), 'the sky');
    await assertNoProblems(page);
    await page.close();
  });
});
