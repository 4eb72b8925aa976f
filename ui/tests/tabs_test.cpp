// Group frames with their title gaps, tabs of every flag, and the small geometry helpers.

#include "drawing/tests/PaintTestDrawing.h"
#include "ui/frame/GSRoundedPaths.h"
#include "ui/frame/GSTabsAndGroups.h"
#include "ui/tests/UIPictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Point 1 is where the first piece of the top edge stops and point 2 starts the next piece, so the
// two show the gap as it was really cut. A gap's start is in the same coordinates as the
// rectangle, not relative to it: for {90, 40} the raw end of 130 becomes 10 + 100 - 4 = 106.
TEST(GroupFrames, GapsAreCutToTheStraightPartOfTheTopEdge)
{
    const GSFloatRect r{10, 10, 100, 50};
    struct Case
    {
        GSGroupGap gap;
        float from, to; // the top edge's line ends before and after the gap
    };
    const Case cases[] = {
        {{30, 20}, 30, 50},
        {{5, 30}, 14, 35},   // cut at x + 4, keeping its end
        {{90, 40}, 90, 106}, // cut at x + w - 4
    };
    for (const Case& c : cases) {
        GSDrawingPath<float> path;
        ASSERT_EQ(AppendGroupFramePath(r, &c.gap, path), 0);
        EXPECT_EQ(path.PointAt(1), (GSTPoint<float>{c.from, 10})) << c.gap.start;
        EXPECT_EQ(path.TypeAt(2), 0) << "a new subpath after the gap";
        EXPECT_EQ(path.PointAt(2), (GSTPoint<float>{c.to, 10})) << c.gap.start;
    }
    // A gap of zero width must not split the top edge: it has to give as many points as passing no
    // gap.
    GSDrawingPath<float> whole, none;
    const GSGroupGap empty{30, 0};
    ASSERT_EQ(AppendGroupFramePath(r, &empty, whole), 0);
    ASSERT_EQ(AppendGroupFramePath(r, nullptr, none), 0);
    EXPECT_EQ(whole.Count(), none.Count());
    GSDrawingPath<float> plain;
    ASSERT_EQ(AppendRoundedRect(plain, r, 4, 4, 0), 0);
    EXPECT_EQ(plain.Count(), 5);
    // With no drawing the call still returns the inner rectangle, 4 in from each side: 40 - 8 = 32
    // and 30 - 8 = 22.
    EXPECT_EQ(DrawGroupFrame(nullptr, GSIntRect{0, 0, 40, 30}, nullptr, 0), (GSIntRect{4, 4, 32, 22}));
}

TEST(Tabs, GeometryHelpers)
{
    // The points may come in either order; the smaller x and y become the origin.
    EXPECT_EQ(RectFromPoints({10, 5}, {2, 9}), (GSFloatRect{2, 5, 8, 4}));
    // The slope is y over x, so a vertical direction gives infinity and {2, 3} gives 1.5.
    EXPECT_TRUE(std::isinf(GetDirectionSlope({0, 3})));
    EXPECT_FLOAT_EQ(GetDirectionSlope({2, 3}), 1.5f);
}

TEST(Tabs, SheetsOfTabsAndGroupFrames)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        auto drawing = drawing_test::MakePaintDrawing(5 * 34 + 64, 40, true);
        drawing->SetFillColor(GetWindowBackgroundCopy());
        drawing->FillIntRect(GSIntRect{0, 0, 5 * 34 + 64, 40});
        const std::int32_t flags[] = {0, kTabRounded, kTabRounded | kTabOutline, kTabOutline | kTabClosed,
                                      kTabAccent | kTabOutline};
        for (int i = 0; i < 5; ++i) {
            DrawTab(drawing.get(), GSIntRect{4 + i * 34, 4, 30, 14}, 0x08, flags[i]);
            DrawTab(drawing.get(), GSIntRect{4 + i * 34, 22, 30, 14}, i == 4 ? 0x0A : 0x09, flags[i]);
        }
        // The gap is in sheet coordinates: the frame spans x 174 to 230 and the gap 180 to 200.
        const GSGroupGap gap{5 * 34 + 10, 20};
        DrawGroupFrame(drawing.get(), GSIntRect{5 * 34 + 4, 4, 56, 32}, &gap, 1);
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "tabs_dark" : "tabs_light", 24, 0.5);
    }
}

} // namespace
