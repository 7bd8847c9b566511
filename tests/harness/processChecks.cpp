// /proc/<pid>/io, read as text.
#include "harness/processChecks.h"

#include "support/childProcess.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <thread>

namespace vellmar::x11 {

using support::ChildProcess;
using support::describe;
using support::Launch;
using support::programOnPath;
using support::Termination;

namespace {

// Watches child processes through waitid and /proc, and prepares commands that run without root's
// rights. waitUntilEnded leaves an ended child unreaped, so bytesRead can still look it up
// afterwards. For a root test, withoutRoot copies the program, has leakOptionsWithin copy the
// suppressions file beside it and puts the setpriv prefix from launcherWithoutRoot in front.
constexpr auto pollInterval = std::chrono::milliseconds(10);

// The number after "name:" in a /proc file of "name: value" lines.
std::optional<std::uint64_t> procField(pid_t process, const char* file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/" + file);
    std::string key;
    std::uint64_t value = 0;
    // A file that cannot be opened fails the first read, so an ended and reaped process gives
    // nothing.
    while (in >> key) {
        if (key == name + ":" && in >> value)
            return value;
        // Drops the rest of the line, so that a value is not taken for the next name.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> leakOptionsWithin(const std::filesystem::path& directory)
{
    namespace fs = std::filesystem;
    const char* value = std::getenv("LSAN_OPTIONS");
    std::string options = value != nullptr ? value : "";
    const std::string key = "suppressions=";
    std::size_t begin = options.find(key);
    // The key counts only at the start or after a colon, where an option begins; a longer name
    // that merely ends in "suppressions=" is passed over.
    while (begin != std::string::npos && begin != 0 && options[begin - 1] != ':')
        begin = options.find(key, begin + 1);
    if (begin == std::string::npos)
        return options;
    begin += key.size();
    // A missing colon gives npos, which min turns into the end of the string. In
    // "suppressions=/root/a.supp:verbosity=1" the path runs from 13 to 25.
    const std::size_t end = std::min(options.find(':', begin), options.size());
    const fs::path copy = directory / "lsan.supp";
    std::error_code failure;
    fs::copy_file(options.substr(begin, end - begin), copy, fs::copy_options::overwrite_existing, failure);
    // copy_file carries over the source's permissions, which may shut out other users.
    if (failure || chmod(copy.c_str(), 0644) != 0)
        return std::nullopt;
    options.replace(begin, end - begin, copy.string());
    return options;
}

std::optional<std::uint64_t> bytesRead(pid_t process)
{
    return procField(process, "io", "rchar");
}

bool waitUntilEnded(pid_t process, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        siginfo_t info{};
        // WNOWAIT leaves the child to be reaped later. With WNOHANG the call also returns 0 while
        // the child still runs; then si_pid stays 0, hence the zeroed info and the comparison.
        const int result = waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == process)
            return true;
        // An interrupted call is tried again; other errors, such as ECHILD for a process already
        // reaped, end the wait at once.
        if ((result < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
}

bool runningAsRoot()
{
    return geteuid() == 0;
}

bool canDropRoot()
{
    return !runningAsRoot() || access(programOnPath("setpriv").c_str(), X_OK) == 0;
}

std::vector<std::string> launcherWithoutRoot()
{
    if (!runningAsRoot())
        return {};
    const std::string id = std::to_string(nobodyId);
    // --clear-groups drops the supplementary groups, which would otherwise keep root's group
    // rights.
    return {programOnPath("setpriv"), "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

std::optional<UnprivilegedCommand> withoutRoot(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& reachableDirectory)
{
    if (!runningAsRoot())
        return UnprivilegedCommand{arguments, {}, arguments.empty() ? std::string() : arguments.front()};
    if (arguments.empty() || !canDropRoot())
        return std::nullopt;
    namespace fs = std::filesystem;
    const fs::path copies = reachableDirectory / "unprivileged";
    std::error_code failure;
    fs::create_directories(copies, failure);
    // The file name is kept but the directory changes, so callers must look for the window under
    // command.program, not under the path they passed in.
    const fs::path program = copies / fs::path(arguments.front()).filename();
    if (!failure)
        fs::copy_file(arguments.front(), program, fs::copy_options::overwrite_existing, failure);
    // The explicit modes make the result independent of the umask; directories above the copies
    // are left as they are.
    if (failure || chmod(copies.c_str(), 0755) != 0 || chmod(program.c_str(), 0755) != 0)
        return std::nullopt;

    UnprivilegedCommand command;
    command.program = program.string();
    const std::optional<std::string> leakOptions = leakOptionsWithin(copies);
    if (!leakOptions)
        return std::nullopt;
    if (!leakOptions->empty())
        command.environment.push_back("LSAN_OPTIONS=" + *leakOptions);
    command.arguments = launcherWithoutRoot();
    command.arguments.push_back(program.string());
    // The first argument is skipped because the copy's path has taken its place.
    command.arguments.insert(command.arguments.end(), arguments.begin() + 1, arguments.end());
    return command;
}

} // namespace vellmar::x11
