#pragma once
// Posting messages for the message log: the notification "GSMessageNotification" carries the
// message text as its sending object and a context text as user info.

class GSString;

// Posts "GSMessageNotification" on the default notification centre with the message and context.
void PostMessageNotification(const GSString& message, const GSString& context);

// Posts the out-of-memory message (text 49730) after an allocation failed. Never throws.
void PostOutOfMemoryMessage(const GSString& context) noexcept;
