// Rain: its drops a step in whole numbers, and its places from a seeded sequence.
#include "frame/rain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellmar {

namespace {

constexpr int placeBits = 24; // a float's mantissa: every place is exact
constexpr float placeScale = 1.0f / float(1 << placeBits);
constexpr std::uint32_t placeMask = (1u << placeBits) - 1u;

// SplitMix64 (Steele, Lea and Flood): one addition and two multiplications a number, and any
// seed, 0 included, starts a full sequence.
std::uint64_t nextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

} // namespace

Rain startRain(double dropsPerSecond, std::uint32_t seed)
{
    Rain rain;
    if (std::isfinite(dropsPerSecond) && dropsPerSecond > 0.0)
        rain.rate = std::llround(std::min(dropsPerSecond, maxDropsPerSecond) * double(rateScale));
    rain.generator = seed;
    return rain;
}

int dropsForStep(Rain& rain, const FrameClock& clock)
{
    if (rain.rate == 0)
        return 0;
    // Both rates in thousandths: a step is owed rain.rate / stepRate drops. The drops are given
    // as soon as they are owed in part, so rain starts with the first step.
    const std::int64_t stepRate = clock.fixedRate() ? clock.rate : stepsPerSecondWithoutRate * rateScale;
    rain.ahead -= rain.rate;
    if (rain.ahead >= 0)
        return 0;
    const std::int64_t drops = (-rain.ahead + stepRate - 1) / stepRate;
    rain.ahead += drops * stepRate;
    return int(std::min<std::int64_t>(drops, maxDropsPerStep));
}

DropPlace nextDropPlace(Rain& rain)
{
    const std::uint64_t bits = nextRandom(rain.generator);
    return {float(std::uint32_t(bits >> 40) & placeMask) * placeScale,
            float(std::uint32_t(bits >> 16) & placeMask) * placeScale};
}

bool parseDropsPerSecond(const std::string& text, double& dropsPerSecond, std::string& error)
{
    double value = 0.0;
    // The negated comparisons also turn away NaN.
    if (!parsePlainDecimal(text, value) || !(value >= 0.0) || !(value <= maxDropsPerSecond)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from 0 to %g", maxDropsPerSecond);
        error = std::string("expected drops per second, ") + range + ", got '" + text + "'";
        return false;
    }
    dropsPerSecond = value;
    return true;
}

bool parseRainSeed(const std::string& text, std::uint32_t& seed, std::string& error)
{
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // from_chars takes a minus sign; a seed is digits alone.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || fault != std::errc()
        || stop != end) {
        error = "expected a whole number from 0 to 4294967295, got '" + text + "'";
        return false;
    }
    seed = value;
    return true;
}

std::string takeRain(const std::string& dropsText, const std::string& seedText, Rain& rain)
{
    std::string said;
    std::string error;
    double dropsPerSecond = 0.0;
    if (!dropsText.empty() && !parseDropsPerSecond(dropsText, dropsPerSecond, error)) {
        said = "rain: " + error + "; no rain";
        dropsPerSecond = 0.0;
    }
    std::uint32_t seed = defaultRainSeed;
    if (!seedText.empty() && !parseRainSeed(seedText, seed, error)) {
        // Appended piece by piece: GCC 12 takes a prepended literal for an overlapping copy (-Wrestrict).
        if (!said.empty())
            said.append("\n");
        said.append("seed: ").append(error).append("; seed ").append(std::to_string(defaultRainSeed));
        seed = defaultRainSeed;
    }
    rain = startRain(dropsPerSecond, seed);
    return said;
}

} // namespace vellmar
