// /proc/<pid>/io and /proc/<pid>/status, read as text.
#include "x11/processChecks.h"

#include "x11/childProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <thread>

namespace vellmar::x11 {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(10);

// The number after "name:" in a /proc file of "name: value" lines.
std::optional<std::uint64_t> procField(pid_t process, const char* file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/" + file);
    std::string key;
    std::uint64_t value = 0;
    // Takes the first word of a line as the key and skips the rest on a mismatch: "VmHWM:   5120
    // kB" yields 5120, with the unit left unread. A file that cannot be opened, or a value that is
    // not a number, fails the stream and ends the loop with nothing.
    while (in >> key) {
        if (key == name + ":" && in >> value)
            return value;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> bytesRead(pid_t process)
{
    return procField(process, "io", "rchar");
}

std::optional<long> peakMemoryKiB(pid_t process)
{
    const auto value = procField(process, "status", "VmHWM");
    return value ? std::optional<long>(long(*value)) : std::nullopt;
}

bool waitUntilEnded(pid_t process, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Zeroed because WNOHANG also returns 0 while the child still runs; only si_pid then tells
        // the two cases apart.
        siginfo_t info{};
        const int result = waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == process)
            return true;
        // An interrupted call is retried, while other errors, such as a process that is not our
        // child, end the wait at once. The deadline is tested after the poll, so a zero timeout
        // still checks once.
        if ((result < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

std::vector<std::string> withoutRoot(const std::vector<std::string>& arguments)
{
    if (!runningAsRoot())
        return arguments;
    const std::string setpriv = programOnPath("setpriv");
    if (access(setpriv.c_str(), X_OK) != 0)
        return {};
    const std::string id = std::to_string(nobodyId);
    // Without --clear-groups the program would keep root's supplementary groups.
    std::vector<std::string> wrapped{setpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return wrapped;
}

} // namespace vellmar::x11
