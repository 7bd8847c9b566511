// The fixed GL texture names of the two images.
#pragma once

#include <GL/gl.h>

namespace vellmar {

inline constexpr GLuint reflectionTexture = 1; // environment image, four components
inline constexpr GLuint refractionTexture = 2; // floor image, three components

} // namespace vellmar
