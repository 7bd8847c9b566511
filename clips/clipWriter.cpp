// The producer-consumer hand-over between the render loop and the encoder thread, and the
// module's factory.
#include "clips/clipWriter.h"

namespace vellmar {

namespace {

// Passes frames from the render loop to the encoder through a ring of slots, tracked by submitted
// and encoded, which only grow. The caller runs start, then acquire and submit for each frame,
// then finish or abandon. With a thread, the counters change under lock and changed wakes the
// other side; without one, submit encodes on the spot and acquire never has to wait.
constexpr int rgbaBytes = 4;

} // namespace

ClipWriter::~ClipWriter()
{
    abandon();
}

bool ClipWriter::start(const std::filesystem::path& destination, int width, int height, int framesPerSecond,
                       bool encodeBeside, const std::atomic<int>& stop)
{
    if (!clip.open(destination, width, height, framesPerSecond, stop)) {
        failureText = clip.failure();
        clip.abandon();
        return false;
    }
    encoder = clip.encoderName();
    frameBytes = std::size_t(width) * height * rgbaBytes;
    pixels.reset(new std::uint8_t[frameBytes * slotCount]);
    threaded = encodeBeside;
    started = true;
    // Started last: the thread reads pixels and frameBytes, which must be in place by then.
    if (threaded)
        encodingThread = std::thread(&ClipWriter::encodeQueued, this);
    return true;
}

std::uint8_t* ClipWriter::acquire()
{
    std::unique_lock<std::mutex> guard(lock);
    // With 5 submitted and 2 encoded this waits, because frame 5 would overwrite slot 5 % 3 = 2,
    // which still holds frame 2.
    changed.wait(guard, [this] { return broken || submitted - encoded < slotCount; });
    return broken ? nullptr : slot(submitted);
}

void ClipWriter::submit()
{
    if (!threaded) {
        if (!clip.encode(slot(submitted))) {
            broken = true;
            failureText = clip.failure();
        }
        ++submitted;
        encoded = submitted;
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        ++submitted;
    }
    changed.notify_all();
}

void ClipWriter::encodeQueued()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || draining || encoded < submitted; });
        if (stopping || (draining && encoded == submitted))
            return;
        const std::uint8_t* frame = slot(encoded);
        // Encoding runs unlocked so that the renderer can go on; the slot stays reserved because
        // encoded has not moved yet.
        guard.unlock();
        const bool encodedWell = clip.encode(frame);
        guard.lock();
        if (!encodedWell) {
            broken = true;
            failureText = clip.failure();
            changed.notify_all();
            return;
        }
        ++encoded;
        changed.notify_all();
    }
}

bool ClipWriter::finish()
{
    if (!started)
        return false;
    if (encodingThread.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            draining = true;
        }
        changed.notify_all();
        encodingThread.join();
    }
    if (!broken && !clip.finish()) {
        broken = true;
        failureText = clip.failure();
    }
    if (broken)
        clip.abandon();
    started = false;
    return !broken;
}

void ClipWriter::abandon()
{
    if (encodingThread.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changed.notify_all();
        // Joined before clip.abandon() frees what a running encode still uses; the frame in hand
        // is completed first, and queued ones are dropped.
        encodingThread.join();
    }
    clip.abandon();
    started = false;
}

std::string ClipWriter::failure() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return failureText;
}

} // namespace vellmar

extern "C" vellmar::ClipEncoder* vellmarCreateClipEncoder()
{
    return new vellmar::ClipWriter();
}
