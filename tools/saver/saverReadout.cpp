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
        readout.fontHeight = font->ascent + font->descent;
        readout.blankAdvance = XTextWidth(font, " ", 1);
        XFreeFont(display, font);
        return readout.listBase != 0;
    }
    return false;
}

} // namespace vellmar
