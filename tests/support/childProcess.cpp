// fork and exec with everything the child needs prepared before the fork, so the child only
// calls functions that are safe between fork and exec.
#include "support/childProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// Runs a program as a child process, with a deadline, and records how it ended. start prepares the
// argument and environment arrays, forks, and reads a pipe that tells whether the child reached
// its new program. After that, reap is the one place that collects the child and stores its end in
// ended; waiting, signalling and killing all go through it, so a process id is not signalled once
// it has been collected. The free functions at the end add a log file, which is read back after
// the child is gone.
extern char** environ;

namespace vellmar::support {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(10);

// Without '=' find gives npos and the whole entry is the name, so "DISPLAY" and "DISPLAY=:0" both
// yield DISPLAY.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// Drops each inherited entry whose name appears in overrides, then appends the overrides that
// carry a value. With DISPLAY=:0 inherited, the override "DISPLAY" removes it and "DISPLAY=:1"
// leaves just the new entry.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited(*entry);
        bool replaced = false;
        for (const std::string& wanted : overrides)
            replaced = replaced || nameOf(wanted) == nameOf(inherited);
        if (!replaced)
            merged.push_back(inherited);
    }
    for (const std::string& wanted : overrides)
        if (wanted.find('=') != std::string::npos)
            merged.push_back(wanted);
    return merged;
}

// The pointers borrow the strings' own buffers, so texts must stay alive and unchanged while they
// are in use. The closing null is how execve finds the end of the array.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The child's side: only async-signal-safe calls. Reports a failure as an errno on the pipe.
[[noreturn]] void becomeChild(const Launch& launch, int nullDevice, int errorPipe, char** arguments,
                              char** environment)
{
    // closedDescriptor is negative too, so it first gets the null device here and is closed after
    // the dup2 calls.
    const int output = launch.standardOutput >= 0 ? launch.standardOutput : nullDevice;
    const int error = launch.standardError >= 0 ? launch.standardError : nullDevice;
    int failed = 0;
    if (dup2(nullDevice, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(error, STDERR_FILENO) < 0)
        failed = errno;
    if (launch.standardOutput == closedDescriptor)
        close(STDOUT_FILENO);
    if (launch.standardError == closedDescriptor)
        close(STDERR_FILENO);
    // Clears close-on-exec in the child's own descriptor table; the parent's descriptor keeps its
    // flag.
    if (failed == 0 && launch.inheritedDescriptor >= 0 && fcntl(launch.inheritedDescriptor, F_SETFD, 0) < 0)
        failed = errno;
    // Comes before execve, so a relative program path is looked up from the new directory.
    if (failed == 0 && !launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) < 0)
        failed = errno;
    if (failed == 0 && launch.fileSizeLimit != RLIM_INFINITY) {
        const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
        // An ignored signal stays ignored across exec. Without the reset, a child of a test that
        // ignores SIGXFSZ would see failed writes instead of being ended at the limit.
        if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) < 0)
            failed = errno;
    }
    if (failed == 0 && launch.addressSpaceLimit != RLIM_INFINITY) {
        const rlimit limit{launch.addressSpaceLimit, launch.addressSpaceLimit};
        if (setrlimit(RLIMIT_AS, &limit) < 0)
            failed = errno;
    }
    if (failed == 0) {
        // Returns only on failure, so the next line needs no test.
        execve(arguments[0], arguments, environment);
        failed = errno;
    }
    // The parent takes a full int as failure and an empty pipe as success. _exit skips the exit
    // handlers and stdio buffers copied from the parent, which would otherwise run or be flushed
    // twice.
    [[maybe_unused]] const ssize_t written = write(errorPipe, &failed, sizeof failed);
    _exit(127);
}

} // namespace

std::string describe(const Termination& termination)
{
    if (termination.exited)
        return "exit status " + std::to_string(termination.status);
    return std::string("killed by signal ") + strsignal(termination.signal);
}

std::string programOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    // For "/usr/bin:/bin", 13 characters long, begin goes 0, 9, 14 and the loop ends.
    while (begin <= directories.size()) {
        std::size_t end = directories.find(':', begin);
        if (end == std::string::npos)
            end = directories.size();
        const std::string candidate = directories.substr(begin, end - begin) + "/" + name;
        // An empty PATH entry is skipped and does not stand for the current directory.
        if (end > begin && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return name;
}

// Leaves neither a running child nor an uncollected one behind.
ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(const Launch& launch)
{
    // These four vectors are filled before the fork and must live until the child's exec, since
    // the child allocates nothing itself.
    std::vector<std::string> argumentTexts = launch.arguments;
    std::vector<std::string> environmentTexts = mergedEnvironment(launch.environment);
    std::vector<char*> arguments = pointersTo(argumentTexts);
    std::vector<char*> environment = pointersTo(environmentTexts);

    const int nullDevice = open("/dev/null", O_RDWR | O_CLOEXEC);
    int errorPipe[2];
    if (nullDevice < 0 || pipe2(errorPipe, O_CLOEXEC) < 0) {
        failureText = std::string("cannot prepare a child process: ") + std::strerror(errno);
        if (nullDevice >= 0)
            close(nullDevice);
        return false;
    }
    pid = fork();
    if (pid == 0)
        becomeChild(launch, nullDevice, errorPipe[1], arguments.data(), environment.data());
    close(nullDevice);
    // The parent must drop its own write end, or the read below would never see the end of the
    // pipe after a successful exec.
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        failureText = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }

    // The pipe closes on a successful exec; an errno arrives when the child could not get there.
    int childError = 0;
    ssize_t got;
    do
        got = read(errorPipe[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    // The child is about to leave through _exit, so the blocking reap is short and keeps it from
    // staying a zombie.
    if (got == sizeof childError) {
        reap(true);
        pid = -1;
        failureText = "cannot start " + launch.arguments.front() + ": " + std::strerror(childError);
        return false;
    }
    return true;
}

// Gives nothing while the child still runs. A child can be collected just once, so the result is
// kept and later calls return it without waiting again. wait4 is used because it also reports the
// peak memory.
std::optional<Termination> ChildProcess::reap(bool block)
{
    if (ended || pid < 0)
        return ended;
    int status = 0;
    rusage usage{};
    pid_t result;
    do
        result = wait4(pid, &status, block ? 0 : WNOHANG, &usage);
    while (result < 0 && errno == EINTR);
    if (result != pid)
        return std::nullopt;
    Termination termination;
    termination.exited = WIFEXITED(status);
    termination.status = termination.exited ? WEXITSTATUS(status) : 0;
    termination.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    termination.peakMemoryKiB = usage.ru_maxrss;
    ended = termination;
    return ended;
}

std::optional<Termination> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Checked before the deadline, so a zero timeout still notices a child that has already
        // ended.
        if (auto termination = reap(false))
            return termination;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pollInterval);
    }
}

// Not a plain query: it collects a child that has ended.
bool ChildProcess::running()
{
    return pid >= 0 && !reap(false);
}

void ChildProcess::signal(int number)
{
    // A child that ends after this check stays a zombie until reaped, so its id cannot yet belong
    // to another process.
    if (running())
        ::kill(pid, number);
}

void ChildProcess::kill()
{
    if (!running())
        return;
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so waiting without a timeout is acceptable here.
    reap(true);
}

bool startProgram(ChildProcess& process, const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& directory, const std::filesystem::path& log, rlim_t fileSizeLimit)
{
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0)
        return false;
    Launch launch;
    launch.arguments.push_back(program);
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {"DISPLAY"};
    launch.workingDirectory = directory.string();
    // Both streams share one open file and so one write position; two separate opens would
    // overwrite each other's text.
    launch.standardOutput = output;
    launch.standardError = output;
    launch.fileSizeLimit = fileSizeLimit;
    const bool started = process.start(launch);
    // The child holds its own copies, so the parent's descriptor can go whether or not the start
    // succeeded.
    close(output);
    return started;
}

ProgramRun waitForProgram(ChildProcess& process, const std::filesystem::path& log, std::chrono::milliseconds timeout)
{
    ProgramRun run;
    const std::optional<Termination> termination = process.waitForExit(timeout);
    // Does nothing after a normal end. After a timeout it must come before the log is read, so
    // that the child no longer writes to it.
    process.kill();
    if (termination) {
        run.status = termination->exited ? termination->status : -1;
        run.signal = termination->signal;
    }
    std::ifstream in(log, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!termination)
        run.output += "\n(still running after the timeout: killed)\n";
    return run;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory, const std::filesystem::path& log,
                      rlim_t fileSizeLimit)
{
    ChildProcess process;
    if (!startProgram(process, program, arguments, directory, log, fileSizeLimit))
        return {-1, 0, "cannot start " + program + ": " + process.failure()};
    return waitForProgram(process, log);
}

} // namespace vellmar::support
