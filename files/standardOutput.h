// Standard output as careful tools treat it: a program whose output was lost (a full disk, a
// closed descriptor) says so and fails, where a write error would otherwise pass unseen.
#pragma once

namespace vellmar {

// For the start of main. A standard descriptor the caller left closed is held by /dev/null,
// opened the wrong way round, so that the first file the program opens cannot take its number
// and receive its output, and a write there still fails; and at exit the close of standard
// output is checked, as coreutils' close_stdout checks it: when anything written there was lost,
// the program names the reason on standard error and ends with status 1.
void checkStandardOutputAtExit(const char* programName);

} // namespace vellmar
