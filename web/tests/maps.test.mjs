// The maps the page makes against vellmar-maps generate's files; and broken maps, given to the
// page with ?maps=, against vellmar-render reading the same files as the demo does: both read them
// with the same zlib, so both say the same and draw the same floor.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { constants, deflateRawSync, gunzipSync, gzipSync } from 'node:zlib';

import {
  assertDifferentPicture, assertNoProblems, assertSameBytes, assertSamePicture, bytesFromPage, defaultMaps, inWater,
  nativeFrame, openPage, runFrames, useBrowser,
} from './harness.mjs';

const floor = gzipSync(gunzipSync(readFileSync(join(defaultMaps, 'map1.dat'))));
const corrupted = Buffer.from(floor);
corrupted.fill(0xff, floor.length / 2, floor.length / 2 + 64); // breaks the deflate stream: gzread gives -1

// The floor stored, with eight bytes inside changed after its check values were made, and the
// stream's end past zlib's next read: it inflates to its full length and only its trailer tells
// (as tests/support/gzipFiles.cpp makes it for the native tests).
function failingItsCheck(content) {
  const readSize = 8192;
  const head = Buffer.concat([Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3]),
    deflateRawSync(content, { level: 0, finishFlush: constants.Z_SYNC_FLUSH })]);
  const emptyBlocks = Math.ceil(((Math.floor(head.length / readSize) + 2) * readSize - head.length) / 5);
  const padding = Buffer.alloc(emptyBlocks * 5);
  for (let i = 0; i < emptyBlocks; i++) padding.set([0x00, 0x00, 0x00, 0xff, 0xff], i * 5);
  const lastBlock = Buffer.from([0x03, 0x00]); // final, fixed codes, empty
  const stream = Buffer.concat([head, padding, lastBlock, gzipSync(content).subarray(-8)]);
  for (let i = 3000; i < 3008; i++) stream[i] ^= 0xff;
  return stream;
}

const cases = [
  { name: 'cut', what: 'a floor whose gzip stream ends halfway', floor: floor.subarray(0, floor.length / 2),
    readError: false },
  { name: 'corrupted', what: 'a floor with garbage inside its deflate stream', floor: corrupted, readError: true },
  { name: 'check', what: 'a floor whose gzip check fails', floor: failingItsCheck(gunzipSync(floor)),
    readError: false, line: /^map1\.dat: incorrect data check$/m, allPixels: true },
];

// Each case is a maps directory for vellmar-render and a variant of the site for the page.
const scratch = mkdtempSync(join(tmpdir(), 'vellmar-bad-maps-'));
const variants = {};
for (const bad of cases) {
  bad.maps = join(scratch, bad.name);
  mkdirSync(bad.maps);
  writeFileSync(join(bad.maps, 'map1.dat'), bad.floor);
  copyFileSync(join(defaultMaps, 'map2.dat'), join(bad.maps, 'map2.dat'));
  variants[bad.name] = { 'map1.dat': join(bad.maps, 'map1.dat'), 'map2.dat': join(bad.maps, 'map2.dat') };
}
after(() => rmSync(scratch, { recursive: true, force: true }));

const session = useBrowser(variants);

describe('the default maps', () => {
  test("the page makes vellmar-maps generate's maps, byte for byte, and fetches none", async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    for (const name of ['map1.dat', 'map2.dat']) {
      const made = await bytesFromPage(page, (file) => window.vellmar.program.FS.readFile(file), name);
      assertSameBytes(made, gunzipSync(readFileSync(join(defaultMaps, name))), name);
    }
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
    assert.deepEqual(fetched.filter((name) => name.endsWith('.dat')), []);
    assert.ok(await page.evaluate(() => window.vellmar.program.mapsMilliseconds > 0), 'the making is timed');
    await assertNoProblems(page);
    await page.close();
  });
});

describe('broken maps', () => {
  for (const bad of cases) {
    test(`${bad.what}: the same messages and the same frame as vellmar-render`, async () => {
      const native = await nativeFrame({ frames: 10, maps: bad.maps, extra: ['--draw-broken-maps'] });
      assert.equal(/^read error$/m.test(native.stdout), bad.readError, `vellmar-render said: ${native.stdout}`);
      const page = await openPage(session.browser, `${session.address}${bad.name}/`, { query: '?hold&maps=.' });
      const report = await page.$eval(inWater('#report'), (element) => element.textContent);
      assert.equal(/^read error$/m.test(report), bad.readError, `the page said: ${report}`);
      if (bad.line) {
        assert.match(native.stdout, bad.line);
        assert.match(report, bad.line);
      }
      const web = await runFrames(page, 10);
      assertSamePicture(web, native, 'frame 10');
      // Where every pixel arrived, eight changed bytes are all that differ from the whole floor.
      if (!bad.allPixels) {
        assertDifferentPicture(web, await nativeFrame({ frames: 10 }), 'the broken floor against the whole one');
      }
      await assertNoProblems(page);
      await page.close();
    });
  }
});
