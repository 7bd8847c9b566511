// stb's image reader and resizer compiled into the fuzz target from Debian's headers, so that
// libFuzzer sees their branches and the sanitizers their memory accesses. Being defined in the
// program, these functions are the ones the converter calls, not those of the shared libstb.
// Larger pictures, up to the converter's own limit, only run the same loops for longer: tens of
// seconds each with the sanitizers, which stalls the fuzzer. Here stb refuses them itself (the
// converter's limit is tested with the real tool).
#define STBI_MAX_DIMENSIONS 1024
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
