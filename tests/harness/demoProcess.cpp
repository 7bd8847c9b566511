// Both pipes are non-blocking and drained whenever the test looks, so the program never stalls
// on a full pipe and the test never blocks on a quiet one.
#include "harness/demoProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vellmar::x11 {

namespace {

// The longest single wait in the loops below, and so roughly how late they can notice an exit or a
// passed deadline.
constexpr auto collectSlice = std::chrono::milliseconds(50);

// Appends what the descriptor holds; closes it and sets it to -1 at end of file.
void drain(int& descriptor, std::string& text)
{
    char buffer[4096];
    // The descriptor must be non-blocking, since only EAGAIN ends the loop while the pipe is open.
    // An interrupted read is simply tried again, and any other error is treated like end of file.
    while (descriptor >= 0) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, std::size_t(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            close(descriptor);
            descriptor = -1;
        } else if (errno == EAGAIN) {
            return;
        }
    }
}

} // namespace

DemoProcess::~DemoProcess()
{
    kill();
}

bool DemoProcess::start(const DemoLaunch& launch)
{
    int outputEnds[2];
    int errorEnds[2];
    if (pipe2(outputEnds, O_CLOEXEC) < 0) {
        failureText = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(errorEnds, O_CLOEXEC) < 0) {
        // The message is built before the closes, which may change errno.
        failureText = std::string("pipe: ") + std::strerror(errno);
        close(outputEnds[0]);
        close(outputEnds[1]);
        return false;
    }
    Launch childLaunch;
    childLaunch.arguments.push_back(launch.program);
    childLaunch.arguments.insert(childLaunch.arguments.end(), launch.arguments.begin(), launch.arguments.end());
    childLaunch.environment = launch.environment;
    childLaunch.workingDirectory = launch.workingDirectory;
    childLaunch.standardOutput = outputEnds[1];
    childLaunch.standardError = errorEnds[1];
    const bool started = process.start(childLaunch);
    // The test must give up its own copies of the write ends. While it held one, the pipe would
    // never reach end of file and outputPipe would never become -1, which waitForLine relies on.
    close(outputEnds[1]);
    close(errorEnds[1]);
    outputPipe = outputEnds[0];
    errorPipe = errorEnds[0];
    // Only the read ends are made non-blocking; the program's own ends keep their usual blocking
    // writes.
    fcntl(outputPipe, F_SETFL, O_NONBLOCK);
    fcntl(errorPipe, F_SETFL, O_NONBLOCK);
    if (!started) {
        failureText = process.failure();
        closePipes();
    }
    return started;
}

void DemoProcess::collect(std::chrono::milliseconds wait)
{
    pollfd entries[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
    // poll returns early when text or end of file arrives, and skips an entry whose descriptor is
    // -1. With both closed, the sleep keeps the callers' loops from spinning.
    if (outputPipe >= 0 || errorPipe >= 0)
        poll(entries, 2, int(wait.count()));
    else
        std::this_thread::sleep_for(wait);
    drain(outputPipe, outputText);
    drain(errorPipe, errorText);
}

void DemoProcess::closePipes()
{
    for (int* descriptor : {&outputPipe, &errorPipe}) {
        if (*descriptor >= 0)
            close(*descriptor);
        *descriptor = -1;
    }
}

// Matches a whole line, without its newline. The text is searched before the deadline is checked,
// so a zero timeout still looks once.
bool DemoProcess::waitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        collect(std::chrono::milliseconds(0));
        for (const std::string& written : outputLines())
            if (written == line)
                return true;
        // Gives up early only when the program has gone and its output has reached end of file, so
        // that a last line still in the pipe is not missed.
        if (std::chrono::steady_clock::now() >= deadline || (outputPipe < 0 && !running()))
            return false;
        collect(collectSlice);
    }
}

const std::string& DemoProcess::output()
{
    collect(std::chrono::milliseconds(0));
    return outputText;
}

const std::string& DemoProcess::errorOutput()
{
    collect(std::chrono::milliseconds(0));
    return errorText;
}

std::vector<std::string> DemoProcess::outputLines()
{
    std::vector<std::string> lines;
    const std::string& text = output();
    std::size_t begin = 0;
    // Only text ended by a newline counts: "a\nb\nc" gives "a" and "b", and "c" waits until its
    // newline arrives.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

std::optional<Termination> DemoProcess::waitForExit(std::chrono::milliseconds timeout)
{
    // The pipes are drained while waiting, so a chatty program cannot block on a full one.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto termination = process.waitForExit(std::chrono::milliseconds(0))) {
            // Picks up what the program wrote just before it exited. On a timeout, by contrast,
            // the program is left running.
            collect(std::chrono::milliseconds(0));
            return termination;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        collect(collectSlice);
    }
}

bool DemoProcess::running()
{
    return process.running();
}

void DemoProcess::kill()
{
    // The program is stopped before the pipes close, so it does not meet a broken pipe while still
    // writing. Text not yet collected is lost, but what was gathered stays readable.
    process.kill();
    closePipes();
}

} // namespace vellmar::x11
