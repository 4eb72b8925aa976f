// The per-thread dictionary of the pool's worker threads: created when a worker loop starts and
// deleted when it ends. Per-thread objects, such as the thread's autorelease pool stack, live in
// it.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/thread/GSThreadSupport.h"

#include <new>

GSObjectDictionary* CreateThreadDictionary()
{
    DeleteThreadDictionary();
    auto* dictionary = new (std::nothrow) GSObjectDictionary();
    if (!dictionary)
        return nullptr;
    dictionary->Retain();
    SetThreadDictionary(dictionary);
    MarkPoolWorkerThread(true);
    return dictionary;
}

void DeleteThreadDictionary() noexcept
{
    GSObjectDictionary* dictionary = GetThreadDictionary();
    if (!dictionary)
        return;
    // The slot is cleared first: objects released with the dictionary find no dictionary of a
    // thread that is ending.
    SetThreadDictionary(nullptr);
    MarkPoolWorkerThread(false);
    dictionary->Release();
}
