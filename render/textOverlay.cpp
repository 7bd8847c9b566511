// Text over the water: the GL state of the overlay and the place of its line.
#include "render/textOverlay.h"

#include "render/multitexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace vellmar {

namespace {

constexpr int margin = 8; // pixels from the window's edges
constexpr GLubyte textColour[] = {255, 224, 64};
constexpr GLubyte shadowColour[] = {0, 0, 0};

// Bitmaps are textured like any fragment; the water leaves both units enabled.
void disableTexturing()
{
    if (multitextureEntryPointsLoaded()) {
        glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisable(GL_TEXTURE_2D);
}

// Mesa compiles a glyph without pixels into a list that leaves the raster position where it was,
// so a font's own blank would run the words together: the line is called in runs between the
// blanks, and each blank moves the raster position on by itself.
void callGlyphRuns(const GlyphLists& glyphs, const char* text)
{
    const char* run = text;
    for (const char* at = text;; ++at) {
        if (*at != ' ' && *at != '\0')
            continue;
        glCallLists(GLsizei(at - run), GL_UNSIGNED_BYTE, run);
        if (*at == '\0')
            return;
        glBitmap(0, 0, 0.0f, 0.0f, GLfloat(glyphs.blankAdvance), 0.0f, nullptr);
        run = at + 1;
    }
}

} // namespace

void beginTextOverlay(int width, int height)
{
    // Enables, colour, raster position, texture units, blending, depth and the matrix mode all
    // come back with the attributes; the two matrices with their own stacks.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    disableTexturing();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, width, 0.0, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void placeTextLayer(TextLayer layer, int height, int fontHeight)
{
    const int baseline = height - margin - fontHeight;
    const bool shadow = layer == TextLayer::shadow;
    glColor3ubv(shadow ? shadowColour : textColour); // taken into the raster colour by glRasterPos, so set first
    glRasterPos2i(shadow ? margin + 1 : margin, shadow ? baseline - 1 : baseline);
}

void endTextOverlay()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void drawGlyphLists(const GlyphLists& glyphs, const char* text, int width, int height)
{
    beginTextOverlay(width, height);
    glListBase(glyphs.listBase - firstGlyph);
    for (const TextLayer layer : textLayers) {
        placeTextLayer(layer, height, glyphs.fontHeight);
        callGlyphRuns(glyphs, text);
    }
    endTextOverlay();
}

void freeGlyphLists(GlyphLists& glyphs)
{
    if (glyphs.listBase != 0)
        glDeleteLists(glyphs.listBase, glyphCount);
    glyphs.listBase = 0;
}

} // namespace vellmar
