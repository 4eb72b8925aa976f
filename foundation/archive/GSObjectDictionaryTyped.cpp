// The typed layer of the object dictionary: setters that wrap plain values in new value objects,
// exact getters, converting getters and the reading of flat JSON object texts.

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/services/GSMathHelpers.h"

#include <cmath>
#include <new>

namespace {

// A double as an int32 by floor(x + 0.49); 0x80000000 when x + 0.49 lies outside the int32 range
// (or is not a number).
std::int32_t LongFromDouble(double x)
{
    // Adding 0.49 and taking the floor rounds to the nearest integer, with exact halves going
    // down: 2.5 becomes 2.99 and gives 2, 2.6 becomes 3.09 and gives 3, and -2.5 becomes -2.01 and
    // gives -3.
    double shifted = x + 0.49;
    // The range test is written as a negated "inside" test so that a NaN, which fails both
    // comparisons, also takes this exit. Converting a value outside the range to an integer would
    // be undefined behaviour.
    if (!(shifted >= -2147483648.0 && shifted < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(std::floor(shifted));
}

// The same computed in float.
std::int32_t LongFromFloat(float x)
{
    float shifted = x + 0.49f;
    // Both limits are powers of two and so exact in float. The largest float below the upper one
    // is 2147483520, so whatever passes the test fits an int32.
    if (!(shifted >= -2147483648.0f && shifted < 2147483648.0f))
        return INT32_MIN;
    return static_cast<std::int32_t>(std::floor(shifted));
}

// A float truncated toward zero to an int32; 0 outside the int32 range.
std::int32_t TruncateFloat(float x)
{
    // A NaN fails both comparisons and gives 0 as well, so the cast below only sees values it can
    // represent.
    if (!(x > -2147483649.0f && x < 2147483648.0f))
        return 0;
    return static_cast<std::int32_t>(x);
}

template <class Object> const Object* ValueOf(const GSObjectDictionary& dictionary, const GSString& key)
{
    // The downcast relies on FindValue having checked the object against this very class. No
    // reference is taken here, so callers only borrow the object from the dictionary.
    return static_cast<const Object*>(dictionary.FindValue(key, &Object::s_runtimeClass));
}

// Stores a new value object made from the arguments (nothing when it cannot be created).
template <class Object, class... Args> Object* NewValue(Args&&... args)
{
    // The nothrow form answers null instead of throwing when there is no memory for the object,
    // and the setters hand that null straight on to StoreValue.
    return new (std::nothrow) Object(std::forward<Args>(args)...);
}

// Base64 text decoded into bytes: the alphabet A-Z a-z 0-9 + /, '=' counts as digit 0 and as a
// pad wherever it stands, blanks outside the alphabet's byte range are skipped and every other
// byte makes the text malformed. The last complete group is shortened by the pads; digits of an
// incomplete last group are dropped. False for malformed text.
[[nodiscard]] bool DecodeBase64(const GSString& text, GSDynaArray<unsigned char>& out)
{
    auto digitOf = [](unsigned c) -> int {
        if (c >= 'A' && c <= 'Z')
            return static_cast<int>(c - 'A');
        if (c >= 'a' && c <= 'z')
            return static_cast<int>(c - 'a') + 26;
        if (c >= '0' && c <= '9')
            return static_cast<int>(c - '0') + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    auto isBlank = [](unsigned c) {
        return c == 3 || c == 7 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
    };

    const char* bytes = text.CString();
    std::int64_t length = text.Length();
    GSDynaArray<unsigned char> result(0, -100);
    // The decoded length is at most three bytes for every four characters.
    if (result.SetMinimumCapacity(length / 4 * 3 + 3) != 0)
        return false;
    // Four digits of 6 bits each collect here into 24 bits, which make three bytes. For "QUJD" the
    // digits 16, 20, 9 and 3 give 0x414243, the bytes 0x41, 0x42 and 0x43.
    std::uint32_t group = 0;
    int position = 0;
    int pads = 0;
    // The latest complete group is held back here instead of being appended at once, because only
    // the end of the text tells how many of its bytes the pads take away.
    unsigned char pending[3];
    bool hasPending = false;
    for (std::int64_t i = 0; i < length; ++i) {
        unsigned c = static_cast<unsigned char>(bytes[i]);
        int digit;
        // Every blank accepted by isBlank lies below '+', so a byte above 'z' always ends in the
        // failure below. Blanks are skipped without touching group or position and may therefore
        // stand inside a group of four.
        if (c < '+' || c > 'z') {
            if (isBlank(c))
                continue;
            return false;
        }
        if (c == '=') {
            digit = 0;
            ++pads;
        } else {
            // The range from '+' to 'z' also contains characters that are no digits, such as '-'
            // or ':'. For these digitOf answers -1 and the text is refused.
            digit = digitOf(c);
            if (digit < 0)
                return false;
        }
        group = group << 6 | static_cast<std::uint32_t>(digit);
        if (++position == 4) {
            // A further group has been completed, so the one held back was not the last and goes
            // out with all three bytes.
            if (hasPending && result.InsertElements(result.Count(), pending, 3) != 0)
                return false;
            pending[0] = static_cast<unsigned char>(group >> 16);
            pending[1] = static_cast<unsigned char>(group >> 8);
            pending[2] = static_cast<unsigned char>(group);
            hasPending = true;
            group = 0;
            position = 0;
        }
    }
    // One pad leaves two bytes of the last group and two pads leave one: "QUI=" gives 0x414200, of
    // which 0x41 and 0x42 are kept. With three or more pads the whole group is dropped. A text
    // without a complete group succeeds with an empty result.
    if (hasPending && pads < 3 && result.InsertElements(result.Count(), pending, 3 - pads) != 0)
        return false;
    // The caller's array is only written on success; each failure above leaves it as it was.
    out = result;
    return true;
}

} // namespace

// ---- lookups for the typed layer --------------------------------------------------------------

GSObject* GSObjectDictionary::FindValue(const GSString& key, const GSRuntimeClass* valueClass) const
{
    GSObject* value = ObjectForKey(key, nullptr);
    // An object of another class under the key is answered like a missing one, which is why the
    // exact getters return their default for both.
    return value && value->IsMemberOfClass(valueClass) ? value : nullptr;
}

const GSObjectDictionary* GSObjectDictionary::FindNonEmptyDictionary(const GSString& key) const
{
    const auto* object = ValueOf<GSObjectDictionaryObject>(*this, key);
    // Null stands for a missing key, a value of another class and an empty dictionary alike. The
    // pointer leads into the stored object, so it must not be used once that object is gone.
    return object && object->Value().Count() > 0 ? &object->Value() : nullptr;
}

const GSString* GSObjectDictionary::FindText(const GSString& key) const
{
    const auto* object = ValueOf<GSStringObject>(*this, key);
    // A stored but empty text also gives null, so GetBool and GetFileSpec need no test of their
    // own for it. The pointer leads into the stored object.
    return object && object->Value().HasText() ? &object->Value() : nullptr;
}

// ---- setters ----------------------------------------------------------------------------------

void GSObjectDictionary::SetLong(const GSString& key, std::int32_t value)
{
    // The setter chosen fixes the class of the stored object, and the exact getters go by that
    // class: a value stored here is found by GetLongExact but not by GetULongExact. Storing
    // kLongMarker makes GetLong answer its default, as if the key were missing.
    StoreValue(key, NewValue<GSLongObject>(value));
}

void GSObjectDictionary::SetULong(const GSString& key, std::uint32_t value)
{
    StoreValue(key, NewValue<GSULongObject>(value));
}

void GSObjectDictionary::SetFloat(const GSString& key, float value)
{
    StoreValue(key, NewValue<GSFloatObject>(value));
}

void GSObjectDictionary::SetDouble(const GSString& key, double value)
{
    StoreValue(key, NewValue<GSDoubleObject>(value));
}

void GSObjectDictionary::SetString(const GSString& key, const GSString& value)
{
    StoreValue(key, NewValue<GSStringObject>(value));
}

void GSObjectDictionary::SetPointer(const GSString& key, void* value)
{
    StoreValue(key, NewValue<GSPointerObject>(value));
}

void GSObjectDictionary::SetRPoint(const GSString& key, const GSTPoint<float>& value)
{
    StoreValue(key, NewValue<GSRPointObject>(value));
}

void GSObjectDictionary::SetRPoint3(const GSString& key, const GSTPoint3<float>& value)
{
    StoreValue(key, NewValue<GSRPoint3Object>(value));
}

void GSObjectDictionary::SetRSize(const GSString& key, const GSTSize<float>& value)
{
    StoreValue(key, NewValue<GSRSizeObject>(value));
}

void GSObjectDictionary::SetRRect(const GSString& key, const GSTRect<float>& value)
{
    StoreValue(key, NewValue<GSRRectObject>(value));
}

void GSObjectDictionary::SetSize(const GSString& key, const GSTSize<std::int32_t>& value)
{
    StoreValue(key, NewValue<GSSizeObject>(value));
}

void GSObjectDictionary::SetFileSpec(const GSString& key, const GSFileSpec& value)
{
    StoreValue(key, NewValue<GSFileSpecObject>(value));
}

void GSObjectDictionary::SetDictionary(const GSString& key, const GSObjectDictionary& value)
{
    StoreValue(key, NewValue<GSObjectDictionaryObject>(value));
}

void GSObjectDictionary::SetBuffer(const GSString& key, const GSDynaArray<unsigned char>& value)
{
    StoreValue(key, NewValue<GSBufferObject>(value));
}

void GSObjectDictionary::SetFloatArray(const GSString& key, const GSDynaArray<float>& value)
{
    StoreValue(key, NewValue<GSFloatArrayObject>(value));
}

void GSObjectDictionary::SetFloatArray(const GSString& key, std::int64_t count, const float* values)
{
    GSDynaArray<float> array(0, -100);
    // A count of zero or less, or a null pointer, skips the copy, and an empty array is stored.
    // When the copy fails the method leaves before storing, so the dictionary is not touched.
    if (count > 0 && values && array.InsertElements(0, values, count) != 0)
        return;
    SetFloatArray(key, array);
}

void GSObjectDictionary::SetLongArray(const GSString& key, const GSDynaArray<std::int32_t>& value)
{
    StoreValue(key, NewValue<GSLongArrayObject>(value));
}

void GSObjectDictionary::SetLongArray(const GSString& key, std::int64_t count, const std::int32_t* values)
{
    GSDynaArray<std::int32_t> array(0, -100);
    // As in the float form, no input stores an empty array and a failed copy stores nothing.
    if (count > 0 && values && array.InsertElements(0, values, count) != 0)
        return;
    SetLongArray(key, array);
}

void GSObjectDictionary::SetStringArray(const GSString& key, const GSDynaArray<GSString>& value)
{
    StoreValue(key, NewValue<GSStringArrayObject>(value));
}

void GSObjectDictionary::SetDictionaryArray(const GSString& key, const GSDynaArray<GSObjectDictionary>& value)
{
    StoreValue(key, NewValue<GSDictionaryArrayObject>(value));
}

// ---- numbers ----------------------------------------------------------------------------------

std::int32_t GSObjectDictionary::GetLongExact(const GSString& key, std::int32_t defaultValue) const
{
    const auto* object = ValueOf<GSLongObject>(*this, key);
    // A stored marker is returned like any other value. A caller that passes the marker as the
    // default therefore cannot tell it from a missing key, and the converting getters rely on
    // treating the two the same.
    return object ? object->Value() : defaultValue;
}

std::uint32_t GSObjectDictionary::GetULongExact(const GSString& key, std::uint32_t defaultValue) const
{
    const auto* object = ValueOf<GSULongObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

float GSObjectDictionary::GetFloatExact(const GSString& key, float defaultValue) const
{
    const auto* object = ValueOf<GSFloatObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

double GSObjectDictionary::GetDoubleExact(const GSString& key, double defaultValue) const
{
    const auto* object = ValueOf<GSDoubleObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

double GSObjectDictionary::GetDouble(const GSString& key, double defaultValue) const
{
    GSObject* value = ObjectForKey(key, nullptr);
    if (!value)
        return defaultValue;
    // The class is compared by address, and each numeric class has its own marker that means "no
    // value". The marker has to be tested in the stored type before widening, or it would come out
    // as an ordinary number instead of the default.
    const GSRuntimeClass* kind = value->GetRuntimeClass();
    if (kind == &GSDoubleObject::s_runtimeClass) {
        double x = static_cast<GSDoubleObject*>(value)->Value();
        return x != kDoubleMarker ? x : defaultValue;
    }
    if (kind == &GSFloatObject::s_runtimeClass) {
        float x = static_cast<GSFloatObject*>(value)->Value();
        return x != kFloatMarker ? static_cast<double>(x) : defaultValue;
    }
    if (kind == &GSLongObject::s_runtimeClass) {
        std::int32_t x = static_cast<GSLongObject*>(value)->Value();
        return x != kLongMarker ? static_cast<double>(x) : defaultValue;
    }
    if (kind == &GSULongObject::s_runtimeClass) {
        std::uint32_t x = static_cast<GSULongObject*>(value)->Value();
        // The unsigned class uses 0x80000000 as its marker, the same value that GetLong and
        // GetULong pass as the default for GetULongExact.
        return x != 0x80000000u ? static_cast<double>(x) : defaultValue;
    }
    if (kind == &GSStringObject::s_runtimeClass) {
        const GSString& text = static_cast<GSStringObject*>(value)->Value();
        if (text.HasText()) {
            std::int64_t p = text.SkipWhiteSpace(0);
            // A text only counts as a number when the first character behind the white space is
            // accepted as part of one. Otherwise the default is returned, so callers can tell a
            // text that is no number from a text that says 0.
            if (text.IsNumberCharAt(p, true))
                return text.DoubleValue(p);
        }
    }
    return defaultValue;
}

float GSObjectDictionary::GetFloat(const GSString& key, float defaultValue) const
{
    // Asking for the exact class first returns a stored float unchanged. GetDouble then covers the
    // other classes and number texts; a stored float marker fails there too and ends at the
    // default.
    float exact = GetFloatExact(key, kFloatMarker);
    if (exact != kFloatMarker)
        return exact;
    double x = GetDouble(key, kDoubleMarker);
    if (x != kDoubleMarker)
        return static_cast<float>(x);
    return defaultValue;
}

std::int32_t GSObjectDictionary::GetLong(const GSString& key, std::int32_t defaultValue) const
{
    std::int32_t exact = GetLongExact(key, kLongMarker);
    if (exact != kLongMarker)
        return exact;
    // Unsigned values have to be caught before the step through double. 4294967295 keeps its bits
    // and becomes -1 here, whereas LongFromDouble would find it out of range and give 0x80000000.
    std::uint32_t unsignedExact = GetULongExact(key, 0x80000000u);
    if (unsignedExact != 0x80000000u)
        return static_cast<std::int32_t>(unsignedExact);
    // Floats, doubles and number texts are left for this step and get rounded: a stored 2.6 gives
    // 3.
    double x = GetDouble(key, kDoubleMarker);
    if (x != kDoubleMarker)
        return LongFromDouble(x);
    return defaultValue;
}

std::uint32_t GSObjectDictionary::GetULong(const GSString& key) const
{
    std::uint32_t unsignedExact = GetULongExact(key, 0x80000000u);
    if (unsignedExact != 0x80000000u)
        return unsignedExact;
    // A stored signed value keeps its bits, so -1 is returned as 4294967295.
    std::int32_t exact = GetLongExact(key, kLongMarker);
    if (exact != kLongMarker)
        return static_cast<std::uint32_t>(exact);
    // The marker itself converts to 0x80000000, the result when nothing is stored.
    return static_cast<std::uint32_t>(LongFromDouble(GetDouble(key, kDoubleMarker)));
}

std::int16_t GSObjectDictionary::GetBool(const GSString& key, std::int16_t defaultValue) const
{
    // A number as in the first three steps of GetLong.
    bool found = true;
    // The steps are repeated here instead of calling GetLong because found must record whether
    // there was a number at all; GetLong would only hand back a default.
    std::int32_t n = GetLongExact(key, kLongMarker);
    if (n == kLongMarker) {
        std::uint32_t u = GetULongExact(key, 0x80000000u);
        if (u != 0x80000000u) {
            n = static_cast<std::int32_t>(u);
        } else {
            double x = GetDouble(key, kDoubleMarker);
            if (x != kDoubleMarker)
                n = LongFromDouble(x);
            else
                found = false;
        }
    }
    // The number 2 does not count as a truth value: it falls through to the text test and, for a
    // stored number, on to the default. Without found, the marker left in n would pass for a
    // stored number.
    if (found && n != 2)
        return n != 0 ? 1 : 0;
    // Only texts that gave no number, or the number 2, get this far. A text "1" has already been
    // answered with 1 above. Texts that match neither word give the default.
    const GSString* text = FindText(key);
    if (text) {
        if (text->CompareByLengthNoCase(GSString("true")) == 0)
            return 1;
        if (text->CompareByLengthNoCase(GSString("false")) == 0)
            return 0;
    }
    return defaultValue;
}

double GSObjectDictionary::GetAngle(const GSString& radiansKey, const GSString& degreesKey, bool normalise,
                                    double defaultValue) const
{
    double x = kDoubleMarker;
    // The angle in radians wins when both keys hold one. An empty radiansKey skips that lookup, so
    // a caller with only a degrees key can pass an empty text.
    if (radiansKey.HasText())
        x = GetDouble(radiansKey, kDoubleMarker);
    if (x == kDoubleMarker) {
        x = GetDouble(degreesKey, kDoubleMarker);
        // The default goes back as it is, neither converted nor normalised, so the caller must
        // give it in radians.
        if (x == kDoubleMarker)
            return defaultValue;
        // Only the value from degreesKey is converted: 90 becomes about 1.5708.
        x *= 0.017453292519943295;
    }
    return normalise ? NormalizeAngle(x, false) : x;
}

float GSObjectDictionary::GetAngleFloat(const GSString& radiansKey, const GSString& degreesKey,
                                        bool normalise, float defaultValue) const
{
    // The same order as in GetAngle, but kept in float throughout, because the "nothing found"
    // test compares with the float marker that GetFloat hands back.
    float x = kFloatMarker;
    if (radiansKey.HasText())
        x = GetFloat(radiansKey, kFloatMarker);
    if (x == kFloatMarker) {
        x = GetFloat(degreesKey, kFloatMarker);
        if (x == kFloatMarker)
            return defaultValue;
        x *= 0.017453294f;
    }
    return normalise ? NormalizeAngle(x, false) : x;
}

// ---- texts, pointers, geometry ----------------------------------------------------------------

const GSString& GSObjectDictionary::GetString(const GSString& key, const GSString& defaultValue) const
{
    const auto* object = ValueOf<GSStringObject>(*this, key);
    // The result refers either to the stored text or to the caller's own defaultValue, so a
    // temporary passed as the default must not be used beyond the calling expression. Numbers are
    // not turned into text, and a stored empty text is returned as it is, unlike in FindText.
    return object ? object->Value() : defaultValue;
}

void* GSObjectDictionary::GetPointer(const GSString& key, void* defaultValue) const
{
    const auto* object = ValueOf<GSPointerObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

namespace {

// Whether some component differs from the float marker.
bool HasComponent(std::initializer_list<float> components)
{
    // One real component is enough: a point whose x is the marker and whose y is 5 counts as
    // stored and is returned with the marker still in x.
    for (float c : components)
        if (c != GSObjectDictionary::kFloatMarker)
            return true;
    return false;
}

} // namespace

GSTPoint<float> GSObjectDictionary::GetRPoint(const GSString& key, const GSTPoint<float>& defaultValue) const
{
    if (const auto* object = ValueOf<GSRPointObject>(*this, key)) {
        const GSTPoint<float>& v = object->Value();
        if (HasComponent({v.x, v.y}))
            return v;
    }
    // This is reached for a missing key, another class or a point made of markers only. An array
    // must have exactly two elements; since GetFloatArray also converts integer arrays, a stored
    // {3, 4} gives the point (3, 4). Array elements are not compared with the marker.
    GSDynaArray<float> a = GetFloatArray(key);
    if (a.Count() == 2)
        return {a[0], a[1]};
    return defaultValue;
}

GSTPoint3<float> GSObjectDictionary::GetRPoint3(const GSString& key,
                                                const GSTPoint3<float>& defaultValue) const
{
    if (const auto* object = ValueOf<GSRPoint3Object>(*this, key)) {
        const GSTPoint3<float>& v = object->Value();
        if (HasComponent({v.x, v.y, v.z}))
            return v;
    }
    // The same fallback as in GetRPoint, here for arrays of exactly three elements.
    GSDynaArray<float> a = GetFloatArray(key);
    if (a.Count() == 3)
        return {a[0], a[1], a[2]};
    return defaultValue;
}

namespace {

// Steps 1-3 of the size rule; false when they give nothing.
bool FindRSize(const GSObjectDictionary& dictionary, const GSString& key, GSTSize<float>& size)
{
    // Shared by GetRSize and GetRSizeOrScalar. The size parameter is only written when the answer
    // is true, so callers must not read it after false.
    if (const auto* object = ValueOf<GSRSizeObject>(dictionary, key)) {
        const GSTSize<float>& v = object->Value();
        if (HasComponent({v.width, v.height})) {
            size = v;
            return true;
        }
    }
    GSDynaArray<float> a = dictionary.GetFloatArray(key);
    if (a.Count() == 2) {
        size = {a[0], a[1]};
        return true;
    }
    return false;
}

} // namespace

GSTSize<float> GSObjectDictionary::GetRSize(const GSString& key, const GSTSize<float>& defaultValue) const
{
    GSTSize<float> size;
    return FindRSize(*this, key, size) ? size : defaultValue;
}

GSTRect<float> GSObjectDictionary::GetRRect(const GSString& key, const GSTRect<float>& defaultValue) const
{
    if (const auto* object = ValueOf<GSRRectObject>(*this, key)) {
        const GSTRect<float>& v = object->Value();
        if (HasComponent({v.x, v.y, v.width, v.height}))
            return v;
    }
    // Four elements are needed here; an array of two or three gives the default and is not filled
    // up.
    GSDynaArray<float> a = GetFloatArray(key);
    if (a.Count() == 4)
        return {a[0], a[1], a[2], a[3]};
    return defaultValue;
}

GSTSize<float> GSObjectDictionary::GetRSizeOrScalar(const GSString& key,
                                                    const GSTSize<float>& defaultValue) const
{
    GSTSize<float> size;
    if (FindRSize(*this, key, size))
        return size;
    // A single number serves for both sides: 12 gives {12, 12}. GetFloat also accepts integers,
    // doubles and number texts. The step comes last, so a real size or a pair under the key has
    // precedence.
    float f = GetFloat(key, kFloatMarker);
    if (f != kFloatMarker)
        return {f, f};
    return defaultValue;
}

GSFileSpec GSObjectDictionary::GetFileSpec(const GSString& key) const
{
    GSFileSpec spec;
    if (const auto* object = ValueOf<GSFileSpecObject>(*this, key))
        spec = object->Value();
    // A stored file spec that is not set is treated like a missing one, and a text under the key
    // is then tried as a path.
    if (!spec.IsSet()) {
        if (const GSString* text = FindText(key))
            (void)spec.SetPath(*text); // always 0; the test below covers an empty text
        // A spec that is still unset is replaced by a fresh one, so callers do not receive
        // leftovers of a stored unset spec or a path that did not take.
        if (!spec.IsSet())
            spec = GSFileSpec();
    }
    return spec;
}

// ---- references -------------------------------------------------------------------------------

const GSFileSpec& GSObjectDictionary::GetFileSpecRef(const GSString& key,
                                                     const GSFileSpec& defaultValue) const
{
    const auto* object = ValueOf<GSFileSpecObject>(*this, key);
    // The reference getters look at the exact class only: no marker test, no reading of arrays or
    // path texts. The reference leads into the stored object or to the caller's default, and is
    // valid only as long as that one lives.
    return object ? object->Value() : defaultValue;
}

const GSTPoint<float>& GSObjectDictionary::GetRPointRef(const GSString& key,
                                                        const GSTPoint<float>& defaultValue) const
{
    const auto* object = ValueOf<GSRPointObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

const GSTPoint3<float>& GSObjectDictionary::GetRPoint3Ref(const GSString& key,
                                                          const GSTPoint3<float>& defaultValue) const
{
    const auto* object = ValueOf<GSRPoint3Object>(*this, key);
    return object ? object->Value() : defaultValue;
}

const GSTSize<float>& GSObjectDictionary::GetRSizeRef(const GSString& key,
                                                      const GSTSize<float>& defaultValue) const
{
    const auto* object = ValueOf<GSRSizeObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

const GSTRect<float>& GSObjectDictionary::GetRRectRef(const GSString& key,
                                                      const GSTRect<float>& defaultValue) const
{
    const auto* object = ValueOf<GSRRectObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

const GSTSize<std::int32_t>& GSObjectDictionary::GetSizeRef(const GSString& key,
                                                            const GSTSize<std::int32_t>& defaultValue) const
{
    const auto* object = ValueOf<GSSizeObject>(*this, key);
    return object ? object->Value() : defaultValue;
}

const GSObjectDictionary& GSObjectDictionary::GetDictionaryRef(const GSString& key,
                                                               const GSObjectDictionary& defaultValue) const
{
    const auto* object = ValueOf<GSObjectDictionaryObject>(*this, key);
    // A stored empty dictionary is returned itself, not the default; FindNonEmptyDictionary is the
    // lookup that treats it as missing.
    return object ? object->Value() : defaultValue;
}

// ---- arrays -----------------------------------------------------------------------------------

GSDynaArray<unsigned char> GSObjectDictionary::GetBufferExact(const GSString& key) const
{
    const auto* object = ValueOf<GSBufferObject>(*this, key);
    // The array is returned by value, and a missing key or another class gives an empty one.
    // Callers cannot tell that from a stored empty array.
    return object ? object->Value() : GSDynaArray<unsigned char>();
}

GSDynaArray<float> GSObjectDictionary::GetFloatArrayExact(const GSString& key) const
{
    const auto* object = ValueOf<GSFloatArrayObject>(*this, key);
    return object ? object->Value() : GSDynaArray<float>();
}

GSDynaArray<std::int32_t> GSObjectDictionary::GetLongArrayExact(const GSString& key) const
{
    const auto* object = ValueOf<GSLongArrayObject>(*this, key);
    return object ? object->Value() : GSDynaArray<std::int32_t>();
}

GSDynaArray<GSString> GSObjectDictionary::GetStringArray(const GSString& key) const
{
    const auto* object = ValueOf<GSStringArrayObject>(*this, key);
    return object ? object->Value() : GSDynaArray<GSString>();
}

GSDynaArray<GSObjectDictionary> GSObjectDictionary::GetDictionaryArray(const GSString& key) const
{
    const auto* object = ValueOf<GSDictionaryArrayObject>(*this, key);
    return object ? object->Value() : GSDynaArray<GSObjectDictionary>();
}

namespace {

// A new array of the converted elements of another (empty when room cannot be had).
template <class To, class From, class Convert>
GSDynaArray<To> ConvertArray(const GSDynaArray<From>& from, Convert convert)
{
    GSDynaArray<To> result(0, -100);
    std::int64_t count = from.Count();
    // Room for all elements is reserved before the first is converted. A failure here or in Append
    // gives up the partial result, so the caller gets either every element or none.
    if (count == 0 || result.SetMinimumCapacity(count) != 0)
        return GSDynaArray<To>();
    const From* elements = from.Elements();
    for (std::int64_t i = 0; i < count; ++i)
        if (result.Append(convert(elements[i])) != 0)
            return GSDynaArray<To>();
    return result;
}

} // namespace

GSDynaArray<unsigned char> GSObjectDictionary::GetBuffer(const GSString& key) const
{
    GSObject* value = ObjectForKey(key, nullptr);
    if (!value)
        return GSDynaArray<unsigned char>();
    const GSRuntimeClass* kind = value->GetRuntimeClass();
    if (kind == &GSBufferObject::s_runtimeClass)
        return static_cast<GSBufferObject*>(value)->Value();
    // Only the low byte of each integer is kept: 300 gives 44 and -1 gives 255.
    if (kind == &GSLongArrayObject::s_runtimeClass)
        return ConvertArray<unsigned char>(
            static_cast<GSLongArrayObject*>(value)->Value(),
            [](std::int32_t x) { return static_cast<unsigned char>(x & 0xFF); });
    if (kind == &GSFloatArrayObject::s_runtimeClass)
        return ConvertArray<unsigned char>(static_cast<GSFloatArrayObject*>(value)->Value(), [](float x) {
            // The fraction is cut off before the low byte is taken: 300.7 gives 44 and -1.5 gives
            // 255. Elements outside the int32 range give 0.
            return static_cast<unsigned char>(static_cast<std::uint32_t>(TruncateFloat(x)) & 0xFF);
        });
    if (kind == &GSStringObject::s_runtimeClass) {
        const GSString& text = static_cast<GSStringObject*>(value)->Value();
        if (!text.HasText())
            return GSDynaArray<unsigned char>();
        GSDynaArray<unsigned char> bytes(0, -100);
        // Hex digits are also Base64 digits, so some texts could be read either way. Testing for
        // hex first settles it: a text that IsHexText accepts is not tried as Base64, even when
        // HexToBytes then fails.
        if (text.IsHexText()) {
            if (text.HexToBytes(bytes) != 0)
                return GSDynaArray<unsigned char>();
            return bytes;
        }
        if (!DecodeBase64(text, bytes))
            return GSDynaArray<unsigned char>();
        return bytes;
    }
    return GSDynaArray<unsigned char>();
}

GSDynaArray<float> GSObjectDictionary::GetFloatArray(const GSString& key) const
{
    GSObject* value = ObjectForKey(key, nullptr);
    if (!value)
        return GSDynaArray<float>();
    const GSRuntimeClass* kind = value->GetRuntimeClass();
    if (kind == &GSFloatArrayObject::s_runtimeClass)
        return static_cast<GSFloatArrayObject*>(value)->Value();
    // A float holds integers exactly only up to 16777216, so larger elements may be rounded:
    // 16777217 becomes 16777216. The point, size and rect getters read integer arrays through this
    // branch.
    if (kind == &GSLongArrayObject::s_runtimeClass)
        return ConvertArray<float>(static_cast<GSLongArrayObject*>(value)->Value(),
                                   [](std::int32_t x) { return static_cast<float>(x); });
    return GSDynaArray<float>();
}

GSDynaArray<std::int32_t> GSObjectDictionary::GetLongArray(const GSString& key) const
{
    GSObject* value = ObjectForKey(key, nullptr);
    if (!value)
        return GSDynaArray<std::int32_t>();
    const GSRuntimeClass* kind = value->GetRuntimeClass();
    if (kind == &GSLongArrayObject::s_runtimeClass)
        return static_cast<GSLongArrayObject*>(value)->Value();
    // Elements are rounded here, while GetBuffer truncates them: 2.7 gives 3 in this array and 2
    // in a buffer. An element outside the int32 range gives 0x80000000.
    if (kind == &GSFloatArrayObject::s_runtimeClass)
        return ConvertArray<std::int32_t>(static_cast<GSFloatArrayObject*>(value)->Value(), LongFromFloat);
    return GSDynaArray<std::int32_t>();
}

// ---- flat JSON --------------------------------------------------------------------------------

GSStatus GSObjectDictionary::AddEntriesFromJSONText(const GSString& text)
{
    // Work goes on in a copy, because each SplitField call takes a piece off the front of the text
    // it is called on.
    GSString t(text);
    t.Trim();
    t.TrimLeadingChar('{');
    t.TrimTrailingChar('}');
    t.Trim();
    GSString k = t.SplitField(':', true, '"');
    // The loop ends at the first empty key, which is also how the end of the text shows. Entries
    // stored before that point stay, and existing entries are not cleared first.
    while (k.HasText()) {
        // The first byte has to be read before SplitField takes the value away, since it alone
        // decides the class: in "a":1,"b":"x" the 1 is stored as a double and the quoted x as a
        // string.
        unsigned c = t.FirstByte();
        GSString v = t.SplitField(',', true, '"');
        if (c == '"')
            SetString(k, v);
        else
            SetDouble(k, v.DoubleValue(0));
        k = t.SplitField(':', true, '"');
    }
    return 0;
}
