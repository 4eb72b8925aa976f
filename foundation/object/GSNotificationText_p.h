#pragma once
// The name copy shared by the notification centre and the deferred postings. Names are compared
// byte for byte (GSString::CompareBytes: case-sensitive, encoding marks not looked at).

#include "foundation/string/GSString.h"

// A copy of a name that owns its bytes, made without writing to the source (whose borrowed text
// may be measured by another thread at the same time).
GSString PrivateNameCopy(const GSString& name);
