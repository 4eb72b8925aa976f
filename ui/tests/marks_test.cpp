// Marks: the pop-up part geometry, grips, grid lines, side lines, the disclosure chevron and the
// hue field.

#include "drawing/tests/PaintTestDrawing.h"
#include "ui/frame/GSMarks.h"
#include "ui/tests/UIPictureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using drawing_test::MakePaintDrawing;

TEST(Marks, PopupPartWidths)
{
    struct Case
    {
        GSIntRect rect;
        std::int32_t options;
        GSIntRect expect;
    };
    const Case cases[] = {
        {{0, 0, 60, 20}, 0, {47, 0, 13, 20}},   // t = 10 < 13 and 60 / 3 >= 13
        {{0, 0, 120, 20}, 0, {105, 0, 15, 20}}, // t = 20 > 15: 15
        {{0, 0, 72, 20}, 0, {59, 0, 13, 20}},   // t = 12
        {{0, 0, 30, 20}, 0, {21, 0, 9, 20}},    // narrow and low room: 9
        {{0, 0, 30, 5}, 0, {17, 0, 13, 5}},     // room beside a flat cell: 13
        {{0, 0, 36, 30}, 0, {25, 0, 11, 30}},   // neither third nor room for 13: 11
        {{10, 0, 60, 20}, 2, {10, 0, 13, 20}},  // at the leading edge
        {{0, 0, 10, 20}, 1, {0, 0, 10, 20}},    // narrow option: at most the width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputePopupArrowRect(c.rect, c.options), c.expect) << c.rect.width << " " << c.options;
    }
    EXPECT_EQ(PopupArrowFits({60, 20}, 13, 0), 1);
    EXPECT_EQ(PopupArrowFits({30, 20}, 11, 0), 0);
    EXPECT_EQ(PopupArrowFits({30, 5}, 11, 1), 1);
}

// The rows (or columns) of the picture with any painted pixel along a line through it.
std::vector<std::int32_t> PaintedRows(const PIC& p, std::int32_t x)
{
    std::vector<std::int32_t> rows;
    for (std::int32_t y = 0; y < p.GetHeight(); ++y)
        if (p.GetRow(y)[x * 3 + 1] != 255)
            rows.push_back(y);
    return rows;
}

TEST(Marks, GripsDrawTwoOrFourLines)
{
    ui_test::DarkInterfaceScope light(false);
    for (std::int32_t thickness : {4, 5}) {
        auto drawing = MakePaintDrawing(40, 20, true);
        DrawGrip(drawing.get(), GSIntRect{0, 5, 40, thickness}, 0);
        // The light lines may be white on white: count the lines through their positions.
        const std::vector<std::int32_t> rows = PaintedRows(drawing->picture, 20);
        EXPECT_EQ(rows.size(), thickness < 5 ? 1u : 2u) << thickness; // the dark ones
        EXPECT_TRUE(PaintedRows(drawing->picture, 5).empty()) << "lines are 2 x 4 pixels long";
    }
}

TEST(Marks, GridLinesByDivisions)
{
    auto drawing = MakePaintDrawing(60, 110, true);
    drawing->SetLineStyle(GSLineStyle::HairlineStyle());
    DrawGridLines(drawing.get(), -4.0f, GSTSize<std::int32_t>{50, 100}, nullptr);
    std::vector<std::int32_t> rows = PaintedRows(drawing->picture, 7);
    EXPECT_EQ(rows, (std::vector<std::int32_t>{0, 25, 50, 75, 100}));
}

TEST(Marks, SideAndEtchedLines)
{
    ui_test::DarkInterfaceScope light(false);
    auto drawing = MakePaintDrawing(20, 20, true);
    DrawEtchedLine(drawing.get(), GSIntRect{2, 5, 16, 2});
    EXPECT_EQ(PaintedRows(drawing->picture, 10), (std::vector<std::int32_t>{5}))
        << "the shadow row (the highlight is white)";
    DrawSideLine(drawing.get(), GSIntRect{0, 0, 10, 10}, 3); // no such side: nothing
    EXPECT_EQ(PaintedRows(drawing->picture, 0).size(), 0u);
}

TEST(Marks, LeadingSquares)
{
    EXPECT_EQ(GetLeadingSquare(GSIntRect{5, 5, 100, 20}), (GSIntRect{5, 5, 20, 20}));
    EXPECT_EQ(GetLeadingSquare(GSIntRect{5, 5, 10, 20}), (GSIntRect{5, 5, 10, 20}));
    EXPECT_EQ(GetLeadingSquare(GSIntRect{5, 5, 0, 20}), GSIntRect{});
    EXPECT_EQ(GetRectAfterLeadingSquare(GSIntRect{5, 5, 100, 20}), (GSIntRect{29, 5, 76, 20}));
}

TEST(Marks, HueFieldsOfAnySize)
{
    PIC field;
    ASSERT_EQ(MakeHueField(field, {64, 32}), 0);
    const std::uint8_t* top = field.GetRow(0);
    EXPECT_EQ(top[0] + top[1] + top[2], 0) << "black at the left";
    EXPECT_EQ(top[63 * 3], 255);
    EXPECT_EQ(top[63 * 3 + 1], 255) << "white at the right";
    EXPECT_GT(top[32 * 3], 200) << "the full hue (red) in the middle";
    EXPECT_LT(top[32 * 3 + 1], 40);
    // One pixel high or wide: no division by zero, and a defined field.
    for (GSTSize<std::int32_t> size :
         {GSTSize<std::int32_t>{1, 1}, GSTSize<std::int32_t>{1, 8}, GSTSize<std::int32_t>{8, 1}}) {
        PIC small;
        ASSERT_EQ(MakeHueField(small, size), 0);
        EXPECT_EQ(small.GetRow(0)[(size.width - 1) * 3], 255);
    }
    // Across the right half a row whitens steadily: no column whitens early and turns back. At
    // widths where a column falls on the ramp's middle (512, 1024) its saturation must not wrap.
    for (std::int32_t width : {64, 255, 256, 257, 511, 512, 513, 1024}) {
        PIC wide;
        ASSERT_EQ(MakeHueField(wide, {width, 3}), 0);
        for (std::int32_t y = 0; y < 3; ++y) {
            const std::uint8_t* row = wide.GetRow(y);
            std::int32_t previous = -1;
            for (std::int32_t j = width / 2; j < width - 1; ++j) {
                const std::int32_t least = std::min({row[j * 3], row[j * 3 + 1], row[j * 3 + 2]});
                ASSERT_GE(least, previous) << "width " << width << ", row " << y << ", column " << j;
                ASSERT_LT(least, 255) << "white before the last column: width " << width << ", column " << j;
                previous = least;
            }
        }
    }
    EXPECT_NE(MakeHueField(field, {0, 5}), 0);
    const PIC* shared = GetHueFieldPicture({0, 0});
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetWidth(), 128);
    EXPECT_EQ(GetHueFieldPicture({10, 10}), shared);
}

TEST(Marks, ChevronsInTheLightInterface)
{
    ui_test::DarkInterfaceScope light(false);
    auto drawing = MakePaintDrawing(4 * 24 + 4, 28, true);
    const GSIntRect r{2, 2, 20, 20};
    DrawChevronInRect(drawing.get(), nullptr, r, 0x18);
    DrawDisclosureChevron(drawing.get(), nullptr, GSIntRect{26, 2, 20, 20}, 1, 0x18);
    DrawDisclosureChevron(drawing.get(), nullptr, GSIntRect{50, 2, 20, 20}, 0, 0x18);
    (void)DrawPopupArrowPart(drawing.get(), nullptr, GSIntRect{74, 2, 22, 20}, 1, 0x18);
    ui_test::ExpectMatchesUIFixture(drawing->picture, "chevrons", 24, 0.5);
}

} // namespace

#include "ui/frame/GSToolbarItems.h"

namespace {

TEST(ToolbarItems, ContentRectanglesAndThemeParts)
{
    EXPECT_EQ(DrawToolbarButtonFlat(nullptr, nullptr, GSIntRect{0, 0, 12, 12}, 0), (GSIntRect{3, 3, 6, 6}));
    EXPECT_EQ(DrawToolbarButtonFlat(nullptr, nullptr, GSIntRect{0, 0, 11, 30}, 3), (GSIntRect{2, 2, 7, 26}));
    EXPECT_EQ(GetCaptionButtonPart(3, 0), 0);
    EXPECT_EQ(GetCaptionButtonPart(1, 1), 17);
    EXPECT_EQ(GetCaptionButtonPart(1, 0), 15);
    struct Case
    {
        std::int32_t state, themeState;
    };
    for (const Case& c : {Case{0x00, 4}, Case{0x28, 3}, Case{0x0A, 2}, Case{0x0C, 1}, Case{0x08, 5}})
        EXPECT_EQ(GetCaptionButtonState(c.state), c.themeState) << c.state;
    // Without a window theme nothing is drawn, and the answer says so.
    auto drawing = drawing_test::MakePaintDrawing(20, 20, true);
    EXPECT_EQ(DrawCaptionButton(drawing.get(), nullptr, GSFloatRect{0, 0, 20, 20}, 0, 0x0C), 0);
    EXPECT_EQ(DrawCaptionButton(drawing.get(), nullptr, GSFloatRect{0, 0, 20, 20}, 3, 0x0C), 0);
    EXPECT_TRUE(PaintedRows(drawing->picture, 10).empty());
    EXPECT_EQ(GetCaptionFrameInsets(1), (GSFrameInsets{1, 1, 2, 2}));
}

TEST(ToolbarItems, BackgroundCellLines)
{
    ui_test::DarkInterfaceScope light(false);
    auto tall = drawing_test::MakePaintDrawing(10, 30, true);
    DrawBackgroundCell(tall.get(), nullptr, GSIntRect{0, 0, 10, 30}, 4);
    // The black line on the right is darker than the left edge, which has the white line.
    const std::uint8_t* row = tall->picture.GetRow(15);
    EXPECT_LT(row[9 * 3], row[0 * 3]);
    auto wide = drawing_test::MakePaintDrawing(30, 10, true);
    DrawBackgroundCell(wide.get(), nullptr, GSIntRect{0, 0, 30, 10}, 4);
    EXPECT_LT(wide->picture.GetRow(9)[15 * 3], wide->picture.GetRow(0)[15 * 3]);
}

TEST(ToolbarItems, ItemsAndCheckBoxesInBothInterfaces)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        auto drawing = drawing_test::MakePaintDrawing(6 * 24 + 4, 28, true);
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, 6 * 24 + 4, 28});
        DrawToolbarButtonFlat(drawing.get(), nullptr, GSIntRect{2, 2, 20, 20}, 1);
        DrawToolbarButtonFlat(drawing.get(), nullptr, GSIntRect{26, 2, 20, 20}, 3);
        DrawCellButton(drawing.get(), nullptr, GSIntRect{50, 2, 20, 20}, 0, 0x1C);
        DrawCheckBox(drawing.get(), nullptr, 1, GSIntRect{76, 4, 16, 16}, 1, 0x18);
        DrawCheckBox(drawing.get(), nullptr, 1, GSIntRect{100, 4, 16, 16}, 2, 0x18);
        FillHoverHighlight(drawing.get(), nullptr, GSIntRect{122, 2, 20, 20}, 1);
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "items_dark" : "items_light", 24, 0.5);
    }
}

} // namespace
