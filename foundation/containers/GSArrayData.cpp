#include "foundation/containers/GSArrayData.h"

#include "foundation/string/GSString.h"
#include "foundation/services/GSMessageLog.h"

void ReportArrayOutOfMemory() noexcept
{
    PostOutOfMemoryMessage(GSString::EmptyString);
}
