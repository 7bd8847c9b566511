// Rain: drops that poke the water at random places of the box, so many a second of the water's
// own clock, drawn from a seed. The clock is the frame clock's steps, never the wall's, so every
// front end given the same seed and the same steps rains the same drops on the same cells.
// No GL, no allocation.
#pragma once

#include "frame/frameClock.h"

#include <cstdint>
#include <string>

namespace vellmar {

inline constexpr double maxDropsPerSecond = 1000.0;
// One step a frame has no clock of its own: its second is this many steps, a 60 Hz display's.
inline constexpr std::int64_t stepsPerSecondWithoutRate = 60;
// A rate far below a step a second would owe each step a flood: the drops beyond this are
// dropped, as the frame clock drops steps.
inline constexpr int maxDropsPerStep = 1000;
inline constexpr std::uint32_t defaultRainSeed = 1;

struct Rain {
    std::int64_t rate = 0;       // drops a second, in thousandths (rateScale); 0: no rain
    std::uint64_t generator = 0; // the random sequence's state, from the seed
    std::int64_t ahead = 0;      // drop time rained ahead of the clock, in 1 / (steps a second x rateScale) drops
};

// Where a drop lands: fractions of the box's width and height from its top-left corner, from 0
// up to but not including 1, in steps that floats hold exactly.
struct DropPlace {
    float x = 0.0f;
    float y = 0.0f;
};

// Rain of dropsPerSecond (0: none, up to maxDropsPerSecond) from seed. The first step rains.
Rain startRain(double dropsPerSecond, std::uint32_t seed);

// The drops of the next step: N drops a second are N of the clock's steps a second, or of
// stepsPerSecondWithoutRate at one step a frame.
int dropsForStep(Rain& rain, const FrameClock& clock);

// The next drop's place.
DropPlace nextDropPlace(Rain& rain);

// As a user writes them: a plain decimal number of drops a second from 0 to maxDropsPerSecond,
// a seed as a whole number from 0 to 4294967295. False with a reason otherwise.
bool parseDropsPerSecond(const std::string& text, double& dropsPerSecond, std::string& error);
bool parseRainSeed(const std::string& text, std::uint32_t& seed, std::string& error);

// The rain the page's attributes ask for: the drops a second and the seed in text, empty text
// meaning none and defaultRainSeed. Returns "" or why a text was not taken, in which case that
// one is left at its empty meaning.
std::string takeRain(const std::string& dropsText, const std::string& seedText, Rain& rain);

} // namespace vellmar
