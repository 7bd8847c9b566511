// The screensaver's settings and their text in the settings dialog: the water's pace in steps a
// second and the cap on frames a second, from the savers' shared defaults (saver/saverDefaults.h),
// and whether the frame rate is shown, and whether the water fills the screen seen from above. No
// Windows headers: the tests check it anywhere.
#pragma once

#include "frame/viewFit.h"
#include "saver/saverDefaults.h"

#include <string>

namespace vellmar {

inline constexpr int maxFramesPerSecondLimit = 1000;

struct WinSaverSettings {
    double stepsPerSecond;                                // the water's pace, as VELLMAR_RATE takes it
    int maxFramesPerSecond = defaultSaverFramesPerSecond; // 0: as fast as the machine draws
    bool showFrameRate = false;                           // the demo's readout in the top-left corner
    bool fillScreen = false; // the cover view: no black beside a wide screen's water
};

// The defaults: the pace and the cap both savers start from.
WinSaverSettings defaultWinSaverSettings();

// The view the water is drawn in: the demo's, or the cover view with fillScreen.
ViewFit viewFitOf(const WinSaverSettings& settings);

// The time from one frame to the next; 0 for no cap.
long frameDelayMicroseconds(const WinSaverSettings& settings);

// A cap as the dialog takes it: a whole number from 0 to maxFramesPerSecondLimit.
bool parseFrameCap(const std::string& text, int& framesPerSecond, std::string& error);

// A rate as the dialog shows it: the shortest decimal that reads back as the same number.
std::string formatStepsPerSecond(double stepsPerSecond);

} // namespace vellmar
