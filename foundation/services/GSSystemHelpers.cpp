// Beep, ticks, system tests, the busy flag and the table look-ups.

#include "foundation/services/GSSystemHelpers.h"

#include "foundation/services/GSApplicationServices.h"
#include "foundation/thread/GSMainLoop.h"
#include "foundation/thread/GSThreadSupport.h"
#include "platform/system/SystemInfo.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The busy flag is a nesting count: pumping checks inside a pumping check keep it set until the
// outermost one ends. Main thread only.
std::int32_t g_busyCount = 0;

// Virtual key code of Escape.
constexpr std::uint64_t kEscapeKey = 27;

} // namespace

// ---- sound and time ------------------------------------------------------------------------------

void PlayDefaultBeep()
{
    platform::SystemBeep();
}

std::uint64_t GetTickCount()
{
    return platform::MonotonicMilliseconds();
}

std::int64_t TicksSince(std::uint64_t tick)
{
    // The subtraction wraps in unsigned arithmetic and the cast restores the sign: a tick 50 ms
    // ahead of now gives -50.
    return static_cast<std::int64_t>(GetTickCount() - tick);
}

std::int64_t TickDifference(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::int64_t>(b - a);
}

std::uint32_t GetProcessId()
{
    return platform::CurrentProcessId();
}

void SleepAndRunIdle(std::uint32_t milliseconds)
{
    // Zero skips only the sleep; the deferred actions still run.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // The application's idle actions join here once the application keeps them.
    if (GSApplicationServices* application = GetApplicationServices())
        application->RunDeferredActions();
}

// ---- operating system ------------------------------------------------------------------------------

bool IsWindowsVistaOrLater()
{
    return true;
}

bool IsWindows7OrLater()
{
    return true;
}

bool IsWindows8OrLater()
{
    return true;
}

bool IsWindows81OrLater()
{
    return true;
}

bool IsRunningOnWine()
{
    return false;
}

// ---- busy flag and Escape ------------------------------------------------------------------------------

bool IsBusy()
{
    return g_busyCount > 0;
}

// The pumping form calls the non-pumping one before each dispatch, so one routine does all the key
// tests.
bool CheckEscape(bool pump)
{
    // The busy count is a plain integer without locking, so it relies on this being the main
    // thread.
    assert(IsMainThread());
    if (!pump) {
        platform::LoopMessage key;
        if (!GetMainMessageLoop().Peek(key, true, platform::kLoopMessageKeyDown,
                                       platform::kLoopMessageKeyDown))
            return false;
        // The key message has already left the queue, so a key other than Escape is not dispatched
        // later.
        return key.wParam == kEscapeKey;
    }
    ++g_busyCount;
    // The destructor lowers the count on both returns and also when a dispatched handler throws;
    // otherwise the program would stay busy for good.
    struct EndBusy
    {
        ~EndBusy() { --g_busyCount; }
    } endBusy;
    for (;;) {
        // Looking for Escape first keeps a waiting one from being dispatched as an ordinary
        // message.
        if (CheckEscape(false))
            return true;
        if (!PumpOneMessage(false))
            return false;
    }
}

// ---- look-ups ---------------------------------------------------------------------------------------

std::int32_t IndexInList(const char* text, const char* const* list, std::int32_t defaultIndex)
{
    if (!text || !list)
        return defaultIndex;
    // The list must end in a null pointer, as no length is passed; of equal texts the first wins.
    for (std::int32_t i = 0; list[i]; ++i)
        if (std::strcmp(list[i], text) == 0)
            return i;
    return defaultIndex;
}

std::int32_t IndexInList(const GSString& text, const char* const* list, std::int32_t defaultIndex)
{
    // A null C string is searched as an empty text, so it can still match an empty entry.
    return IndexInList(text.CString() ? text.CString() : "", list, defaultIndex);
}

std::int32_t IndexOfValue(std::int32_t value, const std::int32_t* table, std::int32_t defaultIndex)
{
    if (!table)
        return defaultIndex;
    // The end mark stops the loop before the comparison, so searching for kNoValue itself gives
    // defaultIndex.
    for (std::int32_t i = 0; table[i] != kNoValue; ++i)
        if (table[i] == value)
            return i;
    return defaultIndex;
}

std::int32_t CountValues(const std::int32_t* table)
{
    std::int32_t count = 0;
    if (table)
        while (table[count] != kNoValue)
            ++count;
    return count;
}

std::int32_t ValueAt(std::int32_t index, const std::int32_t* table, std::int32_t defaultValue)
{
    // Counting walks the table up to its end mark on each call. A null table counts as 0 entries,
    // so every index takes the default and the table is not dereferenced.
    if (index < 0 || index >= CountValues(table))
        return defaultValue;
    return table[index];
}

bool AllInRange(const float* values, float low, float high, std::int64_t count)
{
    // The test is negated because comparisons with NaN are false; asking for v < low or v > high
    // would let NaN pass. A count of zero or less answers true.
    for (std::int64_t i = 0; i < count; ++i)
        if (!(values[i] >= low && values[i] <= high))
            return false;
    return true;
}
