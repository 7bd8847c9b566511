// Bitmap text over the water: flat colour, no texture, no depth test, in window pixels.
#include "app/readout.h"

#include "render/multitexture.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace vellmar {

namespace {

void* const readoutFont = GLUT_BITMAP_9_BY_15;
constexpr int fontHeight = 15; // pixels, as the font's name says
constexpr int margin = 8;      // pixels from the window's edges
constexpr GLubyte textColour[] = {255, 224, 64};
constexpr GLubyte shadowColour[] = {0, 0, 0}; // one pixel down and right, for light water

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

void drawText(const char* text, const GLubyte* colour, int x, int y)
{
    glColor3ubv(colour); // taken into the raster colour by glRasterPos, so set first
    glRasterPos2i(x, y);
    glutBitmapString(readoutFont, reinterpret_cast<const unsigned char*>(text));
}

} // namespace

void drawReadout(const char* text, int width, int height)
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

    const int baseline = height - margin - fontHeight;
    drawText(text, shadowColour, margin + 1, baseline - 1);
    drawText(text, textColour, margin, baseline);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

} // namespace vellmar
