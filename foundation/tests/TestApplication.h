#pragma once
// A stand-in for the running application in foundation tests: it registers itself as the
// application services while it lives, keeps deferred actions in the same queue the application
// uses, and keeps shared objects.

#include "foundation/containers/ObjectArray.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/thread/GSDeferredActionQueue.h"

class TestApplication : public GSApplicationServices
{
public:
    TestApplication() { SetApplicationServices(this); }
    ~TestApplication() override
    {
        if (GetApplicationServices() == this)
            SetApplicationServices(nullptr);
    }

    void AddDeferredAction(GSActionObject* action) override { m_actions.Add(action); }
    void RemoveDeferredAction(GSActionObject* action) override { m_actions.Remove(action); }
    void RunDeferredActions() override { m_actions.Run(); }
    std::int32_t GetLanguageNumber() const override { return m_language; }
    void AddSharedObject(GSObject* object) override { m_shared.Add(object); }
    GSObject* FindSharedObject(const GSRuntimeClass* runtimeClass, int orSubclass) const override
    {
        for (std::int64_t i = m_shared.GetCount() - 1; i >= 0; --i) {
            GSObject* object = m_shared.ObjectAt(i);
            if (object && (orSubclass ? object->IsKindOfClass(runtimeClass) : object->IsMemberOfClass(runtimeClass)))
                return object;
        }
        return nullptr;
    }

    void RedrawAllDocuments() override { ++m_redraws; }

    std::int64_t CountDeferredActions() const { return m_actions.GetCount(); }
    std::int32_t CountRedraws() const { return m_redraws; }
    void SetLanguageNumber(std::int32_t number) { m_language = number; }

private:
    GSDeferredActionQueue m_actions;
    ObjectArray m_shared{16, 16};
    std::int32_t m_redraws = 0;
    std::int32_t m_language = 1;
};
