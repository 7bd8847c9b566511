// Defaults, pacing and the dialog's text forms of the screensaver's settings.
#include "programs/winsaver/saverSettings.h"

#include <cctype>
#include <charconv>

namespace vellmar {

// Supplies the default settings, turns them into the view and frame delay that drawing uses, and
// converts numbers to and from the dialog's text.
WinSaverSettings defaultWinSaverSettings()
{
    return WinSaverSettings{defaultSaverStepsPerSecond};
}

ViewFit viewFitOf(const WinSaverSettings& settings)
{
    return settings.fillScreen ? ViewFit::cover : ViewFit::demo;
}

long frameDelayMicroseconds(const WinSaverSettings& settings)
{
    // The test keeps a cap of 0 out of the division; with a delay of 0, runFrames finds the next
    // frame due at once.
    return settings.maxFramesPerSecond > 0 ? microsecondsPerSecond / settings.maxFramesPerSecond : 0;
}

bool parseFrameCap(const std::string& text, int& framesPerSecond, std::string& error)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // from_chars would take "-5" for an int, so the first character must be a digit. 1000 passes,
    // 1001 does not.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) || fault != std::errc()
        || stop != end || value > maxFramesPerSecondLimit) {
        error = "'" + text + "' is no frame rate: a whole number from 0 (no limit) to "
            + std::to_string(maxFramesPerSecondLimit) + " is";
        return false;
    }
    framesPerSecond = value;
    return true;
}

std::string formatStepsPerSecond(double stepsPerSecond)
{
    char text[32];
    const auto [end, fault] = std::to_chars(text, text + sizeof text, stepsPerSecond);
    // to_chars writes no terminating zero, so the string is built from its end pointer.
    return fault == std::errc() ? std::string(text, end) : std::string();
}

} // namespace vellmar
