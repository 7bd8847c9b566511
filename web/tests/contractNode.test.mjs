// The page's contract (programContract.js) under Node alone: the built picture converter exports
// every function the contract lists, and both sides name the program's parts through the contract
// only. The page's modules, as the npm package holds them, call no function of the program or of
// the converter by a name of their own; the shims name no Module field but through the link's
// moduleField, which fails the build for a name the contract does not list. contract.test.mjs
// checks the built program in the browsers.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const packageFolder = process.env.VELLMAR_PACKAGE;
if (!packageFolder || !existsSync(join(packageFolder, 'vellmar-pictures.wasm'))) {
  throw new Error(`VELLMAR_PACKAGE=${packageFolder ?? ''} does not name the staged package (scripts/web build)`);
}
const shims = join(dirname(fileURLToPath(import.meta.url)), '..', 'shims');

let contract;
let converter; // the compiled vellmar-pictures.wasm
let instantiate;
before(async () => {
  contract = await import(pathToFileURL(join(packageFolder, 'programContract.js')));
  ({ instantiate } = await import(pathToFileURL(join(packageFolder, 'pictureConversion.js'))));
  converter = await WebAssembly.compile(readFileSync(join(packageFolder, 'vellmar-pictures.wasm')));
});

function filesUnder(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// A source's code without its line comments, which name the program's parts freely.
const code = (path) => readFileSync(path, 'utf8').split('\n').map((line) => line.replace(/\/\/.*$/, '')).join('\n');

describe('the built picture converter', () => {
  test('exports every function the contract lists, and its memory', () => {
    const exported = new Map(WebAssembly.Module.exports(converter).map(({ name, kind }) => [name, kind]));
    const missing = [...Object.values(contract.converterFunctions), 'memory']
      .filter((name) => !exported.has(name));
    assert.deepEqual(missing, [], 'missing from vellmar-pictures.wasm');
    for (const name of Object.values(contract.converterFunctions)) assert.equal(exported.get(name), 'function', name);
  });

  test('reaches the page by the contract\'s names', () => {
    const reach = instantiate(converter);
    const names = [...Object.keys(contract.converterFunctions)];
    assert.deepEqual(names.filter((name) => typeof reach[name] !== 'function'), []);
    assert.ok(reach.memory instanceof WebAssembly.Memory);
  });
});

describe('names of the program\'s parts', () => {
  // A C function by name, as an export (_vellmarSetRate), a property (.vellmarMapBytes), a string
  // ('vellmarSetRate'), or through ccall.
  const ownName = /\b_vellmar[A-Z]\w*|\.vellmar[A-Z]\w*|['"`]vellmar[A-Z]\w*|\bccall\b/;

  test('the page\'s modules use none but through the contract', () => {
    const modules = readdirSync(packageFolder)
      .filter((name) => name.endsWith('.js') && !['programContract.js', 'vellmar.js'].includes(name));
    assert.ok(modules.includes('vellmar-water.js'), 'the element is among them');
    const naming = modules.filter((name) => ownName.test(code(join(packageFolder, name))))
      .map((name) => `${name}: ${code(join(packageFolder, name)).match(ownName)[0]}`);
    assert.deepEqual(naming, []);
  });

  test('the shims name no Module field but through moduleField', () => {
    const sources = filesUnder(shims).filter((path) => /\.(js|cpp|h)$/.test(path));
    assert.ok(sources.some((path) => path.endsWith('frameLoop.js')), 'the frame loop is among them');
    const bare = sources.filter((path) => /\bModule\s*[[.]/.test(code(path))).map((path) => relative(shims, path));
    assert.deepEqual(bare, []);
  });
});
