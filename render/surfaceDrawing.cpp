// The GL state of each pass of the water once its textures are in place, shared by both feeds,
// and the strips joined into one.
#include "render/surfaceDrawing.h"

#include "render/multitexture.h"
#include "render/textureNames.h"

#include <GL/gl.h>

namespace vellmar {

namespace {

void enableAlphaBlending()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

void setOnePassState()
{
    enableAlphaBlending();
    glActiveTextureARB(GL_TEXTURE0_ARB); // unit 0 keeps the initial modulate mode
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, refractionTexture);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void setRefractionPassState()
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, refractionTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void setReflectionPassState()
{
    enableAlphaBlending();
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

namespace {

// Writes the strips of walkStrips one after the other, each start repeated after a join.
struct StripJoiner {
    StripIndex (&order)[joinedStripCapacity];
    int length = 0;
    bool joining = false; // the next vertex begins a strip after another

    void beginStrip()
    {
        if (length == 0)
            return;
        order[length] = order[length - 1];
        ++length;
        joining = true;
    }
    void vertex(int row, int column)
    {
        order[length++] = meshIndex(row, column);
        if (joining) {
            order[length++] = meshIndex(row, column);
            joining = false;
        }
    }
    void endStrip() {}
};

} // namespace

int joinStrips(int last, int stride, StripIndex (&order)[joinedStripCapacity])
{
    StripJoiner joiner{order};
    walkStrips(last, stride, joiner);
    return joiner.length;
}

} // namespace vellmar
