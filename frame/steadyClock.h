// The clock the front ends that run in real time count their frames by (the demo and the page,
// both savers): the steady clock, whose nanoseconds the frame clock and the rate meter take as
// their ticks. vellmar-render counts in frames of its sequence instead.
#pragma once

#include "frame/frameState.h"

#include <chrono>
#include <cstdint>

namespace vellmar {

using SteadyClock = std::chrono::steady_clock;
using SteadyTicks = std::chrono::nanoseconds;
inline constexpr std::int64_t steadyTicksPerSecond = SteadyTicks::period::den;

// The ticks from one time to a later one.
inline std::int64_t steadyTicksBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration_cast<SteadyTicks>(to - from).count();
}

// The frame clock at stepsPerSecond (0: one step a frame) and a fresh rate meter, both in
// steady ticks.
inline void startSteadyClocks(FrameState& state, double stepsPerSecond)
{
    state.frameClock = FrameClock(stepsPerSecond, steadyTicksPerSecond);
    state.rateMeter = RateMeter{};
    state.rateMeter.ticksPerSecond = steadyTicksPerSecond;
}

} // namespace vellmar
