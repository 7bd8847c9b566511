// From a decoded picture's pixels to a floor or sky image of the demo: the limits on what is
// taken, resizing, orientation and the sky's alpha. No file reading and no decoder, so the page
// compiles the same rules as vellmar-maps convert.
#pragma once

#include "maps/mapFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellmar::maps {

enum class MapKind { floor, sky };

inline constexpr int maximumInputSide = 16384;               // pixels; anything larger is refused
inline constexpr long long maximumInputPixels = 1LL << 26; // 64 megapixels
inline constexpr long long maximumInputBytes = 50'000'000;  // a picture file, read whole: 50 MB

// A decoded picture: rows top row first, each pixel red, green, blue(, alpha).
struct PicturePixels {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 or 4
    const std::uint8_t* pixels = nullptr;
};

// Why a picture of this size is not taken, or empty when it is.
std::string pictureSizeProblem(int width, int height);

// Whether the picture's own alpha goes into the map: only a sky's, and only without a constant
// alpha. A picture without alpha is handed over with 3 channels, one whose alpha is kept with 4.
bool keepsPictureAlpha(MapKind kind, std::optional<double> constantAlpha, bool pictureHasAlpha);

// Resizes the picture to the demo's size for the kind and turns it so that its top row ends up
// at the top of the window (texture row t = 1). A sky picture without alpha gets fresnelAlpha;
// a given constantAlpha (0..1) replaces any alpha. Throws MapError.
Image mapFromPixels(const PicturePixels& picture, MapKind kind, std::optional<double> constantAlpha);

} // namespace vellmar::maps
