// The demo's two image files, written into a directory, with pictures that are easy to measure:
// a floor of bold lines on a light ground and a half-transparent sky, neither ever near black,
// so every pixel of the plane stands out from the black background.
#pragma once

#include "harness/colour.h"

#include <cstdint>
#include <filesystem>

namespace vellmar::x11 {

inline constexpr Colour floorGround = {250, 240, 200}; // pale yellow
inline constexpr Colour floorLine = {20, 40, 170};     // dark blue
// The sky runs from red to green across its columns; its blue and its alpha are the same
// everywhere, so the blue of the blended picture does not depend on where the sky is looked up.
inline constexpr std::uint8_t skyBlue = 60;
inline constexpr std::uint8_t skyAlpha = 96;

// map1.dat, the floor seen through the water, and map2.dat, the sky it reflects.
bool writeMapFiles(const std::filesystem::path& directory);

} // namespace vellmar::x11
