// vellmar-render's side of the clip encoder: a ClipWriter in the module of clipModule.h, loaded
// the first time a clip is started. Its calls mirror ClipWriter's.
#pragma once

#include "tools/render/clipModule.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellmar {

class ClipEncoder {
public:
    ClipEncoder() = default;
    ~ClipEncoder(); // abandons an unfinished clip
    ClipEncoder(const ClipEncoder&) = delete;
    ClipEncoder& operator=(const ClipEncoder&) = delete;

    // Loads the module, then opens the clip as ClipWriter::start does; false with the reason in
    // failure() when either fails.
    bool start(const std::filesystem::path& destination, int width, int height, int framesPerSecond, bool threaded);
    std::uint8_t* acquire();
    void submit();
    bool finish();
    void abandon();

    std::string failure() const;
    const char* encoderName() const;

private:
    ClipWriterHandle* writer = nullptr;
    std::string loadFailure;
};

} // namespace vellmar
