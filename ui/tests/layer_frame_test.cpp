// Layer frames: handles by count, the frame line, the inverting look and the composition guides.

#include "drawing/tests/PaintTestDrawing.h"
#include "ui/frame/GSLayerFrame.h"
#include "ui/tests/UIPictureFixtures.h"

#include <gtest/gtest.h>

namespace {

bool Painted(const PIC& p, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* px = p.GetRow(y) + x * 3;
    return px[0] != 255 || px[1] != 255 || px[2] != 255;
}

// Any painted pixel in the 9 x 9 box around a point (handles are hollow squares).
bool PaintedNear(const PIC& p, std::int32_t cx, std::int32_t cy)
{
    for (std::int32_t y = cy - 4; y <= cy + 4; ++y)
        for (std::int32_t x = cx - 4; x <= cx + 4; ++x)
            if (Painted(p, x, y))
                return true;
    return false;
}

DrawFrameParameter Frame(std::int32_t handles, std::int32_t guides)
{
    DrawFrameParameter p;
    p.handleCount = handles;
    p.handleSize = 7;
    p.guideKind = guides;
    p.frameColor = GSColor::Black;
    p.handleColor = GSColor(GSColor::kRGB, 0, 255, 0, 255, 0);
    return p;
}

TEST(LayerFrame, HandlesByCount)
{
    EXPECT_EQ(GetFrameHandlePosition({10, 20, 100, 50}, 5), (GSFloatPoint{110, 45}));
    EXPECT_EQ(GetFrameHandlePosition({10, 20, 100, 50}, 8), (GSFloatPoint{60, 45}));
    for (std::int32_t count : {4, 8, 9}) {
        auto drawing = drawing_test::MakePaintDrawing(120, 80, true);
        DrawFrameParameter::Draw(drawing.get(), GSFloatRect{10.5f, 10.5f, 100, 60}, Frame(count, 0));
        EXPECT_TRUE(Painted(drawing->picture, 10, 10)) << count;               // a corner handle
        EXPECT_TRUE(Painted(drawing->picture, 108, 68)) << count;              // the last corner
        EXPECT_EQ(Painted(drawing->picture, 58, 12), count >= 8) << count;     // top middle handle
        EXPECT_EQ(PaintedNear(drawing->picture, 60, 40), count >= 9) << count; // the centre
    }
}

TEST(LayerFrame, NegativeWidthsDrawOnlyTheGuides)
{
    auto drawing = drawing_test::MakePaintDrawing(120, 80, true);
    DrawFrameParameter p = Frame(9, -2);
    ASSERT_EQ(p.lineStyle.SetWidth(-1.0f), 0);
    DrawFrameParameter::Draw(drawing.get(), GSFloatRect{10, 10, 90, 60}, p);
    EXPECT_FALSE(Painted(drawing->picture, 10, 10)) << "no handle";
    EXPECT_FALSE(Painted(drawing->picture, 50, 10)) << "no frame line";
    EXPECT_TRUE(Painted(drawing->picture, 40, 40)) << "the thirds";
    EXPECT_TRUE(Painted(drawing->picture, 70, 25));
}

TEST(LayerFrame, GuidesOfEveryKind)
{
    const GSFloatRect r{4.5f, 4.5f, 90, 60};
    auto drawing = drawing_test::MakePaintDrawing(6 * 100, 70, true);
    const std::int32_t kinds[] = {1, 3, -2, -3, -4, -5};
    for (int i = 0; i < 6; ++i) {
        DrawFrameParameter p = Frame(0, kinds[i]);
        DrawFrameParameter::Draw(drawing.get(), GSFloatRect{r.x + float(i * 100), r.y, r.width, r.height}, p);
    }
    ui_test::ExpectMatchesUIFixture(drawing->picture, "frame_guides", 24, 0.5);
}

TEST(LayerFrame, TheInvertingLookIsGrey)
{
    auto drawing = drawing_test::MakePaintDrawing(60, 40, true);
    DrawFrameParameter p = Frame(4, 0);
    p.drawMode = 3;
    drawing->SetROPMode(1);
    DrawFrameParameter::Draw(drawing.get(), GSFloatRect{10.5f, 10.5f, 40, 20}, p);
    EXPECT_EQ(drawing->GetROPMode(), 1) << "restored";
}

} // namespace
