// What the build takes from the page's contract (programContract.js), written into a folder:
// the exports of the program and of the picture converter for emcc's EXPORTED_FUNCTIONS, the
// runtime methods for EXPORTED_RUNTIME_METHODS, and moduleFields.js, a JavaScript library linked
// before the shims that gives them moduleField('name'), a compile-time macro which stands for
// Module['name'] and fails the link for a name the contract does not list.
//   node contractLists.mjs CONTRACT FOLDER
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [contractFile, folder] = process.argv.slice(2);
if (!contractFile || !folder) {
  console.error('usage: node contractLists.mjs CONTRACT FOLDER');
  process.exit(2);
}

// The contract is one of the page's ES modules, a .js file with no package.json to say so: it is
// read as a module from its text.
const source = readFileSync(contractFile, 'utf8');
const contract = await import(`data:text/javascript;base64,${Buffer.from(source).toString('base64')}`);

// A file is written only when its text changes, so that an unchanged contract links nothing again.
function write(name, text) {
  const path = join(folder, name);
  let old = null;
  try {
    old = readFileSync(path, 'utf8');
  } catch {
    // not written yet
  }
  if (old !== text) writeFileSync(path, text);
}

const lines = (names) => `${names.join('\n')}\n`;
const symbols = (names) => names.map((name) => `_${name}`);

mkdirSync(folder, { recursive: true });
// main as well: a program that lists its exports exports main only when asked to, and the start
// calls it (startPieces.js).
write('programExports.txt', lines(symbols(['main', ...Object.values(contract.programFunctions).map(([c]) => c)])));
write('converterExports.txt', lines(symbols(Object.values(contract.converterFunctions))));
write('runtimeMethods.txt', lines(contract.runtimeMethods));

const fields = [...new Set([...contract.settingsFields, ...contract.programFields])].sort();
// Its comment holds no macro: the library compiler would expand it.
write('moduleFields.js', `// Written by web/contractLists.mjs from web/programContract.js: the Module fields the shims may
// name through moduleField, a macro Emscripten's library compiler expands as it links.
globalThis.moduleField = function(name) {
  var fields = ${JSON.stringify(fields)};
  if (fields.indexOf(name) < 0) throw new Error("Module['" + name + "'] is not in the page's contract (web/programContract.js)");
  return "Module['" + name + "']";
};
`);
