// Start-up of the framework services.

#include "app/application/GSApplicationSupport.h"

#include "foundation/thread/GSThreadSupport.h"

GSStatus StartFrameworkServices()
{
    // The thread that starts the services runs the main loop: notification delivery and the
    // deferred actions belong to it.
    RecordMainThread();

    // Case mapping and character classes use fixed tables and a "C.UTF-8" locale object of their
    // own, so the process locale is left as it is.
    return 0;
}
