// The outline text attribute: values, archive and dictionary forms, style differences, scaling.

#include "drawing/text/GSOutlineAttribute.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <cmath>
#include <new>

// Holds the colour and line style of outlined text as an attribute that can be stored, compared,
// merged and scaled. The archive form nests the settings in an object of their own, and Read also
// takes an older flat layout. For style differences, Compare yields a mask of the parts that
// differ, Apply copies the parts in such a mask onto another attribute, and Describe puts them
// into words. Apply and Scale leave existing attributes unchanged and answer either the one they
// were given or a new one, so callers must be ready for both.
GS_IMPLEMENT_RUNTIME_CLASS(GSOutlineAttribute, GSAttribute)

namespace {

const char* const kColorKey = "Color";
const char* const kLineStyleKey = "LineStyle";

// Only mode and alpha are compared; the colour's components play no part.
bool IsUndefinedColor(const GSColor& color)
{
    return color.GetMode() == GSColor::Undefined.GetMode() &&
           color.GetAlpha() == GSColor::Undefined.GetAlpha();
}

} // namespace

bool GSOutlineSettings::IsEqual(const GSOutlineSettings& other) const
{
    return color.IsEqual(other.color, true) && lineStyle.IsEqual(other.lineStyle);
}

// ==== archive ==========================================================================================

GSStatus GSOutlineAttribute::Write(GSFile* file)
{
    GSTagWriter writer(file);
    // Tag 0 is written empty and tag 2 holds the settings. The chain stops at the first failure,
    // so its order is the order in the file, and each tag must be ended before the next begins.
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || writer.EndTag() != 0 ||
        writer.BeginTag(2) != 0 || WriteSettings(file) != 0 || writer.EndTag() != 0)
        return 1;
    return writer.EndObject();
}

GSStatus GSOutlineAttribute::WriteSettings(GSFile* file) const
{
    // A second writer on the same file, which nests this object inside the tag that Write has
    // open. Its tags 0 and 1 are numbered apart from those of the outer object.
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || m_settings.color.Write(file) != 0 ||
        writer.EndTag() != 0 || writer.BeginTag(1) != 0 || m_settings.lineStyle.Write(file) != 0 ||
        writer.EndTag() != 0)
        return 1;
    return writer.EndObject();
}

GSStatus GSOutlineAttribute::Read(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    // Tags 1 and 2 both fill m_settings, so archives of either layout load; others, such as the
    // empty tag 0, are skipped. A setting whose tag is absent keeps the value it had before the
    // read.
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 1:
            // The older flat form: the colour, then the line style.
            if (m_settings.color.Read(file) != 0)
                return 1;
            return m_settings.lineStyle.Read(file);
        case 2:
            return ReadSettings(file);
        default:
            return reader.SkipTag();
        }
    });
}

GSStatus GSOutlineAttribute::ReadSettings(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            return m_settings.color.Read(file);
        case 1:
            return m_settings.lineStyle.Read(file);
        default:
            return reader.SkipTag();
        }
    });
}

void* GSOutlineAttribute::GetInterface(const GSString& name)
{
    // The cast matters because the result is an untyped pointer: each interface may sit at its own
    // address inside the object. The caller must cast back to exactly the interface it asked for.
    if (name.CompareBytes(GSString(GSTextStyleDiffInterface::kName)) == 0)
        return static_cast<GSTextStyleDiffInterface*>(this);
    if (name.CompareBytes(GSString(GSAttributeScaleInterface::kName)) == 0)
        return static_cast<GSAttributeScaleInterface*>(this);
    return nullptr;
}

// ==== attribute ========================================================================================

GSAttribute* GSOutlineAttribute::Clone() const
{
    // Null when memory runs out, as with the other new attributes made here.
    return new (std::nothrow) GSOutlineAttribute(m_settings);
}

bool GSOutlineAttribute::IsEqual(const GSAttribute& other) const
{
    // The cast below is valid only for another outline attribute, so the base comparison has to
    // come first.
    if (!GSAttribute::IsEqual(other))
        return false;
    if (&other == this)
        return true;
    return m_settings.IsEqual(static_cast<const GSOutlineAttribute&>(other).m_settings);
}

GSStatus GSOutlineAttribute::ReadFromDictionary(const GSString& key, const GSObjectDictionary& dictionary)
{
    const GSObjectDictionary& values = dictionary.GetDictionaryRef(key);
    // The undefined colour and the unset style serve as defaults that mark a missing entry. A
    // stored value that looks the same as its default therefore counts as missing too.
    GSColor color = values.GetColor(GSString(kColorKey), GSColor::Undefined);
    GSLineStyle style = values.GetLineStyle(GSString(kLineStyleKey), GSLineStyle::UnsetStyle());
    const bool hasColor = !IsUndefinedColor(color);
    const bool hasStyle = style.GetWidth() != GSLineStyle::UnsetStyle().GetWidth();
    if (hasColor)
        m_settings.color = color;
    if (hasStyle)
        m_settings.lineStyle = style;
    // What was found is taken even when the answer is 1: a dictionary with only a colour changes
    // the colour, keeps the line style and reports 1.
    return hasColor && hasStyle ? 0 : 1;
}

GSStatus GSOutlineAttribute::WriteToDictionary(const GSString& key, GSObjectDictionary& dictionary) const
{
    GSObjectDictionary values;
    values.SetColor(GSString(kColorKey), m_settings.color);
    values.SetLineStyle(GSString(kLineStyleKey), m_settings.lineStyle);
    dictionary.SetDictionary(key, values);
    return 0;
}

// ==== style differences ================================================================================

std::int32_t GSOutlineAttribute::Compare(const GSAttribute& other) const
{
    // The class must match exactly, since the cast below relies on it. The answer -1 stands apart
    // from 0, which means equal; if only the colours differ, the answer is kColorBit.
    if (other.GetRuntimeClass() != &s_runtimeClass)
        return -1;
    const GSOutlineSettings& theirs = static_cast<const GSOutlineAttribute&>(other).m_settings;
    std::int32_t mask = 0;
    if (!m_settings.color.IsEqual(theirs.color, true))
        mask |= kColorBit;
    if (!m_settings.lineStyle.IsEqual(theirs.lineStyle))
        mask |= kLineStyleBit;
    return mask;
}

GSAttribute* GSOutlineAttribute::Apply(std::int32_t mask, GSAttribute* base) const
{
    // With nothing to apply, base itself comes back and not a copy, so a caller that releases the
    // result must first check whether it is a new object. A null base gives null.
    if (!base || mask == 0 || base->GetRuntimeClass() != &s_runtimeClass)
        return base;
    // Starts from a copy of base's settings, so the parts outside the mask stay as base has them.
    GSOutlineSettings settings = static_cast<const GSOutlineAttribute*>(base)->m_settings;
    if (mask & kColorBit)
        settings.color = m_settings.color;
    if (mask & kLineStyleBit)
        settings.lineStyle = m_settings.lineStyle;
    return new (std::nothrow) GSOutlineAttribute(settings);
}

GSString GSOutlineAttribute::Describe(std::int32_t mask) const
{
    // Tested before the single bits, so that the whole attribute gets one name instead of a list
    // of its parts.
    if (mask == kWholeAttribute)
        return GSString(kOutlineText);
    GSString text;
    // Colour comes before line style whatever the mask, with a comma between them when both are
    // set. A mask with neither bit gives an empty text.
    for (auto [bit, number] : {std::pair{kColorBit, kColorText}, std::pair{kLineStyleBit, kLineStyleText}}) {
        if ((mask & bit) == 0)
            continue;
        // A description cut short for want of memory is still a description.
        if (text.HasText())
            (void)text.AppendCString(", ");
        (void)text.Append(GSString(number));
    }
    return text;
}

// ==== scaling ==========================================================================================

GSAttribute* GSOutlineAttribute::Scale(float, float vertical)
{
    // A factor within 0.00001 of 1 counts as no change and answers this very object. The
    // horizontal factor is ignored, as a line has a single width.
    if (std::fabs(vertical - 1.0f) <= 1e-5f)
        return this;
    // Works on a copy so that this attribute keeps its width: a width of 2 scaled by 1.5 gives a
    // new attribute with width 3.
    GSOutlineSettings settings = m_settings;
    // A width that cannot be scaled (no line, or a result that is not a width) stays as it is.
    if (settings.lineStyle.SetWidth(settings.lineStyle.GetWidth() * vertical) != 0)
        settings.lineStyle = m_settings.lineStyle;
    return new (std::nothrow) GSOutlineAttribute(settings);
}
