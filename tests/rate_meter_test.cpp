// The rate meter: frames and steps a second as the program runs them, over half a second, and its
// readout line.
#include "frame/rateMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(RateMeter, CountsFramesAndStepsOverHalfASecond)
{
    vellmar::RateMeter meter;
    meter.ticksPerSecond = 120; // a tick is one frame at 120 frames a second
    for (int frame = 0; frame < 59; ++frame)
        meter.count(1, frame % 2);
    EXPECT_EQ(meter.framesPerSecond, 0.0) << "no figures before half a second";
    meter.count(1, 1);
    EXPECT_EQ(meter.framesPerSecond, 120.0);
    EXPECT_EQ(meter.stepsPerSecond, 60.0);
    EXPECT_EQ(meter.frames, 0);

    char line[64];
    vellmar::formatReadout(line, sizeof line, meter, false);
    EXPECT_STREQ(line, "120.0 frames/s");
    vellmar::formatReadout(line, sizeof line, meter, true);
    EXPECT_STREQ(line, "120.0 frames/s  60.0 steps/s");
    char tiny[8];
    vellmar::formatReadout(tiny, sizeof tiny, meter, true);
    EXPECT_STREQ(tiny, "120.0 f");
}

} // namespace
