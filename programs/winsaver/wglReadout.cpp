// Bitmap glyphs of Windows' fixed-pitch system font through wglUseFontBitmaps.
#include "programs/winsaver/wglReadout.h"

namespace vellmar {

// Makes a display list for each glyph of the stock font and records its height and blank advance.
// The font must stay selected while it is measured and converted; the previous one returns before
// either exit. Failure leaves both measures unwritten.
bool loadWglReadout(HDC deviceContext, GlyphLists& readout)
{
    const HGDIOBJ previous = SelectObject(deviceContext, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(deviceContext, &metrics);
    INT blankWidth = 0;
    GetCharWidth32W(deviceContext, L' ', L' ', &blankWidth);
    readout.listBase = glGenLists(glyphCount);
    const bool made = readout.listBase != 0
        && wglUseFontBitmapsA(deviceContext, firstGlyph, glyphCount, readout.listBase);
    SelectObject(deviceContext, previous);
    if (!made) {
        freeGlyphLists(readout);
        return false;
    }
    readout.fontHeight = metrics.tmHeight;
    readout.blankAdvance = blankWidth;
    return true;
}

} // namespace vellmar
