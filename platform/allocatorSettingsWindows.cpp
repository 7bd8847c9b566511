// The allocator at start-up on Windows: its heap has no thresholds like glibc's to fix, and keeps
// freed blocks for reuse by itself.
#include "platform/allocatorSettings.h"

namespace vellmar {

bool fixAllocatorThresholds()
{
    return false;
}

} // namespace vellmar
