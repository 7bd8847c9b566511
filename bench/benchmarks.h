// Registration of the benchmarks: the water alone (no GL), the frames and floors on the shared
// offscreen scene, and the frame swept over levels, paths and window sizes.
#pragma once

#include "bench/benchScene.h"
#include "bench/floorStrips.h"

namespace vellmar::bench {

void registerWaterBenchmarks();
void registerGlBenchmarks(BenchScene& scene, const FloorStrips (&floors)[meshLevels]);
// The frame across levels and paths, and across the window sizes that fit the scene's surface.
void registerSweepBenchmarks(BenchScene& scene);

} // namespace vellmar::bench
