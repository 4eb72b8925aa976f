/*
 * Keeps an ordered list of colours, each paired with a curve, and reduces it to a set in which no
 * spot ink or process plate is claimed twice. Normalise removes or reorders conflicting entries,
 * and ExpandProcessColours replaces process colours by one tint per plate. Both edit the list in
 * place, so the position of an entry can change. The rest compares, copies and archives the list,
 * with the colour and the curve of each entry in separate tagged fields.
 */
#include "drawing/style/GSColorWithCurveData.h"

#include "drawing/style/GSListArchive.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "geometry/curves/GSCurveArchive.h"

#include <utility>
#include <vector>

GS_IMPLEMENT_RUNTIME_CLASS(GSColorWithCurveData, GSBasicData)

namespace {

std::int32_t MakeOpaque(GSColor& colour, std::int32_t, void*)
{
    colour.SetAlpha(1.0f);
    return 0;
}

// A colour painted by its extended data keeps that data with every contained colour opaque when
// it is a gradient, and loses it otherwise; a colour without such data becomes opaque.
void MakePlain(GSColor& colour)
{
    if (colour.GetExtendedData() && colour.HasIndependentComponents()) {
        if (colour.IsGradient())
            (void)colour.ForEachContainedColor(0, nullptr, MakeOpaque);
        else
            colour.SetExtendedData(nullptr);
        return;
    }
    colour.SetAlpha(1.0f);
}

// The name of a colour's spot ink, or null when it is none.
const GSString* SpotName(const GSColor& colour)
{
    const GSColor* spot = colour.GetContainedColor(0);
    return spot ? &spot->GetName() : nullptr;
}

bool Contains(const std::vector<GSString>& names, const GSString& name)
{
    for (const GSString& n : names)
        if (n.Compare(name) == 0)
            return true;
    return false;
}

} // namespace

// The base is built afresh and the assignment does the copying, so both ways of copying share one
// path.
GSColorWithCurveData::GSColorWithCurveData(const GSColorWithCurveData& other) : GSBasicData()
{
    *this = other;
}

GSColorWithCurveData& GSColorWithCurveData::operator=(const GSColorWithCurveData& other)
{
    other.CopyNameTo(this);
    // Truncating would empty the source too if an object were assigned to itself. When the storage
    // cannot grow, the target is left with the new name and no entries.
    if (this != &other) {
        entries.Truncate(0);
        if (entries.Reserve(other.entries.Count()) != 0)
            return *this;
        for (const Entry& entry : other.entries) {
            Entry copy;
            copy.colour = entry.colour;
            copy.curve.Assign(entry.curve);
            (void)entries.Append(copy);
        }
    }
    return *this;
}

GSColorWithCurveData::~GSColorWithCurveData() = default;

GSStatus GSColorWithCurveData::CopyTo(GSObject* other)
{
    auto* target = dynamic_cast<GSColorWithCurveData*>(other);
    // The classes must match exactly; a target of a derived class is refused with 1.
    if (!target || target->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    *target = *this;
    return 0;
}

std::uint16_t GSColorWithCurveData::IsEqual(const GSObject* other) const
{
    if (!GSBasicData::IsEqual(other))
        return 0;
    // The cast relies on the base comparison having turned away null and objects of another class.
    return HasEqualEntries(*static_cast<const GSColorWithCurveData*>(other)) ? 1 : 0;
}

// Entries are compared place by place, so the same colours in another order count as different.
std::int16_t GSColorWithCurveData::HasEqualEntries(const GSColorWithCurveData& other) const
{
    if (entries.Count() != other.entries.Count())
        return 0;
    for (std::int64_t i = 0; i < entries.Count(); ++i) {
        if (!entries[i].colour.IsEqual(other.entries[i].colour, true) ||
            !entries[i].curve.IsEqual(other.entries[i].curve))
            return 0;
    }
    return 1;
}

// Walks the list once, keeping an entry only if it does not clash with those kept before it, so
// earlier entries win. The result is 1 when the walk removed something.
std::int16_t GSColorWithCurveData::Normalise(std::int32_t flags)
{
    if (entries.Count() == 0)
        return 0;
    // A gradient in first place stands alone unless kCheckAll is given; the other entries are
    // dropped without being examined.
    if (entries[0].colour.IsGradient() && entries.Count() >= 2 && !(flags & kCheckAll)) {
        entries.Truncate(1);
        MakePlain(entries[0].colour);
        return 0;
    }
    std::vector<GSString> spotNames;
    std::uint32_t usedPlates = 0;
    bool otherProcess = false;
    std::int64_t latestSpot = -1;
    bool removed = false;
    std::int64_t i = 0;
    while (i < entries.Count()) {
        GSColor& colour = entries[i].colour;
        bool reject = false;
        if (!colour.IsVisible()) {
            reject = !(flags & kKeepInvisible);
        } else if (i > 0 && colour.GetExtendedData() && colour.HasIndependentComponents() &&
                   !(flags & kCheckAll)) {
            reject = true;
        } else if (const GSString* name = SpotName(colour)) {
            if (Contains(spotNames, *name)) {
                reject = true;
            } else {
                // The name is stored as a copy, since the pointer leads into an entry that may
                // later move or be removed.
                spotNames.push_back(*name);
                latestSpot = i;
            }
        } else if (colour.GetEffectiveMode() != kPicTypeCMYK && entries.Count() > 1) {
            // One process colour of another mode may stay, and only while no plates are taken.
            // From then on otherProcess keeps every further process colour out.
            if (!otherProcess && usedPlates == 0)
                otherProcess = true;
            else
                reject = true;
        } else {
            const std::uint32_t plates = colour.UsedProcessPlates();
            // Plates are bits: after a colour using plates 0 and 1 (mask 3), one using plate 1
            // (mask 2) is rejected, while one using plate 2 (mask 4) stays and makes the mask 7.
            // The count is the current one, so a colour without plates survives if it is the last
            // left.
            if ((entries.Count() > 1 && plates == 0) || (plates & usedPlates) != 0 || otherProcess) {
                reject = true;
            } else {
                usedPlates |= plates;
                // This has to come before the move below, after which the reference no longer
                // stands for this entry.
                MakePlain(colour);
                if ((flags & kProcessBeforeSpots) && latestSpot >= 0) {
                    // Up to the latest spot colour's place, which moves one down.
                    Entry moved = entries[i];
                    entries.RemoveAt(i);
                    (void)entries.InsertAt(latestSpot, moved);
                    // With a spot at 0 and process colours at 1 and 2, the first goes to 0 and the
                    // spot to 1, then the second goes to 1 and the spot to 2. The process colours
                    // keep their order, and index i still passes over entries already examined.
                    ++latestSpot;
                }
            }
        }
        if (reject) {
            entries.RemoveAt(i);
            removed = true;
            // The next entry has slid into place i, so the index stays.
            continue;
        }
        ++i;
    }
    return removed ? 1 : 0;
}

// Replaces each colour without a spot ink by tints of the plates it uses, each with that colour's
// curve. A plate is added once, and because the walk starts at the end, the last colour using it
// supplies the tint and the curve. A colour that uses no plates simply disappears.
void GSColorWithCurveData::ExpandProcessColours()
{
    std::vector<GSString> plateNames;
    // Going downwards, the insertions at i + 1 and the removal at i leave the positions still to
    // be visited unchanged.
    for (std::int64_t i = entries.Count() - 1; i >= 0; --i) {
        if (SpotName(entries[i].colour))
            continue;
        // A copy is taken because the insertions below may move the entries.
        const GSColor ink = entries[i].colour;
        const std::uint32_t plates = ink.UsedProcessPlates();
        for (int plate = 0; plate < 4; ++plate) {
            if (!(plates & (1u << plate)))
                continue;
            GSColor tint;
            if (ink.ChannelTint(plate, tint) != 0)
                continue;
            const GSString* name = SpotName(tint);
            const GSString plateName = name ? *name : tint.GetName();
            if (Contains(plateNames, plateName))
                continue;
            plateNames.push_back(plateName);
            Entry entry;
            entry.colour = tint;
            entry.curve.Assign(entries[i].curve);
            (void)entries.InsertAt(i + 1, entry);
        }
        entries.RemoveAt(i);
    }
}

std::int64_t GSColorWithCurveData::FirstVisibleIndex() const
{
    for (std::int64_t i = 0; i < entries.Count(); ++i)
        if (entries[i].colour.IsVisible())
            return i;
    return -1;
}

std::int64_t GSColorWithCurveData::CountVisible() const
{
    std::int64_t n = 0;
    for (const Entry& entry : entries)
        n += entry.colour.IsVisible() ? 1 : 0;
    return n;
}

// Several visible colours count as CMYK, a single one gives its own mode, and none gives RGB.
std::int32_t GSColorWithCurveData::GetColorMode() const
{
    const std::int64_t visible = CountVisible();
    if (visible > 1)
        return kPicTypeCMYK;
    if (visible == 1)
        return entries[FirstVisibleIndex()].colour.GetEffectiveMode();
    return kPicTypeRGB;
}

// ==== archive ==========================================================================================

GSStatus GSColorWithCurveData::Write(GSFile* file)
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || GSBasicData::Write(file) != 0 ||
        writer.EndTag() != 0)
        return 1;
    // The base data goes under tag 0 and the entries under tag 1; Read tells them apart by these
    // numbers, so they must stay as they are.
    if (writer.BeginTag(1) != 0 || WriteEntries(file, false) != 0 || writer.EndTag() != 0)
        return 1;
    return writer.EndObject();
}

GSStatus GSColorWithCurveData::Read(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0:
            return GSBasicData::Read(file);
        case 1:
            return ReadEntries(file);
        default:
            // Unknown tags are skipped, so an object with additional fields can still be read.
            return reader.SkipTag();
        }
    });
}

GSStatus GSColorWithCurveData::WriteEntries(GSFile* file, bool ownArchive) const
{
    return WriteCountedList(file, ownArchive, entries.Count(), [&](std::int64_t i) -> GSStatus {
        const Entry& entry = entries[i];
        GSTagWriter writer(file);
        if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || entry.colour.Write(file) != 0 ||
            writer.EndTag() != 0)
            return 1;
        // An identity curve is not written; ReadEntries resets the curve before reading the
        // fields, so an absent tag 2 leaves it in that reset state.
        if (!entry.curve.IsIdentity() &&
            (writer.BeginTag(2) != 0 || WriteCurveArchive(entry.curve, file) != 0 || writer.EndTag() != 0))
            return 1;
        return writer.EndObject();
    });
}

GSStatus GSColorWithCurveData::ReadEntries(GSFile* file)
{
    entries.Truncate(0);
    return ReadCountedList(file, false, [&](std::int64_t count) -> GSStatus {
        // The full count is set up first and the entries are then read in place, so a failure part
        // way has to cut the list back.
        if (entries.Reserve(count) != 0 || entries.SetCount(count) != 0)
            return 1;
        for (std::int64_t i = 0; i < count; ++i) {
            Entry& entry = entries[i];
            GSTagReader reader(file);
            entry.curve.Reset();
            GSStatus read =
                reader.BeginObject(0x100) != 0 ? 1 : reader.ReadFields([&](std::int32_t field) -> GSStatus {
                    if (field == 1)
                        return entry.colour.Read(file);
                    // When the curve forms are not available the field is skipped like an unknown
                    // one, and the colour is still read.
                    if (field == 2 && HasCurveArchiveForms())
                        return ReadCurveArchive(entry.curve, file);
                    return reader.SkipTag();
                });
            // The entries read so far stay; the one that failed and those behind it go.
            if (read != 0) {
                entries.Truncate(i);
                return 1;
            }
        }
        return 0;
    });
}

// Gives out one shared empty record, created on the first call. The reference retained here is
// never released, so the record remains valid until the program ends.
const GSColorWithCurveData& EmptyColorWithCurveData()
{
    static const GSColorWithCurveData* empty = [] {
        auto* record = new GSColorWithCurveData();
        record->Retain();
        return record;
    }();
    return *empty;
}
