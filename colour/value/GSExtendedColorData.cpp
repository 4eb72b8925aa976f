// The base of extended colour data: shared behaviour and the base part's archive form.

#include "colour/value/GSExtendedColorData.h"

#include "colour/value/GSColor.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSExtendedColorData, GSObject)

void GSExtendedColorData::ComputeColor(const GSColor& owner, GSColor& out) const
{
    // The owner's colour is copied whole, so a kind without an override is represented by the
    // colour that holds it.
    out = owner;
}

void GSExtendedColorData::ApplyMatrix(const GSDrawingMatrix&) {}

GSExtendedColorData* GSExtendedColorData::CreateReplacementFor(std::int32_t, const PIC*,
                                                               const GSTRect<float>&) const
{
    return nullptr;
}

std::int16_t GSExtendedColorData::PrepareForDrawing(std::int32_t, const GSColorTransformSet*, std::int16_t)
{
    return 0;
}

bool GSExtendedColorData::IsEqual(const GSExtendedColorData* other) const
{
    // The class check precedes the virtual call, so an override of IsEqualSameKind receives a
    // non-null object of its own runtime class and can cast it.
    return other && other->GetRuntimeClass() == GetRuntimeClass() && IsEqualSameKind(other);
}

std::int32_t GSExtendedColorData::ModifyColors(GSColor&, std::int32_t, void*, ColorCallback)
{
    return 0;
}

const GSColor* GSExtendedColorData::GetSpotColor(std::int32_t) const
{
    return nullptr;
}

std::int16_t GSExtendedColorData::GetPlateColor(std::int32_t, const GSString& plateName,
                                                std::int16_t knockOut, const GSColor&, GSColor& out) const
{
    // A plate name without text is left to the owner, and out stays untouched.
    if (!plateName.HasText())
        return 0;
    out.SetValues(GSColor::kGrey, 0.0f, knockOut ? 0.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    return 1;
}

void GSExtendedColorData::ResetFillReference()
{
    m_objectRelative = 0;
    m_objectBounds = GSTRect<float>();
}

GSStatus GSExtendedColorData::Write(GSFile* file)
{
    GSTagWriter writer(file);
    // A failed BeginObject short-circuits, so EndObject runs only on an opened object; either
    // failure is returned as 1.
    return writer.BeginObject(0x100) != 0 || writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSExtendedColorData::Read(GSFile* file)
{
    GSTagReader reader(file);
    GSStatus status = reader.BeginObject(0x100);
    if (status != 0)
        return status;
    // The fill reference is not archived, so an object that is read into again must drop its old
    // one. A failed BeginObject leaves it as it was.
    ResetFillReference();
    return reader.SkipFields();
}
