// A fixed simulation rate: the frame clock's whole steps out of elapsed time given by the test
// (no sleeping), the water of the frames of several steps that it asks for, and the rate as a
// user writes it.
#include "frame/frameClock.h"
#include "frame/frameState.h"
#include "support/steppedWater.h"
#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using vellmar::FrameState;
using vellmar::FrameClock;
using vellmar::WaterSurface;
using vellmar::support::advanceWaterSteps;
using vellmar::support::dragging;
using vellmar::support::sameWater;
using vellmar::support::stillWater;

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;

// Frames at a steady rate, timed as a real clock reads them: frame k begins at k / fps seconds,
// in whole nanoseconds, so the gaps between frames differ by a nanosecond here and there.
std::int64_t frameStart(int frame, int framesPerSecond)
{
    return std::int64_t(frame) * nanosecondsPerSecond / framesPerSecond;
}

TEST(FrameClock, RateSixtyBringsTheSameWaterAfterOneSecondAtAnyFrameRate)
{
    constexpr int rate = 60;
    auto reference = stillWater();
    FrameState state = dragging();
    for (int step = 0; step < rate; ++step)
        vellmar::advanceWater(*reference, state);

    for (const int framesPerSecond : {30, 60, 144, 1000}) {
        SCOPED_TRACE(testing::Message() << framesPerSecond << " frames a second");
        auto surface = stillWater();
        FrameState frameState = dragging();
        FrameClock clock(rate, nanosecondsPerSecond);
        int steps = 0;
        for (int frame = 1; frame <= framesPerSecond; ++frame) {
            const int frameSteps = clock.stepsFor(frameStart(frame, framesPerSecond) - frameStart(frame - 1, framesPerSecond));
            ASSERT_LE(frameSteps, vellmar::maxStepsPerFrame);
            steps += frameSteps;
            advanceWaterSteps(*surface, frameState, frameSteps);
        }
        EXPECT_EQ(steps, rate);
        EXPECT_TRUE(sameWater(*surface, *reference));
    }
}

// Whole steps over longer runs, for rates and frame rates that do not divide each other.
TEST(FrameClock, StepsAddUpExactlyOverManySeconds)
{
    struct Case {
        double rate;
        int framesPerSecond;
        int seconds;
        int steps;
    };
    const Case cases[] = {
        {60.0, 144, 10, 600},  {24.0, 7, 10, 240},    {59.94, 60, 100, 5994}, {25.0, 60, 3, 75},
        {1000.0, 250, 2, 2000}, {0.001, 1000, 1000, 1}, {0.5, 30, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " steps a second at " << c.framesPerSecond << " frames a second");
        FrameClock clock(c.rate, nanosecondsPerSecond);
        int steps = 0;
        for (int frame = 1; frame <= c.framesPerSecond * c.seconds; ++frame)
            steps += clock.stepsFor(frameStart(frame, c.framesPerSecond) - frameStart(frame - 1, c.framesPerSecond));
        EXPECT_EQ(steps, c.steps);
    }
}

// vellmar-render's virtual clock: one tick a frame, as many ticks a second as frames.
TEST(FrameClock, VirtualFramesTakeEvenSteps)
{
    struct Case {
        double rate;
        int framesPerSecond;
        int pattern[4]; // steps of the first four frames
    };
    const Case cases[] = {
        {60.0, 30, {2, 2, 2, 2}}, {60.0, 60, {1, 1, 1, 1}}, {60.0, 120, {0, 1, 0, 1}},
        {90.0, 60, {1, 2, 1, 2}}, {120.0, 30, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " steps a second at " << c.framesPerSecond << " frames a second");
        FrameClock clock(c.rate, c.framesPerSecond);
        for (const int expected : c.pattern)
            EXPECT_EQ(clock.stepsFor(1), expected);
    }
}

TEST(FrameClock, WithoutARateEveryFrameIsOneStep)
{
    for (FrameClock clock : {FrameClock{}, FrameClock(0.0, nanosecondsPerSecond)}) {
        EXPECT_FALSE(clock.fixedRate());
        for (const std::int64_t elapsed : {std::int64_t(0), std::int64_t(1), nanosecondsPerSecond / 1000,
                                           100 * nanosecondsPerSecond, std::int64_t(-5), INT64_MAX})
            EXPECT_EQ(clock.stepsFor(elapsed), 1) << elapsed;
    }
}

// A stall owes more steps than a frame takes: the frame takes the cap and the rest is dropped,
// so the frames after it run at the rate again instead of catching up.
TEST(FrameClock, AStallLongerThanTheCapDropsTime)
{
    constexpr std::int64_t frame = nanosecondsPerSecond / 60;
    for (const std::int64_t stall : {10 * frame, 3600 * nanosecondsPerSecond, INT64_MAX}) {
        SCOPED_TRACE(testing::Message() << "stall of " << stall << " ns");
        FrameClock clock(60.0, nanosecondsPerSecond);
        EXPECT_EQ(clock.stepsFor(stall), vellmar::maxStepsPerFrame);
        EXPECT_LT(clock.owed, nanosecondsPerSecond * vellmar::rateScale);
        int steps = 0;
        for (int i = 0; i < 60; ++i)
            steps += clock.stepsFor(frame);
        EXPECT_GE(steps, 59);
        EXPECT_LE(steps, 60);
    }
    // Exactly the cap's worth of time is still taken whole.
    FrameClock clock(60.0, 60);
    EXPECT_EQ(clock.stepsFor(vellmar::maxStepsPerFrame), vellmar::maxStepsPerFrame);
    EXPECT_EQ(clock.stepsFor(1), 1);
    // A clock that goes back adds nothing.
    EXPECT_EQ(clock.stepsFor(-nanosecondsPerSecond), 0);
    EXPECT_EQ(clock.stepsFor(1), 1);
}

TEST(StepsPerSecond, ParsesPlainNumbersWithinRange)
{
    struct Good {
        const char* text;
        double rate;
    };
    for (const Good& c : {Good{"60", 60.0}, Good{"59.94", 59.94}, Good{"0.001", 0.001}, Good{"1000", 1000.0},
                          Good{"1e2", 100.0}}) {
        double rate = 0.0;
        std::string error;
        EXPECT_TRUE(vellmar::parseStepsPerSecond(c.text, rate, error)) << c.text << ": " << error;
        EXPECT_EQ(rate, c.rate) << c.text;
    }
    for (const char* bad : {"", "abc", "60x", " 60", "60 ", "+60", "0", "-5", "0.0009", "1000.5", "1e9", "nan", "inf",
                            "0x3c"}) {
        double rate = 7.0;
        std::string error;
        EXPECT_FALSE(vellmar::parseStepsPerSecond(bad, rate, error)) << bad;
        EXPECT_EQ(rate, 7.0) << bad;
        EXPECT_EQ(error, std::string("expected steps per second, a number from 0.001 to 1000, got '") + bad + "'");
    }
}

// The one wording of the rate for the demo's console and the page's panel, from either source.
TEST(StepsPerSecond, TakenRateIsSaidInOneWording)
{
    struct Case {
        const char* source;
        const char* text;
        double rate;
        const char* line;
    };
    const Case cases[] = {
        {"VELLMAR_RATE", "", 0.0, ""},
        {"VELLMAR_RATE", "60", 60.0, "fixed simulation rate: 60 steps per second"},
        {"rate", "123.456789", 123.456789, "fixed simulation rate: 123.457 steps per second"},
        {"rate", "0.001", 0.001, "fixed simulation rate: 0.001 steps per second"},
        {"VELLMAR_RATE", "fast", 0.0,
         "VELLMAR_RATE: expected steps per second, a number from 0.001 to 1000, got 'fast'; the water takes one "
         "step per frame"},
        {"rate", "0", 0.0,
         "rate: expected steps per second, a number from 0.001 to 1000, got '0'; the water takes one step per frame"},
    };
    for (const Case& c : cases) {
        double rate = 7.0;
        EXPECT_EQ(vellmar::takeRate(c.source, c.text, rate), c.line) << c.text;
        EXPECT_EQ(rate, c.rate) << c.text;
    }
}

} // namespace
