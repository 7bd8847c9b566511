// The table of stage shares printed after a --benchmark render.
#include "programs/render/stageTimes.h"

#include <cstdio>

namespace vellmar {

// Sums the stage durations into one total, then prints each stage as a percentage of that total
// and as mean milliseconds a frame.
void printStageShares(const StageTimes& times, int frames)
{
    StageTimes::Clock::duration total{};
    for (const auto& stage : times.stage)
        total += stage;
    const double totalSeconds = std::chrono::duration<double>(total).count();
    std::printf("Share of the frame time by stage, over %d %s (the first, which compiles llvmpipe's shaders, "
                "not counted):\n",
                frames, frames == 1 ? "frame" : "frames");
    for (int i = 0; i < StageTimes::count; ++i) {
        const double seconds = std::chrono::duration<double>(times.stage[i]).count();
        // 2 s out of 8 s over 1000 frames prints 25 % and 2 ms; a zero total gives 0 % without
        // dividing by it.
        std::printf("  %-12s %8.3f %%  %9.4f ms a frame\n", StageTimes::names[i],
                    totalSeconds > 0.0 ? 100.0 * seconds / totalSeconds : 0.0, 1000.0 * seconds / frames);
    }
}

} // namespace vellmar
