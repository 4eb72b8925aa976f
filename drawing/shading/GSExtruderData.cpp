/*
 * Copies, compares, saves and loads a set of extrusion parameters. Copying by constructor,
 * assignment or CopyTo ends in CopyValues, which carries the name as well as the numbers. Write
 * stores a field only when it differs from its default, so Read must put the defaults back before
 * it applies the tags it finds. Read then replaces non-finite floats, even after a failed field. A
 * new field has to be added to SetDefaults, CopyValues, IsEqualValues, Write and Read alike.
 */
#include "drawing/shading/GSExtruderData.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <cmath>
#include <utility>

GS_IMPLEMENT_RUNTIME_CLASS(GSExtruderData, GSBasicData)

namespace {

// The tolerance is absolute, whatever the size of the values: 0.5 and 0.500005 match, 0.5 and
// 0.50002 do not. A NaN matches nothing, not even another NaN.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f;
}

bool Near(const GSTPoint3<float>& a, const GSTPoint3<float>& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z);
}

// Stops at the first component that fails, so a failure can leave a partly written vector.
GSStatus WriteVector(GSFile* file, float x, float y, float z)
{
    return file->WriteFloat(x) != 0 || file->WriteFloat(y) != 0 || file->WriteFloat(z) != 0 ? 1 : 0;
}

// Components go straight into the caller's fields, so when y fails, x has already been replaced.
GSStatus ReadVector(GSFile* file, float& x, float& y, float& z)
{
    return file->ReadFloat(x) != 0 || file->ReadFloat(y) != 0 || file->ReadFloat(z) != 0 ? 1 : 0;
}

} // namespace

// The base starts out empty here; the name arrives through CopyValues.
GSExtruderData::GSExtruderData(const GSExtruderData& other) : GSBasicData()
{
    CopyValues(other);
}

GSExtruderData& GSExtruderData::operator=(const GSExtruderData& other)
{
    if (this != &other)
        CopyValues(other);
    return *this;
}

GSExtruderData::~GSExtruderData() = default;

// Takes the values from a fresh object, which keeps the member initialisers as their source. The
// name is left as it was.
void GSExtruderData::SetDefaults()
{
    const GSExtruderData defaults;
    unusedFlag = defaults.unusedFlag;
    lightCaps = defaults.lightCaps;
    projection = defaults.projection;
    lightStrength = defaults.lightStrength;
    lightGain = defaults.lightGain;
    depth = defaults.depth;
    viewer = defaults.viewer;
    lightVector = defaults.lightVector;
    rotationX = defaults.rotationX;
    rotationY = defaults.rotationY;
    rotationZ = defaults.rotationZ;
    flatness = defaults.flatness;
}

void GSExtruderData::CopyValues(const GSExtruderData& from)
{
    from.CopyNameTo(this);
    unusedFlag = from.unusedFlag;
    lightCaps = from.lightCaps;
    projection = from.projection;
    lightStrength = from.lightStrength;
    lightGain = from.lightGain;
    depth = from.depth;
    viewer = from.viewer;
    lightVector = from.lightVector;
    rotationX = from.rotationX;
    rotationY = from.rotationY;
    rotationZ = from.rotationZ;
    flatness = from.flatness;
}

GSStatus GSExtruderData::CopyTo(GSObject* other)
{
    // The classes must match exactly, since the cast below relies on it; an object of a derived
    // class is refused too.
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    static_cast<GSExtruderData*>(other)->CopyValues(*this);
    return 0;
}

bool GSExtruderData::IsEqualValues(const GSExtruderData& other) const
{
    return unusedFlag == other.unusedFlag && lightCaps == other.lightCaps && projection == other.projection &&
           Near(lightStrength, other.lightStrength) && Near(lightGain, other.lightGain) &&
           Near(depth, other.depth) && Near(viewer, other.viewer) && Near(lightVector, other.lightVector) &&
           Near(rotationX, other.rotationX) && Near(rotationY, other.rotationY) &&
           Near(rotationZ, other.rotationZ) && Near(flatness, other.flatness);
}

std::uint16_t GSExtruderData::IsEqual(const GSObject* other) const
{
    // The base comparison comes first, so the cast is reached only once it has accepted the other
    // object.
    return GSBasicData::IsEqual(other) && IsEqualValues(*static_cast<const GSExtruderData*>(other)) ? 1 : 0;
}

GSStatus GSExtruderData::Write(GSFile* file)
{
    GSTagWriter writer(file);
    // Wraps one field in its tag. The first failing step ends the chain, so after a failed body
    // the tag is not closed and Write gives up.
    auto tag = [&](std::int32_t t, auto&& body) -> bool {
        return writer.BeginTag(t) == 0 && body() == 0 && writer.EndTag() == 0;
    };
    if (writer.BeginObject(0x100) != 0 || !tag(11, [&] { return GSBasicData::Write(file); }))
        return 1;
    if (unusedFlag == 0 && !tag(1, [&] { return file->WriteUShort(static_cast<std::uint16_t>(unusedFlag)); }))
        return 1;
    // The field has 32 bits but the archive keeps 16, so only -32768 to 32767 survives a round
    // trip: 70000 would come back as 4464.
    if (projection != 1 && !tag(2, [&] { return file->WriteShort(static_cast<std::int16_t>(projection)); }))
        return 1;
    if (lightCaps != 1 && !tag(3, [&] { return file->WriteUShort(static_cast<std::uint16_t>(lightCaps)); }))
        return 1;
    // The literals in these tests must equal the member initialisers, because an omitted field is
    // read back as the initialiser. The gain is compared with tolerance, so 0.500005 is not stored
    // and returns as 0.5.
    if (!Near(lightGain, 0.5f) && !tag(10, [&] { return file->WriteFloat(lightGain); }))
        return 1;
    if (lightStrength != 1.0f && !tag(4, [&] { return file->WriteFloat(lightStrength); }))
        return 1;
    if (depth != 0.5f && !tag(5, [&] { return file->WriteFloat(depth); }))
        return 1;
    if ((rotationX != 0.0f || rotationY != 0.0f || rotationZ != 0.0f) &&
        !tag(6, [&] { return WriteVector(file, rotationX, rotationY, rotationZ); }))
        return 1;
    if (!(viewer == GSTPoint3<float>{0.0f, 0.0f, 3.0f}) &&
        !tag(7, [&] { return WriteVector(file, viewer.x, viewer.y, viewer.z); }))
        return 1;
    if (!(lightVector == GSTPoint3<float>{1.0f, 1.0f, 1.0f}) &&
        !tag(8, [&] { return WriteVector(file, lightVector.x, lightVector.y, lightVector.z); }))
        return 1;
    if (flatness != 0.25f && !tag(9, [&] { return file->WriteFloat(flatness); }))
        return 1;
    return writer.EndObject();
}

GSStatus GSExtruderData::Read(GSFile* file)
{
    // Needed when the object is reused: a field missing from the file would otherwise keep its
    // earlier value.
    SetDefaults();
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0: {
            // Older files: the name alone, set even when it was read only in part.
            GSString name;
            GSStatus status = name.Read(*file);
            SetName(name);
            return status;
        }
        case 1:
            return file->ReadShort(unusedFlag);
        case 2: {
            // Sign-extended: 0xFFFF is -1.
            std::int16_t value = 0;
            GSStatus status = file->ReadShort(value);
            projection = value;
            return status;
        }
        case 3:
            return file->ReadShort(lightCaps);
        case 4:
            return file->ReadFloat(lightStrength);
        case 5:
            return file->ReadFloat(depth);
        case 6:
            return ReadVector(file, rotationX, rotationY, rotationZ);
        case 7:
            return ReadVector(file, viewer.x, viewer.y, viewer.z);
        case 8:
            return ReadVector(file, lightVector.x, lightVector.y, lightVector.z);
        case 9:
            return file->ReadFloat(flatness);
        case 10:
            return file->ReadFloat(lightGain);
        case 11:
            return GSBasicData::Read(file);
        default:
            // Unknown tags are stepped over, so the fields after them can still be read.
            return reader.SkipTag();
        }
    });
    // A damaged file may hold values that are not numbers: they would make every point of the
    // body undefined, so they fall back to the defaults.
    const GSExtruderData defaults;
    // Each pair holds a pointer, so the assignment reaches the member although the pair itself is
    // a copy. The rotation angles are replaced one by one.
    for (auto [field, fallback] :
         {std::pair{&lightStrength, defaults.lightStrength}, std::pair{&lightGain, defaults.lightGain},
          std::pair{&depth, defaults.depth}, std::pair{&rotationX, 0.0f}, std::pair{&rotationY, 0.0f},
          std::pair{&rotationZ, 0.0f}, std::pair{&flatness, defaults.flatness}}) {
        if (!std::isfinite(*field))
            *field = fallback;
    }
    // One bad component resets the whole vector: a viewer of (NaN, 0, 5) becomes (0, 0, 3), not
    // (0, 0, 5).
    if (!std::isfinite(viewer.x) || !std::isfinite(viewer.y) || !std::isfinite(viewer.z))
        viewer = defaults.viewer;
    if (!std::isfinite(lightVector.x) || !std::isfinite(lightVector.y) || !std::isfinite(lightVector.z))
        lightVector = defaults.lightVector;
    // The repair does not hide a failure; the caller still gets the status of the field reading.
    return status;
}
