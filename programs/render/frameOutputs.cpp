// PNG saving and clip encoding behind one call per frame.
#include "programs/render/frameOutputs.h"

#include "clips/clipModule.h"
#include "files/wholeFile.h"
#include "programs/render/stopSignals.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr int rgbaBytes = 4;

// The directories that creating directory would make, deepest first.
std::vector<fs::path> missingDirectories(const fs::path& directory)
{
    std::vector<fs::path> missing;
    std::error_code failure;
    for (fs::path at = directory; !at.empty() && !fs::exists(at, failure) && !failure; at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    return missing;
}

// Creates the directory and proves it takes a file, so a bad path fails before the first frame
// rather than after the last (permission bits alone do not tell, e.g. for root).
std::optional<fs::path> preparePngDirectory(const std::string& requested, std::string& error)
{
    std::error_code failure;
    const fs::path directory = requested;
    fs::create_directories(directory, failure);
    if (failure) {
        error = "cannot create the output directory " + requested + ": " + failure.message();
        return std::nullopt;
    }
    // A name of its own, made exclusively: a link planted under any name is never followed.
    std::string probe = (directory / ".vellmar-render-probe.XXXXXX").string();
    const int file = mkstemp(probe.data());
    if (file < 0) {
        error = "cannot write into the output directory " + requested + ": " + std::strerror(errno);
        return std::nullopt;
    }
    close(file);
    unlink(probe.c_str());
    return directory;
}

// The frame files that are there already and cannot be replaced (a FIFO, a device, a
// directory), refused before the first frame rather than at theirs.
bool refuseUnwritableFrames(const RenderOptions& options, const fs::path& directory, std::string& error)
{
    char name[frameNameCapacity];
    for (int frame = 1; frame <= options.frames; ++frame) {
        if (!options.savesFrame(frame))
            continue;
        nameFrameFile(frame, name);
        const fs::path path = directory / name;
        if (const std::string refusal = refusalFor(path.native()); !refusal.empty()) {
            error = "cannot write " + path.string() + ": " + refusal;
            return false;
        }
    }
    return true;
}

void removeDirectories(const std::vector<fs::path>& made)
{
    std::error_code ignored;
    for (const fs::path& directory : made)
        fs::remove(directory, ignored);
}

} // namespace

bool FrameOutputs::open(const RenderOptions& renderOptions, const fs::path& clipModule, std::string& error)
{
    options = &renderOptions;
    std::vector<fs::path> made;
    try {
        if (openEach(clipModule, made, error))
            return true;
    } catch (const std::bad_alloc&) {
        abandon();
        error = std::to_string(options->width) + "x" + std::to_string(options->height) + " does not fit in memory";
    }
    // A refused render leaves nothing behind, not even the directories it made.
    removeDirectories(made);
    return false;
}

bool FrameOutputs::openEach(const fs::path& clipModule, std::vector<fs::path>& made, std::string& error)
{
    // The PNG directory first: the clip may be asked for inside it.
    if (!options->outputDirectory.empty()) {
        made = missingDirectories(options->outputDirectory);
        pngDirectory = preparePngDirectory(options->outputDirectory, error);
        if (!pngDirectory || !refuseUnwritableFrames(*options, *pngDirectory, error))
            return false;
    }
    if (!options->videoPath.empty()) {
        // The encoder gets a core of its own where there is a second one.
        const bool beside = std::thread::hardware_concurrency() > 1 && !options->encodeInline;
        clip = loadClipEncoder(clipModule, options->videoPath, error);
        const bool started = clip && clip->start(options->videoPath, options->width, options->height,
                                                 options->framesPerSecond, beside, stopRequest());
        if (clip && !started)
            error = clip->failure();
        if (!started)
            return false;
    }
    // The frames' buffers last: the clip module's libraries are loaded with as much room as there is.
    if (pngDirectory)
        saver.emplace(options->width, options->height, pngDirectory->string());
    if (pngDirectory && !clip)
        pngPixels.reset(new std::uint8_t[std::size_t(options->width) * options->height * rgbaBytes]);
    return true;
}

bool FrameOutputs::take(int frame, const OffscreenContext& context, std::string& error)
{
    const bool png = options->savesFrame(frame);
    if (!png && !clip)
        return true;
    std::uint8_t* rgba = clip ? clip->acquire() : pngPixels.get();
    if (rgba == nullptr) {
        error = clip->failure();
        return false;
    }
    context.readPixels(rgba);
    // Both only read the pixels, and the buffer is not reused before the next acquire.
    if (clip) {
        clip->submit();
        ++encoded;
    }
    if (png) {
        if (!saver->save(frame, rgba)) {
            error = saver->failure();
            return false;
        }
        ++saved;
    }
    return true;
}

bool FrameOutputs::finish(std::string& error)
{
    if (clip && !clip->finish()) {
        error = clip->failure();
        return false;
    }
    return true;
}

void FrameOutputs::report() const
{
    if (pngDirectory)
        std::printf("%d PNG %s in %s\n", saved, saved == 1 ? "file" : "files", pngDirectory->c_str());
    if (clip)
        std::printf("%d %s at %d per second in %s (%s)\n", encoded, encoded == 1 ? "frame" : "frames",
                    options->framesPerSecond,
                    options->videoPath.c_str(), clip->encoderName().c_str());
}

} // namespace vellmar
