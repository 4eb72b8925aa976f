#include "ui/messages/GSMessageLog.h"

#include "foundation/string/GSString.h"

void PostMessageNotification(const GSString&, const GSString&)
{
    // Delivered through the default notification centre once it exists.
}

void PostOutOfMemoryMessage(const GSString& context) noexcept
{
    try {
        PostMessageNotification(GSString(49730), context);
    } catch (...) {
        // Reporting a failed allocation must never fail itself.
    }
}
