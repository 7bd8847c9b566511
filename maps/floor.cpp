// The default floor: a tiled pool floor with lane lines and a mosaic medallion, glazed, grouted
// and unevenly lit.
#include "maps/noise.h"
#include "maps/painting.h"
#include "maps/proceduralMaps.h"
#include "maps/rowPainting.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vellmar::maps {

namespace {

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

} // namespace

// The images are painted a row per call, and the calls are kept apart: a WebAssembly engine
// starts on quickly compiled, slow code and switches to its optimised code only between calls,
// so the page's floor, painted in one call, took three times as long.

class FloorPainter {
public:
    static constexpr int side = floorSide;
    static constexpr int bytesPerPixel = floorBytesPerPixel;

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

template class Painting<FloorPainter>;

Image makeFloor()
{
    FloorPainting painting;
    painting.paintRows(floorSide);
    return painting.take();
}

} // namespace vellmar::maps
