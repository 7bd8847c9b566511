// The interface of the clip module (vellmar-clips.so): the ClipWriter behind a table of entry
// points, found by name once the module is loaded. vellmar-render loads the module only when a
// clip is asked for: FFmpeg's libraries bring over a hundred more shared libraries, which would
// slow every start of the tool, and one of them runs an instruction at load time that valgrind
// cannot, which would keep the tool from running under memcheck.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellmar {

class ClipWriter;

// Both sides are built together by this project, so C++ types may cross.
struct ClipModuleEntries {
    ClipWriter* (*create)();
    void (*destroy)(ClipWriter* writer);
    bool (*start)(ClipWriter* writer, const std::filesystem::path& destination, int width, int height,
                  int framesPerSecond, bool threaded);
    std::uint8_t* (*acquire)(ClipWriter* writer);
    void (*submit)(ClipWriter* writer);
    bool (*finish)(ClipWriter* writer);
    void (*abandon)(ClipWriter* writer);
    std::string (*failure)(const ClipWriter* writer);
    std::string (*encoderName)(const ClipWriter* writer);
};

inline constexpr const char* clipModuleEntryPoint = "vellmarClipModuleEntries";

} // namespace vellmar

extern "C" const vellmar::ClipModuleEntries* vellmarClipModuleEntries();
