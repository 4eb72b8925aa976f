// The application object's deferred actions.

#include "app/application/GSApplication.h"


#include <atomic>

namespace {

std::atomic<GSApplication*> g_application{nullptr};

} // namespace

GSApplication::GSApplication()
{
    g_application.store(this, std::memory_order_release);
    SetApplicationServices(this);
}

GSApplication::~GSApplication()
{
    GSApplication* self = this;
    if (g_application.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel))
        SetApplicationServices(nullptr);
    m_deferredActions.RemoveAll();
}

GSApplication* GSApplication::GetApplication()
{
    return g_application.load(std::memory_order_acquire);
}

void GSApplication::SetApplication(GSApplication* application)
{
    g_application.store(application, std::memory_order_release);
    SetApplicationServices(application);
}

void GSApplication::AddDeferredAction(GSActionObject* action)
{
    m_deferredActions.Add(action);
}

void GSApplication::RemoveDeferredAction(GSActionObject* action)
{
    m_deferredActions.Remove(action);
}

void GSApplication::RunDeferredActions()
{
    m_deferredActions.Run();
}
