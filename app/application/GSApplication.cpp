// The application object's deferred actions.

#include "app/application/GSApplication.h"

#include "foundation/thread/GSMainLoop.h"
#include "foundation/thread/GSThreadSupport.h"
#include "foundation/object/GSActionObject.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<GSApplication*> g_application{nullptr};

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

GSApplication::GSApplication()
{
    g_application.store(this, std::memory_order_release);
}

GSApplication::~GSApplication()
{
    GSApplication* self = this;
    g_application.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    m_deferredActions.RemoveAll();
}

GSApplication* GSApplication::GetApplication()
{
    return g_application.load(std::memory_order_acquire);
}

void GSApplication::SetApplication(GSApplication* application)
{
    g_application.store(application, std::memory_order_release);
}

void GSApplication::AddDeferredAction(GSActionObject* action)
{
    if (!action)
        return;
    // No result: an action that cannot be queued is not performed, as when none was given.
    (void)m_deferredActions.Add(action);
    // An action queued by another thread must not wait for the main loop's next message.
    if (!IsMainThread())
        PostDeferredWakeUp();
}

void GSApplication::RemoveDeferredAction(GSActionObject* action)
{
    if (action)
        m_deferredActions.Remove(action);
}

void GSApplication::RunDeferredActions()
{
    assert(IsMainThread());
    if (m_runningDeferred)
        return;
    m_runningDeferred = true;
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{m_runningDeferred};

    for (;;) {
        HeldObject held;
        if (!m_deferredActions.GetRetainedItem(0, held.object))
            break;
        m_deferredActions.Remove(held.object);
        static_cast<GSActionObject*>(held.object)->Perform();
    }
}
