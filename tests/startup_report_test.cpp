// The tables of the start-up report: machine class, triangle-count line and memory advice.
#include "board/startupReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vellmar::MachineClass;

// Checks the start-up report functions row by row against fixed tables of inputs and expected
// texts. The machine class test flattens the line slots of a class into one string, skipping null
// slots, so a class with one line and a class with three compare the same way. The triangle test
// feeds the result of machineClassFor into triangleLine, so a wrong factor or divisor shows up in
// both tests. The tests share the constant texts but no changing state, so they can run in any
// order.
std::string linesOf(const MachineClass& machine)
{
    std::string text;
    for (const char* line : machine.lines)
        if (line != nullptr)
            text += line;
    return text;
}

const std::string hardwareLines = "hardware T&L class machine\n";
const std::string noHardwareLines = "no hardware T&L class machine\n";
const std::string softwareLines = "software rendering class machine\n"
                                  "really sloooow - are you sure you have a 3D accelerator ?\n"
                                  "if you have a 3D accelerator then update your driver with an OpenGL ICD\n";

TEST(StartupReport, MachineClassFollowsTnLThenSoftwareFlag)
{
    struct Case {
        bool hardwareTnL;
        int softwareRenderer;
        int meshLevel;
        int triangleFactor;
        int triangleDivisor;
        // Refers to one of the texts at namespace scope, which outlive the table.
        const std::string& lines;
    };
    const Case cases[] = {
        {true, 0, 2, 4, 1, hardwareLines},
        {true, 1, 2, 4, 1, hardwareLines}, // T&L is tested first
        {false, 0, 1, 1, 1, noHardwareLines},
        {false, 1, 0, 1, 4, softwareLines},
    };
    for (const Case& c : cases) {
        // The expectations print values but not the inputs that led to them; the trace adds these,
        // and a failed row does not stop the later ones.
        SCOPED_TRACE(testing::Message() << "tnl " << c.hardwareTnL << " software " << c.softwareRenderer);
        const MachineClass machine = vellmar::machineClassFor(c.hardwareTnL, c.softwareRenderer);
        EXPECT_EQ(machine.meshLevel, c.meshLevel);
        EXPECT_EQ(machine.triangleFactor, c.triangleFactor);
        EXPECT_EQ(machine.triangleDivisor, c.triangleDivisor);
        EXPECT_EQ(linesOf(machine), c.lines);
    }
}

TEST(StartupReport, TriangleLinePerClassAndPath)
{
    struct Case {
        bool hardwareTnL;
        int softwareRenderer;
        bool multitextureUsable;
        const char* line;
    };
    // The bi-textured counts are 5000 * factor / divisor and the single-textured ones 10000 *
    // factor / divisor: the hardware class gives 5000 * 4 / 1 = 20000, the software class 5000 * 1
    // / 4 = 1250.
    const Case cases[] = {
        {true, 0, true, "fluid : 20000 ARB bi-textured triangles\n\n\n"},
        {false, 0, true, "fluid : 5000 ARB bi-textured triangles\n\n\n"},
        {false, 1, true, "fluid : 1250 ARB bi-textured triangles\n\n\n"},
        {true, 0, false, "fluid : 40000 single-textured triangles\n\n\n"},
        {false, 0, false, "fluid : 10000 single-textured triangles\n\n\n"},
        {false, 1, false, "fluid : 2500 single-textured triangles\n\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const MachineClass machine = vellmar::machineClassFor(c.hardwareTnL, c.softwareRenderer);
        EXPECT_EQ(vellmar::triangleLine(c.multitextureUsable, machine), c.line);
    }
}

TEST(StartupReport, TriangleCountTruncates)
{
    // Built by hand because the classes in the tables above divide evenly. With factor 1 and
    // divisor 3, 5000 / 3 gives 1666 and 10000 / 3 gives 3333; doubling the truncated 1666 would
    // give 3332, so the single-textured count must be divided on its own.
    const MachineClass machine = {0, 1, 3, {nullptr, nullptr, nullptr}};
    EXPECT_EQ(vellmar::triangleLine(true, machine), "fluid : 1666 ARB bi-textured triangles\n\n\n");
    EXPECT_EQ(vellmar::triangleLine(false, machine), "fluid : 3333 single-textured triangles\n\n\n");
}

TEST(StartupReport, AdviceByMemoryClassAndScreenWidth)
{
    const char* const lowerThan640 = "if you get such problem try to switch to 640x480 x 16 bits or lower\n";
    const char* const lowerThan800 = "if you get such problem try to switch to 800x600 x 16 bits or lower\n";
    const char* const lowerThan1024 = "if you get such problem try to switch to 1024x768 x 16 bits or lower\n";
    const char* const lowerThan1024Any = "if you get such problem try to switch to 1024x768 or lower\n";
    struct Case {
        int videoMemoryMB;
        int screenWidth;
        const char* line; // null: no advice
    };
    // Each limit is tested from both sides. For 4, 8 and 16 MB the named width itself is still
    // fine and one pixel more brings the advice; for 32 MB the advice starts at 1152 itself.
    const Case cases[] = {
        {4, 640, nullptr},   {4, 641, lowerThan640},      {4, 1920, lowerThan640},
        {8, 800, nullptr},   {8, 801, lowerThan800},
        {16, 1024, nullptr}, {16, 1025, lowerThan1024},
        {32, 1151, nullptr}, {32, 1152, lowerThan1024Any}, {32, 0, nullptr},
        {64, 640, nullptr},  {64, 1152, nullptr},          {64, 4096, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videoMemoryMB << " MB at width " << c.screenWidth);
        const char* advice = vellmar::adviceFor(c.videoMemoryMB, c.screenWidth);
        // A null row demands a null pointer, so an empty string would fail; the other rows compare
        // characters, not addresses.
        if (c.line == nullptr)
            EXPECT_EQ(advice, nullptr);
        else
            EXPECT_STREQ(advice, c.line);
    }
    EXPECT_STREQ(vellmar::adviceWarning, "performance can be low (lack of memory for OpenGL acceleration)\n");
}

} // namespace
