// Pixel stores and the pixel handle: row layout and white fills of every type, the OS-bitmap
// store's rules, creation failures, copy on write (also from many threads at once), equality,
// row lists and the accessor records.

#include "colour/value/GSColor.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Checks how pixel stores lay out and fill their memory and how PIC handles share them. A handle
// refers to a counted store; copying the handle adds a reference, and asking for writable rows
// clones a shared store first, so row pointers taken earlier may belong to the old one. The type
// code decides pixel size, row length and white value, while the last two arguments of Create
// choose the OS-bitmap store and the white fill. The final test changes the process-wide screen
// depth, on which the screen types depend, and puts it back.
float FloatAt(const std::uint8_t* p, int i)
{
    float f;
    // memcpy reads the sample without asking p for alignment or breaking the aliasing rules.
    std::memcpy(&f, p + 4 * i, 4);
    return f;
}

double DoubleAt(const std::uint8_t* p, int i)
{
    double d;
    std::memcpy(&d, p + 8 * i, 8);
    return d;
}

std::uint16_t WordAt(const std::uint8_t* p, int i)
{
    std::uint16_t w;
    std::memcpy(&w, p + 2 * i, 2);
    return w;
}

TEST(PixelStorage, RowLengthsAreWholeSixteenByteBlocks)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t width;
        std::int64_t rowBytes;
    };
    // Five 3-byte pixels take 15 bytes and fit one block, six take 18 and need two. A bitmap 129
    // wide needs 17 bytes, hence 32; three 12-byte float pixels take 36, hence 48; three -64
    // pixels take 24, hence 32.
    const Case cases[] = {{1, 5, 16},   {1, 6, 32},   {3, 1, 16},  {3, 129, 32}, {0x1001, 3, 48},
                          {-15, 8, 16}, {-64, 3, 32}, {0, 16, 16}, {0, 17, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PIC pic;
        ASSERT_EQ(pic.Create(c.type, {c.width, 3}, 0, 0), 0);
        EXPECT_EQ(pic.GetRowBytes(), c.rowBytes);
    }
}

TEST(PixelStorage, OneBlockHoldsRowsThenRowTable)
{
    PIC pic;
    ASSERT_EQ(pic.Create(1, {5, 4}, 0, 0), 0);
    GSMemPicData* store = pic.GetStore();
    const std::uint8_t* first = pic.GetBits();
    std::uint8_t* const* table = store->GetRowTable();
    // The table of row pointers starts directly after the four 16-byte rows.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(table), first + 4 * 16);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(table[y], first + y * 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    // The rows take 4 x 16 bytes; the other 32 match four row pointers of 8 bytes.
    EXPECT_EQ(pic.GetMemorySize(), 32 + 4 * 16);
}

// Every type code and depth: rows aligned and contiguous, pixel addresses at x times the pixel size.
TEST(PixelStorage, RowAddressingOfEveryTypeAndDepth)
{
    // Bitmap and screen codes are listed without depth bits: a bitmap with depth bits cannot be
    // created, and the other models are crossed with every depth below.
    std::vector<std::int32_t> types = {3, -8, -15, -16, -24, -32, -64};
    for (std::int32_t model : {0, 1, 2, 8, 9, 10, 11, 12, 14, 16, 17, 19, 31})
        for (std::int32_t depth : {0, 0x2000, 0x1000, 0x0800})
            types.push_back(model | depth);
    for (std::int32_t requested : types) {
        SCOPED_TRACE(requested);
        for (bool system : {false, true}) {
            std::int32_t type = requested;
            PIC pic;
            ASSERT_EQ(pic.Create(type, {7, 3}, system ? 1 : 0, 1), 0);
            // A 32-bit screen picture in a device bitmap is made a 24-bit one.
            EXPECT_EQ(pic.GetType(), system && type == -32 ? -24 : type);
            // The store may have settled on another type, and the sizes below must follow that
            // one.
            type = pic.GetType();
            std::int64_t rowBytes = pic.GetRowBytes();
            std::int64_t packed = pic.GetPackedRowBytes();
            // Pixels of whole bytes need at least 7 times their size: -15 has (15 + 7) / 8 = 2
            // bytes, so 14. A bitmap is held to its packed length instead.
            EXPECT_GE(rowBytes, BitsPerPixelOfType(type) > 0 && type != 3
                                    ? 7 * ((BitsPerPixelOfType(type) + 7) / 8)
                                    : packed);
            // Rows are padded to 16 bytes in plain memory but only to 4 in a device bitmap, so
            // code must ask for the row length rather than assume it.
            if (!pic.GetSystemStore() || !pic.GetSystemStore()->HasBitmap())
                EXPECT_EQ(rowBytes % 16, 0);
            else
                EXPECT_EQ(rowBytes % 4, 0);
            for (int y = 0; y < 3; ++y) {
                EXPECT_EQ(pic.GetRow(y), pic.GetBits() + y * rowBytes);
                // Eight bitmap pixels share a byte, so pixel 6 is in byte 6 / 8 = 0; other types
                // step by the stored pixel size.
                const std::uint8_t* expected =
                    type == 3 ? pic.GetRow(y) + 6 / 8 : pic.GetRow(y) + 6 * StoredBytesPerPixelOfType(type);
                EXPECT_EQ(pic.GetPixelAddress({6, y}), expected);
            }
        }
    }
}

TEST(PixelStorage, WhiteFillOfEachModel)
{
    PIC rgb(1, {3, 2}, false);
    // Byte 8 is the last sample of the last pixel, and row 1 shows that the fill goes beyond the
    // first row.
    EXPECT_EQ(rgb.GetRow(1)[8], 255);
    PIC cmyk(2, {3, 2}, false);
    // White in CMYK means no ink, so its samples are 0, not 255.
    EXPECT_EQ(cmyk.GetRow(1)[11], 0);
    PIC bitmap(3, {9, 2}, false);
    EXPECT_EQ(bitmap.GetRow(1)[1], 0);
    PIC grey16(0x2000, {3, 2}, false);
    EXPECT_EQ(WordAt(grey16.GetRow(1), 2), 65535);
    PIC greyFloat(0x1000, {3, 2}, false);
    EXPECT_EQ(FloatAt(greyFloat.GetRow(1), 2), 1.0f);
    PIC rgbDouble(0x0801, {3, 2}, false);
    EXPECT_EQ(DoubleAt(rgbDouble.GetRow(1), 8), 1.0);

    // Lab white is full lightness with both colour samples at their neutral middle, so the three
    // samples of a pixel differ.
    PIC lab(12, {3, 2}, false);
    const std::uint8_t* row = lab.GetRow(1);
    EXPECT_EQ(row[6], 255);
    EXPECT_EQ(row[7], 128);
    EXPECT_EQ(row[8], 128);
    PIC lab16(0x200C, {3, 2}, false);
    EXPECT_EQ(WordAt(lab16.GetRow(1), 6), 65535);
    EXPECT_EQ(WordAt(lab16.GetRow(1), 7), 32768);
    PIC labFloat(0x100C, {3, 2}, false);
    EXPECT_EQ(FloatAt(labFloat.GetRow(1), 6), 1.0f);
    // The neutral value is the 16-bit one scaled, about 0.500008, and not exactly 0.5; comparing
    // with 0.5f would fail.
    EXPECT_EQ(FloatAt(labFloat.GetRow(1), 7), static_cast<float>(32768.0 / 65535.0));
    PIC labDouble(0x080C, {3, 2}, false);
    EXPECT_EQ(DoubleAt(labDouble.GetRow(1), 8), 32768.0 / 65535.0);

    // The full sample is the middle one in this type and the last one in the next, so the fill has
    // to know the order.
    PIC his(10, {3, 2}, false);
    EXPECT_EQ(his.GetRow(1)[6], 0);
    EXPECT_EQ(his.GetRow(1)[7], 255);
    EXPECT_EQ(his.GetRow(1)[8], 0);
    PIC hsv(0x200B, {3, 2}, false);
    EXPECT_EQ(WordAt(hsv.GetRow(1), 6), 0);
    EXPECT_EQ(WordAt(hsv.GetRow(1), 8), 65535);
}

// Row padding never holds stale memory: it is zero with or without the white fill.
TEST(PixelStorage, RowPaddingIsZeroed)
{
    for (std::int32_t type : {1, 12, 0x100A, 3, 0})
        for (std::int16_t fill : {0, 1}) {
            // One number carries both loop values: type 12 with the fill on shows as 121.
            SCOPED_TRACE(type * 10 + fill);
            PIC pic;
            ASSERT_EQ(pic.Create(type, {5, 4}, 0, fill), 0);
            // Five bitmap pixels fit in one byte; for type 1 the used part is 15 bytes, leaving
            // one byte of padding to check.
            std::int64_t used = type == 3 ? 1 : 5 * BytesPerPixelOfType(type);
            for (int y = 0; y < 4; ++y)
                for (std::int64_t i = used; i < pic.GetRowBytes(); ++i)
                    ASSERT_EQ(pic.GetRow(y)[i], 0) << "row " << y << " byte " << i;
        }
}

TEST(PixelStorage, SystemStoreRules)
{
    // Deep samples cannot go into a device bitmap, so the system store keeps plain memory and its
    // 16-byte rule: 5 x 6 = 30 bytes become 32.
    PIC deep;
    ASSERT_EQ(deep.Create(0x2001, {5, 2}, 1, 0), 0);
    ASSERT_NE(deep.GetSystemStore(), nullptr);
    EXPECT_FALSE(deep.GetSystemStore()->HasBitmap());
    EXPECT_EQ(deep.GetRowBytes(), 32);

    PIC lab(12, {5, 2}, true);
    EXPECT_FALSE(lab.GetSystemStore()->HasBitmap());
    PIC cmyk(2, {5, 2}, true);
    EXPECT_FALSE(cmyk.GetSystemStore()->HasBitmap());

    // Grey does get a bitmap at 3 x 2 below, so here it is the size that rules one out.
    PIC wide;
    ASSERT_EQ(wide.Create(0, {40000, 10}, 1, 0), 0);
    EXPECT_FALSE(wide.GetSystemStore()->HasBitmap());

    PIC rgb(1, {5, 2}, true);
    const GSBitmapInfo* info = rgb.GetSystemStore()->GetBitmap();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bitCount, 24);
    // A negative height marks the rows as stored from the top down, which keeps row 0 first in
    // memory.
    EXPECT_EQ(info->height, -2);
    EXPECT_EQ(rgb.GetRowBytes(), 16); // (24 x 5 + 31) / 8 rounded down to 4

    PIC bitmap(3, {9, 2}, true);
    info = bitmap.GetSystemStore()->GetBitmap();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bitCount, 1);
    EXPECT_EQ(info->colors[0], 0xFFFFFFu); // a clear bit shows white
    EXPECT_EQ(info->colors[1], 0u);

    PIC grey(0, {3, 2}, true);
    // Entry 200 of the grey palette repeats the level, 0xC8, in all three channels.
    EXPECT_EQ(grey.GetSystemStore()->GetBitmap()->colors[200], 0xC8C8C8u);

    PIC rgbx(8, {3, 2}, true);
    info = rgbx.GetSystemStore()->GetBitmap();
    EXPECT_EQ(info->bitCount, 32);
    // The masks are filled in even though compression 0 does not call for them; the 15-bit bitmap
    // below sets compression 3 as well.
    EXPECT_EQ(info->masks[0], 0xFFu);
    EXPECT_EQ(info->compression, 0u);

    PIC s15(-15, {3, 2}, true);
    info = s15.GetSystemStore()->GetBitmap();
    EXPECT_EQ(info->bitCount, 16);
    EXPECT_EQ(info->compression, 3u);
    // 0x7C00 covers bits 10 to 14, the top five of the fifteen in use.
    EXPECT_EQ(info->masks[0], 0x7C00u);
}

TEST(PixelStorage, ScreenTypesResolveToConcreteTypes)
{
    PIC system;
    // The same request gives -24 in the system store and -32 in plain memory. The second result
    // relies on the screen depth being 32 when this test runs.
    ASSERT_EQ(system.Create(-1, {4, 2}, 1, 0), 0);
    EXPECT_EQ(system.GetType(), -24);
    PIC system32;
    ASSERT_EQ(system32.Create(-32, {4, 2}, 1, 0), 0);
    EXPECT_EQ(system32.GetType(), -24);
    PIC memory;
    ASSERT_EQ(memory.Create(-1, {4, 2}, 0, 0), 0);
    EXPECT_EQ(memory.GetType(), -32);
    EXPECT_EQ(memory.GetRowBytes(), 16);
}

TEST(PixelHandle, CreationFailures)
{
    PIC pic(1, {4, 4}, false);
    ASSERT_TRUE(pic.HasStore());
    // A failed Create returns 1 and also drops the store the handle had, so the old picture cannot
    // be used as a fallback.
    EXPECT_EQ(pic.Create(1, {0, 4}, 0, 1), 1);
    EXPECT_FALSE(pic.HasStore());
    EXPECT_EQ(pic.GetSize(), (GSPixelPoint{0, 0}));
    EXPECT_EQ(pic.Create(1, {4, -1}, 0, 1), 1);
    EXPECT_EQ(pic.Create(4, {4, 4}, 0, 1), 1); // no pixel size
    // A bitmap with depth bits: the type functions disagree on its pixel size.
    EXPECT_EQ(pic.Create(0x0803, {4, 4}, 0, 1), 1);
    EXPECT_EQ(pic.Create(0x2003, {4, 4}, 1, 1), 1);
    // -1 is no picture type by itself, but it passes because it is resolved before the type is
    // checked.
    EXPECT_EQ(pic.Create(-1, {4, 4}, 0, 1), 0); // resolved to the screen's
    EXPECT_FALSE(IsValidPictureSize({0, 3}));
    EXPECT_TRUE(IsValidPictureSize({1, 1}));
}

TEST(PixelHandle, CopyOnWrite)
{
    PIC a(1, {4, 3}, false);
    GSMemPicData* original = a.GetStore();
    // Copying the handle only adds a reference; no pixels move until one side writes.
    PIC b = a;
    EXPECT_EQ(b.GetStore(), original);
    EXPECT_EQ(original->RetainCount(), 2);

    // The handle that writes gets the clone, while the other keeps the original store and every
    // pointer into it.
    std::uint8_t* row = b.GetWritableRow(1);
    ASSERT_NE(row, nullptr);
    row[0] = 7;
    EXPECT_NE(b.GetStore(), original);
    EXPECT_EQ(a.GetStore(), original);
    // The clone released b's reference to the original, so a is again its sole holder.
    EXPECT_EQ(original->RetainCount(), 1);
    EXPECT_EQ(a.GetRow(1)[0], 255);
    EXPECT_EQ(b.GetRow(1)[0], 7);

    // Unshared now: writing a does not clone again.
    ASSERT_NE(a.GetWritableRow(2), nullptr);
    EXPECT_EQ(a.GetStore(), original);
    EXPECT_EQ(a.MakeUnique(), 0);
    EXPECT_EQ(a.GetStore(), original);

    PIC empty;
    // With nothing to make unique the result is 1, so callers must check it before writing.
    EXPECT_EQ(empty.MakeUnique(), 1);
    EXPECT_EQ(empty.GetWritableRow(0), nullptr);
}

// Threads writing different rows through one shared handle make one clone; the picture the
// handle shared with stays as it was.
TEST(PixelHandle, ConcurrentWritersCloneOnce)
{
    // Whether two threads meet in the clone depends on timing, so the race is run again from a
    // fresh shared pair each round.
    for (int round = 0; round < 20; ++round) {
        PIC original(0, {64, 64}, false);
        PIC shared = original;
        GSMemPicData* before = original.GetStore();
        std::vector<std::thread> threads;
        // The slots exist before the threads start and each thread fills just its own, so no lock
        // is needed.
        std::vector<std::uint8_t*> seen(8);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Thread t takes rows t, t + 8, t + 16 and so on, so no row has two writers and
                // only the cloning is contended.
                for (int y = t; y < 64; y += 8) {
                    std::uint8_t* row = shared.GetWritableRow(y);
                    row[0] = static_cast<std::uint8_t>(y);
                    // Taking y rows off the pointer gives the address of row 0, which can be
                    // compared between threads that began on different rows.
                    if (y == t)
                        seen[t] = row - y * shared.GetRowBytes();
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(original.GetStore(), before);
        // A count of 1 shows that the clone gave up the shared reference once, neither leaking it
        // nor dropping it twice.
        EXPECT_EQ(before->RetainCount(), 1);
        EXPECT_EQ(shared.GetStore()->RetainCount(), 1);
        for (int t = 1; t < 8; ++t)
            EXPECT_EQ(seen[t], seen[0]); // every thread wrote into the same clone
        for (int y = 0; y < 64; ++y) {
            EXPECT_EQ(original.GetRow(y)[0], 255);
            EXPECT_EQ(shared.GetRow(y)[0], y);
        }
    }
}

TEST(PixelHandle, Equality)
{
    PIC a, b;
    EXPECT_TRUE(a == b);
    PIC c(1, {3, 3}, false);
    EXPECT_FALSE(a == c);
    PIC d = c;
    EXPECT_TRUE(c == d);
    // Separate stores with the same white pixels are equal, so the comparison goes by content and
    // not only by store.
    PIC e(1, {3, 3}, false);
    EXPECT_TRUE(c == e);
    // Byte 8 is the last of the 9 used bytes in the last row, the one a short comparison would
    // miss.
    e.GetWritableRow(2)[8] = 1;
    EXPECT_FALSE(c == e);
    PIC f(0, {3, 3}, false);
    PIC g(0, {3, 4}, false);
    EXPECT_FALSE(f == g);

    // Padding is not compared.
    PIC h(1, {3, 2}, false);
    PIC i(1, {3, 2}, false);
    // Three pixels use bytes 0 to 8 of a 16-byte row, so byte 12 is padding.
    i.GetWritableRow(0)[12] = 99;
    EXPECT_TRUE(h == i);
}

// A -64 pixel is 8 bytes: copies, comparisons and addresses cover all of it.
TEST(PixelHandle, SixtyFourBitScreenPixelsAreWhole)
{
    PIC a(-64, {3, 2}, false);
    ASSERT_EQ(a.GetPackedRowBytes(), 24);
    std::uint8_t* row = a.GetWritableRow(1);
    for (int i = 0; i < 24; ++i)
        row[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(a.GetPixelAddress({2, 1}), a.GetRow(1) + 16);
    PIC copy;
    ASSERT_EQ(copy.CopyFrom(a), 0);
    EXPECT_EQ(std::memcmp(copy.GetRow(1), a.GetRow(1), 24), 0);
    EXPECT_TRUE(copy == a);
    // Byte 23 ends the third pixel; at 4 bytes a pixel the comparison would stop after byte 11 and
    // miss the change.
    copy.GetWritableRow(1)[23] = 0;
    EXPECT_FALSE(copy == a);
}

TEST(PixelHandle, LevelColorsAndSharing)
{
    PIC empty;
    // A handle without a store still answers, with black.
    EXPECT_TRUE(empty.GetLevelColor(0).IsEqual(GSColor::Black, true));
    PIC a(0, {2, 2}, false);
    PIC b = a;
    GSColor red(1, 255, 0, 0, 255, 0);
    b.SetLevelColors(red, GSColor::White);
    // Setting level colours counts as a write, so the shared store is cloned and a keeps its own
    // colours.
    EXPECT_NE(a.GetStore(), b.GetStore());
    EXPECT_TRUE(b.GetLevelColor(0).IsEqual(red, true));
    EXPECT_TRUE(b.GetLevelColor(5).IsEqual(GSColor::White, true));
    EXPECT_FALSE(a.GetLevelColor(0).IsEqual(red, true));
}

TEST(PixelHandle, SetTypeAndSize)
{
    PIC pic(12, {4, 4}, false);
    pic.SetType(1);
    EXPECT_EQ(pic.GetType(), 1);
    // Both setters reach the store and not just the handle, which is why the later copy reports
    // the new type and size.
    EXPECT_EQ(pic.GetStore()->GetType(), 1);
    pic.SetSize({2, 3});
    EXPECT_EQ(pic.GetStore()->GetSize(), (GSPixelPoint{2, 3}));
    PIC copy = pic;
    EXPECT_EQ(copy.GetSize(), (GSPixelPoint{2, 3}));
    EXPECT_EQ(copy.GetType(), 1);
}

TEST(PixelHandle, WrappedBuffers)
{
    // The vector is declared before the handle and so is destroyed after it, which matters because
    // the store points into its bytes.
    std::vector<std::uint8_t> bytes(3 * 10, 0);
    bytes[10 + 4] = 42;
    PIC pic(0, {4, 3}, 10, bytes.data(), 0);
    ASSERT_TRUE(pic.HasStore());
    // A wrapped buffer keeps the caller's row length of 10; it is not rounded up to 16.
    EXPECT_EQ(pic.GetRowBytes(), 10);
    EXPECT_EQ(pic.GetRow(1), bytes.data() + 10);
    EXPECT_EQ(pic.GetRow(1)[4], 42);

    PIC none;
    EXPECT_EQ(none.CreateWithBuffer(0, {4, 3}, 10, nullptr, 0), 1);
    EXPECT_FALSE(none.HasStore());

    // An owned buffer goes with the store.
    void* owned = std::malloc(64);
    PIC holder;
    // The last argument of 1 hands the buffer over, so the test must not free it. Eight rows of 8
    // bytes fill the 64 exactly.
    EXPECT_EQ(holder.CreateWithBuffer(0, {8, 8}, 8, owned, 1), 0);
    EXPECT_TRUE(holder.GetStore()->OwnsPixels());
}

TEST(PixelHandle, RowPointerLists)
{
    PIC pic(0, {3, 8}, false);
    PICRowList list;
    // A first row below the last in the picture gives the list in descending order: 5, 4, 3, 2.
    ASSERT_EQ(PIC::GetRowPointers(&pic, list, 5, 2), 0);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i], pic.GetRow(5 - i));
    // -1 as the first row asks for the whole picture, from row 0 to the last.
    ASSERT_EQ(PIC::GetRowPointers(&pic, list, -1, 0), 0);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list[7], pic.GetRow(7));

    PIC tall(0, {1, 3000}, false);
    // This second handle makes the store shared, so the writable list has to clone before it
    // collects addresses.
    PIC sharer = tall;
    ASSERT_EQ(PIC::GetWritableRowPointers(&tall, list, -1, 0), 0);
    EXPECT_EQ(list.Count(), 3000);
    EXPECT_NE(tall.GetStore(), sharer.GetStore());
    // The list points into the clone; addresses from the old store would let writes reach sharer.
    EXPECT_EQ(list[2999], tall.GetRow(2999));
}

TEST(PixelHandle, ReadersAndWriters)
{
    PIC pic(1, {3, 4}, false);
    // The range is cut to the picture: -1 to 99 yields rows 0 to 3, then null.
    PICReader reader(&pic, -1, 99);
    int rows = 0;
    while (const std::uint8_t* row = reader.NextRow()) {
        EXPECT_EQ(row, pic.GetRow(rows));
        ++rows;
    }
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(reader.GetPixelAddress({2, 1}), pic.GetRow(1) + 6);
    EXPECT_EQ(reader.GetChannelCount(), 3);
    EXPECT_EQ(reader.GetSize(), (GSPixelPoint{3, 4}));

    PIC bitmap(3, {20, 2}, false);
    PICReader bits(&bitmap);
    // Pixel 17 lies in byte 17 / 8 = 2; the address names the byte and not the bit.
    EXPECT_EQ(bits.GetPixelAddress({17, 1}), bitmap.GetRow(1) + 2);

    PIC empty;
    PICReader nothing(&empty, 0, 3);
    EXPECT_EQ(nothing.NextRow(), nullptr);
    EXPECT_FALSE(PICReader(nullptr).HasStore());

    PIC shared = pic;
    PICWriter writer(&shared, 1, 2);
    ASSERT_TRUE(writer.HasStore());
    // The writer separates the store when it is built, before the first row is asked for.
    EXPECT_NE(shared.GetStore(), pic.GetStore());
    std::uint8_t* row = writer.NextRow();
    ASSERT_EQ(row, shared.GetRow(1));
    row[0] = 1;
    // The last row is included: 1 to 2 gives two rows before null.
    EXPECT_EQ(writer.NextRow(), shared.GetRow(2));
    EXPECT_EQ(writer.NextRow(), nullptr);
    EXPECT_EQ(pic.GetRow(1)[0], 255);
}

TEST(PixelStorage, ClonesCopyPixelsOrShareTheCompressedCopy)
{
    PIC pic(1, {3, 2}, false);
    pic.GetWritableRow(1)[2] = 9;
    GSMemPicData* clone = pic.GetStore()->Clone();
    ASSERT_NE(clone, nullptr);
    // Clone gives the caller no reference, so this Retain is what the Release below balances.
    clone->Retain();
    EXPECT_TRUE(clone->IsEqual(pic.GetStore()));
    EXPECT_EQ(clone->GetRow(1)[2], 9);
    EXPECT_NE(clone->GetRow(1), pic.GetRow(1));
    clone->Release();

    PIC system(1, {3, 2}, true);
    GSMemPicData* systemClone = system.GetStore()->Clone();
    ASSERT_NE(systemClone, nullptr);
    // A clone of a system store is again a system store, not a plain memory one.
    EXPECT_TRUE(systemClone->IsKindOfClass(&GSSystemPicData::s_runtimeClass));
    // It was never retained, so it is deleted directly.
    delete systemClone;
}

} // namespace

// A screen-type picture takes the display's depth as start-up stored it; a depth below 8 is kept
// as 8.
TEST(PixelStorage, ScreenPicturesFollowTheDisplayDepth)
{
    // This needs the starting depth, so no earlier test may leave another one behind.
    EXPECT_EQ(GetScreenBitsPerPixel(), 32);
    SetScreenBitsPerPixel(4);
    EXPECT_EQ(GetScreenBitsPerPixel(), 8);
    SetScreenBitsPerPixel(16);
    PIC screen;
    ASSERT_EQ(screen.Create(kPicTypeScreen, {5, 2}, 0, 0), 0);
    // The generic screen type becomes the negated depth, 16 giving -16.
    EXPECT_EQ(screen.GetType(), -16);
    // The depth outlives this test; left at 16, it would make other screen pictures resolve
    // differently.
    SetScreenBitsPerPixel(32);
}
