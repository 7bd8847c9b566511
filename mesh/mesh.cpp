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
    // Heights. At the dense level the guard row and the guard column's even rows are never
    // written: they stay 0 from creation and act as still water past the mesh.
    if (!denseMesh) {
        for (int r = 0; r < coarseVertices; ++r)
            for (int c = 0; c < coarseVertices; ++c)
                position[r][c][2] = heightOf(smoothHeight[r + 1][c + 1]);
    } else {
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

    const int last = denseMesh ? meshArraySize - 1 : coarseVertices - 1; // the guard at the dense level

    for (int r = 0; r < last; ++r) {
        for (int c = 0; c < last; ++c) {
            delta[r][c][0] = slopeScale * (position[r][c][2] - position[r + 1][c][2]);
            delta[r][c][1] = slopeScale * (position[r][c][2] - position[r][c + 1][2]);
        }
    }
    for (int c = 0; c <= last; ++c) {
        delta[last][c][0] = delta[last - 1][c][0];
        delta[last][c][1] = delta[last - 1][c][1];
    }
    for (int r = 0; r <= last; ++r) {
        delta[r][last][0] = delta[r][last - 1][0];
        delta[r][last][1] = delta[r][last - 1][1];
    }

    // A vertex's sum takes the slopes of its four neighbours, not its own.
    for (int r = 1; r < last; ++r) {
        for (int c = 1; c < last; ++c) {
            for (int k = 0; k < 2; ++k)
                normalSum[r][c][k] = delta[r][c - 1][k] + delta[r - 1][c][k] + delta[r + 1][c][k] + delta[r][c + 1][k];
        }
    }
    // The border holds a single slope, yet is normalised with the z of four: its normals stand steeper.
    for (int r = 0; r <= last; ++r) {
        for (int k = 0; k < 2; ++k) {
            normalSum[r][0][k] = delta[r][0][k];
            normalSum[r][last][k] = delta[r][last][k];
        }
    }
    for (int c = 0; c <= last; ++c) {
        for (int k = 0; k < 2; ++k) {
            normalSum[0][c][k] = delta[0][c][k];
            normalSum[last][c][k] = delta[last][c][k];
        }
    }

    for (int r = 0; r <= last; ++r) {
        for (int c = 0; c <= last; ++c) {
            const float x = normalSum[r][c][0];
            const float y = normalSum[r][c][1];
            const float k = 1.0f / std::sqrt(y * y + sumZSquared + x * x);
            normal[r][c][0] = x * k;
            normal[r][c][1] = y * k;
            normal[r][c][2] = sumZ * k;
            refractUV[r][c][0] = baseUV[r][c][0] + refractionShift * normal[r][c][0];
            refractUV[r][c][1] = baseUV[r][c][1] + refractionShift * normal[r][c][1];
        }
    }
    for (int r = 0; r <= last; ++r) {
        for (int c = 0; c <= last; ++c) {
            envUV[r][c][0] = normal[r][c][0] * reflectionScale + reflectionCentre;
            envUV[r][c][1] = normal[r][c][1] * reflectionScale + reflectionCentre;
        }
    }
}

} // namespace vellmar
