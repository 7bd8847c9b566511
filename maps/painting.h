// What the default floor and sky are painted with: colours of three channels from 0 to 1, their
// mixing and rounding to bytes, an eased step, and where a texel's middle lies.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vellmar::maps {

struct Colour {
    double r, g, b; // 0..1, as stored
};

inline Colour mix(Colour a, Colour b, double k)
{
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
}

inline Colour scaled(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

// std::lround without the library call, three times a pixel: for x >= 0, x + 0.5 truncated is x
// rounded half away from zero, except just below 0.5, where the sum itself rounds up to 1.
inline std::uint8_t toByte(double value)
{
    const double x = std::clamp(value, 0.0, 1.0) * 255.0;
    return x < 0.5 ? 0 : std::uint8_t(x + 0.5);
}

inline double smoothstep(double edge0, double edge1, double x)
{
    const double k = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return k * k * (3.0 - 2.0 * k);
}

// Texture coordinate of the middle of texel `index` on a side of `side` texels.
inline double texelCentre(int index, int side)
{
    return (index + 0.5) / side;
}

} // namespace vellmar::maps
