// The face name of the logical font description.

#include "fonts/system/GSLogFont.h"

void GSLogFont::SetFaceName(const GSString& name)
{
    for (char16_t& unit : lfFaceName)
        unit = 0;
    if (!name.HasText())
        return;
    char16_t units[kFaceNameUnits + 1] = {};
    // Room for 31 units: a pair that would be split at the last unit stops the conversion before it.
    std::int64_t count = name.ToUTF16(0, name.Length(), units, kFaceNameUnits - 1);
    if (count > kFaceNameUnits - 1)
        count = kFaceNameUnits - 1;
    if (count > 0 && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
        --count;
    for (std::int64_t i = 0; i < count; ++i)
        lfFaceName[i] = units[i];
}

GSString GSLogFont::GetFaceName() const
{
    std::int64_t count = 0;
    while (count < kFaceNameUnits && lfFaceName[count] != 0)
        ++count;
    GSString name;
    if (count > 0)
        name.SetFromUTF16(lfFaceName, count);
    return name;
}
