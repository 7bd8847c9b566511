// Xvfb writes the display number it chose, followed by a line feed, to the descriptor given
// with -displayfd once it accepts connections.
#include "harness/xServer.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vellmar::x11 {

namespace {

constexpr auto startTimeout = std::chrono::seconds(30);
constexpr auto stopTimeout = std::chrono::seconds(10);

// Reads up to the line feed; empty when the pipe closes or the time runs out first.
std::string readDisplayNumber(int descriptor)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = poll(&entry, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char c = 0;
        if (read(descriptor, &c, 1) != 1)
            return {};
        if (c == '\n')
            return number;
        number += c;
    }
}

} // namespace

XServer::~XServer()
{
    stop();
}

bool XServer::fail(const std::string& what)
{
    failureText = "no X server: " + what;
    stop();
    return false;
}

bool XServer::start(int width, int height, const std::vector<std::string>& options,
                    const std::vector<std::string>& launcher)
{
    int displayPipe[2];
    if (pipe2(displayPipe, O_CLOEXEC) < 0)
        return fail(std::string("pipe: ") + std::strerror(errno));

    Launch launch;
    launch.arguments = {programOnPath("Xvfb"),
                        "-displayfd", std::to_string(displayPipe[1]),
                        "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                        // The classic weave on the root instead of black: a window shows it until
                        // it is first drawn, since the demo's window has no background of its own.
                        "-retro",
                        "-nolisten", "tcp",
                        "-noreset"};
    launch.arguments.insert(launch.arguments.end(), options.begin(), options.end());
    launch.arguments.insert(launch.arguments.begin(), launcher.begin(), launcher.end());
    launch.inheritedDescriptor = displayPipe[1];
    const bool started = server.start(launch);
    close(displayPipe[1]);
    if (!started) {
        close(displayPipe[0]);
        return fail(server.failure());
    }
    const std::string number = readDisplayNumber(displayPipe[0]);
    close(displayPipe[0]);
    if (number.empty())
        return fail("Xvfb did not report a display");

    name = ":" + number;
    display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return fail("cannot connect to " + name);
    return true;
}

void XServer::stop(int signal)
{
    if (display != nullptr) {
        XCloseDisplay(display);
        display = nullptr;
    }
    server.signal(signal);
    if (!server.waitForExit(stopTimeout))
        server.kill();
}

} // namespace vellmar::x11
