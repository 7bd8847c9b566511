// What a render leaves on disk, read back for the tests: PNG frames as RGB, whole files as
// bytes, the names in a directory, and what kind of thing a path names with which mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellmar::support {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // top row first
};

// An empty picture when the file cannot be read as a PNG.
Picture readPng(const std::filesystem::path& path);

std::string fileBytes(const std::filesystem::path& path);

// Sorted; empty when there is no such directory.
std::vector<std::string> fileNames(const std::filesystem::path& directory);

// The type bits of what is at path, not following a link; 0 when nothing is there.
mode_t kindAt(const std::filesystem::path& path);
// The permission bits of the file path leads to; 0 when there is none.
mode_t modeOf(const std::filesystem::path& path);

} // namespace vellmar::support
