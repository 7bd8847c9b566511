// The command line of vellmar-saver, in the form screensaver daemons pass it: single-dash words
// (-root, -window-id ID, -delay USEC, -fps) or the same with two dashes, as xscreensaver's
// settings files write them. Parsing is separate from the program so it can be checked alone.
#pragma once

#include "frame/viewFit.h"
#include "saver/saverDefaults.h"

#include <cstdint>
#include <string>

namespace vellmar {

// xscreensaver's pacing convention: microseconds from one frame to the next (-delay), from none
// to a second.
inline constexpr long maxFrameDelayMicroseconds = microsecondsPerSecond;

struct SaverOptions {
    std::uint32_t windowId = 0;     // -window-id; 0: not given
    bool root = false;              // -root: the (virtual) root window
    double stepsPerSecond = defaultSaverStepsPerSecond;
    long frameDelayMicroseconds = defaultFrameDelayMicroseconds; // 0: no pacing
    ViewFit fit = ViewFit::demo;    // -fit cover: the water from above, filling the screen
    bool showFps = false;
    bool showHelp = false;
    bool showVersion = false;
};

// Fills options from argv[1..]; on a bad argument returns false with a one-line reason in error.
bool parseSaverOptions(int argc, const char* const* argv, SaverOptions& options, std::string& error);

// An X window identifier as screensaver daemons write it: hexadecimal with 0x, or decimal.
// None (0) and values beyond the 29 bits of an identifier are refused.
bool parseWindowId(const std::string& text, std::uint32_t& id);

// The --help text.
std::string saverUsage();

} // namespace vellmar
