#pragma once
// Which thread is running: the program's main thread, recorded once at start-up, and the worker
// threads of the pools, which carry a thread-local marker and a thread dictionary set by their
// worker loop; and the processor count that sizes the process-wide pool.

#include <cstdint>

class GSObjectDictionary;

// Records the calling thread as the main thread. The framework start-up calls it on the thread
// that runs the program's main loop; until then the thread that loaded the library counts as the
// main thread.
void RecordMainThread() noexcept;

// True on the recorded main thread. Notification centres and the other main-thread services work
// only there.
bool IsMainThread() noexcept;

// The calling thread's dictionary of per-thread objects, or null. Only the pool's worker threads
// have one; it is installed by their worker loop and not owned by this slot.
GSObjectDictionary* GetThreadDictionary() noexcept;
void SetThreadDictionary(GSObjectDictionary* dictionary) noexcept;

// The worker loop's ends of the thread dictionary: creating it (a previous one is deleted first)
// marks the calling thread as a worker thread of the pool; deleting it releases everything stored
// in it, clears the slot and the mark. CreateThreadDictionary answers null when no dictionary
// could be made (the thread is then not marked).
GSObjectDictionary* CreateThreadDictionary();
void DeleteThreadDictionary() noexcept;

// Marks or unmarks the calling thread as a worker thread of the shared pool (its worker loop does
// this when it starts and before it ends).
void MarkPoolWorkerThread(bool worker) noexcept;

// 1 when the calling thread is not a worker thread of the shared pool, 0 on a pool worker.
std::uint16_t IsOutsideWorkerThread() noexcept;

// The number of processors the program plans for, determined once: 1 when a data file "proc1"
// exists (in the user settings folder or the program's "Defaults" folder), else 2 for a file
// "proc2", else the number of processors the process may run on.
std::int32_t GetProcessorCount();
// Replaces the determined count (the "processors" command-line mode).
void SetProcessorCount(std::int32_t count);
