#pragma once
// A queue of deferred actions: any thread may add and remove actions, the main thread performs
// them. The application keeps the program's queue; an action added from another thread posts the
// main loop's wake-up, so that it does not wait for the loop's next message.

#include "foundation/containers/GSLockedObjectArray.h"

#include <cstdint>
#include <mutex>

class GSActionObject;

class GSDeferredActionQueue
{
public:
    GSDeferredActionQueue() = default;
    ~GSDeferredActionQueue();

    GSDeferredActionQueue(const GSDeferredActionQueue&) = delete;
    GSDeferredActionQueue& operator=(const GSDeferredActionQueue&) = delete;

    // Appends an action (retained); null is ignored.
    void Add(GSActionObject* action);
    // Removes the first occurrence of an action (released). An action that removes itself while
    // Run performs it removes the entry it is performed from, which Run took out already: another
    // entry of the same action stays queued.
    void Remove(GSActionObject* action);
    // Main thread: takes the first action out of the queue and performs it, again and again until
    // the queue is empty; actions added meanwhile, also by other threads, run in the same call
    // after those before them. Does nothing when called from inside itself.
    void Run();
    // Releases every queued action without performing it.
    void RemoveAll();

    std::int64_t GetCount() const { return m_actions.GetCount(); }

private:
    GSLockedObjectArray m_actions{64, -100};
    bool m_running = false;
    // The action Run performs, and whether its own entry's removal has been taken as done.
    std::mutex m_performingLock;
    GSActionObject* m_performing = nullptr;
    bool m_performingRemoved = false;
};
