// The pointer's slack before a move ends the Windows screensaver.
#include "programs/winsaver/endingInput.h"

#include <gtest/gtest.h>

using namespace vellmar;

namespace {

TEST(WinSaverPointer, OnlyAMoveBeyondTheSlackFromTheFirstPlaceCounts)
{
    PointerWatch pointer;
    EXPECT_FALSE(pointer.movedFar(500, 400)); // the move Windows sends when the window appears
    EXPECT_FALSE(pointer.movedFar(500 + pointerSlack, 400 - pointerSlack));
    EXPECT_FALSE(pointer.movedFar(500, 400));
    EXPECT_TRUE(pointer.movedFar(500 + pointerSlack + 1, 400));
    PointerWatch other;
    other.movedFar(0, 0);
    EXPECT_TRUE(other.movedFar(0, -pointerSlack - 1));
}

} // namespace
