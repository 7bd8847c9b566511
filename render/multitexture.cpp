// Multitexture entry-point lookup and the exact-token extension test.
#include "render/multitexture.h"

#include <cstring>

namespace vellmar {

bool extensionListed(const char* extensions, const char* name)
{
    // An empty name would match at every place with length 0 and the loop would never advance; a
    // name with a blank could match across two tokens.
    if (extensions == nullptr || name == nullptr || *name == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    const char* start = extensions;
    while (const char* found = std::strstr(start, name)) {
        const char* end = found + length;
        // Testing found == start first keeps found[-1] from reading before the string. Searching
        // "GL_EXT_texture" in "GL_EXT_texture3D" stops at '3', so it is no match.
        if ((found == start || found[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        start = end; // an occurrence right after a rejected one counts as beginning at the start
    }
    return false;
}

bool extensionListed(const char* name)
{
    // Without a current context glGetString may give null, which the other overload answers with
    // false.
    return extensionListed(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

void loadMultitextureEntryPoints(EntryPointLookup lookup)
{
    if (!extensionListed(multitextureExtension))
        return;
    glActiveTextureARB = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(lookup("glActiveTextureARB"));
    glMultiTexCoord2fvARB = reinterpret_cast<PFNGLMULTITEXCOORD2FVARBPROC>(lookup("glMultiTexCoord2fvARB"));
}

bool multitextureEntryPointsLoaded()
{
    return glActiveTextureARB != nullptr && glMultiTexCoord2fvARB != nullptr;
}

} // namespace vellmar
