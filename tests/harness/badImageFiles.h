// Broken images: the ways a map1.dat or a map2.dat can be wrong on disk, each with the lines the
// demo's loader prints for it and the reason vellmar-render gives for refusing it. The demo and
// vellmar-render are both run over this one table.
#pragma once

#include "support/scratchDirectory.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vellmar::x11 {

inline const std::string openErrorLine = "error opening tex file";
inline const std::string readErrorLine = "read error";

// One of the two image files and the size the loader reads of it.
struct MapImage {
    const char* name;   // "Floor" or "Sky", for test names
    const char* fileName;
    int side;           // pixels, square
    int bytesPerPixel;

    std::size_t pixelBytes() const { return std::size_t(side) * std::size_t(side) * std::size_t(bytesPerPixel); }
};
inline constexpr MapImage floorImage = {"Floor", "map1.dat", 1024, 3};
inline constexpr MapImage skyImage = {"Sky", "map2.dat", 256, 4};

struct BadFloor {
    const char* name;
    // Makes the entry at path (it does not exist yet) for that image; false when it cannot.
    bool (*make)(const std::filesystem::path& path, const MapImage& image);
    // The loader's lines for it, in order, as regular expressions in which "{file}" stands for the
    // file's name and "{needed}" for the pixel bytes the image needs.
    std::vector<std::string> messages;
    // Why vellmar-render refuses the maps folder holding it, after "--maps DIR: ", as a regular
    // expression like the messages; empty when the map is read whole and drawn.
    std::string refusal;
    bool regularFile;                  // false: not a file at all, which vellmar-render refuses however asked
    bool unreadable;                   // permission bits forbid reading: they do not stop root
    bool oversized;                    // far longer than the loader needs: only its head may be read
    const char* onlyFor = nullptr;     // the one image's file name the case is made for; both when null
};

const std::vector<BadFloor>& badFloors();

// A bad file in the place of one of the two images; the other one is good.
struct BadImageCase {
    MapImage image;
    BadFloor bad;
};
// Every bad kind for each image it is made for.
std::vector<BadImageCase> badImageCases();

// Names the case in test names and messages.
inline void PrintTo(const BadImageCase& badCase, std::ostream* stream)
{
    *stream << badCase.image.name << "_" << badCase.bad.name;
}
inline std::string caseName(const BadImageCase& badCase)
{
    return std::string(badCase.image.name) + "_" + badCase.bad.name;
}

// The pattern with "{file}" and "{needed}" filled in for the case.
std::string expandPattern(std::string pattern, const BadImageCase& badCase);

// Whether the loader's lines in output (the lines naming an image file, and the two plain
// ones) are those the case expects; on a mismatch, explanation says what differs.
bool loaderLinesMatch(const std::vector<std::string>& outputLines, const BadImageCase& badCase,
                      std::string& explanation);

// The length of the oversized floor's tail, past the pixels the loader reads.
inline constexpr std::uintmax_t oversizedTailBytes = std::uintmax_t(100) << 20;
// The zeros a gzip bomb inflates to past the pixels; its file is about a thousandth of that.
inline constexpr std::uint64_t bombTailBytes = std::uint64_t(16) << 30;

// A good floor with the same pixels as the head of the oversized one, so that the two can be
// read, and measured, side by side.
bool writeComparisonFloor(const std::filesystem::path& path, const MapImage& image);

// A private temporary directory where each case gets a maps directory of its own: the test's good
// maps with one of them replaced, all open to an unprivileged user (the unreadable case runs as one).
class BadFloorScratch {
public:
    const std::filesystem::path& path() const { return directory.path(); }
    // A directory holding a good pair of maps but for image, which make writes.
    std::filesystem::path mapsWith(const char* name, const MapImage& image,
                                   bool (*make)(const std::filesystem::path&, const MapImage&));

private:
    vellmar::support::TemporaryDirectory directory{"vellmar-bad-floor"};
};

} // namespace vellmar::x11
