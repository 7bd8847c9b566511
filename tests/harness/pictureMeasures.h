// Measures on pictures of the demo's window that hold however the water happens to move:
// where the plane is (its outline against the black background), whether the root's weave
// still shows, and how disturbed the water looks in a box.
#pragma once

#include "harness/screenshot.h"

#include <vector>

namespace vellmar::x11 {

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool isBlack(const Colour& colour);
bool isWeaveWhite(const Colour& colour); // the white of the root's weave; the plane never is

// Shares of the picture's pixels.
double blackShare(const Picture& picture);
double weaveWhiteShare(const Picture& picture);

// The plane's outline: which pixels are not black.
std::vector<bool> planeMask(const Picture& picture);
// Share of the pixels that are plane in one mask and background in the other.
double outlineDifference(const std::vector<bool>& first, const std::vector<bool>& second);

// Pixels whose colour differs between two pictures of one window, and how many of them lie
// outside a box (the corner a readout is drawn in).
struct ChangedPixels {
    int all = 0;
    int outsideBox = 0;
};
ChangedPixels changedPixels(const Picture& picture, const Picture& before, const Box& box);

// Flat water shows the floor's two colours, each blended with one and the same sky colour.
struct CalmColours {
    Colour ground;
    Colour line;
};
// The most frequent light and the most frequent dark colour of the plane.
CalmColours calmColours(const Picture& picture);

// Share of the box's pixels whose colour is off the blend between the two calm colours: where
// the water slopes, the reflected sky shifts and tints the floor. Line edges, which mix the
// two calm colours, do not count.
double disturbance(const Picture& picture, const Box& box, const CalmColours& calm);

// The gaps between the words of a line of text drawn in one colour inside the box: runs of at
// least leastWidth columns without that colour, between columns with it. Letters of one word
// stand closer than a blank's width.
int wordGaps(const Picture& picture, const Colour& colour, const Box& box, int leastWidth);

} // namespace vellmar::x11
