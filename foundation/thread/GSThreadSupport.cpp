// Main-thread record and the thread-local marks of the pool's worker threads.

#include "foundation/thread/GSThreadSupport.h"

#include <atomic>
#include <thread>

namespace {

// Constant-initialised, so that static initialisers running before the record below read a
// valid value (no thread).
std::atomic<std::thread::id> g_mainThread{};

thread_local GSObjectDictionary* t_threadDictionary = nullptr;
thread_local bool t_poolWorker = false;

// The library is loaded on the program's main thread before main() runs; recording that thread
// here keeps the main-thread services usable in programs (tests, tools) that never run the
// framework start-up.
[[maybe_unused]] const bool g_mainThreadRecordedAtLoad = [] {
    RecordMainThread();
    return true;
}();

} // namespace

void RecordMainThread() noexcept
{
    g_mainThread.store(std::this_thread::get_id(), std::memory_order_release);
}

bool IsMainThread() noexcept
{
    return g_mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

GSObjectDictionary* GetThreadDictionary() noexcept
{
    return t_threadDictionary;
}

void SetThreadDictionary(GSObjectDictionary* dictionary) noexcept
{
    t_threadDictionary = dictionary;
}

void MarkPoolWorkerThread(bool worker) noexcept
{
    t_poolWorker = worker;
}

std::uint16_t IsOutsideWorkerThread() noexcept
{
    return t_poolWorker ? 0 : 1;
}
