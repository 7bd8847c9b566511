// EGL surfaceless context for the tests and the headless renderer.
#include "offscreen/offscreenContext.h"

#include "platform/memoryRoom.h"

#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>

namespace vellmar {

namespace {

constexpr std::size_t pbufferBytesPerPixel = 4 + 4; // RGBA8 colour, 24-bit depth with 8 bits of stencil
constexpr std::size_t firstFrameBytes = std::size_t(64) << 20; // the driver's code and state for a frame, with room

} // namespace

OffscreenContext::~OffscreenContext()
{
    if (display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    eglTerminate(display);
}

bool OffscreenContext::fail(const char* what)
{
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04x)", unsigned(eglGetError()));
    failureText = std::string("no offscreen OpenGL context: ") + what + code;
    return false;
}

bool OffscreenContext::start()
{
    if (context != EGL_NO_CONTEXT)
        return true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return fail("EGL lacks eglGetPlatformDisplayEXT");
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("Mesa's surfaceless platform is not available");
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        display = EGL_NO_DISPLAY;
        return fail("eglInitialize failed on the surfaceless platform");
    }

    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,  EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE,     8,                EGL_GREEN_SIZE,      8,
        EGL_BLUE_SIZE,    8,                EGL_ALPHA_SIZE,      8,
        EGL_DEPTH_SIZE,   24,               EGL_NONE,
    };
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount == 0)
        return fail("no RGBA8 config with a 24-bit depth buffer and pbuffers");
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("desktop OpenGL is not available through EGL");

    // The water is drawn with the fixed-function pipeline: a compatibility profile is needed.
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return fail("cannot create a compatibility-profile context");
    return true;
}

bool OffscreenContext::open(int width, int height)
{
    if (!start())
        return false;
    // Mesa's software driver, short of memory for the pbuffer's buffers or for the code it
    // compiles for the first frame, crashes or draws wrong pictures without a word: both must fit
    // in what is left.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * pbufferBytesPerPixel + firstFrameBytes;
    if (!memoryAvailable(bytes)) {
        failureText = std::to_string(width) + "x" + std::to_string(height) + " does not fit in memory";
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
        return fail("cannot create the pbuffer");
    if (!eglMakeCurrent(display, surface, surface, context))
        return fail("cannot make the context current");

    surfaceWidth = width;
    surfaceHeight = height;
    glViewport(0, 0, width, height);
    return true;
}

void OffscreenContext::readPixels(std::uint8_t* rgba) const
{
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surfaceWidth, surfaceHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

} // namespace vellmar
