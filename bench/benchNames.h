// The names the benchmarks are registered under, shared by their registration and the ratio
// report: "frame/onePass/dense", "updateMesh/coarse", ...
#pragma once

#include <string>

namespace vellmar::bench {

inline constexpr const char* stepName = "step";
inline constexpr const char* emptyFrameName = "emptyFrame";
inline constexpr const char* updateMeshName = "updateMesh";
inline constexpr const char* advanceWaterName = "advanceWater"; // pokes, step and mesh update
// The immediate-mode bound: clear, drawSurface on a surface whose arrays hold still, glFinish.
inline constexpr const char* drawSurfaceName = "drawSurface";
inline constexpr const char* frameName = "frame";               // runFrame, glFinish
// The vertex-buffer bound: clear, the same passes from vertex buffers uploaded once, glFinish.
inline constexpr const char* drawArraysName = "drawArrays";
inline constexpr const char* sideBySideName = "sideBySide";     // all of the above in turn
inline constexpr const char* levelSweepName = "byLevel";        // frames of every level and path in turn
inline constexpr const char* sizeSweepName = "bySize";          // dense one-pass frames of every size in turn

// The counters of a side-by-side run: ratios of the summed times of its variants.
inline constexpr const char* frameVsImmediate = "frame/imm";
inline constexpr const char* frameVsBuffer = "frame/vbo";
inline constexpr const char* immediateVsBuffer = "imm/vbo";
inline constexpr const char* immediateVsEmpty = "imm/empty";
inline constexpr const char* waterShare = "water/frame"; // advanceWater inside the frame
inline constexpr const char* waterMicroseconds = "water us"; // that advanceWater's own time
inline constexpr const char* frameMilliseconds = "frame ms"; // the whole frame's time

inline std::string benchName(const std::string& what, const std::string& level)
{
    return what + "/" + level;
}

inline std::string benchName(const std::string& what, const std::string& path, const std::string& level)
{
    return what + "/" + path + "/" + level;
}

} // namespace vellmar::bench
