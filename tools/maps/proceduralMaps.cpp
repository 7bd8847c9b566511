// The default floor and sky. Everything is a function of the texture coordinate and of
// integer hashes, so the images come out the same on every run.
//
// The browser page makes these images at start-up, so they are computed axis by axis: whatever
// depends on the column alone (the lattice cell of each noise, where a pixel lies in its tile)
// is worked out once per column, whatever depends on the row alone once per row, and the
// lattice hashes once per row of lattice points. Each pixel then combines them with the very
// operations, in the very order, of the plain formula, so the pixels are the same to the bit.
#include "tools/maps/proceduralMaps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

// std::lround without the library call, three times a pixel: for x >= 0, x + 0.5 truncated is x
// rounded half away from zero, except just below 0.5, where the sum itself rounds up to 1.
std::uint8_t toByte(double value)
{
    const double x = std::clamp(value, 0.0, 1.0) * 255.0;
    return x < 0.5 ? 0 : std::uint8_t(x + 0.5);
}

double smoothstep(double edge0, double edge1, double x)
{
    const double k = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return k * k * (3.0 - 2.0 * k);
}

// Texture coordinate of the middle of texel `index` on a side of `side` texels.
double texelCentre(int index, int side)
{
    return (index + 0.5) / side;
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

// Value noise is smooth noise in [0, 1] on a unit lattice that repeats every periodX by periodY
// units: the four lattice values around a point, blended with eased weights. Along one axis a
// point has its two lattice lines and its eased position between them.
struct NoiseAxis {
    int low, high; // lattice lines below and above, wrapped into the period
    double ease;   // 0 at low, 1 at high
};

NoiseAxis noiseAxis(double x, int period)
{
    const double x0 = std::floor(x);
    const int low = wrapIndex(int(x0), period);
    return {low, wrapIndex(low + 1, period), smoothstep(0.0, 1.0, x - x0)};
}

// Value noise along one line of constant y: the lattice values of the lines below and above y,
// for every x lattice point of the period.
class NoiseRow {
public:
    NoiseRow(int periodX, int periodY, std::uint32_t seed)
        : linePeriod(periodY), lineSeed(seed), below(std::size_t(periodX)), above(std::size_t(periodX))
    {
    }

    // Image rows come in order, and many lie between the same two lattice lines.
    void moveTo(double y)
    {
        const NoiseAxis next = noiseAxis(y, linePeriod);
        const bool sameLines = hashed && next.low == axis.low && next.high == axis.high;
        axis = next;
        if (sameLines)
            return;
        for (std::size_t i = 0; i < below.size(); ++i) {
            below[i] = latticeRandom(int(i), axis.low, lineSeed);
            above[i] = latticeRandom(int(i), axis.high, lineSeed);
        }
        hashed = true;
    }

    double at(const NoiseAxis& x) const
    {
        const double bottom = below[x.low] + (below[x.high] - below[x.low]) * x.ease;
        const double top = above[x.low] + (above[x.high] - above[x.low]) * x.ease;
        return bottom + (top - bottom) * axis.ease;
    }

private:
    int linePeriod;
    std::uint32_t lineSeed;
    NoiseAxis axis{};
    bool hashed = false; // below and above hold the lines of axis
    std::vector<double> below, above;
};

// Octaves of value noise, each twice the frequency and half the weight of the one before; [0, 1].
// Built for one fractal: its periods at the lowest octave, its octave count and seed.
class FractalNoise {
public:
    FractalNoise(int periodX, int periodY, int octaves, std::uint32_t seed)
        : firstPeriodX(periodX)
    {
        for (int octave = 0; octave < octaves; ++octave)
            rows.emplace_back(periodX << octave, periodY << octave, seed + std::uint32_t(octave));
    }

    // The lattice cells of x in every octave, in order.
    void axesAt(double x, NoiseAxis* axes) const
    {
        int period = firstPeriodX;
        for (std::size_t octave = 0; octave < rows.size(); ++octave) {
            axes[octave] = noiseAxis(x, period);
            x *= 2.0;
            period *= 2;
        }
    }

    void moveTo(double y)
    {
        for (NoiseRow& row : rows) {
            row.moveTo(y);
            y *= 2.0;
        }
    }

    double at(const NoiseAxis* axes) const
    {
        double sum = 0.0;
        double weight = 0.5;
        double total = 0.0;
        for (std::size_t octave = 0; octave < rows.size(); ++octave) {
            sum += weight * rows[octave].at(axes[octave]);
            total += weight;
            weight *= 0.5;
        }
        return sum / total;
    }

    std::size_t octaveCount() const { return rows.size(); }

private:
    int firstPeriodX;
    std::vector<NoiseRow> rows; // one per octave
};

// The lattice cells of every column of an image for one fractal, octave after octave.
std::vector<NoiseAxis> fractalColumns(const FractalNoise& noise, int side, double scale, double shift = 0.0)
{
    std::vector<NoiseAxis> axes(std::size_t(side) * noise.octaveCount());
    for (int x = 0; x < side; ++x)
        noise.axesAt(texelCentre(x, side) * scale + shift, &axes[std::size_t(x) * noise.octaveCount()]);
    return axes;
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

constexpr int mottleScale = 4; // lattice points per tile of the glaze's mottling
constexpr int groutScale = 9;  // and of the grout's grain
constexpr int lightScale = 3;  // lattice points across the whole floor for its uneven light
constexpr int lightOctaves = 3;
constexpr std::uint32_t mottleSeed = 11;
constexpr std::uint32_t groutSeed = 12;
constexpr std::uint32_t lightSeed = 21;

// Along one axis, the piece of the mosaic under a point: its lattice index, where the point lies
// in it (0..1), how much grout covers the point, antialiased over one texel, and the glaze's
// bevel for the distance to the piece's nearer edge. A piece is a tile or a tessera.
struct PieceAxis {
    int index;
    double offset;
    double groutCover;
    double edge;  // distance to the nearer edge, in piece units
    double bevel; // the glaze's shading were this the nearest edge of all
};

double bevelAt(double edge)
{
    return 0.93 + 0.07 * smoothstep(0.0, 0.18, edge);
}

PieceAxis pieceAxis(double x, int subdivision, double groutHalfWidth, double texel)
{
    const double p = x * subdivision;
    PieceAxis axis{int(std::floor(p)), 0.0, 0.0, 0.0, 0.0};
    axis.offset = p - axis.index;
    axis.edge = std::min(axis.offset, 1.0 - axis.offset);
    // Distance to the nearest joint in tile units; the grout's edge is ramped over one texel.
    const double distance = axis.edge / subdivision;
    axis.groutCover = std::clamp((groutHalfWidth - distance) / texel + 0.5, 0.0, 1.0);
    axis.bevel = bevelAt(axis.edge);
    return axis;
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

bool inMedallion(int tileI, int tileJ)
{
    return std::hypot(tileI + 0.5 - medallionX, tileJ + 0.5 - medallionY) < medallionRadius + 0.7;
}

// An eight-pointed compass star in two-tone points inside a sand and a navy ring, with a sand
// centre; beyond the rings each piece keeps the colour of the tile it was cut from.
// x, y: tile units from the middle of the medallion; i, j: the tessera; tileI, tileJ: its tile.
Colour medallionPiece(double x, double y, int i, int j, int tileI, int tileJ)
{
    constexpr double navyRing = 0.5;
    constexpr double sandRing = 0.25;
    const double r = std::hypot(x, y);
    if (r > medallionRadius)
        return fieldTile(tileI, tileJ);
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
    return scaled(tileWhite, 1.02 + 0.04 * latticeRandom(i, j, 4));
}

constexpr int tesseraeAcross = tilesAcross * tesseraePerTile;
constexpr int tesseraeDown = tilesDown * tesseraePerTile;

struct Tessera {
    Colour colour;  // before glaze, grout and light
    bool medallion; // laid as a tessera; elsewhere the floor is laid in whole tiles
};

// Every tessera, tessera row after row. Outside the medallion a tessera is a quarter of its
// tile each way and has the tile's colour.
std::vector<Tessera> tesserae()
{
    std::vector<Tessera> all(std::size_t(tesseraeAcross) * tesseraeDown);
    for (int j = 0; j < tesseraeDown; ++j) {
        for (int i = 0; i < tesseraeAcross; ++i) {
            const int tileI = i / tesseraePerTile;
            const int tileJ = j / tesseraePerTile;
            const bool medallion = inMedallion(tileI, tileJ);
            Colour colour;
            if (medallion) {
                const double cx = (i + 0.5) / tesseraePerTile - medallionX;
                const double cy = (j + 0.5) / tesseraePerTile - medallionY;
                colour = medallionPiece(cx, cy, i, j, tileI, tileJ);
                colour = scaled(colour, 0.96 + 0.08 * latticeRandom(i, j, 5));
            } else {
                colour = onLaneLine(tileI, tileJ) ? scaled(navy, 0.94 + 0.1 * latticeRandom(tileI, tileJ, 2))
                                                  : fieldTile(tileI, tileJ);
            }
            all[std::size_t(j) * tesseraeAcross + std::size_t(i)] = {colour, medallion};
        }
    }
    return all;
}

// Along one axis of the floor, the tile and the tessera under a line of texels.
struct PieceAxes {
    PieceAxis tile, tessera;
};

PieceAxes pieceAxes(double tileUnits, double texel)
{
    return {pieceAxis(tileUnits, 1, tileGroutHalfWidth, texel),
            pieceAxis(tileUnits, tesseraePerTile, tesseraGroutHalfWidth, texel)};
}

// Everything about one column of the floor: its pieces, and its lattice cells in the mottling,
// the grout's grain and the light.
struct FloorColumn {
    PieceAxes pieces;
    NoiseAxis mottle, groutGrain;
    NoiseAxis light[lightOctaves];
};

// The nearer of two edges decides the bevel.
double bevelOf(const PieceAxis& x, const PieceAxis& y)
{
    return x.edge <= y.edge ? x.bevel : y.bevel;
}

// The images are painted a row per call, and the calls are kept apart: a WebAssembly engine
// starts on quickly compiled, slow code and switches to its optimised code only between calls,
// so the page's floor, painted in one call, took three times as long.

class FloorPainter {
public:
    FloorPainter()
        : light(lightScale, lightScale, lightOctaves, lightSeed),
          mottle(tilesAcross * mottleScale, tilesDown * mottleScale, mottleSeed),
          groutGrain(tilesAcross * groutScale, tilesDown * groutScale, groutSeed), floorTesserae(tesserae()),
          columns(floorSide)
    {
        for (int x = 0; x < floorSide; ++x) {
            const double s = texelCentre(x, floorSide);
            const double tileUnits = s * tilesAcross;
            FloorColumn& column = columns[std::size_t(x)];
            column.pieces = pieceAxes(tileUnits, texelX);
            column.mottle = noiseAxis(tileUnits * mottleScale, tilesAcross * mottleScale);
            column.groutGrain = noiseAxis(tileUnits * groutScale, tilesAcross * groutScale);
            light.axesAt(s * lightScale, column.light);
        }
    }

    [[gnu::noinline]] void paintRow(Image& image, int row)
    {
        const double t = texelCentre(row, floorSide);
        const double tileUnits = t * tilesDown;
        const PieceAxes across = pieceAxes(tileUnits, texelY);
        mottle.moveTo(tileUnits * mottleScale);
        groutGrain.moveTo(tileUnits * groutScale);
        light.moveTo(t * lightScale);
        const Tessera* tesseraRow = &floorTesserae[std::size_t(across.tessera.index) * tesseraeAcross];
        for (int x = 0; x < floorSide; ++x) {
            const FloorColumn& column = columns[std::size_t(x)];
            const Tessera& tessera = tesseraRow[column.pieces.tessera.index];
            const PieceAxis& pieceX = tessera.medallion ? column.pieces.tessera : column.pieces.tile;
            const PieceAxis& pieceY = tessera.medallion ? across.tessera : across.tile;

            // Glaze: a faint mottling inside each piece and a softly rounded edge.
            Colour colour = scaled(tessera.colour, (0.97 + 0.06 * mottle.at(column.mottle)) * bevelOf(pieceX, pieceY));

            // Mixing in no grout at all leaves the colour as it is, to the bit.
            const double groutCover = std::max(pieceX.groutCover, pieceY.groutCover);
            if (groutCover > 0.0)
                colour = mix(colour, scaled(grout, 0.93 + 0.12 * groutGrain.at(column.groutGrain)), groutCover);

            // Uneven light over the whole floor.
            colour = scaled(colour, 0.92 + 0.16 * light.at(column.light));

            std::uint8_t* pixel = image.pixel(x, row);
            pixel[0] = toByte(colour.r);
            pixel[1] = toByte(colour.g);
            pixel[2] = toByte(colour.b);
        }
    }

private:
    FractalNoise light;
    NoiseRow mottle, groutGrain;
    std::vector<Tessera> floorTesserae;
    std::vector<FloorColumn> columns;
};

} // namespace

// ---- Sky ----
//
// The water looks the environment up at reflectionScale x its normal's horizontal part, around
// the middle: the distance from the middle over reflectionScale is the sine of the water's tilt.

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

class SkyPainter {
public:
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

} // namespace

double fresnelAlpha(double s, double t)
{
    return fresnelForTilt(tiltSine(s, t));
}

Image makeFloor()
{
    FloorPainter painter;
    Image image(floorSide, floorSide, floorBytesPerPixel);
    for (int row = 0; row < floorSide; ++row)
        painter.paintRow(image, row);
    return image;
}

Image makeSky()
{
    SkyPainter painter;
    Image image(skySide, skySide, skyBytesPerPixel);
    for (int row = 0; row < skySide; ++row)
        painter.paintRow(image, row);
    return image;
}

} // namespace vellmar::maps
