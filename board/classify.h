// Sorts the graphics board into classes from the GL vendor and renderer strings.
#pragma once

#include "frame/frameState.h"

namespace vellmar {

// Returns whether the board is taken to have hardware transform and lighting, and sets
// fullscreenOnlyBoard, softwareRenderer and videoMemoryMB of state where a row says so
// (never clearing them). A null string matches nothing.
bool classifyRenderer(const char* vendor, const char* renderer, FrameState& state);

// The same for the current GL context.
bool classifyRenderer(FrameState& state);

} // namespace vellmar
