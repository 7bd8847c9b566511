// What the page's own controls reach in the program (page.js, through ccall): the rate field and
// the address's ?rate go through the demo's parser and frame clock, and the readout button
// toggles as F does. page.test.mjs shows both.
#include "app/frameClock.h"
#include "app/handlers.h"

#include <emscripten/emscripten.h>

#include <string>

extern "C" {

// Empty text: one step per frame. Returns the line for the panel, in the demo's own words: the
// rate taken, or why the text is no rate (then one step per frame as well); "" for empty text.
EMSCRIPTEN_KEEPALIVE const char* vellmarSetRate(const char* text)
{
    static std::string line;
    double stepsPerSecond = 0.0;
    line = vellmar::takeRate("rate", text, stepsPerSecond);
    vellmar::startFrameClock(stepsPerSecond);
    return line.c_str();
}

EMSCRIPTEN_KEEPALIVE void vellmarToggleReadout()
{
    vellmar::onKeyboard('F', 0, 0);
}

} // extern "C"
