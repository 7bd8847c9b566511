// Reading back what a render wrote, with Debian's stb for the PNG files.
#include "support/renderedFiles.h"

#include <stb_image.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace vellmar::support {

// Reads a render's output into plain values that a test can compare; a failed read gives an empty
// picture, string or list, never an error.
Picture readPng(const std::filesystem::path& path)
{
    Picture picture;
    int channels = 0;
    // The unique_ptr frees the decoder's buffer even if the copy throws. The last argument forces
    // three bytes per pixel whatever the file holds.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3), stbi_image_free);
    if (pixels)
        picture.rgb.assign(pixels.get(), pixels.get() + std::size_t(picture.width) * std::size_t(picture.height) * 3);
    return picture;
}

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> fileNames(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    if (std::filesystem::is_directory(directory))
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t kindAt(const std::filesystem::path& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace vellmar::support
