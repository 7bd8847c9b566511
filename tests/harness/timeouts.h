// How long the tests of programs under an X server wait for them. Generous, since a loaded
// machine (two shared cores, the sanitizers) slows every step down, and harmless, since a wait
// ends as soon as what it waits for has happened.
#pragma once

#include <chrono>

namespace vellmar::x11 {

inline constexpr std::chrono::milliseconds startTimeout = std::chrono::seconds(60);  // to the first picture
inline constexpr std::chrono::milliseconds changeTimeout = std::chrono::seconds(30); // a picture's answer to input
inline constexpr std::chrono::milliseconds exitTimeout = std::chrono::seconds(20);   // the end after ESC, a key, a signal

// The Windows programs' under Wine, which starts its own services with the first program of a
// display.
inline constexpr std::chrono::milliseconds wineStartTimeout = std::chrono::seconds(120); // to the first picture or line
inline constexpr std::chrono::milliseconds wineExitTimeout = std::chrono::seconds(30);
inline constexpr std::chrono::milliseconds wineRunTimeout = std::chrono::seconds(180); // an installer, a tool, to its end

} // namespace vellmar::x11
