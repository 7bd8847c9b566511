// A private Xvfb for one test: it picks a free display itself (-displayfd), so parallel tests
// never share one, and the test holds an Xlib connection to it.
#pragma once

#include "support/childProcess.h"

#include <signal.h>

#include <string>
#include <vector>

// Xlib's connection type, declared as Xlib does, so users of the harness need not include
// Xlib (whose macros, None among them, collide with GoogleTest).
struct _XDisplay;

namespace vellmar::x11 {

using support::ChildProcess;
using support::describe;
using support::Launch;
using support::programOnPath;
using support::Termination;

using WindowId = unsigned long; // an X window identifier

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of the given size and 24-bit colour, the root covered with the
    // classic black-and-white weave rather than black, and connects to it;
    // on failure says why in failure(). Further Xvfb options may follow ("-extension GLX" takes
    // away what GL needs); a launcher, when given, starts Xvfb in its place (setpriv and its
    // options, to run it as another user).
    bool start(int width, int height, const std::vector<std::string>& options = {},
               const std::vector<std::string>& launcher = {});
    const std::string& failure() const { return failureText; }
    // Closes the test's own connection and ends the server by signal (SIGTERM: the server's own
    // shutdown; SIGKILL: a crash), killing it where it does not end in time.
    void stop(int signal = SIGTERM);

    const std::string& displayName() const { return name; } // ":N", for DISPLAY
    _XDisplay* connection() const { return display; }

private:
    bool fail(const std::string& what);

    ChildProcess server;
    std::string name;
    _XDisplay* display = nullptr;
    std::string failureText;
};

} // namespace vellmar::x11
