// The demo's program-wide state: the frame state every front end keeps, and what the GLUT window
// adds to it. One thread touches it: GLUT calls every handler on the main thread.
#pragma once

#include "board/drawingPath.h"
#include "frame/frameState.h"

#include <chrono>

namespace vellmar {

struct WaterSurface;

struct AppState : FrameState {
    int windowId = 0;            // the current GLUT window
    int screenWidth = 0;         // desktop size in pixels
    int screenHeight = 0;
    WaterSurface* surface = nullptr;
    std::chrono::steady_clock::time_point lastFrame{}; // when the previous frame began
    bool showReadout = false;    // the rates are shown in a corner of the window
    PassRequest passRequest = PassRequest::asTheBoardAllows; // the page may ask for two passes (?passes=2)
};

inline AppState appState;

} // namespace vellmar
