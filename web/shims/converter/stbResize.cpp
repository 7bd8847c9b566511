// stb's resizer for the page's picture converter, compiled from Debian's header: natively it
// comes from libstb, which has no WebAssembly build. The decoder stays out: the browser decodes.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
