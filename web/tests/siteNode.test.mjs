// The element's package where a site's build puts it outside a browser: imported by Node, as a
// server that renders the site's pages does (Next.js, Astro, SvelteKit), with no DOM at all and
// with a server's stand-in for HTMLElement and customElements; and tsc on a site's use of the
// package's own declarations, with React's TSX (@types/react) and without React. Node alone:
// once, not in each engine.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, symlinkSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { makeScratchSite, run } from './scratchSite.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = await makeScratchSite('vellmar-site-node-');
const { host } = site;
after(() => site.remove());

// Runs an ES module's text under this Node in the site, as the site's server would import the
// package; returns what it printed.
async function nodeModule(source) {
  const { stdout, stderr } = await run(process.execPath, ['--input-type=module', '--eval', source], { cwd: host });
  return { seen: JSON.parse(stdout), stderr };
}

describe('imported outside a browser', () => {
  test('with no DOM at all, the import throws nothing, prints nothing and defines nothing', async () => {
    const { seen, stderr } = await nodeModule(`
      const vellmar = await import('vellmar');
      console.log(JSON.stringify({ exports: Object.keys(vellmar), element: typeof vellmar.VellmarWater,
        customElements: typeof customElements, HTMLElement: typeof HTMLElement }));`);
    assert.deepEqual(seen, { exports: ['VellmarWater'], element: 'function', customElements: 'undefined',
      HTMLElement: 'undefined' });
    assert.equal(stderr, '');
  });

  // A server's stand-in (as Lit's for server rendering) has HTMLElement and customElements and
  // nothing else of a browser: no matchMedia, no document, no WebGL.
  test('with a server\'s stand-in for HTMLElement and customElements, the element is defined and nothing more is asked', async () => {
    const { seen, stderr } = await nodeModule(`
      const asked = [];
      globalThis.HTMLElement = class HTMLElement {};
      const defined = new Map();
      globalThis.customElements = {
        get: (name) => defined.get(name),
        define: (name, element) => { asked.push('define ' + name); defined.set(name, element); },
      };
      const { VellmarWater } = await import('vellmar');
      await import('vellmar/vellmar-water.js'); // the same module again: defined once
      console.log(JSON.stringify({ asked, same: defined.get('vellmar-water') === VellmarWater,
        element: VellmarWater.prototype instanceof HTMLElement, attributes: VellmarWater.observedAttributes.length > 0 }));`);
    assert.deepEqual(seen, { asked: ['define vellmar-water'], same: true, element: true, attributes: true });
    assert.equal(stderr, '');
  });
});

// tsc as a site runs it on its own code, strict, with no skipLibCheck: the package's declarations
// are checked too.
const tsc = join(here, 'node_modules', 'typescript', 'bin', 'tsc');
const options = ['--noEmit', '--strict', '--target', 'es2022', '--module', 'esnext', '--moduleResolution', 'bundler',
  '--lib', 'es2022,dom,dom.iterable'];

// What tsc says of the site's files (nothing where they type-check).
async function typeCheck(...args) {
  const result = await run(process.execPath, [tsc, ...options, ...args], { cwd: host }).catch((error) => error);
  return `${result.stdout}${result.code ? ` (exit status ${result.code})` : ''}`;
}

describe('the declarations', () => {
  // First, while the site has no @types/react: the declarations' part for React's JSX needs none.
  test('a site without React type-checks its use of the element', async () => {
    copyFileSync(join(here, 'elementUsage.ts'), join(host, 'elementUsage.ts'));
    assert.equal(await typeCheck('elementUsage.ts'), '');
  });

  test('React\'s TSX takes <vellmar-water> with its attributes, numbers, events and ref, and refuses what it does not take', async () => {
    // @types/react as the tests installed it: the site's own node_modules/@types, as npm puts it.
    mkdirSync(join(host, 'node_modules', '@types'), { recursive: true });
    symlinkSync(join(here, 'node_modules', '@types', 'react'), join(host, 'node_modules', '@types', 'react'), 'dir');
    copyFileSync(join(here, 'reactUsage.tsx'), join(host, 'reactUsage.tsx'));
    assert.equal(await typeCheck('--jsx', 'react-jsx', 'reactUsage.tsx'), '');
  });
});
