// A million frames of the water under a repeatable storm of input: drags far outside the window,
// windows of size 0, view angles far past a full turn, pokes of the most extreme depths. Every
// frame's vertex arrays must hold only finite numbers, and the run must end where it always did.
#include "frame/frame.h"
#include "frame/pointer.h"
#include "mesh/meshGrid.h"

#include "support/instrumented.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>


namespace vellmar {
namespace {

// With the sanitizers the water runs about six times slower and the whole run would take well
// over ten minutes, so it stops at the first tenth; the checksums it passes on the way are the
// plain build's.
#ifdef VELLMAR_INSTRUMENTED
constexpr int soakFrames = 100'000;
#else
constexpr int soakFrames = 1'000'000;
#endif
constexpr int checksumInterval = 1000; // frames between two folds of the whole state into the checksum
constexpr std::uint64_t seed = 0x5eed'0f'7a7e5ull;

constexpr float floatMax = std::numeric_limits<float>::max();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

// splitmix64: a fixed, fully specified sequence, the same with every compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    bool oneIn(unsigned n) { return next() % n == 0; }
    int below(int n) { return int(next() % unsigned(n)); }
    template <typename T, std::size_t N>
    T pick(const T (&values)[N]) { return values[next() % N]; }
    // Uniform in [low, high), from the top 24 bits so that every value is exact in a float.
    float between(float low, float high) { return low + (high - low) * float(next() >> 40) / float(1 << 24); }
    std::int32_t anyInt32() { return std::int32_t(std::uint32_t(next())); }

private:
    std::uint64_t state;
};

constexpr int windowSizes[] = {0, 0, 1, 2, 480, 640, 768, 1024, 4096, intMax};
constexpr int pointerExtremes[] = {intMin, intMin + 1, -1'000'000'000, -70'000, -1, 0, 1, 70'000, intMax};
// The turns that decide front or back, and angles many turns away in either direction.
constexpr float angles[] = {0.0f,    90.0f,   90.99f,   91.0f,    180.0f,  269.99f,  270.0f,    360.0f,   -90.5f,
                            -91.0f,  451.0f,  3690.0f,  -3690.0f, 1.0e7f,  -1.0e7f,  16777217.0f, 1.0e30f,
                            -1.0e30f, floatMax, -floatMax};
constexpr float pokePositions[] = {0.5f, 0.0f, 1.0f, -1.0e9f, 1.0e9f, 1.0e30f, -1.0e30f, floatMax, -floatMax,
                                   infinity, -infinity, notANumber, 1.0e-40f};
constexpr std::int32_t depths[] = {int32Min, int32Min + 1, -1, 0, 1, int32Max - 1, int32Max};
constexpr float orbitParameters[] = {0.0f, 1.0f, -3.0f, 1000.0f, 1.0e20f, -1.0e20f, floatMax, infinity, notANumber};
constexpr int buttons[] = {leftButton, leftButton, rightButton, 1, -1};

// The user and a misbehaving caller at once: before each frame a few of these, by chance.
class Storm {
public:
    explicit Storm(std::uint64_t seed) : random(seed) {}

    void beforeFrame(FrameState& state, WaterSurface& surface)
    {
        if (random.oneIn(64)) {
            state.windowWidth = random.oneIn(2) ? random.pick(windowSizes) : random.below(1 << 16);
            state.windowHeight = random.oneIn(2) ? random.pick(windowSizes) : random.below(1 << 16);
        }
        if (random.oneIn(40))
            applyMouseButton(state, random.pick(buttons));
        // Each draw in a statement of its own: the order of a call's arguments is unspecified,
        // and the run must be the same with every compiler.
        if (random.oneIn(3)) {
            const int x = pointerCoordinate(state.windowWidth);
            const int y = pointerCoordinate(state.windowHeight);
            applyMotion(state, x, y);
        }
        if (random.oneIn(150))
            applyPassiveMotion(state);

        // The idle handler's spin, then now and then a jump to an angle far away.
        state.rotationAngle = float(double(state.rotationAngle) + double(state.rotationStep));
        if (random.oneIn(16))
            state.rotationAngle = random.oneIn(2) ? random.pick(angles) : random.between(-1.0e6f, 1.0e6f);

        if (random.oneIn(8)) {
            const float row = pokePosition();
            const float column = pokePosition();
            surface.poke(row, column, depth());
        }
        if (random.oneIn(8)) {
            const float offset = orbitParameter();
            const float rowRate = orbitParameter();
            const float columnRate = orbitParameter();
            surface.pokeOrbit(offset, rowRate, columnRate, depth());
        }
    }

private:
    int pointerCoordinate(int windowSize)
    {
        if (random.oneIn(4))
            return random.pick(pointerExtremes);
        const int span = windowSize > 0 && windowSize < (1 << 20) ? windowSize : 1 << 20;
        return random.below(3 * span) - span; // mostly inside, a window's width to either side
    }
    float pokePosition() { return random.oneIn(3) ? random.pick(pokePositions) : random.between(-2.0f, 3.0f); }
    float orbitParameter() { return random.oneIn(3) ? random.pick(orbitParameters) : random.between(-2000.0f, 2000.0f); }
    std::int32_t depth() { return random.oneIn(2) ? random.pick(depths) : random.anyInt32(); }

    Random random;
};

// FNV-1a over 64-bit words.
std::uint64_t fold(std::uint64_t hash, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, std::min(sizeof word, size - i));
        hash = (hash ^ word) * 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t fold(std::uint64_t hash, const WaterSurface& s)
{
    hash = fold(hash, &s.phase, sizeof s.phase);
    hash = fold(hash, *s.olderHeight, sizeof(HeightField));
    hash = fold(hash, *s.newerHeight, sizeof(HeightField));
    hash = fold(hash, s.smoothHeight, sizeof s.smoothHeight);
    hash = fold(hash, s.position, sizeof s.position);
    hash = fold(hash, s.delta, sizeof s.delta);
    hash = fold(hash, s.normalSum, sizeof s.normalSum);
    hash = fold(hash, s.normal, sizeof s.normal);
    hash = fold(hash, s.baseUV, sizeof s.baseUV);
    hash = fold(hash, s.refractUV, sizeof s.refractUV);
    return fold(hash, s.envUV, sizeof s.envUV);
}

// Whether every float of the meshed rows and columns is finite: an infinite or NaN float has
// all exponent bits set, and only then does adding one to the exponent carry into the sign bit.
// Integer arithmetic, so the compiler can vectorise a check that runs on every frame.
template <int components>
bool allFinite(const float (&values)[meshArraySize][meshArraySize][components], int meshedSide)
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    constexpr std::uint32_t exponentOne = 0x00800000u;
    std::uint32_t carries = 0;
    for (int r = 0; r < meshedSide; ++r) {
        const float* row = values[r][0];
        for (int i = 0; i < meshedSide * components; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &row[i], sizeof bits);
            carries |= (bits & exponentBits) + exponentOne;
        }
    }
    return (carries & 0x80000000u) == 0;
}

// Names the first array the drawing reads that holds a value which is not a finite number, or none.
const char* nonFiniteDrawnArray(const WaterSurface& s)
{
    const int side = s.denseMesh ? meshArraySize : coarseVertices;
    if (!allFinite(s.position, side))
        return "position";
    if (!allFinite(s.normal, side))
        return "normal";
    if (!allFinite(s.refractUV, side))
        return "refractUV";
    if (!allFinite(s.envUV, side))
        return "envUV";
    return nullptr;
}

// The same for the arrays that only lead to those: slopes, sums and the fixed coordinates.
const char* nonFiniteInnerArray(const WaterSurface& s)
{
    const int side = s.denseMesh ? meshArraySize : coarseVertices;
    if (!allFinite(s.delta, side))
        return "delta";
    if (!allFinite(s.normalSum, side))
        return "normalSum";
    if (!allFinite(s.baseUV, side))
        return "baseUV";
    return nullptr;
}

struct Checkpoint {
    int frames;
    std::uint64_t checksum;
};

void soak(std::int32_t meshLevel, const Checkpoint (&checkpoints)[3])
{
    const auto surface = std::make_unique<WaterSurface>(meshLevel, WithoutGraphics{});
    FrameState state;
    Storm storm(seed);
    std::uint64_t checksum = 0xcbf29ce484222325ull;
    const Checkpoint* next = std::begin(checkpoints);
    for (int frame = 1; frame <= soakFrames; ++frame) {
        storm.beforeFrame(state, *surface);
        advanceWater(*surface, state);
        // The drawn arrays every frame; the others, whose numbers end up in those, with each
        // checksum: checking all of them every frame would double the time of the run.
        if (const char* array = nonFiniteDrawnArray(*surface))
            FAIL() << array << " holds a value that is not a finite number after frame " << frame;
        if (frame % checksumInterval == 0) {
            if (const char* array = nonFiniteInnerArray(*surface))
                FAIL() << array << " holds a value that is not a finite number after frame " << frame;
            checksum = fold(checksum, *surface);
        }
        if (next != std::end(checkpoints) && frame == next->frames) {
            EXPECT_EQ(checksum, next->checksum) << "after frame " << frame;
            ++next;
        }
    }
    EXPECT_NE(next, std::begin(checkpoints)) << "the run ended before its first checkpoint";
}

// Each checksum pins the whole history up to its frame: any change in the results shows here.
TEST(Soak, DenseLevelStaysFiniteAndRepeatable)
{
    soak(2, {{10'000, 13884865501687475749u},
             {100'000, 15411245759000616062u},
             {1'000'000, 2830384849526272311u}});
}

TEST(Soak, CoarseLevelStaysFiniteAndRepeatable)
{
    soak(1, {{10'000, 11401152716565992888u},
             {100'000, 8826574040348965926u},
             {1'000'000, 14329386921096187292u}});
}

} // namespace
} // namespace vellmar
