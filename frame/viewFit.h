// How the water meets the drawable's box: the demo's perspective view of the whole pool, or the
// pool seen from straight above, scaled to cover the box. Here the cover view's geometry, for the
// matrices (view.cpp) and the pokes under the pointer (frame.cpp) alike; no GL.
#pragma once

#include <string>

namespace vellmar {

enum class ViewFit : unsigned char {
    demo,  // the demo's perspective view; the spin turns the plane about the vertical axis
    cover, // from straight above, covering the box; the spin turns the water under the view
};

// "demo" or "cover", as every front end's option and the element's attribute take it; false
// with a reason otherwise.
bool parseViewFit(const std::string& text, ViewFit& fit, std::string& error);

// The cover view's circle, in the cells of smoothHeight the picture shows (a vertex at cell u
// shows smoothHeight[u]): the middle of what both meshes draw, rows 1 to 49 and columns 2 to 49,
// and half its narrower side less half a cell, where the border's steeper normals show.
inline constexpr double coverCentreRow = 25.0;
inline constexpr double coverCentreColumn = 25.5;
inline constexpr double coverRadius = 23.0;

// A place on the water, in the shown cells; rows run to the right of the unturned view, columns up.
struct PoolPoint {
    double row = 0.0;
    double column = 0.0;
};

// Box pixels per cell, the same across and up, so nothing is stretched: the box's diagonal spans
// the circle. A side of 0 counts as one pixel.
double coverPixelsPerCell(int width, int height);

// The place under (x, y), in fractions of the box's width and height from its top-left corner,
// with the water turned rotationAngle degrees (clockwise as seen, so that a drag to the right
// moves the water at the top of the box along with it).
PoolPoint coverPointAt(int width, int height, float rotationAngle, float x, float y);

// The height cell to poke so that its bump shows at a shown cell: the four smoothing passes show
// a poke one and a half cells toward row and column 0. Kept within the interior, 1 to 50.
int pokeCellShownAt(double shownCell);

} // namespace vellmar
