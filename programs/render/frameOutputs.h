// Where the rendered frames go: numbered PNG files, a video clip, both or neither. Each frame
// that anything wants is read from the GL once and handed to both.
#pragma once

#include "clips/clipEncoder.h"
#include "offscreen/offscreenContext.h"
#include "programs/render/frameSaver.h"
#include "programs/render/renderOptions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellmar {

class FrameOutputs {
public:
    // Creates the PNG directory and opens the clip through the clip module at clipModule, so that
    // a bad destination, or buffers that do not fit in memory, fail before the first frame and
    // leave nothing behind.
    bool open(const RenderOptions& options, const std::filesystem::path& clipModule, std::string& error);

    // Reads frame from the GL into whichever outputs want it.
    bool take(int frame, const OffscreenContext& context, std::string& error);

    // Completes the clip; false with the reason when it cannot be.
    bool finish(std::string& error);
    // Removes the unfinished clip (PNG files already written stay).
    void abandon()
    {
        if (clip)
            clip->abandon();
    }

    bool wantsFrames() const { return pngDirectory.has_value() || clip != nullptr; }

    // The closing lines: where the PNG files and the clip went.
    void report() const;

private:
    bool openEach(const std::filesystem::path& clipModule, std::vector<std::filesystem::path>& made,
                  std::string& error);

    const RenderOptions* options = nullptr;
    std::optional<std::filesystem::path> pngDirectory;
    std::optional<FrameSaver> saver;
    std::unique_ptr<std::uint8_t[]> pngPixels; // used when there is no clip to lend its buffers
    std::unique_ptr<ClipEncoder> clip; // from the clip module, when a clip is asked for
    int saved = 0;
    int encoded = 0;
};

} // namespace vellmar
