// Turning a common picture (PNG, JPEG, BMP, TGA) into a floor or sky image of the demo.
#pragma once

#include "tools/maps/mapFile.h"

#include <filesystem>
#include <optional>

namespace vellmar::maps {

enum class MapKind { floor, sky };

inline constexpr int maximumInputSide = 16384;               // pixels; anything larger is refused
inline constexpr long long maximumInputPixels = 1LL << 26; // 64 megapixels

// Reads the picture, resizes it to the demo's size for the kind and turns it so that its top
// row ends up at the top of the window (texture row t = 1). A sky picture without alpha gets
// fresnelAlpha; a given constantAlpha (0..1) replaces any alpha. Throws MapError.
Image convertPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha);

// convertPicture, then writeMap.
void convertFile(const std::filesystem::path& input, const std::filesystem::path& output, MapKind kind,
                 std::optional<double> constantAlpha);

} // namespace vellmar::maps
