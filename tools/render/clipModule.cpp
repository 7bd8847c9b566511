// The clip module's entry points: thin calls into ClipWriter.
#include "tools/render/clipModule.h"

#include "tools/render/clipWriter.h"

namespace vellmar {

namespace {

const ClipModuleEntries entries = {
    []() { return new ClipWriter(); },
    [](ClipWriter* writer) { delete writer; },
    [](ClipWriter* writer, const std::filesystem::path& destination, int width, int height, int framesPerSecond,
       bool threaded) { return writer->start(destination, width, height, framesPerSecond, threaded); },
    [](ClipWriter* writer) { return writer->acquire(); },
    [](ClipWriter* writer) { writer->submit(); },
    [](ClipWriter* writer) { return writer->finish(); },
    [](ClipWriter* writer) { writer->abandon(); },
    [](const ClipWriter* writer) { return writer->failure(); },
    [](const ClipWriter* writer) { return std::string(writer->encoderName()); },
};

} // namespace

} // namespace vellmar

extern "C" const vellmar::ClipModuleEntries* vellmarClipModuleEntries()
{
    return &vellmar::entries;
}
