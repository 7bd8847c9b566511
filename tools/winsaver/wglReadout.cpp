// Bitmap glyphs of Windows' fixed-pitch system font through wglUseFontBitmaps.
#include "tools/winsaver/wglReadout.h"

#include "render/textOverlay.h"

#include <cstring>

namespace vellmar {

namespace {

// Turns the printable ASCII range, 32 to 126, into a block of 95 consecutive display lists, draws
// a string by calling one list per byte, and frees the block. Loading has to succeed before
// drawing, under the same GL context.
constexpr int firstCharacter = ' ';
constexpr int characterCount = '~' - ' ' + 1; // printable ASCII: all the readout writes

} // namespace

bool loadWglReadout(HDC deviceContext, WglReadout& readout)
{
    const HGDIOBJ previous = SelectObject(deviceContext, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(deviceContext, &metrics);
    readout.listBase = glGenLists(characterCount);
    // The glyphs come from the font selected into deviceContext, so the old one goes back only
    // afterwards.
    const bool made = readout.listBase != 0
        && wglUseFontBitmapsA(deviceContext, firstCharacter, characterCount, readout.listBase);
    SelectObject(deviceContext, previous);
    if (!made) {
        freeWglReadout(readout);
        return false;
    }
    readout.fontHeight = metrics.tmHeight;
    return true;
}

void drawWglReadout(const WglReadout& readout, const char* text, int width, int height)
{
    beginTextOverlay(width, height);
    // glCallLists adds each byte to this base: 'A' (65) calls listBase + 33. If listBase is below
    // 32 the unsigned subtraction wraps, and adding the byte wraps it back.
    glListBase(readout.listBase - firstCharacter);
    for (const TextLayer layer : textLayers) {
        placeTextLayer(layer, height, readout.fontHeight);
        glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    }
    endTextOverlay();
}

void freeWglReadout(WglReadout& readout)
{
    if (readout.listBase != 0)
        glDeleteLists(readout.listBase, characterCount);
    readout.listBase = 0;
}

} // namespace vellmar
