// What the kernel knows about a child process: how many bytes it has read; and a way to run it
// without root, where permission bits mean nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellmar::x11 {

// Bytes the process has asked read() and its kin for, whatever the source ("rchar"): files read
// through the page cache count in full. Nothing once the process has been reaped.
std::optional<std::uint64_t> bytesRead(pid_t process);

// Waits until the process has ended but leaves it unreaped, so /proc still describes it.
bool waitUntilEnded(pid_t process, std::chrono::milliseconds timeout);

bool runningAsRoot();

// How to start a program as the unprivileged user "nobody" when the test runs as root (through
// setpriv, from util-linux); unchanged otherwise.
struct UnprivilegedCommand {
    std::vector<std::string> arguments;   // the program first
    std::vector<std::string> environment; // NAME=value entries to add to the test's own
    std::string program;                  // the path the program itself is invoked by: its window title
};

// The clone, and with it the program and the sanitizers' suppressions file, may lie in a folder
// only root may enter (a private temporary folder, /root): so the program and any suppressions
// file named in LSAN_OPTIONS are copied into reachableDirectory, which nobody can enter, and run
// from there. Empty when root cannot give up its rights here or the copies cannot be made.
std::optional<UnprivilegedCommand> withoutRoot(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& reachableDirectory);
bool canDropRoot(); // setpriv is there, or there is no root to drop
// LSAN_OPTIONS for a program run as nobody: its suppressions file, if it names one, copied into
// directory (which nobody can enter) and named there. Nothing when the copy fails.
std::optional<std::string> leakOptionsWithin(const std::filesystem::path& directory);

// The arguments that start a program as nobody when the test runs as root (setpriv and its
// options, the program's own arguments to follow); empty otherwise.
std::vector<std::string> launcherWithoutRoot();
inline constexpr unsigned nobodyId = 65534;

} // namespace vellmar::x11
