// The renderer's side of the clip module: loads vellmar-clips.so when a clip is asked for and
// drives its ClipWriter (see clipModule.h for why the encoder lives in a module of its own).
#pragma once

#include "tools/render/clipModule.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellmar {

class ClipEncoder {
public:
    ClipEncoder() = default;
    ~ClipEncoder();
    ClipEncoder(const ClipEncoder&) = delete;
    ClipEncoder& operator=(const ClipEncoder&) = delete;

    // Loads the module at modulePath and opens the clip (see ClipWriter::start); false with the
    // reason in failure(), before the first frame.
    bool start(const std::filesystem::path& modulePath, const std::filesystem::path& destination, int width,
               int height, int framesPerSecond, bool threaded);

    std::uint8_t* acquire() { return entries->acquire(writer); }
    void submit() { entries->submit(writer); }
    bool finish();
    void abandon();

    std::string failure() const;
    const std::string& encoderName() const { return encoder; }

private:
    void* module = nullptr;
    const ClipModuleEntries* entries = nullptr;
    ClipWriter* writer = nullptr;
    std::string loadFailure;
    std::string encoder;
};

} // namespace vellmar
