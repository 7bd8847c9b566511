// The frame-rate readout of the demo window: one line of GLUT bitmap text in the top-left
// corner, drawn over the finished picture with every GL state it touches given back.
#pragma once

namespace vellmar {

// width and height: the drawable, which the viewport covers.
void drawReadout(const char* text, int width, int height);

} // namespace vellmar
