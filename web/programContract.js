// The page's contract with the program (vellmar.js with vellmar.wasm) and with the picture
// converter (vellmar-pictures.wasm): every Module field the page hands the program or reads from
// it, and every exported function it calls. Both sides take their names from here: the build
// exports exactly these functions (contractLists.mjs writes the link's lists, so a function
// renamed in C++ fails the link), the shims name each Module field through the build's
// moduleField(), which fails the build on a name not listed, and the page reaches the program only
// through programSettings() and pageInterface() below. contract.test.mjs checks the built program.

// What the page gives the program in its settings, which Emscripten makes the program's Module.
export const settingsFields = [
  // Emscripten's own
  'canvas', // the canvas the program draws in, with its own WebGL context
  'arguments', // main's command line
  'print', // hears each line of the program's standard output
  'printErr', // hears each line of its standard error
  'preRun', // functions of the Module run before main: the page's own maps go into its file system
  'onExit', // hears the exit status once the program has ended (ESC, end(), no window)
  'onAbort', // hears what stopped a program that failed
  'instantiateWasm', // instantiates vellmar.wasm from the module the page compiled once (program.js)
  // the shims' (web/shims/page)
  'passes', // 2 draws in two passes, as a board without multitexture does (glShims.js)
  'holdFrames', // true: frames only through runFrames, for the tests (frameLoop.js)
  'startPaused', // true: no frame after the first until setPaused(false) (frameLoop.js)
  'inView', // false while the canvas is out of view: no frames, as for a hidden window (glutShims.js)
  'takesKey', // takesKey(event): whether a key of the page is the program's (glutShims.js)
  'onReadout', // onReadout(line) after each frame: its readout line, or null for none (frameLoop.js)
  'graphicsReady', // a promise the start waits for: the page's graphics warm-up (startPieces.js)
  'onWindowMade', // called once the window's WebGL context is made (startPieces.js)
];

// What the program's Module holds for the page and its tests.
export const programFields = [
  // the shims' (web/shims/page)
  'started', // a promise: resolves once main has returned, rejects with what stopped the start
  'runFrames', // runFrames(count): the frames a held loop owes, up to count; the frames drawn
  'setPaused', // setPaused(paused): no frames while paused; the frame clock starts again after
  'reshape', // reshape(): the canvas has a new size
  'setInView', // setInView(inView): the canvas came into view or left it (once main has run)
  'end', // end(status): the program exits, as on ESC
  'poke', // poke(x, y): a finger at drawing-buffer pixels, for the next frame alone
  'frameCount', // the frames drawn since the start
  'busyMilliseconds', // the time spent in frames, summed (scripts/web bench)
  'recentFrames', // each recent frame's time, frame n at n % its length (scripts/web bench)
  'firstFrameAt', // when the first frame ended, in performance.now()'s time (once it has)
  'mapsMilliseconds', // how long the default maps took to make (scripts/web bench)
  // Emscripten's own
  'canvas', // the canvas it was given
  'ctx', // the window's WebGL context, once made
  'HEAP8', // the program's memory (the tests: each program its own, and collected)
];

// Emscripten's functions on the Module that the page calls, which the link exports.
export const runtimeMethods = [
  'FS', // its file system, where the maps are
  'ccall', // calls an exported function with JavaScript values
];

// The program's functions the page calls, by the page's names: [the C function, ccall's return
// type, its argument types]. Strings go in and come back as JavaScript strings.
export const programFunctions = {
  setRate: ['vellmarSetRate', 'string', ['string']], // the panel's line for the rate text
  setFit: ['vellmarSetFit', null, ['string']],
  setRain: ['vellmarSetRain', 'string', ['string', 'string']], // why a text was refused, a line each, or ''
  rateRefused: ['vellmarRateRefused', 'boolean', []],
  toggleReadout: ['vellmarToggleReadout', null, []],
  readoutShown: ['vellmarReadoutShown', 'boolean', []],
  viewAngle: ['vellmarViewAngle', 'number', []], // degrees about the vertical axis
  turnView: ['vellmarTurnView', null, ['number']],
  redraw: ['vellmarRedraw', null, []], // the water drawn again with no step taken
  reloadImages: ['vellmarReloadImages', null, []], // after new map files
  heapInUse: ['vellmarHeapInUse', 'number', []], // bytes (scripts/web soak)
  heapTop: ['vellmarHeapTop', 'number', []],
};

// The picture converter's exports by the page's names, besides its memory (pictureConversion.js
// and pictureHeaders.js say what each takes).
export const converterFunctions = {
  headerBuffer: 'vellmarHeaderBuffer',
  pictureHeader: 'vellmarPictureHeader',
  pictureSizeProblem: 'vellmarPictureSizeProblem',
  pictureBuffer: 'vellmarPictureBuffer',
  convertPicture: 'vellmarConvertPicture',
  convertProblem: 'vellmarConvertProblem',
  mapBytes: 'vellmarMapBytes',
};

// The settings of a run, checked against the list: a name the program does not read throws.
export function programSettings(settings) {
  for (const name of Object.keys(settings)) {
    if (!settingsFields.includes(name)) throw new TypeError(`the program takes no setting '${name}'`);
  }
  return settings;
}

// The program (its Module) as the page reaches it: programFunctions by the page's names, and the
// fields and runtime methods as they stand on the Module at the time.
export function pageInterface(module) {
  const reach = {};
  for (const [name, [symbol, returns, takes]] of Object.entries(programFunctions)) {
    reach[name] = (...values) => module.ccall(symbol, returns, takes, values);
  }
  for (const field of [...programFields, ...runtimeMethods]) {
    Object.defineProperty(reach, field, { get: () => module[field], enumerable: true });
  }
  return Object.freeze(reach);
}

// The converter (an instance's exports) by the page's names.
export function converterInterface(exports) {
  const reach = { memory: exports.memory };
  for (const [name, symbol] of Object.entries(converterFunctions)) reach[name] = exports[symbol];
  return Object.freeze(reach);
}
