// The frame allocates nothing: every heap allocation made while frames run is counted, in a
// program of its own since it replaces the allocation functions of the whole process.
//
// Who allocated is told apart like this. Our code allocates with C++ operator new (replaced
// here); the first frame of the call stack outside the C++ runtime says whose code asked: our
// program's own image, or a shared library. Mesa, a C library, allocates inside some GL calls
// with malloc and its kin (and LLVM, inside Mesa, with operator new from its own library):
// those are Mesa's business and only reported. In the sanitizer build malloc belongs to the
// sanitizer, whose hook does not say who called: those allocations are counted, unattributed.
// The frame without GL must make no allocation of any kind, from anyone.
#include "frame/frame.h"
#include "frame/frameClock.h"
#include "frame/rateMeter.h"
#include "support/glFixture.h"
#include "support/instrumented.h"
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>


#ifdef VELLMAR_INSTRUMENTED
#include <sanitizer/allocator_interface.h>
#endif

namespace {

constexpr int maximumOrigins = 32;  // distinct libraries remembered for the report
constexpr int stackDepth = 16;      // frames looked at to find who asked
constexpr const char* cxxRuntime = "libstdc++";
// Mangled names in namespaces std and __gnu_cxx.
constexpr const char* cxxRuntimeSymbols[] = {"_ZSt", "_ZNSt", "_ZNKSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx"};

struct Origin {
    std::atomic<const char*> library{nullptr}; // path as the dynamic loader knows it
    std::atomic<long> count{0};
};

// Counts while enabled, from every thread; no allocation of its own.
class AllocationLedger {
public:
    void start()
    {
        ours = 0;
        theirs = 0;
        unattributed = 0;
        for (Origin& origin : origins) {
            origin.library = nullptr;
            origin.count = 0;
        }
        enabled = true;
    }
    void stop() { enabled = false; }
    bool counting() const { return enabled.load(std::memory_order_relaxed); }

    void countOurs() { ++ours; }
    void countTheirs(const char* library)
    {
        ++theirs;
        for (Origin& origin : origins) {
            const char* expected = nullptr;
            if (origin.library.compare_exchange_strong(expected, library) || expected == library) {
                ++origin.count;
                return;
            }
        }
    }
    void countUnattributed() { ++unattributed; }

    long ourAllocations() const { return ours; }
    long allAllocations() const { return ours + theirs + unattributed; }
    void report(const char* what) const
    {
        std::printf("%s: %ld allocations by our code, %ld by libraries, %ld by C allocation functions not "
                    "traced to a caller\n",
                    what, ours.load(), theirs.load(), unattributed.load());
        for (const Origin& origin : origins)
            if (const char* library = origin.library.load())
                std::printf("  %6ld  %s\n", origin.count.load(), library);
    }

private:
    std::atomic<bool> enabled{false};
    std::atomic<long> ours{0};
    std::atomic<long> theirs{0};
    std::atomic<long> unattributed{0};
    Origin origins[maximumOrigins];
};

AllocationLedger ledger;
thread_local bool insideLedger = false; // the ledger's own work may allocate (the unwinder's first use)

const void* programBase()
{
    static const void* base = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<const void*>(&programBase), &info);
        return info.dli_fbase;
    }();
    return base;
}

// libstdc++ itself, or its templates instantiated in our program: with the program's symbols
// exported, libraries call those copies too, so they speak for whoever called them.
bool partOfCxxRuntime(const Dl_info& frame)
{
    if (std::strstr(frame.dli_fname, cxxRuntime) != nullptr)
        return true;
    if (frame.dli_sname == nullptr)
        return false;
    for (const char* prefix : cxxRuntimeSymbols)
        if (std::strncmp(frame.dli_sname, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

// The caller of operator new, or when that is the C++ runtime (which also allocates on behalf
// of its callers) the first frame further out that is not, names whose code asked.
void attribute(const void* caller)
{
    void* frames[stackDepth];
    const int depth = backtrace(frames, stackDepth);
    int first = 0;
    while (first < depth && frames[first] != caller)
        ++first;
    int last = depth;
    if (first == depth) { // the unwinder lost the way: the caller alone decides
        frames[0] = const_cast<void*>(caller);
        first = 0;
        last = 1;
    }
    for (int i = first; i < last; ++i) {
        Dl_info info{};
        if (dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr)
            break;
        if (partOfCxxRuntime(info))
            continue;
        if (info.dli_fbase == programBase())
            ledger.countOurs();
        else
            ledger.countTheirs(info.dli_fname);
        return;
    }
    ledger.countUnattributed();
}

void noteOperatorNew(const void* caller)
{
    if (!ledger.counting() || insideLedger)
        return;
    insideLedger = true;
    attribute(caller);
    insideLedger = false;
}

// Called for malloc and its kin; operator new's own call to malloc is already counted.
void noteCAllocation(const void* caller)
{
    if (!ledger.counting() || insideLedger)
        return;
    insideLedger = true;
    Dl_info info{};
    if (caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr) {
        if (info.dli_fbase == programBase())
            ledger.countOurs();
        else
            ledger.countTheirs(info.dli_fname);
    } else {
        ledger.countUnattributed();
    }
    insideLedger = false;
}

void* allocateForNew(std::size_t size, bool mayThrow, const void* caller)
{
    noteOperatorNew(caller);
    const bool wasInside = insideLedger;
    insideLedger = true;
    void* memory = std::malloc(size == 0 ? 1 : size);
    insideLedger = wasInside;
    if (memory == nullptr && mayThrow)
        throw std::bad_alloc();
    return memory;
}

void* allocateAlignedForNew(std::size_t size, std::align_val_t alignment, bool mayThrow, const void* caller)
{
    noteOperatorNew(caller);
    const bool wasInside = insideLedger;
    insideLedger = true;
    void* memory = nullptr;
    if (posix_memalign(&memory, std::max(std::size_t(alignment), sizeof(void*)), size == 0 ? 1 : size) != 0)
        memory = nullptr;
    insideLedger = wasInside;
    if (memory == nullptr && mayThrow)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void* operator new(std::size_t size) { return allocateForNew(size, true, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocateForNew(size, true, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateForNew(size, false, __builtin_return_address(0)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateForNew(size, false, __builtin_return_address(0)); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedForNew(size, alignment, true, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedForNew(size, alignment, true, __builtin_return_address(0));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

#ifdef VELLMAR_INSTRUMENTED
// The sanitizer owns malloc; it tells of every allocation through its hook, without the caller.
namespace {
void onSanitizerMalloc(const volatile void*, std::size_t) { noteCAllocation(nullptr); }
void onSanitizerFree(const volatile void*) {}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, onSanitizerFree);
} // namespace
#else
// glibc lets a program replace malloc and its kin; these count, then hand over to glibc's own.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    return __libc_realloc(memory, size);
}
void free(void* memory) noexcept { __libc_free(memory); }
void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
{
    noteCAllocation(__builtin_return_address(0));
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *memory = __libc_memalign(alignment, size);
    return *memory == nullptr ? ENOMEM : 0;
}
}
#endif

namespace vellmar {
namespace {

constexpr int framesCounted = 300;
constexpr int warmUpFrames = 3; // Mesa builds its shader variants in the first draws

// The first call of the unwinder loads it, which allocates: done once before any counting.
void prepareUnwinder()
{
    void* frames[1];
    backtrace(frames, 1);
    programBase();
}

// Input that takes every branch of the frame: drags in front and behind, none, far outside, in
// the demo's view and the cover view, with rain and without.
FrameState stateForFrame(int frame)
{
    FrameState state;
    state.leftDrag = frame % 3 != 0;
    state.pokeX = frame % 7 == 0 ? -1.0e9f : -0.003f * float(frame % 300);
    state.pokeY = 0.004f * float(frame % 250);
    state.rotationAngle = float(frame * 37 % 1000) - 500.0f;
    state.viewFit = frame % 5 < 2 ? ViewFit::cover : ViewFit::demo;
    state.rain = startRain(frame % 4 == 0 ? 500.0 : 0.0, std::uint32_t(frame));
    return state;
}

TEST(FrameAllocation, WaterFramesAllocateNothingAtAll)
{
    prepareUnwinder();
    for (const std::int32_t level : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mesh level " << level);
        const auto surface = std::make_unique<WaterSurface>(level, WithoutGraphics{});
        ledger.start();
        for (int frame = 0; frame < framesCounted; ++frame) {
            FrameState state = stateForFrame(frame);
            advanceWater(*surface, state);
        }
        ledger.stop();
        EXPECT_EQ(ledger.allAllocations(), 0);
        if (ledger.allAllocations() != 0)
            ledger.report("advanceWater");
    }
}

// With a fixed rate: the clock, the frames of several steps, the rate meter and the readout's line.
TEST(FrameAllocation, ClockedFramesAllocateNothingAtAll)
{
    prepareUnwinder();
    constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
    const auto surface = std::make_unique<WaterSurface>(2, WithoutGraphics{});
    FrameClock clock(60.0, nanosecondsPerSecond);
    RateMeter meter;
    meter.ticksPerSecond = nanosecondsPerSecond;
    char line[64];
    ledger.start();
    for (int frame = 0; frame < framesCounted; ++frame) {
        FrameState state = stateForFrame(frame);
        const std::int64_t elapsed = (frame % 40 + 1) * nanosecondsPerSecond / 1000; // 1 to 40 ms
        const int steps = clock.stepsFor(elapsed);
        stepWaterSteps(*surface, state, steps);
        surface->updateMesh();
        meter.count(elapsed, steps);
        formatReadout(line, sizeof line, meter, true);
    }
    ledger.stop();
    EXPECT_EQ(ledger.allAllocations(), 0);
    if (ledger.allAllocations() != 0)
        ledger.report("stepWaterSteps and updateMesh");
}

class DrawnFrameAllocation : public support::GlTest {};

TEST_F(DrawnFrameAllocation, DrawnFramesAllocateNothingOfOurs)
{
    prepareUnwinder();
    support::TemporaryDirectory noImages; // missing images give black textures, which draw all the same
    struct Case {
        std::int32_t level;
        bool onePass;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {0, false}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mesh level " << c.level << (c.onePass ? ", one pass" : ", two passes"));
        const auto surface = std::make_unique<WaterSurface>(c.level, noImages.path().c_str(), PassRequest::asTheBoardAllows);
        if (!c.onePass)
            surface->multitexture = 0;
        for (int frame = 0; frame < warmUpFrames; ++frame) {
            FrameState state = stateForFrame(frame);
            runFrame(*surface, state);
        }
        ledger.start();
        for (int frame = 0; frame < framesCounted; ++frame) {
            FrameState state = stateForFrame(frame);
            runFrame(*surface, state);
        }
        ledger.stop();
        EXPECT_EQ(ledger.ourAllocations(), 0);
        ledger.report("runFrame");
    }
}

} // namespace
} // namespace vellmar
