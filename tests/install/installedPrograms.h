// The programs of an installed tree (an install moved elsewhere, a package unpacked) run for the
// tests: a command's ending and output, and the checks that every program works from the tree.
#pragma once

#include "support/childProcess.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vellmar::install {

struct CommandRun {
    bool started = false;
    vellmar::support::Termination end;
    std::string output;
    std::string errors;
    bool succeeded() const { return started && end.exited && end.status == 0; }
};

// Runs command (the program first, looked for on PATH when its name holds no slash) in workingDirectory with these NAME=value entries added to
// the test's environment; a run that outlives the timeout is killed and counts as not ended.
CommandRun runCommand(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory,
                      const std::vector<std::string>& environment = {},
                      std::chrono::seconds timeout = std::chrono::seconds(120));

// A gzip file's text, through zlib; empty when it cannot be read.
std::string gunzipped(const std::filesystem::path& path);

// An installed tree: the prefix its folders lie under.
struct InstalledTree {
    std::filesystem::path prefix;

    std::filesystem::path program(const std::string& name) const { return prefix / VELLMAR_BIN_DESTINATION / name; }
    std::filesystem::path data() const { return prefix / VELLMAR_DATA_DESTINATION; }
    std::filesystem::path share() const { return prefix / VELLMAR_SHARE_DESTINATION; }
};

// vellmar-render from the tree, run in scratch (which holds no maps), renders PNG frames and a
// clip with the tree's own maps and clip module, and names the maps' folder.
void expectRenderMakesAClip(const InstalledTree& tree, const std::filesystem::path& scratch);
// vellmar-render from a tree without the clip module: PNG frames as ever, and a clip refused
// before the first frame, naming the package that brings the module.
void expectRenderMakesFramesWithoutClips(const InstalledTree& tree, const std::filesystem::path& scratch);
// vellmar-maps from the tree writes the maps the tree was installed with.
void expectMapsGenerateTheInstalledOnes(const InstalledTree& tree, const std::filesystem::path& scratch);
// The demo from the tree, started as its menu entry starts it (in the installed maps' folder), in
// a private X server: it reads its maps, draws the water and ends with ESC.
void expectDemoDrawsTheWater(const InstalledTree& tree);
#ifdef VELLMAR_SAVER_DESTINATION
// The screensaver from the tree, in a window of its own: it runs until SIGTERM ends it with 0.
void expectSaverRuns(const InstalledTree& tree);
#endif

} // namespace vellmar::install
