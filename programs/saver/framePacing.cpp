// ppoll over the X connection and the signal descriptor, with the time left as its timeout.
#include "programs/saver/framePacing.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

namespace vellmar {

int openStopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    // A signal ignored from the start (a background job of a script) stays ignored.
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaddset(&stops, signal);
    }
    if (pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0)
        return -1;
    const int descriptor = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    // Without the descriptor nothing would ever read them: the signals end the process as usual.
    if (descriptor < 0)
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    return descriptor;
}

WaitEnd waitForFrame(PacingClock::time_point due, int xDescriptor, int stopDescriptor)
{
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - PacingClock::now());
        const long long nanoseconds = left.count() > 0 ? left.count() : 0;
        const timespec timeout = {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
        pollfd descriptors[] = {{stopDescriptor, POLLIN, 0}, {xDescriptor, POLLIN, 0}};
        const int ready = ppoll(descriptors, 2, &timeout, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WaitEnd::due; // nothing to wait on: the frame goes ahead
        if (descriptors[0].revents != 0)
            return WaitEnd::stop;
        // A closed connection counts as input: Xlib finds it when it reads, and ends the saver.
        if (descriptors[1].revents != 0)
            return WaitEnd::xInput;
        if (ready == 0)
            return WaitEnd::due;
    }
}

} // namespace vellmar
