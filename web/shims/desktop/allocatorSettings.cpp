// The page's allocator has no thresholds to fix: WebAssembly memory is never handed back, so the
// GL's per-draw buffers cannot turn into page faults as they do under glibc.
#include "platform/allocatorSettings.h"

namespace vellmar {

bool fixAllocatorThresholds()
{
    return true;
}

} // namespace vellmar
