// The colour value kinds of the object dictionary and their typed access.

#include "colour/value/GSColorObject.h"
#include "foundation/archive/GSDictionaryArrayForm.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"

#include <new>

// Stores colours and colour arrays as value objects of an object dictionary and gets them back,
// either strictly or by conversion. The value objects hand their archiving to the colour itself or
// to the dictionary array form, which passes each element through the struct below. Find and
// FindArray take only a value of the matching class, while Convert and ConvertArray also take
// other stored forms, tried in a fixed order. A lookup that yields nothing ends in null, an empty
// array or the caller's default.
template <> struct GSDictionaryArrayElement<GSColor>
{
    // An object version and an end mark at the least.
    static constexpr std::int64_t kMinBytes = 2;
    static constexpr bool kBulk = false;
    [[nodiscard]] static GSStatus Write(GSFile& file, const GSColor& value) { return value.Write(&file); }
    [[nodiscard]] static GSStatus Read(GSFile& file, GSColor& value) { return value.Read(&file); }
};

GSRuntimeClass GSColorObject::s_runtimeClass("GSColorObject", &GSObject::s_runtimeClass,
                                             &GSColorObject::CreateInstance);
GSObject* GSColorObject::CreateInstance()
{
    return new GSColorObject(GSColor::White);
}

GS_IMPLEMENT_RUNTIME_CLASS(GSColorArrayObject, GSObject)

GSStatus GSColorObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSColorObject::ReadValue(GSFile* file)
{
    return m_value.Read(file);
}

GSStatus GSColorArrayObject::WriteValue(GSFile* file)
{
    return GSWriteDictionaryArray(*file, m_value);
}

GSStatus GSColorArrayObject::ReadValue(GSFile* file)
{
    return GSReadDictionaryArray(*file, m_value);
}

// ---- typed access -----------------------------------------------------------------------------------

GSObject* GSDictionaryValueKind<GSColor>::NewObject(const GSColor& value)
{
    // A failed allocation gives null here instead of an exception, so callers have to check the
    // result.
    return new (std::nothrow) GSColorObject(value);
}

const GSColor* GSDictionaryValueKind<GSColor>::Find(const GSObjectDictionary& dictionary, const GSString& key)
{
    // The static_cast relies on the class passed to FindValue. The returned pointer leads into the
    // stored object, not to a copy, so it must not outlive that object.
    const auto* object =
        static_cast<const GSColorObject*>(dictionary.FindValue(key, &GSColorObject::s_runtimeClass));
    return object ? &object->Value() : nullptr;
}

GSColor GSDictionaryValueKind<GSColor>::Convert(const GSObjectDictionary& dictionary, const GSString& key,
                                                const GSColor& defaultValue)
{
    // Undefined serves as the "not found" answer, so a stored colour wins over the nested
    // dictionary, text and float array forms tried after it.
    GSColor colour = dictionary.GetColorRef(key, GSColor::Undefined);
    if (!colour.IsEqual(GSColor::Undefined, true))
        return colour;
    const GSObjectDictionary* nested = dictionary.FindNonEmptyDictionary(key);
    if (nested && GSColor::ReadFromDictionary(colour, *nested, true) == 0)
        return colour;
    const GSString* text = dictionary.FindText(key);
    if (text && GSColor::ParseText(colour, false, *text) == 0)
        return colour;
    GSDynaArray<float> values = dictionary.GetFloatArray(key);
    std::int64_t count = values.Count();
    if (count >= 1) {
        // Bare numbers name no colour model, so the default's model is taken, or -1 when the
        // default has a negative alpha. More than five numbers are refused.
        std::int32_t mode = defaultValue.GetAlpha() >= 0.0f ? defaultValue.GetEffectiveMode() : -1;
        if (count > 5 ||
            colour.SetComponentsFromFloats(mode, static_cast<int>(count), values.Elements()) != 0)
            colour = GSColor::Undefined;
    }
    // A negative alpha marks a colour that no form could supply.
    return colour.GetAlpha() < 0.0f ? defaultValue : colour;
}

GSObject* GSDictionaryValueKind<GSColor>::NewArrayObject(const GSDynaArray<GSColor>& value)
{
    return new (std::nothrow) GSColorArrayObject(value);
}

GSDynaArray<GSColor> GSDictionaryValueKind<GSColor>::FindArray(const GSObjectDictionary& dictionary,
                                                               const GSString& key)
{
    const auto* object = static_cast<const GSColorArrayObject*>(
        dictionary.FindValue(key, &GSColorArrayObject::s_runtimeClass));
    return object ? object->Value() : GSDynaArray<GSColor>();
}

GSDynaArray<GSColor> GSDictionaryValueKind<GSColor>::ConvertArray(const GSObjectDictionary& dictionary,
                                                                  const GSString& key)
{
    GSDynaArray<GSColor> colours = FindArray(dictionary, key);
    if (colours.Count() > 0)
        return colours;
    const auto* dictionaries = static_cast<const GSDictionaryArrayObject*>(
        dictionary.FindValue(key, &GSDictionaryArrayObject::s_runtimeClass));
    if (!dictionaries)
        return GSDynaArray<GSColor>();
    GSDynaArray<GSColor> result;
    GSDynaArray<GSObjectDictionary> list(dictionaries->Value());
    for (std::int64_t i = 0; i < list.Count(); ++i) {
        GSColor colour;
        // One unreadable entry or failed append discards the whole result, so callers never get a
        // shortened list whose indices no longer match the stored one.
        if (GSColor::ReadFromDictionary(colour, list[i], true) != 0 || result.Append(colour) != 0)
            return GSDynaArray<GSColor>();
    }
    return result;
}
