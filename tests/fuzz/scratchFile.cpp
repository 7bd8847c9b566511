// The fuzz targets' private input file.
#include "scratchFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vellmar::fuzzing {

namespace {

[[noreturn]] void giveUp(const char* what, const std::filesystem::path& path)
{
    std::fprintf(stderr, "fuzz target: cannot %s %s\n", what, path.c_str());
    std::abort();
}

} // namespace

ScratchFile::ScratchFile(const char* name)
{
    // mkdtemp replaces the six X's in place, so it needs this writable, null-terminated copy.
    std::string pattern = (std::filesystem::temp_directory_path() / "vellmar-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        giveUp("create a directory like", pattern);
    folder = pattern;
    file = folder / name;
}

ScratchFile::~ScratchFile()
{
    // With an error code remove_all reports failure instead of throwing, so the destructor cannot
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ScratchFile::write(const std::uint8_t* data, std::size_t size) const
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        giveUp("open", file);
    // An empty input skips fwrite.
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    // fclose comes first in the condition: the file is closed even after a short write, and a
    // failed final flush counts too.
    if (std::fclose(out) != 0 || !written)
        giveUp("write", file);
}

} // namespace vellmar::fuzzing
