#include "foundation/containers/GSArrayData.h"

#include "foundation/string/GSString.h"
#include "ui/messages/GSMessageLog.h"

void ReportArrayOutOfMemory() noexcept
{
    PostOutOfMemoryMessage(GSString::EmptyString);
}
