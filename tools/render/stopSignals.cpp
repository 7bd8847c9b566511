// The stop flag set from a signal handler: a lock-free sig_atomic_t is all a handler may touch.
#include "tools/render/stopSignals.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace vellmar {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void noteSignal(int signal)
{
    caught = signal;
}

} // namespace

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // A signal ignored from the start (a background job of a script) stays ignored.
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int stopSignal()
{
    return caught;
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal); // only if the signal is blocked
}

} // namespace vellmar
