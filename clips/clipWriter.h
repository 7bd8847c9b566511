// The clip module's encoder: feeds rendered frames to a VideoClip on a thread of its own, so that
// encoding one frame overlaps drawing the next. The frames pass through a few pixel buffers
// allocated before the first frame: the renderer fills one while the encoder reads another, and
// waits only when all are queued.
#pragma once

#include "clips/clipEncoder.h"
#include "clips/videoClip.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vellmar {

class ClipWriter final : public ClipEncoder {
public:
    ClipWriter() = default;
    ~ClipWriter() override;
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // threaded false encodes each frame in submit() instead, for a machine with one core.
    bool start(const std::filesystem::path& destination, int width, int height, int framesPerSecond, bool threaded,
               const std::atomic<int>& stop) override;
    std::uint8_t* acquire() override;
    void submit() override;
    bool finish() override;
    void abandon() override;
    std::string failure() const override;
    std::string encoderName() const override { return encoder; }

private:
    static constexpr int slotCount = 3; // one filled, one encoded, one spare so neither side waits on a jitter

    void encodeQueued();
    std::uint8_t* slot(long long index) const { return pixels.get() + std::size_t(index % slotCount) * frameBytes; }

    VideoClip clip;
    std::string encoder; // FFmpeg's name for it, kept past the clip's end for the report
    std::unique_ptr<std::uint8_t[]> pixels; // slotCount frames
    std::size_t frameBytes = 0;
    bool threaded = false;
    bool started = false;

    mutable std::mutex lock;
    std::condition_variable changed;
    long long submitted = 0; // frames queued so far; the next one fills slot(submitted)
    long long encoded = 0;   // frames the encoder is done with
    bool draining = false;   // no more frames will come
    bool stopping = false;   // leave the queue as it is
    bool broken = false;     // the clip failed; failureText says why
    std::string failureText;
    std::thread encodingThread;
};

} // namespace vellmar
