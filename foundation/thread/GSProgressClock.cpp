// The global progress clock's level count.

#include "foundation/thread/GSProgressClock.h"

#include <cassert>

#include "foundation/thread/GSThreadSupport.h"

namespace {

// Main thread only, as every part of the clock.
std::int32_t g_clockLevel = 0;
// Built on first use, so a caller that runs during static initialisation still gets a constructed
// string.
GSString& ClockTitle()
{
    static GSString title;
    return title;
}
GSString& ClockInfo()
{
    static GSString info;
    return info;
}

} // namespace

void BeginProgressClock(std::int64_t, std::uint16_t)
{
    assert(IsMainThread());
    ++g_clockLevel;
}

std::uint16_t StepProgressClock(std::int64_t)
{
    return 1;
}

void EndProgressClock()
{
    assert(IsMainThread());
    --g_clockLevel;
    // Closing an inner level (2 to 1) returns here and keeps the title. Closing the outermost (1
    // to 0), or a call with none open (0 to -1), goes on to set the count to 0 and clear the
    // title; the information line stays.
    if (g_clockLevel > 0)
        return;
    g_clockLevel = 0;
    ClockTitle() = GSString();
}

void SetProgressClockText(const GSString& text)
{
    ClockTitle() = text;
}

void SetProgressClockInfo(const GSString& text)
{
    ClockInfo() = text;
}

void PushProgressClockLevel()
{
    ++g_clockLevel;
}

void PopProgressClockLevel()
{
    --g_clockLevel;
}

bool IsProgressClockActive()
{
    return g_clockLevel > 0;
}

bool IsProgressClockShown()
{
    return false;
}

std::int32_t GetProgressClockLevel()
{
    return g_clockLevel;
}
