// stb's resizer for vellmar-maps on Windows, compiled from Debian's header: natively it comes from
// Debian's libstb, which has no Windows build. The decoders are pictureDecoder.cpp's.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
