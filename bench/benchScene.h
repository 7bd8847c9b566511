// What every GL benchmark shares: one offscreen context of the measured size, the demo's view,
// and one disturbed surface per mesh level, with the textures of the demo's maps.
#pragma once

#include "frame/frameState.h"
#include "offscreen/offscreenContext.h"
#include "water/waterSurface.h"

#include <memory>
#include <string>

namespace vellmar::bench {

inline constexpr int meshLevels = 3;    // 0 sparse, 1 coarse, 2 dense: the demo's numbering
inline constexpr const char* levelNames[meshLevels] = {"sparse", "coarse", "dense"};
inline constexpr const char* pathNames[] = {"", "onePass", "twoPasses"}; // by number of passes

struct BenchScene {
    OffscreenContext context;
    FrameState state;                                 // the demo's start view; the four sources only
    std::unique_ptr<WaterSurface> surfaces[meshLevels];
};

// Opens the context, sets the view, creates and disturbs the three surfaces; the maps are read
// from the working directory. False with a reason when the GL cannot do what the demo does.
bool openScene(BenchScene& scene, int width, int height, std::string& error);

// Leaves the GL as the demo's own path would find it at the start of a frame (the other path's
// leftovers cleared) and sets the surface's path flag.
void selectPath(WaterSurface& surface, int passes);

} // namespace vellmar::bench
