// Mesh gradients: default colours, colour lists, the upkeep of colours when curves come and go,
// transparency, the colour table, bilinear and smooth evaluation, painting on a drawing, and the
// archive record.

#include "drawing/mesh/GSBezierMeshGradient.h"
#include "drawing/mesh/GSMeshTileQueue_p.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "drawing/tests/TestDrawing.h"

#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSBadIndex.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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
        gradient.EvaluateColor(context, patch.uStart + patch.uLength / 2, patch.vStart + patch.vLength / 2,
                               values);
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
        return writer.BeginObject(0x100) || writer.BeginTag(0) ||
               static_cast<GSBezierMesh&>(*gradient).GSBezierMesh::Write(&f) || writer.EndTag() ||
               writer.BeginTag(1) || f.WriteCount(5) || writer.EndTag() || writer.EndObject();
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

// ---- drawn into pictures ---------------------------------------------------------------------------

GSColor RGB(float r, float g, float b, float alpha = 1.0f)
{
    GSColor colour;
    colour.SetValues(1, r, g, b, alpha, 0.0f);
    return colour;
}

// Sample c of pixel (x, y) as 0..1, whatever the depth.
float Sample(const PIC& picture, std::int32_t x, std::int32_t y, std::int32_t c)
{
    const std::int32_t type = picture.GetType();
    const std::int32_t channels = ChannelCountOfType(type);
    const std::uint8_t* row = picture.GetRow(y);
    const std::size_t i = static_cast<std::size_t>(x) * channels + c;
    if (IsFloatType(type)) {
        float v = 0.0f;
        std::memcpy(&v, row + i * 4, 4);
        return v;
    }
    if (Is16BitType(type)) {
        std::uint16_t v = 0;
        std::memcpy(&v, row + i * 2, 2);
        return v / 65535.0f;
    }
    return row[i] / 255.0f;
}

// A one-cell gradient over the rectangle with red, green, blue and white at the top left, top
// right, bottom left and bottom right knots.
void MakeFourColours(GSBezierMeshGradient& gradient, const GSTRect<float>& rect)
{
    ASSERT_EQ(gradient.InitFromRect(rect), 0);
    const GSColor corners[4] = {RGB(1, 0, 0), RGB(0, 1, 0), RGB(0, 0, 1), RGB(1, 1, 1)};
    gradient.SetColors(corners, 4);
}

void SaveForViewing(const PIC& picture, const char* name)
{
    if (const char* folder = std::getenv("QM_TEST_PICTURES")) {
        EXPECT_TRUE(drawing_test::WritePNGFile(picture, std::string(folder) + "/" + name + ".png"));
    }
}

TEST(MeshGradientPicture, CornerColoursAndBlendsAtEveryDepth)
{
    for (std::int32_t type : {kPicTypeRGB, kPicTypeRGB | kPicDepth16, kPicTypeRGB | kPicDepthFloat}) {
        SCOPED_TRACE(type);
        Gradient gradient;
        MakeFourColours(*gradient, {0, 0, 64, 64});
        PIC picture = drawing_test::FilledPicture(type, 64, 64, 0);
        auto drawing = drawing_test::MakePictureDrawing(&picture, nullptr);
        drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
        if (type == kPicTypeRGB)
            SaveForViewing(picture, "mesh_gradient");
        // Each corner pixel takes its knot's colour (the filler takes a pixel's colour at its
        // left edge, so a pixel may be half a pixel's step off).
        struct Corner
        {
            std::int32_t x, y;
            float r, g, b;
        };
        for (const Corner& c : {Corner{0, 0, 1, 0, 0}, Corner{63, 0, 0, 1, 0}, Corner{0, 63, 0, 0, 1},
                                Corner{63, 63, 1, 1, 1}}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            EXPECT_NEAR(Sample(picture, c.x, c.y, 0), c.r, 0.04f);
            EXPECT_NEAR(Sample(picture, c.x, c.y, 1), c.g, 0.04f);
            EXPECT_NEAR(Sample(picture, c.x, c.y, 2), c.b, 0.04f);
        }
        // Bilinear in between, on every pixel (the rows and columns where patches meet too):
        // green grows with x, blue with y, red is (1-u)(1-v) + uv.
        float worst = 0.0f;
        std::int32_t worstX = -1, worstY = -1;
        for (std::int32_t y = 0; y < 64; ++y) {
            for (std::int32_t x = 0; x < 64; ++x) {
                const float u = (x + 0.5f) / 64.0f, v = (y + 0.5f) / 64.0f;
                const float expected[3] = {(1 - u) * (1 - v) + u * v, u, v};
                for (std::int32_t c = 0; c < 3; ++c) {
                    const float error = std::fabs(Sample(picture, x, y, c) - expected[c]);
                    if (error > worst) {
                        worst = error;
                        worstX = x;
                        worstY = y;
                    }
                }
            }
        }
        EXPECT_LE(worst, 0.03f) << "at " << worstX << "," << worstY;
    }
}

TEST(MeshGradientPicture, OnlyTheMaskWithoutAColourPicture)
{
    Gradient gradient;
    ASSERT_EQ(gradient->InitFromRect({0, 0, 32, 32}), 0);
    const GSColor corners[4] = {Grey(0, 0.0f), Grey(0, 1.0f), Grey(0, 0.0f), Grey(0, 1.0f)};
    gradient->SetColors(corners, 4);
    PIC mask = drawing_test::FilledPicture(kPicTypeGrey, 32, 32, 77);
    auto drawing = drawing_test::MakePictureDrawing(nullptr, &mask);
    drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
    // The mask takes the alpha: 0 on the left, full on the right.
    EXPECT_NEAR(Sample(mask, 0, 16, 0), 0.0f, 0.04f);
    EXPECT_NEAR(Sample(mask, 16, 16, 0), 0.5f, 0.04f);
    EXPECT_NEAR(Sample(mask, 31, 16, 0), 1.0f, 0.04f);
}

TEST(MeshGradientPicture, ClipOpacityAndTransparency)
{
    // Black over white: what is drawn shows in how dark each pixel gets.
    struct Case
    {
        const char* name;
        float alpha;
        float opacity;
        bool clipPath;
        bool clipRect;
        // The level inside the drawn part, and whether pixel (5, 5) and (50, 50) are drawn.
        float level;
        bool drawnAt5;
        bool drawnAt50;
    };
    const Case cases[] = {
        {"plain", 1.0f, 1.0f, false, false, 0.0f, true, true},
        {"opacity", 1.0f, 0.5f, false, false, 0.5f, true, true},
        {"transparent knots", 0.5f, 1.0f, false, false, 0.5f, true, true},
        {"clip path on the right half", 1.0f, 1.0f, true, false, 0.0f, false, true},
        {"clip rectangle in the middle", 1.0f, 1.0f, false, true, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gradient gradient;
        ASSERT_EQ(gradient->InitFromRect({0, 0, 64, 64}), 0);
        const GSColor black = Grey(0, c.alpha);
        gradient->SetColors(&black, 1);
        PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 64, 64, 255);
        auto drawing = drawing_test::MakePictureDrawing(&picture, nullptr);
        drawing->SetOpacity(c.opacity);
        GSDrawingPath<float> right;
        ASSERT_EQ(right.AppendRect({32, 0, 32, 64}), 0);
        if (c.clipPath)
            drawing->PushClipPath(right, 1, 0);
        GSFloatRect middle{16, 16, 40, 40};
        if (c.clipRect)
            (void)drawing->SetClipRect(nullptr, &middle);
        drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
        if (c.clipPath)
            drawing->PopClipPath();
        for (std::int32_t at : {5, 50}) {
            const bool drawn = at == 5 ? c.drawnAt5 : c.drawnAt50;
            SCOPED_TRACE(at);
            for (std::int32_t ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(Sample(picture, at, at, ch), drawn ? c.level : 1.0f, 0.03f);
        }
        if (c.clipPath) {
            EXPECT_NEAR(Sample(picture, 31, 40, 0), 1.0f, 0.03f);
        }
        if (c.clipRect) {
            EXPECT_NEAR(Sample(picture, 15, 30, 0), 1.0f, 0.03f);
            EXPECT_NEAR(Sample(picture, 16, 30, 0), 0.0f, 0.03f);
            EXPECT_NEAR(Sample(picture, 56, 30, 0), 1.0f, 0.03f);
        }
    }
}

TEST(MeshGradientPicture, AClipPathLeavesTheGradientInPlace)
{
    // Drawn through a picture of its own, the clipped part matches the unclipped drawing.
    auto draw = [](bool clip) {
        Gradient gradient;
        MakeFourColours(*gradient, {0, 0, 64, 64});
        PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 64, 64, 255);
        auto drawing = drawing_test::MakePictureDrawing(&picture, nullptr);
        GSDrawingPath<float> corner;
        EXPECT_EQ(corner.AppendRect({24, 40, 40, 24}), 0);
        if (clip)
            drawing->PushClipPath(corner, 1, 0);
        drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
        return picture;
    };
    const PIC whole = draw(false);
    const PIC clipped = draw(true);
    EXPECT_NEAR(Sample(whole, 0, 0, 1), 0.0f, 0.04f);
    EXPECT_NEAR(Sample(whole, 63, 0, 1), 1.0f, 0.04f);
    for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 24 && y >= 40;
            for (std::int32_t c = 0; c < 3; ++c) {
                const float expected = inside ? Sample(whole, x, y, c) : 1.0f;
                if (std::fabs(Sample(clipped, x, y, c) - expected) > 1.5f / 255.0f) {
                    ADD_FAILURE() << "at " << x << "," << y << " channel " << c;
                    return;
                }
            }
        }
    }
}

TEST(MeshGradientPicture, FittedIntoARectangle)
{
    Gradient gradient;
    MakeFourColours(*gradient, {0, 0, 64, 64});
    PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 64, 64, 0);
    auto drawing = drawing_test::MakePictureDrawing(&picture, nullptr);
    drawing->DrawMeshGradient(gradient.mesh, {32, 32, 32, 32});
    // The gradient fills the lower right quarter only, its red corner at (32, 32).
    EXPECT_EQ(Sample(picture, 20, 20, 0), 0.0f);
    EXPECT_EQ(Sample(picture, 40, 10, 1), 0.0f);
    EXPECT_NEAR(Sample(picture, 32, 32, 0), 1.0f, 0.05f);
    EXPECT_NEAR(Sample(picture, 63, 32, 1), 1.0f, 0.05f);
    // The mesh itself keeps its rectangle.
    EXPECT_EQ(gradient->rect, (GSTRect<float>{0, 0, 64, 64}));
}

TEST(MeshGradientPicture, TilesOnAPoolPaintWhatOneTaskPaints)
{
    // The tiles of a 600 x 300 area, row by row.
    GSMeshTileQueue queue;
    queue.Start(600, 300);
    std::vector<GSTRect<std::int32_t>> tiles;
    for (GSTRect<std::int32_t> tile = queue.Take(); tile.width != 0 || tile.height != 0; tile = queue.Take())
        tiles.push_back(tile);
    EXPECT_EQ(tiles, (std::vector<GSTRect<std::int32_t>>{{0, 0, 256, 256},
                                                         {256, 0, 256, 256},
                                                         {512, 0, 88, 256},
                                                         {0, 256, 256, 44},
                                                         {256, 256, 256, 44},
                                                         {512, 256, 88, 44}}));

    // A smooth 3 x 3 mesh with curved inner curves, drawn by one task and by many.
    auto draw = [](GSGenericThreadActionObject* pool) {
        Gradient gradient;
        EXPECT_EQ(gradient->InitFromRect({0, 0, 900, 600}), 0);
        EXPECT_EQ(gradient->InsertRowCurve(0, 0.4f), 0);
        EXPECT_EQ(gradient->InsertColumnCurve(0, 0.3f), 0);
        gradient->SetInterpolation(1);
        GSColor colours[9];
        for (int k = 0; k < 9; ++k)
            colours[k] = RGB(k / 8.0f, (k % 3) / 2.0f, (k % 2) * 1.0f);
        gradient->SetColors(colours, 9);
        PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 900, 600, 0);
        auto drawing = drawing_test::MakePictureDrawing(&picture, nullptr);
        if (pool)
            drawing->SetThreadPool(pool);
        drawing->SetMatrix(GSDrawingMatrix::MakeRotationAroundCenter({0, 0, 900, 600}, 0.3f));
        drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
        return picture;
    };
    PIC one = draw(nullptr);
    PIC many = draw(&drawing_test::BandTestPool());
    SaveForViewing(many, "mesh_gradient_tiles");
    // Tiles start their patches part of the way down, so the sums along the edges may round
    // differently; a gap or a pixel painted twice would differ by far more.
    const drawing_test::PictureDifference d = drawing_test::ComparePictures(one, many);
    EXPECT_TRUE(d.sameShape);
    EXPECT_LE(d.largest, 1);
    EXPECT_LT(d.mean, 0.01);
    // Something was drawn.
    EXPECT_GT(Sample(one, 450, 300, 0), 0.0f);
}

TEST(MeshGradientPicture, DamagedEmptyOrHiddenMeshesDrawNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(GSBezierMeshGradient&)> damage;
        GSDrawingMatrix matrix;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"no curves", [](GSBezierMeshGradient&) {}, {}},
        {"positions lost", [](GSBezierMeshGradient& g) { g.rowPositions.RemoveAll(); }, {}},
        {"a curve lost", [](GSBezierMeshGradient& g) { g.columnCurves.RemoveRange(1, 1); }, {}},
        {"outside the picture", nullptr, GSDrawingMatrix::MakeTranslation(500, 0)},
        {"matrix not finite", nullptr, GSDrawingMatrix::MakeTranslation(nan, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gradient gradient;
        if (c.damage) {
            if (std::string(c.name) != "no curves")
                MakeFourColours(*gradient, {0, 0, 32, 32});
            c.damage(*gradient);
        } else {
            MakeFourColours(*gradient, {0, 0, 32, 32});
        }
        PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 32, 32, 9);
        PIC mask = drawing_test::FilledPicture(kPicTypeGrey, 32, 32, 9);
        auto drawing = drawing_test::MakePictureDrawing(&picture, &mask);
        drawing->SetMatrix(c.matrix);
        drawing->DrawMeshGradient(gradient.mesh, {0, 0, 0, 0});
        drawing->DrawMeshGradient(gradient.mesh, {1, 1, 20, 20});
        EXPECT_EQ(picture.GetBoundsOfLevel(9, 1).width, 0);
        EXPECT_EQ(mask.GetBoundsOfLevel(9, 1).width, 0);
    }
    // No gradient at all.
    PIC picture = drawing_test::FilledPicture(kPicTypeRGB, 8, 8, 9);
    drawing_test::MakePictureDrawing(&picture, nullptr)->DrawMeshGradient(nullptr, {0, 0, 0, 0});
    EXPECT_EQ(picture.GetBoundsOfLevel(9, 1).width, 0);
}

} // namespace
