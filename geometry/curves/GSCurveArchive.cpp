// The archive form of tone curves: GSCurve's own tagged form, and the registered forms through
// which the records that hold curves write and read them.

#include "geometry/curves/GSCurveArchive.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "geometry/curves/GSCurve.h"

#include <atomic>

// ==== GSCurve's own form ==============================================================================

namespace {

// Stores a tone curve as a versioned object of numbered tags and reads it back, also accepting an
// untagged older layout. GSCurve::Write emits the name, the type, and then either the table or the
// points with the circular flag; GSCurve::Read tells the two layouts apart by the header and fills
// the same members. Callers that hold curves go through WriteCurveArchive and ReadCurveArchive,
// which call whatever pair of functions sits in two atomic pointers. Those pointers start at the
// curve's own form, and SetCurveArchiveForms swaps them. In the curve's own form and its wrappers
// a status of 0 means success.
constexpr std::int32_t kCurveVersion = 0x101;
constexpr std::int64_t kTableBytes = 256;
// The fewest bytes of one stored point: x and y as floats of at least 4 bytes.
constexpr std::int64_t kPointBytes = 8;

} // namespace

// The conditions are chained so that the first failing call stops the rest and returns 1, which
// leaves a partly written object in the file. A curve of type CurveNone stores its type and, if it
// has text, its name, but no table and no points.
GSStatus GSCurve::Write(GSFile& file) const
{
    GSTagWriter writer(&file);
    if (writer.BeginObject(kCurveVersion) != 0)
        return 1;
    if (m_name.HasText() && (writer.BeginTag(3) != 0 || m_name.Write(file) != 0 || writer.EndTag() != 0))
        return 1;
    if (writer.BeginTag(0) != 0 || file.WriteShortValue(m_type) != 0 || writer.EndTag() != 0)
        return 1;
    if (m_type == CurveTable) {
        // A table curve without its table stores the identity table.
        std::uint8_t identity[kTableBytes];
        for (std::int32_t i = 0; i < kTableBytes; ++i)
            identity[i] = static_cast<std::uint8_t>(i);
        const std::uint8_t* table = m_table ? m_table : identity;
        if (writer.BeginTag(2) != 0 || file.WriteBytes(table, kTableBytes) != 0 || writer.EndTag() != 0)
            return 1;
    } else if (m_type != CurveNone) {
        // The count goes ahead of the coordinates because Read needs it to know how many pairs
        // follow within the tag.
        if (writer.BeginTag(1) != 0 || file.WriteShortValue(CountPoints()) != 0)
            return 1;
        for (const Point& p : m_points)
            if (file.WriteFloat(p.x) != 0 || file.WriteFloat(p.y) != 0)
                return 1;
        if (writer.EndTag() != 0 || writer.BeginTag(4) != 0 || file.WriteSignedByte(m_circular) != 0 ||
            writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject();
}

// Only the points are cleared beforehand. In the tagged form a member whose tag is absent keeps
// the value it had, so the result depends on the curve passed in.
GSStatus GSCurve::Read(GSFile& file)
{
    // Remembered so that the flat branch can go back and read again the bytes that BeginObject
    // consumed.
    const std::int64_t start = file.Tell();
    m_points.Truncate(0);
    GSTagReader reader(&file);
    std::uint16_t version = 0;
    const GSStatus header = reader.BeginObject(kCurveVersion, &version);
    const std::int64_t headerBytes = file.Tell() - start;
    GSStatus status = 0;
    // Write stores version 0x101, whereas the flat layout opens with the curve type. A first value
    // below 0x100, or a header longer than two bytes, therefore selects the flat layout.
    if (version >= 0x100 && headerBytes <= 2) {
        status = header != 0 ? 1 : reader.ReadFields([&](std::int32_t tag) -> GSStatus {
            switch (tag) {
            case 0: {
                std::int16_t type = 0;
                if (file.ReadShort(type) != 0)
                    return 1;
                m_type = type;
                break;
            }
            case 1: {
                std::uint16_t count = 0;
                if (file.ReadUShort(count) != 0)
                    return 1;
                // Damaged data cannot announce more points than the field holds.
                if (reader.GetLength() >= 0 && count * kPointBytes > reader.GetLength())
                    return 1;
                for (std::int32_t i = 0; i < count; ++i) {
                    Point p;
                    if (file.ReadFloat(p.x) != 0 || file.ReadFloat(p.y) != 0 || m_points.Append(p) != 0)
                        return 1;
                }
                break;
            }
            case 2: {
                std::uint8_t* table = GetTable();
                if (!table || file.ReadBytes(table, kTableBytes) != 0)
                    return 1;
                break;
            }
            case 3:
                if (m_name.Read(file) != 0)
                    return 1;
                break;
            case 4: {
                std::int16_t circular = 0;
                if (file.ReadSignedByte(circular) != 0)
                    return 1;
                m_circular = circular;
                break;
            }
            default:
                break;
            }
            // Reached by known and unknown tags alike, so a tag number without a case here does
            // not make the read fail.
            return reader.SkipTag();
        });
    } else {
        // The older flat layout: type, table, point count and points, no tags.
        std::int16_t type = 0;
        std::uint16_t count = 0;
        std::uint8_t* table = GetTable();
        // The order of the chain is the byte order of the layout: a 2-byte type, the 256 table
        // bytes, then the count. The type stays in a local until the whole chain succeeds, while
        // the table is filled in place.
        status = file.Seek(start, 0) != 0 || file.ReadShort(type) != 0 || !table ||
                         file.ReadBytes(table, kTableBytes) != 0 || file.ReadUShort(count) != 0
                     ? 1
                     : 0;
        if (status == 0) {
            m_type = type;
            for (std::int32_t i = 0; i < count && status == 0; ++i) {
                Point p;
                status =
                    file.ReadFloat(p.x) != 0 || file.ReadFloat(p.y) != 0 || m_points.Append(p) != 0 ? 1 : 0;
            }
            // Unlike the tagged form, where a curve may lack points, a flat record with none
            // counts as a failure.
            if (count == 0)
                status = 1;
        }
    }
    // Runs after failures too, so a curve without points leaves here with the default ones
    // whatever the status says.
    if (CountPoints() == 0)
        SetDefaultPoints();
    return status;
}

// ==== the registered forms ===========================================================================

namespace {

GSStatus WriteOwnForm(const GSCurve& curve, GSFile* file)
{
    return file ? curve.Write(*file) : 1;
}

GSStatus ReadOwnForm(GSCurve& curve, GSFile* file)
{
    return file ? curve.Read(*file) : 1;
}

// The curve's own form is registered from the start, before any code runs, as the runtime class
// records of the archived classes are.
std::atomic<GSCurveArchiveWriter> g_writer{&WriteOwnForm};
std::atomic<GSCurveArchiveReader> g_reader{&ReadOwnForm};

} // namespace

// Each half falls back on its own: a null writer beside a custom reader restores the curve's own
// writer and keeps the custom reader.
void SetCurveArchiveForms(GSCurveArchiveWriter writer, GSCurveArchiveReader reader)
{
    g_writer.store(writer ? writer : &WriteOwnForm);
    g_reader.store(reader ? reader : &ReadOwnForm);
}

bool HasCurveArchiveForms()
{
    return g_writer.load() != nullptr && g_reader.load() != nullptr;
}

GSStatus WriteCurveArchive(const GSCurve& curve, GSFile* file)
{
    // A null file is passed on to the registered function; the curve's own form answers it with 1.
    return g_writer.load()(curve, file);
}

GSStatus ReadCurveArchive(GSCurve& curve, GSFile* file)
{
    return g_reader.load()(curve, file);
}
