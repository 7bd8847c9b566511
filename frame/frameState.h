// What the frame cycle keeps from one frame to the next, for every front end: the board's class,
// the drawable's size, the pointer and the fingers, the view's fit, the spin and the view's angle,
// the steps a frame takes, the rain and the rates measured. No window toolkit: the demo's window fields live in app/.
#pragma once

#include "frame/frameClock.h"
#include "frame/rain.h"
#include "frame/rateMeter.h"
#include "frame/viewFit.h"

namespace vellmar {

// The page's touch screen: every finger on the water pokes under it, as a left drag does. The
// desktop has one pointer and never sets any.
inline constexpr int maxFingers = 10;

// The one screen size of the fullscreen-only boards (Voodoo Graphics, Voodoo2), in pixels.
inline constexpr int fullscreenOnlyWidth = 640;
inline constexpr int fullscreenOnlyHeight = 480;

struct Finger {
    float pokeX = 0.0f; // -x / windowWidth, as a left drag's
    float pokeY = 0.0f; // y / windowHeight
};

struct FrameState {
    int fullscreenOnlyBoard = 0; // Voodoo Graphics / Voodoo2: fullscreen only, at the size above
    int softwareRenderer = 0;    // the generic software implementation
    int videoMemoryMB = 32;      // video memory class: 4, 8, 16, 32 or 64
    int windowWidth = 1024;      // drawable size in pixels
    int windowHeight = 768;
    int mouseButton = -1;        // last button the window system reported; -1: none
    int leftDrag = 0;            // a left-button drag is in progress: every frame pokes the water
    float pokeX = 0.0f;          // -x / windowWidth of the last left-drag event
    float pokeY = 0.0f;          // y / windowHeight of the last left-drag event
    Finger fingers[maxFingers];  // the fingers on the water, in the order the screen lists them
    int fingerCount = 0;         // 0 to maxFingers
    float rotationStep = 0.0f;   // degrees added per spin step: -1, 0 or +1 from a right drag, any from --spin
    int lastMouseX = 0;          // x of the previous right-drag event
    float rotationAngle = 0.0f;  // degrees of spin since the last view reset: about the vertical axis, or the line of sight in the cover view
    ViewFit viewFit = ViewFit::demo; // set before reshapeView, which makes its matrices
    FrameClock frameClock;       // steps a frame: one, or as many as a fixed rate asks
    Rain rain;                   // drops poked each step, from its seed
    RateMeter rateMeter;         // frames and steps a second, for the readout
};

} // namespace vellmar
