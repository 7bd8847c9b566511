// The stop flag set from a signal handler. A handler may touch only a lock-free atomic, and the
// flag is read on several threads (the render loop's, the encoder's, FFmpeg's own), any of which
// a signal may land on.
#include "programs/render/stopSignals.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace vellmar {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only set a lock-free flag");

std::atomic<int> caught{0};

extern "C" void noteSignal(int signal)
{
    caught.store(signal, std::memory_order_relaxed);
}

} // namespace

void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // A signal ignored from the start (a background job of a script, nohup) stays ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int stopSignal()
{
    return caught.load(std::memory_order_relaxed);
}

const std::atomic<int>& stopRequest()
{
    return caught;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal); // only if the signal is blocked
}

} // namespace vellmar
