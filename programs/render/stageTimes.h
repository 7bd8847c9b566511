// --benchmark: the time of each stage of the frame, summed over the timed frames, taken by a mark
// that the one frame cycle calls between its stages (frame/frame.h).
#pragma once

#include "frame/frame.h"

#include <chrono>

namespace vellmar {

struct StageTimes {
    using Clock = std::chrono::steady_clock;
    static constexpr int count = 4;
    static constexpr const char* names[count] = {"simulation", "mesh update", "drawing", "glFinish"};
    Clock::duration stage[count] = {};
};

// Started just before a frame; each mark adds the time since the previous one to its stage. The
// spin, a matrix product, counts with the simulation it precedes.
class StageTimer {
public:
    explicit StageTimer(StageTimes& times) : times(times), last(StageTimes::Clock::now()) {}

    void operator()(FrameStage stage) { add(int(stage)); }
    void finished() { add(StageTimes::count - 1); } // after glFinish

private:
    void add(int stage)
    {
        const StageTimes::Clock::time_point now = StageTimes::Clock::now();
        times.stage[stage] += now - last;
        last = now;
    }

    StageTimes& times;
    StageTimes::Clock::time_point last;
};

// The shares of the frame time by stage, over frames frames.
void printStageShares(const StageTimes& times, int frames);

} // namespace vellmar
