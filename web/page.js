// The page: one <vellmar-water> filling the window, set from the address: ?rate=, ?floor=, ?sky=,
// ?fit=cover, ?rain=, ?seed=, ?passes=2, ?maps=FOLDER (map1.dat and map2.dat from there instead
// of the made ones), ?hold (frames only through the tests' runFrames) and ?embed (the water
// alone, for a frame on someone else's page: the panel folded to its one button in the corner,
// nothing printed over the water, and no keys taken until the water is clicked or touched, so the
// host page's keys stay its own). Otherwise the water takes the page's keys. A new rate goes into
// the address, so the page can be shared with it; a picture chosen from a file takes its address
// out. The tests reach the water through window.vellmar.
import { converterAsked } from './pictures.js';
import './vellmar-water.js';

const params = new URLSearchParams(location.search);
const water = document.querySelector('vellmar-water');
const embedded = params.has('embed');

for (const name of ['rate', 'floor', 'sky', 'maps', 'fit', 'rain', 'seed']) {
  if (params.has(name)) water.setAttribute(name, params.get(name));
}
if (params.get('passes') === '2') water.passes = 2;
water.hold = params.has('hold');
water.controls = embedded ? 'folded' : 'open';
water.keys = embedded ? 'focus' : 'page';
document.documentElement.classList.toggle('embedded', embedded);

new MutationObserver((changes) => {
  const address = new URL(location.href);
  for (const { attributeName: name } of changes) {
    const value = water.getAttribute(name)?.trim() ?? '';
    if (value) address.searchParams.set(name, value);
    else address.searchParams.delete(name);
  }
  if (address.href !== location.href) history.replaceState(null, '', address);
}).observe(water, { attributes: true, attributeFilter: ['rate', 'floor', 'sky'] });

water.addEventListener('vellmar-ready', () => {
  if (!embedded) water.focus(); // embedded, the host page keeps its focus
  keepForOffline();
});

// The page opens offline once visited (offline.js), and is an app by its manifest. Both come once
// the water is drawn, with the picture converter, so that nothing of them competes with the
// start: the browser fetches the manifest's icons as soon as it sees it. A browser without
// service workers, or one that refuses this one, has the page online only.
let registered = false;
function keepForOffline() {
  if (registered) return;
  registered = true;
  converterAsked.then(() => setTimeout(() => {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('offline.js').catch(() => {});
  }));
}
water.addEventListener('vellmar-error', ({ detail }) => {
  if (detail.reason === 'program') document.body.dataset.failed = 'true';
});

Object.defineProperty(window, 'vellmar', { get: () => water.testHooks });
