// A surface for the tests built in the current GL context from the maps of a folder (usually
// none), the loader's lines about missing files kept out of the test log.
#pragma once

#include "water/waterSurface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vellmar::support {

inline std::unique_ptr<WaterSurface> quietSurface(int level, const std::filesystem::path& maps)
{
    testing::internal::CaptureStdout();
    auto surface = std::make_unique<WaterSurface>(level, maps.c_str(), PassRequest::asTheBoardAllows);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    return surface;
}

} // namespace vellmar::support
