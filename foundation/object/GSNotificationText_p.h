#pragma once
// Name helpers shared by the notification centre and the deferred postings.

#include "foundation/string/GSString.h"

// True when the two names hold the same bytes (case-sensitive; the encoding marks are not looked
// at).
bool SameNotificationName(const GSString& a, const GSString& b) noexcept;

// A copy of a name that owns its bytes, made without writing to the source (whose borrowed text
// may be measured by another thread at the same time).
GSString PrivateNameCopy(const GSString& name);
