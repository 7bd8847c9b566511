// Loads the clip encoder module once, from beside this very binary (the build tree) or from
// the installed library directory, and forwards to it.
#include "tools/render/clipEncoder.h"

#include <dlfcn.h>

#include <system_error>

namespace vellmar {

namespace {

struct ClipModule {
    ClipCreate create = nullptr;
    ClipDestroy destroy = nullptr;
    ClipStart start = nullptr;
    ClipAcquire acquire = nullptr;
    ClipSubmit submit = nullptr;
    ClipFinish finish = nullptr;
    ClipAbandon abandon = nullptr;
    ClipFailure failure = nullptr;
    ClipEncoderName encoderName = nullptr;
    std::string loadFailure; // empty once loaded
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Kept loaded to the end of the process: FFmpeg's libraries are not meant to be unloaded.
ClipModule loadModule()
{
    ClipModule module;
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    void* library = nullptr;
    std::string reasons;
    for (const std::filesystem::path& directory : {self.parent_path(), std::filesystem::path(VELLMAR_CLIP_MODULE_DIR)}) {
        if (directory.empty())
            continue;
        library = dlopen((directory / clipModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library != nullptr)
            break;
        const char* reason = dlerror();
        reasons += std::string(reasons.empty() ? "" : "; ") + (reason != nullptr ? reason : clipModuleFile);
    }
    if (library == nullptr) {
        module.loadFailure = "the clip encoder cannot be loaded: " + reasons;
        return module;
    }
    if (!(resolve(library, "vellmarClipCreate", module.create) && resolve(library, "vellmarClipDestroy", module.destroy)
          && resolve(library, "vellmarClipStart", module.start) && resolve(library, "vellmarClipAcquire", module.acquire)
          && resolve(library, "vellmarClipSubmit", module.submit) && resolve(library, "vellmarClipFinish", module.finish)
          && resolve(library, "vellmarClipAbandon", module.abandon)
          && resolve(library, "vellmarClipFailure", module.failure)
          && resolve(library, "vellmarClipEncoderName", module.encoderName)))
        module.loadFailure = std::string("the clip encoder ") + clipModuleFile + " lacks a function: " + dlerror();
    return module;
}

const ClipModule& clipModule()
{
    static const ClipModule module = loadModule();
    return module;
}

} // namespace

ClipEncoder::~ClipEncoder()
{
    if (writer != nullptr)
        clipModule().destroy(writer); // abandons an unfinished clip
}

bool ClipEncoder::start(const std::filesystem::path& destination, int width, int height, int framesPerSecond,
                        bool threaded)
{
    const ClipModule& module = clipModule();
    if (!module.loadFailure.empty()) {
        loadFailure = "--video " + destination.string() + ": " + module.loadFailure;
        return false;
    }
    writer = module.create();
    if (writer == nullptr) {
        loadFailure = "not enough memory for the clip encoder";
        return false;
    }
    return module.start(writer, destination.c_str(), width, height, framesPerSecond, threaded);
}

std::uint8_t* ClipEncoder::acquire()
{
    return writer != nullptr ? clipModule().acquire(writer) : nullptr;
}

void ClipEncoder::submit()
{
    if (writer != nullptr)
        clipModule().submit(writer);
}

bool ClipEncoder::finish()
{
    return writer != nullptr && clipModule().finish(writer);
}

void ClipEncoder::abandon()
{
    if (writer != nullptr)
        clipModule().abandon(writer);
}

std::string ClipEncoder::failure() const
{
    return writer != nullptr ? std::string(clipModule().failure(writer)) : loadFailure;
}

const char* ClipEncoder::encoderName() const
{
    return writer != nullptr ? clipModule().encoderName(writer) : "";
}

} // namespace vellmar
