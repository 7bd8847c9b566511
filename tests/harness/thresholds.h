// What the tests that look at the programs' pictures count as the same, as moved and as drawn:
// the native programs under Xvfb and the Windows ones under Wine are held to the same measures
// of the same water.
#pragma once

#include "harness/colour.h"
#include "harness/pictureMeasures.h"

namespace vellmar::x11 {

// Outline differences, as shares of the window: ripples move the plane's edges by a pixel or
// two, a turn of the plane uncovers a large part of the background.
inline constexpr double sameOutline = 0.01;
inline constexpr double turnedOutline = 0.05;

// Disturbance of the box under the pointer: calm water shows none of the sky's tints, a poke
// every frame keeps a crater of them.
inline constexpr int pokeBoxHalf = 40; // pixels
inline constexpr double calmWater = 0.003;
inline constexpr double disturbedWater = 0.01;

// The readout's text lies in the window's top-left corner, in the demo's colour (its shadow is
// black): one line of 15-pixel glyphs in the demo's window.
inline constexpr Colour readoutColour{255, 224, 64};
inline constexpr Box readoutCorner{0, 0, 320, 40};
inline constexpr int readoutLeast = 50; // pixels of text at the least, for "0.0 frames/s"
// The line "F frames/s  S steps/s": three gaps between words, each at least a blank wide, where
// letters of one word stand closer.
inline constexpr int readoutGaps = 3;
inline constexpr int blankLeast = 6; // pixels: a blank of the fonts used is 7 wide or more

} // namespace vellmar::x11
