// Sorts the graphics board into classes from the GL vendor and renderer strings.
#pragma once

#include "app/appState.h"

namespace vellmar {

// Returns whether the board is taken to have hardware transform and lighting, and sets
// fullscreenOnlyBoard, softwareRenderer and videoMemoryMB of state where a row says so
// (never clearing them). A null string matches nothing.
bool classifyRenderer(const char* vendor, const char* renderer, AppState& state);

// The same for the current GL context, into the program's state.
bool classifyRenderer();

} // namespace vellmar
