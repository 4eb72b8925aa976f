// Regions (building, union, difference, intersection, the enumerator), the clip stack (bounds,
// lazy regions, coverage clipping), coverage rows and the fill delegates that use them.

#include "drawing/core/GSClipStack.h"
#include "drawing/core/GSRegion.h"
#include "drawing/fill/GSCoverageRow.h"
#include "drawing/tests/TestDrawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Runs = std::vector<GSRegionSpan>;

// Copies the spans in index order, so a plain vector comparison checks their number, their order
// and their ends at once.
Runs RunsOf(const GSRegion& region)
{
    Runs runs;
    for (std::int64_t i = 0; i < region.Count(); ++i)
        runs.push_back(region.SpanAt(i));
    return runs;
}

// Appends the runs exactly as given. Callers list them by row and then from left to right, as {y,
// first x, last x} with both ends inside the run.
GSRegion RegionOf(const Runs& runs)
{
    GSRegion region;
    for (const GSRegionSpan& s : runs)
        region.AppendSpan(s);
    return region;
}

// Leaves the outline open after the fourth point; the fills treat the missing side as closed. The
// checks are EXPECT because ASSERT can't be used in a function that returns a value.
template <class T> GSDrawingPath<T> Square(T x0, T y0, T x1, T y1)
{
    GSDrawingPath<T> path;
    EXPECT_EQ(path.MoveTo({x0, y0}), 0);
    EXPECT_EQ(path.AppendLineTo({x1, y0}), 0);
    EXPECT_EQ(path.AppendLineTo({x1, y1}), 0);
    EXPECT_EQ(path.AppendLineTo({x0, y1}), 0);
    return path;
}

TEST(Region, BuiltFromPaths)
{
    GSRegion region;
    // An integer path keeps its right edge column: the square from 0 to 10 gives x 0 to 10 in rows
    // 0 to 9.
    region.SetFromPath(Square<std::int32_t>(0, 0, 10, 10), 1);
    ASSERT_EQ(region.Count(), 10);
    EXPECT_EQ(region.SpanAt(0), (GSRegionSpan{0, 0, 10}));
    // With 0x81 the right column is dropped, so each run checked ends at 9 instead of 10.
    region.SetFromPath(Square<std::int32_t>(0, 0, 10, 10), 0x81);
    EXPECT_EQ(region.SpanAt(9), (GSRegionSpan{9, 0, 9}));
    // With 0x40 the bottom row is kept as well, giving rows 0 to 10.
    region.SetFromPath(Square<std::int32_t>(0, 0, 10, 10), 0x40);
    EXPECT_EQ(region.Count(), 11);
    ASSERT_EQ(region.SetFromFloatPath(Square<float>(0, 0, 10, 10), 1), 0);
    ASSERT_EQ(region.Count(), 10);
    EXPECT_EQ(region.SpanAt(9), (GSRegionSpan{9, 0, 9}));
    // The square lies wholly outside these bounds. That is a success with an empty result, and the
    // ten rows of the previous call must be gone.
    region.SetBounds({100, 100, 50, 50});
    ASSERT_EQ(region.SetFromFloatPath(Square<float>(0, 0, 10, 10), 1), 0);
    EXPECT_TRUE(region.IsEmpty());
}

TEST(Region, UnionAndDifferenceOfRuns)
{
    // One starting row, the span applied to it, and the expected union and difference. Ends are
    // inclusive, so 0..4 and 5..9 touch and merge, while 0..4 and 6..9 leave pixel 5 free and stay
    // apart. In the third case 3..12 bridges the first two runs into 0..15; subtracting it leaves
    // 0..2 and 13..15. The run at 20..25 is out of reach both times.
    struct Case
    {
        Runs row;
        GSRegionSpan span;
        Runs unioned;
        Runs subtracted;
    } cases[] = {
        {{{0, 0, 4}}, {0, 5, 9}, {{0, 0, 9}}, {{0, 0, 4}}},
        {{{0, 0, 4}}, {0, 6, 9}, {{0, 0, 4}, {0, 6, 9}}, {{0, 0, 4}}},
        {{{0, 0, 5}, {0, 10, 15}, {0, 20, 25}},
         {0, 3, 12},
         {{0, 0, 15}, {0, 20, 25}},
         {{0, 0, 2}, {0, 13, 15}, {0, 20, 25}}},
        {{{0, 0, 5}, {0, 10, 15}}, {0, 0, 20}, {{0, 0, 20}}, {}},
        {{{0, 0, 5}}, {0, 2, 3}, {{0, 0, 5}}, {{0, 0, 1}, {0, 4, 5}}},
        {{{1, 0, 5}}, {0, 2, 3}, {{0, 2, 3}, {1, 0, 5}}, {{1, 0, 5}}},
    };
    for (const Case& c : cases) {
        // Union and Subtract change the region they are called on, so each operation starts from a
        // fresh copy of the row.
        GSRegion a = RegionOf(c.row);
        a.Union(RegionOf({c.span}));
        EXPECT_EQ(RunsOf(a), c.unioned);
        GSRegion b = RegionOf(c.row);
        b.Subtract(RegionOf({c.span}));
        EXPECT_EQ(RunsOf(b), c.subtracted);
    }
    GSRegion region = RegionOf({{0, 0, 9}});
    // One run cut by two runs splits into two, so the result can hold more spans than the region
    // started with.
    region.Intersect(RegionOf({{0, 2, 3}, {0, 6, 7}}));
    EXPECT_EQ(RunsOf(region), (Runs{{0, 2, 3}, {0, 6, 7}}));
    region.Intersect(GSRegion());
    EXPECT_TRUE(region.IsEmpty());
    GSRegion rows = RegionOf({{0, 0, 9}, {1, 0, 9}, {2, 0, 9}});
    // Rows 0 and 2 have no partner in the other region and must vanish entirely, not just the
    // pixels outside 3..4 in row 1.
    rows.Intersect(RegionOf({{1, 3, 4}}));
    EXPECT_EQ(RunsOf(rows), (Runs{{1, 3, 4}}));
    EXPECT_EQ(RegionOf({{1, 3, 4}}).IsEqual(rows), 1);
}

TEST(Region, EnumeratorSeeksAndWalks)
{
    // Row 3 has a gap at 6 and 7, and row 4 has no runs; the seeks and steps below depend on both.
    GSRegion region = RegionOf({{3, 0, 5}, {3, 8, 9}, {5, 1, 2}});
    GSRegionEnumerator cursor(&region);
    cursor.Seek({4, 3});
    EXPECT_EQ(cursor.Current(), (GSRegionSpan{3, 0, 5}));
    // The point is {x, y}. Here x = 6 falls in the gap after 0..5, so the cursor lands on the next
    // run to the right, 8..9.
    cursor.Seek({6, 3});
    EXPECT_EQ(cursor.Current(), (GSRegionSpan{3, 8, 9}));
    cursor.Seek({0, 3});
    // The first step goes from 0..5 to 8..9. The second fails because the following span belongs
    // to row 5.
    EXPECT_TRUE(cursor.NextInRow());
    EXPECT_FALSE(cursor.NextInRow());
    cursor.Seek({0, 3});
    // Moves past the rest of row 3 and the empty row 4 straight to row 5, which is the last.
    EXPECT_TRUE(cursor.NextRow());
    EXPECT_EQ(cursor.Current().y, 5);
    EXPECT_FALSE(cursor.NextRow());
}

TEST(ClipStack, BoundsPopsAndRegions)
{
    GSClipStack stack;
    EXPECT_EQ(stack.GetBounds(), (GSTRect<std::int32_t>{0, 0, 256000, 256000}));
    // Popping an empty stack must do nothing, and must not unbalance the pushes that follow.
    stack.PopPath();
    stack.PopMask();
    stack.PushPath(GSDrawingMatrix(), Square<float>(0, 0, 10, 10), 1, 0);
    stack.PushPath(GSDrawingMatrix(), Square<float>(5, 0, 15, 10), 1, 0);
    // The bounds are x, y, width and height: 0..10 and 5..15 overlap from 5 to 10, hence a width
    // of 5.
    EXPECT_EQ(stack.GetBounds(), (GSTRect<std::int32_t>{5, 0, 5, 10}));
    // An inverted entry clips away what it covers and never narrows the bounds.
    stack.PushPath(GSDrawingMatrix(), Square<float>(6, 0, 7, 10), 1, 1);
    EXPECT_EQ(stack.GetBounds(), (GSTRect<std::int32_t>{5, 0, 5, 10}));
    std::vector<std::uint8_t> row(16, 255);
    // Clips 16 pixels from x = 0 in row 3. The two squares leave pixels 5 to 9, and the inverted
    // entry removes pixel 6 from them.
    stack.ClipCoverage(0, 3, 16, row.data());
    std::vector<std::uint8_t> expected = {0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(row, expected);
    stack.PopPath();
    stack.PopPath();
    stack.PopPath();
    EXPECT_FALSE(stack.IsClipping());

    // An entry with no points clips everything unless inverted.
    GSClipStack empty;
    empty.PushPath(GSDrawingMatrix(), GSDrawingPath<float>(), 1, 0);
    EXPECT_EQ(empty.GetBounds().width, 0);
    // Quality 1 keeps sixteen times the device coordinates; the bounds are in device pixels.
    GSClipStack fine;
    fine.SetQuality(1);
    fine.PushPath(GSDrawingMatrix(), Square<float>(1, 1, 3.5f, 3), 1, 0);
    // The second point (3.5, 1) is stored as (56, 16). The bounds round outwards: x from 1 to 3.5
    // needs pixels 1 to 3, a width of 3.
    EXPECT_EQ(fine.GetPathEntry(0).path.points[1], (GSTPoint<float>{56, 16}));
    EXPECT_EQ(fine.GetPathBounds(0), (GSTRect<std::int32_t>{1, 1, 3, 2}));
    // An entry keeps the quality it was pushed with; a later change must not reinterpret its
    // scaled points.
    fine.SetQuality(0);
    EXPECT_EQ(fine.GetPathEntry(0).quality, 1);
    std::vector<std::uint8_t> half(4, 255);
    // The row starts at x = 1, so its third byte is pixel 3, covered from 3 to 3.5: half of 255,
    // cut down to 127.
    fine.ClipCoverage(1, 1, 4, half.data());
    EXPECT_EQ(half, (std::vector<std::uint8_t>{255, 255, 127, 0}));
}

TEST(CoverageRow, RunsAddFractionsOfPixels)
{
    CoverageRow row(4, 4);
    ASSERT_EQ(row.BeginSpan(0, 64), 0);
    // Sixteen sub-pixels span four pixels. One sub-row fills 4 of the 16 samples in a pixel, which
    // is 0.25; the three repeats below bring it to 1.
    row.AddRun(0, 16);
    EXPECT_EQ(row.TouchedCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(row.FirstCell()[i], 0.25f);
    for (int s = 0; s < 3; ++s)
        row.AddRun(0, 16);
    std::uint8_t* bytes = row.ToBytes();
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[3], 255);

    CoverageRow small(4, 4);
    ASSERT_EQ(small.BeginSpan(0, 64), 0);
    // Sub-pixels 5 and 6 both lie in pixel 1, giving 2/16. FirstTouched is in sub-pixels, so it
    // reports 4, the start of that pixel.
    small.AddRun(5, 2);
    EXPECT_FLOAT_EQ(small.FirstCell()[0], 0.125f);
    EXPECT_EQ(small.FirstTouched(), 4);

    CoverageRow spread(4, 1);
    ASSERT_EQ(spread.BeginSpan(0, 64), 0);
    // Sub-pixels 6 to 12: two of four in pixel 1, all of pixel 2, one of four in pixel 3.
    spread.AddRun(6, 7);
    ASSERT_EQ(spread.TouchedCount(), 3);
    EXPECT_FLOAT_EQ(spread.FirstCell()[0], 0.5f);
    EXPECT_FLOAT_EQ(spread.FirstCell()[1], 1.0f);
    EXPECT_FLOAT_EQ(spread.FirstCell()[2], 0.25f);

    // A second run left of the first widens the touched range with empty cells.
    CoverageRow gap(1, 1);
    ASSERT_EQ(gap.BeginSpan(0, 20), 0);
    gap.AddRun(10, 1);
    gap.AddRun(3, 1);
    EXPECT_EQ(gap.FirstTouched(), 3);
    EXPECT_EQ(gap.TouchedCount(), 8);
    EXPECT_FLOAT_EQ(gap.FirstCell()[3], 0.0f);

    // Wide rows use the heap; a narrower span keeps whichever buffer holds it, with its cells,
    // and a span wider than the inline cells in use moves to the heap.
    CoverageRow wide(1, 1);
    ASSERT_EQ(wide.BeginSpan(0, 5000), 0);
    float* heap = wide.Cells();
    wide.AddRun(10, 2);
    ASSERT_EQ(wide.BeginSpan(0, 100), 0);
    EXPECT_EQ(wide.Cells(), heap);
    EXPECT_FLOAT_EQ(wide.FirstCell()[1], 1.0f);
    // A negative width fails and also gives up the buffer, so the next span starts again with the
    // inline cells instead of the heap.
    EXPECT_EQ(wide.BeginSpan(0, -1), 1);
    EXPECT_EQ(wide.Cells(), nullptr);
    ASSERT_EQ(wide.BeginSpan(0, 100), 0);
    float* narrow = wide.Cells();
    EXPECT_NE(narrow, heap);
    // 4096 cells is the most the inline buffer holds; one more forces the move.
    ASSERT_EQ(wide.BeginSpan(0, 4096), 0);
    EXPECT_EQ(wide.Cells(), narrow);
    ASSERT_EQ(wide.BeginSpan(0, 4097), 0);
    EXPECT_NE(wide.Cells(), narrow);
    // An empty span without a buffer gives none.
    CoverageRow empty(4, 4);
    EXPECT_EQ(empty.BeginSpan(8, 0), 0);
    EXPECT_EQ(empty.Cells(), nullptr);
    // A run of no sub-pixels still widens the touched range to its pixel.
    CoverageRow zero(4, 1);
    ASSERT_EQ(zero.BeginSpan(0, 64), 0);
    zero.AddRun(5, 0);
    EXPECT_EQ(zero.FirstTouched(), 4);
    EXPECT_EQ(zero.TouchedCount(), 1);
    EXPECT_FLOAT_EQ(zero.FirstCell()[0], 0.0f);
}

TEST(FillDelegates, AntialiasRowsAndBandEnds)
{
    auto drawing = drawing_test::MakeDrawing(32, 32);
    drawing->wantsMask = false;
    GSColor black = GSColor::Black;
    GSAntialiasFillDelegate delegate(drawing.get(), &black, 4, 4);
    ASSERT_EQ(delegate.Begin({0, 0, 64, 64}), 0);
    delegate.DrawSpan(24, 0, 16);
    delegate.DrawSpan(25, 0, 16);
    // Sub-pixels 0..7 and 4..11 of the same sub-row overlap on pixel 1. That pixel thus collects
    // 16 samples and reaches 255, while pixel 0 has 12 of 16, or 191.
    delegate.DrawSpan(26, 0, 8);
    delegate.DrawSpan(26, 4, 8);
    // All four spans belong to pixel row 6 and no later row follows them, so the result is checked
    // only once End has been called.
    delegate.End();
    const auto* run = drawing->Last("BlendCoverageRun");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->rect, (GSIntRect{0, 6, 4, 1}));
    // Sub-rows 24 to 26 of 4: pixels 0 and 1 got three rows (one twice), 2 and 3 two.
    EXPECT_EQ(drawing->At(0, 6), 191);
    EXPECT_EQ(drawing->At(1, 6), 255);
    EXPECT_EQ(drawing->At(3, 6), 127);

    // Rows above the device origin round down: sub-rows -3 and -2 of factor 4 are pixel row -1.
    drawing->ClearCalls();
    ASSERT_EQ(delegate.Begin({0, -8, 64, 72}), 0);
    delegate.DrawSpan(-3, 0, 4);
    delegate.DrawSpan(-2, 0, 4);
    // Sub-row 0 belongs to pixel row 0. Rounding towards zero would put -3 and -2 there too and
    // give one run instead of two.
    delegate.DrawSpan(0, 0, 4);
    delegate.End();
    ASSERT_EQ(drawing->Count("BlendCoverageRun"), 2);
    EXPECT_EQ(drawing->calls[0].rect.y, -1);
    EXPECT_EQ(drawing->calls[1].rect.y, 0);

    // The plain delegate paints each span as a one-pixel-high run.
    drawing->ClearCalls();
    GSCommonDrawingFillDelegate plain(drawing.get(), &black);
    // The arguments are row, first x and count, whereas the recorded rectangle is x, y, width and
    // height.
    plain.DrawSpan(5, 2, 7);
    ASSERT_EQ(drawing->Count("FillCoverageRun"), 1);
    EXPECT_EQ(drawing->Last("FillCoverageRun")->rect, (GSIntRect{2, 5, 7, 1}));
}

} // namespace
