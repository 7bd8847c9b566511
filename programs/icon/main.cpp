// vellmar-icon: run by the build, never installed. Writes the icon's drawn sizes as PNG files,
// its scalable version as SVG, and the pixels the demo puts on its window (_NET_WM_ICON) as a
// C++ source, all from one drawing (icon/iconDrawing.h).
//   vellmar-icon png SIZE FILE
//   vellmar-icon svg FILE
//   vellmar-icon window-icon FILE SIZE...
#include "icon/iconDrawing.h"

#include <stb_image_write.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace vellmar;

namespace {

constexpr int largestSize = 1024;

int fail(const std::string& text)
{
    std::fprintf(stderr, "vellmar-icon: %s\n", text.c_str());
    return EXIT_FAILURE;
}

bool parseSize(std::string_view text, int& size)
{
    const auto [stop, status] = std::from_chars(text.data(), text.data() + text.size(), size);
    return status == std::errc() && stop == text.data() + text.size() && size >= 1 && size <= largestSize;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return !file.fail();
}

bool writePng(const IconPicture& picture, const std::string& path)
{
    constexpr int channels = 4;
    std::vector<unsigned char> rgba;
    rgba.reserve(picture.argb.size() * channels);
    for (const std::uint32_t pixel : picture.argb)
        for (const int shift : {16, 8, 0, 24})
            rgba.push_back(static_cast<unsigned char>(pixel >> shift));
    return stbi_write_png(path.c_str(), picture.size, picture.size, channels, rgba.data(), picture.size * channels)
        != 0;
}

// _NET_WM_ICON's layout: for each size its width, its height, then its pixels as 0xAARRGGBB, each
// in a long, as Xlib takes 32-bit property data.
std::string windowIconSource(const std::vector<int>& sizes)
{
    std::string source = "// Made by vellmar-icon (programs/icon) during the build: the demo window's icon.\n"
                         "#include \"app/windowIcon.h\"\n\n"
                         "namespace vellmar {\n\n"
                         "const unsigned long windowIconData[] = {\n";
    std::size_t count = 0;
    char value[16];
    for (const int size : sizes) {
        const IconPicture picture = paintIcon(size);
        source += "    " + std::to_string(size) + ", " + std::to_string(size) + ",";
        count += 2;
        for (std::size_t i = 0; i < picture.argb.size(); ++i) {
            std::snprintf(value, sizeof value, "0x%08xu,", unsigned(picture.argb[i]));
            source += (i % 8 == 0 ? "\n    " : " ") + std::string(value);
        }
        source += "\n";
        count += picture.argb.size();
    }
    source += "};\n\nconst std::size_t windowIconLength = " + std::to_string(count) + ";\n\n} // namespace vellmar\n";
    return source;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int size = 0;
    if (arguments.size() == 3 && arguments[0] == "png") {
        if (!parseSize(arguments[1], size))
            return fail("png: expected a size from 1 to " + std::to_string(largestSize) + ", got '" + arguments[1] + "'");
        if (!writePng(paintIcon(size), arguments[2]))
            return fail("cannot write " + arguments[2]);
        return EXIT_SUCCESS;
    }
    if (arguments.size() == 2 && arguments[0] == "svg") {
        if (!writeText(arguments[1], iconSvg()))
            return fail("cannot write " + arguments[1]);
        return EXIT_SUCCESS;
    }
    if (arguments.size() >= 3 && arguments[0] == "window-icon") {
        std::vector<int> sizes;
        for (std::size_t i = 2; i < arguments.size(); ++i) {
            if (!parseSize(arguments[i], size))
                return fail("window-icon: expected sizes from 1 to " + std::to_string(largestSize) + ", got '"
                            + arguments[i] + "'");
            sizes.push_back(size);
        }
        if (!writeText(arguments[1], windowIconSource(sizes)))
            return fail("cannot write " + arguments[1]);
        return EXIT_SUCCESS;
    }
    return fail("usage: vellmar-icon png SIZE FILE | svg FILE | window-icon FILE SIZE...");
}
