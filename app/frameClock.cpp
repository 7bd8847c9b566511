// The frame clock: whole steps out of elapsed time, in integers so that nothing drifts.
#include "app/frameClock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellmar {

namespace {

// Nanoseconds are the finest clock a caller needs; the clamp keeps every product in 64 bits.
constexpr std::int64_t maxTicksPerSecond = 1'000'000'000;

} // namespace

FrameClock::FrameClock(double stepsPerSecond, std::int64_t ticks)
    : ticksPerSecond(std::clamp<std::int64_t>(ticks, 1, maxTicksPerSecond))
{
    if (std::isfinite(stepsPerSecond) && stepsPerSecond > 0.0)
        rate = std::llround(std::min(stepsPerSecond, maxStepsPerSecond) * double(rateScale));
}

int FrameClock::stepsFor(std::int64_t elapsedTicks)
{
    if (rate == 0)
        return 1;
    const std::int64_t perStep = ticksPerSecond * rateScale;
    // After this long a frame is owed more steps than it may take anyway, so a longer stall
    // changes nothing; cutting it here keeps the product below in range.
    const std::int64_t enough = ((maxStepsPerFrame + 1) * perStep + rate - 1) / rate;
    owed += std::clamp<std::int64_t>(elapsedTicks, 0, enough) * rate;
    const std::int64_t whole = owed / perStep;
    owed %= perStep;
    return int(std::min<std::int64_t>(whole, maxStepsPerFrame));
}

bool parseStepsPerSecond(const std::string& text, double& stepsPerSecond, std::string& error)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    // The negated comparisons also turn away NaN.
    if (text.empty() || status != std::errc() || stop != end || !(value >= minStepsPerSecond)
        || !(value <= maxStepsPerSecond)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", minStepsPerSecond, maxStepsPerSecond);
        error = std::string("expected steps per second, ") + range + ", got '" + text + "'";
        return false;
    }
    stepsPerSecond = value;
    return true;
}

} // namespace vellmar
