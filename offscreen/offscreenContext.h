// An OpenGL compatibility context with no window and no X server: EGL on Mesa's surfaceless
// platform, drawing into a pbuffer with colour and depth.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <string>

namespace vellmar {

class OffscreenContext {
public:
    OffscreenContext() = default;
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Starts EGL and creates the context without its surface: the driver's own share of memory
    // (its threads, its compiler) is taken here, so that a program may allocate its buffers after
    // it and know what is left. On failure says why in failure().
    bool start();
    // Starts when not yet started, then creates the pbuffer and makes the context current; on
    // failure says why in failure(): "WIDTHxHEIGHT does not fit in memory" where the buffers of
    // that size cannot be had, which Mesa's software driver would not survive.
    bool open(int width, int height);
    const std::string& failure() const { return failureText; }
    int width() const { return surfaceWidth; }
    int height() const { return surfaceHeight; }

    // The colour buffer as RGBA rows, bottom row first, as the GL reads it.
    void readPixels(std::uint8_t* rgba) const;

private:
    bool fail(const char* what);

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    std::string failureText;
};

} // namespace vellmar
