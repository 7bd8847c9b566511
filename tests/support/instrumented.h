// VELLMAR_INSTRUMENTED is defined in a build with AddressSanitizer, where tests that count
// allocations or run long must know that the allocator and the speed are not the plain ones.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELLMAR_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLMAR_INSTRUMENTED 1
#endif
#endif
