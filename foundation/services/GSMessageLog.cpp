// Posting messages for the message log.

#include "foundation/services/GSMessageLog.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSThreadSupport.h"

const GSString& GetMessageNotificationName()
{
    static const GSString name("GSMessageNotification");
    return name;
}

void PostMessageNotification(const GSString& message, const GSString& context)
{
    // Observers receive the texts as the sending object and the user info; they only read them.
    GetDefaultNotificationCenter()->Post(GetMessageNotificationName(), const_cast<GSString*>(&message),
                                         const_cast<GSString*>(&context));
}

void PostOutOfMemoryMessage(const GSString& context) noexcept
{
    // Off the main thread the posting would reach nobody. Building the message text allocates:
    // when that fails too, the nested report is dropped instead of recursing.
    static thread_local bool reporting = false;
    if (reporting || !IsMainThread())
        return;
    reporting = true;
    try {
        PostMessageNotification(GSString(49730), context);
    } catch (...) {
        // Reporting a failed allocation must never fail itself.
    }
    reporting = false;
}
