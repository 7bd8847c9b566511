// The types of <vellmar-water>: its attributes as properties, its methods, its state and its
// events, for TypeScript and for editors, and the element in React's JSX. The module defines the
// element when it is imported in a browser; imported elsewhere, it defines nothing.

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
  /** 'webgl': the browser gives no WebGL; 'picture': a picture was refused; 'program': the program could not
   * load or failed; 'maps': the maps folder was refused; 'context': no GPU drawing context is free for it. */
  reason: 'webgl' | 'picture' | 'program' | 'maps' | 'context';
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

/** What the water does now: 'idle' off the page, 'waiting' for a GPU drawing context (error says why,
 * or null where it gave its own to another water while far out of view), 'stopped' by ESC or by
 * losing its context too often, 'failed' to start (error says why). */
export type VellmarState = 'idle' | 'starting' | 'running' | 'paused' | 'waiting' | 'stopped' | 'failed';

/** What became of a slot's picture, for the pictures property. */
export interface VellmarPictureState {
  name: string;
  status: 'reading' | 'shown' | 'refused';
  /** Why it was refused. */
  problem?: string;
}

export interface VellmarWaterEventMap {
  /** A run of the water has started and draws (the first, or one after restart() or a new context). */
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
   * <meta name="vellmar-picture-origins">); null or '' for the water's own floor. */
  get floor(): string | null;
  set floor(value: string | URL | null);
  /** Attribute sky: the address of the sky's picture, as floor; null or '' for the water's own sky. */
  get sky(): string | null;
  set sky(value: string | URL | null);
  /** Attribute sky-strength: one reflection strength from 0 to 1 for the chosen sky; '' for its own alpha. */
  get skyStrength(): string;
  set skyStrength(value: string | number | null);
  /** Attribute rate: steps a second from 0.001 to 1000; '' for one step a frame. */
  get rate(): string;
  set rate(value: string | number | null);
  /** Attribute fit: 'demo' (the default: the demo's perspective view of the whole pool) or 'cover'
   * (the water seen from straight above, scaled to cover the element's box, cropped, never
   * stretched; the spin turns the water under it). */
  fit: 'demo' | 'cover';
  /** Attribute rain: drops a second from 0 to 1000 at random places of the box, each poking as a
   * finger there; a second is rate's steps, or 60 steps at one step a frame; '' for none. */
  get rain(): string;
  set rain(value: string | number | null);
  /** Attribute seed: where the rain falls, a whole number from 0 to 4294967295 ('' for 1); the
   * same seed rains the same drops, as vellmar-render --seed does. */
  get seed(): string;
  set seed(value: string | number | null);
  /** Attribute passes: 1, or 2 to draw as on a board without multitexture. */
  passes: 1 | 2;
  /** Attribute paused: no frames are drawn. */
  paused: boolean;
  /** Attribute interactive: 'pointer' (the default: the mouse and fingers poke and spin the water) or 'none'. */
  interactive: 'pointer' | 'none';
  /** Attribute controls: 'open' (the panel, folded on a small element), 'folded' (to its button) or 'none' (the
   * default); true is 'open', false 'none'. */
  get controls(): 'open' | 'folded' | 'none';
  set controls(value: 'open' | 'folded' | 'none' | boolean);
  /** Attribute keys: 'focus' (the default: keys while the element has the focus), 'page' (the whole page's) or 'none'. */
  keys: 'focus' | 'page' | 'none';
  /** Attribute hold: frames are drawn only by runFrames(), for tests. */
  hold: boolean;
  /** Attribute maps: a folder whose map1.dat and map2.dat replace the water's own maps (an address as floor
   * takes); null for its own. */
  get maps(): string | null;
  set maps(value: string | URL | null);
  /** Attribute log: the program's lines (its start-up report) go to the console as well as to the panel. */
  log: boolean;

  /** What the water does now, for a page that was not listening when it changed. */
  readonly state: VellmarState;
  /** Why the water does not draw (state 'failed', 'waiting' or 'stopped'), as its event told it; or null. */
  readonly error: VellmarErrorDetail | null;
  /** What became of the floor's and the sky's pictures: null for the water's own. */
  readonly pictures: { floor: VellmarPictureState | null; sky: VellmarPictureState | null };

  /** Pokes the water at (x, y), in the element's CSS pixels from its top left corner, for one frame. */
  poke(x: number, y: number): void;
  pause(): void;
  play(): void;
  /** Starts the water again from its first frame, with the pictures it has taken. */
  restart(): void;
  /** Takes a picture (a Blob or File, or an address) as the floor or the sky; resolves once the
   * water shows it, rejects with the reason where it is refused. */
  setPicture(slot: VellmarPictureSlot, picture: Blob | string | URL): Promise<VellmarPictureInfo>;
  /** No picture (null, or an empty address): the water's own again; resolves with null. */
  setPicture(slot: VellmarPictureSlot, picture: null | undefined): Promise<null>;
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

/** The attributes <vellmar-water> takes in markup, as a framework's templates write them: numbers
 * stand for their text, true for a boolean attribute that is present. */
export interface VellmarWaterAttributes {
  floor?: string;
  sky?: string;
  'sky-strength'?: number | string;
  rate?: number | string;
  passes?: 1 | 2 | '1' | '2';
  paused?: boolean;
  interactive?: 'pointer' | 'none';
  controls?: boolean | '' | 'open' | 'folded' | 'none';
  keys?: 'focus' | 'page' | 'none';
  hold?: boolean;
  maps?: string;
  log?: boolean;
}

/** The element's events as React 19 takes a custom element's: on + the event's name. */
export type VellmarWaterEventProps = {
  [K in keyof VellmarWaterEventMap as `on${K}`]?: (event: VellmarWaterEventMap[K]) => void;
};

// <vellmar-water> in React's JSX (React 18.3 and 19: React.JSX), with its attributes, its events
// and ref to the element. The two interfaces merge with React's own where @types/react is
// installed; elsewhere they are empty, so that a site without React type-checks as well.
declare module 'react' {
  interface HTMLAttributes<T> {}
  interface ClassAttributes<T> {}
  namespace JSX {
    interface IntrinsicElements {
      'vellmar-water': VellmarWaterAttributes & VellmarWaterEventProps & HTMLAttributes<VellmarWater>
        & ClassAttributes<VellmarWater>;
    }
  }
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
