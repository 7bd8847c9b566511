// Saves a frame read from the offscreen colour buffer as an opaque PNG, top row first, into
// numbered files. Each file is written whole or not at all: into a hidden temporary file beside
// it, renamed once every byte is written and the file closed. The pixel buffer and the names are
// allocated once, before the first frame.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vellmar {

class FrameSaver {
public:
    FrameSaver(int width, int height, const std::string& directory);

    // Writes rgba (rows bottom first, as the GL reads them) as directory/frame-NNNNN.png; false,
    // with nothing left of that file, when it cannot be written: failure() then names the file and
    // the system's reason.
    bool save(int frame, const std::uint8_t* rgba);
    const std::string& failure() const { return failureText; }

private:
    bool fail(const char* path, int reason);

    int width;
    int height;
    std::string directory;
    std::unique_ptr<std::uint8_t[]> rgb; // rows as the GL reads them; stb flips them on writing
    std::unique_ptr<char[]> path;        // the frame's file
    std::unique_ptr<char[]> temporary;   // its hidden twin while it is written
    std::size_t pathCapacity = 0;
    mode_t fileMode = 0;                 // what any new file gets under the process's umask
    std::string failureText;
};

} // namespace vellmar
