// The vendor and renderer strings of a GLX context on the test's own X server: what the demo,
// drawing through the same driver there, reports.
#pragma once

#include "harness/xServer.h"

#include <optional>
#include <string>

namespace vellmar::x11 {

struct GlStrings {
    std::string vendor;
    std::string renderer;
};

std::optional<GlStrings> glStringsOn(const XServer& server);

} // namespace vellmar::x11
