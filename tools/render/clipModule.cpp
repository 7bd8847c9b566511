// The clip encoder module: ClipWriter behind the plain functions of clipModule.h.
#include "tools/render/clipModule.h"
#include "tools/render/clipWriter.h"

#include <new>
#include <string>

namespace {

// A writer and the copy of its last failure that vellmarClipFailure hands out.
struct Writer {
    vellmar::ClipWriter writer;
    std::string failure;
};

Writer& writerOf(vellmar::ClipWriterHandle* handle)
{
    return *reinterpret_cast<Writer*>(handle);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) vellmar::ClipWriterHandle* vellmarClipCreate()
{
    return reinterpret_cast<vellmar::ClipWriterHandle*>(new (std::nothrow) Writer);
}

__attribute__((visibility("default"))) void vellmarClipDestroy(vellmar::ClipWriterHandle* handle)
{
    delete &writerOf(handle);
}

__attribute__((visibility("default"))) bool vellmarClipStart(vellmar::ClipWriterHandle* handle,
                                                             const char* destination, int width, int height,
                                                             int framesPerSecond, bool threaded)
{
    return writerOf(handle).writer.start(destination, width, height, framesPerSecond, threaded);
}

__attribute__((visibility("default"))) std::uint8_t* vellmarClipAcquire(vellmar::ClipWriterHandle* handle)
{
    return writerOf(handle).writer.acquire();
}

__attribute__((visibility("default"))) void vellmarClipSubmit(vellmar::ClipWriterHandle* handle)
{
    writerOf(handle).writer.submit();
}

__attribute__((visibility("default"))) bool vellmarClipFinish(vellmar::ClipWriterHandle* handle)
{
    return writerOf(handle).writer.finish();
}

__attribute__((visibility("default"))) void vellmarClipAbandon(vellmar::ClipWriterHandle* handle)
{
    writerOf(handle).writer.abandon();
}

__attribute__((visibility("default"))) const char* vellmarClipFailure(vellmar::ClipWriterHandle* handle)
{
    Writer& writer = writerOf(handle);
    writer.failure = writer.writer.failure();
    return writer.failure.c_str();
}

__attribute__((visibility("default"))) const char* vellmarClipEncoderName(vellmar::ClipWriterHandle* handle)
{
    return writerOf(handle).writer.encoderName();
}

} // extern "C"
