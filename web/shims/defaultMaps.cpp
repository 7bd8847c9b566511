// The page's two maps, made in the program by vellmar-maps' own generator instead of fetched:
// over a megabyte less to download. They are written uncompressed, in the file layout of
// vellmar-maps generate, since the demo's gzread reads a file without a gzip header as it stands;
// maps.test.mjs compares them with vellmar-maps generate's files. Module.mapsMilliseconds is how
// long the making took, for scripts/web bench.
#include "tools/maps/mapFile.h"
#include "tools/maps/proceduralMaps.h"

#include <emscripten/emscripten.h>

#include <unistd.h>

#include <cstdio>

namespace {

using vellmar::maps::Image;

// A map file the page put there itself (its ?maps=) is kept.
void writeUnlessPresent(const char* fileName, Image (*make)())
{
    if (access(fileName, F_OK) == 0)
        return;
    const std::vector<std::uint8_t> content = vellmar::maps::mapContent(make());
    std::FILE* file = std::fopen(fileName, "wb");
    if (file == nullptr)
        return; // the demo then says it cannot open the file
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

// Runs as the program loads: after the page's preRun has written its own files, before main.
[[gnu::constructor]] void makeDefaultMaps()
{
    const double start = emscripten_get_now();
    writeUnlessPresent(vellmar::maps::floorFileName, vellmar::maps::makeFloor);
    writeUnlessPresent(vellmar::maps::skyFileName, vellmar::maps::makeSky);
    EM_ASM({ Module['mapsMilliseconds'] = $0; }, emscripten_get_now() - start);
}

} // namespace
