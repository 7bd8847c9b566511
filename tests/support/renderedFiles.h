// What a render leaves on disk, read back for the tests: PNG frames as RGB, whole files as
// bytes, and the names in a directory.
#pragma once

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

} // namespace vellmar::support
