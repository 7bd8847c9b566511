// Drawing the progress line with a carriage return: no terminal control codes beyond it, so it
// works on any terminal; the previous line is overwritten by padding with blanks.
#include "programs/render/progressLine.h"

#include <unistd.h>

#include <cstdio>

namespace vellmar {

namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(250); // often enough to look alive
constexpr std::size_t lineCapacity = 96;

} // namespace

ProgressLine::ProgressLine(int totalFrames)
    : shown(isatty(STDERR_FILENO) != 0)
    , total(totalFrames)
    , start(Clock::now())
{
}

void ProgressLine::update(int framesDone)
{
    if (!shown)
        return;
    const Clock::time_point now = Clock::now();
    if (framesDone > 1 && now - lastDrawn < redrawInterval)
        return;
    lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    const double rate = seconds > 0.0 ? framesDone / seconds : 0.0;
    const long left = rate > 0.0 ? long((total - framesDone) / rate + 0.5) : 0;
    char line[lineCapacity];
    int length = std::snprintf(line, sizeof line, "%d/%d frames  %.1f fps  %ld:%02ld left", framesDone, total, rate,
                               left / 60, left % 60);
    if (length < 0)
        return;
    const std::size_t written = std::size_t(length) < sizeof line ? std::size_t(length) : sizeof line - 1;
    // Blanks over what the longer previous line leaves, then back to the end of this one.
    std::fprintf(stderr, "\r%s%*s", line, int(drawnLength > written ? drawnLength - written : 0), "");
    drawnLength = written > drawnLength ? written : drawnLength;
    std::fflush(stderr);
}

void ProgressLine::clear()
{
    if (!shown || drawnLength == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", int(drawnLength), "");
    std::fflush(stderr);
    drawnLength = 0;
}

} // namespace vellmar
