// One run of the demo in its own Xvfb, for tests that need the whole cycle: start the server,
// start the program (directly, through a script or under a tool such as valgrind), find its
// window, look at what it draws and end it with ESC. Every step says why when it fails.
#pragma once

#include "harness/demoProcess.h"
#include "harness/screenshot.h"
#include "harness/xServer.h"
#include "harness/xdotool.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellmar::x11 {

class DemoSession {
public:
    DemoSession() = default;
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    bool startServer(int width, int height);
    // command: the program and its arguments, as started; title: the window's, which the demo
    // takes from the path it was invoked by.
    bool startDemo(const std::vector<std::string>& command, const std::string& title,
                   std::vector<std::string> environment, const std::string& workingDirectory,
                   std::chrono::milliseconds timeout);

    Picture grab() const;
    // The first picture the demo drew: until then its window shows the root's weave.
    std::optional<Picture> waitUntilDrawn(std::chrono::milliseconds timeout);
    // A picture that differs from the previous one: the water never stands still while it runs.
    std::optional<Picture> nextFrame(const Picture& previous, std::chrono::milliseconds timeout);

    bool pointAt(int x, int y); // window coordinates
    bool drag(int button, int fromX, int fromY, int toX, int toY);
    // ESC with the pointer in the window, which then has the keyboard; the program's ending.
    std::optional<Termination> quitWithEscape(std::chrono::milliseconds timeout);
    void stop();

    const std::string& failure() const { return failureText; }
    XServer& server() { return xServer; }
    DemoProcess& demo() { return process; }
    WindowId window() const { return windowId; }
    const Xdotool& input() const { return *xdotool; }

private:
    bool fail(const std::string& what);

    XServer xServer;
    std::optional<Xdotool> xdotool;
    DemoProcess process;
    WindowId windowId = 0;
    std::string failureText;
};

// Polls until the condition holds or the time is up.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds interval = std::chrono::milliseconds(50))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

bool samePixels(const Picture& a, const Picture& b);

} // namespace vellmar::x11
