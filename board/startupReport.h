// The console report of the start-up: banner and usage, the machine class with its mesh level
// and triangle budget, the advice on video memory, and the triangle-count line.
#pragma once

#include <string>

namespace vellmar {

struct MachineClass {
    int meshLevel;             // 2 dense, 1 coarse, 0 dense drawn sparsely
    int triangleFactor;
    int triangleDivisor;
    const char* lines[3];      // printed in order; unused entries are null
};

MachineClass machineClassFor(bool hardwareTnL, int softwareRenderer);

// "fluid : N ... triangles" with its trailing blank lines.
std::string triangleLine(bool onePass, const MachineClass& machine);

// The row's own advice line, printed after the common warning; null when no advice applies.
const char* adviceFor(int videoMemoryMB, int screenWidth);
inline constexpr const char* adviceWarning = "performance can be low (lack of memory for OpenGL acceleration)\n";

void printBanner();

} // namespace vellmar
