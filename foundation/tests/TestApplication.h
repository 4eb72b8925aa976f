/*
 * Gives code under test a set of application services that does nothing on its own account.
 * Deferred and timed actions wait in one queue until RunDeferredActions is called, and idle
 * actions stay in a list that PerformIdleActions walks. Redraws, timer requests and ended idle
 * passes are only counted, so that a test can read the numbers afterwards. The constructor makes
 * the object the current services and the destructor takes it out again, so it must outlive the
 * code that uses them.
 */
#pragma once
// A stand-in for the running application in foundation tests: it registers itself as the
// application services while it lives, keeps deferred actions in the same queue the application
// uses, and keeps shared objects.

#include "foundation/containers/GSLockedObjectArray.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/object/GSActionObject.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/thread/GSDeferredActionQueue.h"

class TestApplication : public GSApplicationServices
{
public:
    TestApplication() { SetApplicationServices(this); }
    ~TestApplication() override
    {
        // Another object may have been registered since; it then stays in place.
        if (GetApplicationServices() == this)
            SetApplicationServices(nullptr);
    }

    void AddDeferredAction(GSActionObject* action) override { m_actions.Add(action); }
    void RemoveDeferredAction(GSActionObject* action) override { m_actions.Remove(action); }
    void RunDeferredActions() override { m_actions.Run(); }
    bool IsApplicationRunning() const override { return running; }
    void AddIdleAction(GSActionObject* action) override
    {
        (void)m_idle.Insert(0, action);
    } // while memory lasts
    void RemoveIdleAction(GSActionObject* action) override { m_idle.Remove(action); }
    bool IsIdleAction(GSActionObject* action) const override { return m_idle.IndexOf(action) >= 0; }
    void PerformIdleActions() override
    {
        // Insertion at the front and a walk from the back perform the actions in the order they
        // were added. An action that removes itself shifts only items already performed.
        for (std::int64_t i = m_idle.GetCount() - 1; i >= 0; --i) {
            GSObject* held = nullptr;
            // The reference taken here keeps the action alive when Perform removes it from the
            // list.
            if (m_idle.GetRetainedItem(i, held))
                static_cast<GSActionObject*>(held)->Perform();
            if (held)
                held->Release();
        }
    }
    void IdlePassDidEnd() override { ++idlePasses; }
    // The time and the flag are ignored: the action runs with the next RunDeferredActions.
    void AddTimedAction(GSActionObject* action, std::uint32_t, bool) override { AddDeferredAction(action); }
    void ArmDeferredTimer() override { ++armed; }
    std::int32_t GetLanguageNumber() const override { return m_language; }
    void AddSharedObject(GSObject* object) override { (void)m_shared.Add(object); } // kept while memory lasts
    GSObject* FindSharedObject(const GSRuntimeClass* runtimeClass, int orSubclass) const override
    {
        // Searched from the back, so the object added last wins when several match.
        for (std::int64_t i = m_shared.GetCount() - 1; i >= 0; --i) {
            GSObject* object = m_shared.ObjectAt(i);
            if (object &&
                (orSubclass ? object->IsKindOfClass(runtimeClass) : object->IsMemberOfClass(runtimeClass)))
                return object;
        }
        return nullptr;
    }

    void RedrawAllDocuments() override { ++m_redraws; }

    std::int64_t CountDeferredActions() const { return m_actions.GetCount(); }
    std::int32_t CountRedraws() const { return m_redraws; }
    bool running = true;
    int idlePasses = 0;
    int armed = 0;
    void SetLanguageNumber(std::int32_t number) { m_language = number; }

private:
    GSDeferredActionQueue m_actions;
    GSLockedObjectArray m_idle{64, -100};
    ObjectArray m_shared{16, 16};
    std::int32_t m_redraws = 0;
    std::int32_t m_language = 1;
};
