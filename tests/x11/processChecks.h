// What the kernel knows about a child process: how many bytes it has read and how much memory
// it has held; and a way to run it without root, where permission bits mean nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

// Bytes the process has asked read() and its kin for, whatever the source ("rchar"): files read
// through the page cache count in full. Nothing once the process has been reaped.
std::optional<std::uint64_t> bytesRead(pid_t process);

// The most resident memory the running process has had so far ("VmHWM").
std::optional<long> peakMemoryKiB(pid_t process);

// Waits until the process has ended but leaves it unreaped, so /proc still describes it.
bool waitUntilEnded(pid_t process, std::chrono::milliseconds timeout);

bool runningAsRoot();
// The argument vector to start the program as the unprivileged user "nobody" when the test runs
// as root (through setpriv, from util-linux); unchanged otherwise. Empty when root cannot give up
// its rights here.
std::vector<std::string> withoutRoot(const std::vector<std::string>& arguments);
inline constexpr unsigned nobodyId = 65534;

} // namespace vellmar::x11
