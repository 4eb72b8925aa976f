// Mesh gradients: default colours, colour lists, the upkeep of colours when curves come and go,
// transparency, the colour table, bilinear and smooth evaluation, painting on a drawing, and the
// archive record.

#include "drawing/mesh/GSBezierMeshGradient.h"
#include "drawing/tests/TestDrawing.h"

#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSBadIndex.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using archive_test::Bytes;

GSColor Grey(float level, float alpha = 1.0f)
{
    GSColor colour;
    colour.SetValues(1, level, level, level, alpha, 0.0f);
    return colour;
}

// A gradient held by one reference.
struct Gradient
{
    GSBezierMeshGradient* mesh = new GSBezierMeshGradient();
    Gradient() { mesh->Retain(); }
    ~Gradient() { mesh->Release(); }
    Gradient(const Gradient&) = delete;
    Gradient& operator=(const Gradient&) = delete;
    GSBezierMeshGradient* operator->() const { return mesh; }
    GSBezierMeshGradient& operator*() const { return *mesh; }
};

std::vector<float> Levels(const GSBezierMeshGradient& gradient)
{
    std::vector<float> levels;
    for (const GSColor& colour : gradient.GetColors())
        levels.push_back(colour.GetComponent(0));
    return levels;
}

TEST(MeshGradient, DefaultColoursAreACheckerboard)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 100, 100}), 0);
    EXPECT_EQ(Levels(*gradient), (std::vector<float>{1, 0, 0, 1}));
    ASSERT_EQ(gradient->InsertRowCurve(0, 0.5f), 0);
    ASSERT_EQ(gradient->InsertColumnCurve(0, 0.5f), 0);
    (void)gradient->CurvesChanged();
    // 3 x 3: the rows start white, black, white.
    std::vector<float> levels = Levels(*gradient);
    ASSERT_EQ(levels.size(), 9u);
    EXPECT_EQ(levels[0], 1.0f);
    EXPECT_EQ(levels[3], 0.0f);
    EXPECT_EQ(levels[6], 1.0f);
    EXPECT_EQ(gradient->HasTransparency(), 0);
}

TEST(MeshGradient, ColourListsAndTheirUpkeep)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 100, 100}), 0);
    GSColor red;
    red.SetValues(1, 1, 0, 0, 1, 0);
    gradient->SetColors(&red, 1);
    for (const GSColor& colour : gradient->GetColors())
        EXPECT_TRUE(colour.IsEqual(red, true));
    // A count that is neither 1 nor the knot count gives the checkerboard.
    GSColor three[3] = {red, red, red};
    gradient->SetColors(three, 3);
    EXPECT_EQ(Levels(*gradient), (std::vector<float>{1, 0, 0, 1}));

    GSColor corners[4] = {Grey(0), Grey(1), Grey(0.2f), Grey(0.6f)};
    gradient->SetColors(corners, 4);
    // Border curves cannot be removed: the colours stay.
    EXPECT_EQ(gradient->RemoveRowCurve(0), 2);
    EXPECT_EQ(gradient->RemoveRowCurve(1), 2);
    EXPECT_EQ(gradient->GetColors().Count(), 4);
    // Bilinear: a column halfway gets each row's half mix.
    ASSERT_EQ(gradient->InsertColumnCurve(0, 0.5f), 0);
    std::vector<float> levels = Levels(*gradient);
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_NEAR(levels[1], 0.5f, 1e-5f);
    EXPECT_NEAR(levels[4], 0.4f, 1e-5f);
    EXPECT_EQ(levels[2], 1.0f);
    ASSERT_EQ(gradient->InsertRowCurve(0, 0.25f), 0);
    levels = Levels(*gradient);
    ASSERT_EQ(levels.size(), 9u);
    EXPECT_NEAR(levels[3], 0.05f, 1e-5f);
    EXPECT_EQ(gradient->RemoveColumnCurve(1), 0);
    EXPECT_EQ(gradient->RemoveRowCurve(1), 0);
    EXPECT_EQ(Levels(*gradient), (std::vector<float>{0, 1, 0.2f, 0.6f}));

    // A knot colour with alpha 0.5 makes the gradient transparent; the table grows a channel.
    GSTRect<float> dirty;
    gradient->SetKnotColor(3, Grey(0.5f, 0.5f), &dirty);
    EXPECT_EQ(gradient->HasTransparency(), 1);
    EXPECT_EQ(dirty, (GSTRect<float>{0, 0, 100, 100}));
    MeshColorTable table;
    ASSERT_EQ(gradient->PrepareColorTable(nullptr, nullptr, false, table), 0);
    EXPECT_EQ(table.mode, 1);
    EXPECT_EQ(table.channelCount, 4);
    EXPECT_EQ(table.values[3 * 4 + 3], 0.5f);
    MeshColorTable alpha;
    ASSERT_EQ(gradient->PrepareColorTable(nullptr, nullptr, true, alpha), 0);
    EXPECT_EQ(alpha.mode, 0);
    EXPECT_EQ(alpha.channelCount, 1);
    EXPECT_EQ(alpha.values[3], 0.5f);
    EXPECT_THROW(gradient->SetKnotColor(4, red, nullptr), gs::bad_index);
    gradient->SetKnotColor(3, Grey(0.5f), nullptr);
    EXPECT_EQ(gradient->HasTransparency(), 0);
}

// Records the colour of every flat patch at its middle.
struct Sampler : GSBezierMeshDrawDelegate
{
    std::vector<float> middles;
    void DrawFlatPatch(GSBezierMesh& mesh, MeshDrawContext& context, const MeshPatch& patch) override
    {
        auto& gradient = static_cast<GSBezierMeshGradient&>(mesh);
        gradient.PrepareCellColors(context, patch);
        float values[5] = {};
        gradient.EvaluateColor(context, patch.uStart + patch.uLength / 2, patch.vStart + patch.vLength / 2, values);
        middles.push_back(values[0]);
    }
    void BeginCell(GSBezierMesh&, MeshDrawContext& context, const MeshPatch&) override
    {
        // The delegate path has no cache of its own: one per cell, as the picture drawing keeps.
        cache = MeshCellColorCache();
        context.cellColorCache = &cache;
    }
    MeshCellColorCache cache;
};

TEST(MeshGradient, BilinearAndSmoothEvaluation)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 100, 100}), 0);
    GSColor corners[4] = {Grey(0), Grey(1), Grey(0), Grey(1)};
    gradient->SetColors(corners, 4);
    Sampler sampler;
    GSTRect<float> clip{-10, -10, 200, 200};
    gradient->DrawCells(&sampler, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 50.0f);
    ASSERT_EQ(sampler.middles.size(), 4u);
    // Two patches on each side: the middles of their u ranges, 1/4 and 3/4.
    std::vector<float> sorted = sampler.middles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted.front(), 0.25f, 1e-5f);
    EXPECT_NEAR(sorted.back(), 0.75f, 1e-5f);

    // Smooth with only two positions in each direction falls back to the linear blend.
    gradient->SetInterpolation(1);
    Sampler smooth;
    gradient->DrawCells(&smooth, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 50.0f);
    EXPECT_EQ(smooth.middles, sampler.middles);

    // Three columns 0, 0.5, 1 valued 0, 1, 0: the smooth curve overshoots nowhere and peaks in the
    // middle (monotone cubic pieces).
    ASSERT_EQ(gradient->InsertColumnCurve(0, 0.5f), 0);
    GSColor six[6] = {Grey(0), Grey(1), Grey(0), Grey(0), Grey(1), Grey(0)};
    gradient->SetColors(six, 6);
    Sampler peaked;
    gradient->DrawCells(&peaked, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 20.0f);
    for (float v : peaked.middles) {
        EXPECT_GE(v, -1e-5f);
        EXPECT_LE(v, 1.0f + 1e-5f);
    }
}

TEST(MeshGradient, PaintsTheWholeMeshOnADrawing)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 40, 40}), 0);
    drawing_test::TestDrawing drawing(40, 40);
    GSTRect<float> clip{0, 0, 40, 40};
    const std::int32_t quality = drawing.GetQuality();
    gradient->DrawCellsOn(&drawing, nullptr, GSDrawingMatrix::Identity(), clip, 0.5f, 8.0f);
    // Every pixel inside is covered once by a flat patch: no gaps, no overlaps.
    std::int64_t covered = 0;
    for (std::int32_t y = 1; y < 39; ++y)
        for (std::int32_t x = 1; x < 39; ++x)
            covered += drawing.At(x, y) == 255 ? 1 : 0;
    EXPECT_EQ(covered, 38 * 38);
    // The patches are painted without antialiasing; the quality comes back afterwards.
    EXPECT_EQ(drawing.GetQuality(), quality);
}

TEST(MeshGradient, RecordRoundTripAndClassChecks)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 100, 100}), 0);
    GSColor corners[4] = {Grey(0.1f), Grey(0.2f), Grey(0.3f, 0.5f), Grey(0.4f)};
    gradient->SetColors(corners, 4);
    gradient->SetInterpolation(1);
    Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return gradient->Write(&file); });
    Gradient back;
    GSFile file;
    archive_test::Load(file, bytes);
    ASSERT_EQ(back->Read(&file), 0);
    EXPECT_TRUE(back->IsEqualColors(*gradient));
    EXPECT_EQ(back->GetInterpolation(), 1);
    EXPECT_EQ(back->RowCount(), 2);
    EXPECT_EQ(back->HasTransparency(), 1);

    // A colour count that does not fit the mesh fails the read.
    Bytes wrong = archive_test::WriteClassic([&](GSFile& f) -> GSStatus {
        GSTagWriter writer(&f);
        return writer.BeginObject(0x100) || writer.BeginTag(0) || static_cast<GSBezierMesh&>(*gradient).GSBezierMesh::Write(&f) ||
               writer.EndTag() || writer.BeginTag(1) || f.WriteCount(5) || writer.EndTag() || writer.EndObject();
    });
    GSFile wrongFile;
    archive_test::Load(wrongFile, wrong);
    Gradient refused;
    EXPECT_NE(refused->Read(&wrongFile), 0);

    // Mesh and gradient do not copy into each other.
    GSBezierMesh* mesh = new GSBezierMesh();
    mesh->Retain();
    EXPECT_EQ(mesh->CopyTo(gradient.mesh), 1);
    EXPECT_EQ(gradient->CopyTo(mesh), 1);
    mesh->Release();
    Gradient copy;
    ASSERT_EQ(gradient->CopyTo(copy.mesh), 0);
    EXPECT_TRUE(copy->IsEqualColors(*gradient));
    EXPECT_STREQ(GSBezierMeshGradient::s_runtimeClass.Name(), "GSBezierMeshGradient");
    EXPECT_EQ(GSBezierMeshGradient::s_runtimeClass.Base(), &GSBezierMesh::s_runtimeClass);
}

} // namespace
