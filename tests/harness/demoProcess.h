// The vellmar program under test: started with its arguments, environment and working
// directory, its standard output and error read through pipes as it writes them.
#pragma once

#include "support/childProcess.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

using support::ChildProcess;
using support::describe;
using support::Launch;
using support::programOnPath;
using support::Termination;

struct DemoLaunch {
    std::string program;                  // the path vellmar is invoked by, and so its window title
    std::vector<std::string> arguments;   // after the program path
    std::vector<std::string> environment; // NAME=value entries added to the test's own; a bare NAME removes it
    std::string workingDirectory;
};

class DemoProcess {
public:
    DemoProcess() = default;
    ~DemoProcess();
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    bool start(const DemoLaunch& launch);
    const std::string& failure() const { return failureText; }
    pid_t id() const { return process.id(); }

    // Waits until the standard output holds exactly this line (without its line feed).
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // Everything written so far.
    const std::string& output();
    const std::string& errorOutput();
    // The standard output cut at line feeds; a last line without one is left out.
    std::vector<std::string> outputLines();

    std::optional<Termination> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    void kill();

private:
    // Moves what the pipes hold into the buffers, waiting at most the given time for more.
    void collect(std::chrono::milliseconds wait);
    void closePipes();

    ChildProcess process;
    int outputPipe = -1;
    int errorPipe = -1;
    std::string outputText;
    std::string errorText;
    std::string failureText;
};

} // namespace vellmar::x11
