// Fixed allocator thresholds for every program that draws the water (docs/PERFORMANCE.md).
#include "platform/allocatorSettings.h"

#include <malloc.h>

namespace vellmar {

namespace {

// Mesa frees and reallocates its vertex buffers in every draw. glibc's adaptive thresholds then
// hand that memory back to the kernel, and it returns as about a thousand page faults a frame:
// half the dense frame's time. Thresholds this high keep it in the heap.
constexpr int mmapThreshold = 32 * 1024 * 1024; // bytes; the largest glibc accepts
constexpr int trimThreshold = 64 * 1024 * 1024; // bytes of free heap top kept rather than returned

} // namespace

bool fixAllocatorThresholds()
{
    return mallopt(M_MMAP_THRESHOLD, mmapThreshold) != 0 && mallopt(M_TRIM_THRESHOLD, trimThreshold) != 0;
}

} // namespace vellmar
