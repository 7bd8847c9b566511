// What reading a map costs, measured inside the process, where nothing else runs: the bytes the
// reads took (/proc/self/io's rchar) and the most heap the loader held at once, over a floor far
// longer than needed and one that inflates without end, against a good floor of the same pixels.
// Both counts are the loader's own, so a busy machine cannot move them as it moves a process's
// resident memory. A program of its own: it replaces the allocation functions of its process.
#include "support/instrumented.h"
#include "water/waterSurface.h"
#include "harness/badImageFiles.h"
#include "harness/processChecks.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#ifdef VELLMAR_INSTRUMENTED
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The heap held by the whole process, counted while a measure runs, in the allocator's own block
// sizes: the same request always costs the same, so two reads that ask for the same blocks count
// the same. Only one thread runs while a measure does.
class HeapLedger {
public:
    void start()
    {
        live = 0;
        peak = 0;
        counting = true;
    }
    std::int64_t stop()
    {
        counting = false;
        return peak;
    }
    void allocated(std::size_t bytes)
    {
        if (!counting)
            return;
        live += std::int64_t(bytes);
        peak = std::max(peak.load(), live.load());
    }
    // A block made before the measure and freed in it makes live fall below zero: the peak is
    // what the measure itself added.
    void freed(std::size_t bytes)
    {
        if (counting)
            live -= std::int64_t(bytes);
    }

private:
    std::atomic<bool> counting{false};
    std::atomic<std::int64_t> live{0};
    std::atomic<std::int64_t> peak{0};
};

HeapLedger heap;

} // namespace

#ifdef VELLMAR_INSTRUMENTED
// The sanitizer owns malloc; its hooks see every block, the one freed before it is released.
namespace {
void onSanitizerMalloc(const volatile void*, std::size_t size) { heap.allocated(size); }
void onSanitizerFree(const volatile void* memory)
{
    heap.freed(__sanitizer_get_allocated_size(const_cast<const void*>(memory)));
}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, onSanitizerFree);
} // namespace
#else
// glibc lets a program replace malloc and its kin; these count, then hand over to glibc's own.
// C++'s operator new allocates through malloc, so it is counted too.
namespace {
void* counted(void* memory)
{
    if (memory != nullptr)
        heap.allocated(malloc_usable_size(memory));
    return memory;
}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size) noexcept { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void* realloc(void* memory, std::size_t size) noexcept
{
    const std::size_t before = memory != nullptr ? malloc_usable_size(memory) : 0;
    void* moved = __libc_realloc(memory, size);
    if (moved != nullptr || size == 0)
        heap.freed(before);
    return counted(moved);
}
void free(void* memory) noexcept
{
    if (memory != nullptr)
        heap.freed(malloc_usable_size(memory));
    __libc_free(memory);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = counted(__libc_memalign(alignment, size));
    if (block == nullptr)
        return ENOMEM;
    *memory = block;
    return 0;
}
}
#endif

namespace vellmar {
namespace {

namespace fs = std::filesystem;
using x11::floorImage;

// zlib reads its input in buffers of a few kilobytes: this is room for one more, far below the
// tail of the oversized floor or of the bomb's file.
constexpr std::uint64_t readAheadMargin = std::uint64_t(64) << 10;

struct Cost {
    ImageRead read;
    std::uint64_t bytesRead = 0;
    std::int64_t peakHeapBytes = 0; // the most the read held at once beyond what was there before
};

class ImageReadingCost : public testing::Test {
protected:
    // Reads the floor of the maps folder name that make writes, counting as it reads.
    Cost readFloor(const char* name, bool (*make)(const fs::path&, const x11::MapImage&))
    {
        const fs::path maps = scratch.mapsWith(name, floorImage, make);
        Cost cost;
        const auto before = x11::bytesRead(getpid());
        heap.start();
        cost.read = water->readImage(refractionSlot, maps.c_str(), refractionFileName);
        cost.peakHeapBytes = heap.stop();
        const auto after = x11::bytesRead(getpid());
        EXPECT_TRUE(before && after) << "no /proc/self/io";
        cost.bytesRead = before && after ? *after - *before : 0;
        return cost;
    }

    x11::BadFloorScratch scratch;
    std::unique_ptr<WaterSurface> water = std::make_unique<WaterSurface>(2, WithoutGraphics{});
};

// Each floor far longer than needed is read as far as one byte past its pixels, found to hold
// more, and costs what the good floor costs: the same heap, and the same bytes but for zlib's
// read-ahead, never the tail.
TEST_F(ImageReadingCost, OversizedFloorCostsWhatAGoodOneCosts)
{
    const Cost good = readFloor("good", x11::writeComparisonFloor);
    ASSERT_TRUE(good.read.whole()) << imageProblem(good.read);
    ASSERT_GT(good.bytesRead, 0u);
    ASSERT_GT(good.peakHeapBytes, 0) << "the allocation functions are not the counting ones";

    int measured = 0;
    for (const x11::BadFloor& floor : x11::badFloors()) {
        if (!floor.oversized)
            continue;
        SCOPED_TRACE(floor.name);
        ++measured;
        const Cost large = readFloor(floor.name, floor.make);
        EXPECT_EQ(large.read.delivered, int(floorImage.pixelBytes()));
        EXPECT_EQ(large.read.endResult, 1) << "the byte past the pixels should be there";
        EXPECT_GT(fs::file_size(scratch.path() / floor.name / floorImage.fileName),
                  fs::file_size(scratch.path() / "good" / floorImage.fileName) + 2 * readAheadMargin);
        EXPECT_LT(large.bytesRead, good.bytesRead + readAheadMargin)
            << "read " << large.bytesRead << " bytes, against " << good.bytesRead << " for the good floor";
        EXPECT_LE(large.peakHeapBytes, good.peakHeapBytes)
            << "held " << large.peakHeapBytes << " bytes of heap at once, against " << good.peakHeapBytes
            << " for the good floor";
    }
    EXPECT_GT(measured, 0) << "the table has no oversized floor";
}

} // namespace
} // namespace vellmar
