// The view's fit to the box, and the cover view's geometry.
#include "frame/viewFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellmar {

namespace {

constexpr double smoothingLean = 1.5; // cells: four passes of three eighths each
constexpr int firstInteriorCell = 1;
constexpr int lastInteriorCell = 50;

double atLeastOne(int side)
{
    return side > 0 ? double(side) : 1.0;
}

} // namespace

bool parseViewFit(const std::string& text, ViewFit& fit, std::string& error)
{
    if (text == "demo") {
        fit = ViewFit::demo;
        return true;
    }
    if (text == "cover") {
        fit = ViewFit::cover;
        return true;
    }
    error = "expected demo or cover, got '" + text + "'";
    return false;
}

double coverPixelsPerCell(int width, int height)
{
    return std::hypot(atLeastOne(width), atLeastOne(height)) / (2.0 * coverRadius);
}

PoolPoint coverPointAt(int width, int height, float rotationAngle, float x, float y)
{
    const double w = atLeastOne(width);
    const double h = atLeastOne(height);
    // From the box's centre, up the screen as the GL counts y.
    const double across = double(x) * w - w / 2.0;
    const double up = h / 2.0 - double(y) * h;
    // The view turns the water clockwise by the angle; turning the box's point back anticlockwise
    // finds the water under it.
    const double angle = double(rotationAngle) * std::numbers::pi / 180.0;
    const double scale = coverPixelsPerCell(width, height);
    return {coverCentreRow + (std::cos(angle) * across - std::sin(angle) * up) / scale,
            coverCentreColumn + (std::sin(angle) * across + std::cos(angle) * up) / scale};
}

int pokeCellShownAt(double shownCell)
{
    const double cell = std::floor(shownCell + smoothingLean + 0.5);
    // Negated, so that a place that is no number goes to the first cell rather than to a cast of NaN.
    if (!(cell >= firstInteriorCell))
        return firstInteriorCell;
    return int(std::min(cell, double(lastInteriorCell)));
}

} // namespace vellmar
