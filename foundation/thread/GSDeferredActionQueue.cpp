// The deferred-action queue.

#include "foundation/thread/GSDeferredActionQueue.h"

#include "foundation/object/GSActionObject.h"
#include "foundation/thread/GSMainLoop.h"
#include "foundation/thread/GSThreadSupport.h"

#include <cassert>

namespace {

// Holds one reference for the lifetime of a scope.
class HeldObject
{
public:
    HeldObject() = default;
    ~HeldObject()
    {
        if (object)
            object->Release();
    }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;

    GSObject* object = nullptr;
};

} // namespace

GSDeferredActionQueue::~GSDeferredActionQueue()
{
    RemoveAll();
}

void GSDeferredActionQueue::Add(GSActionObject* action)
{
    if (!action)
        return;
    // No result: an action that cannot be queued is not performed, as when none was given.
    (void)m_actions.Add(action);
    // An action queued by another thread must not wait for the main loop's next message.
    if (!IsMainThread())
        PostDeferredWakeUp();
}

void GSDeferredActionQueue::Remove(GSActionObject* action)
{
    if (!action)
        return;
    {
        std::lock_guard<std::mutex> lock(m_performingLock);
        if (action == m_performing && !m_performingRemoved) {
            m_performingRemoved = true; // its entry left the queue when Run took it
            return;
        }
    }
    m_actions.Remove(action);
}

void GSDeferredActionQueue::RemoveAll()
{
    m_actions.RemoveAll();
}

void GSDeferredActionQueue::Run()
{
    assert(IsMainThread());
    if (m_running)
        return;
    m_running = true;
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{m_running};

    for (;;) {
        HeldObject held;
        if (!m_actions.GetRetainedItem(0, held.object))
            break;
        auto* action = static_cast<GSActionObject*>(held.object);
        m_actions.Remove(action);
        {
            std::lock_guard<std::mutex> lock(m_performingLock);
            m_performing = action;
            m_performingRemoved = false;
        }
        action->Perform();
        std::lock_guard<std::mutex> lock(m_performingLock);
        m_performing = nullptr;
    }
}
