// Every table stb could read starts after a 0xFF 0xC4 pair, so each such place in a JPEG is
// checked, wherever it lies.
#include "maps/jpegTables.h"

#include <cstddef>

namespace vellmar::maps {

namespace {

constexpr std::size_t jpegMaximumCodes = 256;
constexpr unsigned char jpegMarker = 0xFF;
constexpr unsigned char jpegStartOfImage = 0xD8;
constexpr unsigned char jpegHuffmanTables = 0xC4;
constexpr std::size_t jpegTableHeader = 17; // class and number, then 16 code counts

} // namespace

bool huffmanTablesFit(std::span<const unsigned char> bytes)
{
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == jpegMarker)
        ++start;
    if (start == 0 || start >= bytes.size() || bytes[start] != jpegStartOfImage)
        return true; // not a JPEG to stb
    // stb reads zeros past the end of the file.
    const auto at = [bytes](std::size_t i) -> std::size_t { return i < bytes.size() ? bytes[i] : 0; };
    for (std::size_t marker = 0; marker + 1 < bytes.size(); ++marker) {
        if (bytes[marker] != jpegMarker || bytes[marker + 1] != jpegHuffmanTables)
            continue;
        std::size_t p = marker + 2;
        long long left = (long long)(at(p) << 8 | at(p + 1)) - 2;
        p += 2;
        while (left > 0 && p < bytes.size()) {
            std::size_t codes = 0;
            for (std::size_t i = 1; i < jpegTableHeader; ++i)
                codes += at(p + i);
            if (codes > jpegMaximumCodes)
                return false;
            p += jpegTableHeader + codes;
            left -= (long long)(jpegTableHeader + codes);
        }
    }
    return true;
}

} // namespace vellmar::maps
