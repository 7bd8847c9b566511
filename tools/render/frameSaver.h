// Saves the offscreen colour buffer as an opaque PNG, top row first, into numbered files.
// Both pixel buffers and the file name are allocated once, before the first frame.
#pragma once

#include "render/offscreenContext.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vellmar {

class FrameSaver {
public:
    FrameSaver(const OffscreenContext& context, const std::string& directory);

    // Writes directory/frame-NNNNN.png; false when the file cannot be written.
    bool save(int frame);
    const char* lastPath() const { return path.get(); }

private:
    const OffscreenContext& context;
    std::string directory;
    std::unique_ptr<std::uint8_t[]> rgba; // as the GL reads it, bottom row first
    std::unique_ptr<std::uint8_t[]> rgb;  // as the PNG stores it, top row first
    std::unique_ptr<char[]> path;
    std::size_t pathCapacity = 0;
};

} // namespace vellmar
