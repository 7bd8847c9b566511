// Bitmap glyphs from the X server through glXUseXFont.
#include "tools/saver/saverReadout.h"

#include <GL/glx.h>

namespace vellmar {

namespace {

// The demo's GLUT font, where the server has it; "fixed" is built into every X server.
constexpr const char* fontNames[] = {"9x15", "fixed"};

} // namespace

bool loadSaverReadout(Display* display, GlyphLists& readout)
{
    for (const char* name : fontNames) {
        XFontStruct* font = XLoadQueryFont(display, name);
        if (font == nullptr)
            continue;
        readout.listBase = glGenLists(glyphCount);
        glXUseXFont(font->fid, firstGlyph, glyphCount, GLint(readout.listBase));
        // Mesa compiles a glyph without pixels into a list that does not move the raster
        // position on: the blank's list becomes one unset pixel and the blank's advance.
        static constexpr GLubyte unsetPixel[4] = {};
        glNewList(readout.listBase + GLuint(' ' - firstGlyph), GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, GLfloat(XTextWidth(font, " ", 1)), 0.0f, unsetPixel);
        glEndList();
        readout.fontHeight = font->ascent + font->descent;
        XFreeFont(display, font);
        return readout.listBase != 0;
    }
    return false;
}

} // namespace vellmar
