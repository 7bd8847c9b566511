// The page's strip gathering (web/shims/stripGathering.cpp) on its own, under Node: strips given
// vertex by vertex as the demo gives them, and what reaches the GL as runs. The GL here records
// each draw and reads its triangles back through the arrays and indices it was handed; every
// case must draw the triangles of its strips, in their order and with their vertex order (the
// strip's alternation taken into account), and nothing else but triangles of no area. The frame
// tests show the demo's own frames; this shows the cases its mesh never makes: strips longer
// than a run holds, at either parity, a change of units between strips, and a position given
// again with other values or written anew.
#include <GL/gl.h>

#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates);

namespace {

constexpr int unitCount = 2;

// One vertex as the GL sees it: the coordinates of each unit (zero where none) and the position.
struct Vertex {
    std::array<float, 2 * unitCount + 3> values{};
    bool operator==(const Vertex&) const = default;
};
using Triangle = std::array<Vertex, 3>;

// What the GL was handed: client arrays and draws.
struct Recorder {
    struct Array {
        bool enabled = false;
        const float* at = nullptr;
        int stride = 0;
    };
    Array coordinates[unitCount];
    Array position;
    int activeUnit = 0;
    int draws = 0;
    std::vector<Triangle> triangles; // drawn, in order, those of no area left out
    std::vector<std::string> problems;

    Vertex vertexAt(unsigned index) const
    {
        Vertex vertex;
        for (int unit = 0; unit < unitCount; ++unit) {
            const Array& array = coordinates[unit];
            if (array.enabled)
                std::memcpy(&vertex.values[std::size_t(unit) * 2],
                            reinterpret_cast<const char*>(array.at) + index * unsigned(array.stride), 2 * sizeof(float));
        }
        std::memcpy(&vertex.values[2 * unitCount], reinterpret_cast<const char*>(position.at) + index * unsigned(position.stride),
                    3 * sizeof(float));
        return vertex;
    }
};

Recorder gl;

Recorder::Array& arrayFor(GLenum array)
{
    return array == GL_VERTEX_ARRAY ? gl.position : gl.coordinates[gl.activeUnit];
}

// A strip's triangles as the GL forms them: every second one with its first two vertices swapped,
// so that all face the same way.
void addStripTriangles(const std::vector<Vertex>& strip, std::vector<Triangle>& out)
{
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
        Triangle triangle = i % 2 == 0 ? Triangle{strip[i], strip[i + 1], strip[i + 2]}
                                       : Triangle{strip[i + 1], strip[i], strip[i + 2]};
        if (triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[0] == triangle[2])
            continue; // no area: a join, or a strip that repeats a vertex on purpose
        out.push_back(triangle);
    }
}

} // namespace

extern "C" {

// What the gathering hands the emulation, recorded.
void vellmarEmulatedBegin(GLenum mode) { gl.problems.push_back("glBegin(" + std::to_string(mode) + ") passed on"); }
void vellmarEmulatedEnd() { gl.problems.push_back("glEnd passed on"); }
void vellmarEmulatedVertex3fv(const GLfloat*) { gl.problems.push_back("glVertex3fv passed on"); }
void vellmarEmulatedTexCoord2fv(const GLfloat*) { gl.problems.push_back("glTexCoord2fv passed on"); }
void vellmarEmulatedMultiTexCoord2fv(GLenum, const GLfloat*) { gl.problems.push_back("glMultiTexCoord2fv passed on"); }

void glClientActiveTexture(GLenum unit) { gl.activeUnit = int(unit - GL_TEXTURE0); }

void glEnableClientState(GLenum array) { arrayFor(array).enabled = true; }
void glDisableClientState(GLenum array) { arrayFor(array).enabled = false; }

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (size != 2 || type != GL_FLOAT)
        gl.problems.push_back("coordinates that are not two floats");
    gl.coordinates[gl.activeUnit].at = static_cast<const float*>(pointer);
    gl.coordinates[gl.activeUnit].stride = stride;
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    if (size != 3 || type != GL_FLOAT)
        gl.problems.push_back("positions that are not three floats");
    gl.position.at = static_cast<const float*>(pointer);
    gl.position.stride = stride;
}

void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices)
{
    ++gl.draws;
    if (mode != GL_TRIANGLE_STRIP || type != GL_UNSIGNED_SHORT || !gl.position.enabled) {
        gl.problems.push_back("a draw that is not an indexed strip over the position array");
        return;
    }
    std::vector<Vertex> strip;
    for (GLsizei i = 0; i < count; ++i) {
        const unsigned index = static_cast<const GLushort*>(indices)[i];
        if (index < start || index > end)
            gl.problems.push_back("an index outside the draw's range");
        strip.push_back(gl.vertexAt(index));
    }
    addStripTriangles(strip, gl.triangles);
}

void vellmarDrawGatheredStrips();

} // extern "C"

namespace {

// The demo's way of giving a strip: per vertex the coordinates of its units, then the position,
// each from memory of the caller's, which stays as it is until the run is drawn.
struct Strips {
    unsigned units = 0b11;
    std::vector<std::vector<Vertex>> strips;
    std::vector<std::vector<const float*>> positionAddresses; // where each vertex's position is given from

    void give() const
    {
        for (std::size_t s = 0; s < strips.size(); ++s) {
            glBegin(GL_TRIANGLE_STRIP);
            for (std::size_t v = 0; v < strips[s].size(); ++v) {
                const Vertex& vertex = strips[s][v];
                for (int unit = 0; unit < unitCount; ++unit)
                    if (units & (1u << unit))
                        vellmarMultiTexCoord2fv(GL_TEXTURE0 + GLenum(unit), &vertex.values[std::size_t(unit) * 2]);
                glVertex3fv(positionAddresses[s][v]);
            }
            glEnd();
        }
    }
};

// Positions live in one shared table, as the demo's mesh, so a position can be given again from
// the same address: either with the same values all along (the inner rows of the mesh) or with
// others (the caller wrote new values there, or gives it with other coordinates).
std::vector<std::array<float, 3>> positions;

Vertex vertexWith(int unitsMask, int position, float s, float t)
{
    Vertex vertex;
    for (int unit = 0; unit < unitCount; ++unit) {
        if (unitsMask & (1 << unit)) {
            vertex.values[std::size_t(unit) * 2] = s + float(unit);
            vertex.values[std::size_t(unit) * 2 + 1] = t;
        }
    }
    std::memcpy(&vertex.values[2 * unitCount], positions[std::size_t(position)].data(), 3 * sizeof(float));
    return vertex;
}

// A grid's strips as drawStrips makes them: rows r + 1 and r, column by column.
Strips gridStrips(unsigned units, int rows, int columns)
{
    positions.assign(std::size_t((rows + 1) * columns), {});
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            positions[std::size_t(r * columns + c)] = {float(c), float(r), float(r * c % 7)};
    Strips given{units, {}, {}};
    for (int r = 0; r < rows; ++r) {
        std::vector<Vertex> strip;
        std::vector<const float*> addresses;
        for (int c = 0; c < columns; ++c) {
            for (const int row : {r + 1, r}) {
                const int at = row * columns + c;
                strip.push_back(vertexWith(int(units), at, float(c) / 8, float(row) / 8));
                addresses.push_back(positions[std::size_t(at)].data());
            }
        }
        given.strips.push_back(strip);
        given.positionAddresses.push_back(addresses);
    }
    return given;
}

// A short strip of leading vertices, then one of count, over fresh positions, none given twice.
// The run fills up inside the long strip at a place whose parity the leading strip sets.
Strips longStrip(unsigned units, int leading, int count)
{
    positions.assign(std::size_t(leading + count), {});
    Strips given{units, {{}, {}}, {{}, {}}};
    for (int i = 0; i < leading + count; ++i) {
        const std::size_t strip = i < leading ? 0 : 1;
        positions[std::size_t(i)] = {float(i % 2), float(i / 2), float(i % 13)};
        given.strips[strip].push_back(vertexWith(int(units), i, float(i) / 4, float(i % 3)));
        given.positionAddresses[strip].push_back(positions[std::size_t(i)].data());
    }
    return given;
}

struct Case {
    const char* name;
    Strips (*make)();
    int leastDraws; // at least this many draws: a run outgrown is drawn and goes on in a new one
};

const Case cases[] = {
    {"a grid of strips with both units, as the one-pass drawing", [] { return gridStrips(0b11, 20, 33); }, 1},
    {"a grid with unit 0 only, as a pass of the two-pass drawing", [] { return gridStrips(0b01, 7, 8); }, 1},
    {"strips of odd and even length joined in one run", [] {
         Strips given = gridStrips(0b11, 3, 4);
         given.strips[1].pop_back(); // 7 vertices: the next strip starts at an odd place
         given.positionAddresses[1].pop_back();
         return given;
     }, 1},
    // Each run holds 18,724 vertices of both units, or 26,214 of one.
    {"a strip outgrowing its run at an even place", [] { return longStrip(0b11, 4, 30000); }, 2},
    {"a strip outgrowing its run at an odd place", [] { return longStrip(0b11, 3, 30000); }, 2},
    {"a strip longer than two runs", [] { return longStrip(0b01, 0, 70001); }, 3},
    {"the same position given again with other coordinates", [] {
         Strips given = gridStrips(0b01, 2, 5);
         for (Vertex& vertex : given.strips[1])
             vertex.values[0] += 100.0f; // the shared row r = 1 comes again, with other coordinates
         return given;
     }, 1},
};

bool runCase(const Case& test)
{
    const Strips given = test.make();
    std::vector<Triangle> expected;
    for (const auto& strip : given.strips)
        addStripTriangles(strip, expected);

    gl = Recorder{};
    given.give();
    vellmarDrawGatheredStrips();

    bool passed = gl.problems.empty();
    for (const std::string& problem : gl.problems)
        std::printf("  %s\n", problem.c_str());
    if (gl.triangles != expected) {
        std::size_t first = 0;
        while (first < expected.size() && first < gl.triangles.size() && gl.triangles[first] == expected[first])
            ++first;
        std::printf("  %zu triangles drawn, %zu given; the first to differ is number %zu\n", gl.triangles.size(),
                    expected.size(), first);
        passed = false;
    }
    if (gl.draws < test.leastDraws) {
        std::printf("  %d draws, at least %d expected\n", gl.draws, test.leastDraws);
        passed = false;
    }
    std::printf("%s: %s (%zu triangles, %d draws)\n", passed ? "ok" : "FAILED", test.name, expected.size(), gl.draws);
    return passed;
}

} // namespace

int main()
{
    int failures = 0;
    for (const Case& test : cases)
        failures += runCase(test) ? 0 : 1;
    // A position written anew between two strips, at the same address: the second strip must
    // draw the new values, not the run's stored vertex.
    {
        Strips first = gridStrips(0b01, 1, 6);
        std::vector<Triangle> expected;
        addStripTriangles(first.strips[0], expected);
        gl = Recorder{};
        first.give();
        for (auto& position : positions)
            position[2] += 1.0f;
        Strips second = first;
        for (std::size_t v = 0; v < second.strips[0].size(); ++v)
            second.strips[0][v].values[2 * unitCount + 2] += 1.0f;
        addStripTriangles(second.strips[0], expected);
        second.give();
        vellmarDrawGatheredStrips();
        const bool passed = gl.problems.empty() && gl.triangles == expected;
        std::printf("%s: a position written anew between strips\n", passed ? "ok" : "FAILED");
        failures += passed ? 0 : 1;
    }
    // Strips with both units, then strips with unit 0 only, then both again: each change of units
    // draws the run so far and starts one in the new layout.
    {
        const Strips both = gridStrips(0b11, 2, 5);
        Strips one = both;
        one.units = 0b01;
        for (auto& strip : one.strips)
            for (Vertex& vertex : strip)
                vertex.values[2] = vertex.values[3] = 0.0f; // unit 1 given no coordinates
        std::vector<Triangle> expected;
        for (const Strips* given : {&both, static_cast<const Strips*>(&one), &both})
            for (const auto& strip : given->strips)
                addStripTriangles(strip, expected);
        gl = Recorder{};
        both.give();
        one.give();
        both.give();
        vellmarDrawGatheredStrips();
        const bool passed = gl.problems.empty() && gl.triangles == expected && gl.draws == 3;
        std::printf("%s: a change of units between strips (%d draws)\n", passed ? "ok" : "FAILED", gl.draws);
        failures += passed ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
