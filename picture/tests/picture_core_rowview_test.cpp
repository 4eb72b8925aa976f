// Coverage rows of a picture row view: one positioned mask, one mask from the origin, both
// multiplied, the rectangle they are cut to, and the line buffer's inline room and heap block.

#include "picture/core/PictureRowView.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises a row view over byte masks and the line buffer behind it. Each view test builds
// level-filled masks, binds them through one of the Init functions, which also sets the view's
// rectangle, and then asks for coverage rows in picture coordinates. With one mask a row points
// straight into the mask's own memory; with two, their product is worked out in the view's line
// buffer. The mask laid from the origin is held by address, so it has to outlive the view's use.
PIC Grey(GSPixelPoint size, std::uint8_t level)
{
    PIC pic(0, size, false);
    for (int y = 0; y < size.y; ++y)
        std::memset(pic.GetWritableRow(y), level, static_cast<std::size_t>(size.x));
    return pic;
}

TEST(PictureRowView, PositionedMaskAlone)
{
    PIC mask = Grey({100, 50}, 200);
    mask.GetWritableRow(0)[0] = 17;
    PictureRowView view;
    InitRowViewAt(view, &mask, {10, 20});
    EXPECT_EQ(view.GetRect(), (GSPixelRect{10, 20, 100, 50}));
    // View row 20 less the mask's top of 20 is mask row 0; equal pointers show that no bytes are
    // copied.
    EXPECT_EQ(view.GetCoverageRow(20), mask.GetRow(0));
    EXPECT_EQ(view.GetCoverageRow(20)[0], 17);
    // Only a mask laid from the origin is reported here, so a positioned one leaves it null.
    EXPECT_EQ(view.GetSingleMask(), nullptr);
    EXPECT_TRUE(view.LacksEitherMask());
    DestroyPictureRowView(view);
}

TEST(PictureRowView, MaskFromTheOrigin)
{
    PIC mask = Grey({30, 20}, 9);
    PictureRowView view;
    InitRowViewOverMask(view, &mask);
    EXPECT_EQ(view.GetRect(), (GSPixelRect{0, 0, 30, 20}));
    view.IntersectRect({5, 2, 10, 10});
    // The cut rectangle starts at x 5, so the row pointer moves 5 bytes in.
    EXPECT_EQ(view.GetCoverageRow(3), mask.GetRow(3) + 5);
    EXPECT_EQ(view.GetMaskRow(3), mask.GetRow(3) + 5);
    EXPECT_EQ(view.GetSingleMask(), &mask);

    PIC empty;
    PictureRowView none;
    InitRowViewOverMask(none, &empty);
    EXPECT_FALSE(none.IsRectValid());
    EXPECT_EQ(none.GetCoverageRow(0), nullptr);
}

TEST(PictureRowView, IntersectingRectangles)
{
    PictureRowView view;
    // A fresh view has no rectangle yet, so the first one is taken whole.
    view.IntersectRect({0, 0, 10, 10});
    // This spans x 5 to 15 and y -5 to 5; cut to 0 to 10 both ways, it leaves 5 x 5 at (5, 0).
    view.IntersectRect({5, -5, 10, 10});
    EXPECT_EQ(view.GetRect(), (GSPixelRect{5, 0, 5, 5}));
    // Without overlap only the size drops to zero; the origin stays at (5, 0).
    view.IntersectRect({50, 50, 3, 3});
    EXPECT_EQ(view.GetRect(), (GSPixelRect{5, 0, 0, 0}));
}

TEST(PictureRowView, BothMasksMultiply)
{
    PIC positioned = Grey({4, 4}, 255);
    // With the mask placed at (2, 3), this sample appears in view row 3 + 1 = 4 at index 1.
    positioned.GetWritableRow(1)[1] = 128;
    PIC layer = Grey({10, 10}, 128);
    PictureRowView view;
    InitRowViewAtWithMask(view, &positioned, {2, 3}, &layer);
    EXPECT_EQ(view.GetRect(), (GSPixelRect{2, 3, 4, 4}));
    const std::uint8_t* row = view.GetCoverageRow(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[0], 128); // 255 x 128 / 255
    EXPECT_EQ(row[1], 64);  // 128 x 128 / 255
    EXPECT_TRUE(view.GetBuffer().UsesInlineRoom());
    EXPECT_FALSE(view.LacksEitherMask());

    PictureRowView copy;
    copy.Assign(view);
    EXPECT_EQ(copy.GetPicture().GetStore(), positioned.GetStore());
    EXPECT_EQ(copy.GetCoverageRow(4)[1], 64);
    // The copy shares the positioned picture but multiplies into a buffer of its own.
    EXPECT_NE(copy.GetCoverageRow(4), view.GetCoverageRow(4));
}

TEST(PictureRowView, WideRowsUseOneHeapBlock)
{
    // 2049 is one byte more than the inline room takes; the 2048-wide view below still fits.
    PIC wide = Grey({2049, 2}, 255);
    PIC layer = Grey({2049, 2}, 51);
    PictureRowView view;
    InitRowViewAtWithMask(view, &wide, {0, 0}, &layer);
    const std::uint8_t* first = view.GetCoverageRow(0);
    EXPECT_FALSE(view.GetBuffer().UsesInlineRoom());
    EXPECT_EQ(view.GetBuffer().HeapCapacity(), 2049);
    EXPECT_EQ(first[2048], 51);
    // Rows reuse the same block, so the bytes behind an earlier row pointer are replaced by the
    // next request.
    EXPECT_EQ(view.GetCoverageRow(1), first);

    PIC narrow = Grey({2048, 1}, 255);
    PictureRowView inlineView;
    InitRowViewAtWithMask(inlineView, &narrow, {0, 0}, &layer);
    inlineView.GetCoverageRow(0);
    EXPECT_TRUE(inlineView.GetBuffer().UsesInlineRoom());
    EXPECT_EQ(inlineView.GetBuffer().HeapCapacity(), 0);
}

TEST(PictureRowView, ResettingKeepsThePicture)
{
    PIC positioned = Grey({4, 4}, 200);
    PIC layer = Grey({10, 10}, 255);
    PictureRowView view;
    InitRowViewAtWithMask(view, &positioned, {0, 0}, &layer);
    view.ResetMaskAndRect();
    EXPECT_FALSE(view.IsRectValid());
    view.IntersectRect({0, 0, 4, 4});
    // The layer is gone but the positioned picture is still bound, so its row comes back directly
    // instead of a product.
    EXPECT_EQ(view.GetCoverageRow(2), positioned.GetRow(2));
}

TEST(LineBuffer, ReserveKeepsBytesWhenAsked)
{
    LineBuffer buffer;
    ASSERT_EQ(buffer.Reserve(10, false), 0);
    std::memcpy(buffer.Data(), "abcdefghij", 10);
    ASSERT_EQ(buffer.Reserve(3000, true), 0);
    EXPECT_FALSE(buffer.UsesInlineRoom());
    EXPECT_EQ(std::memcmp(buffer.Data(), "abcdefghij", 10), 0);
    std::uint8_t* block = buffer.Data();
    // A smaller request keeps the block, so pointers into it stay good.
    ASSERT_EQ(buffer.Reserve(2500, true), 0);
    EXPECT_EQ(buffer.Data(), block);
    ASSERT_EQ(buffer.Reserve(5000, true), 0);
    EXPECT_EQ(std::memcmp(buffer.Data(), "abcdefghij", 10), 0);
    // The block grows to exactly the size asked for, with no rounding up.
    EXPECT_EQ(buffer.HeapCapacity(), 5000);
}

} // namespace
