// The registration of the running application.

#include "foundation/services/GSApplicationServices.h"

#include <atomic>

namespace {

// Publishes one unowned process-wide pointer; the release store pairs with the acquire load, so
// readers see writes made before registration.
std::atomic<GSApplicationServices*> g_services{nullptr};

} // namespace

GSApplicationServices* GetApplicationServices()
{
    return g_services.load(std::memory_order_acquire);
}

void SetApplicationServices(GSApplicationServices* services)
{
    g_services.store(services, std::memory_order_release);
}
