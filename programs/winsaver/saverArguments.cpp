// Screensaver arguments as Windows' screensaver settings and the desktop pass them.
#include "programs/winsaver/saverArguments.h"

#include <cctype>
#include <charconv>

namespace vellmar {

// Turns the command line into a mode and, where given, a window handle. parseSaverArguments splits
// the first argument into a letter and the text attached to it or following it, refuses leftovers,
// and then lets the letter decide whether that text is wanted. Handles go through
// parseWindowHandle, which writes its result only when the whole text is a number other than 0.
bool parseWindowHandle(const std::string& text, std::uint64_t& handle)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // "12x" stops before the end, and a number too large for 64 bits sets fault; both are refused.
    if (fault != std::errc() || stop != end || value == 0)
        return false;
    handle = value;
    return true;
}

bool parseSaverArguments(int argc, const char* const* argv, SaverArguments& arguments, std::string& error)
{
    // Starting from the defaults means that no argument at all gives the settings mode with no
    // owner.
    arguments = SaverArguments{};
    if (argc < 2)
        return true;
    const std::string option = argv[1];
    if (option.size() < 2 || (option[0] != '/' && option[0] != '-')) {
        error = "unknown argument '" + option + "'";
        return false;
    }
    const char letter = char(std::tolower(static_cast<unsigned char>(option[1])));
    std::string rest = option.substr(2);
    int next = 2;
    // "/c:1234" leaves "1234"; "/p 1234" takes the next argument and moves next to 3; "/c1234" is
    // refused.
    if (!rest.empty() && rest.front() == ':')
        rest.erase(0, 1);
    else if (rest.empty() && (letter == 'p' || letter == 'c') && argc > next)
        rest = argv[next++];
    else if (!rest.empty()) {
        error = "unknown argument '" + option + "'";
        return false;
    }
    if (argc > next) {
        error = "unexpected argument '" + std::string(argv[next]) + "'";
        return false;
    }

    switch (letter) {
    case 's':
        if (!rest.empty()) {
            error = "/s takes no window";
            return false;
        }
        arguments.mode = SaverMode::fullscreen;
        return true;
    case 'p':
        arguments.mode = SaverMode::preview;
        if (!parseWindowHandle(rest, arguments.window)) {
            error = rest.empty() ? "/p needs the preview's window" : "'" + rest + "' is not a window handle";
            return false;
        }
        return true;
    case 'c':
        arguments.mode = SaverMode::settings;
        // An empty rest is fine here, so "/c" and "/c:" both keep window at 0.
        if (!rest.empty() && !parseWindowHandle(rest, arguments.window)) {
            error = "'" + rest + "' is not a window handle";
            return false;
        }
        return true;
    default:
        error = "unknown argument '" + option + "'";
        return false;
    }
}

} // namespace vellmar
