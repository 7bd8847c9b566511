// Turning a common picture (PNG, JPEG, BMP, TGA) into a floor or sky image of the demo.
#pragma once

#include "maps/mapFile.h"
#include "maps/pictureMap.h"

#include <filesystem>
#include <optional>

namespace vellmar::maps {

// Reads the picture and makes the image of the kind from it (mapFromPixels). Throws MapError.
Image convertPicture(const std::filesystem::path& input, MapKind kind, std::optional<double> constantAlpha);

// convertPicture, then writeMap.
void convertFile(const std::filesystem::path& input, const std::filesystem::path& output, MapKind kind,
                 std::optional<double> constantAlpha);

} // namespace vellmar::maps
