#pragma once
// Typed settings. Every user preference is a setting object that knows its key, its section and
// its default value. The object reads its stored value from the settings store the first time it
// is asked for it (Get or Set), keeps it from then on, and hands every real change to the store
// at once; a value set back to its default is removed from the store, so the store holds only
// what differs from the defaults.
//
// Setting objects are used on the main thread only: they have no lock.
//
// Declared settings are globals constructed during static initialisation, in no fixed order
// across files: give key and section as string literals (or texts that certainly exist before
// the setting object), never as another file's global string, which may not be constructed yet.

#include "foundation/file/GSFile.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cfloat>
#include <cstdint>
#include <type_traits>

// Equality of setting values: numbers by value, texts byte by byte.
template <class T> bool IsSameSettingValue(const T& a, const T& b)
{
    return a == b;
}
inline bool IsSameSettingValue(const GSString& a, const GSString& b)
{
    return a.CompareBytes(b) == 0;
}

// The common part of every kind: key, section (empty: the store's default section "Settings"),
// default value, cached value and the loaded flag.
template <class T> class GSRegistryValue
{
public:
    // What Get answers: the value itself for numbers, a reference for texts, colours and records.
    using GetResult = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

    GSRegistryValue(const GSString& key, const GSString& section, const T& defaultValue)
        : m_key(key), m_section(section), m_default(defaultValue), m_value(defaultValue)
    {
    }
    // Frees the texts and values only; nothing is written to the store.
    virtual ~GSRegistryValue() = default;
    GSRegistryValue(const GSRegistryValue&) = delete;
    GSRegistryValue& operator=(const GSRegistryValue&) = delete;

    // The cached value, read from the store on the first call.
    GetResult Get()
    {
        Load();
        return m_value;
    }

    const GSString& GetKey() const { return m_key; }
    const GSString& GetSection() const { return m_section; }
    const T& GetDefault() const { return m_default; }
    bool IsLoaded() const { return m_loaded != 0; }

    // For features that compute their default at run time: sets the default and, before the
    // first use, the cached value, which the first read then takes as its fallback.
    void SetDefault(const T& value)
    {
        m_default = value;
        if (m_loaded == 0)
            m_value = value;
    }

protected:
    // Fills the value from the store; the value on entry is the fallback when nothing is stored.
    virtual void Read(const GSString& section, const GSString& key, T& value) = 0;
    // Stores the value.
    virtual void Write(const GSString& section, const GSString& key, const T& value) = 0;

    void Load()
    {
        if (m_loaded == 0) {
            Read(m_section, m_key, m_value);
            m_loaded = 1;
        }
    }
    // After the cache took a new value: deletes the stored value when it equals the default,
    // else writes it.
    void Store(bool equalsDefault);
    // Loads when needed; a value other than the cached one becomes the cached value and is stored
    // (deleted when it equals the default). Whether the value changed.
    bool ChangeValue(const T& value)
    {
        Load();
        if (IsSameSettingValue(value, m_value))
            return false;
        m_value = value;
        Store(IsSameSettingValue(value, m_default));
        return true;
    }

    GSString m_key;
    GSString m_section;
    T m_default;
    T m_value;
    std::int16_t m_loaded = 0;
};

// Removes a stored value so that the default applies; true when something was removed.
bool DeleteRegistrySetting(const GSString& section, const GSString& key);

template <class T> void GSRegistryValue<T>::Store(bool equalsDefault)
{
    if (equalsDefault)
        DeleteRegistrySetting(m_section, m_key);
    else
        Write(m_section, m_key, m_value);
}

// ---- switches ----------------------------------------------------------------------------------

// A switch: 0 or 1, or with the tri-state flag also 2. Stored as an integer value.
class GSRegistryValueBool : public GSRegistryValue<std::int16_t>
{
public:
    GSRegistryValueBool(const GSString& key, const GSString& section, std::int16_t defaultValue,
                        std::int16_t triState = 0)
        : GSRegistryValue(key, section, defaultValue), m_triState(triState)
    {
    }

    // Takes the value as it is (no mapping); stores it when it differs from the cached value.
    void Set(std::int16_t value) { ChangeValue(value); }

    std::int16_t GetTriState() const { return m_triState; }

protected:
    void Read(const GSString& section, const GSString& key, std::int16_t& value) override;
    void Write(const GSString& section, const GSString& key, const std::int16_t& value) override;

    std::int16_t m_triState;
};

// ---- integers and enumerations ---------------------------------------------------------------------

// A 32-bit integer with optional bounds, applied when reading and setting. Stored as an integer.
class GSRegistryValueLong : public GSRegistryValue<std::int32_t>
{
public:
    // The bound that means "no bound".
    static constexpr std::int32_t kNoBound = INT32_MIN;

    GSRegistryValueLong(const GSString& key, const GSString& section, std::int32_t defaultValue,
                        std::int32_t minimum = kNoBound, std::int32_t maximum = kNoBound)
        : GSRegistryValue(key, section, defaultValue), m_minimum(minimum), m_maximum(maximum)
    {
    }

    // The value within the bounds: the minimum is applied first, so with a minimum above the
    // maximum the maximum wins.
    std::int32_t Clamp(std::int32_t value) const;
    // Sets the clamped value; 1 when the value changed (and was stored or deleted), else 0.
    int Set(std::int32_t value);

    std::int32_t GetMinimum() const { return m_minimum; }
    std::int32_t GetMaximum() const { return m_maximum; }

protected:
    void Read(const GSString& section, const GSString& key, std::int32_t& value) override;
    void Write(const GSString& section, const GSString& key, const std::int32_t& value) override;

    std::int32_t m_minimum;
    std::int32_t m_maximum;
};

// An integer setting whose users read it as an enumeration E; no range check against E is made.
template <class E> class GSRegistryValueEnum : public GSRegistryValueLong
{
public:
    GSRegistryValueEnum(const GSString& key, const GSString& section, E defaultValue)
        : GSRegistryValueLong(key, section, static_cast<std::int32_t>(defaultValue))
    {
    }

    E GetEnum() { return static_cast<E>(Get()); }
    int SetEnum(E value) { return Set(static_cast<std::int32_t>(value)); }
};

// ---- floats ------------------------------------------------------------------------------------

// A 32-bit float with optional bounds (-FLT_MAX: no bound). Stored as text with 7 decimals;
// reading accepts "." or "," as the decimal separator.
class GSRegistryValueFloat : public GSRegistryValue<float>
{
public:
    static constexpr float kNoBound = -FLT_MAX;

    GSRegistryValueFloat(const GSString& key, const GSString& section, float defaultValue,
                         float minimum = kNoBound, float maximum = kNoBound)
        : GSRegistryValue(key, section, defaultValue), m_minimum(minimum), m_maximum(maximum)
    {
    }

    // The larger of minimum and value, then the smaller of maximum and that.
    float Clamp(float value) const;
    // Sets the clamped value; 1 when it changed, else 0 (a NaN changes nothing).
    int Set(float value);

    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }

protected:
    void Read(const GSString& section, const GSString& key, float& value) override;
    void Write(const GSString& section, const GSString& key, const float& value) override;

    float m_minimum;
    float m_maximum;
};

// ---- texts -------------------------------------------------------------------------------------

// A text. Nothing stored reads as the empty text (the default is not a fallback here).
class GSRegistryValueString : public GSRegistryValue<GSString>
{
public:
    GSRegistryValueString(const GSString& key, const GSString& section, const GSString& defaultValue)
        : GSRegistryValue(key, section, defaultValue)
    {
    }

    void Set(const GSString& text) { ChangeValue(text); }

protected:
    void Read(const GSString& section, const GSString& key, GSString& value) override;
    void Write(const GSString& section, const GSString& key, const GSString& value) override;
};

// ---- archived records --------------------------------------------------------------------------

// The stored bytes of a record setting opened as a memory file; 0 when there is at least one
// byte (the file then holds them), else 1.
[[nodiscard]] GSStatus ReadBinarySetting(const GSString& section, const GSString& key, GSFile& file);
// Stores the bytes written into a memory file.
void WriteBinarySetting(const GSString& section, const GSString& key, GSFile& file);
// A memory file for a record's archive: 1024 bytes first, growing by 100 %.
void OpenRecordMemoryFile(GSFile& file);

// A record T: a GSObject that reads and writes itself in the tagged archive format, copies itself
// with CopyTo and compares with IsEqual. Stored as its archive's bytes (hexadecimal text up to
// 1024 bytes, a side file beyond).
template <class T> class GSRegistryValueBinary : public GSRegistryValue<T>
{
    using Base = GSRegistryValue<T>;

public:
    GSRegistryValueBinary(const GSString& key, const GSString& section, const T& defaultValue)
        : Base(key, section, defaultValue)
    {
    }

    void Set(const T& record)
    {
        this->Load();
        if (IsSame(record, this->m_value))
            return;
        // No result: a copy that fails (no memory) is not stored.
        if (const_cast<T&>(record).CopyTo(&this->m_value) != 0)
            return;
        this->Store(IsSame(this->m_value, this->m_default));
    }

protected:
    static bool IsSame(const T& a, const T& b) { return a.IsEqual(b); }

    void Read(const GSString& section, const GSString& key, T& value) override
    {
        // A damaged record leaves the value as it was rather than half read.
        GSFile file;
        if (ReadBinarySetting(section, key, file) != 0)
            return;
        T record(value);
        // A copy between two records in memory fails only without memory; there is no result to
        // report it in.
        if (record.Read(&file) == 0)
            (void)record.CopyTo(&value);
    }
    void Write(const GSString& section, const GSString& key, const T& value) override
    {
        GSFile file;
        OpenRecordMemoryFile(file);
        if (const_cast<T&>(value).Write(&file) == 0)
            WriteBinarySetting(section, key, file);
    }
};
