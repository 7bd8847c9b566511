// The clip encoder, as vellmar-render sees it: the one interface of the clip module
// (vellmar-clips.so), which a single factory function of the module makes. Both sides are built
// together by this project, so C++ types cross the module's edge.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vellmar {

class ClipEncoder {
public:
    virtual ~ClipEncoder() = default; // abandons an unfinished clip

    // Opens the clip and starts the encoder, on a thread of its own when threaded; false, with the
    // reason in failure(), for all that can be known to fail before the first frame. Once stop
    // holds a signal number, encoding and the finish give up and finish() renames nothing.
    virtual bool start(const std::filesystem::path& destination, int width, int height, int framesPerSecond,
                       bool threaded, const std::atomic<int>& stop) = 0;

    // The buffer for the next frame's RGBA pixels, bottom row first; null once encoding failed.
    virtual std::uint8_t* acquire() = 0;
    // Queues the acquired buffer for the encoder.
    virtual void submit() = 0;

    // Encodes what is queued, completes the clip and renames it to its destination.
    virtual bool finish() = 0;
    // Stops the encoder and removes the temporary file; the destination stays as it was.
    virtual void abandon() = 0;

    virtual std::string failure() const = 0;
    virtual std::string encoderName() const = 0;
};

// The module's factory: a new encoder, which the caller deletes.
using ClipEncoderFactory = ClipEncoder* (*)();
inline constexpr const char* clipEncoderFactoryName = "vellmarCreateClipEncoder";

} // namespace vellmar

extern "C" vellmar::ClipEncoder* vellmarCreateClipEncoder();
