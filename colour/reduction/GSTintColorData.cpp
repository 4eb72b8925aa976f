// Tint colour data.

#include "colour/reduction/GSTintColorData.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"

#include <new>

// Lets a colour carry a tint of another colour: the owning colour supplies the tint and the alpha,
// this object only the base. Painting, sampling and plain evaluation all go through
// EffectiveColor, which computes the result afresh from both, so nothing is cached and a new tint
// in the owner takes effect at once. ModifyColors does not edit the base in place but gives the
// owner a new data object. Read accepts a base that is itself a tint, but fails when the chain
// leads back to the object being read.
GS_IMPLEMENT_RUNTIME_CLASS(GSTintColorData, GSExtendedColorData)

namespace {

// The white of a colour model: grey 1, CMYK without ink, else RGB 1, 1, 1 (opaque).
GSColor WhiteOfModel(std::int32_t mode)
{
    GSColor white;
    // Only grey and CMYK have a white of their own here; a base in any other mode starts from RGB
    // white.
    if (mode == GSColor::kGrey)
        white = GSColor::White;
    else if (mode == GSColor::kCMYK)
        white.SetValues(GSColor::kCMYK, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    else
        white = GSColor::RGBWhite;
    return white;
}

} // namespace

GSColor GSTintColorData::EffectiveColor(const GSColor& owner) const
{
    // Starting from the white of the base's own mode keeps the mix in that model. With a CMYK base
    // of 0, 1, 0, 0 and a tint of 0.4, the mix runs from 0, 0, 0, 0 to 0, 0.4, 0, 0.
    GSColor colour = WhiteOfModel(m_base.GetEffectiveMode());
    colour.MixWith(owner.GetComponent(0), m_base);
    // Must follow the mix: whatever alpha the white and the base brought along is replaced by the
    // owner's.
    colour.SetAlpha(owner.GetAlpha());
    return colour;
}

GSExtendedColorData* GSTintColorData::Clone() const
{
    return new (std::nothrow) GSTintColorData(*this);
}

std::int32_t GSTintColorData::GetColorMode() const
{
    return m_base.GetEffectiveMode();
}

void GSTintColorData::ComputeColor(const GSColor& owner, GSColor& out) const
{
    out = EffectiveColor(owner);
}

bool GSTintColorData::IsVisible(const GSColor& owner) const
{
    // The alpha of the base plays no part, in line with EffectiveColor, which takes the owner's. A
    // tint of 0 still counts as visible, since it paints white.
    return owner.GetAlpha() != 0.0f;
}

bool GSTintColorData::HasTransparency(const GSColor& owner, std::int32_t) const
{
    return owner.GetAlpha() != 1.0f;
}

GSExtendedColorData* GSTintColorData::CreateConverted(std::int32_t model, const ColorProfilePair*,
                                                      std::int32_t options) const
{
    // The result can be this very object, so a caller must not treat it as a private copy. The
    // cast is needed only because the method is const.
    if (model == m_base.GetEffectiveMode())
        return const_cast<GSTintColorData*>(this);
    // A valid colour profile pair converts through its transform once colour management provides
    // it; the built-in conversion stands in for it.
    GSColor base(m_base);
    base.Convert(model, options);
    // Name and spot flag are set again from the unconverted base, so they do not depend on what
    // Convert leaves of them.
    base.SetName(m_base.GetName());
    if (m_base.IsSpotColor())
        base.SetSpotColor(true);
    return new (std::nothrow) GSTintColorData(base);
}

std::int16_t GSTintColorData::RenderSpan(const GSColor& owner, std::int32_t type,
                                         const GSColorTransformSet* transforms, std::int16_t alphaMode,
                                         std::uint8_t* out, std::int32_t count, const std::int32_t*,
                                         std::int32_t) const
{
    // The colour is worked out once and fills all count pixels; the position is ignored because a
    // tint is the same everywhere.
    EffectiveColor(owner).FillPixels(type, transforms, alphaMode != 0, out, count);
    return 0;
}

GSColor& GSTintColorData::GetColorAt(GSColor& out, const GSColor& owner, const float*) const
{
    out = EffectiveColor(owner);
    return out;
}

std::int32_t GSTintColorData::ModifyColors(GSColor& owner, std::int32_t flags, void* context,
                                           ColorCallback callback)
{
    if (!callback)
        return 0;
    // The callback works on a copy, so m_base stays as it was for any other colour that holds this
    // data.
    GSColor base(m_base);
    std::int32_t result = callback(base, flags, context);
    // The comparison includes alpha, so a change of alpha alone also gives the owner new data. If
    // the allocation fails, the owner keeps its old data and the callback's result is still
    // returned.
    if (!base.IsEqual(m_base, true)) {
        // The owner lets go of this object here: nothing of it is touched afterwards.
        auto* data = new (std::nothrow) GSTintColorData(base);
        if (data)
            owner.SetExtendedData(data);
    }
    return result;
}

const GSColor* GSTintColorData::GetSpotColor(std::int32_t n) const
{
    // The pointer leads into this object, so it must not be used after the data is released.
    return n == 0 && m_base.IsPlainNamedColor() ? &m_base : nullptr;
}

std::int16_t GSTintColorData::GetPlateColor(std::int32_t, const GSString& plateName, std::int16_t knockOut,
                                            const GSColor& owner, GSColor& out) const
{
    if (m_base.IsPlainNamedColor()) {
        if (plateName.HasText() && m_base.GetName().Compare(plateName) == 0) {
            // On the plate of its own named colour the tint goes out as the owner's plain values:
            // a 40 % tint arrives as 0.4 in component 0, not mixed with white.
            out.SetValues(owner.GetMode(), owner.GetComponent(0), owner.GetComponent(1),
                          owner.GetComponent(2), owner.GetComponent(3), owner.GetComponent(4));
            return 1;
        }
    } else if (!plateName.HasText()) {
        out = EffectiveColor(owner);
        return 1;
    }
    return m_base.SeparationColor(plateName, knockOut != 0, out) ? 1 : 0;
}

bool GSTintColorData::IsEqualSameKind(const GSExtendedColorData* other) const
{
    // The cast is unchecked: the caller must already know that other is a GSTintColorData and not
    // null.
    return static_cast<const GSTintColorData*>(other)->m_base.IsEqual(m_base, true);
}

GSStatus GSTintColorData::Write(GSFile* file)
{
    GSTagWriter writer(file);
    // The chain stops at the first step that fails, so each tag is closed only after its content
    // was written.
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || GSExtendedColorData::Write(file) != 0 ||
        writer.EndTag() != 0 || writer.BeginTag(1) != 0 || m_base.Write(file) != 0 || writer.EndTag() != 0)
        return 1;
    return writer.EndObject();
}

GSStatus GSTintColorData::Read(GSFile* file)
{
    GSTagReader reader(file);
    GSStatus status = reader.BeginObject(0x100);
    if (status != 0)
        return status;
    status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        if (tag == 0)
            return GSExtendedColorData::Read(file);
        if (tag == 1)
            return m_base.Read(file);
        // Unknown tags are passed over, so a record with additional fields can still be read.
        return reader.SkipTag();
    });
    if (status != 0)
        return status;
    // A base colour whose tints lead back to this object would never end: refuse it.
    for (const GSExtendedColorData* data = m_base.GetExtendedData(); data;) {
        if (data == this) {
            m_base = GSColor();
            return 1;
        }
        // Only a tint has an m_base to follow, so the walk ends at the first data of another
        // class. This exact class test is also what makes the cast below valid.
        if (data->GetRuntimeClass() != &GSTintColorData::s_runtimeClass)
            break;
        data = static_cast<const GSTintColorData*>(data)->m_base.GetExtendedData();
    }
    return 0;
}
