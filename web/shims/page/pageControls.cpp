// What the element's own controls reach in the program, the functions its contract lists and the
// link exports (web/programContract.js): the rate field and the address's ?rate go through the
// demo's parser and frame clock, the element's fit, rain and seed through the frame library's
// view and rain, the address's ?passes=2 through the demo's choice of passes, and the readout
// button toggles as F does; page.test.mjs shows both. After Play the frame clock starts again
// (frameLoop.js); after a lost GL context the new run takes the old one's view (contextLoss.js).
// Save picture draws the water again without a step (takeAway.js).
#include "app/appState.h"
#include "frame/frameClock.h"
#include "app/handlers.h"
#include "frame/frame.h"
#include "frame/rain.h"
#include "frame/view.h"
#include "frame/viewFit.h"

#include <emscripten/emscripten.h>

#include <string>

extern "C" {

namespace {
bool rateRefused = false; // the last text given to vellmarSetRate was no rate
}

// Empty text: one step per frame. Returns the line for the panel, in the demo's own words: the
// rate taken, or why the text is no rate (then one step per frame as well); "" for empty text.
const char* vellmarSetRate(const char* text)
{
    static std::string line;
    double stepsPerSecond = 0.0;
    line = vellmar::takeRate("rate", text, stepsPerSecond);
    rateRefused = text[0] != '\0' && stepsPerSecond == 0.0;
    vellmar::startFrameClock(stepsPerSecond);
    return line.c_str();
}

// "cover": the water from above, covering the canvas; anything else the demo's view, as the
// element's fit property reads its attribute. A new fit makes the view again for the canvas's
// size, as a reshape does, from the initial angle.
void vellmarSetFit(const char* text)
{
    vellmar::ViewFit fit = vellmar::ViewFit::demo;
    std::string ignored;
    vellmar::parseViewFit(text, fit, ignored);
    if (fit == vellmar::appState.viewFit)
        return;
    vellmar::appState.viewFit = fit;
    vellmar::reshapeView(vellmar::appState, vellmar::appState.windowWidth, vellmar::appState.windowHeight);
}

// The rain from its first drop: drops a second and seed as text, empty for none and the default
// seed. Returns "" or, a line each, why a text was not taken, in the frame library's words.
const char* vellmarSetRain(const char* drops, const char* seed)
{
    static std::string line;
    line = vellmar::takeRain(drops, seed, vellmar::appState.rain);
    return line.c_str();
}

// The page's ?passes=2, before main (glShims.js): the demo draws in two passes on any board, as
// vellmar-render --passes 2 does.
EMSCRIPTEN_KEEPALIVE void vellmarAskTwoPasses()
{
    vellmar::appState.passRequest = vellmar::PassRequest::twoPasses;
}

// Whether the last rate text was refused: the element then names it in the console as well.
int vellmarRateRefused()
{
    return rateRefused ? 1 : 0;
}

void vellmarToggleReadout()
{
    vellmar::onKeyboard('F', 0, 0);
}

int vellmarReadoutShown()
{
    return vellmar::appState.showReadout ? 1 : 0;
}

// frameLoop.js's after Play, which the page does not call: kept for the shims alone.
EMSCRIPTEN_KEEPALIVE void vellmarResumeFrameClock()
{
    vellmar::resumeFrameClock();
}

// Degrees about the vertical axis since the initial view.
float vellmarViewAngle()
{
    return vellmar::appState.rotationAngle;
}

// Turns the view as vellmar-render --angle does before its first frame; the spin of a right drag
// is left as it was.
void vellmarTurnView(float degrees)
{
    const float spin = vellmar::appState.rotationStep;
    vellmar::appState.rotationStep = degrees;
    vellmar::spinView(vellmar::appState);
    vellmar::appState.rotationStep = spin;
}

// The water as it stands drawn again, with no step taken: the element's savePicture reads it
// back in the same task, so a paused water gives its picture too.
void vellmarRedraw()
{
    if (vellmar::appState.surface != nullptr)
        vellmar::drawWater(*vellmar::appState.surface);
}

} // extern "C"
