// The command line Windows gives a screensaver: "/s" to run it, "/p HWND" to draw its preview
// into the window HWND, "/c" or "/c:HWND" for its settings (owned by HWND), and nothing at all
// when the user opens the file, which also means the settings. Letters in either case, "-" as
// well as "/", and ":" or a blank before a handle. No Windows headers: the tests check it anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace vellmar {

enum class SaverMode { settings, fullscreen, preview };

struct SaverArguments {
    SaverMode mode = SaverMode::settings;
    std::uint64_t window = 0; // the preview's parent, or the settings' owner; 0: none
};

// Fills arguments from argv[1..]; on an argument Windows never gives, false with a one-line
// reason in error.
bool parseSaverArguments(int argc, const char* const* argv, SaverArguments& arguments, std::string& error);

// A window handle as Windows writes it on a screensaver's command line: a decimal number, not 0.
bool parseWindowHandle(const std::string& text, std::uint64_t& handle);

// What the arguments may be, for the message that names a wrong one.
inline constexpr const char* saverArgumentsHelp =
    "vellmar.scr /s runs the screensaver, /p HWND draws its preview into the window HWND, "
    "/c or no argument shows its settings.";

} // namespace vellmar
