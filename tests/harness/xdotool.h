// xdotool on a given display, run from an argument vector: finding the demo's window by its
// title, and real input through the XTEST extension (not sent events, which programs may ignore).
#pragma once

#include "harness/xServer.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

// The text as a POSIX extended regular expression that matches only itself.
std::string literalPattern(const std::string& text);

class Xdotool {
public:
    explicit Xdotool(std::string displayName) : display(std::move(displayName)) {}

    // Runs xdotool with these arguments; true when it exits with status 0. Its standard output
    // goes to output when given.
    bool run(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    // The one window whose title is exactly this text, looked for until the timeout.
    std::optional<WindowId> findWindow(const std::string& title, std::chrono::milliseconds timeout) const;

    bool moveTo(int x, int y) const; // screen coordinates; returns once the pointer is there
    bool press(int button) const;    // 1 left, 2 middle, 3 right
    bool release(int button) const;
    bool key(const std::string& keysym) const; // to the window that has the focus

private:
    std::string display;
};

} // namespace vellmar::x11
