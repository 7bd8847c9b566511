// Registration of the benchmarks: the water alone (no GL), and the frames and floors on the
// shared offscreen scene.
#pragma once

#include "bench/benchScene.h"
#include "bench/floorStrips.h"

namespace vellmar::bench {

void registerWaterBenchmarks();
void registerGlBenchmarks(BenchScene& scene, const FloorStrips (&floors)[meshLevels]);

} // namespace vellmar::bench
