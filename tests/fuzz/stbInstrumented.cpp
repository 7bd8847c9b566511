// stb's resizer compiled into the fuzz target from Debian's header, so that libFuzzer sees its
// branches and the sanitizers its memory accesses: being defined in the program, these functions
// are the ones the converter calls, not those of the shared libstb. The decoders are the
// converter's own (maps/pictureDecoder.cpp), with the product's limits.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
