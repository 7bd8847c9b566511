// Resizing, turning and giving alpha to a decoded picture, for vellmar-maps convert and the page.
#include "maps/pictureMap.h"

#include "maps/proceduralMaps.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellmar::maps {

namespace {

// wrap: the floor repeats, so its edges are filtered against the opposite edge.
Image resized(const PicturePixels& picture, int side, bool wrap)
{
    Image image(side, side, picture.channels);
    const bool hasAlpha = picture.channels == 4;
    // A sky's alpha is a reflection strength, not coverage: every channel is filtered on its own.
    const int ok = stbir_resize_uint8_srgb_edgemode(
        picture.pixels, picture.width, picture.height, 0, image.pixels.data(), side, side, 0, picture.channels,
        hasAlpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, hasAlpha ? STBIR_FLAG_ALPHA_PREMULTIPLIED : 0,
        wrap ? STBIR_EDGE_WRAP : STBIR_EDGE_CLAMP);
    if (!ok)
        throw MapError("cannot resize the picture");
    return image;
}

// Pictures are stored top row first; the demo shows texture row t = 0 at the bottom.
void turnUpright(Image& image)
{
    const std::size_t rowBytes = std::size_t(image.width) * image.bytesPerPixel;
    for (int row = 0; row < image.height / 2; ++row) {
        std::uint8_t* upper = image.pixel(0, row);
        std::swap_ranges(upper, upper + rowBytes, image.pixel(0, image.height - 1 - row));
    }
}

Image withAlpha(const Image& rgb, std::optional<double> constantAlpha)
{
    Image rgba(rgb.width, rgb.height, 4);
    for (int row = 0; row < rgb.height; ++row) {
        for (int x = 0; x < rgb.width; ++x) {
            const double alpha = constantAlpha ? *constantAlpha
                                               : fresnelAlpha((x + 0.5) / rgb.width, (row + 0.5) / rgb.height);
            std::copy_n(rgb.pixel(x, row), 3, rgba.pixel(x, row));
            rgba.pixel(x, row)[3] = std::uint8_t(std::lround(alpha * 255.0));
        }
    }
    return rgba;
}

} // namespace

std::string pictureSizeProblem(int width, int height)
{
    if (width <= 0 || height <= 0)
        return "the picture is empty";
    if (width > maximumInputSide || height > maximumInputSide || (long long)width * height > maximumInputPixels)
        return "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + "), at most " +
               std::to_string(maximumInputSide) + " a side and " + std::to_string(maximumInputPixels >> 20) +
               " megapixels";
    return {};
}

bool keepsPictureAlpha(MapKind kind, std::optional<double> constantAlpha, bool pictureHasAlpha)
{
    return kind == MapKind::sky && !constantAlpha && pictureHasAlpha;
}

Image mapFromPixels(const PicturePixels& picture, MapKind kind, std::optional<double> constantAlpha)
{
    if (constantAlpha && !(*constantAlpha >= 0.0 && *constantAlpha <= 1.0))
        throw MapError("the alpha must lie between 0 and 1");
    if (const std::string problem = pictureSizeProblem(picture.width, picture.height); !problem.empty())
        throw MapError(problem);
    const bool sky = kind == MapKind::sky;
    Image image = resized(picture, sky ? skySide : floorSide, !sky);
    turnUpright(image);
    if (sky && image.bytesPerPixel == 3)
        image = withAlpha(image, constantAlpha);
    return image;
}

} // namespace vellmar::maps
