// dlopen and the one factory symbol.
#include "tools/render/clipModule.h"

#include <dlfcn.h>

namespace vellmar {

std::unique_ptr<ClipEncoder> loadClipEncoder(const std::filesystem::path& modulePath,
                                             const std::filesystem::path& destination, std::string& error)
{
    // RTLD_NOW resolves the module's function symbols here, so a missing one fails at load rather
    // than midway through a clip.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // Reading dlerror also clears it, so its one answer is kept in reason.
        const char* reason = dlerror();
        error = "--video " + destination.string() + ": cannot load the clip encoder: "
            + (reason != nullptr ? reason : modulePath.string());
        return nullptr;
    }
    const auto factory = reinterpret_cast<ClipEncoderFactory>(dlsym(module, clipEncoderFactoryName));
    std::unique_ptr<ClipEncoder> encoder(factory != nullptr ? factory() : nullptr);
    // A missing symbol and a factory that returns null both end here; on success error is left
    // untouched.
    if (!encoder)
        error = "--video " + destination.string() + ": " + modulePath.string() + " is not a clip encoder";
    return encoder;
}

} // namespace vellmar
