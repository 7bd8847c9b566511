// The steps of a demo run, each with the output so far in its failure text, since that is
// usually where the reason is.
#include "harness/demoSession.h"

#include "harness/pictureMeasures.h"

#include <algorithm>

namespace vellmar::x11 {

// Runs one demo in one X server as a chain of steps: the server starts first, then the program,
// whose window is looked up by title, and the window id found there serves the grabs and the
// pointer moves that follow. A step that goes wrong leaves its reason in the failure text and
// returns false or nothing. Waiting steps poll fresh pictures of the window until one meets their
// condition. Destruction ends the program and the server.
DemoSession::~DemoSession()
{
    stop();
}

// Returns false so that a step can write "return fail(...)" or chain it after "||".
bool DemoSession::fail(const std::string& what)
{
    failureText = what + "; output:\n" + process.output() + process.errorOutput();
    return false;
}

bool DemoSession::startServer(int width, int height)
{
    if (!xServer.start(width, height)) {
        failureText = xServer.failure();
        return false;
    }
    // xdotool exists only from here on, since it needs the display name of a running server;
    // startDemo refuses to run without it.
    xdotool.emplace(xServer.displayName());
    return true;
}

bool DemoSession::startDemo(const std::vector<std::string>& command, const std::string& title,
                            std::vector<std::string> environment, const std::string& workingDirectory,
                            std::chrono::milliseconds timeout)
{
    if (command.empty() || !xdotool)
        return fail("nothing to start, or no X server");
    // The environment was passed by value, so this entry goes into the session's own copy and the
    // caller's list stays as it was.
    environment.push_back("DISPLAY=" + xServer.displayName());
    if (!process.start({command.front(), {command.begin() + 1, command.end()}, environment, workingDirectory}))
        return fail("cannot start " + command.front() + ": " + process.failure());
    const auto found = xdotool->findWindow(title, timeout);
    if (!found)
        return fail("no window titled " + title);
    windowId = *found;
    return true;
}

Picture DemoSession::grab() const
{
    return grabWindow(xServer, windowId);
}

std::optional<Picture> DemoSession::waitUntilDrawn(std::chrono::milliseconds timeout)
{
    Picture picture;
    // The lambda fills the outer picture, so the one returned is the very one that passed the
    // test. The condition runs before the deadline is looked at, so even a zero timeout gets one
    // grab.
    if (eventually(
            [&] {
                picture = grab();
                return !picture.empty() && weaveWhiteShare(picture) == 0.0;
            },
            timeout))
        return picture;
    fail("the window was never drawn");
    return std::nullopt;
}

std::optional<Picture> DemoSession::nextFrame(const Picture& previous, std::chrono::milliseconds timeout)
{
    Picture picture;
    if (eventually(
            [&] {
                picture = grab();
                // A picture of another size also counts as a new frame, because samePixels
                // compares the sizes first.
                return !picture.empty() && !samePixels(picture, previous);
            },
            timeout))
        return picture;
    fail("no new frame");
    return std::nullopt;
}

bool DemoSession::pointAt(int x, int y)
{
    // The position is asked for anew on each call, so a window that has moved is still hit. With
    // the window at (100, 50) in the root, the point (5, 5) becomes (105, 55).
    const auto box = windowBox(xServer, windowId);
    if (!box)
        return fail("the window is gone");
    return xdotool->moveTo(box->x + x, box->y + y) || fail("xdotool cannot move the pointer");
}

bool DemoSession::drag(int button, int fromX, int fromY, int toX, int toY)
{
    return pointAt(fromX, fromY) && (xdotool->press(button) || fail("xdotool cannot press")) &&
           pointAt(toX, toY) && (xdotool->release(button) || fail("xdotool cannot release"));
}

std::optional<Termination> DemoSession::quitWithEscape(std::chrono::milliseconds timeout)
{
    constexpr int corner = 5; // pixels into the window
    if (!pointAt(corner, corner))
        return std::nullopt;
    if (!xdotool->key("Escape")) {
        fail("xdotool cannot press ESC");
        return std::nullopt;
    }
    auto termination = process.waitForExit(timeout);
    if (!termination)
        fail("still running after ESC");
    return termination;
}

void DemoSession::stop()
{
    // The program goes before the server, so it does not lose its display while still running.
    process.kill();
    xServer.stop();
}

bool samePixels(const Picture& a, const Picture& b)
{
    // The size test must come first: std::equal takes its length from a alone and would read past
    // the end of a smaller b.
    return a.width == b.width && a.height == b.height &&
           std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), [](const Colour& x, const Colour& y) {
               return x.red == y.red && x.green == y.green && x.blue == y.blue;
           });
}

} // namespace vellmar::x11
