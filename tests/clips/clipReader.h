// Clips read back through FFmpeg's own demuxers and decoders, for the tests of vellmar-render's
// clips and of the page's recordings: frame count, size, rate and the first picture.
#pragma once

#include "support/renderedFiles.h"

#include <filesystem>
#include <string>

namespace vellmar::support {

// What a reader of the clip finds in it.
struct ClipContents {
    std::string codec;
    int width = 0;
    int height = 0;
    double framesPerSecond = 0.0;
    int frames = 0;
    int loops = -1; // WebP only: 0 means for ever
    Picture first;
};

// .mp4 and .webm through libavformat's demuxer and libavcodec's decoder, every frame decoded.
// Empty contents when the file cannot be opened.
ClipContents readWithFfmpeg(const std::filesystem::path& path);

// An animated WebP, whose frames FFmpeg 5.1's demuxer cannot take, through libwebp's animation
// decoder: every frame, the loop count and the rate from the frames' end times.
ClipContents readAnimatedWebp(const std::filesystem::path& path);

// The mean absolute difference of the two pictures' 4 x 4 block averages over every channel, in
// levels of 255. Averaging blocks leaves out what lossy coding changes most, single edge pixels
// and the colour of half-resolution chroma, and keeps what a wrong picture would change: a flip,
// swapped channels, a wrong colour matrix, another frame.
double meanDifference(const Picture& a, const Picture& b);

} // namespace vellmar::support
