// vellmar-clip-probe CLIP [FIRST.png]: what the tests' FFmpeg reader finds in a clip, for the
// page's tests, which run in Node: one line "codec WIDTHxHEIGHT FRAMES frames", and the first
// frame written as a PNG when a second path is given. Fails when the clip cannot be read.
#include "clips/clipReader.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: vellmar-clip-probe CLIP [FIRST.png]\n");
        return 2;
    }
    const vellmar::testing::ClipContents clip = vellmar::testing::readWithFfmpeg(argv[1]);
    if (clip.frames == 0 || clip.first.rgb.empty()) {
        std::fprintf(stderr, "vellmar-clip-probe: %s: no frame could be read\n", argv[1]);
        return EXIT_FAILURE;
    }
    std::printf("%s %dx%d %d frames\n", clip.codec.c_str(), clip.width, clip.height, clip.frames);
    if (argc == 3 && stbi_write_png(argv[2], clip.first.width, clip.first.height, 3, clip.first.rgb.data(),
                                    clip.first.width * 3) == 0) {
        std::fprintf(stderr, "vellmar-clip-probe: cannot write %s\n", argv[2]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
