// PNG saving and clip encoding behind one call per frame.
#include "tools/render/frameOutputs.h"

#include <cstdio>
#include <system_error>
#include <thread>

namespace vellmar {

namespace fs = std::filesystem;

namespace {

constexpr int rgbaBytes = 4;

// Creates the directory and proves it takes a file, so a bad path fails before the first frame
// rather than after the last (permission bits alone do not tell, e.g. for root).
std::optional<fs::path> preparePngDirectory(const std::string& requested, std::string& error)
{
    std::error_code failure;
    const fs::path directory = fs::absolute(requested, failure);
    if (!failure)
        fs::create_directories(directory, failure);
    if (failure) {
        error = "cannot create the output directory " + requested + ": " + failure.message();
        return std::nullopt;
    }
    const fs::path probe = directory / ".vellmar-render-probe";
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write into the output directory " + requested;
        return std::nullopt;
    }
    std::fclose(file);
    fs::remove(probe, failure);
    return directory;
}

} // namespace

bool FrameOutputs::open(const RenderOptions& renderOptions, const fs::path& clipModule, std::string& error)
{
    options = &renderOptions;
    if (!options->videoPath.empty()) {
        // The encoder gets a core of its own where there is a second one.
        const bool beside = std::thread::hardware_concurrency() > 1 && !options->encodeInline;
        clipWanted = true;
        std::error_code ignored;
        clipPath = fs::absolute(options->videoPath, ignored);
        if (!clip.start(clipModule, clipPath, options->width, options->height, options->framesPerSecond, beside)) {
            error = clip.failure();
            return false;
        }
    }
    if (!options->outputDirectory.empty()) {
        pngDirectory = preparePngDirectory(options->outputDirectory, error);
        if (!pngDirectory)
            return false;
        saver.emplace(options->width, options->height, pngDirectory->string());
        if (!clipWanted)
            pngPixels.reset(new std::uint8_t[std::size_t(options->width) * options->height * rgbaBytes]);
    }
    return true;
}

bool FrameOutputs::take(int frame, const OffscreenContext& context, std::string& error)
{
    const bool png = options->savesFrame(frame);
    if (!png && !clipWanted)
        return true;
    std::uint8_t* rgba = clipWanted ? clip.acquire() : pngPixels.get();
    if (rgba == nullptr) {
        error = clip.failure();
        return false;
    }
    context.readPixels(rgba);
    // Both only read the pixels, and the buffer is not reused before the next acquire.
    if (clipWanted) {
        clip.submit();
        ++encoded;
    }
    if (png) {
        if (!saver->save(frame, rgba)) {
            error = std::string("cannot write ") + saver->lastPath();
            return false;
        }
        ++saved;
    }
    return true;
}

bool FrameOutputs::finish(std::string& error)
{
    if (clipWanted && !clip.finish()) {
        error = clip.failure();
        return false;
    }
    return true;
}

void FrameOutputs::report() const
{
    if (pngDirectory)
        std::printf("%d PNG files in %s\n", saved, pngDirectory->c_str());
    if (clipWanted)
        std::printf("%d frames at %d per second in %s (%s)\n", encoded, options->framesPerSecond,
                    clipPath.c_str(), clip.encoderName().c_str());
}

} // namespace vellmar
