// One video clip written through FFmpeg's libraries: the container and codec follow the file's
// extension (.mp4: H.264, .webm: VP9, .webp: animated WebP). The clip is written whole or not at
// all (files/wholeFile.h): a failure or an interruption leaves nothing at the destination.
#pragma once

#include "files/wholeFile.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace vellmar {

// One option by FFmpeg's own name and value, as its command line takes it.
struct CodingOption {
    const char* name;  // null where a list of options ends
    const char* value;
};

// The kinds of clip, by extension, with how each is encoded.
struct ClipKind {
    const char* extension;          // ".mp4"
    const char* container;          // FFmpeg's muxer
    const char* encoders[2];        // FFmpeg's encoders, the preferred first; null where there is no second
    const char* what;               // for messages: "H.264"
    CodingOption encoderOptions[4]; // the encoders' own options
    CodingOption codecOptions[1];   // options every encoder has (bit rate, compression level)
    CodingOption muxerOptions[1];
    bool evenSize;                  // the encoder takes yuv420p pictures only in even sizes
    bool hdColours;                 // tagged BT.709, as HD video is; else BT.601
};

// The kind for path's extension (any case), or null.
const ClipKind* clipKindFor(const std::filesystem::path& path);

// The extensions clipKindFor knows, with what they hold, for messages: ".mp4 (H.264), .webm (VP9)
// or .webp (animated WebP)".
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

private:
    // The steps of open, in order.
    bool chooseEncoder(const ClipKind*& kind, const AVCodec*& encoder);
    bool createFile();
    bool openEncoder(const ClipKind& kind, const AVCodec& encoder, int framesPerSecond);
    bool startFile(const ClipKind& kind);
    bool prepareConversion(const ClipKind& kind);

    bool fail(const std::string& what, int code = 0);
    bool stopped();
    bool commit();
    bool writePackets();
    void close();

    const std::atomic<int>* stop = nullptr;
    std::filesystem::path destination;
    std::string name;          // "--video DESTINATION", for messages
    WholeFile file;            // the clip while it is written, by FFmpeg's own I/O
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* picture = nullptr; // the encoder's input, allocated once
    AVPacket* packet = nullptr;
    std::int64_t framesSent = 0;
    int width = 0;
    int height = 0;
    bool writing = false; // opened, and neither finished nor abandoned
    std::string failureText;
};

} // namespace vellmar
