// Whether memory of a size can still be had, asked before a library that would not survive its
// lack allocates it (Mesa's software driver crashes; an encoder reports a generic error).
#pragma once

#include <cstddef>

namespace vellmar {

// A mapping of bytes made and given back at once, never touched, so it costs nothing where it
// fits; under an address-space limit (ulimit -v) or the kernel's strict accounting it fails as
// an allocation of that size would.
bool memoryAvailable(std::size_t bytes);

} // namespace vellmar
