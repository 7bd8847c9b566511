// A site as a web developer makes one with the element: the staged npm package (VELLMAR_PACKAGE,
// scripts/web build) packed by npm pack, installed from its tarball with npm install into a
// scratch folder, and pages written there that put the element on. Every page keeps the
// elements' events from its start in window.heard.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

export const run = promisify(execFile);

const packageFolder = process.env.VELLMAR_PACKAGE;

// The scratch site, made once: { scratch (its private folder), host (the site's root), remove }.
export async function makeScratchSite(prefix) {
  if (!packageFolder || !existsSync(join(packageFolder, 'package.json'))) {
    throw new Error(`VELLMAR_PACKAGE=${packageFolder ?? ''} does not name the staged package (scripts/web build)`);
  }
  const scratch = mkdtempSync(join(tmpdir(), prefix));
  const host = join(scratch, 'site');
  mkdirSync(host);
  const { stdout } = await run('npm', ['pack', '--pack-destination', scratch, '--silent'], { cwd: packageFolder });
  const tarball = join(scratch, stdout.trim().split('\n').at(-1));
  writeFileSync(join(host, 'package.json'), JSON.stringify({ name: 'a-site', private: true, type: 'module' }));
  await run('npm', ['install', '--no-audit', '--no-fund', '--offline', tarball], { cwd: host });
  return { scratch, host, remove: () => rmSync(scratch, { recursive: true, force: true }) };
}

export const events = ['vellmar-ready', 'vellmar-error', 'vellmar-contextlost', 'vellmar-contextrestored'];

// The element's module as a static site puts it in.
export const staticModule = '<script type="module" src="node_modules/vellmar/vellmar-water.js"></script>';

// A page of the site: the module (or another script), what goes in the head and the body, and
// the elements' size (CSS, width and height) unless the page sets its own.
export function writeHostPage(host, name, body, { head = '', module = staticModule, style = '' } = {}) {
  writeFileSync(join(host, name), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>A site with the water</title>
<link rel="icon" href="data:,">
<style>body { margin: 0; } ${style}</style>
<script>
  window.heard = [];
  for (const type of ${JSON.stringify(events)}) {
    document.addEventListener(type, (event) => window.heard.push({ type, id: event.target.id, detail: event.detail }));
  }
</script>
${head}
${module}
</head><body>
${body}
</body></html>`);
}

// Counts the WebGL contexts the page makes that are still alive (not lost, not collected):
// window.liveContexts().
export const contextCount = `<script>
  window.madeContexts = [];
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const context = getContext.apply(this, args);
    if (context && /webgl/.test(args[0]) && !window.madeContexts.some((made) => made.deref() === context)) {
      window.madeContexts.push(new WeakRef(context));
    }
    return context;
  };
  window.liveContexts = () => window.madeContexts.filter((made) => made.deref() && !made.deref().isContextLost()).length;
</script>`;

// The events a page heard, as JSON, which every driver hands over alike.
export const heardEvents = async (page) => JSON.parse(await page.evaluate(() => JSON.stringify(window.heard)));
