// The page's two maps, made in the program by vellmar-maps' own generator instead of fetched:
// over a megabyte less to download. They are written uncompressed, in the file layout of
// vellmar-maps generate, since the demo's gzread reads a file without a gzip header as it stands;
// maps.test.mjs compares them with vellmar-maps generate's files. They are made a piece at a time
// (startPieces.js runs the pieces in short tasks before main, and times them), so the page's start
// is never one long task.
#include "maps/mapFile.h"
#include "maps/proceduralMaps.h"

#include <emscripten/emscripten.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using vellmar::maps::Image;

// Rows of a map painted, or written, in one piece: a small share of a task, whichever map it is.
constexpr int rowsPerPiece = 16;

// One map through its pieces: the painter set up, bands of rows painted, the file written band by
// band. A map file the page put there itself (its ?maps=) is kept.
template <class Painting>
class MapInMaking {
public:
    explicit MapInMaking(const char* fileName) : fileName(fileName) {}

    bool done() const { return finished; }

    void makePiece()
    {
        if (finished)
            return;
        if (!painting) {
            if (access(fileName, F_OK) == 0)
                finished = true;
            else
                painting = std::make_unique<Painting>();
        } else if (!painted) {
            painted = painting->paintRows(rowsPerPiece);
        } else if (file == nullptr) {
            startFile();
        } else {
            writeRows();
        }
    }

private:
    // The file takes its whole size at once, so that the page's file system does not copy it
    // again each time it grows.
    void startFile()
    {
        const Image& image = painting->image();
        const std::vector<std::uint8_t> header = vellmar::maps::mapHeader(image);
        file = std::fopen(fileName, "wb");
        if (file == nullptr) {
            finish(); // the demo then says it cannot open the file
            return;
        }
        std::fwrite(header.data(), 1, header.size(), file);
        std::fflush(file);
        ftruncate(fileno(file), off_t(header.size() + image.pixels.size()));
        band.resize(std::size_t(rowsPerPiece) * std::size_t(image.width) * std::size_t(image.bytesPerPixel));
    }

    void writeRows()
    {
        const Image& image = painting->image();
        const int rows = std::min(rowsPerPiece, image.height - writtenRows);
        const std::size_t size = std::size_t(rows) * std::size_t(image.width) * std::size_t(image.bytesPerPixel);
        vellmar::maps::putMapRows(image, writtenRows, rows, band.data());
        std::fwrite(band.data(), 1, size, file);
        writtenRows += rows;
        if (writtenRows == image.height)
            finish();
    }

    void finish()
    {
        if (file != nullptr)
            std::fclose(file);
        file = nullptr;
        painting.reset();
        band = {};
        finished = true;
    }

    const char* fileName;
    std::unique_ptr<Painting> painting;
    bool painted = false;
    std::FILE* file = nullptr;
    std::vector<std::uint8_t> band; // one band of rows in the file's order
    int writtenRows = 0;
    bool finished = false;
};

MapInMaking<vellmar::maps::FloorPainting> floorMap(vellmar::maps::floorFileName);
MapInMaking<vellmar::maps::SkyPainting> skyMap(vellmar::maps::skyFileName);

} // namespace

// One piece of the making; 1 while pieces remain. Runs after the page's preRun has written its
// own files.
extern "C" EMSCRIPTEN_KEEPALIVE int vellmarMakeMapPiece()
{
    if (!floorMap.done())
        floorMap.makePiece();
    else
        skyMap.makePiece();
    return floorMap.done() && skyMap.done() ? 0 : 1;
}
