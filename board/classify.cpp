// Board classification: a fixed table of case-sensitive substring tests, first matching row wins.
#include "board/classify.h"

#include <GL/gl.h>

#include <cstring>

namespace vellmar {

// Turns the GL's vendor and renderer strings into a verdict on hardware transform and lighting,
// and notes in FrameState what the matching row knows of the board. Every test is a strstr that
// takes a null text as no match, which matters because glGetString can return null. The rows run
// from special boards and two vendors to a table of models, and a board that no row claims counts
// as having hardware T&L.
bool contains(const char* text, const char* part)
{
    return text != nullptr && std::strstr(text, part) != nullptr;
}

bool classifyRenderer(const char* vendor, const char* renderer, FrameState& state)
{
    if (contains(renderer, "Generic")) {
        state.softwareRenderer = 1;
        state.videoMemoryMB = 4;
        return false;
    }
    // Other Voodoo names also return false, but leave fullscreenOnlyBoard and videoMemoryMB as the
    // caller had them.
    if (contains(renderer, "Voodoo")) {
        if (contains(renderer, "Voodoo_Graphics")) {
            state.fullscreenOnlyBoard = 1;
            state.videoMemoryMB = 4;
        } else if (contains(renderer, "Voodoo2")) {
            state.fullscreenOnlyBoard = 1;
            state.videoMemoryMB = 8;
        }
        return false;
    }
    if (contains(vendor, "Matrox")) {
        if (contains(renderer, "G200")) {
            state.videoMemoryMB = 8;
            return false;
        }
        if (contains(renderer, "G400")) {
            state.videoMemoryMB = 16;
            return false;
        }
        return true;
    }
    if (contains(vendor, "ATI")) {
        if (contains(renderer, "RagePro"))
            state.videoMemoryMB = 8;
        else if (contains(renderer, "Rage128"))
            state.videoMemoryMB = 32;
        // An ATI renderer without "Rage" in its name returns true and leaves videoMemoryMB alone.
        return !contains(renderer, "Rage");
    }

    struct Model {
        const char* name;
        bool hardwareTnL;
        int videoMemoryMB;
        const char* largerModel = nullptr; // a variant of the model with more memory
        int largerMemoryMB = 0;
    };
    // "TNT" comes before "Riva" so that a Riva TNT2 counts as a TNT.
    static constexpr Model models[] = {
        {"Savage", false, 8},    {"TNT", false, 16, "TNT2", 32}, {"Riva", false, 8},
        {"PowerVR", false, 4},   {"Rendition", false, 4},        {"Quadro", true, 64},
        {"Wildcat", true, 64},   {"Oxygen", true, 64},           {"Cobalt", true, 64},
    };
    for (const Model& model : models) {
        if (contains(renderer, model.name)) {
            // "Riva TNT2" stops at the TNT row and matches its larger model too, giving 32 MB;
            // "Riva TNT" gives 16.
            const bool larger = model.largerModel != nullptr && contains(renderer, model.largerModel);
            state.videoMemoryMB = larger ? model.largerMemoryMB : model.videoMemoryMB;
            return model.hardwareTnL;
        }
    }
    return true;
}

bool classifyRenderer(FrameState& state)
{
    return classifyRenderer(reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
                            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), state);
}

} // namespace vellmar
