// When input ends the fullscreen screensaver: a key, a button, or a real move of the pointer.
// Windows sends a move when the window appears, and a pointer may jitter a pixel, so a move
// counts only once the pointer is more than pointerSlack pixels from where it was first seen.
// No Windows headers: the tests check it anywhere.
#pragma once

namespace vellmar {

inline constexpr int pointerSlack = 4; // pixels, in either direction

class PointerWatch {
public:
    // The pointer is at (x, y) in screen pixels; true when it has moved far enough to end the saver.
    bool movedFar(int x, int y);

private:
    bool seen = false;
    int firstX = 0;
    int firstY = 0;
};

} // namespace vellmar
