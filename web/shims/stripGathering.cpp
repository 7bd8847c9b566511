// Immediate mode for the page, gathered in WebAssembly. The demo sends every vertex of every
// triangle strip with two or three calls (glTexCoord2fv or glMultiTexCoord2fvARB, glVertex3fv);
// into Emscripten's GL emulation those were tens of thousands of calls into JavaScript a frame
// and a draw per strip. Here the calls land in a buffer, and the strips one after another form
// one run, joined by repeated vertices into a single strip that goes to the emulation as vertex
// arrays in one indexed draw:
//
//   strip A: a0 a1 ... an    strip B: b0 b1 ... bm
//   run:     a0 a1 ... an an [an] b0 b0 b1 ... bm
//
// The repeated vertices make triangles of no area, which cover no pixel, and the extra an when
// the run so far has an odd count keeps every triangle of B at an even place, with the vertex
// order it had in its own strip: the picture is the same to the pixel (frames.test.mjs compares
// it with the emulation's, call by call). A vertex given again with the same values, as the demo
// gives every inner row of the mesh to two strips, is stored once and named twice; the index
// lookup goes by the address of its position. A run is drawn before any other call of the
// program into JavaScript (stripGathering.js), so it lands before whatever the program does next.
//
// ?strips=calls in the page turns the gathering off: every call goes to the emulation as before.
#include <GL/gl.h>

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
// The emulation's own immediate mode, for ?strips=calls and for anything but triangle strips
// (stripGathering.js, glShims.js).
void vellmarEmulatedBegin(GLenum mode);
void vellmarEmulatedEnd();
void vellmarEmulatedVertex3fv(const GLfloat* position);
void vellmarEmulatedTexCoord2fv(const GLfloat* coordinates);
void vellmarEmulatedMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates);
}

namespace {

constexpr int unitCount = 2;         // the texture units the demo gives coordinates for
constexpr int coordinateFloats = 2;  // s, t
constexpr int positionFloats = 3;    // x, y, z; the GL takes w = 1, as glVertex3fv does
constexpr int largestVertex = unitCount * coordinateFloats + positionFloats;
constexpr GLenum firstUnit = GL_TEXTURE0;

// The densest pass has 9 702 distinct vertices and 19 499 indices; a run that would outgrow
// these is drawn and the gathering goes on in a new one.
constexpr int floatCapacity = 1 << 17;
constexpr int indexCapacity = 1 << 15;
constexpr int lookupBits = 14;

using Index = std::uint16_t; // GL_UNSIGNED_SHORT, all WebGL 1 draws by index

struct Lookup {
    const GLfloat* position = nullptr; // the address the vertex's position was given at
    Index index = 0;
};

struct Run {
    bool inStrip = false;    // between glBegin(GL_TRIANGLE_STRIP) and glEnd
    unsigned givenUnits = 0; // units with coordinates given since glBegin, bit per unit
    unsigned units = 0;      // the units of the run's layout, bit per unit
    int floatsPerVertex = 0; // of the run's layout
    int vertexLimit = 0;     // the vertices the run can hold in its layout
    int stripVertices = 0;   // given so far in the strip
    int vertices = 0;        // stored in the run, each once
    int indices = 0;         // the run in drawing order, repeats and joins included
    float coordinates[unitCount][coordinateFloats]{}; // the coordinates in effect
    float floats[floatCapacity];
    Index order[indexCapacity];
    Lookup lookup[1 << lookupBits];
};

Run run;

// The page's choice, asked once: ?strips=calls gives every call to the emulation.
bool gathering()
{
    static const bool chosen = EM_ASM_INT({ return Module['strips'] != 'calls'; }) != 0;
    return chosen;
}

int layoutFloats(unsigned units)
{
    int floats = positionFloats;
    for (int unit = 0; unit < unitCount; ++unit)
        if (units & (1u << unit))
            floats += coordinateFloats;
    return floats;
}

// The run's layout: the units in order, then the position, as the demo gives them.
void pack(const GLfloat* position, float* out)
{
    for (int unit = 0; unit < unitCount; ++unit) {
        if (run.units & (1u << unit)) {
            std::memcpy(out, run.coordinates[unit], sizeof run.coordinates[unit]);
            out += coordinateFloats;
        }
    }
    std::memcpy(out, position, positionFloats * sizeof(float));
}

// Whether two vertices of the run's layout hold the same bytes, compared a float's bytes at a time.
bool sameVertex(const float* a, const float* b)
{
    std::uint32_t differ = 0;
    for (int i = 0; i < run.floatsPerVertex; ++i) {
        std::uint32_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        differ |= x ^ y;
    }
    return differ == 0;
}

Lookup& lookupFor(const GLfloat* position)
{
    const auto address = std::uint32_t(reinterpret_cast<std::uintptr_t>(position));
    return run.lookup[(address * 2654435761u) >> (32 - lookupBits)];
}

bool roomFor(int moreVertices, int moreIndices)
{
    return run.vertices + moreVertices <= run.vertexLimit && run.indices + moreIndices <= indexCapacity;
}

// The index of the vertex packed at the run's first free place: a new one stays there, one the
// run holds already is named by its index and its place is left to the next.
Index indexOfFresh(const GLfloat* position)
{
    float* fresh = run.floats + run.vertices * run.floatsPerVertex;
    Lookup& found = lookupFor(position);
    if (found.position == position && found.index < run.vertices &&
        sameVertex(run.floats + found.index * run.floatsPerVertex, fresh))
        return found.index;
    found = {position, Index(run.vertices)};
    return Index(run.vertices++);
}

Index indexOf(const GLfloat* position)
{
    pack(position, run.floats + run.vertices * run.floatsPerVertex);
    return indexOfFresh(position);
}

void append(Index index)
{
    run.order[run.indices++] = index;
}

void startRun()
{
    run.units = run.givenUnits;
    run.floatsPerVertex = layoutFloats(run.units);
    run.vertexLimit = std::min(floatCapacity / run.floatsPerVertex, 0xffff);
}

} // namespace

// Draws the run gathered so far, if any, as one strip from vertex arrays.
extern "C" EMSCRIPTEN_KEEPALIVE void vellmarDrawGatheredStrips()
{
    const int indices = run.indices;
    const int vertices = run.vertices;
    if (indices == 0)
        return;
    run.indices = 0; // first: the calls below come back here, and must find nothing to draw
    run.vertices = 0;
    const GLsizei stride = GLsizei(run.floatsPerVertex * sizeof(float));
    const float* at = run.floats;
    for (int unit = 0; unit < unitCount; ++unit) {
        if (run.units & (1u << unit)) {
            glClientActiveTexture(firstUnit + GLenum(unit));
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(coordinateFloats, GL_FLOAT, stride, at);
            at += coordinateFloats;
        }
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(positionFloats, GL_FLOAT, stride, at);
    glDrawRangeElements(GL_TRIANGLE_STRIP, 0, GLuint(vertices - 1), indices, GL_UNSIGNED_SHORT, run.order);
    glDisableClientState(GL_VERTEX_ARRAY);
    for (int unit = 0; unit < unitCount; ++unit) {
        if (run.units & (1u << unit)) {
            glClientActiveTexture(firstUnit + GLenum(unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(firstUnit); // the demo never changes it
}

namespace {

// The strip's first vertex: the run goes on if the layout is the same and there is room, joined
// to the strip before; otherwise it is drawn and a new one starts.
void startStrip(const GLfloat* position)
{
    const int repeats = run.indices % 2 == 0 ? 1 : 2; // of the run's last vertex
    if (run.indices > 0 && (run.givenUnits != run.units || !roomFor(1, repeats + 2)))
        vellmarDrawGatheredStrips();
    if (run.indices == 0)
        startRun();
    const Index first = indexOf(position);
    if (run.indices > 0) {
        const Index last = run.order[run.indices - 1];
        for (int i = 0; i < repeats; ++i)
            append(last);
        append(first);
    }
    append(first);
}

// A strip that outgrows the run goes on in a new one from its last two vertices; when its next
// triangle has an odd place in the strip, a repeated vertex puts it at an odd place again.
void continueStripInNewRun()
{
    const int kept = run.stripVertices < 2 ? run.stripVertices : 2;
    float last[2][largestVertex];
    for (int i = 0; i < kept; ++i) {
        const Index index = run.order[run.indices - kept + i];
        std::memcpy(last[i], run.floats + index * run.floatsPerVertex, sizeof(float) * std::size_t(run.floatsPerVertex));
    }
    vellmarDrawGatheredStrips();
    const bool oddNext = kept == 2 && run.stripVertices % 2 != 0;
    for (int i = 0; i < kept; ++i) {
        std::memcpy(run.floats + run.vertices * run.floatsPerVertex, last[i],
                    sizeof(float) * std::size_t(run.floatsPerVertex));
        const Index index = indexOfFresh(nullptr);
        append(index);
        if (i == 0 && oddNext)
            append(index);
    }
}

// Any vertex in a strip but the plain case glVertex3fv handles itself.
[[gnu::noinline]] void addVertex(const GLfloat* position)
{
    if (run.stripVertices == 0) {
        startStrip(position);
    } else {
        if (!roomFor(1, 1))
            continueStripInNewRun();
        append(indexOf(position));
    }
    ++run.stripVertices;
}

} // namespace

extern "C" {

void glBegin(GLenum mode)
{
    if (mode != GL_TRIANGLE_STRIP || !gathering()) {
        vellmarEmulatedBegin(mode);
        return;
    }
    run.inStrip = true;
    run.givenUnits = 0;
    run.stripVertices = 0;
}

void glEnd()
{
    if (!run.inStrip) {
        vellmarEmulatedEnd();
        return;
    }
    run.inStrip = false;
    run.stripVertices = 0; // a strip's vertices are only counted inside it
}

// Coordinates given after a strip's first vertex for a unit its layout lacks are left out.
void vellmarMultiTexCoord2fv(GLenum unit, const GLfloat* coordinates)
{
    const int index = int(unit - firstUnit);
    if (!run.inStrip || index < 0 || index >= unitCount) {
        vellmarEmulatedMultiTexCoord2fv(unit, coordinates);
        return;
    }
    std::memcpy(run.coordinates[index], coordinates, sizeof run.coordinates[index]);
    if (run.stripVertices == 0)
        run.givenUnits |= 1u << index;
}

void glTexCoord2fv(const GLfloat* coordinates)
{
    if (!run.inStrip) {
        vellmarEmulatedTexCoord2fv(coordinates);
        return;
    }
    vellmarMultiTexCoord2fv(firstUnit, coordinates);
}

void glVertex3fv(const GLfloat* position)
{
    // The plain case, nearly every vertex: inside a strip begun already, with room in the run.
    if (run.stripVertices > 0 && run.vertices < run.vertexLimit && run.indices < indexCapacity) {
        append(indexOf(position));
        ++run.stripVertices;
        return;
    }
    if (!run.inStrip) {
        vellmarEmulatedVertex3fv(position);
        return;
    }
    addVertex(position);
}

} // extern "C"
