// Rain without GL: the drops each step takes from the rate and the clock, in whole numbers; the
// places a seed gives; the words for what is refused; and that each drop pokes as a finger at its
// place does, the same whatever steps a frame takes.
#include "frame/frame.h"
#include "frame/rain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using vellmar::DropPlace;
using vellmar::FrameClock;
using vellmar::FrameState;
using vellmar::Rain;
using vellmar::WaterSurface;

TEST(Rain, DropsPerSecondArePlainNumbersFromZeroToAThousand)
{
    struct Case {
        const char* text;
        bool taken;
        double dropsPerSecond;
    };
    const Case cases[] = {
        {"0", true, 0.0},     {"5", true, 5.0},        {"2.5", true, 2.5},   {"1000", true, 1000.0},
        {"1e2", true, 100.0}, {".5", true, 0.5},       {"1000.5", false, 0}, {"-1", false, 0},
        {"", false, 0},       {"5 ", false, 0},        {"five", false, 0},   {"nan", false, 0},
        {"inf", false, 0},    {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double dropsPerSecond = -1.0;
        std::string error;
        EXPECT_EQ(vellmar::parseDropsPerSecond(c.text, dropsPerSecond, error), c.taken);
        if (c.taken)
            EXPECT_EQ(dropsPerSecond, c.dropsPerSecond);
        else
            EXPECT_EQ(error, std::string("expected drops per second, a number from 0 to 1000, got '") + c.text + "'");
    }
}

TEST(Rain, SeedsAreWholeNumbersOf32Bits)
{
    struct Case {
        const char* text;
        bool taken;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {"0", true, 0},          {"7", true, 7},        {"4294967295", true, 4294967295u}, {"007", true, 7},
        {"4294967296", false, 0}, {"-1", false, 0},     {"+1", false, 0},                  {"1.0", false, 0},
        {"", false, 0},          {"0x10", false, 0},    {" 1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::uint32_t seed = 99;
        std::string error;
        EXPECT_EQ(vellmar::parseRainSeed(c.text, seed, error), c.taken);
        if (c.taken)
            EXPECT_EQ(seed, c.seed);
        else
            EXPECT_EQ(error, std::string("expected a whole number from 0 to 4294967295, got '") + c.text + "'");
    }
}

TEST(Rain, TheAttributesTextIsTakenOrSaidWhyNot)
{
    struct Case {
        const char* drops;
        const char* seed;
        std::int64_t rate; // thousandths of a drop a second
        std::uint32_t generator;
        const char* said;
    };
    const Case cases[] = {
        {"", "", 0, 1, ""},
        {"12.5", "", 12500, 1, ""},
        {"3", "42", 3000, 42, ""},
        {"", "42", 0, 42, ""},
        {"lots", "42", 0, 42, "rain: expected drops per second, a number from 0 to 1000, got 'lots'; no rain"},
        {"3", "x", 3000, 1, "seed: expected a whole number from 0 to 4294967295, got 'x'; seed 1"},
        {"-3", "-1", 0, 1,
         "rain: expected drops per second, a number from 0 to 1000, got '-3'; no rain\n"
         "seed: expected a whole number from 0 to 4294967295, got '-1'; seed 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.drops << "', '" << c.seed << "'");
        Rain rain = vellmar::startRain(9.0, 9);
        rain.ahead = 5;
        EXPECT_EQ(vellmar::takeRain(c.drops, c.seed, rain), c.said);
        EXPECT_EQ(rain.rate, c.rate);
        EXPECT_EQ(rain.generator, c.generator);
        EXPECT_EQ(rain.ahead, 0) << "the rain starts again";
    }
}

// Over k steps of a clock of R steps a second, N drops a second give ceil(k x N / R) drops: the
// first step rains, and whole drops never drift. One step a frame counts 60 steps a second.
TEST(Rain, EachStepTakesTheDropsItsTimeOwes)
{
    struct Case {
        double dropsPerSecond;
        double stepsPerSecond; // 0: one step a frame
        std::vector<int> firstDrops; // the drops of the first steps
        int steps;
        int total;
    };
    const Case cases[] = {
        {1.0, 0.0, {1, 0, 0}, 120, 2},          // steps 1 and 61
        {2.5, 0.0, {1, 0, 0}, 120, 5},
        {1.0, 30.0, {1, 0}, 90, 3},             // steps 1, 31 and 61
        {60.0, 60.0, {1, 1, 1}, 600, 600},
        {90.0, 30.0, {3, 3, 3}, 30, 90},
        {45.0, 30.0, {2, 1, 2, 1}, 300, 450},
        {0.001, 1000.0, {1, 0}, 2000, 1},
        {0.0, 60.0, {0, 0}, 1000, 0},
        {1000.0, 0.001, {1000, 1000}, 3, 3000}, // a million owed a step, a thousand given
        {1e9, 60.0, {17, 17, 16}, 3, 50},       // a thousand a second at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dropsPerSecond << " drops a second at " << c.stepsPerSecond
                                        << " steps a second");
        const FrameClock clock(c.stepsPerSecond, 1);
        Rain rain = vellmar::startRain(c.dropsPerSecond, 1);
        std::vector<int> first;
        int total = 0;
        for (int step = 0; step < c.steps; ++step) {
            const int drops = vellmar::dropsForStep(rain, clock);
            if (first.size() < c.firstDrops.size())
                first.push_back(drops);
            total += drops;
        }
        EXPECT_EQ(first, c.firstDrops);
        EXPECT_EQ(total, c.total);
    }
}

std::vector<std::pair<float, float>> places(std::uint32_t seed, int count)
{
    Rain rain = vellmar::startRain(1.0, seed);
    std::vector<std::pair<float, float>> result;
    for (int i = 0; i < count; ++i) {
        const DropPlace place = vellmar::nextDropPlace(rain);
        result.emplace_back(place.x, place.y);
    }
    return result;
}

TEST(Rain, ASeedGivesOneSequenceOfPlacesAcrossTheWholeBox)
{
    constexpr int count = 4000;
    const auto first = places(7, count);
    EXPECT_EQ(places(7, count), first);
    EXPECT_NE(places(8, count), first);
    EXPECT_NE(places(0, count), places(1, count)) << "seed 0 is a seed like any other";
    // Every place inside the box, and every tenth of it across and down rained on.
    std::set<int> tenths;
    for (const auto& [x, y] : first) {
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
        ASSERT_GE(y, 0.0f);
        ASSERT_LT(y, 1.0f);
        tenths.insert(int(x * 10.0f) * 10 + int(y * 10.0f));
    }
    EXPECT_EQ(tenths.size(), 100u);
    // The sequence's own numbers, so that a change to it, which would change every rain's
    // frames, is seen here first.
    EXPECT_EQ(places(1, 1)[0], std::make_pair(float(0x910A2D) / 16777216.0f, float(0xEC8902) / 16777216.0f));
}

std::unique_ptr<WaterSurface> stillWater()
{
    return std::make_unique<WaterSurface>(2, vellmar::WithoutGraphics{});
}

bool sameWater(const WaterSurface& a, const WaterSurface& b)
{
    for (int r = 0; r < vellmar::fieldSize; ++r)
        for (int c = 0; c < vellmar::fieldSize; ++c)
            if ((*a.olderHeight)[r][c] != (*b.olderHeight)[r][c] || (*a.newerHeight)[r][c] != (*b.newerHeight)[r][c])
                return false;
    return true;
}

// Frame by frame, the rain's drops are the fingers of a twin placed where the drops land, in the
// demo's view from the front and from behind and in the cover view.
TEST(Rain, EachDropPokesAsAFingerAtItsPlace)
{
    struct Case {
        vellmar::ViewFit fit;
        float rotationAngle;
    };
    for (const Case c : {Case{vellmar::ViewFit::demo, 0.0f}, Case{vellmar::ViewFit::demo, 180.0f},
                         Case{vellmar::ViewFit::cover, 0.0f}, Case{vellmar::ViewFit::cover, 123.0f}}) {
        SCOPED_TRACE(testing::Message() << (c.fit == vellmar::ViewFit::cover ? "cover" : "demo") << " at "
                                        << c.rotationAngle << " degrees");
        FrameState rained;
        rained.viewFit = c.fit;
        rained.rotationAngle = c.rotationAngle;
        rained.windowWidth = 1600;
        rained.windowHeight = 300;
        rained.rain = vellmar::startRain(150.0, 3); // two or three drops a step
        FrameState fingered = rained;
        fingered.rain = Rain{};
        Rain shadow = rained.rain; // where the drops will land
        auto byRain = stillWater();
        auto byFingers = stillWater();
        int drops = 0;
        for (int frame = 0; frame < 40; ++frame) {
            fingered.fingerCount = vellmar::dropsForStep(shadow, fingered.frameClock);
            drops += fingered.fingerCount;
            for (int i = 0; i < fingered.fingerCount; ++i) {
                const DropPlace place = vellmar::nextDropPlace(shadow);
                fingered.fingers[i] = {-place.x, place.y};
            }
            vellmar::advanceWater(*byRain, rained);
            vellmar::advanceWater(*byFingers, fingered);
            ASSERT_TRUE(sameWater(*byRain, *byFingers)) << "frame " << frame;
        }
        EXPECT_EQ(drops, 100);
        auto dry = stillWater();
        FrameState noRain;
        for (int frame = 0; frame < 40; ++frame)
            vellmar::advanceWater(*dry, noRain);
        EXPECT_FALSE(sameWater(*byRain, *dry));
    }
}

// At a fixed rate the rain follows the steps, not the frames: a second of frames of two steps
// each rains what a second of frames of one step does.
TEST(Rain, TheSameStepsRainTheSameWhateverTheFrames)
{
    constexpr int steps = 120;
    FrameState single;
    single.frameClock = FrameClock(60.0, 60);
    single.rain = vellmar::startRain(25.0, 11);
    FrameState doubled = single;
    doubled.frameClock = FrameClock(60.0, 30);
    auto one = stillWater();
    auto two = stillWater();
    for (int frame = 0; frame < steps; ++frame)
        vellmar::stepWaterSteps(*one, single, single.frameClock.stepsFor(1));
    for (int frame = 0; frame < steps / 2; ++frame)
        vellmar::stepWaterSteps(*two, doubled, doubled.frameClock.stepsFor(1));
    EXPECT_TRUE(sameWater(*one, *two));
    EXPECT_EQ(single.rain.generator, doubled.rain.generator) << "as many drops";
}

} // namespace
