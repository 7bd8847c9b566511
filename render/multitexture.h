// The two entry points of GL_ARB_multitexture that the one-pass drawing calls, looked up at run
// time through the window system's lookup, and the exact-token test of the extension string.
#pragma once

#include <GL/gl.h>
// The entry points' types; Mesa's gl.h includes it, Windows' stops at OpenGL 1.1.
#include <GL/glext.h>

namespace vellmar {

// Inside the project's namespace these names are the pointers; Mesa's GL/gl.h declares
// functions of the same names at global scope, which this code never calls.
inline PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
inline PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB = nullptr;

using ProcAddress = void (*)();
// The window system's lookup: glutGetProcAddress in the GLUT program (wglGetProcAddress on Windows),
// eglGetProcAddress offscreen, wglGetProcAddress in the Windows screensaver.
using EntryPointLookup = ProcAddress (*)(const char* name);

inline constexpr const char* multitextureExtension = "GL_ARB_multitexture";

// Whether name is one of the blank-separated tokens of extensions (null counts as empty).
bool extensionListed(const char* extensions, const char* name);
// The same, against the current context's GL_EXTENSIONS.
bool extensionListed(const char* name);

// Fills both pointers when the current context lists the extension; leaves them null otherwise.
void loadMultitextureEntryPoints(EntryPointLookup lookup);
bool multitextureEntryPointsLoaded();

} // namespace vellmar
