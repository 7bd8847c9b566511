// The Debian package: made by CPack from this build tree, or the one named in VELLMAR_PACKAGE
// (scripts/test names the release package scripts/package made) when ctest runs. Its fields come from the
// binaries, lintian finds neither an error nor a warning, its copyright file reads as
// machine-readable, and its contents unpacked with dpkg-deb -x into a temporary folder run.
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
        for (const fs::directory_entry& entry : fs::directory_iterator(place, ignored))
            if (entry.path().extension() == ".deb")
                package = entry.path();
        ASSERT_TRUE(fs::is_regular_file(package)) << "ctest prepares the package in " << place;
        ASSERT_TRUE(fs::is_directory(place / "unpacked" / "usr")) << "ctest unpacks the package";
    }

    std::string field(const std::string& name) const
    {
        return trimmed(runCommand({"dpkg-deb", "--field", package.string(), name}, scratch).output);
    }

    const fs::path place = VELLMAR_PACKAGE_PLACE;
    fs::path package;
    vellmar::support::TemporaryDirectory scratchFolder{"vellmar-installed"};
    const fs::path& scratch = scratchFolder.path();
    InstalledTree tree() const { return {place / "unpacked" / "usr"}; }
};

// vellmar_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps in the binaries: the C++
// library, GLUT for the demo, EGL for the renderer, FFmpeg for the clip module.
TEST_F(PackageTest, FieldsComeFromTheProjectAndTheBinaries)
{
    const std::string architecture = trimmed(runCommand({"dpkg", "--print-architecture"}, scratch).output);
    EXPECT_EQ(package.filename(), "vellmar_" VELLMAR_VERSION "_" + architecture + ".deb");
    EXPECT_EQ(field("Package"), "vellmar");
    EXPECT_EQ(field("Version"), VELLMAR_VERSION);
    EXPECT_EQ(field("Architecture"), architecture);
    const std::string depends = field("Depends");
    for (const char* library : {"libc6", "libstdc++6", "libglut", "libegl1", "libavcodec", "libavformat", "zlib1g"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
}

TEST_F(PackageTest, LintianFindsNoErrorOrWarning)
{
    const CommandRun linted =
        runCommand({"lintian", "--fail-on", "error,warning", "--display-info", package.string()}, scratch, {}, lintingTime);
    EXPECT_TRUE(linted.succeeded()) << linted.output << linted.errors;
    EXPECT_EQ(linted.output.find("E: "), std::string::npos) << linted.output;
    EXPECT_EQ(linted.output.find("W: "), std::string::npos) << linted.output;
}

// Debian's own parser of the machine-readable format reads it, and every license it names has
// its text; the clip module's terms are stated.
TEST_F(PackageTest, CopyrightFileIsMachineReadable)
{
    const fs::path copyright = tree().share() / "doc" / "vellmar" / "copyright";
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
}

TEST_F(PackageTest, UnpackedRenderMakesAClip)
{
    vellmar::install::expectRenderMakesAClip(tree(), scratch);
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
