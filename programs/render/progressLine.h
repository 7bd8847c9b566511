// The progress of a long render on a terminal: frames done of the total, frames per second and
// the time left, rewritten in place on standard error and wiped at the end. On a pipe or a file
// it writes nothing, so logs stay clean.
#pragma once

#include <chrono>
#include <cstddef>

namespace vellmar {

class ProgressLine {
public:
    // Shown only when standard error is a terminal.
    explicit ProgressLine(int totalFrames);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // After each frame; redraws the line after the first frame and then a few times a second.
    void update(int framesDone);
    // Wipes the line, before the closing report or a message.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool shown = false; // standard error is a terminal
    int total = 0;
    Clock::time_point start;
    Clock::time_point lastDrawn;
    std::size_t drawnLength = 0; // characters on the line now
};

} // namespace vellmar
