// The Windows screensaver's command line as Windows writes it (/s, /p HWND, /c), which needs no
// Windows to check; the program itself is tested under Wine (tests/windows).
#include "programs/winsaver/saverArguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vellmar;

namespace {

// Turns each row of a table into an argv, with a program name in front as main would receive it,
// and passes it to parseSaverArguments. The verdict is compared first, then the mode and window of
// an accepted row or the presence of an error for a refused one. The mode and window written in a
// refused row are therefore never compared.
struct ArgumentsCase {
    std::vector<const char*> arguments; // after the program's name
    bool valid;
    SaverMode mode;
    std::uint64_t window;
};

TEST(WinSaverArguments, WindowsFormsAreTakenAndOthersRefused)
{
    // The window number uses the whole unsigned 64-bit range: 18446744073709551615 is 2^64 - 1 and
    // is taken, one more is refused instead of wrapping to 0.
    const ArgumentsCase cases[] = {
        {{}, true, SaverMode::settings, 0},
        {{"/s"}, true, SaverMode::fullscreen, 0},
        {{"/S"}, true, SaverMode::fullscreen, 0},
        {{"-s"}, true, SaverMode::fullscreen, 0},
        {{"/p", "1234"}, true, SaverMode::preview, 1234},
        {{"/P:1234"}, true, SaverMode::preview, 1234},
        {{"/p", "18446744073709551615"}, true, SaverMode::preview, 18446744073709551615ull},
        {{"/c"}, true, SaverMode::settings, 0},
        {{"/c:66"}, true, SaverMode::settings, 66},
        {{"/C", "66"}, true, SaverMode::settings, 66},
        {{"/p"}, false, SaverMode::preview, 0},
        {{"/p", "0"}, false, SaverMode::preview, 0},
        {{"/p", "12x"}, false, SaverMode::preview, 0},
        {{"/p", "-5"}, false, SaverMode::preview, 0},
        {{"/p", "18446744073709551616"}, false, SaverMode::preview, 0},
        {{"/p:"}, false, SaverMode::preview, 0},
        {{"/s:1"}, false, SaverMode::fullscreen, 0},
        {{"/s", "1"}, false, SaverMode::fullscreen, 0},
        {{"/sx"}, false, SaverMode::fullscreen, 0},
        {{"/a"}, false, SaverMode::settings, 0},
        {{"s"}, false, SaverMode::settings, 0},
        {{"/"}, false, SaverMode::settings, 0},
        {{"/c", "5", "6"}, false, SaverMode::settings, 0},
    };
    for (const ArgumentsCase& test : cases) {
        std::vector<const char*> argv{"vellmar.scr"};
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        std::string trace;
        for (const char* argument : test.arguments)
            trace += std::string(argument) + " ";
        // The rows carry no label, so the joined arguments tell which one failed.
        SCOPED_TRACE(trace);
        SaverArguments arguments;
        std::string error;
        // A wrong verdict ends the whole test here, so the rows after it are not run.
        ASSERT_EQ(parseSaverArguments(int(argv.size()), argv.data(), arguments, error), test.valid) << error;
        if (test.valid) {
            EXPECT_EQ(arguments.mode, test.mode);
            EXPECT_EQ(arguments.window, test.window);
        } else {
            // The wording is left open; a refusal must only give some reason.
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
