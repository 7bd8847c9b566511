// Wine for the Windows tests: the wine64 loader, the run's one prefix (made by makePrefix before
// the tests), the cross-built programs and where a Windows program sees a Linux path.
#pragma once

#include "support/childProcess.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vellmar::windows {

inline const std::filesystem::path windowsBuild = VELLMAR_WINDOWS_BUILD;
inline const std::filesystem::path nativeBuild = VELLMAR_NATIVE_BUILD;
inline const std::filesystem::path winePrefix = VELLMAR_WINE_PREFIX;

// The cross-built programs in build-windows/.
std::filesystem::path demoProgram();
std::filesystem::path mapsProgram();
std::filesystem::path saverProgram();
std::filesystem::path previewHostProgram();
std::filesystem::path commandLinesProgram();
std::filesystem::path windowTextsProgram();
std::filesystem::path installerFile();
std::filesystem::path zipFile();

// Entries for the environment of a Wine process: the prefix, Wine's parts left out as when the
// prefix was made (Mono, Gecko and the menu builder, which would write into the home), and its
// own messages off.
std::vector<std::string> wineEnvironment();

// The loader, then the program and its arguments: how a Windows program is started here.
std::vector<std::string> underWine(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Runs a Windows program to its end with no display (the installer, reg), its output in a log;
// environment: entries beside wineEnvironment()'s.
support::ProgramRun runUnderWine(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds timeout, const std::vector<std::string>& environment = {});

// Waits until every program of the prefix has ended, and ends its wineserver, so that the next
// test starts Wine afresh on its own display.
void endWine();

// Waits until every program of the prefix has ended by itself (the uninstaller's copy, which
// goes on after the uninstaller returns), and the wineserver with them.
void waitForWine();

// The Wine processes running now under a heading, one line each (process id, state, display,
// command line): what a start that never shows its window is waiting on.
std::string wineProcesses();

// How a Windows program under Wine sees an absolute Linux path: drive Z: is the root.
std::string windowsPath(const std::filesystem::path& path);

// A Windows console program writes "\r\n"; the same text with "\n".
std::string unixLines(std::string text);

// The folder of the user's profile under drive_c, "users/NAME/", as Wine names it after the user.
std::string userProfile();

// Names in letters outside ASCII, as Windows users have them: a user called Jürgen, a games
// folder in Cyrillic or in Chinese letters.
struct Letters {
    const char* name;    // the script, for the test's name
    bool inProfile;      // the folder lies in the user's profile, as a user's own folder does
    const char* folder;  // two folders, one in the other, in that script's letters
    const char* picture; // a picture's file name
    const char* floor;   // map files' names
    const char* sky;
    const char* missing; // a name nothing has
};

inline const Letters letterCases[] = {
    {"Latin", true, "Jürgen/vellmar", "Bild-ä.png", "Boden-ü.dat", "Himmel-ö.dat", "fehlt-ß"},
    {"Cyrillic", false, "Спиле/Вода", "картинка.png", "пол.dat", "небо.dat", "нет"},
    {"Cjk", false, "游戏/水", "图片.png", "地板.dat", "天空.dat", "没有"},
};

inline void PrintTo(const Letters& letters, std::ostream* stream)
{
    *stream << letters.name;
}

} // namespace vellmar::windows
