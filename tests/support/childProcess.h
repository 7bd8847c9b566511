// A child process started by fork and exec from an argument vector (never through a shell),
// with its own environment, working directory and file size limit, waited for with a timeout and
// killed on teardown. The one launcher of every test that runs a program.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::support {

// For Launch's standardOutput or standardError: the child starts with that descriptor closed.
inline constexpr int closedDescriptor = -2;

struct Launch {
    std::vector<std::string> arguments;   // the program path first
    std::vector<std::string> environment; // NAME=value entries that replace or add to the test's own;
                                          // a bare NAME removes that variable
    std::string workingDirectory;         // empty: the test's own
    int standardOutput = -1;              // descriptors the child gets as 1 and 2; -1: /dev/null;
    int standardError = -1;               // closedDescriptor: none
    int inheritedDescriptor = -1;         // one more descriptor the child keeps open under its number
    rlim_t fileSizeLimit = RLIM_INFINITY; // bytes any one file may grow to, as the shell's ulimit -f
                                          // sets it: SIGXFSZ at its default action, which ends a
                                          // program that does not ignore it
    rlim_t addressSpaceLimit = RLIM_INFINITY; // bytes of address space, as the shell's ulimit -v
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

// A program run with standard output and error both going to one log file, as a terminal would
// interleave them, and DISPLAY unset: how the tests run the command-line tools.
struct ProgramRun {
    int status = -1; // the exit status; -1 when a signal ended the program or it did not start
    int signal = 0;  // the signal that ended it
    std::string output;
};

// Starts program with arguments in directory; false with the reason in process.failure().
bool startProgram(ChildProcess& process, const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, const std::filesystem::path& log,
                  rlim_t fileSizeLimit = RLIM_INFINITY);
// Waits for the end of a program started so (killing it after timeout) and reads its log.
ProgramRun waitForProgram(ChildProcess& process, const std::filesystem::path& log,
                          std::chrono::milliseconds timeout = std::chrono::minutes(5));
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const std::filesystem::path& log,
                      rlim_t fileSizeLimit = RLIM_INFINITY);

} // namespace vellmar::support
