// Registration of the benchmarks: the water alone (no GL), the frames and bounds on the shared
// offscreen scene, and the frame swept over levels, paths and window sizes.
#pragma once

#include "bench/benchScene.h"
#include "render/surfaceArrays.h"

namespace vellmar::bench {

void registerWaterBenchmarks();
// bounds: each level's surface in vertex buffers, uploaded once.
void registerGlBenchmarks(BenchScene& scene, const SurfaceArrays (&bounds)[meshLevels]);
// The frame across levels and paths, and across the window sizes that fit the scene's surface.
void registerSweepBenchmarks(BenchScene& scene);

} // namespace vellmar::bench
