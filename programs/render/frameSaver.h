// Saves a frame read from the offscreen colour buffer as an opaque PNG, top row first, into
// numbered files, each written whole or not at all (files/wholeFile.h). The pixel buffer
// and the names are allocated once, before the first frame.
#pragma once

#include "files/wholeFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vellmar {

inline constexpr std::size_t frameNameCapacity = 16; // "frame-NNNNN.png" and its terminator

// The name of a frame's file: "frame-00012.png" for frame 12.
void nameFrameFile(int frame, char (&name)[frameNameCapacity]);

class FrameSaver {
public:
    FrameSaver(int width, int height, const std::string& directory);

    // Writes rgba (rows bottom first, as the GL reads them) as directory/frame-NNNNN.png; false,
    // with nothing left of that file, when it cannot be written: failure() then names the file and
    // the system's reason.
    bool save(int frame, const std::uint8_t* rgba);
    const std::string& failure() const { return failureText; }

private:
    bool fail(const char* path, const std::string& reason);

    int width;
    int height;
    std::string directory;
    std::unique_ptr<std::uint8_t[]> rgb; // rows as the GL reads them; stb flips them on writing
    std::unique_ptr<char[]> path;        // the frame's file
    std::size_t pathCapacity = 0;
    WholeFile file;                      // the frame's file while it is written
    std::string failureText;
};

} // namespace vellmar
