// Clips read back through FFmpeg's libraries (see clipReader.h).
#include "clips/clipReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <webp/demux.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace vellmar::support {

namespace {

// A decoded frame of any YUV layout as RGB, with the matrix its stream is tagged with; chroma
// interpolated at full resolution, as a player shows it (swscale's faster path is a level darker).
Picture toRgb(const AVFrame* frame)
{
    Picture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    // Three bytes a pixel with no padding between rows, the layout meanDifference indexes: pixel
    // (x, y) starts at byte (y * width + x) * 3.
    picture.rgb.resize(std::size_t(frame->width) * frame->height * 3);
    SwsContext* converter = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_RGB24,
                                           SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                           nullptr, nullptr);
    // The caller has already counted the frame by now, so a failed conversion shows as a positive
    // frame count with an empty first picture.
    if (converter == nullptr)
        return {};
    // A frame with any tag but BT.709, or none, is converted with the BT.601 matrix.
    const int* coefficients =
        sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // This has to come before sws_scale. Only a frame tagged full range is read as such; the
    // output is always full range, 0 to 255. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed
    // point, for contrast and saturation change nothing.
    sws_setColorspaceDetails(converter, coefficients, frame->color_range == AVCOL_RANGE_JPEG, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    std::uint8_t* planes[1] = {picture.rgb.data()};
    const int strides[1] = {frame->width * 3};
    sws_scale(converter, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(converter);
    return picture;
}

} // namespace

double meanDifference(const Picture& a, const Picture& b)
{
    constexpr int block = 4;
    // 255 is the largest mean there can be, so pictures that cannot be compared never pass for
    // similar ones.
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty() || a.width % block != 0 || a.height % block != 0)
        return 255.0;
    double sum = 0.0;
    int blocks = 0;
    for (int top = 0; top < a.height; top += block) {
        for (int left = 0; left < a.width; left += block) {
            for (int k = 0; k < 3; ++k) {
                // The sum stays signed until the block is complete, so opposite errors cancel: +8
                // and -8 in one block give 0, while +2 on all 16 pixels gives 32 / 16 = 2.
                int difference = 0;
                for (int y = top; y < top + block; ++y)
                    for (int x = left; x < left + block; ++x) {
                        const std::size_t at = (std::size_t(y) * a.width + x) * 3 + k;
                        difference += int(a.rgb[at]) - int(b.rgb[at]);
                    }
                sum += std::abs(difference) / double(block * block);
                // Counted once per channel, so a 64 x 64 picture has 16 * 16 * 3 = 768.
                ++blocks;
            }
        }
    }
    return sum / blocks;
}

// .mp4 and .webm through libavformat's demuxer and libavcodec's decoder, every frame decoded.
ClipContents readWithFfmpeg(const fs::path& path)
{
    ClipContents contents;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return contents;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        contents.width = stream->codecpar->width;
        contents.height = stream->codecpar->height;
        contents.framesPerSecond = av_q2d(stream->avg_frame_rate);
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        // Set before the decoder is opened, so the codec is named even when no frame can be
        // decoded.
        contents.codec = avcodec_get_name(stream->codecpar->codec_id);
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        // Carries over the stream's setup data, without which H.264 from an .mp4 cannot be
        // decoded.
        avcodec_parameters_to_context(codec, stream->codecpar);
        if (avcodec_open2(codec, decoder, nullptr) == 0) {
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            // One packet may yield no frame, one or several, so this takes frames until the
            // decoder has none ready. Only the first is converted; the rest are just counted.
            auto drain = [&] {
                while (avcodec_receive_frame(codec, frame) == 0) {
                    if (contents.frames++ == 0)
                        contents.first = toRgb(frame);
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(format, packet) == 0) {
                if (packet->stream_index == index)
                    avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
                // Emptying the decoder after each packet keeps it ready to accept the next one.
                drain();
            }
            // A null packet marks the end of the stream and releases the frames held back for
            // reordering; without it the count could fall short.
            avcodec_send_packet(codec, nullptr);
            drain();
            av_frame_free(&frame);
            av_packet_free(&packet);
        }
        avcodec_free_context(&codec);
    }
    avformat_close_input(&format);
    return contents;
}

// FFmpeg 5.1's WebP demuxer takes still pictures only; libwebp's own animation decoder gives the
// canvas, the loop count, every frame with its end time in milliseconds, and the pixels.
ClipContents readAnimatedWebp(const fs::path& path)
{
    ClipContents contents;
    const std::string bytes = fileBytes(path);
    // Only points into bytes, which must therefore outlive the decoder.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return contents;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        return contents;
    }
    contents.codec = "webp";
    contents.width = int(info.canvas_width);
    contents.height = int(info.canvas_height);
    contents.loops = int(info.loop_count);
    int endMilliseconds = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &endMilliseconds))
            break;
        if (contents.frames++ == 0) {
            contents.first.width = contents.width;
            contents.first.height = contents.height;
            // The canvas belongs to the decoder and is overwritten by the next frame, so it is
            // copied here, dropping each pixel's fourth byte, alpha.
            for (std::size_t i = 0; i < std::size_t(contents.width) * std::size_t(contents.height); ++i)
                contents.first.rgb.insert(contents.first.rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
        }
    }
    WebPAnimDecoderDelete(decoder);
    // End times run on from the start of the animation, so the last one is its whole length: 60
    // frames ending at 2000 ms give 30 per second.
    if (contents.frames > 0 && endMilliseconds > 0)
        contents.framesPerSecond = 1000.0 * contents.frames / double(endMilliseconds);
    return contents;
}

} // namespace vellmar::support
