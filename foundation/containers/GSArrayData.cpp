/*
 * Turns a failed array allocation into a posted message, keeping string and log headers out of the
 * templates.
 */
#include "foundation/containers/GSArrayData.h"

#include "foundation/services/GSMessageLog.h"
#include "foundation/string/GSString.h"

void ReportArrayOutOfMemory() noexcept
{
    PostOutOfMemoryMessage(GSString::EmptyString);
}
