// The Debian packages, vellmar and vellmar-clips: made by CPack from this build tree, or those
// named in VELLMAR_PACKAGE (scripts/test names the release packages scripts/package made) when
// ctest runs. Their fields come from the binaries, the main package needs no FFmpeg library,
// lintian finds neither an error nor a warning, their copyright files read as machine-readable,
// and their contents unpacked with dpkg-deb -x run: the main package alone renders PNG frames and
// names the package that brings clips, and with vellmar-clips beside it renders a clip.
#include "install/installedPrograms.h"
#include "support/scratchDirectory.h"
#include "support/renderedFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vellmar::install::InstalledTree;
using vellmar::install::CommandRun;
using vellmar::install::runCommand;

constexpr auto lintingTime = std::chrono::seconds(300);

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// ctest's fixture puts the package into place and unpacks it into place / "unpacked"
// (tests/install/preparePackage.cmake).
class PackageTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(place, ignored)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".deb")
                continue;
            (name.starts_with("vellmar-clips_") ? clipsPackage : package) = entry.path();
        }
        ASSERT_TRUE(fs::is_regular_file(package)) << "ctest prepares the package in " << place;
        ASSERT_TRUE(fs::is_regular_file(clipsPackage)) << "ctest prepares the clips' package in " << place;
        ASSERT_TRUE(fs::is_directory(place / "unpacked" / "usr")) << "ctest unpacks the package";
        ASSERT_TRUE(fs::is_directory(place / "with-clips" / "usr")) << "ctest unpacks both packages";
    }

    std::string field(const std::string& name, const fs::path& which = {}) const
    {
        const fs::path& deb = which.empty() ? package : which;
        return trimmed(runCommand({"dpkg-deb", "--field", deb.string(), name}, scratch).output);
    }

    const fs::path place = VELLMAR_PACKAGE_PLACE;
    fs::path package;      // vellmar
    fs::path clipsPackage; // vellmar-clips
    vellmar::support::TemporaryDirectory scratchFolder{"vellmar-installed"};
    const fs::path& scratch = scratchFolder.path();
    InstalledTree tree() const { return {place / "unpacked" / "usr"}; }
    InstalledTree treeWithClips() const { return {place / "with-clips" / "usr"}; }
};

// FFmpeg's libraries and what they bring: none of them a dependency of the main package.
constexpr const char* videoLibraries[] = {"libavcodec", "libavformat", "libavutil", "libswscale", "libswresample"};

// vellmar_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps in the binaries: the C++
// library, GLUT and Xlib for the demo, EGL for the renderer, and no FFmpeg; the clips suggested.
// vellmar-clips_VERSION_ARCH.deb: FFmpeg, and the very version of vellmar whose renderer loads it.
TEST_F(PackageTest, FieldsComeFromTheProjectAndTheBinaries)
{
    const std::string architecture = trimmed(runCommand({"dpkg", "--print-architecture"}, scratch).output);
    EXPECT_EQ(package.filename(), "vellmar_" VELLMAR_VERSION "_" + architecture + ".deb");
    EXPECT_EQ(field("Package"), "vellmar");
    EXPECT_EQ(field("Version"), VELLMAR_VERSION);
    EXPECT_EQ(field("Architecture"), architecture);
    const std::string depends = field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libglut", "libegl1", "libx11-6", "zlib1g"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    for (const char* library : videoLibraries)
        EXPECT_EQ(depends.find(library), std::string::npos) << library << " in " << depends;
    EXPECT_NE(field("Suggests").find("vellmar-clips"), std::string::npos) << field("Suggests");

    EXPECT_EQ(clipsPackage.filename(), "vellmar-clips_" VELLMAR_VERSION "_" + architecture + ".deb");
    EXPECT_EQ(field("Package", clipsPackage), "vellmar-clips");
    const std::string clipsDepends = field("Depends", clipsPackage);
    for (const char* library : {"vellmar (= " VELLMAR_VERSION ")", "libavcodec", "libavformat", "libswscale"})
        EXPECT_NE(clipsDepends.find(library), std::string::npos) << library << " in " << clipsDepends;
}

// Nothing the main package's programs load, all the way down, is a video library: the loader's
// own list of what each would map.
TEST_F(PackageTest, MainPackageLoadsNoVideoLibrary)
{
    std::vector<fs::path> programs = {tree().program("vellmar"), tree().program("vellmar-render"),
                                      tree().program("vellmar-maps"), tree().program("vellmar-saver-setup")};
#ifdef VELLMAR_SAVER_DESTINATION
    programs.push_back(tree().prefix / VELLMAR_SAVER_DESTINATION / "vellmar-saver");
#endif
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program);
        const CommandRun listed = runCommand({"ldd", program.string()}, scratch);
        ASSERT_TRUE(listed.succeeded()) << listed.errors;
        EXPECT_NE(listed.output.find("libc.so"), std::string::npos) << listed.output;
        for (const char* library : videoLibraries)
            EXPECT_EQ(listed.output.find(library), std::string::npos) << listed.output;
    }
    EXPECT_FALSE(fs::exists(tree().prefix / VELLMAR_MODULE_DESTINATION)) << "the clip module's folder";
}

TEST_F(PackageTest, LintianFindsNoErrorOrWarning)
{
    const CommandRun linted = runCommand(
        {"lintian", "--fail-on", "error,warning", "--display-info", package.string(), clipsPackage.string()}, scratch, {},
        lintingTime);
    EXPECT_TRUE(linted.succeeded()) << linted.output << linted.errors;
    EXPECT_EQ(linted.output.find("E: "), std::string::npos) << linted.output;
    EXPECT_EQ(linted.output.find("W: "), std::string::npos) << linted.output;
}

// Debian's own parser of the machine-readable format reads it, and every license it names has
// its text; the clip module's terms are stated.
TEST_F(PackageTest, CopyrightFilesAreMachineReadable)
{
    for (const char* name : {"vellmar", "vellmar-clips"}) {
        SCOPED_TRACE(name);
        const fs::path copyright = treeWithClips().share() / "doc" / name / "copyright";
        // Debian's Python, which python3-debian extends, whatever other Python comes first on PATH.
        const CommandRun parsed = runCommand(
            {"/usr/bin/python3", "-c",
             "import sys\n"
             "from debian.copyright import Copyright\n"
             "c = Copyright(open(sys.argv[1], encoding='utf-8'), strict=True)\n"
             "names = {p.license.synopsis for p in c.all_license_paragraphs()}\n"
             "used = {p.license.synopsis for p in c.all_files_paragraphs()}\n"
             "used |= set(c.header.license.synopsis.split(' and '))\n"
             "print(' '.join(sorted(used - names)) or 'complete')\n",
             copyright.string()},
            scratch);
        EXPECT_TRUE(parsed.succeeded()) << parsed.errors;
        EXPECT_EQ(parsed.output, "complete\n") << "licenses without their text";
        const std::string text = vellmar::support::fileBytes(copyright);
        EXPECT_NE(text.find("vellmar-clips.so"), std::string::npos);
        EXPECT_NE(text.find("GPL version 2 or later"), std::string::npos);
        EXPECT_EQ(text.find("Files: CLI/"), std::string::npos) << "a path that is not in the source";
    }
}

// A desktop without the clips: PNG frames, and a clip refused before the first frame with the
// package that brings it named.
TEST_F(PackageTest, MainPackageAloneRendersPngFramesAndNamesTheClipsPackage)
{
    vellmar::install::expectRenderMakesFramesWithoutClips(tree(), scratch);
}

TEST_F(PackageTest, ClipsPackageBringsClips)
{
    vellmar::install::expectRenderMakesAClip(treeWithClips(), scratch);
}

TEST_F(PackageTest, UnpackedMapsGenerateThePackagedOnes)
{
    vellmar::install::expectMapsGenerateTheInstalledOnes(tree(), scratch);
}

TEST_F(PackageTest, UnpackedDemoDrawsTheWater)
{
    vellmar::install::expectDemoDrawsTheWater(tree());
}

#ifdef VELLMAR_SAVER_DESTINATION
TEST_F(PackageTest, UnpackedSaverRuns)
{
    vellmar::install::expectSaverRuns(tree());
}
#endif

} // namespace
