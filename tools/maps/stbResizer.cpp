// stb's decoder and resizer for vellmar-maps on Windows, compiled from Debian's headers: natively
// they come from Debian's libstb, which has no Windows build.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
