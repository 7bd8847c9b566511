// The default sky: a blue dome with soft clouds and a sun, and as its alpha the strength of the
// water's reflection, rising from the middle to the rim as the Fresnel effect does.
//
// The water looks the environment up at reflectionScale x its normal's horizontal part, around
// the middle: the distance from the middle over reflectionScale is the sine of the water's tilt.
#include "maps/noise.h"
#include "maps/painting.h"
#include "maps/proceduralMaps.h"
#include "maps/rowPainting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellmar::maps {

namespace {

constexpr double reflectionScale = 0.45;
constexpr double centreAlpha = 0.14; // flat water, looked at straight down
constexpr double rimAlpha = 0.8;     // water standing on edge
constexpr double fresnelEase = 0.55; // below 1 it lifts the gentle slopes most waves have

constexpr Colour zenith = {0.22, 0.45, 0.80};
constexpr Colour midSky = {0.45, 0.68, 0.92};
constexpr Colour horizon = {0.85, 0.91, 0.96};
constexpr Colour cloudLit = {0.99, 0.99, 1.00};
constexpr Colour cloudShade = {0.74, 0.79, 0.87};
constexpr Colour sunCore = {1.00, 0.99, 0.93};
constexpr Colour sunGlow = {1.00, 0.93, 0.76};
constexpr double sunS = 0.70; // upper right, with t = 0 at the bottom
constexpr double sunT = 0.68;

// Soft clouds: a billowing cover and the shading of their bodies.
constexpr int billowScale = 5;
constexpr int billowOctaves = 5;
constexpr std::uint32_t billowSeed = 31;
constexpr int bodyScale = 9;
constexpr double bodyShift = 3.0; // lattice units along s, so that body and billow do not line up
constexpr int bodyOctaves = 3;
constexpr std::uint32_t bodySeed = 41;

double tiltSine(double s, double t)
{
    return std::min(1.0, std::hypot(s - 0.5, t - 0.5) / reflectionScale);
}

double fresnelForTilt(double tilt)
{
    // 1 - cos(tilt) rises slowly near flat water and steeply toward grazing slopes.
    const double rise = 1.0 - std::sqrt(1.0 - tilt * tilt);
    return centreAlpha + (rimAlpha - centreAlpha) * std::pow(rise, fresnelEase);
}

struct SkySample {
    Colour colour;
    double alpha;
};

// billow and body: the two cloud noises at (s, t).
SkySample skyAt(double s, double t, double billow, double body)
{
    const double tilt = tiltSine(s, t);
    Colour colour = tilt < 0.6 ? mix(zenith, midSky, smoothstep(0.0, 0.6, tilt))
                               : mix(midSky, horizon, smoothstep(0.6, 1.0, tilt));

    // Thicker toward the rim, as on a real sky near the horizon.
    const double cover = smoothstep(0.47, 0.72, billow) * (0.45 + 0.55 * tilt);
    colour = mix(colour, mix(cloudShade, cloudLit, smoothstep(0.35, 0.7, body)), cover);

    const double sunDistance = std::hypot(s - sunS, t - sunT);
    const double core = std::exp(-(sunDistance * sunDistance) / (0.022 * 0.022));
    const double glow = std::exp(-(sunDistance * sunDistance) / (0.09 * 0.09));
    colour = mix(colour, sunGlow, 0.45 * glow);
    colour = mix(colour, sunCore, core);

    // The sun is bright enough to glint even where the water mirrors weakly.
    const double alpha = std::min(0.92, std::max(fresnelForTilt(tilt), 0.95 * core + 0.4 * glow));
    return {colour, alpha};
}

} // namespace

// Painted a row per call, as the floor is (floor.cpp says why).
class SkyPainter {
public:
    static constexpr int side = skySide;
    static constexpr int bytesPerPixel = skyBytesPerPixel;

    SkyPainter()
        : billow(billowScale, billowScale, billowOctaves, billowSeed), body(bodyScale, bodyScale, bodyOctaves, bodySeed),
          billowColumns(fractalColumns(billow, skySide, billowScale)),
          bodyColumns(fractalColumns(body, skySide, bodyScale, bodyShift))
    {
    }

    [[gnu::noinline]] void paintRow(Image& image, int row)
    {
        const double t = texelCentre(row, skySide);
        billow.moveTo(t * billowScale);
        body.moveTo(t * bodyScale);
        for (int x = 0; x < skySide; ++x) {
            const SkySample sample = skyAt(texelCentre(x, skySide), t,
                                           billow.at(&billowColumns[std::size_t(x) * billowOctaves]),
                                           body.at(&bodyColumns[std::size_t(x) * bodyOctaves]));
            std::uint8_t* pixel = image.pixel(x, row);
            pixel[0] = toByte(sample.colour.r);
            pixel[1] = toByte(sample.colour.g);
            pixel[2] = toByte(sample.colour.b);
            pixel[3] = toByte(sample.alpha);
        }
    }

private:
    FractalNoise billow, body;
    std::vector<NoiseAxis> billowColumns, bodyColumns;
};

template class Painting<SkyPainter>;

double fresnelAlpha(double s, double t)
{
    return fresnelForTilt(tiltSine(s, t));
}

Image makeSky()
{
    SkyPainting painting;
    painting.paintRows(skySide);
    return painting.take();
}

} // namespace vellmar::maps
