// Loading the clip module, vellmar-clips.so, only when a clip is asked for: FFmpeg's libraries
// bring over a hundred more shared libraries, which would slow every start of the tool, and one
// of them runs an instruction at load time that valgrind cannot, which would keep the tool from
// running under memcheck.
#pragma once

#include "clips/clipEncoder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vellmar {

// The module at modulePath loaded (it stays loaded: FFmpeg's libraries keep threads and handlers
// of their own) and a new encoder from it; null with the reason in error, which names the clip.
std::unique_ptr<ClipEncoder> loadClipEncoder(const std::filesystem::path& modulePath,
                                             const std::filesystem::path& destination, std::string& error);

} // namespace vellmar
