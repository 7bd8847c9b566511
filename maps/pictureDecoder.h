// The pictures vellmar-maps convert takes, read by stb's decoders of the formats it names and no
// others, with the converter's own limit on a side, so that stb refuses a larger picture before
// it allocates anything for it.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace vellmar::maps {

// The formats, as every message and the help name them.
inline constexpr const char* pictureFormats = "PNG, JPEG, GIF, BMP or TGA";

// What a picture file's header says.
struct PictureHeader {
    const char* format = nullptr; // "PNG", "JPEG", "GIF", "BMP" or "TGA"; null for none of them
    int width = 0;                // pixels, as the header states them; 0 where it does not tell
    int height = 0;
    bool hasAlpha = false;
    std::string refusal;          // why stb refuses the header, or empty when it takes it
};

PictureHeader readPictureHeader(std::span<const unsigned char> bytes);

struct PixelsFree {
    void operator()(unsigned char* pixels) const;
};

// Rows top row first, each pixel red, green, blue(, alpha).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, PixelsFree> pixels; // null when stb cannot decode the picture
    std::string failure;                               // stb's reason then
};

// The picture decoded to channels (3 or 4) a pixel.
DecodedPicture decodePicture(std::span<const unsigned char> bytes, int channels);

} // namespace vellmar::maps
