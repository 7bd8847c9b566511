// How many simulation steps a frame takes. Without a rate, one a frame, so the water runs at
// the display's pace; with a rate, as many as the time since the last frame holds, so it runs
// at that many steps a second on every display. No GL, no clock of its own: the caller says
// how much time passed, in ticks of whatever clock it reads (real or virtual).
#pragma once

#include <cstdint>
#include <string>

namespace vellmar {

// A slow frame must not make the next one slower still: steps beyond these are dropped.
inline constexpr int maxStepsPerFrame = 4;
// Rates are kept in thousandths of a step a second, in whole numbers, so that whole steps come
// out exactly: 60 steps a second over one second of frames are 60 steps at any frame rate.
inline constexpr std::int64_t rateScale = 1000;
inline constexpr double minStepsPerSecond = 1.0 / double(rateScale);
inline constexpr double maxStepsPerSecond = 1000.0;

struct FrameClock {
    std::int64_t ticksPerSecond = 1; // resolution of the elapsed times given to stepsFor
    std::int64_t rate = 0;           // steps a second, in thousandths; 0: one step a frame
    std::int64_t owed = 0;           // time not yet stepped, in 1 / (ticksPerSecond x rateScale) steps

    FrameClock() = default;
    // stepsPerSecond 0 means one step a frame; otherwise within min/maxStepsPerSecond.
    FrameClock(double stepsPerSecond, std::int64_t ticksPerSecond);

    bool fixedRate() const { return rate != 0; }
    // The steps of a frame that comes elapsedTicks after the previous one.
    int stepsFor(std::int64_t elapsedTicks);
};

// A plain decimal number, nothing before or after it: digits, a point, an exponent. False when
// text is anything else.
bool parsePlainDecimal(const std::string& text, double& value);

// A rate as a user writes it: a plain decimal number of steps a second within
// min/maxStepsPerSecond, nothing after it. False with a reason otherwise.
bool parseStepsPerSecond(const std::string& text, double& stepsPerSecond, std::string& error);

// The rate in text, as the demo and the page take it from source ("VELLMAR_RATE", the page's
// "rate"), and the line that says so: "fixed simulation rate: 60 steps per second", or why text is
// no rate, in which case stepsPerSecond is 0, one step per frame. Empty text: no line, and 0.
std::string takeRate(const char* source, const std::string& text, double& stepsPerSecond);

} // namespace vellmar
