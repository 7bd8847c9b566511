// scripts/web bench pictures (benchmark.mjs): a 4000 x 3000 JPEG chosen as the floor in headless
// Chromium, the milliseconds from the choice to the first frame that shows it, the longest frame
// meanwhile and the frame that uploads it, against the page's usual frame; the worker's stages;
// vellmar-maps convert on the same file for comparison. Prints figures; asserts nothing.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';

import { bytesFromPage, inWater, openPage, renderTool } from './harness.mjs';
import { drawPhotograph } from './pictureFiles.mjs';

const width = 1024;
const height = 768;
const runs = 3;
const quietMilliseconds = 5000; // frames before the choice, for the usual frame and its spread
const mapsTool = join(dirname(dirname(renderTool)), 'maps', 'vellmar-maps');

// Frame intervals from a few seconds before the choice until the frame after the upload.
async function choose(page, jpeg) {
  await page.evaluate(() => {
    const watch = { intervals: [], tasks: [], last: performance.now(), detail: null, shownAt: null };
    window.pictureWatch = watch;
    // The main thread's own long tasks (over 50 ms), to tell its work from sharing the cores.
    new PerformanceObserver((list) => watch.tasks.push(...list.getEntries().map(({ startTime, duration }) =>
      ({ at: startTime + duration, length: duration })))).observe({ type: 'longtask' });
    const tick = (now) => {
      watch.intervals.push({ at: now, length: now - watch.last });
      watch.last = now;
      if (watch.detail && !watch.shownAt && now > watch.detail.appliedAt) watch.shownAt = performance.now();
      if (!watch.shownAt) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    addEventListener('vellmar-picture', ({ detail }) => {
      watch.detail = detail;
    }, { once: true });
  });
  await new Promise((resolve) => setTimeout(resolve, quietMilliseconds));
  await (await page.$(inWater('#floor-picture'))).uploadFile(jpeg);
  await page.waitForFunction(() => window.pictureWatch.shownAt || window.pictureWatch.detail?.problem,
    { polling: 100, timeout: 0 });
  return page.evaluate(() => {
    const { intervals, tasks, detail, shownAt } = window.pictureWatch;
    const longestTask = (list) => Math.max(0, ...list.map(({ length }) => length));
    if (detail.problem) throw new Error(detail.problem);
    const before = intervals.filter(({ at }) => at < detail.chosenAt).slice(1);
    const meanwhile = intervals.filter(({ at }) => at >= detail.chosenAt);
    const upload = meanwhile.find(({ at }) => at > detail.appliedAt);
    return {
      toShown: shownAt - detail.chosenAt,
      usual: before.reduce((sum, { length }) => sum + length, 0) / before.length,
      longestBefore: Math.max(...before.map(({ length }) => length)),
      longest: Math.max(...meanwhile.map(({ length }) => length)),
      longestEnds: meanwhile.reduce((worst, interval) => (interval.length > worst.length ? interval : worst)).at
        - detail.chosenAt,
      upload: upload.length,
      taskBefore: longestTask(tasks.filter(({ at }) => at < detail.chosenAt)),
      taskMeanwhile: longestTask(tasks.filter(({ at }) => at >= detail.chosenAt && at < detail.installedAt)),
      taskUpload: longestTask(tasks.filter(({ at }) => at >= detail.installedAt)),
      stages: detail.stages,
    };
  });
}

export async function pictureFigures(browser, address) {
  const scratch = mkdtempSync(join(tmpdir(), 'vellmar-picture-bench-'));
  try {
    const page = await openPage(browser, address, { width, height });
    const jpeg = join(scratch, 'photograph.jpg');
    const photograph = { width: 4000, height: 3000, discs: 3000, type: 'image/jpeg', quality: 0.9 };
    writeFileSync(jpeg, await bytesFromPage(page, drawPhotograph, photograph));
    console.log(`a 4000 x 3000 JPEG of ${statSync(jpeg).size} bytes chosen as the floor, page at ${width}x${height}:`);
    for (let run = 1; run <= runs; ++run) {
      const figures = await choose(page, jpeg);
      const stages = Object.entries(figures.stages).map(([stage, ms]) => `${stage} ${ms.toFixed(0)}`).join(', ');
      console.log(`  run ${run}: ${figures.toShown.toFixed(0)} ms from the choice to the first frame showing it; `
        + `usual frame ${figures.usual.toFixed(1)} ms (longest ${figures.longestBefore.toFixed(1)} ms in the `
        + `${quietMilliseconds / 1000} s before), longest meanwhile ${figures.longest.toFixed(1)} ms `
        + `(ending ${figures.longestEnds.toFixed(0)} ms after the choice), `
        + `the upload's ${figures.upload.toFixed(1)} ms; the main thread's longest task ${figures.taskBefore.toFixed(0)} ms `
        + `before, ${figures.taskMeanwhile.toFixed(0)} ms while the worker converts, ${figures.taskUpload.toFixed(0)} ms `
        + `with the upload; stages (ms): ${stages}`);
    }
    await page.close();

    const started = process.hrtime.bigint();
    await promisify(execFile)(mapsTool, ['convert', '--floor', jpeg, join(scratch, 'map1.dat')]);
    const milliseconds = Number(process.hrtime.bigint() - started) / 1e6;
    console.log(`  vellmar-maps convert --floor on the same file: ${milliseconds.toFixed(0)} ms`);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}
