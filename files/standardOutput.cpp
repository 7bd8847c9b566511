// The standard descriptors held open and standard output's close checked at exit.
#include "files/standardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellmar {

namespace {

const char* program = "";

// Room for the longest text a program writes at once (a help text, the closing report), so that
// a failing output shows at the flush, with its reason, rather than in a write whose errno is gone.
constexpr std::size_t outputBufferSize = 1 << 16;
char outputBuffer[outputBufferSize];

// Opens /dev/null on each standard descriptor that is closed: write-only for input, read-only
// for the outputs, so that using it fails as a closed descriptor would (gnulib's stdopen).
void holdClosedDescriptors()
{
#ifndef _WIN32
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
        if (fcntl(standard, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", standard == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // The lowest free number is the closed one; anything else is given back.
        if (held >= 0 && held != standard) {
            dup2(held, standard);
            ::close(held);
        }
    }
#endif
}

extern "C" void closeStandardOutput()
{
    const bool earlierWriteFailed = std::ferror(stdout) != 0;
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    int reason = flushFailed ? errno : 0;
    errno = 0;
    // As close_stdout: a descriptor that was never open is no failure once nothing is left to write.
    const bool closeFailed = std::fclose(stdout) != 0 && errno != EBADF;
    if (closeFailed && reason == 0)
        reason = errno;
    if (!earlierWriteFailed && !flushFailed && !closeFailed)
        return;
    if (reason != 0)
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(reason));
    else
        std::fprintf(stderr, "%s: cannot write to standard output\n", program);
    _exit(EXIT_FAILURE);
}

} // namespace

void checkStandardOutputAtExit(const char* programName)
{
    program = programName;
    holdClosedDescriptors();
    // A terminal keeps its lines as they come; elsewhere stdout is fully buffered anyway.
    std::setvbuf(stdout, outputBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, outputBufferSize);
    std::atexit(closeStandardOutput);
}

} // namespace vellmar
