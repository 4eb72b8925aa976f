// Copies of pictures: private copies, canvases with borders, views that share a rectangle of their
// source (cut to the source, keeping it alive and unshared), flips and bitmap resources.

#include "colour/value/GSColor.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "picture/core/GSBitmapResources_p.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Neighbouring bytes differ by 3 and neighbouring rows by 50, modulo 256, so a copy that is off by
// a byte or a row shows up. Byte 2 of row 1 is 6 + 50 + 1 = 57.
PIC Pattern(std::int32_t type, GSPixelPoint size)
{
    PIC pic(type, size, false);
    for (std::int32_t y = 0; y < size.y; ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        for (std::int64_t i = 0; i < pic.GetPackedRowBytes(); ++i)
            row[i] = static_cast<std::uint8_t>(i * 3 + y * 50 + 1);
    }
    return pic;
}

// CopyFrom must end with a store of its own whatever the target held before: another picture, the
// very same store, or a picture to be emptied.
TEST(PictureCopies, CopyFromMakesAPrivateCopy)
{
    PIC source = Pattern(1, {6, 4});
    // The target starts with another type and size, so both must be replaced along with the
    // pixels.
    PIC copy(0, {2, 2}, false);
    ASSERT_EQ(copy.CopyFrom(source), 0);
    EXPECT_NE(copy.GetStore(), source.GetStore());
    EXPECT_EQ(copy.GetType(), 1);
    EXPECT_TRUE(copy == source);

    // Here both handles already share one store. Equal pixels are no reason to skip the copy,
    // because the caller wants to write without touching the source.
    PIC shared = source;
    ASSERT_EQ(shared.CopyFrom(source), 0);
    EXPECT_NE(shared.GetStore(), source.GetStore());
    EXPECT_TRUE(shared == source);

    PIC empty;
    // Copying an empty picture is no error: it reports 0 and lets go of what the target held.
    EXPECT_EQ(copy.CopyFrom(empty), 0);
    EXPECT_FALSE(copy.HasStore());
}

TEST(PictureCopies, ResizingToTheSameSizeShares)
{
    PIC source = Pattern(1, {6, 4});
    PIC resized;
    // Nothing needs resampling at the same size, so the result is another handle on the source's
    // store. A caller who needs separate pixels has to use CopyFrom.
    ASSERT_EQ(resized.CreateResized(source, {6, 4}, 1, 2), 0);
    EXPECT_EQ(resized.GetStore(), source.GetStore());
    PIC empty;
    // The target still holds the shared store from above, so this shows that an empty source
    // clears it and still reports success.
    EXPECT_EQ(resized.CreateResized(empty, {3, 3}, 1, 0), 0);
    EXPECT_FALSE(resized.HasStore());
}

TEST(PictureCopies, ResampledCopies)
{
    // A flat picture stays flat whatever the filter.
    PIC flat(1, {40, 30}, false);
    // 40 pixels of three bytes make the 120 bytes set in each row.
    for (int y = 0; y < 30; ++y)
        std::memset(flat.GetWritableRow(y), 90, 120);
    for (std::int32_t mode : {1, -2}) {
        SCOPED_TRACE(mode);
        PIC resized;
        ASSERT_EQ(resized.CreateResized(flat, {17, 11}, mode, 0), 0);
        ASSERT_EQ(resized.GetSize(), (GSPixelPoint{17, 11}));
        EXPECT_EQ(resized.GetType(), 1);
        // 17 pixels of three channels give 51 bytes. A filter's weights may round, so one level of
        // difference is allowed; the two modes further down must match exactly.
        for (int y = 0; y < 11; ++y)
            for (int i = 0; i < 51; ++i)
                ASSERT_NEAR(resized.GetRow(y)[i], 90, 1) << i << "," << y;
    }
    // Drawn (mode -1) and converted (mode 0): a flat picture stays flat.
    for (std::int32_t mode : {-1, 0}) {
        PIC drawn;
        ASSERT_EQ(drawn.CreateResized(flat, {10, 10}, mode, 0), 0);
        ASSERT_EQ(drawn.GetSize(), (GSPixelPoint{10, 10}));
        for (int y = 0; y < 10; ++y)
            for (int i = 0; i < 30; ++i)
                ASSERT_EQ(drawn.GetRow(y)[i], 90) << mode << ": " << i << "," << y;
    }
}

// Colour and mask are scaled together to one size, and either may be missing. An output without a
// source is emptied instead of keeping its earlier picture.
TEST(PictureCopies, ResizeWithMask)
{
    PIC colour(1, {20, 20}, true);
    PIC mask(0, {20, 20}, false);
    PIC outColour, outMask;
    ASSERT_EQ(PIC::ResizeWithMaskPooled(colour, mask, {7, 5}, &outColour, &outMask, 3), 0);
    EXPECT_EQ(outColour.GetSize(), (GSPixelPoint{7, 5}));
    EXPECT_EQ(outMask.GetSize(), (GSPixelPoint{7, 5}));
    // The colour was created with a system store and its scaled copy has one too, while the mask
    // has none before or after.
    EXPECT_NE(outColour.GetSystemStore(), nullptr);
    EXPECT_EQ(outMask.GetSystemStore(), nullptr);
    // A new mask is 255 throughout, and its last pixel, column 6 of row 4, still is after scaling.
    EXPECT_EQ(outMask.GetRow(4)[6], 255);

    // Without a mask the out mask is emptied; without colour only the mask is scaled (mode 0 at the
    // same size shares it).
    PIC none;
    // The outputs from the call above are reused on purpose: outMask holds a picture at this
    // point, so finding it empty proves that it was cleared.
    ASSERT_EQ(PIC::ResizeWithMask(colour, none, {7, 5}, &outColour, &outMask, 3, nullptr), 0);
    EXPECT_FALSE(outMask.HasStore());
    ASSERT_EQ(PIC::ResizeWithMask(none, mask, {20, 20}, &outColour, &outMask, 0, nullptr), 0);
    EXPECT_FALSE(outColour.HasStore());
    EXPECT_EQ(outMask.GetStore(), mask.GetStore());
}

TEST(PictureCopies, CanvasWithABorder)
{
    PIC source = Pattern(1, {5, 4});
    GSObjectDictionary fill;
    fill.SetLong(GSString("GSPicFillValueKey"), 255);
    PIC canvas;
    // The rectangle is given in source coordinates. Starting at -10, -10 puts the source at 10, 10
    // of the canvas, and 10 + 5 + 10 = 25 by 10 + 4 + 10 = 24 leaves a border of ten pixels on
    // every side.
    ASSERT_EQ(ResizePICCanvas(canvas, source, {-10, -10, 25, 24}, 0, &fill), 0);
    ASSERT_EQ(canvas.GetSize(), (GSPixelPoint{25, 24}));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 25; ++x) {
            bool inside = x >= 10 && x < 15 && y >= 10 && y < 14;
            const std::uint8_t* pixel = canvas.GetPixelAddress({x, y});
            // Outside the source there is no pixel to point at, so no address is formed there; the
            // comparison below then uses 255 and never reads the null pointer.
            const std::uint8_t* expected = inside ? source.GetPixelAddress({x - 10, y - 10}) : nullptr;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(pixel[c], inside ? expected[c] : 255) << x << "," << y;
        }

    PIC same;
    // A rectangle that equals the whole source needs no new pixels, so the store is shared and no
    // fill has to be given.
    ASSERT_EQ(ResizePICCanvas(same, source, {0, 0, 5, 4}, 2, nullptr), 0);
    EXPECT_EQ(same.GetStore(), source.GetStore());

    // No level: a visible colour fills.
    GSObjectDictionary colour;
    colour.SetLong(GSString("GSPicFillValueKey"), -1);
    colour.SetColor(GSString("GSPicFillColorKey"), GSColor(1, 255, 0, 0, 255, 0));
    PIC red;
    // Four columns from source column 3 reach past the width of 5: canvas columns 0 and 1 show
    // source columns 3 and 4, while columns 2 and 3 are filled.
    ASSERT_EQ(ResizePICCanvas(red, source, {3, 0, 4, 2}, 0, &colour), 0);
    EXPECT_EQ(red.GetPixelAddress({3, 1})[0], 255);
    EXPECT_EQ(red.GetPixelAddress({3, 1})[1], 0);
    EXPECT_EQ(red.GetPixelAddress({1, 1})[1], source.GetPixelAddress({4, 1})[1]);
}

TEST(PictureCopies, AViewSharesTheRectangle)
{
    PIC source = Pattern(1, {10, 10});
    PIC view;
    ASSERT_EQ(PIC::CreateView(view, source, {2, 3, 4, 5}), 0);
    EXPECT_EQ(view.GetSize(), (GSPixelPoint{4, 5}));
    // The view walks the source's rows, so it steps by the source's row length and not by the 12
    // bytes its own 4 pixels need. Code that copies from it must use GetRowBytes for the step.
    EXPECT_EQ(view.GetRowBytes(), source.GetRowBytes());
    EXPECT_EQ(view.GetRow(0), source.GetPixelAddress({2, 3}));
    // Row 4 of the view is row 3 + 4 = 7 of the source, and its first pixel is column 2.
    view.GetWritableRow(4)[0] = 1;
    EXPECT_EQ(source.GetPixelAddress({2, 7})[0], 1);
    // Writing the source shows in the view: the view's own reference is no sharing.
    source.GetWritableRow(3)[6] = 2;
    EXPECT_EQ(view.GetRow(0)[0], 2);
}

// A view is cut to its source, keeps the source's store alive, and the store it shows belongs to
// the source alone.
TEST(PictureCopies, ViewsAreClippedKeepTheirSourceAndShareWithNoOther)
{
    PIC source = Pattern(0, {10, 10});
    PIC view;
    // Columns 8 to 12 are cut to 8 and 9, and rows -3 to 2 are cut to 0 to 2, leaving 2 by 3. The
    // view then starts at row 0, not at the requested -3.
    ASSERT_EQ(PIC::CreateView(view, source, {8, -3, 5, 6}), 0);
    EXPECT_EQ(view.GetSize(), (GSPixelPoint{2, 3}));
    EXPECT_EQ(view.GetRow(0), source.GetPixelAddress({8, 0}));
    // Column 10 is just past the last one, so nothing remains after the cut. The call fails and
    // also empties the view that was there.
    EXPECT_EQ(PIC::CreateView(view, source, {10, 0, 5, 5}), 1);
    EXPECT_FALSE(view.HasStore());
    EXPECT_EQ(PIC::CreateView(view, source, {3, 3, 0, 2}), 1);

    // Two handles now share the store. Making the view must part them first, or a write through
    // the view would change the other picture as well.
    PIC other = source;
    ASSERT_EQ(PIC::CreateView(view, source, {1, 1, 3, 3}), 0);
    EXPECT_NE(other.GetStore(), source.GetStore());
    view.GetWritableRow(0)[0] = 77;
    EXPECT_EQ(source.GetPixelAddress({1, 1})[0], 77);
    EXPECT_NE(other.GetPixelAddress({1, 1})[0], 77);

    // Remembered before the source lets go, as the view is the only handle left on these pixels
    // afterwards.
    std::uint8_t expected = view.GetRow(2)[2];
    source.Release();
    other.Release();
    EXPECT_EQ(view.GetRow(2)[2], expected); // still there: the view holds the store
    view.GetWritableRow(2)[2] = 5;
    EXPECT_EQ(view.GetRow(2)[2], 5);
}

// Once the source's store is shared with another picture, writing the view copies it first, so
// that the other picture never changes.
TEST(PictureCopies, WritingAViewOfASharedSourceCopies)
{
    PIC source = Pattern(0, {8, 8});
    PIC view;
    ASSERT_EQ(PIC::CreateView(view, source, {2, 2, 3, 3}), 0);
    // The order differs from the test above: the sharing starts only after the view exists, so it
    // is the write and not CreateView that has to part them.
    PIC other = source;
    std::uint8_t before = other.GetPixelAddress({2, 2})[0];
    // Adding one guarantees a visible change: the pattern gives 2 * 3 + 2 * 50 + 1 = 107 here, so
    // the view gets 108.
    view.GetWritableRow(0)[0] = static_cast<std::uint8_t>(before + 1);
    EXPECT_EQ(other.GetPixelAddress({2, 2})[0], before);
    EXPECT_EQ(view.GetRow(0)[0], before + 1);
}

TEST(PictureCopies, ViewsOfCompressedAndBitmapPictures)
{
    PIC source = Pattern(1, {12, 6});
    ASSERT_EQ(source.Compress(kPicCompressedPNG, 0, 1), 0);
    source.FreeDecodedPixels();
    PIC view;
    // The pixels were freed, so the view forces them to be decoded before it can point at them.
    ASSERT_EQ(PIC::CreateView(view, source, {1, 1, 4, 4}), 0);
    EXPECT_EQ(source.GetCompressedInfo(nullptr, nullptr), 0); // the view may write: the copy went
    // With the copy gone the pixels cannot be rebuilt, so freeing them must do nothing. Otherwise
    // the view would point at released memory.
    source.FreeDecodedPixels();
    EXPECT_TRUE(source.GetStore()->HasPixels());

    PIC bitmap = Pattern(3, {32, 4});
    EXPECT_EQ(PIC::CreateView(view, bitmap, {8, 1, 16, 2}), 0);
    // Column 8 of a bitmap is the first bit of byte 1, so a pointer can express this view. Column
    // 3 below lies inside a byte and has no address, hence the failure.
    EXPECT_EQ(view.GetRow(0), bitmap.GetRow(1) + 1);
    EXPECT_EQ(PIC::CreateView(view, bitmap, {3, 1, 16, 2}), 1);
    // A sub-picture inside a byte is a copy.
    PIC sub;
    ASSERT_EQ(PIC::CreateSubPicture(sub, bitmap, {3, 1, 8, 2}), 0);
    ASSERT_EQ(sub.GetSize(), (GSPixelPoint{8, 2}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            // The leftmost pixel is the highest bit of its byte. For x = 5 the source column is 8,
            // which is bit 7 of the second byte, so the sub-picture joins bits of two bytes.
            int want = (bitmap.GetRow(y + 1)[(x + 3) / 8] >> (7 - (x + 3) % 8)) & 1;
            EXPECT_EQ((sub.GetRow(y)[0] >> (7 - x)) & 1, want) << x << "," << y;
        }
}

TEST(PictureCopies, FlipVertical)
{
    PIC pic = Pattern(0x2001, {3, 5});
    // This handle shares the store, so the flip has to move to a store of its own. Flipping in
    // place would turn both pictures and leave nothing to compare with.
    PIC before = pic;
    ASSERT_EQ(pic.FlipVertical(), 0);
    EXPECT_NE(pic.GetStore(), before.GetStore());
    // A row holds 3 pixels of three 16-bit channels, 18 bytes. The odd height of 5 leaves row 2 in
    // its place.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(pic.GetRow(y), before.GetRow(4 - y), 18), 0) << y;
    PIC empty;
    EXPECT_EQ(empty.FlipVertical(), 1);
}

// BMP files as the program's bitmap resources hold them.
std::vector<unsigned char> MakeBMP(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                   const std::vector<std::uint32_t>& palette,
                                   const std::vector<std::uint8_t>& rows)
{
    // A BMP starts with a file header of 14 bytes and an info header of 40; the palette follows
    // with 4 bytes an entry.
    std::vector<unsigned char> b(54 + 4 * palette.size());
    // Writes the lowest byte first, as the format demands, whatever the byte order of the machine.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size() + rows.size()));
    // The pixels begin right behind the palette. The vector holds just headers and palette at this
    // point, so its size is that offset; the rows must be appended after this.
    put32(10, static_cast<std::uint32_t>(b.size()));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<unsigned char>(bits);
    put32(46, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i)
        put32(54 + 4 * i, palette[i]);
    // The rows are taken as they are, so the caller supplies them bottom row first and padded to 4
    // bytes.
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

TEST(PictureCopies, BitmapResources)
{
    // 1 bit, 10 x 2, bottom-up rows of 4 bytes; palette entry 0 black, 1 white.
    std::vector<std::uint8_t> monoRows = {0xF0, 0x00, 0, 0, 0x0F, 0xC0, 0, 0};
    std::vector<unsigned char> mono = MakeBMP(10, 2, 1, {0x000000, 0xFFFFFF}, monoRows);
    PIC pic;
    // A set bit in this file selects white, while in a type 3 picture a set bit is black. The bits
    // are therefore turned round on loading, besides the change of row order.
    ASSERT_EQ(LoadBitmapFromBMP(pic, mono.data(), mono.size()), 0);
    EXPECT_EQ(pic.GetType(), 3);
    ASSERT_NE(pic.GetSystemStore(), nullptr);
    // Top row is the file's last: 0x0F 0xC0 -> pixels 0-3 black, 4-9 white.
    EXPECT_EQ(pic.GetRow(0)[0], 0xF0);
    EXPECT_EQ(pic.GetRow(0)[1], 0x00);
    EXPECT_EQ(pic.GetRow(1)[0], 0x0F);
    // Only pixels 8 and 9 exist in this byte, both black, so it is 0xC0. The six bits past the
    // width stay clear and are not inverted to 0xFF.
    EXPECT_EQ(pic.GetRow(1)[1], 0xC0);

    // 24 bits, 2 x 2, B, G, R in the file.
    std::vector<std::uint8_t> colourRows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    std::vector<unsigned char> colour = MakeBMP(2, 2, 24, {}, colourRows);
    // Two pixels take 6 bytes and the rows are padded to 8. The top row comes from the second half
    // of the data, where 7, 8, 9 is blue, green, red and so becomes 9, 8, 7.
    ASSERT_EQ(LoadBitmapFromBMP(pic, colour.data(), colour.size()), 0);
    EXPECT_EQ(pic.GetType(), 1);
    const std::uint8_t* top = pic.GetRow(0);
    EXPECT_EQ(top[0], 9);
    EXPECT_EQ(top[1], 8);
    EXPECT_EQ(top[2], 7);
    EXPECT_EQ(pic.GetRow(1)[3], 6);

    // 8 bits through the palette.
    std::vector<unsigned char> indexed = MakeBMP(1, 1, 8, {0x102030, 0x405060}, {1, 0, 0, 0});
    // Index 1 picks the entry 0x405060, which gives red 0x40 and blue 0x60.
    ASSERT_EQ(LoadBitmapFromBMP(pic, indexed.data(), indexed.size()), 0);
    EXPECT_EQ(pic.GetRow(0)[0], 0x40);
    EXPECT_EQ(pic.GetRow(0)[2], 0x60);

    // Damaged files.
    std::vector<unsigned char> cut(colour.begin(), colour.end() - 5);
    // The rows need 16 bytes and 11 are left, so the loader must refuse instead of reading past
    // the end.
    EXPECT_EQ(LoadBitmapFromBMP(pic, cut.data(), cut.size()), 1);
    // An 8-bit index reaches 256 entries at most; a palette of 300 is rejected although the index
    // used is 0.
    std::vector<unsigned char> badIndex = MakeBMP(1, 1, 8, std::vector<std::uint32_t>(300, 0), {0, 0, 0, 0});
    EXPECT_EQ(LoadBitmapFromBMP(pic, badIndex.data(), badIndex.size()), 1);
    EXPECT_EQ(LoadBitmapFromBMP(pic, nullptr, 0), 1);
    EXPECT_EQ(pic.LoadBitmapResource(-12345), 1);
}

} // namespace
