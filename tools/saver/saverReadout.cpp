// Bitmap glyphs from the X server through glXUseXFont.
#include "tools/saver/saverReadout.h"

#include "render/textOverlay.h"

#include <GL/glx.h>

#include <cstring>

namespace vellmar {

namespace {

// The demo's GLUT font, where the server has it; "fixed" is built into every X server.
constexpr const char* fontNames[] = {"9x15", "fixed"};
constexpr int firstCharacter = ' ';
constexpr int characterCount = '~' - ' ' + 1; // printable ASCII: all the readout writes

} // namespace

bool loadSaverReadout(Display* display, SaverReadout& readout)
{
    for (const char* name : fontNames) {
        XFontStruct* font = XLoadQueryFont(display, name);
        if (font == nullptr)
            continue;
        readout.listBase = glGenLists(characterCount);
        glXUseXFont(font->fid, firstCharacter, characterCount, GLint(readout.listBase));
        // Mesa compiles a glyph without pixels into a list that does not move the raster
        // position on: the blank's list becomes one unset pixel and the blank's advance.
        static constexpr GLubyte unsetPixel[4] = {};
        glNewList(readout.listBase + GLuint(' ' - firstCharacter), GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, GLfloat(XTextWidth(font, " ", 1)), 0.0f, unsetPixel);
        glEndList();
        readout.fontHeight = font->ascent + font->descent;
        XFreeFont(display, font);
        return readout.listBase != 0;
    }
    return false;
}

void drawSaverReadout(const SaverReadout& readout, const char* text, int width, int height)
{
    beginTextOverlay(width, height);
    glListBase(readout.listBase - firstCharacter);
    for (const TextLayer layer : textLayers) {
        placeTextLayer(layer, height, readout.fontHeight);
        glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    }
    endTextOverlay();
}

void freeSaverReadout(SaverReadout& readout)
{
    if (readout.listBase != 0)
        glDeleteLists(readout.listBase, characterCount);
    readout.listBase = 0;
}

} // namespace vellmar
