// Board classification over every row of its table: the returned hardware T&L flag and the three
// state fields, including the ones a row must leave alone.
#include "board/classify.h"

#include <gtest/gtest.h>

namespace {

using vellmar::FrameState;

// The three fields that the test copies into a FrameState before the call and compares after it.
// Cases fill them by position, so {0, 1, 4} means windowed use allowed, software renderer raised
// and 4 MB. All three are int, so a changed member order would still compile and shift the meaning
// of each row.
struct Fields {
    int fullscreenOnlyBoard;
    int softwareRenderer;
    int videoMemoryMB;
};

// The usual start. A row that leaves the memory size alone shows 32 afterwards, so the Rage128
// case starts from 4 instead to make its expected 32 visible as a write.
constexpr Fields startDefault = {0, 0, 32};
// Flags already raised and an unusual memory class: rows that set nothing must keep them.
constexpr Fields startRaised = {1, 1, 64};

// One call of classifyRenderer with the state it starts from and the state it must leave.
struct Case {
    const char* what;
    // Vendor and renderer may be null here; the last cases pass null for one or both.
    const char* vendor;
    const char* renderer;
    Fields before;
    bool hardwareTnL;
    // The complete expected state, not only what changes: a field that the row does not set must
    // repeat its value from before.
    Fields after;
};

// Several strings fit more than one row, and the expected values tell which row must win. "Generic
// Voodoo2" from 3Dfx expects {0, 1, 4} from the first row and not the {1, 0, 8} of a Voodoo2, so
// reordering the table would fail here.
const Case cases[] = {
    // Row 1
    {"Generic", "Microsoft Corporation", "GDI Generic", startDefault, false, {0, 1, 4}},
    {"Generic keeps fullscreen flag", "Microsoft Corporation", "GDI Generic", {1, 0, 64}, false, {1, 1, 4}},
    {"Generic before Voodoo", "3Dfx Interactive Inc.", "Generic Voodoo2", startDefault, false, {0, 1, 4}},
    // Row 2
    {"Voodoo Graphics", "3Dfx Interactive Inc.", "3Dfx/Voodoo_Graphics/4M", startDefault, false, {1, 0, 4}},
    {"Voodoo2", "3Dfx Interactive Inc.", "3Dfx/Voodoo2 (tm)/2 TMUs/4 MB", startDefault, false, {1, 0, 8}},
    {"Voodoo3 sets nothing", "3Dfx Interactive Inc.", "3Dfx/Voodoo3 (tm)/1 TMUs/16 MB", startDefault, false,
     startDefault},
    {"Voodoo3 keeps raised fields", "3Dfx Interactive Inc.", "Voodoo3", startRaised, false, startRaised},
    {"Voodoo ends the table before Quadro", "3Dfx Interactive Inc.", "Voodoo5 Quadro", startDefault, false,
     startDefault},
    // Row 3
    {"Matrox G200", "Matrox Graphics Inc.", "Matrox G200 AGP", startDefault, false, {0, 0, 8}},
    {"Matrox G400", "Matrox Graphics Inc.", "Matrox G400 DualHead", startDefault, false, {0, 0, 16}},
    {"Matrox G200 before G400", "Matrox Graphics Inc.", "G400/G200", startDefault, false, {0, 0, 8}},
    {"Matrox other model", "Matrox Graphics Inc.", "Matrox G550", startDefault, true, startDefault},
    {"Matrox ends the table before Savage", "Matrox Graphics Inc.", "Savage G550", startDefault, true,
     startDefault},
    {"Matrox only in the renderer", "S3", "Matrox G400", startDefault, true, startDefault},
    // Row 4
    {"ATI RagePro", "ATI Technologies Inc.", "3D RagePro AGP 2X", startDefault, false, {0, 0, 8}},
    {"ATI Rage128", "ATI Technologies Inc.", "Rage128 Pro", {0, 0, 4}, false, {0, 0, 32}},
    {"ATI other Rage", "ATI Technologies Inc.", "3D Rage IIC", startRaised, false, startRaised},
    {"ATI without Rage", "ATI Technologies Inc.", "Radeon 7500", startDefault, true, startDefault},
    {"ATI ends the table before TNT2", "ATI Technologies Inc.", "Radeon TNT2", startDefault, true, startDefault},
    {"ATI inside a capitalised word", "NATIONAL GRAPHICS", "Savage4", startDefault, true, startDefault},
    {"RAGE in capitals is no Rage", "ATI Technologies Inc.", "RAGE PRO", startDefault, true, startDefault},
    // Row 5
    {"Savage", "S3 Incorporated", "Savage4", startDefault, false, {0, 0, 8}},
    // Row 6
    {"TNT", "NVIDIA Corporation", "RIVA TNT", startDefault, false, {0, 0, 16}},
    {"TNT2", "NVIDIA Corporation", "RIVA TNT2/AGP", startDefault, false, {0, 0, 32}},
    {"Riva TNT2 is a TNT", "NVIDIA Corporation", "Riva TNT2 Ultra", startDefault, false, {0, 0, 32}},
    {"Quadro TNT is a TNT", "NVIDIA Corporation", "Quadro TNT", startDefault, false, {0, 0, 16}},
    // Row 7
    {"Riva", "NVIDIA Corporation", "Riva 128", {1, 1, 64}, false, {1, 1, 8}},
    {"RIVA in capitals", "NVIDIA Corporation", "RIVA 128", startDefault, true, startDefault},
    // Rows 8 to 13
    {"PowerVR", "NEC", "PowerVR PCX2", startDefault, false, {0, 0, 4}},
    {"Rendition", "Rendition", "Rendition Verite V2200", startDefault, false, {0, 0, 4}},
    {"Quadro", "NVIDIA Corporation", "Quadro2 MXR/AGP/SSE", startDefault, true, {0, 0, 64}},
    {"Wildcat", "3Dlabs", "Wildcat 4210", startDefault, true, {0, 0, 64}},
    {"Oxygen", "3Dlabs", "Oxygen GVX1", startDefault, true, {0, 0, 64}},
    {"Cobalt", "SGI", "Cobalt", {0, 0, 8}, true, {0, 0, 64}},
    // Default row
    {"no match", "Mesa", "llvmpipe (LLVM 15.0.7, 256 bits)", startDefault, true, startDefault},
    {"no match keeps raised fields", "Mesa", "llvmpipe", startRaised, true, startRaised},
    {"model name in the vendor", "Quadro", "unknown", startDefault, true, startDefault},
    // Missing strings match nothing
    {"null strings", nullptr, nullptr, startRaised, true, startRaised},
    {"null vendor", nullptr, "Savage4", startDefault, false, {0, 0, 8}},
    {"null renderer with ATI", "ATI Technologies Inc.", nullptr, startDefault, true, startDefault},
};

TEST(ClassifyRenderer, FollowsTheTableRowByRow)
{
    for (const Case& c : cases) {
        // All cases share the same checks below, so the trace is what names the failing case.
        SCOPED_TRACE(c.what);
        // A new state for each case keeps the fields written by one case from reaching the next.
        FrameState state;
        state.fullscreenOnlyBoard = c.before.fullscreenOnlyBoard;
        state.softwareRenderer = c.before.softwareRenderer;
        state.videoMemoryMB = c.before.videoMemoryMB;

        // The call writes the fields checked below, so it has to come first. EXPECT lets those
        // checks run even when the flag is wrong: for "Riva" from {1, 1, 64} the flag must be
        // false and the fields {1, 1, 8}, with both raised flags kept.
        EXPECT_EQ(vellmar::classifyRenderer(c.vendor, c.renderer, state), c.hardwareTnL);
        EXPECT_EQ(state.fullscreenOnlyBoard, c.after.fullscreenOnlyBoard);
        EXPECT_EQ(state.softwareRenderer, c.after.softwareRenderer);
        EXPECT_EQ(state.videoMemoryMB, c.after.videoMemoryMB);
    }
}

} // namespace
