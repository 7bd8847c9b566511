// stb's image reader and resizer compiled into the fuzz target from Debian's headers, so that
// libFuzzer sees their branches and the sanitizers their memory accesses. Being defined in the
// program, these functions are the ones the converter calls, not those of the shared libstb.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
