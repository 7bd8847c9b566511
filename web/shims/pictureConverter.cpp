// The page's picture converter, a WebAssembly module of its own that pictureWorker.js runs off
// the frame loop: a picture the browser decoded, as RGBA rows, becomes a map file by vellmar-maps
// convert's own rules (pictureMap.cpp) and layout (mapFile.cpp), left uncompressed: the program's
// reader takes it so, and compressing it would take longer than the rest. The page tests compare
// it with the tool's file, inflated, for the same PNG.
#include "tools/maps/mapFile.h"
#include "tools/maps/pictureMap.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> picture; // the decoded picture, RGBA, top row first
std::vector<std::uint8_t> map;     // the last map file made
std::string problem;               // why the last call refused, or empty

// A picture whose alpha stays out of the map goes to the resizer as RGB, as stb hands it over.
void dropAlpha(std::size_t pixelCount)
{
    for (std::size_t p = 0; p < pixelCount; ++p)
        for (int k = 0; k < 3; ++k)
            picture[p * 3 + std::size_t(k)] = picture[p * 4 + std::size_t(k)];
}

} // namespace

extern "C" {

// Why a picture of this size is not taken, or "".
EMSCRIPTEN_KEEPALIVE const char* vellmarPictureSizeProblem(int width, int height)
{
    problem = vellmar::maps::pictureSizeProblem(width, height);
    return problem.c_str();
}

// Room for the decoded picture, width x height RGBA pixels, which the worker reads into; null
// when the size is refused (vellmarPictureSizeProblem says why).
EMSCRIPTEN_KEEPALIVE std::uint8_t* vellmarPictureBuffer(int width, int height)
{
    if (*vellmarPictureSizeProblem(width, height) != '\0')
        return nullptr;
    picture.assign(std::size_t(width) * std::size_t(height) * 4, 0);
    return picture.data();
}

// The picture in the buffer as a floor (sky 0) or a sky; constantAlpha outside 0..1 (NaN, say)
// means none. Returns the size of the map file, whose bytes vellmarMapBytes gives, or 0 when
// refused (vellmarConvertProblem says why).
EMSCRIPTEN_KEEPALIVE int vellmarConvertPicture(int width, int height, int hasAlpha, int sky, double constantAlpha)
{
    using namespace vellmar::maps;
    const MapKind kind = sky ? MapKind::sky : MapKind::floor;
    const std::optional<double> alpha =
        constantAlpha >= 0.0 && constantAlpha <= 1.0 ? std::optional<double>(constantAlpha) : std::nullopt;
    if (*vellmarPictureSizeProblem(width, height) != '\0')
        return 0;
    if (picture.size() != std::size_t(width) * std::size_t(height) * 4) {
        problem = "the picture's pixels were not handed over";
        return 0;
    }
    const bool keepAlpha = keepsPictureAlpha(kind, alpha, hasAlpha != 0);
    if (!keepAlpha)
        dropAlpha(std::size_t(width) * std::size_t(height));
    map = mapContent(mapFromPixels({width, height, keepAlpha ? 4 : 3, picture.data()}, kind, alpha));
    std::vector<std::uint8_t>().swap(picture);
    return int(map.size());
}

EMSCRIPTEN_KEEPALIVE const char* vellmarConvertProblem()
{
    return problem.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vellmarMapBytes()
{
    return map.data();
}

} // extern "C"
