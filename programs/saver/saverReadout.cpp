// Bitmap glyphs from the X server through glXUseXFont, as tall as the screen's density asks.
#include "programs/saver/saverReadout.h"

#include "platform/screenDensity.h"

#include <GL/glx.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vellmar {

namespace {

// The demo's GLUT font, where the server has it; "fixed" is built into every X server.
constexpr const char* fontNames[] = {"9x15", "fixed"};
constexpr int fontHeight = 15; // pixels, as the first name says

// On a denser screen, a monospaced font of the server at the height it gives, by pixel size:
// the bitmap "fixed" family where it has that size, else the scalable ones.
constexpr const char* scaledFontPatterns[] = {
    "-misc-fixed-medium-r-normal--%d-*-*-*-c-*-iso8859-1",
    "-*-courier-medium-r-normal--%d-*-*-*-*-*-iso8859-1",
    "-*-nimbus mono*-regular-r-normal--%d-*-*-*-*-*-iso8859-1",
    "-*-*-medium-r-normal--%d-*-*-*-m-*-iso8859-1",
};

std::vector<std::string> fontChoices(Display* display)
{
    const int screen = DefaultScreen(display);
    const char* resources = XResourceManagerString(display);
    const int height = scaledTextHeight(
        fontHeight, dotsPerInch(resources != nullptr ? resources : "", DisplayWidth(display, screen),
                                DisplayWidthMM(display, screen)));
    std::vector<std::string> names;
    if (height != fontHeight) {
        for (const char* pattern : scaledFontPatterns) {
            char name[128];
            std::snprintf(name, sizeof name, pattern, height);
            names.emplace_back(name);
        }
    }
    names.insert(names.end(), std::begin(fontNames), std::end(fontNames));
    return names;
}

} // namespace

bool loadSaverReadout(Display* display, GlyphLists& readout)
{
    for (const std::string& name : fontChoices(display)) {
        XFontStruct* font = XLoadQueryFont(display, name.c_str());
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
