// Each call is one short xdotool process with DISPLAY set to the test's own server.
#include "harness/xdotool.h"

#include "support/childProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <thread>

namespace vellmar::x11 {

using support::ChildProcess;
using support::describe;
using support::Launch;
using support::programOnPath;
using support::Termination;

namespace {

// Turns each call into an xdotool command line and judges it by its exit status and its output.
// Xdotool::run does the work: it starts the child with a pipe as its standard output, reads until
// the pipe closes, then waits for the exit. The other methods build arguments for it, and
// findWindow and moveTo also read what it printed. An Xdotool holds just the display's name, so
// calls share no state on this side.
constexpr auto commandTimeout = std::chrono::seconds(20);
constexpr auto searchInterval = std::chrono::milliseconds(100);

std::string readUntilClosed(int descriptor, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    char buffer[1024];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{descriptor, POLLIN, 0};
        // A timeout returns the text gathered so far, just as the end of the pipe does. The caller
        // learns from the exit status which it was.
        if (left.count() <= 0 || poll(&entry, 1, int(left.count())) == 0)
            return text;
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            return text;
        if (got > 0)
            text.append(buffer, std::size_t(got));
    }
}

} // namespace

std::string literalPattern(const std::string& text)
{
    std::string pattern;
    for (const char c : text) {
        // Puts a backslash before each character that is special in the expression: "a.b (1)"
        // becomes "a\.b \(1\)".
        if (std::string_view("\\.[]{}()*+?^$|").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

bool Xdotool::run(const std::vector<std::string>& arguments, std::string* output) const
{
    int outputEnds[2];
    if (pipe2(outputEnds, O_CLOEXEC) < 0)
        return false;
    Launch launch;
    launch.arguments.push_back(programOnPath("xdotool"));
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {"DISPLAY=" + display};
    launch.standardOutput = outputEnds[1];
    ChildProcess xdotool;
    const bool started = xdotool.start(launch);
    // The child has its own copy of the write end. While this one stays open, the reader would not
    // see the pipe close and would wait out the whole timeout.
    close(outputEnds[1]);
    // xdotool's output is a few lines and ends when the pipe closes; a hung call is killed.
    const std::string text = started ? readUntilClosed(outputEnds[0], commandTimeout) : std::string();
    close(outputEnds[0]);
    if (output != nullptr)
        *output = text;
    if (!started)
        return false;
    const auto termination = xdotool.waitForExit(commandTimeout);
    return termination && termination->exited && termination->status == 0;
}

std::optional<WindowId> Xdotool::findWindow(const std::string& title, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // xdotool matches a pattern anywhere in a title, so the anchors are what make the match exact.
    std::string pattern = "^";
    pattern += literalPattern(title);
    pattern += '$';
    while (true) {
        // Several matches come one to a line, and stoul stops at the first character that is no
        // digit, so the first identifier is taken.
        std::string found;
        // xdotool search exits with status 1 while nothing matches.
        if (run({"search", "--name", pattern}, &found) && !found.empty())
            return WindowId(std::stoul(found));
        // Looked at after the search, so that even a timeout of zero searches once.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(searchInterval);
    }
}

bool Xdotool::moveTo(int x, int y) const
{
    // This xdotool's --sync waits for the pointer to leave where it was, which takes its whole
    // wait when the pointer is already there.
    std::string location;
    if (!run({"getmouselocation", "--shell"}, &location))
        return false;
    // The line feed at the end matters: without it a target of Y=2 would match a pointer at Y=20.
    const std::string target = "X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
    if (location.starts_with(target))
        return true;
    return run({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

bool Xdotool::press(int button) const
{
    return run({"mousedown", std::to_string(button)});
}

bool Xdotool::release(int button) const
{
    return run({"mouseup", std::to_string(button)});
}

bool Xdotool::key(const std::string& keysym) const
{
    return run({"key", keysym});
}

} // namespace vellmar::x11
