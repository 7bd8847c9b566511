// Broken floor images: the ways a map1.dat can be wrong on disk, each with the line the loader
// prints for it. The demo and vellmar-render are both run over this one table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vellmar::x11 {

inline const std::string openErrorLine = "error opening tex file";
inline const std::string readErrorLine = "read error";

struct BadFloor {
    const char* name;
    // Makes the entry at path (it does not exist yet); false when it cannot.
    bool (*make)(const std::filesystem::path& path);
    std::vector<std::string> messages; // the loader's lines for it, in order
    bool regularFile;                  // false: not a file at all, which vellmar-render refuses up front
    bool unreadable;                   // permission bits forbid reading: they do not stop root
    bool oversized;                    // far longer than the loader needs: only its head may be read
};

const std::vector<BadFloor>& badFloors();

// Names the case in test names and messages.
inline void PrintTo(const BadFloor& floor, std::ostream* stream)
{
    *stream << floor.name;
}

// The length of the oversized floor's tail, past the pixels the loader reads.
inline constexpr std::uintmax_t oversizedTailBytes = std::uintmax_t(100) << 20;

// A good floor with the same pixels as the head of the oversized one, so that the two can be
// read, and measured, side by side.
bool writeComparisonFloor(const std::filesystem::path& path);

// A private temporary directory where each case gets a maps directory of its own: the test's good
// sky beside a floor, all open to an unprivileged user (the unreadable case runs as one).
class BadFloorScratch {
public:
    BadFloorScratch();  // fails the running test when the directory cannot be made
    ~BadFloorScratch(); // removes everything made here
    BadFloorScratch(const BadFloorScratch&) = delete;
    BadFloorScratch& operator=(const BadFloorScratch&) = delete;

    const std::filesystem::path& path() const { return directory; }
    std::filesystem::path mapsWith(const char* name, bool (*makeFloor)(const std::filesystem::path&));

private:
    std::filesystem::path directory;
};

} // namespace vellmar::x11
