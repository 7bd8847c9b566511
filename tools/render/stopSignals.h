// SIGINT and SIGTERM during a render: the handler only notes the signal; the render loop looks
// between frames, removes what it has not finished, and then ends by the same signal, so the
// shell sees an interrupted process as before.
#pragma once

namespace vellmar {

void catchStopSignals();
int stopSignal(); // the signal that asked to stop, or 0

// Back to the default action for the signal, then raises it: the process ends here.
[[noreturn]] void endBySignal(int signal);

} // namespace vellmar
