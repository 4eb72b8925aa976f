#pragma once
// Posting messages for the message log: the notification "GSMessageNotification" carries the
// message text (a GSString) as its sending object and a context text (a GSString) as user info.
// Like every posting it is delivered only on the main thread; messages posted elsewhere are lost.

class GSString;

// The name of the message notification.
const GSString& GetMessageNotificationName();

// Posts "GSMessageNotification" on the default notification centre with the message and context.
void PostMessageNotification(const GSString& message, const GSString& context);

// Posts the out-of-memory message (text 49730) after an allocation failed. Never throws.
void PostOutOfMemoryMessage(const GSString& context) noexcept;
