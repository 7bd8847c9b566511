// The page's contract with the built program (programContract.js) in each engine: once the
// page's water has started and drawn a frame, its program's Module holds every field the
// contract lists and has every function it lists exported. The link exports the functions from
// the same list, so a function renamed in C++ alone fails the build; a field the shims stop
// setting fails here (contractNode.test.mjs checks the converter and the sources).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { assertNoProblems, openPage, runFrames, useBrowser } from './harness.mjs';

const packageFolder = process.env.VELLMAR_PACKAGE;
if (!packageFolder || !existsSync(join(packageFolder, 'programContract.js'))) {
  throw new Error(`VELLMAR_PACKAGE=${packageFolder ?? ''} does not name the staged package (scripts/web build)`);
}
const { programFields, programFunctions, runtimeMethods } =
  await import(pathToFileURL(join(packageFolder, 'programContract.js')));

const session = useBrowser();

describe('the built program', () => {
  test('holds every Module field of the page\'s contract and exports every function', async () => {
    const page = await openPage(session.browser, session.address, { query: '?hold' });
    await runFrames(page, 1);
    const missing = await page.evaluate((functions, fields) => {
      const { program } = window.vellmar;
      return [
        ...functions.map((name) => `_${name}`).filter((name) => typeof program[name] !== 'function'),
        ...fields.filter((name) => program[name] === undefined || program[name] === null),
      ];
    }, Object.values(programFunctions).map(([name]) => name), [...programFields, ...runtimeMethods]);
    assert.deepEqual(missing, [], 'missing from the program');
    await assertNoProblems(page);
    await page.close();
  });
});
