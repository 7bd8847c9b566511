// The default floor and sky. Everything is a function of the texture coordinate and of
// integer hashes, so the images come out the same on every run.
#include "tools/maps/proceduralMaps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellmar::maps {

namespace {

struct Colour {
    double r, g, b; // 0..1, as stored
};

Colour mix(Colour a, Colour b, double k)
{
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
}

Colour scaled(Colour c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}

std::uint8_t toByte(double value)
{
    return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

double smoothstep(double edge0, double edge1, double x)
{
    const double k = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return k * k * (3.0 - 2.0 * k);
}

// ---- Deterministic noise ----

std::uint32_t scramble(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A number in [0, 1) that depends only on the lattice point and the seed.
double latticeRandom(int i, int j, std::uint32_t seed)
{
    const std::uint32_t h = scramble(std::uint32_t(i) * 0x9e3779b1U ^ scramble(std::uint32_t(j) + seed * 0x85ebca77U));
    return double(h >> 8) / double(1U << 24);
}

int wrapIndex(int i, int period)
{
    const int m = i % period;
    return m < 0 ? m + period : m;
}

// Smooth value noise in [0, 1] on a unit lattice that repeats every periodX by periodY units.
double valueNoise(double x, double y, int periodX, int periodY, std::uint32_t seed)
{
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const int i = wrapIndex(int(x0), periodX);
    const int j = wrapIndex(int(y0), periodY);
    const int i1 = wrapIndex(i + 1, periodX);
    const int j1 = wrapIndex(j + 1, periodY);
    const double fx = smoothstep(0.0, 1.0, x - x0);
    const double fy = smoothstep(0.0, 1.0, y - y0);
    const double bottom = latticeRandom(i, j, seed) + (latticeRandom(i1, j, seed) - latticeRandom(i, j, seed)) * fx;
    const double top = latticeRandom(i, j1, seed) + (latticeRandom(i1, j1, seed) - latticeRandom(i, j1, seed)) * fx;
    return bottom + (top - bottom) * fy;
}

// Octaves of value noise, each twice the frequency and half the weight of the one before; [0, 1].
double fractalNoise(double x, double y, int periodX, int periodY, int octaves, std::uint32_t seed)
{
    double sum = 0.0;
    double weight = 0.5;
    double total = 0.0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight * valueNoise(x, y, periodX, periodY, seed + std::uint32_t(octave));
        total += weight;
        x *= 2.0;
        y *= 2.0;
        periodX *= 2;
        periodY *= 2;
        weight *= 0.5;
    }
    return sum / total;
}

// ---- Floor ----
//
// Distances are in tile units: x = tilesAcross x s, y = tilesDown x t. On screen the water is
// wider than high by 15 : 13; the tile counts keep that ratio, so the tiles look square, and
// being whole numbers they keep the repeat seamless.

constexpr int tilesAcross = 30;
constexpr int tilesDown = 26;
constexpr double texelX = double(tilesAcross) / floorSide; // tile units per texel along s
constexpr double texelY = double(tilesDown) / floorSide;   // tile units per texel along t

constexpr double tileGroutHalfWidth = 0.055;   // tile units
constexpr int tesseraePerTile = 4;              // the medallion is laid in smaller pieces
constexpr double tesseraGroutHalfWidth = 0.025; // tile units
constexpr double medallionX = 15.0;            // middle of the texture, middle of the window
constexpr double medallionY = 13.0;
constexpr double medallionRadius = 5.0;

constexpr Colour tileWhite = {0.80, 0.93, 0.95};
constexpr Colour tileAqua = {0.68, 0.88, 0.92};
constexpr Colour tileAccent = {0.56, 0.82, 0.88};
constexpr double accentShare = 0.05; // of the plain tiles, the few laid in the deeper colour
constexpr Colour grout = {0.52, 0.63, 0.66};
constexpr Colour navy = {0.11, 0.23, 0.45};
constexpr Colour blue = {0.18, 0.42, 0.70};
constexpr Colour turquoise = {0.18, 0.66, 0.74};
constexpr Colour teal = {0.10, 0.47, 0.57};
constexpr Colour sand = {0.86, 0.72, 0.45};

// One piece of the mosaic under a point: its lattice index, where the point lies in it (0..1),
// and how much grout covers the point, antialiased over one texel.
struct Piece {
    int i, j;
    double fx, fy;
    double groutCover;
};

Piece pieceAt(double x, double y, int subdivision, double groutHalfWidth)
{
    const double px = x * subdivision;
    const double py = y * subdivision;
    Piece piece{int(std::floor(px)), int(std::floor(py)), 0.0, 0.0, 0.0};
    piece.fx = px - piece.i;
    piece.fy = py - piece.j;
    // Distance to the nearest joint in tile units; the grout's edge is ramped over one texel.
    const double dx = std::min(piece.fx, 1.0 - piece.fx) / subdivision;
    const double dy = std::min(piece.fy, 1.0 - piece.fy) / subdivision;
    const double coverX = std::clamp((groutHalfWidth - dx) / texelX + 0.5, 0.0, 1.0);
    const double coverY = std::clamp((groutHalfWidth - dy) / texelY + 0.5, 0.0, 1.0);
    piece.groutCover = std::max(coverX, coverY);
    return piece;
}

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Two dark lane lines along t with a crossbar at each end, as painted on a swimming pool floor.
bool onLaneLine(int i, int j)
{
    constexpr int laneColumns[] = {4, 24}; // first of the two columns of each line
    constexpr int firstRow = 3;
    constexpr int lastRow = 22;
    constexpr int barOverhang = 2;
    constexpr int barRows = 2;
    for (int column : laneColumns) {
        if (inRange(i, column, column + 1) && inRange(j, firstRow, lastRow))
            return true;
        const bool barRow = inRange(j, firstRow, firstRow + barRows - 1) || inRange(j, lastRow - barRows + 1, lastRow);
        if (barRow && inRange(i, column - barOverhang, column + 1 + barOverhang))
            return true;
    }
    return false;
}

Colour fieldTile(int i, int j)
{
    const double tint = latticeRandom(i, j, 1);
    const double shade = latticeRandom(i, j, 2);
    const Colour base = latticeRandom(i, j, 3) < accentShare ? tileAccent : mix(tileWhite, tileAqua, tint);
    return scaled(base, 0.95 + 0.08 * shade);
}

// An eight-pointed compass star in two-tone points inside a sand and a navy ring, with a sand
// centre; beyond the rings each piece keeps the colour of the tile it was cut from.
// x, y: tile units from the middle of the medallion; tile: the tile the piece belongs to.
Colour medallionPiece(double x, double y, const Piece& piece, const Piece& tile)
{
    constexpr double navyRing = 0.5;
    constexpr double sandRing = 0.25;
    const double r = std::hypot(x, y);
    if (r > medallionRadius)
        return fieldTile(tile.i, tile.j);
    if (r > medallionRadius - navyRing)
        return navy;
    if (r > medallionRadius - navyRing - sandRing)
        return sand;
    if (r < 0.62)
        return sand;

    constexpr double pointAngle = std::numbers::pi / 4.0;
    const double angle = std::atan2(y, x);
    const int k = int(std::lround(angle / pointAngle));
    const double phi = angle - k * pointAngle;
    const bool longPoint = k % 2 == 0;
    const double tip = longPoint ? 4.0 : 2.9;
    constexpr double valley = 1.8;
    const double vx = valley * std::cos(pointAngle / 2.0);
    const double vy = valley * std::sin(pointAngle / 2.0);
    const double px = r * std::cos(phi);
    const double py = r * std::abs(std::sin(phi));
    // Inside when on the same side of the edge from tip to valley as the centre, where this is vy x tip > 0.
    if ((vx - tip) * py - vy * (px - tip) > 0.0) {
        if (longPoint)
            return phi >= 0.0 ? blue : navy;
        return phi >= 0.0 ? turquoise : teal;
    }
    return scaled(tileWhite, 1.02 + 0.04 * latticeRandom(piece.i, piece.j, 4));
}

Colour floorColour(double s, double t)
{
    const double x = s * tilesAcross;
    const double y = t * tilesDown;
    const Piece tile = pieceAt(x, y, 1, tileGroutHalfWidth);
    const bool inMedallion =
        std::hypot(tile.i + 0.5 - medallionX, tile.j + 0.5 - medallionY) < medallionRadius + 0.7;

    Piece piece = tile;
    Colour colour;
    if (inMedallion) {
        piece = pieceAt(x, y, tesseraePerTile, tesseraGroutHalfWidth);
        const double cx = (piece.i + 0.5) / tesseraePerTile - medallionX;
        const double cy = (piece.j + 0.5) / tesseraePerTile - medallionY;
        colour = medallionPiece(cx, cy, piece, tile);
        colour = scaled(colour, 0.96 + 0.08 * latticeRandom(piece.i, piece.j, 5));
    } else {
        colour = onLaneLine(tile.i, tile.j) ? scaled(navy, 0.94 + 0.1 * latticeRandom(tile.i, tile.j, 2))
                                            : fieldTile(tile.i, tile.j);
    }

    // Glaze: a faint mottling inside each piece and a softly rounded edge.
    const double mottle = valueNoise(x * 4.0, y * 4.0, tilesAcross * 4, tilesDown * 4, 11);
    const double edge = std::min({piece.fx, 1.0 - piece.fx, piece.fy, 1.0 - piece.fy});
    const double bevel = 0.93 + 0.07 * smoothstep(0.0, 0.18, edge);
    colour = scaled(colour, (0.97 + 0.06 * mottle) * bevel);

    const double groutNoise = valueNoise(x * 9.0, y * 9.0, tilesAcross * 9, tilesDown * 9, 12);
    colour = mix(colour, scaled(grout, 0.93 + 0.12 * groutNoise), piece.groutCover);

    // Uneven light over the whole floor.
    const double light = fractalNoise(s * 3.0, t * 3.0, 3, 3, 3, 21);
    return scaled(colour, 0.92 + 0.16 * light);
}

// ---- Sky ----
//
// The water looks the environment up at reflectionScale x its normal's horizontal part, around
// the middle: the distance from the middle over reflectionScale is the sine of the water's tilt.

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

double tiltSine(double s, double t)
{
    return std::min(1.0, std::hypot(s - 0.5, t - 0.5) / reflectionScale);
}

struct SkySample {
    Colour colour;
    double alpha;
};

SkySample skyAt(double s, double t)
{
    const double tilt = tiltSine(s, t);
    Colour colour = tilt < 0.6 ? mix(zenith, midSky, smoothstep(0.0, 0.6, tilt))
                               : mix(midSky, horizon, smoothstep(0.6, 1.0, tilt));

    // Soft clouds, thicker toward the rim as on a real sky near the horizon.
    const double billow = fractalNoise(s * 5.0, t * 5.0, 5, 5, 5, 31);
    const double cover = smoothstep(0.47, 0.72, billow) * (0.45 + 0.55 * tilt);
    const double body = fractalNoise(s * 9.0 + 3.0, t * 9.0, 9, 9, 3, 41);
    colour = mix(colour, mix(cloudShade, cloudLit, smoothstep(0.35, 0.7, body)), cover);

    const double sunDistance = std::hypot(s - sunS, t - sunT);
    const double core = std::exp(-(sunDistance * sunDistance) / (0.022 * 0.022));
    const double glow = std::exp(-(sunDistance * sunDistance) / (0.09 * 0.09));
    colour = mix(colour, sunGlow, 0.45 * glow);
    colour = mix(colour, sunCore, core);

    // The sun is bright enough to glint even where the water mirrors weakly.
    const double alpha = std::min(0.92, std::max(fresnelAlpha(s, t), 0.95 * core + 0.4 * glow));
    return {colour, alpha};
}

} // namespace

double fresnelAlpha(double s, double t)
{
    const double tilt = tiltSine(s, t);
    // 1 - cos(tilt) rises slowly near flat water and steeply toward grazing slopes.
    const double rise = 1.0 - std::sqrt(1.0 - tilt * tilt);
    return centreAlpha + (rimAlpha - centreAlpha) * std::pow(rise, fresnelEase);
}

Image makeFloor()
{
    Image image(floorSide, floorSide, floorBytesPerPixel);
    for (int row = 0; row < floorSide; ++row) {
        for (int x = 0; x < floorSide; ++x) {
            const Colour colour = floorColour((x + 0.5) / floorSide, (row + 0.5) / floorSide);
            std::uint8_t* pixel = image.pixel(x, row);
            pixel[0] = toByte(colour.r);
            pixel[1] = toByte(colour.g);
            pixel[2] = toByte(colour.b);
        }
    }
    return image;
}

Image makeSky()
{
    Image image(skySide, skySide, skyBytesPerPixel);
    for (int row = 0; row < skySide; ++row) {
        for (int x = 0; x < skySide; ++x) {
            const SkySample sample = skyAt((x + 0.5) / skySide, (row + 0.5) / skySide);
            std::uint8_t* pixel = image.pixel(x, row);
            pixel[0] = toByte(sample.colour.r);
            pixel[1] = toByte(sample.colour.g);
            pixel[2] = toByte(sample.colour.b);
            pixel[3] = toByte(sample.alpha);
        }
    }
    return image;
}

} // namespace vellmar::maps
