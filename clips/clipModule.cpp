// dlopen and the one factory symbol.
#include "clips/clipModule.h"

#include <dlfcn.h>

#include <system_error>

namespace vellmar {

// Loads the clip module from disk, looks up its factory by name and hands back the encoder it
// makes; a step that fails returns null with a message for the user in error.
std::unique_ptr<ClipEncoder> loadClipEncoder(const std::filesystem::path& modulePath,
                                             const std::filesystem::path& destination, std::string& error)
{
    // A package without clips (Debian's vellmar without vellmar-clips) has no module at all.
    std::error_code ignored;
    if (!std::filesystem::exists(modulePath, ignored)) {
        error = "--video " + destination.string() + ": clips need the clip encoder " + modulePath.string()
            + ", which is not installed; Debian's vellmar-clips package brings it (PNG frames need nothing more)";
        return nullptr;
    }
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears its message when read, so it is called once and kept; if it has none, the
        // module's path stands in.
        const char* reason = dlerror();
        error = "--video " + destination.string() + ": cannot load the clip encoder: "
            + (reason != nullptr ? reason : modulePath.string());
        return nullptr;
    }
    const auto factory = reinterpret_cast<ClipEncoderFactory>(dlsym(module, clipEncoderFactoryName));
    // A module without the symbol and a factory that returns null end in the same message.
    std::unique_ptr<ClipEncoder> encoder(factory != nullptr ? factory() : nullptr);
    if (!encoder)
        error = "--video " + destination.string() + ": " + modulePath.string() + " is not a clip encoder";
    return encoder;
}

} // namespace vellmar
