// SIGINT, SIGTERM and SIGHUP during a render: the handler only notes the signal in a lock-free
// flag that the render loop and the clip encoder's threads look at; the render then removes what
// it has not finished and ends by the same signal, so the shell sees an interrupted process.
#pragma once

#include <atomic>

namespace vellmar {

void catchStopSignals();
int stopSignal(); // the signal that asked to stop, or 0
// The flag itself, for the clip encoder: the signal that asked to stop, or 0.
const std::atomic<int>& stopRequest();
const char* signalName(int signal); // "SIGINT"

// Back to the default action for the signal, then raises it: the process ends here.
[[noreturn]] void endBySignal(int signal);

} // namespace vellmar
