// Start-up of the framework services.

#include "app/application/GSApplicationSupport.h"

#include "colour/icc/GSStandardProfileSettings.h"
#include "colour/theme/GSUITheme.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/thread/GSThreadSupport.h"

GSStatus StartFrameworkServices()
{
    // The thread that starts the services runs the main loop: notification delivery and the
    // deferred actions belong to it.
    RecordMainThread();

    // Case mapping and character classes use fixed tables and a "C.UTF-8" locale object of their
    // own, so the process locale is left as it is.

    // The user's settings folder (presets, side files of settings, marker files).
    SetUpSettingsFolder();

    // The interface theme reads its settings here on the main thread, before any worker resolves
    // a system colour through it.
    IsDarkInterface();
    return 0;
}

GSString StopFrameworkServices()
{
    // The chosen working colour spaces are kept for the next run; then the shared profiles go.
    StoreStandardProfileSettings();
    ReleaseStandardProfiles();

    // In the portable mode the settings live in a file beside the program, written once at the end.
    return SaveSettingsTree();
}
