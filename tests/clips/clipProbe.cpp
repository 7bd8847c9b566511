// vellmar-clip-probe CLIP [REFERENCE.png...]: what the tests' FFmpeg reader finds in a clip, for
// the page's tests, which run in Node. Prints "codec WIDTHxHEIGHT FRAMES frames", then for each
// reference picture the mean difference of the clip's first frame from it (meanDifference, in
// levels of 255). Fails when the clip has no frame or a reference cannot be read.
#include "clips/clipReader.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellmar-clip-probe CLIP [REFERENCE.png...]\n");
        return 2;
    }
    const vellmar::support::ClipContents clip = vellmar::support::readWithFfmpeg(argv[1]);
    if (clip.frames == 0 || clip.first.rgb.empty()) {
        std::fprintf(stderr, "vellmar-clip-probe: %s: no frame could be read\n", argv[1]);
        return EXIT_FAILURE;
    }
    std::printf("%s %dx%d %d frames\n", clip.codec.c_str(), clip.width, clip.height, clip.frames);
    for (int i = 2; i < argc; ++i) {
        const vellmar::support::Picture reference = vellmar::support::readPng(argv[i]);
        if (reference.rgb.empty()) {
            std::fprintf(stderr, "vellmar-clip-probe: cannot read %s\n", argv[i]);
            return EXIT_FAILURE;
        }
        std::printf("%.2f\n", vellmar::support::meanDifference(clip.first, reference));
    }
    return EXIT_SUCCESS;
}
