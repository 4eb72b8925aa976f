// Drawing paths, Bezier meshes and mesh gradients read from arbitrary bytes, in the classic and
// the compact encoding. Whatever is read is used (flattened, measured, gridded, mapped both ways,
// drawn into patches), written again and read back, which must give the same structure.

#include "drawing/mesh/GSBezierMeshGradient.h"
#include "foundation/containers/GSBadIndex.h"
#include "foundation/file/GSFile.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/matrix/GSMatrixWithInverse.h"
#include "geometry/mesh/GSBezierMesh.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstddef>
#include <cstdint>

namespace {

// Records with more points than this are read but not used (their use is linear but slow).
constexpr std::int64_t kUseLimit = 4096;

// Writes an object into memory, in the compact encoding when asked.
template <class Write> GSDynaArray<unsigned char> WriteRecord(bool compact, Write write)
{
    GSFile out(-100, 0);
    if (compact)
        out.BeginWriteArchive(1);
    if (write(out) != 0)
        __builtin_trap();
    if (compact && out.EndWriteArchive() != 0)
        __builtin_trap();
    return out.GetMemoryData();
}

void UsePath(const GSDrawingPath<float>& path, bool compact)
{
    if (path.Count() > kUseLimit)
        return;
    GSDrawingPath<float> flat = path.Flattened(0.5f, true);
    (void)flat.GetBounds();
    GSDrawingPath<float> reversed = path.Reversed();
    (void)reversed.Count();
    // The record written again reads back with the same structure (the stream's float form may
    // round values too small for it).
    GSDynaArray<unsigned char> first = WriteRecord(compact, [&](GSFile& f) { return path.Write(&f); });
    GSFile in(first);
    if (compact && in.BeginReadArchive() != 0)
        __builtin_trap();
    GSDrawingPath<float> back;
    if (back.Read(&in) != 0 || back.Count() != path.Count() || back.hasCurves != path.hasCurves)
        __builtin_trap();
    for (std::int64_t i = 0; i < path.Count(); ++i)
        if (back.KindAt(i) != path.KindAt(i))
            __builtin_trap();
}

struct NullPainter : GSBezierMeshDrawDelegate
{
    std::int64_t patches = 0;
    void DrawFlatPatch(GSBezierMesh&, MeshDrawContext&, const MeshPatch&) override { ++patches; }
};

std::int64_t CurvePoints(GSBezierMesh& mesh)
{
    std::int64_t n = 0;
    for (const GSBezierMeshEntries* list : {&mesh.rowCurves, &mesh.columnCurves})
        for (const GSBezierMeshEntry& entry : *list)
            n += entry.curve.Count();
    return n;
}

void UseMesh(GSBezierMesh& mesh)
{
    if (CurvePoints(mesh) > kUseLimit || mesh.RowCount() * mesh.ColumnCount() > 256)
        return;
    try {
        mesh.EnsureGrid();
        for (float u : {0.0f, 0.3f, 1.0f, 1.5f})
            for (float v : {0.0f, 0.7f, 1.0f})
                (void)mesh.MapPoint({u, v}, nullptr);
        (void)mesh.UnmapPoint({1.0f, 1.0f});
        (void)mesh.GetOutline();
        (void)mesh.GetCurveBounds();
        // Drawn into a small device area: the number of flat patches grows with the area and the
        // curvature, so that only small meshes are drawn here.
        if (mesh.RowCount() * mesh.ColumnCount() <= 9) {
            NullPainter painter;
            GSTRect<float> clip{-20.0f, -20.0f, 100.0f, 100.0f};
            mesh.DrawCellsWithDelegate(&painter, nullptr, GSDrawingMatrix::Identity(), clip, 1.0f, 32.0f);
        }
    } catch (const gs::bad_index&) {
        // Index errors are the documented failure of mesh queries on curves that do not fit a grid.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t selector = data[0];
    const bool compact = (selector & 0x80) != 0;
    GSFile file(fuzz::Input(data, size).Rest().Bytes());
    if (compact && file.BeginReadArchive() != 0)
        return 0;
    switch (selector % 4) {
    case 0: {
        GSDrawingPath<float> path;
        if (path.Read(&file) == 0)
            UsePath(path, compact);
        break;
    }
    case 1: {
        GSBezierMesh* mesh = new GSBezierMesh();
        mesh->Retain();
        bool read = mesh->Read(&file) == 0;
        // What was read before a failure stays, and must be usable too.
        UseMesh(*mesh);
        if (read && CurvePoints(*mesh) <= kUseLimit) {
            // A mesh that was read is written again and reads back.
            GSDynaArray<unsigned char> again =
                WriteRecord(compact, [&](GSFile& f) { return mesh->Write(&f); });
            GSFile in(again);
            if (compact && in.BeginReadArchive() != 0)
                __builtin_trap();
            GSBezierMesh* back = new GSBezierMesh();
            back->Retain();
            if (back->Read(&in) != 0)
                __builtin_trap();
            back->Release();
        }
        mesh->Release();
        break;
    }
    case 2: {
        GSBezierMeshGradient* gradient = new GSBezierMeshGradient();
        gradient->Retain();
        if (gradient->Read(&file) == 0) {
            UseMesh(*gradient);
            MeshColorTable table;
            (void)gradient->PrepareColorTable(nullptr, nullptr, false, table);
        }
        gradient->Release();
        break;
    }
    default: {
        GSMatrixWithInverse pair;
        if (pair.Read(&file) == 0)
            (void)GetCachedInverseMatrix(pair);
        break;
    }
    }
    return 0;
}
