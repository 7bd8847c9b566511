// Saves a frame read from the offscreen colour buffer as an opaque PNG, top row first, into
// numbered files. The row buffer and the file name are allocated once, before the first frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vellmar {

class FrameSaver {
public:
    FrameSaver(int width, int height, const std::string& directory);

    // Writes rgba (rows bottom first, as the GL reads them) as directory/frame-NNNNN.png; false
    // when the file cannot be written.
    bool save(int frame, const std::uint8_t* rgba);
    const char* lastPath() const { return path.get(); }

private:
    int width;
    int height;
    std::string directory;
    std::unique_ptr<std::uint8_t[]> rgb;  // as the PNG stores it, top row first
    std::unique_ptr<char[]> path;
    std::size_t pathCapacity = 0;
};

} // namespace vellmar
