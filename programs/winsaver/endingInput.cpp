// The pointer's first place, and how far it may stray from it.
#include "programs/winsaver/endingInput.h"

#include <cstdlib>

namespace vellmar {

bool PointerWatch::movedFar(int x, int y)
{
    if (!seen) {
        seen = true;
        firstX = x;
        firstY = y;
        return false;
    }
    return std::abs(x - firstX) > pointerSlack || std::abs(y - firstY) > pointerSlack;
}

} // namespace vellmar
