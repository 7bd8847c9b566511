// The vertex grid over the height field: its fixed positions and texture coordinates, and every
// frame its heights, slopes, normals and the refraction and reflection texture coordinates.
#include "mesh/meshGrid.h"
#include "water/waterSurface.h"

#include <cmath>

namespace vellmar {

namespace {

constexpr float heightScale = 0.01f;  // world height per unit of smoothHeight
constexpr float slopeScale = 0.1f;
constexpr float slopeZ = 0.01f;       // every slope stands for (x, y, 0.01)
constexpr float sumZ = 0.04f;         // a sum of four slopes stands for (x, y, 0.04)
constexpr float sumZSquared = 0.0016f;
constexpr float refractionShift = 0.05f;
constexpr float reflectionScale = 0.45f;
constexpr float reflectionCentre = 0.5f;

float heightOf(std::int16_t smooth)
{
    const float z = float(smooth) * heightScale;
    return z < 0.0f ? 0.0f : z; // a trough reads as flat water
}

// Heights. At the dense level the guard row and the guard column's even rows are never
// written: they stay 0 from creation and act as still water past the mesh.
void updateHeights(WaterSurface& surface)
{
    auto& position = surface.position;
    const auto& smoothHeight = surface.smoothHeight;
    if (!surface.denseMesh) {
        for (int r = 0; r < coarseVertices; ++r)
            for (int c = 0; c < coarseVertices; ++c)
                position[r][c][2] = heightOf(smoothHeight[r + 1][c + 1]);
        return;
    }
    for (int i = 0; i < coarseVertices; ++i)
        for (int j = 0; j < coarseVertices; ++j)
            position[2 * i][2 * j][2] = heightOf(smoothHeight[i + 1][j + 1]);
    for (int r = 0; r < denseVertices; r += 2)
        for (int c = 1; c < denseVertices - 1; c += 2)
            position[r][c][2] = (position[r][c - 1][2] + position[r][c + 1][2]) * 0.5f;
    for (int r = 1; r < denseVertices - 1; r += 2)
        for (int c = 0; c < meshArraySize; ++c)
            position[r][c][2] = (position[r - 1][c][2] + position[r + 1][c][2]) * 0.5f;
}

using Row = float[meshArraySize];
using GridRow = float[meshArraySize][3];

// The x and y parts of one row of slopes or of sums, entries 0 to the last.
struct SlopeRow {
    Row x;
    Row y;
};

// The slopes of row r toward the next row (x) and the next column (y); the last row and the
// last column repeat the one before them.
void takeSlopes(const float (&position)[meshArraySize][meshArraySize][3], int r, int last, SlopeRow& slope)
{
    if (r == last) {
        takeSlopes(position, last - 1, last, slope);
        return;
    }
    const GridRow& here = position[r];
    const GridRow& next = position[r + 1];
    for (int c = 0; c < last; ++c) {
        slope.x[c] = slopeScale * (here[c][2] - next[c][2]);
        slope.y[c] = slopeScale * (here[c][2] - here[c + 1][2]);
    }
    slope.x[last] = slope.x[last - 1];
    slope.y[last] = slope.y[last - 1];
}

// A vertex's sum takes the slopes of its four neighbours, not its own. The border holds a
// single slope, yet is normalised with the z of four: its normals stand steeper.
void sumNeighbours(const SlopeRow& above, const SlopeRow& here, const SlopeRow& below, int last, SlopeRow& sum)
{
    sum.x[0] = here.x[0];
    sum.y[0] = here.y[0];
    for (int c = 1; c < last; ++c) {
        sum.x[c] = here.x[c - 1] + above.x[c] + below.x[c] + here.x[c + 1];
        sum.y[c] = here.y[c - 1] + above.y[c] + below.y[c] + here.y[c + 1];
    }
    sum.x[last] = here.x[last];
    sum.y[last] = here.y[last];
}

// The x and y parts of a row of delta or normalSum; z is left as it is.
void storeRow(const Row& x, const Row& y, int last, GridRow& row)
{
    for (int c = 0; c <= last; ++c) {
        row[c][0] = x[c];
        row[c][1] = y[c];
    }
}

// One square root and one division per entry, over whole vectors, then the unit normal and
// both texture coordinates derived from it.
void storeNormalsAndCoordinates(const SlopeRow& sum, int last, WaterSurface& surface, int r)
{
    Row scale;
    for (int c = 0; c <= last; ++c)
        scale[c] = 1.0f / std::sqrt(sum.y[c] * sum.y[c] + sumZSquared + sum.x[c] * sum.x[c]);
    const auto& baseUV = surface.baseUV[r];
    auto& normal = surface.normal[r];
    auto& refractUV = surface.refractUV[r];
    auto& envUV = surface.envUV[r];
    for (int c = 0; c <= last; ++c) {
        const float x = sum.x[c] * scale[c];
        const float y = sum.y[c] * scale[c];
        normal[c][0] = x;
        normal[c][1] = y;
        normal[c][2] = sumZ * scale[c];
        refractUV[c][0] = baseUV[c][0] + refractionShift * x;
        refractUV[c][1] = baseUV[c][1] + refractionShift * y;
        envUV[c][0] = x * reflectionScale + reflectionCentre;
        envUV[c][1] = y * reflectionScale + reflectionCentre;
    }
}

} // namespace

void WaterSurface::initMesh()
{
    if (!denseMesh) {
        for (int r = 0; r < coarseVertices; ++r) {
            for (int c = 0; c < coarseVertices; ++c) {
                position[r][c][0] = float(r - gridOriginIndex) * gridStepX;
                position[r][c][1] = float(c - gridOriginIndex) * gridStepY;
                baseUV[r][c][0] = float(r) * textureStep;
                baseUV[r][c][1] = float(c) * textureStep;
            }
        }
    } else {
        for (int i = 0; i < coarseVertices; ++i) {
            for (int j = 0; j < coarseVertices; ++j) {
                position[2 * i][2 * j][0] = float(i - gridOriginIndex) * gridStepX;
                position[2 * i][2 * j][1] = float(j - gridOriginIndex) * gridStepY;
                baseUV[2 * i][2 * j][0] = float(i) * textureStep;
                baseUV[2 * i][2 * j][1] = float(j) * textureStep;
            }
        }
        // The in-between vertices are means, first along the even rows, then across to the odd rows.
        for (int r = 0; r < denseVertices; r += 2) {
            for (int c = 1; c < denseVertices - 1; c += 2) {
                for (int k = 0; k < 2; ++k) {
                    position[r][c][k] = (position[r][c - 1][k] + position[r][c + 1][k]) * 0.5f;
                    baseUV[r][c][k] = (baseUV[r][c - 1][k] + baseUV[r][c + 1][k]) * 0.5f;
                }
            }
        }
        for (int r = 1; r < denseVertices - 1; r += 2) {
            for (int c = 0; c < denseVertices; ++c) {
                for (int k = 0; k < 2; ++k) {
                    position[r][c][k] = (position[r - 1][c][k] + position[r + 1][c][k]) * 0.5f;
                    baseUV[r][c][k] = (baseUV[r - 1][c][k] + baseUV[r + 1][c][k]) * 0.5f;
                }
            }
        }
    }

    // The z parts of the slope model, stored for completeness; the update uses the constants.
    const int last = denseMesh ? meshArraySize - 1 : coarseVertices - 1;
    for (int r = 0; r <= last; ++r) {
        for (int c = 0; c <= last; ++c) {
            const bool inside = r > 0 && r < last && c > 0 && c < last;
            delta[r][c][2] = slopeZ;
            normalSum[r][c][2] = inside ? sumZ : slopeZ;
        }
    }
}

void WaterSurface::updateMesh()
{
    updateHeights(*this);

    // One pass down the rows. Slopes are taken a row ahead, since a row's sums need the slopes
    // of the rows on both sides; every intermediate row lives in a plain array, so the inner
    // loops run on whole vectors, and goes out to delta and normalSum as it is made.
    const int last = denseMesh ? meshArraySize - 1 : coarseVertices - 1; // the guard at the dense level
    SlopeRow slopes[3]; // rows r - 1, r and r + 1, at index row % 3
    takeSlopes(position, 0, last, slopes[0]);
    for (int r = 0; r <= last; ++r) {
        const SlopeRow& here = slopes[r % 3];
        if (r < last)
            takeSlopes(position, r + 1, last, slopes[(r + 1) % 3]);
        storeRow(here.x, here.y, last, delta[r]);

        SlopeRow sum;
        if (r == 0 || r == last)
            sum = here;
        else
            sumNeighbours(slopes[(r + 2) % 3], here, slopes[(r + 1) % 3], last, sum);
        storeRow(sum.x, sum.y, last, normalSum[r]);
        storeNormalsAndCoordinates(sum, last, *this, r);
    }
}

} // namespace vellmar
