// Looking up texts by number.

#include "foundation/string/GSString.h"

GSStatus GSString::SetFromStringId(int)
{
    Clear();
    return 1;
}

GSString LocalizedString(const GSString& text)
{
    if (!text.HasText())
        return GSString();
    return text;
}
