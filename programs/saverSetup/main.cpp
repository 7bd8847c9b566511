// vellmar-saver-setup: puts the Vellmar screensaver into the user's xscreensaver list, as
// collections of screensavers ship a command to do, since xscreensaver lists only what the
// user's settings file (~/.xscreensaver) or, without one, its own defaults name.
#include "files/standardOutput.h"
#include "files/wholeFile.h"
#include "platform/programLayout.h"
#include "platform/programVersion.h"
#include "programs/saverSetup/xscreensaverSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace vellmar;
namespace fs = std::filesystem;

namespace {

// Turns the present settings text, or an empty one, into a text that lists the saver, and puts it
// in the file's place. main parses the arguments, settles the path, reads the file, takes the
// default list when the settings name none, and passes all of it with saverCommand's result to
// withSaver. That function works on text alone, so the file is touched only by writeSettings,
// after every earlier step has succeeded. Failures end through failWith, with this status for a
// bad command line and EXIT_FAILURE for the rest.
constexpr int usageStatus = 2;
// Where xscreensaver looks for the programs it runs by their bare names.
const fs::path saversFolder = "/usr/libexec/xscreensaver";
// xscreensaver's defaults for new users: Debian's place first, then X's own.
constexpr const char* appDefaultsFiles[] = {
    "/etc/X11/app-defaults/XScreenSaver",
    "/usr/share/X11/app-defaults/XScreenSaver",
    "/usr/lib/X11/app-defaults/XScreenSaver",
};

// The escapes in the sample line print a backslash, an n and a final backslash, just as the entry
// stands in the settings file.
const char* const usage =
    "Usage: vellmar-saver-setup [OPTION]...\n"
    "Adds the Vellmar screensaver to the list xscreensaver shows, in your settings file\n"
    "~/.xscreensaver, as the line\n"
    "  GL: \"Vellmar\" vellmar-saver --root \\n\\\n"
    "(with the saver's whole path where it lies outside /usr/libexec/xscreensaver). A line for\n"
    "the saver that is there already is replaced. Without a settings file, the list starts as\n"
    "xscreensaver's own, from its defaults, so every other screensaver stays listed.\n"
    "\n"
    "Options:\n"
    "  --only          also choose Vellmar as the one screensaver xscreensaver runs (the mode\n"
    "                  \"Only One Screen Saver\"); otherwise pick it in xscreensaver-settings\n"
    "  --file FILE     the settings file to change instead of ~/.xscreensaver\n"
    "  --version       print the version and exit\n"
    "  --help          print this help and exit\n"
    "\n"
    "A running xscreensaver reads the changed file by itself.\n";

// Hands the status back so that main can report and leave in one statement. The message goes to
// stderr, apart from the help, version and result on stdout.
int failWith(const std::string& text, int status = EXIT_FAILURE)
{
    std::fprintf(stderr, "vellmar-saver-setup: %s\n", text.c_str());
    return status;
}

// Empty optional when the file cannot be opened or reading breaks off; a file of no bytes gives an
// empty string, which counts as read.
std::optional<std::string> fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    return text;
}

// The saver installed with this command: its bare name where xscreensaver finds it by itself.
std::string saverCommand()
{
    const fs::path self = executablePath();
    std::error_code ignored;
    // equivalent compares the files themselves, so another spelling of the path or a link still
    // matches. On an error, such as a file that is not there, it gives false and the path relative
    // to this program is taken.
    const bool built = *VELLMAR_BUILT_SETUP != '\0' && fs::equivalent(self, VELLMAR_BUILT_SETUP, ignored);
    fs::path saver = built ? fs::path(VELLMAR_BUILT_SAVER) : (self.parent_path() / VELLMAR_SAVER_FROM_SETUP).lexically_normal();
    // Links are resolved so that a saver reached through one in another folder is still recognised
    // as lying in saversFolder. On failure the result is empty and the unresolved path stays.
    if (const fs::path real = fs::weakly_canonical(saver, ignored); !real.empty())
        saver = real;
    // /usr/libexec/xscreensaver/vellmar-saver becomes vellmar-saver, while
    // /opt/vellmar/bin/vellmar-saver is written whole.
    return saver.parent_path() == saversFolder ? saver.filename().string() : saver.string();
}

struct Request {
    bool onlyOne = false;
    // Empty until --file names one; main then derives the path from HOME.
    fs::path file;
    bool help = false;
    bool version = false;
};

// Reads the whole line before anything is acted on, so --help followed by an unknown word is an
// error and prints no help. When --file is repeated, the last one counts.
bool parse(int argc, char** argv, Request& request, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--only") {
            request.onlyOne = true;
        } else if (argument == "--file" && i + 1 < argc) {
            request.file = argv[++i];
        } else if (argument.starts_with("--file=")) {
            request.file = argument.substr(std::strlen("--file="));
        } else if (argument == "--help" || argument == "-h") {
            request.help = true;
        } else if (argument == "--version") {
            request.version = true;
        } else {
            // A --file with nothing after it fails the i + 1 < argc test above and ends up here,
            // hence the two messages.
            error = (argument == "--file" ? "--file needs a FILE" : "unknown argument '" + argument + "'")
                + " (see --help)";
            return false;
        }
    }
    return true;
}

// Takes the first file that both can be read and has a programs resource; one without it is passed
// over like a missing one. error is set only when none of them serves.
std::optional<std::string> defaultsList(std::string& error)
{
    for (const char* path : appDefaultsFiles)
        if (const std::optional<std::string> text = fileText(path))
            if (const std::optional<std::string> programs = defaultPrograms(*text))
                return programs;
    error = "no settings file yet, and xscreensaver's defaults (/etc/X11/app-defaults/XScreenSaver) cannot be "
            "read: is xscreensaver installed?";
    return std::nullopt;
}

// The new settings in place of the old, whole; the file keeps its mode, a new one is the user's alone.
bool writeSettings(const fs::path& path, const std::string& text, std::string& error)
{
    constexpr mode_t usersAlone = 0600;
    WholeFile file;
    // The chain stops at the first step that fails, so commit is reached only once the whole text
    // has been written.
    if (file.create(path.string(), usersAlone) && file.write(text.data(), text.size()) && file.commit())
        return true;
    error = "cannot write " + path.string() + ": " + file.reason();
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    checkStandardOutputAtExit("vellmar-saver-setup");
    Request request;
    std::string error;
    if (!parse(argc, argv, request, error))
        return failWith(error, usageStatus);
    if (request.help) {
        std::fputs(usage, stdout);
        return EXIT_SUCCESS;
    }
    if (request.version) {
        std::fputs(versionLine("vellmar-saver-setup").c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (request.file.empty()) {
        // HOME is consulted only without --file, so the command also works where HOME is unset if
        // the file is named.
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0')
            return failWith("HOME is not set: name the settings file with --file");
        request.file = fs::path(home) / ".xscreensaver";
    }

    struct stat status{};
    const bool exists = ::stat(request.file.c_str(), &status) == 0;
    std::string settings;
    std::string programs;
    if (exists) {
        const std::optional<std::string> text = fileText(request.file);
        // A file that is there but cannot be read ends the run; going on with empty settings would
        // replace the user's own with a list built from the defaults.
        if (!text)
            return failWith("cannot read " + request.file.string() + ": " + std::strerror(errno));
        settings = *text;
    }
    // The name counts only at the start of a line: after a line end, or at the very beginning,
    // where no line end precedes it. The defaults are fetched only when it is missing, so settings
    // with a list of their own do not need xscreensaver's files.
    if (settings.find("\nprograms:") == std::string::npos && !settings.starts_with("programs:")) {
        const std::optional<std::string> list = defaultsList(error);
        if (!list)
            return failWith(error);
        programs = *list;
    }
    // programs is still empty when the settings have their own list; withSaver turns to it only
    // when it finds none.
    const SettingsChange change = withSaver(settings, programs, saverCommand(), request.onlyOne);
    if (!writeSettings(request.file, change.text, error))
        return failWith(error);
    // A first run prints "Added Vellmar to the screensavers of ..."; a second one finds the
    // saver's entry and prints "Renewed Vellmar in the screensavers of ...".
    std::printf("%s Vellmar %s the screensavers of %s%s\n", change.added ? "Added" : "Renewed",
                change.added ? "to" : "in", request.file.string().c_str(),
                request.onlyOne ? ", as the one xscreensaver runs" : "; pick it in xscreensaver-settings");
    return EXIT_SUCCESS;
}
