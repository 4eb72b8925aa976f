// Reading, clamping, changing and deleting the typed settings.

#include "foundation/settings/GSRegistryValue.h"

#include "foundation/containers/GSDynaArray.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cmath>

namespace {

// The value within the bounds of an integer or float setting (noBound: that side is open): the
// minimum first, so with a minimum above the maximum the maximum wins.
template <class T> T ApplyBounds(T value, T minimum, T maximum, T noBound)
{
    if (minimum != noBound && value < minimum)
        value = minimum;
    if (maximum != noBound && value > maximum)
        value = maximum;
    return value;
}

} // namespace

bool DeleteRegistrySetting(const GSString& section, const GSString& key)
{
    return DeleteSetting(section, key);
}

// ---- switches ----------------------------------------------------------------------------------

void GSRegistryValueBool::Read(const GSString& section, const GSString& key, std::int16_t& value)
{
    std::int32_t n = GetSettingInt(section, key, value);
    if (m_triState != 0) {
        // 0, 1 and 2 (and what else fits) stay as stored; larger values mean on. A stored value
        // beyond 16 bits is on as well rather than cut to whatever its low bits say.
        value = (n > 2 || n < INT16_MIN) ? 1 : static_cast<std::int16_t>(n);
    } else {
        value = n != 0 ? 1 : 0;
    }
}

void GSRegistryValueBool::Write(const GSString& section, const GSString& key, const std::int16_t& value)
{
    WriteSettingInt(section, key, value);
}

// ---- integers ----------------------------------------------------------------------------------

std::int32_t GSRegistryValueLong::Clamp(std::int32_t value) const
{
    return ApplyBounds(value, m_minimum, m_maximum, kNoBound);
}

int GSRegistryValueLong::Set(std::int32_t value)
{
    return ChangeValue(Clamp(value)) ? 1 : 0;
}

void GSRegistryValueLong::Read(const GSString& section, const GSString& key, std::int32_t& value)
{
    value = Clamp(GetSettingInt(section, key, value));
}

void GSRegistryValueLong::Write(const GSString& section, const GSString& key, const std::int32_t& value)
{
    WriteSettingInt(section, key, value);
}

// ---- floats ------------------------------------------------------------------------------------

float GSRegistryValueFloat::Clamp(float value) const
{
    return ApplyBounds(value, m_minimum, m_maximum, kNoBound);
}

int GSRegistryValueFloat::Set(float value)
{
    value = Clamp(value);
    // A value that is not finite could not be stored and read back: it changes nothing, as a
    // NaN compares unordered and so counts as equal.
    if (!std::isfinite(value))
        return 0;
    return ChangeValue(value) ? 1 : 0;
}

void GSRegistryValueFloat::Read(const GSString& section, const GSString& key, float& value)
{
    GSString text = GetSettingString(section, key);
    if (text.HasText()) {
        float stored = text.ParseFloat(0, true);
        if (std::isfinite(stored))
            value = stored;
    }
    value = Clamp(value);
}

void GSRegistryValueFloat::Write(const GSString& section, const GSString& key, const float& value)
{
    GSString text;
    // Nothing is stored rather than a cut number.
    if (text.AppendFloatFormatted(value, 0, 7) != 0)
        return;
    WriteSettingString(section, key, text);
}

// ---- texts -------------------------------------------------------------------------------------

void GSRegistryValueString::Read(const GSString& section, const GSString& key, GSString& value)
{
    value = GetSettingString(section, key);
}

void GSRegistryValueString::Write(const GSString& section, const GSString& key, const GSString& value)
{
    WriteSettingString(section, key, value);
}

// ---- records -----------------------------------------------------------------------------------

GSStatus ReadBinarySetting(const GSString& section, const GSString& key, GSFile& file)
{
    GSDynaArray<unsigned char> bytes;
    GetSettingBytes(section, key, bytes);
    if (bytes.Count() == 0)
        return 1;
    return file.OpenBytes(bytes) != 0 ? 1 : 0;
}

void WriteBinarySetting(const GSString& section, const GSString& key, GSFile& file)
{
    if (!file.HasMemoryWorker())
        return;
    WriteSettingBytes(section, key, file.GetMemoryData());
}

void OpenRecordMemoryFile(GSFile& file)
{
    (void)file.OpenMemory(-100, 1024); // a worker is given: the stream has one, always 0
}
