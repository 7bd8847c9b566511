// A child process started by fork and exec from an argument vector (never through a shell),
// with its own environment and working directory, waited for with a timeout and killed on teardown.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

struct Launch {
    std::vector<std::string> arguments;   // the program path first
    std::vector<std::string> environment; // NAME=value entries that replace or add to the test's own;
                                          // a bare NAME removes that variable
    std::string workingDirectory;         // empty: the test's own
    int standardOutput = -1;              // descriptors the child gets as 1 and 2; -1: /dev/null
    int standardError = -1;
    int inheritedDescriptor = -1;         // one more descriptor the child keeps open under its number
};

// How a process ended: an exit status or the signal that killed it.
struct Termination {
    bool exited = false;
    int status = 0;
    int signal = 0;
    long peakMemoryKiB = 0; // the most resident memory the process ever had
};

std::string describe(const Termination& termination);

// The first executable called name on PATH; name itself when there is none, so exec reports it.
std::string programOnPath(const std::string& name);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with the reason in failure(), when the process cannot be created or exec fails.
    bool start(const Launch& launch);
    const std::string& failure() const { return failureText; }
    pid_t id() const { return pid; } // -1 before a successful start; /proc/<id> while it runs

    // The termination, or nothing when the process is still running after the timeout.
    std::optional<Termination> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // Sends a signal to a process that still runs; SIGKILL also reaps it.
    void signal(int number);
    void kill();

private:
    std::optional<Termination> reap(bool block);

    pid_t pid = -1;
    std::optional<Termination> ended;
    std::string failureText;
};

} // namespace vellmar::x11
