// The types of <vellmar-water>: its attributes as properties, its methods and its events, for
// TypeScript and for editors. The module defines the element when it is imported.

/** Where a picture goes: the floor under the water, or the sky it mirrors. */
export type VellmarPictureSlot = 'floor' | 'sky';

/** What a picture became once the water shows it. */
export interface VellmarPictureInfo {
  width: number;
  height: number;
  /** The file's format where it is known: 'PNG', 'JPEG', 'WebP', 'GIF', ... */
  format?: string;
}

/** Why the water cannot do what was asked. */
export interface VellmarErrorDetail {
  /** 'webgl': the browser gives no WebGL; 'picture': a picture was refused; 'program': the program could not load. */
  reason: 'webgl' | 'picture' | 'program';
  /** The element's own words for it, as its panel shows them. */
  message: string;
  /** The picture's slot, for reason 'picture'. */
  slot?: VellmarPictureSlot;
}

/** What became of a picture, with its times (performance.now() milliseconds). */
export interface VellmarPictureDetail {
  slot: VellmarPictureSlot;
  name: string;
  chosenAt: number;
  installedAt?: number;
  appliedAt?: number;
  stages?: Record<string, number>;
  problem?: string;
}

export interface VellmarWaterEventMap {
  /** A run of the water has started (the first, or one after restart() or a restored context). */
  'vellmar-ready': CustomEvent<null>;
  'vellmar-error': CustomEvent<VellmarErrorDetail>;
  /** The GPU dropped the water's GL context; the water comes back once the browser restores it. */
  'vellmar-contextlost': CustomEvent<null>;
  /** The water runs again after a lost context. */
  'vellmar-contextrestored': CustomEvent<null>;
  'vellmar-picture': CustomEvent<VellmarPictureDetail>;
}

/**
 * The rippling water as a block of the page: its own program and GL context, its children
 * laid over it. Removed from the page, it ends its program and gives its context back.
 */
export declare class VellmarWater extends HTMLElement {
  /** Attribute floor: the address of the floor's picture (the page's own origin, or one listed in
   * <meta name="vellmar-picture-origins">); null for the water's own floor. */
  floor: string | null;
  /** Attribute sky: the address of the sky's picture, as floor; null for the water's own sky. */
  sky: string | null;
  /** Attribute sky-strength: one reflection strength from 0 to 1 for the chosen sky; '' for its own alpha. */
  skyStrength: string;
  /** Attribute rate: steps a second from 0.001 to 1000; '' for one step a frame. */
  rate: string;
  /** Attribute fit: 'demo' (the default: the demo's perspective view of the whole pool) or 'cover'
   * (the water seen from straight above, scaled to cover the element's box, cropped, never
   * stretched; the spin turns the water under it). */
  fit: 'demo' | 'cover';
  /** Attribute rain: drops a second from 0 to 1000 at random places of the box, each poking as a
   * finger there; a second is rate's steps, or 60 steps at one step a frame; '' for none. */
  rain: string;
  /** Attribute seed: where the rain falls, a whole number from 0 to 4294967295 ('' for 1); the
   * same seed rains the same drops, as vellmar-render --seed does. */
  seed: string;
  /** Attribute passes: 1, or 2 to draw as on a board without multitexture. */
  passes: 1 | 2;
  /** Attribute paused: no frames are drawn. */
  paused: boolean;
  /** Attribute interactive: 'pointer' (the default: the mouse and fingers poke and spin the water) or 'none'. */
  interactive: 'pointer' | 'none';
  /** Attribute controls: 'open' (the panel, folded on a small element), 'folded' (to its button) or 'none' (the default). */
  controls: 'open' | 'folded' | 'none';
  /** Attribute keys: 'focus' (the default: keys while the element has the focus), 'page' (the whole page's) or 'none'. */
  keys: 'focus' | 'page' | 'none';
  /** Attribute hold: frames are drawn only by runFrames(), for tests. */
  hold: boolean;
  /** Attribute maps: a folder whose map1.dat and map2.dat replace the water's own maps; null for its own. */
  maps: string | null;

  /** Pokes the water at (x, y), in the element's CSS pixels from its top left corner, for one frame. */
  poke(x: number, y: number): void;
  pause(): void;
  play(): void;
  /** Starts the water again from its first frame, with the pictures it has taken. */
  restart(): void;
  /** Takes a picture (a Blob or File, or an address) as the floor or the sky; resolves once the
   * water shows it, rejects with the reason where it is refused. */
  setPicture(slot: VellmarPictureSlot, picture: Blob | string | URL): Promise<VellmarPictureInfo>;
  /** The water as it is now, as a PNG. */
  savePicture(): Promise<Blob>;
  /** A WebM clip of the water for the given seconds (10 unless told); rejects where the browser records none. */
  record(seconds?: number): Promise<Blob>;
  /** Puts the element in fullscreen, or takes the page out of it. */
  toggleFullscreen(): void;

  addEventListener<K extends keyof VellmarWaterEventMap>(type: K,
    listener: (this: VellmarWater, event: VellmarWaterEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener<K extends keyof HTMLElementEventMap>(type: K,
    listener: (this: VellmarWater, event: HTMLElementEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | AddEventListenerOptions): void;
  removeEventListener<K extends keyof VellmarWaterEventMap>(type: K,
    listener: (this: VellmarWater, event: VellmarWaterEventMap[K]) => unknown,
    options?: boolean | EventListenerOptions): void;
  removeEventListener<K extends keyof HTMLElementEventMap>(type: K,
    listener: (this: VellmarWater, event: HTMLElementEventMap[K]) => unknown,
    options?: boolean | EventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | EventListenerOptions): void;
}

declare global {
  interface HTMLElementTagNameMap {
    'vellmar-water': VellmarWater;
  }
  // The element's events bubble, so a page hears them on any ancestor, the document or the window.
  interface HTMLElementEventMap extends VellmarWaterEventMap {}
  interface DocumentEventMap extends VellmarWaterEventMap {}
  interface WindowEventMap extends VellmarWaterEventMap {}
}
