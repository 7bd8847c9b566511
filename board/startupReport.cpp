// Texts and tables of the start-up report.
#include "board/startupReport.h"

#include <cstdio>

namespace vellmar {

// Turns the verdict on the board into the start-up texts and the numbers behind them.
// machineClassFor picks the row whose factor and divisor triangleLine scales into a count, while
// adviceFor works apart from both, from memory size and screen width alone. Hardware T&L is tested
// first, so it wins even when softwareRenderer is set.
MachineClass machineClassFor(bool hardwareTnL, int softwareRenderer)
{
    if (hardwareTnL)
        return {2, 4, 1, {"hardware T&L class machine\n", nullptr, nullptr}};
    if (softwareRenderer == 0)
        return {1, 1, 1, {"no hardware T&L class machine\n", nullptr, nullptr}};
    return {0, 1, 4,
            {"software rendering class machine\n",
             "really sloooow - are you sure you have a 3D accelerator ?\n",
             "if you have a 3D accelerator then update your driver with an OpenGL ICD\n"}};
}

std::string triangleLine(bool onePass, const MachineClass& machine)
{
    // Two texture units draw each triangle once; two passes send every triangle twice.
    const int perFactor = onePass ? 5000 : 10000;
    // Multiplied before the integer division, since 1 / 4 on its own would be cut to 0. The
    // software class gives 1 * 5000 / 4 = 1250 in one pass and 2500 in two; the hardware T&L class
    // gives 20000 and 40000.
    const int count = machine.triangleFactor * perFactor / machine.triangleDivisor;
    char line[96];
    std::snprintf(line, sizeof line,
                  onePass ? "fluid : %d ARB bi-textured triangles\n\n\n"
                          : "fluid : %d single-textured triangles\n\n\n",
                  count);
    return line;
}

const char* adviceFor(int videoMemoryMB, int screenWidth)
{
    struct Advice {
        int videoMemoryMB;
        int widestScreen; // advice applies to screens wider than this
        const char* line;
    };
    static constexpr Advice table[] = {
        {4, 640, "if you get such problem try to switch to 640x480 x 16 bits or lower\n"},
        {8, 800, "if you get such problem try to switch to 800x600 x 16 bits or lower\n"},
        {16, 1024, "if you get such problem try to switch to 1024x768 x 16 bits or lower\n"},
        {32, 1151, "if you get such problem try to switch to 1024x768 or lower\n"},
    };
    // The memory size must equal a row's exactly, and that row alone decides: 16 MB gives null on
    // a screen 1024 wide and the line at 1152. Sizes outside the table, such as 64, give null at
    // any width.
    for (const Advice& advice : table)
        if (advice.videoMemoryMB == videoMemoryMB)
            return screenWidth > advice.widestScreen ? advice.line : nullptr;
    return nullptr;
}

void printBanner()
{
    std::printf("\n\n-------------------------------------------------------------\n");
    std::printf("Vellmar 0.91 - win32 release version - february 2001  \n");
    std::printf("-------------------------------------------------------------\n\n");
    std::printf("Vellmar, a rippling water surface in real time\n");
    std::printf("written by the Vellmar developers\n");
    std::printf("floor and sky images by the Vellmar developers\n");
    std::printf("thanks for watching - the Vellmar developers\n\n");
    std::printf("-Press ESC to exit.\n");
    std::printf("-Keep RIGHT mouse button down and move the mouse to rotate the plane\n");
    std::printf("-Keep LEFT bouton down and move the mouse to perturb the fluid\n");
    std::printf("-Press S to set to initial rotation\n\n");
}

} // namespace vellmar
