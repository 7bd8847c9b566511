// Loading the clip module with dlopen and handing the calls through its entry table.
#include "tools/render/clipEncoder.h"

#include <dlfcn.h>

namespace vellmar {

ClipEncoder::~ClipEncoder()
{
    abandon();
    if (writer != nullptr)
        entries->destroy(writer);
    // The module stays loaded: FFmpeg's libraries keep threads and handlers of their own, and
    // nothing is gained by unloading them just before the process ends.
}

bool ClipEncoder::start(const std::filesystem::path& modulePath, const std::filesystem::path& destination,
                        int width, int height, int framesPerSecond, bool threaded)
{
    module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        loadFailure = "--video " + destination.string() + ": cannot load the clip encoder: "
            + (reason != nullptr ? reason : modulePath.string());
        return false;
    }
    using EntryPoint = const ClipModuleEntries* (*)();
    const auto entryPoint = reinterpret_cast<EntryPoint>(dlsym(module, clipModuleEntryPoint));
    if (entryPoint == nullptr || (entries = entryPoint()) == nullptr) {
        loadFailure = "--video " + destination.string() + ": " + modulePath.string() + " is not a clip encoder";
        return false;
    }
    writer = entries->create();
    if (!entries->start(writer, destination, width, height, framesPerSecond, threaded))
        return false;
    encoder = entries->encoderName(writer);
    return true;
}

bool ClipEncoder::finish()
{
    return writer != nullptr && entries->finish(writer);
}

void ClipEncoder::abandon()
{
    if (writer != nullptr)
        entries->abandon(writer);
}

std::string ClipEncoder::failure() const
{
    return writer != nullptr ? entries->failure(writer) : loadFailure;
}

} // namespace vellmar
