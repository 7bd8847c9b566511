// Encoding and muxing a clip with libavcodec, libswscale and libavformat.
#include "tools/render/videoClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr int rgbaBytes = 4;

// H.264 and VP9 in yuv420p play in every browser and player; WebP's lossy frames are yuv420p
// too. Encoder settings favour speed: the encoder shares two cores with the rasteriser.
constexpr ClipKind clipKinds[] = {
    {".mp4", "mp4", {"libx264", nullptr}, "H.264"},
    {".webm", "webm", {"libvpx-vp9", nullptr}, "VP9"},
    {".webp", "webp", {"libwebp_anim", "libwebp"}, "animated WebP"},
};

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

// The encoder options per kind, as FFmpeg's own names for them.
void tuneEncoder(AVCodecContext* codec, const ClipKind& kind)
{
    const std::string container = kind.container;
    if (container == "mp4") {
        av_opt_set(codec->priv_data, "preset", "veryfast", 0);
        av_opt_set(codec->priv_data, "crf", "20", 0);
    } else if (container == "webm") {
        // Constant quality (crf with no bit rate), real-time speed, rows encoded in parallel.
        av_opt_set(codec->priv_data, "deadline", "realtime", 0);
        av_opt_set(codec->priv_data, "cpu-used", "8", 0);
        av_opt_set(codec->priv_data, "crf", "30", 0);
        av_opt_set(codec->priv_data, "row-mt", "1", 0);
        codec->bit_rate = 0;
    } else {
        av_opt_set(codec->priv_data, "quality", "75", 0);
        codec->compression_level = 2; // libwebp's method, 0 fastest to 6 smallest: 2 is far faster than 3 for a few percent more bytes
    }
}

// FFmpeg asks between the writes of its I/O whether to give up: a stop noted by a signal handler
// ends a long write (the index of an .mp4 moved to its front, say) at once.
extern "C" int stopAsked(void* flag)
{
    return static_cast<const std::atomic<int>*>(flag)->load(std::memory_order_relaxed) != 0 ? 1 : 0;
}

// mkstemp's file mode is 0600; a finished clip gets the mode any new file would.
void giveUsualMode(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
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
    return ".mp4 (H.264), .webm (VP9) or .webp (animated WebP)";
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
    std::error_code failure;
    stop = &stopFlag;
    destination = target;
    width = pictureWidth;
    height = pictureHeight;
    const std::string name = "--video " + target.string();
    // The libraries' own notes (encoder statistics, muxer passes) would bury the tool's report;
    // their errors still show.
    av_log_set_level(AV_LOG_ERROR);
    const ClipKind* kind = clipKindFor(target);
    if (kind == nullptr)
        return fail(name + ": the extension names no clip kind; use " + knownClipExtensions());
    const AVCodec* encoder = nullptr;
    for (const char* encoderName : kind->encoders)
        if (encoderName != nullptr && encoder == nullptr)
            encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr)
        return fail(name + ": this FFmpeg's libavcodec has no " + kind->what + " encoder (" + kind->encoders[0]
                    + ")");
    // libx264 takes yuv420p only in even sizes.
    if (std::string(kind->container) == "mp4" && (width % 2 != 0 || height % 2 != 0))
        return fail(name + ": H.264 in yuv420p needs an even width and height, got " + std::to_string(width) + "x"
                    + std::to_string(height));
    if (fs::is_directory(destination, failure))
        return fail(name + ": is a directory");

    // The temporary file lies beside the destination, so the final rename stays on one file system.
    const fs::path directory = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    // Hidden, and unique so that two renders to one name cannot collide.
    std::string hiddenName(1, '.');
    hiddenName.append(destination.filename().string()).append(".XXXXXX");
    std::string pattern = (directory / hiddenName).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return fail(name + ": cannot create a file in " + directory.string() + ": "
                    + std::generic_category().message(errno));
    giveUsualMode(descriptor);
    ::close(descriptor);
    temporary = pattern;
    fileOpen = true;

    // "file:" keeps a colon in the path from being read as a protocol.
    const std::string url = "file:" + temporary.string();
    int code = avformat_alloc_output_context2(&format, nullptr, kind->container, url.c_str());
    if (code < 0 || format == nullptr)
        return fail(name + ": FFmpeg's libavformat has no " + kind->container + " muxer", code);
    // No random identifiers or version strings: the same options give the same file.
    format->flags |= AVFMT_FLAG_BITEXACT;
    codec = avcodec_alloc_context3(encoder);
    if (codec == nullptr)
        return fail(name + ": out of memory");
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, framesPerSecond};
    codec->framerate = AVRational{framesPerSecond, 1};
    codec->gop_size = framesPerSecond * 2; // a key frame every two seconds: seeking stays quick
    // WebP's lossy frames are defined in BT.601; H.264 and VP9 are tagged BT.709, as HD video is.
    const bool hd = std::string(kind->container) != "webp";
    codec->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_IEC61966_2_1;
    codec->color_range = AVCOL_RANGE_MPEG;
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    tuneEncoder(codec, *kind);
    if ((code = avcodec_open2(codec, encoder, nullptr)) < 0)
        return fail(name + ": the " + encoder->name + " encoder refused " + std::to_string(width) + "x"
                        + std::to_string(height) + " at " + std::to_string(framesPerSecond) + " frames per second",
                    code);

    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return fail(name + ": out of memory");
    stream->time_base = codec->time_base;
    stream->avg_frame_rate = codec->framerate;
    format->interrupt_callback = AVIOInterruptCB{stopAsked, const_cast<std::atomic<int>*>(stop)};
    if ((code = avio_open2(&format->pb, url.c_str(), AVIO_FLAG_WRITE, &format->interrupt_callback, nullptr)) < 0)
        return fail(name + ": cannot write " + temporary.string(), code);
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0); // mp4: the index first, so playback starts at once
    av_dict_set(&muxerOptions, "loop", "0", 0);              // webp: loop for ever, as a picture in a page should
    code = avformat_write_header(format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (code < 0)
        return fail(name + ": cannot write the " + kind->container + " header", code);

    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (picture == nullptr || packet == nullptr)
        return fail(name + ": out of memory");
    picture->format = codec->pix_fmt;
    picture->width = width;
    picture->height = height;
    if ((code = av_frame_get_buffer(picture, 0)) < 0)
        return fail(name + ": out of memory", code);
    converter = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return fail(name + ": libswscale cannot convert RGBA to yuv420p at this size");
    const int* coefficients = sws_getCoefficients(hd ? SWS_CS_ITU709 : SWS_CS_ITU601);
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
    if (!fileOpen)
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
    fileOpen = false;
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
    std::error_code failure;
    const bool stopping = stopped();
    if (!stopping)
        fs::rename(temporary, destination, failure);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (stopping)
        return false;
    if (failure)
        return fail("cannot rename " + temporary.string() + " to " + destination.string() + ": " + failure.message());
    return true;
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
    if (fileOpen) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        fileOpen = false;
    }
}

} // namespace vellmar
