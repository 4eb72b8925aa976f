#pragma once
// The framework's general key/value store: an ordered list of entries, each a key object (a
// GSLongDictionaryKey or GSStringDictionaryKey) and a value object (as a rule one of the small
// value objects of GSDictionaryValues.h). Keys and values are shared, never copied: storing
// retains, removing releases, and copies of a dictionary hold the very same objects.
//
// Lookups scan from the last entry to the first. Storing under a key that matches an existing
// entry replaces that entry's value in place and keeps the key object stored first. With the
// case flag set, string keys match without regard to case.
//
// The typed layer wraps plain values in new value objects (setters) and unwraps or converts them
// again (getters); getters never fail: a missing or unsuitable value gives the caller's default.

#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;
class GSObjectDictionaryKey;

// The key array of a dictionary: an object array of its own type.
class _GSODKeyArray : public ObjectArray
{
public:
    _GSODKeyArray(std::int64_t capacity, std::int64_t growthStep) : ObjectArray(capacity, growthStep) {}
    _GSODKeyArray(const _GSODKeyArray& other) = default;
    _GSODKeyArray& operator=(const _GSODKeyArray& other) = default;
};

class GSObjectDictionary : public GSObject
{
public:
    // Markers of absence inside the conversion chains: a stored value equal to its kind's marker
    // reads as absent.
    static constexpr std::int32_t kLongMarker = INT32_MIN;
    static constexpr float kFloatMarker = -3.4028235e38f;
    static constexpr double kDoubleMarker = -1.7976931348623157e308;

    // ---- construction, copy, entries ------------------------------------------------------------

    // Both arrays with capacity 16 and growth step -100.
    GSObjectDictionary();
    GSObjectDictionary(std::int64_t capacity, std::int64_t growthStep);
    // One-entry dictionaries, stored as by the matching typed setter.
    GSObjectDictionary(const GSString& key, const GSString& value);
    GSObjectDictionary(const GSString& key, const GSFileSpec& value);
    GSObjectDictionary(const GSString& key, std::int32_t value);
    GSObjectDictionary(const GSString& key, float value);
    GSObjectDictionary(const GSString& key, double value);
    GSObjectDictionary(const GSString& key, GSObject* value);
    // Shares the other's keys and values and takes its flag.
    GSObjectDictionary(const GSObjectDictionary& other);
    // Releases all values, then all keys.
    ~GSObjectDictionary() override;
    // Both arrays become copies of the other's (the same objects, retained); the flag is copied.
    GSObjectDictionary& operator=(const GSObjectDictionary& other);

    // Merges another dictionary: into an empty one its entries and flag; otherwise each entry of
    // the other is stored here in order (null keys skipped), this flag unchanged.
    void AddEntries(const GSObjectDictionary& other);

    std::int64_t Count() const { return m_keys.GetCount(); }
    // The key and value objects at an index (not retained); null outside 0..count-1.
    void GetEntryAt(std::int64_t index, GSObjectDictionaryKey*& key, GSObject*& value) const;
    // The string of a string key at an index; otherwise, and outside the range, the empty string.
    const GSString& KeyStringAt(std::int64_t index) const;
    // Index of the matching entry (searched from the last one), or -1.
    std::int64_t IndexOfKey(const GSObjectDictionaryKey* key) const;
    std::int64_t IndexOfKey(const GSString& key) const;
    GSObject* ObjectForKeyObject(const GSObjectDictionaryKey* key) const;
    // The value object (any class), or the default when there is no entry or its value is null.
    GSObject* ObjectForKey(const GSString& key, GSObject* defaultValue = nullptr) const;
    // Stores the value under the key; a null key does nothing.
    void SetObjectForKey(GSObjectDictionaryKey* key, GSObject* value);
    // Stores the object itself (retained, not copied) under a text key.
    void SetObject(const GSString& key, GSObject* value);
    // Removes the matching entry; its former index, or -1.
    std::int64_t RemoveKey(const GSString& key);
    std::int64_t RemoveKeyObject(const GSObjectDictionaryKey* key);
    // Empties both arrays; the flag stays.
    void RemoveAllEntries();

    // Non-zero: string keys match without regard to case.
    std::uint16_t GetCaseFlag() const { return m_flag; }
    void SetCaseFlag(std::uint16_t flag) { m_flag = flag; }

    // Archive form: object version 0x100; tag 1 the keys, tag 2 the values, each as the entry
    // count followed by object references; end of object.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // The process-wide empty dictionary (never changed).
    static const GSObjectDictionary& EmptyDictionary();

    // ---- typed setters: each stores a new value object holding a copy of the value -------------

    void SetLong(const GSString& key, std::int32_t value);
    void SetULong(const GSString& key, std::uint32_t value);
    void SetFloat(const GSString& key, float value);
    void SetDouble(const GSString& key, double value);
    void SetString(const GSString& key, const GSString& value);
    void SetPointer(const GSString& key, void* value);
    void SetRPoint(const GSString& key, const GSTPoint<float>& value);
    void SetRPoint3(const GSString& key, const GSTPoint3<float>& value);
    void SetRSize(const GSString& key, const GSTSize<float>& value);
    void SetRRect(const GSString& key, const GSTRect<float>& value);
    void SetSize(const GSString& key, const GSTSize<std::int32_t>& value);
    void SetFileSpec(const GSString& key, const GSFileSpec& value);
    // A copy made as by operator= (the same entries shared, flag copied).
    void SetDictionary(const GSString& key, const GSObjectDictionary& value);
    // The array setters share the array's storage block (copy on write).
    void SetBuffer(const GSString& key, const GSDynaArray<unsigned char>& value);
    void SetFloatArray(const GSString& key, const GSDynaArray<float>& value);
    void SetFloatArray(const GSString& key, std::int64_t count, const float* values);
    void SetLongArray(const GSString& key, const GSDynaArray<std::int32_t>& value);
    void SetLongArray(const GSString& key, std::int64_t count, const std::int32_t* values);
    void SetStringArray(const GSString& key, const GSDynaArray<GSString>& value);
    void SetDictionaryArray(const GSString& key, const GSDynaArray<GSObjectDictionary>& value);

    // ---- typed getters --------------------------------------------------------------------------

    // Exact getters: the value of that one value class, else the default.
    std::int32_t GetLongExact(const GSString& key, std::int32_t defaultValue) const;
    std::uint32_t GetULongExact(const GSString& key, std::uint32_t defaultValue) const;
    float GetFloatExact(const GSString& key, float defaultValue) const;
    double GetDoubleExact(const GSString& key, double defaultValue) const;

    // Number conversions between the number kinds and texts.
    std::int32_t GetLong(const GSString& key, std::int32_t defaultValue) const;
    // 0x80000000 when nothing converts.
    std::uint32_t GetULong(const GSString& key) const;
    float GetFloat(const GSString& key, float defaultValue) const;
    double GetDouble(const GSString& key, double defaultValue) const;
    // A number other than 2 gives number != 0; otherwise the texts "true" and "false" (ASCII case
    // ignored); else the default.
    std::int16_t GetBool(const GSString& key, std::int16_t defaultValue) const;
    // The value under the radians key (when that key is not empty and a number is stored), else
    // the value under the degrees key converted to radians, else the default; with normalise
    // wrapped into [0, 2 pi].
    double GetAngle(const GSString& radiansKey, const GSString& degreesKey, bool normalise,
                    double defaultValue) const;
    float GetAngleFloat(const GSString& radiansKey, const GSString& degreesKey, bool normalise,
                        float defaultValue) const;

    // The string of a GSStringObject, else the default.
    const GSString& GetString(const GSString& key,
                              const GSString& defaultValue = GSString::EmptyString) const;
    void* GetPointer(const GSString& key, void* defaultValue) const;

    // The stored value of the matching class, else a float array of the matching length (2, 3,
    // 2 or 4 elements), else the default.
    GSTPoint<float> GetRPoint(const GSString& key, const GSTPoint<float>& defaultValue) const;
    GSTPoint3<float> GetRPoint3(const GSString& key, const GSTPoint3<float>& defaultValue) const;
    GSTSize<float> GetRSize(const GSString& key, const GSTSize<float>& defaultValue) const;
    GSTRect<float> GetRRect(const GSString& key, const GSTRect<float>& defaultValue) const;
    // GetRSize, then one number for both extents.
    GSTSize<float> GetRSizeOrScalar(const GSString& key, const GSTSize<float>& defaultValue) const;

    // The spec of a GSFileSpecObject, else a text as its path; the empty spec when neither.
    GSFileSpec GetFileSpec(const GSString& key) const;

    // References to the value inside a stored object of exactly the matching class (valid while
    // the entry lives), else the default.
    const GSFileSpec& GetFileSpecRef(const GSString& key, const GSFileSpec& defaultValue) const;
    const GSTPoint<float>& GetRPointRef(const GSString& key, const GSTPoint<float>& defaultValue) const;
    const GSTPoint3<float>& GetRPoint3Ref(const GSString& key, const GSTPoint3<float>& defaultValue) const;
    const GSTSize<float>& GetRSizeRef(const GSString& key, const GSTSize<float>& defaultValue) const;
    const GSTRect<float>& GetRRectRef(const GSString& key, const GSTRect<float>& defaultValue) const;
    const GSTSize<std::int32_t>& GetSizeRef(const GSString& key,
                                            const GSTSize<std::int32_t>& defaultValue) const;
    const GSObjectDictionary&
    GetDictionaryRef(const GSString& key, const GSObjectDictionary& defaultValue = EmptyDictionary()) const;

    // Arrays sharing the storage of a stored array object of exactly the matching class, else
    // empty.
    GSDynaArray<unsigned char> GetBufferExact(const GSString& key) const;
    GSDynaArray<float> GetFloatArrayExact(const GSString& key) const;
    GSDynaArray<std::int32_t> GetLongArrayExact(const GSString& key) const;
    GSDynaArray<GSString> GetStringArray(const GSString& key) const;
    GSDynaArray<GSObjectDictionary> GetDictionaryArray(const GSString& key) const;
    // Converting array getters: bytes from byte, integer and float arrays and from hexadecimal or
    // Base64 text; floats from float and integer arrays; integers from integer and float arrays.
    GSDynaArray<unsigned char> GetBuffer(const GSString& key) const;
    GSDynaArray<float> GetFloatArray(const GSString& key) const;
    GSDynaArray<std::int32_t> GetLongArray(const GSString& key) const;

    // Adds the members of a flat JSON object: quoted values as strings, others as doubles.
    // Returns 0.
    [[nodiscard]] GSStatus AddEntriesFromJSONText(const GSString& text);

    // ==== value kinds of other areas =============================================================
    // Colours (SetColor, GetColor, GetColorRef, SetColorArray, GetColorArrayExact, GetColorArray,
    // the one-entry constructor with a colour), drawing matrices (SetMatrix, GetMatrix,
    // GetMatrixRef), fonts (SetFont, GetFont, GetFontRef), line styles (SetLineStyle, GetLineStyle,
    // GetLineStyleRef) and pictures (SetPIC, GetPICRef) are stored by the areas that define them:
    // each declares a GSDictionaryValueKind for its value type beside that type
    // (GSDictionaryValueKind.h) and defines it, with its value class, in its own area: the value
    // class with GS_DECLARE_DICTIONARY_VALUE_CLASS (GSDictionaryValues.h), an array element type
    // with a GSDictionaryArrayElement specialisation (GSDictionaryArrayForm.h). The converting
    // getters find the stored object with FindValue and the nested dictionary and text fallbacks
    // with the helpers below; the float-array fallback is GetFloatArray. ICC profiles, stored as
    // the profile objects themselves, are read by the colour area's GetICCProfileExact and
    // GetICCProfile (GSICCProfile.h).
    //
    // Each setter stores a new value object holding a copy; each Ref getter answers a reference to
    // the value inside a stored object of exactly the kind's value class (valid while the entry
    // lives), else the default; each plain getter converts what the kind reads, else the default.

    // Colours (colour/value/GSColorDictionary.cpp). GetColor takes a stored colour, else a nested
    // dictionary form, a text form or a float array of components; an undefined result gives the
    // default. GetColorArray takes the stored colour array, else the colours of a stored array of
    // dictionaries; the array getters name the colour type (GetColorArray<GSColor>(key)).
    template <class Color>
    requires(GSDictionaryKindIs<Color>("Color")) GSObjectDictionary(const GSString& key, const Color& value)
        : GSObjectDictionary()
    {
        SetColor(key, value);
    }
    template <class Color> void SetColor(const GSString& key, const Color& value)
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        StoreKindValue(key, value);
    }
    template <class Color> Color GetColor(const GSString& key, const Color& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        return GSDictionaryValueKind<Color>::Convert(*this, key, defaultValue);
    }
    template <class Color> const Color& GetColorRef(const GSString& key, const Color& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        return KindValueRef(key, defaultValue);
    }
    template <class Color> void SetColorArray(const GSString& key, const GSDynaArray<Color>& value)
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        StoreValue(key, GSDictionaryValueKind<Color>::NewArrayObject(value));
    }
    template <class Color> GSDynaArray<Color> GetColorArrayExact(const GSString& key) const
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        return GSDictionaryValueKind<Color>::FindArray(*this, key);
    }
    template <class Color> GSDynaArray<Color> GetColorArray(const GSString& key) const
    {
        static_assert(GSDictionaryKindIs<Color>("Color"), "not a colour");
        return GSDictionaryValueKind<Color>::ConvertArray(*this, key);
    }

    // Drawing matrices (geometry/matrix/GSDrawingMatrixDictionary.cpp). GetMatrix takes a stored
    // matrix that is not GSDrawingMatrix::UndefinedMatrix, else a float array of 6 or 9 finite
    // values (the affine part, then the perspective row), else the default.
    template <class Matrix> void SetMatrix(const GSString& key, const Matrix& value)
    {
        static_assert(GSDictionaryKindIs<Matrix>("Matrix"), "not a drawing matrix");
        StoreKindValue(key, value);
    }
    template <class Matrix> Matrix GetMatrix(const GSString& key, const Matrix& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Matrix>("Matrix"), "not a drawing matrix");
        return GSDictionaryValueKind<Matrix>::Convert(*this, key, defaultValue);
    }
    template <class Matrix> const Matrix& GetMatrixRef(const GSString& key, const Matrix& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Matrix>("Matrix"), "not a drawing matrix");
        return KindValueRef(key, defaultValue);
    }

    // Fonts (fonts/value/GSFontDictionary.cpp). GetFont takes a stored font, else a nested
    // dictionary form, else a text as the family name or a positive number as the size (applied
    // to the default), else the default.
    template <class Font> void SetFont(const GSString& key, const Font& value)
    {
        static_assert(GSDictionaryKindIs<Font>("Font"), "not a font");
        StoreKindValue(key, value);
    }
    template <class Font> Font GetFont(const GSString& key, const Font& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Font>("Font"), "not a font");
        return GSDictionaryValueKind<Font>::Convert(*this, key, defaultValue);
    }
    template <class Font> const Font& GetFontRef(const GSString& key, const Font& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Font>("Font"), "not a font");
        return KindValueRef(key, defaultValue);
    }

    // Line styles (drawing/style/GSLineStyleDictionary.cpp). GetLineStyle answers a stored line
    // style, else the default (callers pass GSLineStyle::UnsetStyle() to learn that none is
    // there).
    template <class LineStyle> void SetLineStyle(const GSString& key, const LineStyle& value)
    {
        static_assert(GSDictionaryKindIs<LineStyle>("LineStyle"), "not a line style");
        StoreKindValue(key, value);
    }
    template <class LineStyle>
    LineStyle GetLineStyle(const GSString& key, const LineStyle& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<LineStyle>("LineStyle"), "not a line style");
        return GSDictionaryValueKind<LineStyle>::Convert(*this, key, defaultValue);
    }
    template <class LineStyle>
    const LineStyle& GetLineStyleRef(const GSString& key, const LineStyle& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<LineStyle>("LineStyle"), "not a line style");
        return KindValueRef(key, defaultValue);
    }

    // Pictures (picture/core/GSPICDictionary.cpp): the stored picture shares the pixel store of the
    // handle given; GetPICRef answers the stored handle, else the default.
    template <class Picture> void SetPIC(const GSString& key, const Picture& value)
    {
        static_assert(GSDictionaryKindIs<Picture>("PIC"), "not a picture");
        StoreKindValue(key, value);
    }
    template <class Picture> const Picture& GetPICRef(const GSString& key, const Picture& defaultValue) const
    {
        static_assert(GSDictionaryKindIs<Picture>("PIC"), "not a picture");
        return KindValueRef(key, defaultValue);
    }

    // The value object stored under a key when its runtime class is exactly the given one, else
    // null.
    GSObject* FindValue(const GSString& key, const GSRuntimeClass* valueClass) const;
    // The dictionary of a GSObjectDictionaryObject with at least one entry, else null.
    const GSObjectDictionary* FindNonEmptyDictionary(const GSString& key) const;
    // The text of a GSStringObject with text, else null.
    const GSString* FindText(const GSString& key) const;

private:
    friend class GSObjectDictionaryObject;

    template <class T> void StoreKindValue(const GSString& key, const T& value)
    {
        StoreValue(key, GSDictionaryValueKind<T>::NewObject(value));
    }
    template <class T> const T& KindValueRef(const GSString& key, const T& defaultValue) const
    {
        const T* value = GSDictionaryValueKind<T>::Find(*this, key);
        return value ? *value : defaultValue;
    }

    // Read with the object that embeds this dictionary (null for none): no value read may be
    // that object or one that embeds it.
    [[nodiscard]] GSStatus ReadEntries(GSFile* file, const GSObject* owner);
    // Stores a new value object under a new string key made from the text.
    void StoreValue(const GSString& key, GSObject* value);
    void CopyEntriesFrom(const GSObjectDictionary& other);
    // Reads one archived object array (tag 1 or tag 2).
    [[nodiscard]] GSStatus ReadObjectList(GSFile* file, ObjectArray& array, bool keys);
    [[nodiscard]] GSStatus WriteObjectList(GSFile* file, const ObjectArray& array);

    _GSODKeyArray m_keys;
    ObjectArray m_values;
    std::uint16_t m_flag = 0;
};
