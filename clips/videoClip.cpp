// Encoding and muxing a clip with libavcodec, libswscale and libavformat.
#include "clips/videoClip.h"

#include "platform/memoryRoom.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr int rgbaBytes = 4;

// H.264 and VP9 in yuv420p play in every browser and player; WebP's lossy frames are yuv420p
// too, and defined in BT.601. Encoder settings favour speed: the encoder shares two cores with
// the rasteriser.
constexpr ClipKind clipKinds[] = {
    {".mp4", "mp4", {"libx264", nullptr}, "H.264",
     {{"preset", "veryfast"}, {"crf", "20"}},
     {},
     {{"movflags", "+faststart"}}, // the index first, so playback starts at once
     true, true},
    // Constant quality (crf with no bit rate), real-time speed, rows encoded in parallel.
    {".webm", "webm", {"libvpx-vp9", nullptr}, "VP9",
     {{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "30"}, {"row-mt", "1"}},
     {{"b", "0"}},
     {},
     false, true},
    // libwebp's method, 0 fastest to 6 smallest: 2 is far faster than 3 for a few percent more bytes.
    {".webp", "webp", {"libwebp_anim", "libwebp"}, "animated WebP",
     {{"quality", "75"}},
     {{"compression_level", "2"}},
     {{"loop", "0"}}, // loop for ever, as a picture in a page should
     false, false},
};

constexpr int keyFrameSeconds = 2; // a key frame every two seconds: seeking stays quick
// What an encoder of these kinds holds, roughly: some sixteen yuv420p pictures (1.5 bytes a
// pixel) for its look-ahead, references and reordering. Asked only once the encoder has failed.
constexpr std::size_t encoderBytesPerPixel = 24;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

template <std::size_t count>
void setOptions(void* target, const CodingOption (&options)[count])
{
    for (const CodingOption& option : options)
        if (option.name != nullptr)
            av_opt_set(target, option.name, option.value, 0);
}

// FFmpeg asks between the writes of its I/O whether to give up: a stop noted by a signal handler
// ends a long write (the index of an .mp4 moved to its front, say) at once.
extern "C" int stopAsked(void* flag)
{
    return static_cast<const std::atomic<int>*>(flag)->load(std::memory_order_relaxed) != 0 ? 1 : 0;
}

// "file:" keeps a colon in the path from being read as a protocol.
std::string fileUrl(const std::string& path)
{
    return "file:" + path;
}

} // namespace

const ClipKind* clipKindFor(const fs::path& path)
{
    const std::string extension = lowerCase(path.extension().string());
    for (const ClipKind& kind : clipKinds)
        if (extension == kind.extension)
            return &kind;
    return nullptr;
}

std::string knownClipExtensions()
{
    std::string known;
    constexpr std::size_t count = std::size(clipKinds);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            known += i + 1 == count ? " or " : ", ";
        known += std::string(clipKinds[i].extension) + " (" + clipKinds[i].what + ")";
    }
    return known;
}

VideoClip::~VideoClip()
{
    abandon();
}

const char* VideoClip::encoderName() const
{
    return codec != nullptr ? codec->codec->name : "";
}

bool VideoClip::fail(const std::string& what, int code)
{
    failureText = code != 0 ? what + ": " + averror(code) : what;
    return false;
}

bool VideoClip::stopped()
{
    if (stop->load(std::memory_order_relaxed) == 0)
        return false;
    failureText = "stopped";
    return true;
}

bool VideoClip::open(const fs::path& target, int pictureWidth, int pictureHeight, int framesPerSecond,
                     const std::atomic<int>& stopFlag)
{
    stop = &stopFlag;
    destination = target;
    name = "--video " + target.string();
    width = pictureWidth;
    height = pictureHeight;
    // The libraries' own notes (encoder statistics, muxer passes) would bury the tool's report;
    // their errors still show.
    av_log_set_level(AV_LOG_ERROR);
    const ClipKind* kind = nullptr;
    const AVCodec* encoder = nullptr;
    if (!chooseEncoder(kind, encoder) || !createFile() || !openEncoder(*kind, *encoder, framesPerSecond)
        || !startFile(*kind) || !prepareConversion(*kind))
        return false;
    writing = true;
    return true;
}

// The kind from the extension and its encoder, and whether it takes this clip at all.
bool VideoClip::chooseEncoder(const ClipKind*& kind, const AVCodec*& encoder)
{
    kind = clipKindFor(destination);
    if (kind == nullptr)
        return fail(name + ": the extension names no clip kind; use " + knownClipExtensions());
    for (const char* encoderName : kind->encoders)
        if (encoderName != nullptr && encoder == nullptr)
            encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr)
        return fail(name + ": this FFmpeg's libavcodec has no " + kind->what + " encoder (" + kind->encoders[0]
                    + ")");
    if (kind->evenSize && (width % 2 != 0 || height % 2 != 0))
        return fail(name + ": " + kind->what + " in yuv420p needs an even width and height, got "
                    + std::to_string(width) + "x" + std::to_string(height));
    return true;
}

// The temporary file, made here and written by FFmpeg's own I/O under a name no other user can
// reach: FFmpeg opens it once to write and an .mp4's index pass opens it again to read.
bool VideoClip::createFile()
{
    if (!file.create(destination.native()) || !file.close())
        return fail(file.refused() ? name + ": " + file.reason()
                                   : name + ": cannot create a file in " + file.folder() + ": " + file.reason());
    return true;
}

bool VideoClip::openEncoder(const ClipKind& kind, const AVCodec& encoder, int framesPerSecond)
{
    int code = avformat_alloc_output_context2(&format, nullptr, kind.container, fileUrl(file.temporaryPath()).c_str());
    if (code < 0 || format == nullptr)
        return fail(name + ": FFmpeg's libavformat has no " + kind.container + " muxer", code);
    // No random identifiers or version strings: the same options give the same file.
    format->flags |= AVFMT_FLAG_BITEXACT;
    codec = avcodec_alloc_context3(&encoder);
    if (codec == nullptr)
        return fail(name + ": out of memory");
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, framesPerSecond};
    codec->framerate = AVRational{framesPerSecond, 1};
    codec->gop_size = framesPerSecond * keyFrameSeconds;
    codec->colorspace = kind.hdColours ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = kind.hdColours ? AVCOL_TRC_BT709 : AVCOL_TRC_IEC61966_2_1;
    codec->color_range = AVCOL_RANGE_MPEG;
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    setOptions(codec->priv_data, kind.encoderOptions);
    setOptions(codec, kind.codecOptions);
    // An encoder short of memory may say only that it failed: where the pictures it holds
    // could not be had, that is the reason.
    code = avcodec_open2(codec, &encoder, nullptr);
    if (code == AVERROR(ENOMEM)
        || (code < 0 && !memoryAvailable(std::size_t(width) * std::size_t(height) * encoderBytesPerPixel)))
        return fail(name + ": " + std::to_string(width) + "x" + std::to_string(height)
                    + " does not fit in memory with the " + encoder.name + " encoder");
    if (code < 0)
        return fail(name + ": the " + encoder.name + " encoder refused " + std::to_string(width) + "x"
                        + std::to_string(height) + " at " + std::to_string(framesPerSecond) + " frames per second",
                    code);
    return true;
}

// The stream, the file opened for writing and the container's header.
bool VideoClip::startFile(const ClipKind& kind)
{
    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return fail(name + ": out of memory");
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    format->interrupt_callback = AVIOInterruptCB{stopAsked, const_cast<std::atomic<int>*>(stop)};
    int code = avio_open2(&format->pb, fileUrl(file.temporaryPath()).c_str(), AVIO_FLAG_WRITE,
                          &format->interrupt_callback, nullptr);
    if (code < 0)
        return fail(name + ": cannot write its temporary file in " + file.folder(), code);
    AVDictionary* muxerOptions = nullptr;
    for (const CodingOption& option : kind.muxerOptions)
        if (option.name != nullptr)
            av_dict_set(&muxerOptions, option.name, option.value, 0);
    code = avformat_write_header(format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (code < 0)
        return fail(name + ": cannot write the " + kind.container + " header", code);
    return true;
}

// The encoder's input picture and the conversion from the GL's RGBA into it, in the kind's colours.
bool VideoClip::prepareConversion(const ClipKind& kind)
{
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (picture == nullptr || packet == nullptr)
        return fail(name + ": out of memory");
    picture->format = codec->pix_fmt;
    picture->width = width;
    picture->height = height;
    if (const int code = av_frame_get_buffer(picture, 0); code < 0)
        return fail(name + ": out of memory", code);
    converter = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return fail(name + ": libswscale cannot convert RGBA to yuv420p at this size");
    const int* coefficients = sws_getCoefficients(kind.hdColours ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(converter, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    return true;
}

bool VideoClip::writePackets()
{
    int code = 0;
    while ((code = avcodec_receive_packet(codec, packet)) == 0) {
        if (stopped())
            return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_write_frame(format, packet); // one stream: nothing to interleave or hold back
        av_packet_unref(packet);
        // A failed write of the buffered file shows in its error at once, not only at the end.
        if (code >= 0 && format->pb->error < 0)
            code = format->pb->error;
        if (code < 0)
            return stopped() ? false : fail("cannot write the clip " + destination.string(), code);
    }
    if (code != AVERROR(EAGAIN) && code != AVERROR_EOF)
        return fail(std::string("the ") + encoderName() + " encoder failed", code);
    return true;
}

bool VideoClip::encode(const std::uint8_t* rgba)
{
    // The encoder may still hold the previous picture; a copy is made only then.
    int code = av_frame_make_writable(picture);
    if (code < 0)
        return fail("out of memory", code);
    // Read from the top row down: start at the GL's last row and step backwards.
    const std::size_t rowBytes = std::size_t(width) * rgbaBytes;
    const std::uint8_t* topRow = rgba + rowBytes * std::size_t(height - 1);
    const int stride = -int(rowBytes);
    sws_scale(converter, &topRow, &stride, 0, height, picture->data, picture->linesize);
    picture->pts = framesSent++;
    if ((code = avcodec_send_frame(codec, picture)) < 0)
        return fail(std::string("the ") + encoderName() + " encoder failed", code);
    return writePackets();
}

bool VideoClip::finish()
{
    if (!writing)
        return fail("no clip is open");
    if (stopped())
        return false;
    int code = avcodec_send_frame(codec, nullptr); // drain
    if (code < 0 && code != AVERROR_EOF)
        return fail(std::string("the ") + encoderName() + " encoder failed", code);
    if (!writePackets())
        return false;
    if ((code = av_write_trailer(format)) < 0)
        return stopped() ? false : fail("cannot complete the clip " + destination.string(), code);
    if ((code = avio_closep(&format->pb)) < 0)
        return stopped() ? false : fail("cannot write the clip " + destination.string(), code);
    if (!commit())
        return false;
    writing = false;
    close();
    return true;
}

// The last look at the stop flag and the rename, with every signal held back between them: a
// stop noted up to the rename leaves nothing at the destination, and one noted after it finds the
// clip complete.
bool VideoClip::commit()
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    const bool stopping = stopped();
    const bool renamed = !stopping && file.commit();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (stopping || renamed)
        return renamed;
    return fail("cannot rename the finished clip to " + destination.string() + ": " + file.reason());
}

void VideoClip::close()
{
    sws_freeContext(converter);
    converter = nullptr;
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format != nullptr) {
        if (format->pb != nullptr)
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    stream = nullptr;
}

void VideoClip::abandon()
{
    close();
    file.discard();
    writing = false;
}

} // namespace vellmar
