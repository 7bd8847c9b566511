// A site's use of the package, as its TypeScript would have it: element.test.mjs runs tsc on it
// against the declarations the package installs. Each line under @ts-expect-error must be an
// error, or tsc fails.
import 'vellmar';
import type { VellmarErrorDetail, VellmarPictureInfo, VellmarWater } from 'vellmar';

const water: VellmarWater = document.createElement('vellmar-water');
const found: VellmarWater | null = document.querySelector('vellmar-water');

water.floor = 'pool.jpg';
water.sky = null;
water.skyStrength = '0.4';
water.skyStrength = 0.4;
water.rate = '60';
water.rate = 60;
water.log = true;
const state: 'idle' | 'starting' | 'running' | 'paused' | 'waiting' | 'stopped' | 'failed' = water.state;
const why: string | undefined = water.error?.message;
const floorShown: boolean = water.pictures.floor?.status === 'shown';
console.log(state, why, floorShown);
water.passes = 2;
water.paused = true;
water.interactive = 'none';
water.controls = 'folded';
water.keys = 'page';
water.hold = false;
water.maps = null;
water.fit = 'cover';
water.rain = '12.5';
water.seed = '7';

water.poke(120, 80);
water.pause();
water.play();
water.restart();
water.toggleFullscreen();
const shown: Promise<VellmarPictureInfo> = water.setPicture('floor', new Blob([]));
void water.setPicture('sky', new URL('https://pictures.example.org/sky.png'));
void water.setPicture('sky', 'sky.png');
const picture: Promise<Blob> = water.savePicture();
const clip: Promise<Blob> = water.record(5);

water.addEventListener('vellmar-error', (event) => {
  const detail: VellmarErrorDetail = event.detail;
  const reason: 'webgl' | 'picture' | 'program' | 'maps' | 'context' = detail.reason;
  console.log(reason, detail.message, detail.slot);
});
found?.addEventListener('vellmar-contextlost', (event) => console.log(event.detail));
document.addEventListener('vellmar-ready', (event) => {
  const ready: CustomEvent<null> = event;
  console.log(ready.target);
});
window.addEventListener('vellmar-contextrestored', () => water.play());
document.body.append(water);
console.log(shown, picture, clip);

// @ts-expect-error: no such picture slot
void water.setPicture('ceiling', 'ceiling.png');
// @ts-expect-error: one pass or two
water.passes = 3;
// @ts-expect-error: the demo's view or cover
water.fit = 'fill';
// @ts-expect-error: a rate is a number or its text
water.rate = [60];
// @ts-expect-error: the state is the element's to say
water.state = 'running';
// @ts-expect-error: a poke takes numbers
water.poke('120', 80);
// @ts-expect-error: the reasons are named
const other: VellmarErrorDetail = { reason: 'network', message: '' };
console.log(other);
