// vellmar-render loads its clip encoder only for a clip: a copy of the binary without the module
// beside it still renders PNG frames, and refuses a clip before the first frame, naming the
// module it could not load and leaving nothing at the destination.
#include "support/scratchDirectory.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ShellRun {
    int status = -1;
    std::string output; // standard output and error
};

ShellRun runShell(const std::string& command)
{
    ShellRun run;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), got);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string quoted(const fs::path& path)
{
    std::string text(1, '\'');
    text += path.string();
    text += '\'';
    return text;
}

TEST(ClipModule, OnlyAClipNeedsIt)
{
    vellmar::testing::ScratchDirectory scratch;
    const fs::path here = fs::current_path();
    const fs::path tool = here / "vellmar-render";
    fs::copy_file(VELLMAR_RENDER_TOOL, tool);
    ASSERT_FALSE(fs::exists(here / "vellmar-clip-encoder.so"));
    const std::string common = quoted(tool) + " --frames 2 --size 64x64 --maps " + quoted(VELLMAR_MAPS_DIR);

    const ShellRun pngs = runShell(common + " --output " + quoted(here / "pngs") + " --last");
    EXPECT_EQ(pngs.status, 0) << pngs.output;
    EXPECT_TRUE(fs::exists(here / "pngs" / "frame-00002.png")) << pngs.output;

    const fs::path clip = here / "water.mp4";
    const ShellRun refused = runShell(common + " --video " + quoted(clip) + " --output " + quoted(here / "more"));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("--video " + clip.string() + ": the clip encoder cannot be loaded: "),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("vellmar-clip-encoder.so"), std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find("frames per second"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(clip));
}

} // namespace
