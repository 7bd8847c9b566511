// The frame clock: whole steps out of elapsed time, in integers so that nothing drifts.
#include "frame/frameClock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

bool parsePlainDecimal(const std::string& text, double& value)
{
    // strtod rather than from_chars, which the browser edition's C++ library lacks for floating
    // point. Digits, a point and an exponent only, so that strtod takes no spaces, sign,
    // hexadecimal or words (inf, nan); the programs never leave the C locale and its point.
    const bool plain = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')
                       && text.find_first_not_of("0123456789.eE+-") == std::string::npos;
    char* stop = nullptr;
    value = plain ? std::strtod(text.c_str(), &stop) : 0.0;
    return plain && stop == text.c_str() + text.size();
}

bool parseStepsPerSecond(const std::string& text, double& stepsPerSecond, std::string& error)
{
    double value = 0.0;
    const bool whole = parsePlainDecimal(text, value);
    // The negated comparisons also turn away NaN.
    if (!whole || !(value >= minStepsPerSecond) || !(value <= maxStepsPerSecond)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", minStepsPerSecond, maxStepsPerSecond);
        error = std::string("expected steps per second, ") + range + ", got '" + text + "'";
        return false;
    }
    stepsPerSecond = value;
    return true;
}

std::string takeRate(const char* source, const std::string& text, double& stepsPerSecond)
{
    stepsPerSecond = 0.0;
    if (text.empty())
        return {};
    std::string error;
    if (!parseStepsPerSecond(text, stepsPerSecond, error)) {
        stepsPerSecond = 0.0;
        return std::string(source) + ": " + error + "; the water takes one step per frame";
    }
    char line[80];
    std::snprintf(line, sizeof line, "fixed simulation rate: %g steps per second", stepsPerSecond);
    return line;
}

} // namespace vellmar
