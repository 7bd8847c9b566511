// The saver's waits between frames: until the next frame is due, woken early by the X server (a
// resize, the window's end) or by SIGTERM or SIGINT, which daemons send to stop a screensaver.
// The signals are taken through a signalfd, so that no handler runs and a wait cannot miss one.
#pragma once

#include <chrono>

namespace vellmar {

using PacingClock = std::chrono::steady_clock;

// Blocks SIGTERM and SIGINT (those not ignored from the start) in the calling thread and in the
// threads it starts later, and opens a descriptor that becomes readable when one arrives.
// Call before anything starts threads (the GL driver does). -1 on failure.
int openStopSignals();

enum class WaitEnd { due, xInput, stop };

// Waits until due, or until xDescriptor has input, or stopDescriptor a signal; returns at once
// when one of them already holds.
WaitEnd waitForFrame(PacingClock::time_point due, int xDescriptor, int stopDescriptor);

} // namespace vellmar
