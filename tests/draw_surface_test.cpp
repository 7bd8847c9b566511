// Drawing the water on a real GL context: the triangle strips both paths send (captured in
// feedback mode), the GL state each path leaves, untextured drawing, the picture the two paths
// make of the same disturbed water, the feed a front end chooses, and a listed extension whose
// entry points are missing.
#include "frame/frameState.h"
#include "frame/view.h"
#include "mesh/meshGrid.h"
#include "render/multitexture.h"
#include "render/surfaceDrawing.h"
#include "render/surfaceFeed.h"
#include "support/drawnWater.h"
#include "support/glFixture.h"
#include "water/waterSurface.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using vellmar::WaterSurface;
using vellmar::support::GlTest;
using vellmar::support::integerOf;
using vellmar::support::paintImages;
using vellmar::support::pictureOf;
using vellmar::support::texturedSurface;
using vellmar::support::untexturedSurface;

// Every test on a fresh offscreen context.
class DrawTest : public GlTest {};

// ---- Helpers ----------------------------------------------------------------------------

struct Cell {
    int row;
    int column;
    // Memberwise equality; finding shared vertices and comparing strips with the expected cells
    // both rest on it.
    bool operator==(const Cell&) const = default;
};

// GoogleTest finds this operator through the namespace of Cell and prints (row, column) in
// failures instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Cell& cell)
{
    return out << "(" << cell.row << ", " << cell.column << ")";
}

struct FedVertex {
    Cell cell;
    // Worked back from the window depth, so it is only as exact as the depth value in the feedback
    // buffer.
    float z;        // world height
    float rgba[4];  // colour before texturing
    // Feedback returns s, t, r and q; only s and t are kept.
    float st[2];    // texture coordinates of unit 0
};

struct FedTriangle {
    FedVertex v[3];
};

// Window coordinates equal world coordinates shifted by half the viewport, so each vertex that
// comes back in feedback maps onto the grid row and column it was sent from.
constexpr float halfView = 128.0f;
// Near and far distance of the projection used for feedback. Heights must stay within 100 of zero,
// because a triangle that crosses the limit is clipped and no longer comes back with its own
// vertices.
constexpr float depthReach = 100.0f;

// Turns a world position into mesh indices: x gives the row and y the column. On the dense mesh,
// half a grid step in x becomes 0.5 * 2 = 1 row past the origin row.
Cell cellAt(const WaterSurface& surface, float x, float y)
{
    const int perCell = surface.denseMesh ? 2 : 1; // the dense mesh has a vertex halfway between cells
    // The origin index counts whole cells, so it has to be scaled by the same factor as the
    // offsets added to it.
    const int origin = vellmar::gridOriginIndex * perCell;
    // Rounding to the nearest index absorbs small float errors on both sides of zero, where
    // truncation would pull values towards the origin.
    return {int(std::lround(x / vellmar::gridStepX * float(perCell))) + origin,
            int(std::lround(y / vellmar::gridStepY * float(perCell))) + origin};
}

// Draws the surface in feedback mode, where GL returns the transformed vertices and rasterizes
// nothing, then maps each vertex back to its mesh cell. It leaves its viewport, projection and
// identity modelview matrix in place. On an unexpected token or vertex it records a failure and
// returns the triangles gathered so far.
std::vector<FedTriangle> feedbackOf(const WaterSurface& surface)
{
    // 256 pixels span 256 world units, so one unit is one pixel and the window position is the
    // world position plus 128 on both axes.
    glViewport(0, 0, 2 * int(halfView), 2 * int(halfView));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfView, halfView, -halfView, halfView, -depthReach, depthReach);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // The largest case is the dense mesh in two passes: 2 * 98 * 194 = 38,024 triangles of 2 + 3 *
    // 11 = 35 floats each, which makes 1,330,840 values.
    std::vector<GLfloat> buffer(2'000'000);
    // GL needs the buffer before it enters feedback mode; calling glRenderMode(GL_FEEDBACK)
    // without one is an error.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    surface.drawSurface();
    // Leaving feedback mode returns the number of values written, or a negative number when they
    // did not fit.
    const GLint count = glRenderMode(GL_RENDER);

    std::vector<FedTriangle> triangles;
    if (count < 0) {
        ADD_FAILURE() << "feedback buffer too small";
        return triangles;
    }
    constexpr int floatsPerVertex = 11; // x y z, r g b a, s t r q
    for (GLint i = 0; i < count;) {
        // GL reports each triangle of a strip as a polygon of its own: the token, the vertex
        // count, then the vertices. Another count, as clipping can produce, would put the fixed
        // reads below out of step.
        if (GLint(buffer[i]) != GL_POLYGON_TOKEN || GLint(buffer[i + 1]) != 3) {
            ADD_FAILURE() << "unexpected feedback token " << buffer[i] << " at " << i;
            break;
        }
        i += 2;
        FedTriangle triangle{};
        for (FedVertex& vertex : triangle.v) {
            const GLfloat* fed = &buffer[std::size_t(i)];
            i += floatsPerVertex;
            const float x = fed[0] - halfView;
            const float y = fed[1] - halfView;
            vertex.cell = cellAt(surface, x, y);
            // The projection maps height z to depth 0.5 - z / 200, and this inverts it: a height
            // of 20 has depth 0.4, and (1 - 0.8) * 100 is 20 again.
            vertex.z = (1.0f - 2.0f * fed[2]) * depthReach;
            std::copy(fed + 3, fed + 7, vertex.rgba);
            std::copy(fed + 7, fed + 9, vertex.st);
            const auto [row, column] = vertex.cell;
            // The indices must be checked before they are used on the position array just below.
            if (row < 0 || row >= vellmar::meshArraySize || column < 0 || column >= vellmar::meshArraySize) {
                ADD_FAILURE() << "vertex off the grid at " << x << ", " << y;
                return triangles;
            }
            const float* position = surface.position[row][column];
            // cellAt rounds, so it gives a cell even for a point between vertices. Comparing with
            // the position stored for that cell shows that the point really is that mesh vertex.
            if (std::fabs(position[0] - x) > 1e-3f || std::fabs(position[1] - y) > 1e-3f) {
                ADD_FAILURE() << "vertex at " << x << ", " << y << " is no grid position";
                return triangles;
            }
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// Counts equal pairs of cells. For triangles with three distinct vertices, 2 means a common edge
// and 3 the same triangle.
int sharedVertices(const FedTriangle& a, const FedTriangle& b)
{
    int shared = 0;
    for (const FedVertex& u : a.v)
        for (const FedVertex& w : b.v)
            shared += u.cell == w.cell;
    return shared;
}

// The cells of a that are (or are not) in b.
std::vector<Cell> cellsOf(const FedTriangle& a, const FedTriangle& b, bool inB)
{
    std::vector<Cell> cells;
    for (const FedVertex& u : a.v) {
        // Cells are compared without heights or texture coordinates, so only the place in the mesh
        // decides.
        const bool found = std::any_of(std::begin(b.v), std::end(b.v), [&](const FedVertex& w) { return w.cell == u.cell; });
        if (found == inB)
            cells.push_back(u.cell);
    }
    return cells;
}

// A strip rebuilt from feedback. The triangle count is stored beside the vertices, since a failed
// rebuild can leave fewer vertices than the count plus two.
struct Strip {
    std::vector<Cell> vertices;
    int triangles;
};

// Rebuilds a strip's vertex order from its triangles: triangle i holds vertices i, i+1 and i+2
// in some order, so each triangle after the first adds the one vertex its predecessor lacks.
Strip rebuildStrip(const FedTriangle* t, int count)
{
    Strip strip{{}, count};
    // The order of the first three vertices can only be settled by looking at the third triangle,
    // so shorter strips are refused.
    if (count < 3) {
        ADD_FAILURE() << "strip of " << count << " triangles";
        return strip;
    }
    // With vertices v0 to v4, triangle 0 holds v0 v1 v2 and triangle 1 holds v1 v2 v3. The one
    // cell missing from triangle 1 is therefore v0, and the two shared cells are v1 and v2 in
    // unknown order.
    const std::vector<Cell> first = cellsOf(t[0], t[1], false);
    const std::vector<Cell> shared = cellsOf(t[0], t[1], true);
    const std::vector<Cell> third = cellsOf(t[1], t[2], true);
    if (first.size() != 1 || shared.size() != 2) {
        ADD_FAILURE() << "triangles 0 and 1 of a strip do not share an edge";
        return strip;
    }
    // Triangle 2 holds v2 v3 v4, so it shares v2 and v3 with triangle 1. Of the two open cells,
    // the one absent from that pair is v1.
    const bool secondIsShared0 = std::find(third.begin(), third.end(), shared[0]) == third.end();
    strip.vertices = {first[0], secondIsShared0 ? shared[0] : shared[1], secondIsShared0 ? shared[1] : shared[0]};
    // Triangle i brings in vertex i + 2, so 194 triangles end up as 196 vertices.
    for (int i = 1; i < count; ++i) {
        const std::vector<Cell> added = cellsOf(t[i], t[i - 1], false);
        if (added.size() != 1) {
            ADD_FAILURE() << "triangle " << i << " of a strip adds " << added.size() << " vertices";
            return strip;
        }
        strip.vertices.push_back(added[0]);
    }
    return strip;
}

// Strips end where a triangle stops sharing an edge with the one before.
std::vector<Strip> stripsOf(const std::vector<FedTriangle>& triangles, std::size_t begin, std::size_t end)
{
    std::vector<Strip> strips;
    for (std::size_t i = begin; i < end;) {
        std::size_t j = i + 1;
        // Neighbouring triangles in a strip share two vertices. The next strip starts again at the
        // low columns, far from where the last one ended, so the run breaks there. The end bound
        // keeps a run from reaching into the next pass.
        while (j < end && sharedVertices(triangles[j - 1], triangles[j]) == 2)
            ++j;
        strips.push_back(rebuildStrip(&triangles[i], int(j - i)));
        i = j;
    }
    return strips;
}

// The expected shape of the drawing at one mesh level. The begin and end cells are written out by
// hand, so they check the formula in expectStripsOfLevel independently.
struct Level {
    const char* name;
    int meshLevel;
    // Distance in mesh indices between neighbouring rows and columns that are drawn; the sparse
    // level skips the odd ones.
    int stride;
    int strips;
    int verticesPerStrip;
    int trianglesPerStrip;
    Cell firstBegins[4];
    Cell firstEnds[2];
    Cell lastBegins[2];
    Cell lastEnds[2];
};

// The counts follow from the columns: columns 1 to 98 give 98 * 2 = 196 vertices and 196 - 2 = 194
// triangles. The sparse level uses columns 2 to 98 in steps of two, so 49 * 2 = 98 vertices and 96
// triangles.
const Level levels[] = {
    {"dense", 2, 1, 98, 196, 194, {{1, 1}, {0, 1}, {1, 2}, {0, 2}}, {{1, 98}, {0, 98}}, {{98, 1}, {97, 1}},
     {{98, 98}, {97, 98}}},
    {"coarse", 1, 1, 48, 96, 94, {{1, 1}, {0, 1}, {1, 2}, {0, 2}}, {{1, 48}, {0, 48}}, {{48, 1}, {47, 1}},
     {{48, 48}, {47, 48}}},
    {"sparse", 0, 2, 49, 98, 96, {{2, 2}, {0, 2}, {2, 4}, {0, 4}}, {{2, 98}, {0, 98}}, {{98, 2}, {96, 2}},
     {{98, 98}, {96, 98}}},
};

void expectStripsOfLevel(const std::vector<Strip>& strips, const Level& level)
{
    // Protects front() and back() below from an empty list. An ASSERT leaves only this function,
    // so the calling test goes on with its other checks.
    ASSERT_EQ(int(strips.size()), level.strips);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(strips.front().vertices[std::size_t(k)], level.firstBegins[k]);
    const std::vector<Cell>& first = strips.front().vertices;
    EXPECT_EQ(first[first.size() - 2], level.firstEnds[0]);
    EXPECT_EQ(first.back(), level.firstEnds[1]);
    const std::vector<Cell>& last = strips.back().vertices;
    EXPECT_EQ(last[0], level.lastBegins[0]);
    EXPECT_EQ(last[1], level.lastBegins[1]);
    EXPECT_EQ(last[last.size() - 2], level.lastEnds[0]);
    EXPECT_EQ(last.back(), level.lastEnds[1]);

    // Strip k pairs rows (k + 1)S and kS, column by column from S upwards.
    const int s = level.stride;
    for (std::size_t k = 0; k < strips.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "strip " << k);
        ASSERT_EQ(int(strips[k].vertices.size()), level.verticesPerStrip);
        EXPECT_EQ(strips[k].triangles, level.trianglesPerStrip);
        for (int m = 0; m < level.verticesPerStrip / 2; ++m) {
            // At the sparse level, strip 1 has m = 0 at column 2 and must start with cells (4, 2)
            // and (2, 2); m = 1 continues with (4, 4) and (2, 4).
            const int column = s + m * s;
            ASSERT_EQ(strips[k].vertices[std::size_t(2 * m)], (Cell{int(k + 1) * s, column}));
            ASSERT_EQ(strips[k].vertices[std::size_t(2 * m + 1)], (Cell{int(k) * s, column}));
        }
    }
}

// Compares each vertex in the range with the surface's own arrays. The caller passes the
// coordinate array that belongs to the pass, refractUV or envUV.
void expectVertexData(const WaterSurface& surface, const std::vector<FedTriangle>& triangles, std::size_t begin,
                      std::size_t end, const float (&uv)[vellmar::meshArraySize][vellmar::meshArraySize][2])
{
    // Mismatches are counted and reported once, because a dense pass alone holds 19,012 * 3
    // vertices.
    int wrong = 0;
    for (std::size_t i = begin; i < end; ++i) {
        for (const FedVertex& v : triangles[i].v) {
            const auto [row, column] = v.cell;
            // A vertex counts once, however many of its values are wrong.
            wrong += std::fabs(v.z - surface.position[row][column][2]) > 1e-3f
                || std::fabs(v.st[0] - uv[row][column][0]) > 1e-5f || std::fabs(v.st[1] - uv[row][column][1]) > 1e-5f;
        }
    }
    EXPECT_EQ(wrong, 0) << "vertices whose height or texture coordinates are not the mesh's";
}

// ---- Strip order ------------------------------------------------------------------------

TEST_F(DrawTest, StripsFollowTheMeshAtEveryLevelOnBothPaths)
{
    for (const Level& level : levels) {
        for (const bool onePass : {true, false}) {
            SCOPED_TRACE(testing::Message() << level.name << (onePass ? ", one pass" : ", two passes"));
            auto surface = texturedSurface(level.meshLevel);
            ASSERT_EQ(surface->multitexture, 1) << "the fixture's context offers two texture units";
            // Clearing the flag forces the two-pass path on a context that could draw in one pass,
            // so both paths see the same mesh.
            surface->multitexture = onePass ? 1 : 0;

            const std::vector<FedTriangle> triangles = feedbackOf(*surface);
            const int passes = onePass ? 1 : 2;
            const std::size_t perPass = std::size_t(level.strips) * std::size_t(level.trianglesPerStrip);
            // The ranges checked below reach up to this size, so a wrong count has to end the test
            // here.
            ASSERT_EQ(triangles.size(), perPass * std::size_t(passes));

            int outside = 0; // column 0 at any level, odd rows or columns when sparse
            for (const FedTriangle& t : triangles)
                for (const FedVertex& v : t.v)
                    outside += v.cell.column == 0 || (level.stride == 2 && (v.cell.row % 2 != 0 || v.cell.column % 2 != 0));
            EXPECT_EQ(outside, 0);

            // Unit 0 carries the refraction coordinates; a second pass sends the same strips
            // again with the reflection coordinates.
            expectStripsOfLevel(stripsOf(triangles, 0, perPass), level);
            expectVertexData(*surface, triangles, 0, perPass, surface->refractUV);
            if (!onePass) {
                expectStripsOfLevel(stripsOf(triangles, perPass, 2 * perPass), level);
                expectVertexData(*surface, triangles, perPass, 2 * perPass, surface->envUV);
            }
        }
    }
}

// ---- GL state left behind ---------------------------------------------------------------

GLint envModeOf()
{
    // GL answers for the active texture unit, so the caller must select the unit first.
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

// State unlike anything the drawing sets, on one texture unit.
void scrambleUnit(GLenum unit, GLuint texture, GLint envMode)
{
    // The unit stays active afterwards, so the last of several calls decides which unit the
    // drawing finds selected.
    vellmar::glActiveTextureARB(unit);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    // Generated coordinates would replace the ones sent with the vertices, so drawing with
    // textures must turn this off again.
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

// Blending off, and factors that differ from the ones expectAlphaBlending looks for, so a pass
// there means the drawing set them itself.
void scrambleBlending()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
}

void expectAlphaBlending()
{
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integerOf(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerOf(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(DrawTest, OnePassLeavesBothUnitsTexturedAndUnitOneActive)
{
    auto surface = texturedSurface(2);
    ASSERT_EQ(surface->multitexture, 1);
    // The state is scrambled again before the second call, which shows that each call sets what it
    // needs and does not rely on the first.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        scrambleUnit(GL_TEXTURE1_ARB, 0, GL_REPLACE);
        // Unit 0 comes last and is active when drawing starts, so unit 1 being active at the end
        // is the drawing's own doing.
        scrambleUnit(GL_TEXTURE0_ARB, 0, GL_MODULATE);
        scrambleBlending();

        surface->drawSurface();

        EXPECT_EQ(integerOf(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        // On the one-pass path texture 1, the reflection, sits on unit 1 and texture 2, the
        // refraction, on unit 0.
        EXPECT_EQ(integerOf(GL_TEXTURE_BINDING_2D), 1);
        EXPECT_EQ(envModeOf(), GL_DECAL);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        // Texture queries follow the active unit. Switching overwrites the selection the drawing
        // left, so this comes after that selection was checked.
        vellmar::glActiveTextureARB(GL_TEXTURE0_ARB);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integerOf(GL_TEXTURE_BINDING_2D), 2);
        EXPECT_EQ(envModeOf(), GL_MODULATE);
        expectAlphaBlending();
        EXPECT_EQ(integerOf(GL_DEPTH_FUNC), GL_LESS);
        // GL keeps an error until it is read, so this covers the calls above as well as the
        // drawing.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(DrawTest, TwoPassesLeaveUnitZeroOnTheReflectionBlended)
{
    auto surface = texturedSurface(2);
    surface->multitexture = 0;
    scrambleUnit(GL_TEXTURE1_ARB, 0, GL_REPLACE);
    scrambleUnit(GL_TEXTURE0_ARB, 0, GL_ADD);
    scrambleBlending();

    surface->drawSurface();

    EXPECT_EQ(integerOf(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integerOf(GL_TEXTURE_BINDING_2D), 1);
    // Here the reflection is multiplied by the vertex colour and mixed in by blending, where one
    // pass uses GL_DECAL on unit 1.
    EXPECT_EQ(envModeOf(), GL_MODULATE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    expectAlphaBlending();
    EXPECT_EQ(integerOf(GL_DEPTH_FUNC), GL_LESS);
    // Unit 1 is never selected, so it keeps what it had.
    vellmar::glActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(envModeOf(), GL_REPLACE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Without textures -------------------------------------------------------------------

TEST_F(DrawTest, WithoutTexturesDrawsInTheCurrentColourAndLeavesTextureStateAlone)
{
    // These values are exact in binary floating point and lie within 0 to 1, so the colours from
    // feedback can be compared for equality.
    const GLfloat colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (const bool onePass : {true, false}) {
        SCOPED_TRACE(onePass ? "one pass" : "two passes");
        auto surface = untexturedSurface(2);
        ASSERT_EQ(surface->texturesReady, 0);
        surface->multitexture = onePass ? 1 : 0;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // The two units get different texture names and modes, so a change that lands on the wrong
        // unit shows up below.
        scrambleUnit(GL_TEXTURE0_ARB, 5, GL_BLEND);
        scrambleUnit(GL_TEXTURE1_ARB, 6, GL_ADD); // unit 1 stays the active one
        scrambleBlending();
        glColor4fv(colour);

        const std::vector<FedTriangle> triangles = feedbackOf(*surface);
        // Without textures the two-pass path still sends the mesh twice: 98 * 194 = 19,012
        // triangles in one pass and 38,024 in two.
        EXPECT_EQ(triangles.size(), std::size_t(onePass ? 1 : 2) * 98u * 194u);
        int otherColour = 0;
        for (const FedTriangle& t : triangles)
            for (const FedVertex& v : t.v)
                otherColour += !std::equal(std::begin(v.rgba), std::end(v.rgba), std::begin(colour));
        EXPECT_EQ(otherColour, 0);

        // On screen, the mesh covers the middle of the view in exactly that colour.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // feedbackOf left a view 256 units wide; this one is 8.5 by 7.5, so the water fills its
        // middle. The modelview matrix is still the identity loaded there.
        glOrtho(-4.0, 4.5, -3.5, 4.0, -depthReach, depthReach);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        surface->drawSurface();
        std::vector<std::uint8_t> pixels(std::size_t(surfaceWidth) * surfaceHeight * 4);
        context->readPixels(pixels.data());
        const std::uint8_t* centre = &pixels[(std::size_t(surfaceHeight / 2) * surfaceWidth + surfaceWidth / 2) * 4];
        // The colour in 8 bits is 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 = 191.25.
        // The tolerance of 1 allows either rounding of the half.
        EXPECT_NEAR(centre[0], 64, 1);
        EXPECT_NEAR(centre[1], 128, 1);
        EXPECT_NEAR(centre[2], 191, 1);

        // From here on the checks expect the scrambled values back, first on unit 1, which was
        // active, then on unit 0.
        EXPECT_EQ(integerOf(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE1_ARB);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integerOf(GL_TEXTURE_BINDING_2D), 6);
        EXPECT_EQ(envModeOf(), GL_ADD);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_T));
        vellmar::glActiveTextureARB(GL_TEXTURE0_ARB);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(integerOf(GL_TEXTURE_BINDING_2D), 5);
        EXPECT_EQ(envModeOf(), GL_BLEND);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(integerOf(GL_BLEND_SRC), GL_DST_COLOR);
        EXPECT_EQ(integerOf(GL_BLEND_DST), GL_ZERO);
        EXPECT_EQ(integerOf(GL_DEPTH_FUNC), GL_LESS);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// ---- The picture ------------------------------------------------------------------------

TEST_F(DrawTest, OneAndTwoPassesMakeTheSamePicture)
{
    auto surface = texturedSurface(2);
    ASSERT_EQ(surface->multitexture, 1);
    paintImages(*surface);
    vellmar::FrameState view;
    vellmar::reshapeView(view, surfaceWidth, surfaceHeight);

    // Two passes first: one pass leaves unit 1 textured, and the two-pass path, which in the
    // program never follows it, does not undo that.
    surface->multitexture = 0;
    const std::vector<std::uint8_t> twoPasses = pictureOf(*surface, *context);
    surface->multitexture = 1;
    const std::vector<std::uint8_t> onePass = pictureOf(*surface, *context);

    // One pass rounds to 8 bits once, after the decal; two passes round the refraction texel when
    // the first pass writes it, then the blend result, whose fixed-point arithmetic may round
    // once more: up to 2 levels per channel.
    constexpr int tolerance = 2;
    int worst = 0;
    int water = 0;
    int reflected = 0;
    // Pixels are four bytes apart; alpha is left out of the comparison.
    for (std::size_t p = 0; p < onePass.size(); p += 4) {
        for (std::size_t k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(onePass[p + k]) - int(twoPasses[p + k])));
        water += onePass[p] != 0 || onePass[p + 1] != 0 || onePass[p + 2] != 0;
        // Only the reflection has blue: 200 at an alpha of at least 64 gives 50 or more.
        reflected += onePass[p + 2] >= 45 && twoPasses[p + 2] >= 45;
    }
    EXPECT_LE(worst, tolerance);
    const int pixelCount = surfaceWidth * surfaceHeight;
    // Two black pictures would also agree, so more than half the view must show water, and more
    // than half must show the reflection in both pictures.
    EXPECT_GT(water, pixelCount / 2);
    EXPECT_GT(reflected, pixelCount / 2);
}

// ---- The feed a front end chooses ---------------------------------------------------------

// drawSurface through the feed a front end chooses: the vertex arrays, from a buffer object, draw
// the picture immediate mode draws; a lookup without their entry points keeps immediate mode.
TEST_F(DrawTest, TheChosenFeedDrawsTheSamePicture)
{
    const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(eglGetProcAddress("glIsBuffer"));
    ASSERT_NE(isBuffer, nullptr);
    constexpr GLuint firstBuffer = 1; // the name a fresh context hands out first
    vellmar::FrameState view;
    vellmar::reshapeView(view, surfaceWidth, surfaceHeight);
    glEnable(GL_DEPTH_TEST);
    auto surface = texturedSurface(2);
    paintImages(*surface);
    // This follows the painting so that the textures are made from the painted pixels.
    surface->createTextures(surface->imageWidth[vellmar::refractionSlot]);
    const std::vector<std::uint8_t> immediate = pictureOf(*surface, *context);
    EXPECT_FALSE(isBuffer(firstBuffer)) << "immediate mode makes no buffer object";

    // A lookup that finds no function at all: choosing the vertex arrays must then report false
    // and leave the drawing as it was.
    const auto lookupNothing = [](const char*) -> vellmar::ProcAddress { return nullptr; };
    EXPECT_FALSE(vellmar::useSurfaceFeed(vellmar::SurfaceFeed::vertexArrays, lookupNothing));
    // EXPECT_TRUE around the comparison keeps a mismatch from printing the contents of both pixel
    // buffers.
    EXPECT_TRUE(pictureOf(*surface, *context) == immediate);
    EXPECT_FALSE(isBuffer(firstBuffer)) << "still immediate mode";

    ASSERT_TRUE(vellmar::useSurfaceFeed(vellmar::SurfaceFeed::vertexArrays, eglGetProcAddress));
    for (const bool onePass : {true, false}) {
        SCOPED_TRACE(onePass ? "one pass" : "two passes");
        surface->multitexture = onePass ? 1 : 0;
        const std::vector<std::uint8_t> fromArrays = pictureOf(*surface, *context);
        // The reference is drawn again with the same number of passes, since one and two passes
        // may differ by a rounding level. The arrays are chosen again below for the next turn.
        vellmar::useSurfaceFeed(vellmar::SurfaceFeed::immediate, eglGetProcAddress);
        EXPECT_TRUE(fromArrays == pictureOf(*surface, *context)) << "the vertex arrays' picture differs";
        vellmar::useSurfaceFeed(vellmar::SurfaceFeed::vertexArrays, eglGetProcAddress);
    }
    // glIsBuffer is true only for a name that has been bound as a buffer, so this shows that the
    // arrays were really used and did not fall back to immediate mode.
    EXPECT_TRUE(isBuffer(firstBuffer)) << "the water went through a buffer object";
    // The feed is chosen by a free function and not on the surface, so the test puts immediate
    // mode back before it ends.
    vellmar::useSurfaceFeed(vellmar::SurfaceFeed::immediate, eglGetProcAddress);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---- Entry points missing ---------------------------------------------------------------

TEST_F(DrawTest, ListedExtensionWithoutEntryPointsDrawsInTwoPasses)
{
    // The extension must be listed, or the two-pass result below could come from that and not from
    // the missing functions.
    ASSERT_TRUE(vellmar::extensionListed(vellmar::multitextureExtension));
    // The loop overwrites the global pointers, so the real ones are saved first; a case that keeps
    // one sets it again after an earlier case cleared it.
    const auto activeTexture = vellmar::glActiveTextureARB;
    const auto multiTexCoord = vellmar::glMultiTexCoord2fvARB;
    struct Case {
        const char* what;
        bool keepActiveTexture;
        bool keepMultiTexCoord;
    };
    const Case cases[] = {
        {"both missing", false, false},
        {"unit selection missing", false, true},
        {"coordinates missing", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pointers must be in place before the surface is made, because its multitexture flag
        // is expected to be settled by then.
        vellmar::glActiveTextureARB = c.keepActiveTexture ? activeTexture : nullptr;
        vellmar::glMultiTexCoord2fvARB = c.keepMultiTexCoord ? multiTexCoord : nullptr;

        auto surface = texturedSurface(2);
        EXPECT_EQ(surface->multitexture, 0);
        EXPECT_EQ(surface->texturesReady, 1);

        // A plain floor and a fully transparent sky: the water shows the floor's colour.
        std::uint8_t* floor = surface->imagePixels[vellmar::refractionSlot];
        // The floor image has three bytes per pixel and no alpha, while the sky image has four.
        const std::size_t floorBytes = std::size_t(surface->imageWidth[vellmar::refractionSlot])
            * std::size_t(surface->imageHeight[vellmar::refractionSlot]) * 3;
        for (std::size_t i = 0; i < floorBytes; i += 3) {
            floor[i] = 200;
            floor[i + 1] = 100;
            floor[i + 2] = 50;
        }
        // With zero alpha, blending takes 0 of the sky and all of the floor, so the second pass
        // leaves 200, 100, 50 in place.
        std::fill_n(surface->imagePixels[vellmar::reflectionSlot],
                    std::size_t(surface->imageWidth[vellmar::reflectionSlot])
                        * std::size_t(surface->imageHeight[vellmar::reflectionSlot]) * 4,
                    std::uint8_t(0));
        surface->createTextures(surface->imageWidth[vellmar::refractionSlot]);

        vellmar::FrameState view;
        vellmar::reshapeView(view, surfaceWidth, surfaceHeight);
        const std::vector<std::uint8_t> pixels = pictureOf(*surface, *context);
        const std::uint8_t* centre = &pixels[(std::size_t(surfaceHeight / 2) * surfaceWidth + surfaceWidth / 2) * 4];
        EXPECT_NEAR(centre[0], 200, 1);
        EXPECT_NEAR(centre[1], 100, 1);
        EXPECT_NEAR(centre[2], 50, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
