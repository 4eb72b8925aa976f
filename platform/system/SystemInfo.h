#pragma once
// Facts about the running system and process: how many processors the process may use, the
// millisecond tick count, the process identifier, and the audible signal.

#include <cstdint>

namespace platform {

// The number of processors the process may run on (its affinity mask), at least 1.
int UsableProcessorCount();

// Milliseconds of the monotonic clock (since an arbitrary point, usually the system's start); it
// never goes back and does not follow changes of the wall-clock time.
std::uint64_t MonotonicMilliseconds();

// The identifier of the running process.
std::uint32_t CurrentProcessId();

// The terminal's bell, written to the standard error stream when that is a terminal; nothing
// otherwise. The window layer gives the signal its own way once it exists.
void SystemBeep();

} // namespace platform
