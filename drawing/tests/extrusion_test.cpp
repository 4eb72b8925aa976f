// The 3-D extrusion of vector shapes: the parameter record and its archive form, the body built
// from shapes (points, caps and side walls, depth), the outline and shaded drawings into a
// drawing and into a vector delegate, and the lighting of colours.

#include "TestDrawing.h"
#include "drawing/shading/GSExtruder.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

using namespace drawing_test;
using archive_test::Bytes;

namespace {

GSAttributedDrawingPath Shape(std::initializer_list<GSTPoint<float>> points, bool closeWithFirst)
{
    GSAttributedDrawingPath shape;
    bool first = true;
    for (GSTPoint<float> p : points) {
        const GSStatus added = first ? shape.path.MoveTo(p) : shape.path.AppendLineTo(p);
        EXPECT_EQ(added, 0);
        first = false;
    }
    if (closeWithFirst) {
        EXPECT_EQ(shape.path.AppendLineTo(*points.begin()), 0);
    }
    shape.attribute.fillColor = GSColor::RGBWhite;
    shape.attribute.lineColor = GSColor::RGBBlack;
    return shape;
}

std::int64_t Walls(const GSExtruder& extruder)
{
    std::int64_t walls = 0;
    for (std::int64_t i = 0; i < extruder.shader.surfaces.Count(); ++i) {
        std::int32_t tag = 0;
        if (extruder.TagOf(extruder.shader.surfaces[i].user, tag) && tag < 0)
            ++walls;
    }
    return walls;
}

class RecordingDelegate : public GSExtruderDrawDelegate
{
public:
    void SetFillReferenceMode(std::int32_t) override {}
    void SetMatrix(const GSDrawingMatrix&) override {}
    void SetFillRule(std::int32_t) override {}
    void SetFillColor(const GSColor&) override {}
    void SetLineColor(const GSColor& colour) override { lineColours.push_back(colour); }
    void SetLineStyle(const GSLineStyle&) override {}
    void DrawPath(const GSDrawingPath<float>& path, std::int16_t stroke, std::int16_t fill) override
    {
        strokes += stroke ? 1 : 0;
        fills += fill ? 1 : 0;
        EXPECT_FALSE(path.IsEmpty());
    }
    int strokes = 0;
    int fills = 0;
    std::vector<GSColor> lineColours;
};

} // namespace

TEST(ExtruderData, ArchiveFormAndComparison)
{
    // Defaults: the header, tag 11 with the record part and the end mark only.
    GSExtruderData defaults;
    Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return defaults.Write(&f); });
    Bytes expected = archive_test::WriteClassic([&](GSFile& f) -> GSStatus {
        GSTagWriter writer(&f);
        return writer.BeginObject(0x100) != 0 || writer.BeginTag(11) != 0 ||
                       defaults.GSBasicData::Write(&f) != 0 || writer.EndTag() != 0
                   ? 1
                   : writer.EndObject();
    });
    EXPECT_EQ(bytes, expected);

    // A gain within 1e-5 of 0.5 is not stored; any other depth is; projection -1 as 0xFFFF.
    GSExtruderData changed;
    changed.lightGain = 0.500005f;
    Bytes gainOnly = archive_test::WriteClassic([&](GSFile& f) { return changed.Write(&f); });
    EXPECT_EQ(gainOnly, expected);
    changed.depth = 0.500001f;
    changed.projection = -1;
    changed.rotationY = 0.3f;
    changed.SetName(GSString("Deep"));
    Bytes full = archive_test::WriteClassic([&](GSFile& f) { return changed.Write(&f); });
    GSExtruderData back;
    ASSERT_EQ(archive_test::ReadInto(&back, full), 0);
    EXPECT_EQ(back.projection, -1);
    EXPECT_EQ(back.depth, 0.500001f);
    EXPECT_EQ(back.rotationY, 0.3f);
    EXPECT_EQ(archive_test::Std(back.GetName()), "Deep");
    EXPECT_TRUE(back.IsEqual(&changed));

    // Older files: only the name under tag 0.
    Bytes old = archive_test::WriteClassic([](GSFile& f) -> GSStatus {
        GSTagWriter writer(&f);
        return writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || GSString("Old").Write(f) != 0 ||
                       writer.EndTag() != 0
                   ? 1
                   : writer.EndObject();
    });
    GSExtruderData fromOld;
    fromOld.depth = 9.0f;
    ASSERT_EQ(archive_test::ReadInto(&fromOld, old), 0);
    EXPECT_EQ(archive_test::Std(fromOld.GetName()), "Old");
    EXPECT_TRUE(fromOld.IsEqualValues(GSExtruderData()));

    GSExtruderData close, flag;
    close.lightVector.z += 1e-6f;
    flag.unusedFlag = 0;
    EXPECT_TRUE(close.IsEqual(&defaults));
    EXPECT_FALSE(flag.IsEqual(&defaults));
}

TEST(Extruder, BodyFromShapes)
{
    GSExtruder extruder;
    extruder.SetFrame({0, 0, 200, 100});
    // A rectangle closed by a repeated first point: 4 walls, 2 caps, 16 points.
    ASSERT_EQ(extruder.AddPath(Shape({{0, 0}, {200, 0}, {200, 100}, {0, 100}}, true), 0), 0);
    EXPECT_EQ(extruder.shader.points.Count(), 16);
    EXPECT_EQ(extruder.closedFlags[0][0], 1);
    // Depth 0.5 of the shorter normalised side (0.5): the rings lie at z = -0.125 and +0.125; the
    // frame's centre is the origin and its longer side 1.
    EXPECT_FLOAT_EQ(extruder.shader.points[0].z, -0.125f);
    EXPECT_FLOAT_EQ(extruder.shader.points[4].z, 0.125f);
    EXPECT_FLOAT_EQ(extruder.shader.points[0].x, -0.5f);
    EXPECT_FLOAT_EQ(extruder.shader.points[2].y, 0.25f);
    // An open polyline of three points: two walls; a depth given as -0.1 is 0.1 whatever the frame.
    ASSERT_EQ(extruder.AddPath(Shape({{10, 10}, {50, 10}, {50, 60}}, false), 0, -0.1f), 0);
    EXPECT_FLOAT_EQ(extruder.shader.points[16].z, -0.05f);
    // A shape whose points all coincide is dropped and adds no tags.
    ASSERT_EQ(extruder.AddPath(Shape({{5, 5}, {5, 5}}, false), 0), 0);
    EXPECT_EQ(extruder.ShapeCount(), 2);
    EXPECT_EQ(extruder.surfaceTags.size(), 6u);

    ASSERT_EQ(extruder.PrepareDrawing(), 0);
    EXPECT_EQ(Walls(extruder) >= 6, true);
    EXPECT_NE(extruder.shader.bspRoot, nullptr);
    // Opaque colours only: back faces are culled.
    EXPECT_EQ(extruder.shader.cullBackFaces, 1);

    extruder.Clear();
    EXPECT_EQ(extruder.frame, (GSTRect<float>{0, 0, 0, 0}));
    EXPECT_EQ(extruder.GetFrameScale(nullptr), 0.0f);
}

TEST(Extruder, ShadedAndOutlineDrawings)
{
    // A square seen a little from the side, drawn into a drawing: everything painted lies within
    // the projected bounds.
    GSExtruderData parameters;
    parameters.rotationY = 0.4f;
    parameters.rotationX = 0.3f;
    auto build = [&](GSExtruder& extruder, const GSExtruderData& values) {
        extruder.SetData(values);
        extruder.SetFrame({0, 0, 100, 100});
        ASSERT_EQ(extruder.AddPath(Shape({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true), 0), 0);
    };
    GSExtruder extruder;
    build(extruder, parameters);
    const float scale = extruder.GetFrameScale(nullptr);
    const GSDrawingMatrix m =
        GSDrawingMatrix::MakeScale(scale, scale) * GSDrawingMatrix::MakeTranslation(60, 60);
    ASSERT_EQ(extruder.PrepareDrawing(), 0);
    auto drawing = MakeDrawing(120, 120);
    drawing->SetQuality(1);
    extruder.Draw(drawing.get(), m);
    EXPECT_GT(drawing->Area(), 2000.0);
    EXPECT_EQ(drawing->GetQuality(), 1);
    const GSTRect<float> bounds = extruder.GetProjectedBounds(m);
    int outside = 0;
    for (std::int32_t y = 0; y < 120; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
            if ((x + 1 < bounds.x - 1 || y + 1 < bounds.y - 1 || x > bounds.x + bounds.width + 1 ||
                 y > bounds.y + bounds.height + 1) &&
                drawing->At(x, y) != 0)
                ++outside;
    EXPECT_EQ(outside, 0);

    // The same body into a vector delegate: every front cap and visible wall as a filled path.
    RecordingDelegate vectors;
    extruder.drawDelegate = &vectors;
    extruder.Draw(nullptr, m);
    extruder.drawDelegate = nullptr;
    EXPECT_GE(vectors.fills, 3);
    EXPECT_EQ(vectors.strokes, 0);

    // Outline drawing: no tree, walls stroked, a mid-grey for an invisible line colour.
    GSExtruderData outline = parameters;
    outline.lightGain = 0.0f;
    GSExtruder wire;
    build(wire, outline);
    wire.paths[0].attribute.lineColor = GSColor::Clear;
    ASSERT_EQ(wire.PrepareDrawing(), 0);
    EXPECT_EQ(wire.shader.bspRoot, nullptr);
    RecordingDelegate lines;
    wire.drawDelegate = &lines;
    wire.Draw(nullptr, m);
    EXPECT_EQ(lines.strokes, 1);
    ASSERT_EQ(lines.lineColours.size(), 1u);
    EXPECT_EQ(lines.lineColours[0].GetComponentByte(0), 127);
}

TEST(Extruder, PassesAndLighting)
{
    GSExtruder extruder;
    GSExtruderDrawer& drawer = extruder.drawer;
    // A zoom of 2 halves the overlap; a transparent pass draws without antialiasing and overlap,
    // with fill rule 128, and gets its quality back at the end.
    auto drawing = MakeDrawing(8, 8);
    drawing->SetQuality(1);
    drawing->SetDeviceMatrix(GSDrawingMatrix::MakeScale(2, 2), {0, 0, 8, 8});
    drawer.BeginPass(drawing.get(), 0);
    EXPECT_FLOAT_EQ(drawer.overlap, 0.375f);
    drawer.BeginPass(nullptr, 0);
    drawer.BeginPass(drawing.get(), 1);
    EXPECT_EQ(drawing->GetQuality(), 0);
    EXPECT_EQ(drawing->GetFillRule(), 128);
    EXPECT_EQ(drawer.overlap, 0.0f);
    drawer.BeginPass(nullptr, 0);
    EXPECT_EQ(drawing->GetQuality(), 1);
    EXPECT_EQ(drawer.overlap, 0.0f);

    // Lighting: no strength changes nothing, full light makes white, none black, and alpha only
    // grows.
    GSColor colour(kPicTypeRGB, 40, 120, 200, 128, 0);
    GSColor same = colour;
    GSExtruderDrawer::ApplyShade(same, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(same.GetComponentByte(i), colour.GetComponentByte(i));
    GSColor white = colour, black = colour;
    GSExtruderDrawer::ApplyShade(white, 1.0f);
    GSExtruderDrawer::ApplyShade(black, -1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(white.GetComponentByte(i), 255);
        EXPECT_EQ(black.GetComponentByte(i), 0);
    }
    EXPECT_EQ(white.GetAlphaByte(), 255);
    GSColor half = colour;
    GSExtruderDrawer::ApplyShade(half, -0.5f);
    EXPECT_EQ(half.GetComponentByte(2), 100);
    EXPECT_GE(half.GetAlphaByte(), colour.GetAlphaByte());

    // The shade of a normal: towards the light +strength, away -strength; a back face the other way.
    extruder.shader.SetLightDirection({0, 0, 1});
    extruder.data.lightStrength = 0.8f;
    EXPECT_FLOAT_EQ(drawer.Shade(extruder.shader, {0, 0, 1}, 0), 0.8f);
    EXPECT_FLOAT_EQ(drawer.Shade(extruder.shader, {0, 0, -1}, 0), -0.8f);
    EXPECT_FLOAT_EQ(drawer.Shade(extruder.shader, {0, 0, 1}, 1), -0.8f);
}
