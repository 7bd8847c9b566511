// Sorts the graphics board into classes from the GL vendor and renderer strings.
#pragma once

#include "frame/frameState.h"

namespace vellmar {

// The one test of the board's strings, for the classification's rows and the Matrox rule of the
// drawing path: whether text holds part, case-sensitively. A null text holds nothing.
bool contains(const char* text, const char* part);

// Returns whether the board is taken to have hardware transform and lighting, and sets
// fullscreenOnlyBoard, softwareRenderer and videoMemoryMB of state where a row says so
// (never clearing them). A null string matches nothing.
bool classifyRenderer(const char* vendor, const char* renderer, FrameState& state);

// The same for the current GL context.
bool classifyRenderer(FrameState& state);

} // namespace vellmar
