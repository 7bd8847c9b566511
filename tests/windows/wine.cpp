// Paths of the Windows build and the Wine processes of the tests.
#include "windows/wine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vellmar::windows {

namespace fs = std::filesystem;

// Turns the configured build folder, prefix and Wine tools into paths, command lines and finished
// runs for the tests. A run joins the loader's command line with the environment that names the
// prefix, collects the program's output in a log and returns that text with an exit status or a
// signal. The wineserver calls pass the same environment, so they reach the server of that prefix.
// The other functions list processes from /proc and convert paths and line ends between the two
// systems.
fs::path demoProgram()
{
    return windowsBuild / "vellmar.exe";
}

fs::path mapsProgram()
{
    return windowsBuild / "programs/maps/vellmar-maps.exe";
}

fs::path saverProgram()
{
    return windowsBuild / "programs/winsaver/vellmar.scr";
}

fs::path previewHostProgram()
{
    return windowsBuild / "tests/windows/previewHost/preview-host.exe";
}

fs::path commandLinesProgram()
{
    return windowsBuild / "tests/windows/commandLines/command-lines.exe";
}

fs::path windowTextsProgram()
{
    return windowsBuild / "tests/windows/windowTexts/window-texts.exe";
}

fs::path installerFile()
{
    return windowsBuild / ("vellmar-" + std::string(VELLMAR_VERSION) + "-setup.exe");
}

fs::path zipFile()
{
    return windowsBuild / ("vellmar-" + std::string(VELLMAR_VERSION) + "-windows.zip");
}

std::vector<std::string> wineEnvironment()
{
    // The overrides are joined to their name as adjacent literals, so the macro must be a string
    // literal.
    return {"WINEPREFIX=" + winePrefix.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=" VELLMAR_WINE_DLL_OVERRIDES};
}

std::vector<std::string> underWine(const fs::path& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{VELLMAR_WINE, program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

support::ProgramRun runUnderWine(const fs::path& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds timeout, const std::vector<std::string>& extraEnvironment)
{
    support::ProgramRun run;
    // The process id keeps test processes running side by side apart; calls within one process
    // reuse the same name, so they must follow one another.
    const fs::path log = fs::temp_directory_path() / ("vellmar-wine-" + std::to_string(getpid()) + ".log");
    support::ChildProcess process;
    std::vector<std::string> environment = wineEnvironment();
    environment.push_back("DISPLAY");
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Creates the log, since the open below has no O_CREAT and would fail on a missing file.
    std::ofstream(log).close();
    const int output = ::open(log.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool started = process.start({underWine(program, arguments), environment, "", output, output});
    ::close(output);
    if (!started) {
        run.output = process.failure();
        return run;
    }
    // An empty result means the time ran out: the program is killed, what it wrote so far is still
    // returned, and neither status nor signal is set.
    const auto termination = process.waitForExit(timeout);
    if (!termination)
        process.kill();
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(log);
    if (termination && termination->exited)
        run.status = termination->status;
    else if (termination)
        run.signal = termination->signal;
    return run;
}

void waitForWine()
{
    support::ChildProcess waiting;
    if (waiting.start({{VELLMAR_WINESERVER, "-w"}, wineEnvironment(), ""}))
        waiting.waitForExit(std::chrono::minutes(2));
}

void endWine()
{
    support::ChildProcess server;
    std::vector<std::string> environment = wineEnvironment();
    // The kill request must come first, as the wait below lasts until the server is gone; if it
    // can't be started, there is no wait either.
    if (!server.start({{VELLMAR_WINESERVER, "-k"}, environment, ""}))
        return;
    server.waitForExit(std::chrono::seconds(30));
    support::ChildProcess waiting;
    if (waiting.start({{VELLMAR_WINESERVER, "-w"}, environment, ""}))
        waiting.waitForExit(std::chrono::seconds(30));
}

namespace {

// The X display a process was started on, from its environment.
std::string displayOf(const fs::path& process)
{
    std::ifstream file(process / "environ");
    const std::string environment(std::istreambuf_iterator<char>(file), {});
    for (std::string::size_type at = 0; at < environment.size();) {
        // The last entry may lack its terminating zero, so the end is capped at the size. In
        // "A=1\0DISPLAY=:5" the first entry ends at 3, the next starts at 4 and "DISPLAY=:5" is
        // returned. Comparing only at an entry's start passes over names that merely end in
        // DISPLAY.
        const auto end = std::min(environment.find('\0', at), environment.size());
        if (environment.compare(at, 8, "DISPLAY=") == 0)
            return environment.substr(at, end - at);
        at = end + 1;
    }
    return "DISPLAY unset";
}

} // namespace

std::string wineProcesses()
{
    std::string list = "Wine's processes:\n";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream commandFile(entry.path() / "cmdline");
        std::string command(std::istreambuf_iterator<char>(commandFile), {});
        std::ranges::replace(command, '\0', ' ');
        // With nothing but spaces, npos + 1 wraps to 0 and the whole text is erased; the filter
        // below then skips the process.
        command.erase(command.find_last_not_of(' ') + 1); // Wine pads its programs' arguments
        const bool windowsProgram = command.find(".exe") != std::string::npos ||
                                    command.find(".scr") != std::string::npos;
        if (!windowsProgram && command.find("wine") == std::string::npos)
            continue;
        // The state is the field after the parenthesised name in stat.
        std::ifstream statFile(entry.path() / "stat");
        const std::string stat(std::istreambuf_iterator<char>(statFile), {});
        // Searched from the end because a name may itself hold ") ": "42 (a) b) S 1" gives S. A
        // process that has ended meanwhile leaves the text empty and shows "?".
        const auto nameEnd = stat.rfind(") ");
        const std::string state = nameEnd == std::string::npos ? "?" : stat.substr(nameEnd + 2, 1);
        list += pid + " " + state + " " + displayOf(entry.path()) + " " + command + "\n";
    }
    return list;
}

std::string windowsPath(const fs::path& path)
{
    // Normalised first, so "/tmp/a/../b" becomes "Z:\tmp\b".
    std::string text = "Z:" + fs::absolute(path).lexically_normal().string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::string userProfile()
{
    const passwd* user = getpwuid(getuid());
    return "users/" + std::string(user != nullptr ? user->pw_name : "unknown") + "/";
}

std::string unixLines(std::string text)
{
    // The search resumes at the "\n" that moved into the erased place, so each pair loses one
    // "\r": "\r\r\n" becomes "\r\n", and a lone "\r" stays.
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos)
        text.erase(at, 1);
    return text;
}

} // namespace vellmar::windows
