// A fresh, empty temporary directory that is the working directory for its lifetime: the
// surface reads its image files from the working directory, so tests control what lies there.
#pragma once

#include <filesystem>

namespace vellmar::testing {

class ScratchDirectory {
public:
    ScratchDirectory();  // fails the running test when the directory cannot be made or entered
    ~ScratchDirectory(); // returns to the previous working directory and removes everything made here
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }

private:
    std::filesystem::path previous;
    std::filesystem::path directory;
};

} // namespace vellmar::testing
