// One video clip written through FFmpeg's libraries: the container and codec follow the file's
// extension (.mp4: H.264, .webm: VP9, .webp: animated WebP). The clip is written to a hidden
// temporary file beside its destination and renamed over it only when complete, so a failure or
// an interruption leaves nothing at the destination.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace vellmar {

// The kinds of clip, by extension; "" when the extension names none of them.
struct ClipKind {
    const char* extension;  // ".mp4"
    const char* container;  // FFmpeg's muxer
    const char* encoders[2]; // FFmpeg's encoders, the preferred first; null where there is no second
    const char* what;        // for messages: "H.264"
};

// The kind for path's extension (any case), or null.
const ClipKind* clipKindFor(const std::filesystem::path& path);

// The extensions clipKindFor knows, for messages: ".mp4, .webm or .webp".
std::string knownClipExtensions();

class VideoClip {
public:
    VideoClip() = default;
    ~VideoClip(); // abandons an unfinished clip
    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

    // Chooses the format and encoder, opens the encoder and the temporary file; everything that
    // can be known to fail before the first frame fails here, with the reason in failure(). Once
    // stop holds a signal number, the clip's writes and its finish fail.
    bool open(const std::filesystem::path& destination, int width, int height, int framesPerSecond,
              const std::atomic<int>& stop);

    // Encodes one frame given as RGBA rows, bottom row first, as the GL reads them.
    bool encode(const std::uint8_t* rgba);

    // Drains the encoder, completes the file and renames it to the destination, unless a stop
    // was asked for before the rename.
    bool finish();

    // Closes and removes the temporary file; the destination stays as it was.
    void abandon();

    const std::string& failure() const { return failureText; }
    const char* encoderName() const;
    const std::filesystem::path& temporaryPath() const { return temporary; }

private:
    bool fail(const std::string& what, int code = 0);
    bool stopped();
    bool commit();
    bool writePackets();
    void close();

    const std::atomic<int>* stop = nullptr;
    std::filesystem::path destination;
    std::filesystem::path temporary;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* picture = nullptr; // the encoder's input, allocated once
    AVPacket* packet = nullptr;
    std::int64_t framesSent = 0;
    int width = 0;
    int height = 0;
    bool fileOpen = false;
    std::string failureText;
};

} // namespace vellmar
