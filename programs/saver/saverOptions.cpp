// Command-line parsing for vellmar-saver. A table of the options drives both the parsing and the
// help text; the values are read in full or refused.
#include "programs/saver/saverOptions.h"

#include "frame/frameClock.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vellmar {

namespace {

// Turns the saver's arguments into a SaverOptions and builds the help text from the same table.
// parseSaverOptions walks argv, strips the dashes, finds the entry by name and passes it to
// applyFlag or, with its value, to applyValue; the entry's valueName decides which. The first bad
// argument ends the walk with a message in error, and whatever earlier arguments set stays in
// options. An entry added to the table shows up in the help by itself, but takes effect only once
// applyFlag or applyValue handles it.
enum class Option { root, windowId, rate, delay, fit, fps, version, help };

struct OptionEntry {
    Option option;
    const char* name;      // without its dashes
    const char* valueName; // null for a flag
    const char* help;
};

// The help lists the entries in this order. The help entry must stay last, since findOption
// reaches it by position for -h.
constexpr OptionEntry optionTable[] = {
    {Option::root, "root", nullptr,
     "draw on the root window (a desktop's virtual root where it names one), or on the window in "
     "XSCREENSAVER_WINDOW when the daemon sets one"},
    {Option::windowId, "window-id", "ID", "draw into the window ID, hexadecimal (0x...) or decimal"},
    {Option::rate, "rate", "R", "simulation steps a second, from 0.001 to 1000 (default 60)"},
    {Option::delay, "delay", "USEC",
     "microseconds from one frame to the next, from 0 (no pacing) to 1000000 (default 33333: "
     "at most 30 frames a second)"},
    {Option::fit, "fit", "FIT",
     "demo: the demo's view of the whole pool; cover: the pool from straight above, scaled to "
     "fill the screen, cropped, never stretched (default demo)"},
    {Option::fps, "fps", nullptr, "show the frame rate in the top-left corner"},
    {Option::version, "version", nullptr, "print the version and exit"},
    {Option::help, "help", nullptr, "print this help and exit"},
};

constexpr std::size_t helpColumn = 20; // where the descriptions start
constexpr std::size_t helpWidth = 79;
constexpr std::uint32_t largestWindowId = 0x1fffffff; // the top three bits of an X identifier are 0

// "-name", as the option is named in messages. Built by appending: GCC 12 takes a prepended
// literal for an overlapping copy (-Wrestrict).
std::string dashed(const OptionEntry& entry)
{
    return std::string("-").append(entry.name);
}

// Exact names only, no abbreviations. Null for an unknown or empty name, so a lone dash is
// reported as an unknown option.
const OptionEntry* findOption(std::string_view name)
{
    if (name == "h")
        return &optionTable[std::size(optionTable) - 1]; // help, the table's last
    for (const OptionEntry& entry : optionTable)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// from_chars stops at the first character it cannot use, so "12x" leaves stop short of end and is
// refused, as is a number too large for Number. In the "12x" case value has already become 12, so
// callers parse into a local.
template <typename Number>
bool parseWhole(std::string_view text, Number& value, int base = 10)
{
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value, base);
    return !text.empty() && status == std::errc() && stop == end;
}

// Digits only: from_chars alone would also take a minus sign.
bool allDigits(std::string_view text, bool hexadecimal)
{
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hexadecimal && letter))
            return false;
    }
    return !text.empty();
}

bool applyValue(const OptionEntry& entry, const std::string& value, SaverOptions& options, std::string& error)
{
    const std::string label = dashed(entry);
    switch (entry.option) {
    case Option::windowId:
        if (parseWindowId(value, options.windowId))
            return true;
        error = label + ": expected a window identifier, hexadecimal (0x...) or decimal, got '" + value + "'";
        return false;
    case Option::rate:
        if (parseStepsPerSecond(value, options.stepsPerSecond, error))
            return true;
        // The old error is read before the assignment, so the reason from parseStepsPerSecond ends
        // up behind the option's name.
        error = label + ": " + error;
        return false;
    case Option::delay: {
        long delay = 0;
        // The digits are checked first, so no sign gets through and delay cannot be negative; a
        // number too long for a long fails in parseWhole.
        if (allDigits(value, false) && parseWhole(value, delay) && delay <= maxFrameDelayMicroseconds) {
            options.frameDelayMicroseconds = delay;
            return true;
        }
        error = label + ": expected microseconds, a whole number from 0 to 1000000, got '" + value + "'";
        return false;
    }
    case Option::fit:
        if (parseViewFit(value, options.fit, error))
            return true;
        error = label + ": " + error;
        return false;
    // Flags go to applyFlag instead. A new option with a value needs its own case, because this
    // branch fails without setting error.
    default:
        return false;
    }
}

// Flags are only switched on, so repeating one changes nothing. Help and version do not end the
// parsing: a bad argument after them still makes it fail.
void applyFlag(Option option, SaverOptions& options)
{
    if (option == Option::root)
        options.root = true;
    else if (option == Option::fps)
        options.showFps = true;
    else if (option == Option::version)
        options.showVersion = true;
    else if (option == Option::help)
        options.showHelp = true;
}

} // namespace

// Writes id only on success: "0x1f" and "31" both give 31.
bool parseWindowId(const std::string& text, std::uint32_t& id)
{
    std::string_view digits = text;
    // A bare "0x" is too short to count as hexadecimal and is then refused as decimal because of
    // its x.
    const bool hexadecimal = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (hexadecimal)
        digits.remove_prefix(2);
    std::uint32_t value = 0;
    if (!allDigits(digits, hexadecimal) || !parseWhole(digits, value, hexadecimal ? 16 : 10))
        return false;
    // 0 is None in X, never a window. Values beyond 32 bits have already failed in parseWhole.
    if (value == 0 || value > largestWindowId)
        return false;
    id = value;
    return true;
}

bool parseSaverOptions(int argc, const char* const* argv, SaverOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string_view word = argument;
        // Two dashes are tested first, as the test for one would match them too and leave a dash
        // in the name.
        if (word.starts_with("--"))
            word.remove_prefix(2);
        else if (word.starts_with("-"))
            word.remove_prefix(1);
        else {
            error = "unexpected argument '" + std::string(argument) + "'; see --help";
            return false;
        }
        // --name=value as well as --name value.
        const std::size_t equals = word.find('=');
        // Without an equals sign, equals is npos and substr takes the whole word.
        const std::string_view name = word.substr(0, equals);
        const OptionEntry* entry = findOption(name);
        if (entry == nullptr) {
            error = "unknown option '" + std::string(argument) + "'; see --help";
            return false;
        }
        if (entry->valueName == nullptr) {
            if (equals != std::string_view::npos) {
                error = dashed(*entry) + " takes no value";
                return false;
            }
            applyFlag(entry->option, options);
            continue;
        }
        std::string value;
        if (equals != std::string_view::npos) {
            value = std::string(word.substr(equals + 1));
        } else if (i + 1 < argc) {
            // The next argument is the value even if it starts with a dash; ++i keeps the loop
            // from reading it again as an option.
            value = argv[++i];
        } else {
            error = dashed(*entry) + " needs a value (" + entry->valueName + ")";
            return false;
        }
        if (!applyValue(*entry, value, options, error))
            return false;
    }
    return true;
}

std::string saverUsage()
{
    std::string usage = "Usage: vellmar-saver [OPTION]...\n"
                        "The rippling water as a screensaver: draws into the window xscreensaver gives it\n"
                        "(XSCREENSAVER_WINDOW), the one named with -window-id, on the root window with\n"
                        "-root, or in a window of its own, where q or Escape ends it. Options take one\n"
                        "dash or two.\n\n"
                        "Options:\n"; // the heading help2man files them under in the manual page
    for (const OptionEntry& entry : optionTable) {
        std::string line = std::string("  -") + entry.name;
        if (entry.valueName != nullptr)
            line.append(" ").append(entry.valueName);
        // The description in a column of its own, its words wrapped before the line is full.
        std::string_view words = entry.help;
        while (!words.empty()) {
            // "  -rate R" has 9 characters and gets 11 spaces to reach column 20. The size() + 1
            // keeps a space after an option too long for the column; a continuation line starts
            // empty and gets 20 spaces.
            line.resize(std::max(line.size() + 1, helpColumn), ' ');
            const std::size_t room = helpWidth - line.size();
            // With 59 characters of room, a longer text is cut at the last space at index 59 or
            // before, so the line never passes helpWidth.
            std::size_t cut = words.size() <= room ? words.size() : words.rfind(' ', room);
            // A word longer than the room is split. A cut of 0 would remove nothing from words,
            // and the loop would not end.
            if (cut == std::string_view::npos || cut == 0)
                cut = std::min(words.size(), room);
            line.append(words.substr(0, cut));
            usage += line + "\n";
            line.clear();
            words.remove_prefix(cut);
            // Drops the space at the cut, so that the next line's text starts exactly in the
            // column.
            while (words.starts_with(' '))
                words.remove_prefix(1);
        }
    }
    usage += "\nSIGTERM, SIGINT or the end of its window stop it with status 0.\n";
    return usage;
}

} // namespace vellmar
