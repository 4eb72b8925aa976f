// Processor count, tick count, process identifier and bell.

#include "platform/system/SystemInfo.h"

#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace platform {

int UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process 0 means the caller. The call fails when the kernel's mask does not fit cpu_set_t;
    // the count of online processors then stands in.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanoseconds are rounded down: 5 s and 1,999,999 ns give 5001.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

void SystemBeep()
{
    if (isatty(STDERR_FILENO) == 1) {
        const char bell = '\a';
        // A failed write is ignored; the variable only takes up the result.
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, &bell, 1);
    }
}

} // namespace platform
