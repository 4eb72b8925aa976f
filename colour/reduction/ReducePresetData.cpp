// The colour reduction record: defaults, copies, comparison and archive form.

#include "colour/reduction/ReducePresetData.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <algorithm>
#include <new>

// Keeps the parameters of a colour reduction together with its palette, and copies, compares and
// archives them. Copy constructor, assignment and CopyTo all end in CopyValues, so a new field has
// to be added there, and in IsEqual, Read and Write as well. ColorCount and the length of Palette
// are separate: the vector may be longer than the count, and loops over it are bounded by the
// count. SetColorCount has to come before SetColors, which copies only as many entries as the
// count allows.
GS_IMPLEMENT_RUNTIME_CLASS(ReducePresetData, GSObject)

ReducePresetData::ReducePresetData() : Palette(256, GSColor::White), AlphaReduceColor(GSColor::White) {}

// Palette starts empty to match the count of 0, so SetColors does nothing on such a record until
// SetColorCount has made room.
ReducePresetData::ReducePresetData(const GSColor& replacement)
    : ColorCount(0), AlphaReduceMethod(0), AlphaReduceColor(replacement)
{
}

ReducePresetData::ReducePresetData(const ReducePresetData& other) : GSObject(other)
{
    other.CopyValues(*this);
}

ReducePresetData& ReducePresetData::operator=(const ReducePresetData& other)
{
    other.CopyValues(*this);
    return *this;
}

ReducePresetData::~ReducePresetData() = default;

GSStatus ReducePresetData::SetColorCount(std::int32_t n)
{
    // Only growth touches the vector. Going from 256 to 300 appends 44 entries, while going down
    // to 16 leaves all 256 in place and lowers just the count. Zero and negative counts are stored
    // without any allocation.
    if (n > 0 && static_cast<std::size_t>(n) > Palette.size()) {
        try {
            Palette.resize(static_cast<std::size_t>(n), GSColor::RGBBlack);
        } catch (const std::bad_alloc&) {
            return 1;
        }
    }
    // Set last, so that a failed allocation leaves the old count next to the old palette.
    ColorCount = n;
    return 0;
}

void ReducePresetData::SetColors(const GSColor* colours)
{
    // A count of zero or less gives 0 and the array is not touched; otherwise the caller's array
    // must hold at least n colours.
    std::size_t n = ColorCount > 0 ? std::min(static_cast<std::size_t>(ColorCount), Palette.size()) : 0;
    for (std::size_t i = 0; i < n; ++i)
        Palette[i] = colours[i];
}

void ReducePresetData::CopyValues(ReducePresetData& target) const
{
    // Copying a record onto itself ends here, which also covers self-assignment through operator=.
    if (&target == this)
        return;
    target.Name = Name;
    target.ColorCount = ColorCount;
    target.ReduceMethod = ReduceMethod;
    target.ReducePaletteType = ReducePaletteType;
    target.PaletteColorSpace = PaletteColorSpace;
    target.AllLayers = AllLayers;
    target.AlphaReduceMethod = AlphaReduceMethod;
    target.AlphaReduceColor = AlphaReduceColor;
    target.Palette = Palette;
}

GSStatus ReducePresetData::CopyTo(GSObject* other)
{
    // The class must match exactly; an object of a derived class is turned down as well. This test
    // is what allows the cast below.
    if (!other || other->GetRuntimeClass() != &s_runtimeClass)
        return 1;
    CopyValues(*static_cast<ReducePresetData*>(other));
    return 0;
}

bool ReducePresetData::IsEqual(const ReducePresetData& other) const
{
    if (ColorCount != other.ColorCount || ReduceMethod != other.ReduceMethod ||
        ReducePaletteType != other.ReducePaletteType || PaletteColorSpace != other.PaletteColorSpace ||
        AllLayers != other.AllLayers || AlphaReduceMethod != other.AlphaReduceMethod ||
        !AlphaReduceColor.IsEqual(other.AlphaReduceColor, true))
        return false;
    // For other palette types the stored entries do not count, so two records with different
    // palettes can still be equal.
    if (ReducePaletteType != 3 || ColorCount <= 0)
        return true;
    std::size_t n = static_cast<std::size_t>(ColorCount);
    // With a palette shorter than the count only the lengths are compared, which keeps the loop
    // below from indexing past the end of either vector.
    if (Palette.size() < n || other.Palette.size() < n)
        return Palette.size() == other.Palette.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!Palette[i].IsEqual(other.Palette[i], true))
            return false;
    return true;
}

GSStatus ReducePresetData::Read(GSFile* file)
{
    GSTagReader reader(file);
    std::uint16_t version = 0;
    // The version found in the file is kept because the layout of tag 4 depends on it.
    if (GSStatus status = reader.BeginObject(0x102, &version); status != 0)
        return status;
    // Values for records that lack tags 3 and 1. The other fields have no such reset and keep what
    // they held before the call when their tag is missing.
    ReducePaletteType = 2;
    ColorCount = 0;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus status = 0;
        switch (tag) {
        case 0:
            status = Name.Read(*file);
            break;
        case 1: {
            std::int32_t count = 0;
            status = file->ReadLong(count);
            if (status != 0)
                break;
            // A count beyond every meaningful one is damaged data, not a request for memory.
            if (count > kLargestColorCount)
                return 1;
            // Entries are created here so that tag 5 has something to read into; a negative or
            // zero count allocates nothing and is stored as it stands.
            if (count > 0) {
                try {
                    Palette.assign(static_cast<std::size_t>(count), GSColor::RGBBlack);
                } catch (const std::bad_alloc&) {
                    return 1;
                }
            }
            ColorCount = count;
            break;
        }
        case 2:
            status = file->ReadUShort(ReduceMethod);
            break;
        case 3:
            status = file->ReadUShort(ReducePaletteType);
            break;
        case 4:
            // Version 0x100 holds two 16-bit values under this tag. The first is read only to get
            // past it, the second is the layer switch.
            if (version == 0x100) {
                std::uint16_t first = 0;
                status = file->ReadUShort(first);
                if (status == 0)
                    status = file->ReadUShort(AllLayers);
            } else {
                status = file->ReadUShort(AllLayers);
            }
            break;
        case 5: {
            // Relies on tag 1 having come earlier in the record: without it the count is still 0
            // and no colour is read.
            std::size_t n =
                ColorCount > 0 ? std::min(static_cast<std::size_t>(ColorCount), Palette.size()) : 0;
            for (std::size_t i = 0; i < n && status == 0; ++i)
                status = Palette[i].Read(file);
            break;
        }
        case 6:
            status = file->ReadShort(AlphaReduceMethod);
            break;
        case 7:
            status = AlphaReduceColor.Read(file);
            break;
        case 8: {
            // The field has 32 bits but its stored form 16, so the value goes through a 16-bit
            // variable and is taken over only after a successful read.
            std::int16_t space = 0;
            status = file->ReadShort(space);
            if (status == 0)
                PaletteColorSpace = space;
            break;
        }
        default:
            status = reader.SkipTag();
            break;
        }
        return status;
    });
}

GSStatus ReducePresetData::Write(GSFile* file)
{
    GSTagWriter writer(file);
    if (writer.BeginObjectLong(0x102) != 0)
        return 1;
    if (writer.BeginTag(0) || Name.Write(*file) || writer.EndTag())
        return 1;
    // The count has to precede the palette of tag 5, because Read sizes the vector from it.
    if (writer.BeginTag(1) || file->WriteLong(ColorCount) || writer.EndTag())
        return 1;
    if (writer.BeginTag(2) || file->WriteUShort(ReduceMethod) || writer.EndTag())
        return 1;
    if (writer.BeginTag(3) || file->WriteUShort(ReducePaletteType) || writer.EndTag())
        return 1;
    if (writer.BeginTag(4) || file->WriteUShort(AllLayers) || writer.EndTag())
        return 1;
    // Other palette types, and custom palettes of more than 256 colours, store the count alone. A
    // custom palette with a count of 0 still gets the tag, with nothing in it.
    if (ReducePaletteType == 3 && ColorCount <= 256) {
        if (writer.BeginTag(5))
            return 1;
        std::size_t n = ColorCount > 0 ? std::min(static_cast<std::size_t>(ColorCount), Palette.size()) : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (Palette[i].Write(file))
                return 1;
        if (writer.EndTag())
            return 1;
    }
    if (writer.BeginTag(6) || file->WriteShort(AlphaReduceMethod) || writer.EndTag())
        return 1;
    if (writer.BeginTag(7) || AlphaReduceColor.Write(file) || writer.EndTag())
        return 1;
    if (writer.BeginTag(8) || file->WriteShortValue(PaletteColorSpace) || writer.EndTag())
        return 1;
    // Any failure status is reduced to 1, as in the returns above.
    return writer.EndObject() != 0 ? 1 : 0;
}
