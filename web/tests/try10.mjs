import { writeFileSync, readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { gunzipSync } from 'node:zlib';
import { serveSite, launchBrowser, openPage, bytesFromPage } from './harness.mjs';
const server = await serveSite();
const { browser, close } = await launchBrowser();
const page = await openPage(browser, server.address, { query: '?hold' });
for (const [type, ext] of [['image/png', 'png'], ['image/jpeg', 'jpg'], ['image/webp', 'webp']]) {
  const bytes = await bytesFromPage(page, async (t) => {
    const canvas = new OffscreenCanvas(1600, 1200);
    const c = canvas.getContext('2d');
    const g = c.createLinearGradient(0, 0, 1600, 1200); g.addColorStop(0, '#1a3550'); g.addColorStop(1, '#e8c890');
    c.fillStyle = g; c.fillRect(0, 0, 1600, 1200);
    for (let i = 0; i < 400; ++i) { c.fillStyle = `hsl(${(i * 37) % 360} 55% ${35 + (i % 30)}%)`; c.beginPath(); c.arc((i * 7919) % 1600, (i * 104729) % 1200, 15 + (i % 40), 0, 2 * Math.PI); c.fill(); }
    return new Uint8Array(await (await canvas.convertToBlob({ type: t, quality: 0.92 })).arrayBuffer());
  }, type);
  writeFileSync(`/tmp/wp/photo.${ext}`, bytes);
}
for (const ext of ['png', 'jpg']) execFileSync(process.env.VELLMAR_MAPS, ['convert', '--floor', `/tmp/wp/photo.${ext}`, `/tmp/wp/photo-${ext}.dat`]);
const natives = { png: gunzipSync(readFileSync('/tmp/wp/photo-png.dat')), jpg: gunzipSync(readFileSync('/tmp/wp/photo-jpg.dat')) };
function cmp(a, b) { let sum = 0, max = 0, n = 0; for (let i = 45; i < a.length; ++i) { const d = Math.abs(a[i] - b[i]); sum += d; max = Math.max(max, d); ++n; } return { mean: (sum / n).toFixed(3), max, headerSame: a.subarray(0,45).equals(b.subarray(0,45)) }; }
for (const ext of ['png', 'jpg', 'webp']) {
  const input = await page.$('#floor-picture');
  await input.uploadFile(`/tmp/wp/photo.${ext}`);
  await page.waitForFunction((e) => document.getElementById('floor-status').textContent.includes(`photo.${e}`) && !document.getElementById('floor-status').textContent.endsWith('…'), { polling: 50, timeout: 120000 }, ext);
  console.log(ext, await page.$eval('#floor-status', e => e.textContent));
  const map = await bytesFromPage(page, () => window.vellmar.program.FS.readFile('map1.dat'));
  console.log(ext, 'vs native png', cmp(map, natives.png), 'vs native jpg', cmp(map, natives.jpg));
}
console.log('native jpg vs png', cmp(natives.jpg, natives.png));
await close(); server.close();
