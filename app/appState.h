// The program-wide state shared by the start-up, the classification and the event handlers.
// One thread touches it: GLUT calls every handler on the main thread.
#pragma once

#include "app/frameClock.h"
#include "app/rateMeter.h"

#include <chrono>

namespace vellmar {

struct WaterSurface;

// The page's touch screen: every finger on the water pokes under it, as a left drag does. The
// desktop has one pointer and never sets any.
inline constexpr int maxFingers = 10;

struct Finger {
    float pokeX = 0.0f; // -x / windowWidth, as a left drag's
    float pokeY = 0.0f; // y / windowHeight
};

struct AppState {
    int windowId = 0;            // the current GLUT window
    int fullscreenOnlyBoard = 0; // Voodoo Graphics / Voodoo2: fullscreen at 640 x 480 only
    int softwareRenderer = 0;    // the generic software implementation
    int videoMemoryMB = 32;      // video memory class: 4, 8, 16, 32 or 64
    int screenWidth = 0;         // desktop size in pixels
    int screenHeight = 0;
    int windowWidth = 1024;      // drawable size in pixels
    int windowHeight = 768;
    int mouseButton = -1;        // last button GLUT reported; -1: none
    int leftDrag = 0;            // a left-button drag is in progress: every frame pokes the water
    float pokeX = 0.0f;          // -x / windowWidth of the last left-drag event
    float pokeY = 0.0f;          // y / windowHeight of the last left-drag event
    Finger fingers[maxFingers];  // the fingers on the water, in the order the screen lists them
    int fingerCount = 0;         // 0 to maxFingers
    float rotationStep = 0.0f;   // degrees added per idle call: -1, 0 or +1
    int lastMouseX = 0;          // x of the previous right-drag event
    float rotationAngle = 0.0f;  // degrees about the vertical axis since the last view reset
    WaterSurface* surface = nullptr;
    FrameClock frameClock;       // steps a frame: one, or as many as a fixed rate asks
    std::chrono::steady_clock::time_point lastFrame{}; // when the previous frame began
    RateMeter rateMeter;         // frames and steps a second, for the readout
    bool showReadout = false;    // the rates are shown in a corner of the window
};

inline AppState appState;

} // namespace vellmar
