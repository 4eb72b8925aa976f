// The font value kind of the object dictionary and its typed access.

#include "fonts/value/GSFontObject.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"

#include <cmath>
#include <new>

// Holds fonts as dictionary objects and turns other kinds of entry into fonts. The wrapper streams
// its value through the font's own Read and Write, and lookup passes the runtime class so that the
// downcast fits. Conversion tries a font, a nested dictionary, text as family name and a number as
// size, in that order, before giving the default.
GS_IMPLEMENT_RUNTIME_CLASS(GSFontObject, GSObject)

GSStatus GSFontObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSFontObject::ReadValue(GSFile* file)
{
    return m_value.Read(file);
}

GSObject* GSDictionaryValueKind<GSFont>::NewObject(const GSFont& value)
{
    return new (std::nothrow) GSFontObject(value);
}

const GSFont* GSDictionaryValueKind<GSFont>::Find(const GSObjectDictionary& dictionary, const GSString& key)
{
    const auto* object =
        static_cast<const GSFontObject*>(dictionary.FindValue(key, &GSFontObject::s_runtimeClass));
    return object ? &object->Value() : nullptr;
}

GSFont GSDictionaryValueKind<GSFont>::Convert(const GSObjectDictionary& dictionary, const GSString& key,
                                              const GSFont& defaultValue)
{
    // The undefined font marks a missing entry, so a stored font equal to it also falls through to
    // the other forms.
    GSFont font = dictionary.GetFontRef(key, GSFont::UndefinedFont());
    if (!font.IsSame(GSFont::UndefinedFont()))
        return font;
    if (const GSObjectDictionary* nested = dictionary.FindNonEmptyDictionary(key)) {
        font = defaultValue;
        if (font.ReadDictionary(*nested) != 0)
            font = defaultValue;
        return font;
    }
    FontDescription description;
    if (const GSString* text = dictionary.FindText(key)) {
        description.familyName = *text;
    } else {
        float size = dictionary.GetFloat(key, -1.0f);
        // The negated test refuses NaN as well as zero and negatives.
        if (!(size > 0.0f))
            return defaultValue;
        description.size = size;
    }
    font = defaultValue;
    if (font.SetFromDescription(description) != 0)
        font = defaultValue;
    return font;
}
