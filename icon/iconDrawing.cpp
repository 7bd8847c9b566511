// The shapes in a unit square, painted by sampling or written as SVG elements.
//
//   +--------------------+   the water: a gradient from its lit top-left corner
//   |     .--------.     |   outer crest: a thin light ring, a darker trough inside it
//   |   .'  .----.  '.   |   inner crest: a wider light ring, its trough inside it
//   |   |   | () |   |   |   the drop: a light disc in the middle
//   |   '.  '----'  .'   |
//   |     '--------'     |
//   +--------------------+
#include "icon/iconDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vellmar {

namespace {

struct Colour {
    double red, green, blue; // 0 to 1
};

constexpr Colour litWater{0.39, 0.70, 0.90};   // the floor's light tiles under the water
constexpr Colour deepWater{0.12, 0.36, 0.68};  // its dark tiles
constexpr Colour crest{0.93, 0.98, 1.0};
constexpr Colour trough{0.08, 0.25, 0.52};

// A ring of the ripple, its centre in the middle of the icon: radius and width as fractions of
// the side, opacity 0 to 1. A width of 0 with a radius is a disc.
struct Ring {
    double radius;
    double width;
    Colour colour;
    double opacity;
};

// Troughs first, each just inside its crest; the outer ripple is fainter, as a spreading wave is.
constexpr Ring rings[] = {
    {0.365, 0.075, trough, 0.45}, {0.420, 0.055, crest, 0.70},
    {0.190, 0.080, trough, 0.55}, {0.255, 0.075, crest, 0.95},
    {0.085, 0.0, crest, 1.0},
};

constexpr int samplesPerSide = 8; // per pixel and axis: 64 samples a pixel
constexpr double svgSide = 128.0;

Colour mix(const Colour& under, const Colour& over, double opacity)
{
    return {under.red + (over.red - under.red) * opacity, under.green + (over.green - under.green) * opacity,
            under.blue + (over.blue - under.blue) * opacity};
}

// The water's colour at (x, y) of the unit square: lit at the top-left, deep at the bottom-right.
Colour waterAt(double x, double y)
{
    return mix(litWater, deepWater, std::clamp((x + y) / 2.0, 0.0, 1.0));
}

bool covers(const Ring& ring, double distance)
{
    if (ring.width == 0.0)
        return distance <= ring.radius;
    return std::fabs(distance - ring.radius) <= ring.width / 2.0;
}

Colour colourAt(double x, double y)
{
    Colour colour = waterAt(x, y);
    const double distance = std::hypot(x - 0.5, y - 0.5);
    for (const Ring& ring : rings)
        if (covers(ring, distance))
            colour = mix(colour, ring.colour, ring.opacity);
    return colour;
}

std::uint32_t channel(double value)
{
    return std::uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

std::string hex(const Colour& colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(channel(colour.red)), unsigned(channel(colour.green)),
                  unsigned(channel(colour.blue)));
    return text;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

IconPicture paintIcon(int size)
{
    IconPicture picture;
    picture.size = size;
    picture.argb.reserve(std::size_t(size) * std::size_t(size));
    const double step = 1.0 / (double(size) * samplesPerSide);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            Colour sum{0.0, 0.0, 0.0};
            for (int sy = 0; sy < samplesPerSide; ++sy) {
                for (int sx = 0; sx < samplesPerSide; ++sx) {
                    const Colour c = colourAt((column * samplesPerSide + sx + 0.5) * step,
                                              (row * samplesPerSide + sy + 0.5) * step);
                    sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue};
                }
            }
            constexpr double samples = samplesPerSide * samplesPerSide;
            picture.argb.push_back(0xff000000u | channel(sum.red / samples) << 16 | channel(sum.green / samples) << 8
                                   | channel(sum.blue / samples));
        }
    }
    return picture;
}

std::string iconSvg()
{
    const std::string side = number(svgSide);
    const std::string middle = number(svgSide / 2.0);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + side + "\" height=\"" + side
        + "\" viewBox=\"0 0 " + side + " " + side + "\">\n"
          "  <title>Vellmar</title>\n"
          "  <defs>\n"
          "    <linearGradient id=\"water\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
          "      <stop offset=\"0\" stop-color=\"" + hex(litWater) + "\"/>\n"
          "      <stop offset=\"1\" stop-color=\"" + hex(deepWater) + "\"/>\n"
          "    </linearGradient>\n"
          "  </defs>\n"
          "  <rect width=\"" + side + "\" height=\"" + side + "\" fill=\"url(#water)\"/>\n";
    for (const Ring& ring : rings) {
        const std::string circle = "  <circle cx=\"" + middle + "\" cy=\"" + middle + "\" r=\""
            + number(ring.radius * svgSide) + "\"";
        if (ring.width == 0.0)
            svg += circle + " fill=\"" + hex(ring.colour) + "\" fill-opacity=\"" + number(ring.opacity) + "\"/>\n";
        else
            svg += circle + " fill=\"none\" stroke=\"" + hex(ring.colour) + "\" stroke-width=\""
                + number(ring.width * svgSide) + "\" stroke-opacity=\"" + number(ring.opacity) + "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace vellmar
