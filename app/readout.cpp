// The readout's glyphs from GLUT's fonts, over the shared text overlay: the bitmap font at its
// own height, or, on a denser screen, the stroke font scaled to the height asked for.
#include "app/readout.h"

#include "render/textOverlay.h"

#include <GL/freeglut.h>

#include <algorithm>

namespace vellmar {

namespace {

void* const readoutFont = GLUT_BITMAP_9_BY_15;
void* const scaledFont = GLUT_STROKE_MONO_ROMAN;
int readoutHeight = readoutFontHeight;
// The readout's line, from the descender of "p" to the top of "f", spans this many rows of the
// bitmap font and this many units of the stroke font: the stroke glyphs are scaled to match.
constexpr float bitmapLineRows = 13.0f;
constexpr float strokeLineUnits = 112.0f;

// The stroke font's glyphs from the place the overlay gives the bitmap's: its raster position.
void drawScaledLayer(const unsigned char* text)
{
    GLfloat place[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, place);
    const GLfloat scale = GLfloat(readoutHeight) * bitmapLineRows / GLfloat(readoutFontHeight) / strokeLineUnits;
    // Strokes as thick as the bitmap's, one pixel at its height.
    glLineWidth(GLfloat(std::max(1, (readoutHeight + readoutFontHeight / 2) / readoutFontHeight)));
    glPushMatrix();
    glTranslatef(place[0], place[1], 0.0f);
    glScalef(scale, scale, 1.0f);
    glutStrokeString(scaledFont, text);
    glPopMatrix();
}

} // namespace

void setReadoutHeight(int pixels)
{
    readoutHeight = std::max(pixels, readoutFontHeight);
}

void drawReadout(const char* text, int width, int height)
{
    const auto* glyphs = reinterpret_cast<const unsigned char*>(text);
    beginTextOverlay(width, height);
    for (const TextLayer layer : textLayers) {
        placeTextLayer(layer, height, readoutHeight);
        if (readoutHeight == readoutFontHeight)
            glutBitmapString(readoutFont, glyphs);
        else
            drawScaledLayer(glyphs);
    }
    endTextOverlay();
}

} // namespace vellmar
