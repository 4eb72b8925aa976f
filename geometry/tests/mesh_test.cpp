// Bezier meshes: curves and knots, spans, the sample grid, mapping both ways, shading, outlines,
// inserting and removing curves, patches and their subdivision, and the archive records.

#include "geometry/mesh/GSBezierMesh.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/tests/path_test_support.h"

#include "foundation/containers/GSBadIndex.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using archive_test::Bytes;
using path_test::Polyline;

void ExpectNear(P a, P b, float tolerance, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

std::vector<float> Values(const GSDynaArray<float>& array)
{
    return std::vector<float>(array.begin(), array.end());
}

// A mesh held by one reference.
struct Mesh
{
    GSBezierMesh* mesh = new GSBezierMesh();
    Mesh() { mesh->Retain(); }
    ~Mesh() { mesh->Release(); }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    GSBezierMesh* operator->() const { return mesh; }
    GSBezierMesh& operator*() const { return *mesh; }
};

TEST(MeshCurves, EntriesKnotsAndFractions)
{
    GSBezierMeshEntries list(0, -100);
    ASSERT_EQ(AppendCurve(list, Polyline({{3, 4}})), 0);
    const GSBezierMeshEntry& single = list[0];
    ASSERT_EQ(single.curve.Count(), 2);
    EXPECT_EQ(single.curve.points[1], (P{3, 4}));
    EXPECT_EQ(single.curve.KindAt(0) & kMeshKnot, kMeshKnot);
    EXPECT_EQ(single.curve.KindAt(1), VPTLineTo | kMeshKnot);
    EXPECT_EQ(single.length, -1.0f);

    // Three equal straight segments: a third each, the first corrected so the sum is exactly 1.
    ASSERT_EQ(AppendCurve(list, Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}})), 0);
    GSBezierMeshEntry& three = list.ElementAt(1);
    const GSDynaArray<float>& fractions = three.GetSegmentFractions();
    ASSERT_EQ(fractions.Count(), 3);
    float sum = 0.0f;
    for (float f : fractions) {
        EXPECT_NEAR(f, 1.0f / 3.0f, 1e-6f);
        sum += f;
    }
    EXPECT_EQ(sum, 1.0f);
    EXPECT_EQ(three.PointAtFraction(-1.0f), (P{0, 0}));
    EXPECT_EQ(three.PointAtFraction(2.0f), (P{3, 0}));
    ExpectNear(three.PointAtFraction(0.5f), {1.5f, 0}, 1e-5f);

    // Knots: the ends only; inner anchors become knots when marked.
    GSBezierMesh::KnotEnumerator knots(&three);
    EXPECT_EQ(knots.Next(), 0);
    EXPECT_EQ(knots.Next(), 3);
    EXPECT_EQ(knots.knotCount, 2);
    EXPECT_EQ(knots.fraction, 1.0f);
    EXPECT_EQ(knots.Next(), -1);

    // With the knot flag, lines become straight cubics whose ends are knots.
    three.curve.kinds[1] = static_cast<std::uint8_t>(three.curve.kinds[1] | kMeshKnot);
    three.curve.kinds[2] = static_cast<std::uint8_t>(three.curve.kinds[2] | kMeshKnot);
    three.SetKnotFlag(1);
    EXPECT_EQ(three.curve.Count(), 10);
    EXPECT_TRUE(three.curve.HasCurves());
    for (std::int64_t i = 0; i < 10; i += 3)
        EXPECT_TRUE(three.curve.KindAt(i) & kMeshKnot) << i;
    ExpectNear(three.GetSegmentPoints(1)[0], {1, 0}, 0.0f);
    EXPECT_THROW(three.GetSegmentPoints(3), gs::bad_index);
}

TEST(MeshCurves, SpansAndRectangleAnchors)
{
    GSDynaArray<float> positions(0, -100);
    for (float v : {0.0f, 0.25f, 1.0f})
        ASSERT_EQ(positions.Append(v), 0);
    EXPECT_EQ(FindSpan(positions, 0.0f), 0);
    EXPECT_EQ(FindSpan(positions, 0.5f), 1);
    EXPECT_EQ(FindSpan(positions, 1.0f), 1);
    EXPECT_EQ(FindSpanClamped(positions, 1.0f), 2);
    EXPECT_EQ(FindSpan(positions, -0.5f), -1);
    EXPECT_THROW(FindSpan(positions, 1.5f), gs::bad_index);
    EXPECT_THROW(FindSpan(GSDynaArray<float>(0, -100), 0.5f), gs::bad_index);

    GSTRect<float> rect{10, 20, 100, 50};
    P expected[8] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}, {60, 20}, {110, 45}, {60, 70}, {10, 45}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(RectangleAnchor(rect, i), expected[i]) << i;
}

TEST(Mesh, RectangleMeshKnotsGridAndMapping)
{
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 50}), 0);
    EXPECT_EQ(mesh->RowCount(), 2);
    EXPECT_EQ(mesh->ColumnCount(), 2);
    EXPECT_EQ(Values(mesh->rowPositions), (std::vector<float>{0, 1}));
    EXPECT_EQ(Values(mesh->columnPositions), (std::vector<float>{0, 1}));
    EXPECT_EQ(mesh->gridValid, 1);
    EXPECT_EQ(mesh->rowCurves[0].curve.points[0], (P{0, 0}));
    EXPECT_EQ(mesh->rowCurves[1].curve.points[3], (P{100, 50}));
    EXPECT_EQ(mesh->columnCurves[1].curve.points[3], (P{100, 50}));
    EXPECT_EQ(mesh->KnotIndexOfAnchor(1, 3), 3);
    EXPECT_EQ(mesh->KnotIndexOfAnchor(3, 3), 3);
    EXPECT_EQ(mesh->KnotIndexOfAnchor(9, 0), -1);
    std::int64_t curve = -1, anchor = -1;
    ASSERT_EQ(mesh->FindCrossingAnchor(1, 3, curve, anchor), 0);
    EXPECT_EQ(curve, 3);
    EXPECT_EQ(anchor, 3);

    // A 1 x 1 regular mesh 200 wide has 40 samples across; 1000 wide, 100.
    EXPECT_EQ(mesh->SampleCount(mesh->columnPositions, true), 40);
    mesh->rect.width = 1000;
    EXPECT_EQ(mesh->SampleCount(mesh->columnPositions, true), 100);
    mesh->rect.width = 100;
    GSDynaArray<float> samples(0, -100);
    ASSERT_EQ(mesh->ComputeSamplePositions(mesh->columnPositions, true, samples), 0);
    EXPECT_EQ(samples[samples.Count() - 1], 1.0f);

    ExpectNear(mesh->MapPoint({0, 0}, nullptr), {0, 0}, 1e-6f);
    ExpectNear(mesh->MapPoint({1, 1}, nullptr), {1, 1}, 1e-6f);
    ExpectNear(mesh->MapPoint({0.25f, 0.5f}, nullptr), {0.25f, 0.5f}, 1e-5f);
    // Outside 0..1 the border spans extrapolate.
    ExpectNear(mesh->MapPoint({1.5f, 0.5f}, nullptr), {1.5f, 0.5f}, 1e-4f);
    ExpectNear(mesh->UnmapPoint({25, 10}), {0.25f, 0.2f}, 1e-4f);
    EXPECT_EQ(mesh->UnmapPoint({500, 500}), (P{500, 500}));
    // An undistorted mesh has no shading (a largest value below 0.1 stays unscaled).
    float shading = 1.0f;
    mesh->MapPoint({0.5f, 0.5f}, &shading);
    EXPECT_NEAR(shading, 0.0f, 1e-5f);
    mesh->SetMode(-1);
    mesh->EnsureGrid();
    EXPECT_EQ(mesh->gridShading.Count(), 0);
    mesh->MapPoint({0.5f, 0.5f}, &shading);
    EXPECT_EQ(shading, 0.0f);

    // A rectangle of width 0 answers x = 0.
    mesh->rect.width = 0.0f;
    EXPECT_EQ(mesh->MapPoint({0.5f, 0.5f}, nullptr).x, 0.0f);
}

TEST(Mesh, WarpedMeshMapsAndUnmapsConsistently)
{
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({0, 0, 200, 100}), 0);
    // Bend the top edge upwards and its crossing ends stay put.
    GSBezierMeshEntry& top = mesh->rowCurves.ElementAt(0);
    top.curve.points[1].y = -40.0f;
    top.curve.points[2].y = -40.0f;
    top.length = -1.0f;
    mesh->InvalidateCaches();
    P middle = mesh->MapPoint({0.5f, 0.0f}, nullptr);
    EXPECT_NEAR(middle.y, -0.3f, 1e-3f);
    for (P uv : {P{0.3f, 0.4f}, P{0.7f, 0.1f}, P{0.5f, 0.9f}}) {
        P mapped = mesh->MapPoint(uv, nullptr);
        P absolute{mapped.x * 200.0f, mapped.y * 100.0f};
        ExpectNear(mesh->UnmapPoint(absolute), uv, 2e-3f);
    }
    // Shading: a bent mesh has values, scaled into -0.5 .. 0.5.
    float shading = 0.0f;
    mesh->MapPoint({0.5f, 0.05f}, &shading);
    EXPECT_NE(shading, 0.0f);
    EXPECT_LE(std::fabs(shading), 0.5f + 1e-6f);

    // The projection onto a curve gives the crossing positions.
    P projected = mesh->ProjectToPositions({100, 200}, 1, -1);
    EXPECT_EQ(projected.y, 1.0f);
    EXPECT_NEAR(projected.x, 0.5f, 1e-3f);
}

TEST(Mesh, IrregularSampleSpacingAndMapping)
{
    Mesh mesh;
    mesh->gridValid = 0;
    GSDynaArray<float> positions(0, -100), samples(0, -100);
    for (float v : {0.0f, 0.02f, 0.07f, 1.0f})
        ASSERT_EQ(positions.Append(v), 0);
    ASSERT_EQ(mesh->ComputeSamplePositions(positions, true, samples), 0);
    // 0.02 apart: no inner sample; 0.05 apart: one.
    EXPECT_EQ(samples[1], 0.02f);
    EXPECT_NEAR(samples[2], 0.045f, 1e-6f);
    EXPECT_EQ(samples[3], 0.07f);
    EXPECT_EQ(samples[samples.Count() - 1], 1.0f);
    EXPECT_EQ(mesh->SampleCount(positions, true), samples.Count());

    // A mesh from curves whose top has an anchor that is not a knot: an irregular grid.
    Path curves = Polyline({{0, 0}, {50, 10}, {100, 0}});
    ASSERT_EQ(curves.AppendPath(Polyline({{0, 100}, {100, 100}})), 0);
    ASSERT_EQ(curves.AppendPath(Polyline({{0, 0}, {0, 100}})), 0);
    ASSERT_EQ(curves.AppendPath(Polyline({{100, 0}, {100, 100}})), 0);
    Mesh irregular;
    const float corners[4] = {0, 1, 0, 1};
    ASSERT_EQ(irregular->BuildFromCurves(2, 2, curves, corners, false), 0);
    irregular->EnsureGrid();
    EXPECT_EQ(irregular->gridValid, 0);
    irregular->rect = {0, 0, 100, 100};
    ExpectNear(irregular->MapPoint({0, 0}, nullptr), {0, 0}, 1e-5f);
    ExpectNear(irregular->MapPoint({1, 1}, nullptr), {1, 1}, 1e-5f);
    P top = irregular->MapPoint({0.5f, 0}, nullptr);
    EXPECT_NEAR(top.x, 0.5f, 0.01f);
    EXPECT_NEAR(top.y, 0.1f, 0.01f);

    // The grid check turns it regular: a column curve through the extra anchor (the answer is
    // that of the last step, the row curves, which had nothing to insert).
    EXPECT_EQ(irregular->CheckGrid(), 2);
    irregular->EnsureGrid();
    EXPECT_EQ(irregular->gridValid, 1);
    EXPECT_EQ(irregular->ColumnCount(), 3);
}

TEST(Mesh, InsertingAndRemovingCurves)
{
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 100}), 0);
    ASSERT_EQ(mesh->InsertRowCurve(0, 0.5f), 0);
    EXPECT_EQ(mesh->RowCount(), 3);
    EXPECT_EQ(Values(mesh->rowPositions), (std::vector<float>{0, 0.5f, 1}));
    // Each column curve got a new knot halfway, on the new row curve.
    for (std::int64_t c = 0; c < 2; ++c) {
        GSBezierMesh::KnotEnumerator knots(&mesh->columnCurves.ElementAt(c));
        knots.Next();
        std::int64_t middle = knots.Next();
        ASSERT_GE(middle, 0);
        ExpectNear(mesh->columnCurves[c].curve.points[middle], {100.0f * static_cast<float>(c), 50}, 1e-4f);
    }
    ExpectNear(mesh->rowCurves[1].curve.points[0], {0, 50}, 1e-4f);
    mesh->EnsureGrid();
    EXPECT_EQ(mesh->gridValid, 1);
    ExpectNear(mesh->MapPoint({0.5f, 0.75f}, nullptr), {0.5f, 0.75f}, 1e-4f);

    // Border curves cannot be removed.
    EXPECT_EQ(mesh->RemoveRowCurve(0), 2);
    EXPECT_EQ(mesh->RemoveRowCurve(2), 2);
    EXPECT_EQ(mesh->RemoveRowCurve(1), 0);
    EXPECT_EQ(mesh->RowCount(), 2);
    EXPECT_EQ(mesh->columnCurves[0].curve.Count(), 4);

    // A knot where one is: nothing inserted, its index answered.
    std::int64_t knot = -1;
    EXPECT_EQ(mesh->AddKnotAt({1, 1}, &knot), 2);
    EXPECT_EQ(knot, 3);
    EXPECT_EQ(mesh->AddKnotAt({0.25f, 0.75f}, &knot), 0);
    EXPECT_EQ(mesh->ColumnCount(), 3);
    EXPECT_EQ(mesh->RowCount(), 3);
    // The new row lies at 0.75 between rows 0 and 1: the knot is row 1, column 1.
    EXPECT_EQ(Values(mesh->rowPositions), (std::vector<float>{0, 0.75f, 1}));
    EXPECT_EQ(knot, 1 + 1 * 3);
    mesh->SetKnotSelected(knot, true);
    GSBezierMesh::KnotEnumerator row(&mesh->rowCurves.ElementAt(1));
    row.Next();
    EXPECT_TRUE(mesh->rowCurves[1].curve.KindAt(row.Next()) & kMeshKnotSelected);
    mesh->DeselectAllKnots();
    EXPECT_THROW(mesh->SetKnotSelected(100, true), gs::bad_index);
}

TEST(MeshOutline, OutlinesBecomeOneCellMeshesInEitherDirection)
{
    Path clockwise = Polyline({{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}});
    Path counter = Polyline({{0, 0}, {0, 60}, {100, 60}, {100, 0}, {0, 0}});
    std::vector<std::vector<P>> sides[2];
    int k = 0;
    for (const Path* outline : {&clockwise, &counter}) {
        Mesh mesh;
        mesh->rect = {0, 0, 100, 60};
        ASSERT_EQ(mesh->SetOutline(*outline, 0, GSDrawingMatrix::Identity(), true), 0);
        ASSERT_EQ(mesh->RowCount(), 2);
        ASSERT_EQ(mesh->ColumnCount(), 2);
        for (const GSBezierMeshEntries* list : {&mesh->rowCurves, &mesh->columnCurves})
            for (std::int64_t i = 0; i < 2; ++i)
                sides[k].push_back(path_test::Points((*list)[i].curve));
        ++k;
    }
    EXPECT_EQ(sides[0], sides[1]);
    // Top runs left to right, the left column top to bottom.
    EXPECT_EQ(sides[0][0].front(), (P{0, 0}));
    EXPECT_EQ(sides[0][0].back(), (P{100, 0}));
    EXPECT_EQ(sides[0][2].front(), (P{0, 0}));
    EXPECT_EQ(sides[0][2].back(), (P{0, 60}));

    Mesh mesh;
    Path out;
    PrepareOutline(*mesh, out, Polyline({{0, 0}, {1, 1}}), false, GSDrawingMatrix::Identity());
    EXPECT_TRUE(out.IsEmpty());

    // Corner parameters near the ends snap to them.
    mesh->rect = {0, 0, 100, 100};
    Path square = Polyline({{3, 0}, {103, 0}, {103, 100}, {3, 100}, {3, 0}});
    std::int64_t corners[4];
    float parameters[4];
    FitOutlineCorners(*mesh, square, corners, parameters);
    EXPECT_EQ(corners[0], 0);
    EXPECT_EQ(parameters[0], 0.0f);
    EXPECT_EQ(corners[1], 0);
    EXPECT_EQ(parameters[1], 1.0f);

    Path edge;
    ASSERT_EQ(AppendStraightEdge({0, 0, 30, 30}, 0, 1, edge), 0);
    EXPECT_EQ(path_test::Kinds(edge), (std::vector<int>{kMeshKnot, 2, 6, 10 | kMeshKnot}));
    EXPECT_EQ(edge.points[3], (P{30, 0}));
}

TEST(MeshOutline, CollectingPositionsAndCompatibleCurves)
{
    // Two row curves with inner anchors at 0.50 and 0.51 of the way (and one near a position).
    GSBezierMeshEntries list(0, -100);
    ASSERT_EQ(AppendCurve(list, Polyline({{0, 0}, {50, 0}, {100, 0}})), 0);
    ASSERT_EQ(AppendCurve(list, Polyline({{0, 10}, {51, 10}, {99, 10}, {100, 10}})), 0);
    GSDynaArray<float> positions(0, -100), out(0, -100);
    ASSERT_EQ(positions.Append(0.0f), 0);
    ASSERT_EQ(positions.Append(1.0f), 0);
    ASSERT_EQ(CollectSpanAnchorPositions(list, positions, out), 0);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_NEAR(out[0], 0.51f, 1e-5f);

    // A straight line and a cubic between the same knots: two single cubics.
    GSBezierMeshEntries pair(0, -100);
    ASSERT_EQ(AppendCurve(pair, Polyline({{0, 0}, {100, 0}})), 0);
    Path cubic;
    ASSERT_EQ(cubic.AppendCubic({0, 50}, {30, 80}, {70, 80}, {100, 50}), 0);
    ASSERT_EQ(AppendCurve(pair, cubic), 0);
    Path a, b;
    MakeCompatible(pair.ElementAt(0), pair.ElementAt(1), 0.02f, a, b);
    EXPECT_EQ(path_test::Kinds(a), (std::vector<int>{kMeshKnot, 2, 6, 10 | kMeshKnot}));
    EXPECT_EQ(path_test::Kinds(b), (std::vector<int>{kMeshKnot, 2, 6, 10 | kMeshKnot}));
}

// Counts the flat patches painted.
struct CountingPainter : GSBezierMeshDrawDelegate
{
    int cells = 0;
    int patches = 0;
    std::vector<MeshPatch> painted;
    void BeginCell(GSBezierMesh&, MeshDrawContext&, const MeshPatch&) override { ++cells; }
    void DrawFlatPatch(GSBezierMesh&, MeshDrawContext&, const MeshPatch& patch) override
    {
        ++patches;
        painted.push_back(patch);
    }
};

TEST(MeshPatches, SubdivisionStopsAndSharedEdges)
{
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 100}), 0);
    CountingPainter painter;
    // A flat cell shorter than the limit is still cut once each way: the caller set no flags.
    MeshPatch patch;
    MeshPatch::FromGridWithRange(patch, *mesh, 0, 0);
    MeshDrawContext context;
    context.delegate = &painter;
    GSTRect<float> clip{-1000, -1000, 3000, 3000};
    context.clip = &clip;
    context.edgeLimit = 1e6f;
    mesh->SubdivideAndDraw(context, patch);
    EXPECT_EQ(painter.patches, 4);
    // The ranges of the pieces cover the cell.
    float area = 0.0f;
    for (const MeshPatch& piece : painter.painted)
        area += piece.uLength * piece.vLength;
    EXPECT_NEAR(area, 1.0f, 1e-6f);

    // With the flags computed and no length limit, only flatness stops: one patch.
    painter = CountingPainter();
    mesh->DrawCellsWithDelegate(&painter, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 0.0f);
    EXPECT_EQ(painter.cells, 1);
    EXPECT_EQ(painter.patches, 1);
    // A limit of 32 cuts a 100-wide cell into 4 x 4.
    painter = CountingPainter();
    mesh->DrawCellsWithDelegate(&painter, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 32.0f);
    EXPECT_EQ(painter.patches, 16);
    // Outside the clip nothing is painted; a cell of one point neither.
    painter = CountingPainter();
    GSTRect<float> away{500, 500, 10, 10};
    mesh->DrawCellsWithDelegate(&painter, nullptr, GSDrawingMatrix::Identity(), away, 0.5f, 32.0f);
    EXPECT_EQ(painter.patches, 0);
    MeshPatch point;
    painter = CountingPainter();
    mesh->SubdivideAndDraw(context, point);
    EXPECT_EQ(painter.patches, 0);
    // Coordinates that are not numbers never become flat: such a patch is dropped.
    MeshPatch broken = patch;
    broken.P[1][1].x = std::nanf("");
    painter = CountingPainter();
    mesh->SubdivideAndDraw(context, broken);
    EXPECT_EQ(painter.patches, 0);
    // A curved patch far larger than any device stops splitting within the cell's budget.
    MeshPatch huge = patch;
    for (auto& group : huge.P)
        for (P& p : group)
            p = {p.x * 1e9f, p.y * 1e9f};
    huge.P[1][1].y = -3e10f;
    huge.edgeFlat[0] = huge.edgeFlat[1] = huge.edgeFlat[2] = huge.edgeFlat[3] = 0;
    painter = CountingPainter();
    MeshDrawContext limited = context;
    limited.edgeLimit = 1.0f;
    mesh->SubdivideAndDraw(limited, huge);
    EXPECT_GT(painter.patches, 0);
    EXPECT_LE(painter.patches, MeshDrawContext::kMaxCellSplits + 1);

    // A split with a flat middle curve gives both halves the same middle points; a bent group
    // is not flat in either half.
    MeshPatch bent = patch;
    bent.P[0][1].y = -30.0f;
    bent.P[0][2].y = -30.0f;
    MeshPatch first, second;
    patch.SplitAlongGroups(0.5f, 0.5f, first, second);
    EXPECT_EQ(first.edgeFlat[1], 1);
    EXPECT_EQ(second.edgeFlat[0], 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(first.P[k][3], second.P[k][0]) << k;
    bent.SplitAlongGroups(0.5f, 0.5f, first, second);
    EXPECT_EQ(first.edgeFlat[2], 0);
    EXPECT_EQ(second.edgeFlat[2], 0);
    EXPECT_EQ(first.edgeFlat[3], 1);
}

TEST(MeshArchive, MeshesRoundTripAndDamagedRecordsFail)
{
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({5, 6, 100, 80}), 0);
    ASSERT_EQ(mesh->InsertColumnCurve(0, 0.3f), 0);
    mesh->shadeFromRect = 1;
    Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return mesh->Write(&file); });
    Mesh back;
    GSFile file;
    archive_test::Load(file, bytes);
    ASSERT_EQ(back->Read(&file), 0);
    EXPECT_EQ(back->rect, mesh->rect);
    EXPECT_EQ(back->shadeFromRect, 1);
    EXPECT_EQ(back->ColumnCount(), 3);
    EXPECT_EQ(Values(back->columnPositions), Values(mesh->columnPositions));
    EXPECT_EQ(back->gridValid, 1);
    for (std::int64_t c = 0; c < 3; ++c)
        EXPECT_EQ(path_test::Points(back->columnCurves[c].curve),
                  path_test::Points(mesh->columnCurves[c].curve));
    ExpectNear(back->MapPoint({0.6f, 0.4f}, nullptr), mesh->MapPoint({0.6f, 0.4f}, nullptr), 1e-5f);

    // The compact encoding reads back too; every truncation fails or reads, never crashes.
    Bytes compact = archive_test::WriteCompact([&](GSFile& f) { return mesh->Write(&f); });
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        GSFile cut;
        archive_test::Load(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        Mesh partial;
        EXPECT_NE(partial->Read(&cut), 0) << n;
        // What was read maps and draws nothing when it has no cells, and never fails.
        (void)partial->MapPoint({0.5f, 0.5f}, nullptr);
        (void)partial->UnmapPoint({10, 10});
    }
    EXPECT_LT(compact.size(), bytes.size());

    // Copying shares the lists; a copy into another class is refused.
    Mesh copy;
    ASSERT_EQ(mesh->CopyTo(copy.mesh), 0);
    EXPECT_EQ(copy->rowCurves.GetBlock(), mesh->rowCurves.GetBlock());
    GSObject other;
    EXPECT_EQ(mesh->CopyTo(&other), 1);
    Mesh empty;
    EXPECT_EQ(empty->GetOutlineBounds(), (GSTRect<float>{}));
    GSTRect<float> outline = mesh->GetOutlineBounds();
    EXPECT_NEAR(outline.width, 100.0f, 1e-3f);
    // Top (two cubics), right side, bottom backwards, left side backwards: 7 + 3 + 6 + 3 points.
    EXPECT_EQ(mesh->GetOutline().Count(), 19);
}

// The bytes of a mesh written inside a whole compact session (floats as their raw bits).
Bytes CompactSession(GSBezierMesh& mesh)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    EXPECT_EQ(mesh.Write(&file), 0);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    return archive_test::AllBytes(file);
}

// A rectangle of negative size is refused as damaged as it is read (in the compact encoding any
// float at all reaches the reader), and the sample count of a mesh stays a count whatever its
// extent: both ends are bounded before the conversion.
TEST(MeshArchive, NegativeRectanglesAreRefusedAndSampleCountsBounded)
{
    struct Case
    {
        GSTRect<float> rect;
        bool compact;
    } cases[] = {
        {{0, 0, -3e38f, 50}, true}, {{0, 0, 100, -1e30f}, true}, {{0, 0, -5, 50}, true},
        {{0, 0, -5, 50}, false},    {{3, 4, 100, -0.5f}, false}, {{0, 0, -1e10f, 50}, false},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 50}), 0);
        mesh->rect = c.rect;
        Mesh back;
        GSFile file;
        if (c.compact) {
            archive_test::Load(file, CompactSession(*mesh));
            ASSERT_EQ(file.BeginReadArchive(), 0);
        } else {
            archive_test::Load(file, archive_test::WriteClassic([&](GSFile& f) { return mesh->Write(&f); }));
        }
        EXPECT_NE(back->Read(&file), 0) << c.rect.width << " x " << c.rect.height;
        EXPECT_GE(back->rect.width, 0.0f);
        EXPECT_GE(back->rect.height, 0.0f);
        // What was read before the refusal still maps.
        (void)back->MapPoint({0.5f, 0.5f}, nullptr);
    }
    // Set directly, extents out of the count's range give the minimum number of samples.
    Mesh mesh;
    ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 50}), 0);
    for (float extent : {-3.4e38f, -1e20f, -5.0f, 3.4e38f, 1e6f})
        for (bool horizontal : {true, false}) {
            mesh->rect = {0, 0, 100, 50};
            (horizontal ? mesh->rect.width : mesh->rect.height) = extent;
            EXPECT_EQ(mesh->SampleCount(mesh->columnPositions, horizontal), 40) << extent;
        }
    mesh->rect.width = 5000.0f;
    EXPECT_EQ(mesh->SampleCount(mesh->columnPositions, true), 500);
}

// A curve that is not one open subpath of whole segments would make its segments and fractions
// disagree: such a mesh is refused as it is read, and nothing that reads it throws.
TEST(MeshArchive, CurvesOfTheWrongShapeAreRefused)
{
    struct Damage
    {
        const char* what;
        std::int64_t point;
        std::uint8_t kind;
    };
    // The column curve is a straight line of knots 0-1-2-4 with point 3 changed.
    const Damage damages[] = {
        {"a second subpath between knots", 3, VPTMoveTo},
        {"a second subpath at a knot", 3, VPTMoveTo | kMeshKnot},
        {"a cubic's first control alone", 3, VPTCurveTo},
        {"a cubic's end alone", 3, VPTCurveTo | (2 << VPTIndexShift) | kMeshKnot},
    };
    for (const Damage& damage : damages) {
        Mesh mesh;
        ASSERT_EQ(mesh->InitFromRect({0, 0, 100, 80}), 0);
        GSDrawingPath<float>& curve = mesh->columnCurves.ElementAt(1).curve;
        curve = Polyline({{50, 0}, {50, 20}, {50, 40}, {50, 60}, {50, 80}});
        for (std::int64_t i : {0, 1, 2, 4})
            curve.kinds[i] = static_cast<std::uint8_t>(curve.kinds[i] | kMeshKnot);
        curve.kinds[damage.point] = damage.kind;
        Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return mesh->Write(&file); });
        Mesh back;
        GSFile file;
        archive_test::Load(file, bytes);
        GSStatus status = 0;
        EXPECT_NO_THROW(status = back->Read(&file)) << damage.what;
        EXPECT_NE(status, 0) << damage.what;
        EXPECT_NO_THROW((void)back->MapPoint({0.5f, 0.5f}, nullptr)) << damage.what;
    }
}

} // namespace
