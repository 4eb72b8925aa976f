// The archive records of mesh curve entries, entry lists and meshes.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSDynaArrayArchive.h"
#include "foundation/file/GSFile.h"

#include <cmath>

namespace {

// Two floats of a point: a value that is not a number or lies beyond the 32-bit integer range
// reads as 0.
GSStatus ReadFloatPoint(GSFile* file, float& x, float& y)
{
    if (file->ReadFloat(x) != 0 || file->ReadFloat(y) != 0)
        return 1;
    for (float* v : {&x, &y})
        if (!(*v >= -2147483648.0f && *v <= 2147483647.0f))
            *v = 0.0f;
    return 0;
}

// A mesh curve is one open subpath: a move-to first and no other. (The path reader already
// refuses broken cubics.) A second subpath would make the curve's segments and its fractions
// disagree.
bool IsMeshCurveShape(const GSDrawingPath<float>& curve)
{
    for (std::int64_t i = 1; i < curve.Count(); ++i)
        if (curve.TypeAt(i) == VPTMoveTo)
            return false;
    return true;
}

} // namespace

// An entry list is an array form of entry objects; its older bulk form (raw in-memory records)
// cannot describe entries and is refused.
template <> struct GSDictionaryArrayElement<GSBezierMeshEntry>
{
    // The smallest entry object: a version byte and the end mark of the compact encoding.
    static constexpr std::int64_t kMinBytes = 2;
    static constexpr bool kBulk = false;
    static GSStatus Write(GSFile& file, const GSBezierMeshEntry& value) { return value.Write(&file); }
    static GSStatus Read(GSFile& file, GSBezierMeshEntry& value) { return value.Read(&file); }
};

GSStatus GSBezierMeshEntry::Write(GSFile* file) const
{
    GSTagWriter writer(file);
    return writer.BeginObject(0x100) || writer.BeginTag(1) || curve.Write(file) || writer.EndTag() ||
                   writer.BeginTag(2) || file->WriteFloat(length) || writer.EndTag() || writer.BeginTag(3) ||
                   segmentFractions.Write(*file, false) || writer.EndTag() || writer.EndObject()
               ? 1
               : 0;
}

GSStatus GSBezierMeshEntry::Read(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 1:
            if (curve.Read(file) != 0)
                return 1;
            if (!IsMeshCurveShape(curve)) {
                curve.Clear();
                return 1;
            }
            return reader.SkipTag();
        case 2:
            if (file->ReadFloat(length) != 0)
                return 1;
            // A length that is not a number is computed again.
            if (!(length >= 0.0f))
                length = -1.0f;
            return reader.SkipTag();
        case 3:
            return segmentFractions.Read(*file, true) || reader.SkipTag() ? 1 : 0;
        default:
            return reader.SkipTag();
        }
    });
}

GSStatus GSBezierMesh::Write(GSFile* file)
{
    GSTagWriter writer(file);
    return writer.BeginObject(0x100) || writer.BeginTag(1) || file->WriteFloat(rect.x) ||
                   file->WriteFloat(rect.y) || file->WriteFloat(rect.width) ||
                   file->WriteFloat(rect.height) || file->WriteSignedByte(shadeFromRect) || writer.EndTag() ||
                   writer.BeginTag(2) || rowCurves.Write(*file, false) || columnCurves.Write(*file, false) ||
                   writer.EndTag() || writer.BeginTag(3) || rowPositions.Write(*file, false) ||
                   columnPositions.Write(*file, false) || writer.EndTag() || writer.EndObject()
               ? 1
               : 0;
}

GSStatus GSBezierMesh::Read(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    InvalidateCaches();
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 1: {
            float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
            if (ReadFloatPoint(file, x, y) != 0 || file->ReadFloat(width) != 0 ||
                file->ReadFloat(height) != 0 || file->ReadSignedByte(shadeFromRect) != 0)
                return 1;
            // A rectangle that is not finite is no rectangle.
            if (!std::isfinite(width) || !std::isfinite(height))
                width = height = 0.0f;
            rect = {x, y, width, height};
            // No mesh has a rectangle of negative size: the record is damaged and refused.
            if (width < 0.0f || height < 0.0f) {
                rect.width = rect.height = 0.0f;
                return 1;
            }
            return reader.SkipTag();
        }
        case 2:
            return rowCurves.Read(*file, true) || columnCurves.Read(*file, true) || reader.SkipTag() ? 1 : 0;
        case 3:
            return rowPositions.Read(*file, true) || columnPositions.Read(*file, true) || reader.SkipTag()
                       ? 1
                       : 0;
        default:
            return reader.SkipTag();
        }
    });
    // Every curve's lengths are computed again from its points: stored ones may be damaged.
    for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves})
        for (std::int64_t i = 0; i < list->Count(); ++i)
            list->ElementAt(i).length = -1.0f;
    gridValid = IsGridValid(rowCurves, columnCurves);
    InvalidateCaches();
    if (status != 0)
        return status;
    // A mesh whose curves and positions do not fit together has no cells; it is refused (what
    // was read stays). An empty mesh, as a new one is written, reads back as it was.
    const bool empty =
        RowCount() == 0 && ColumnCount() == 0 && rowPositions.Count() == 0 && columnPositions.Count() == 0;
    return empty || HasUsableStructure() ? 0 : 1;
}
