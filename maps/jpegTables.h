// A guard in front of Debian's stb_image (2.27), which writes past its Huffman tables when a JPEG
// table lists more than 256 codes (fixed upstream in 2.28): vellmar-maps convert and the page's
// header reader check a JPEG's bytes with it before stb reads them.
#pragma once

#include <span>

namespace vellmar::maps {

// False when the bytes are a JPEG to stb and a Huffman table in them lists more than 256 codes.
bool huffmanTablesFit(std::span<const unsigned char> bytes);

} // namespace vellmar::maps
