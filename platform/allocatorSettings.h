// glibc's allocator held to fixed thresholds at start-up, so the GL's per-draw buffers stay in
// the heap instead of going back to the kernel every frame.
#pragma once

namespace vellmar {

// Fixes glibc's mmap and trim thresholds; false when glibc refuses (a sanitizer's allocator,
// say), which costs speed only; on Windows, whose heap has no such thresholds, always false.
// Call before the GL allocates anything.
bool fixAllocatorThresholds();

} // namespace vellmar
