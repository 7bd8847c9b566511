// The fixed allocator thresholds, seen through glibc's own statistics: a program of its own,
// since they hold for the whole process.
#include "platform/allocatorSettings.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

namespace {

// Far above glibc's adaptive thresholds at start-up, below the fixed ones.
constexpr std::size_t blockSize = 4 * 1024 * 1024; // bytes

// Keeps the compiler from dropping a malloc whose block is only freed.
void* volatile keptBlock = nullptr;

// Under the adaptive thresholds a block this size gets a mapping of its own and goes back to
// the kernel when freed, as Mesa's vertex buffers did every frame; fixed, it stays in the heap.
TEST(AllocatorSettings, LargeBlocksStayInTheHeap)
{
    if (!vellmar::fixAllocatorThresholds())
        GTEST_SKIP() << "glibc's allocator is not the one in use (a sanitizer's, say)";
    const struct mallinfo2 before = mallinfo2();
    keptBlock = std::malloc(blockSize);
    ASSERT_NE(keptBlock, nullptr);
    const struct mallinfo2 holding = mallinfo2();
    EXPECT_EQ(holding.hblks, before.hblks) << "the block has a mapping of its own";
    EXPECT_GE(holding.uordblks, before.uordblks + blockSize) << "the heap does not hold the block";
    std::free(keptBlock);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, holding.arena) << "the freed block went back to the kernel";
}

} // namespace
