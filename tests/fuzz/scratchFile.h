// One private file for a fuzz target's input: the code under test reads files by name, so each
// input is written to disk first. It lives in a fresh directory under the temporary directory
// ($TMPDIR), which is removed when the process ends normally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vellmar::fuzzing {

class ScratchFile {
public:
    explicit ScratchFile(const char* name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's content; aborts when it cannot, since every later result would be wrong.
    void write(const std::uint8_t* data, std::size_t size) const;
    const std::filesystem::path& path() const { return file; }
    const std::filesystem::path& directory() const { return folder; }

private:
    std::filesystem::path folder;
    std::filesystem::path file;
};

} // namespace vellmar::fuzzing
