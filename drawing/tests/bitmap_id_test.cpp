// Bitmap identifiers: what makes one set, how copies, clearing and comparison behave, the draw
// flags, the standard icon sizes, image list entries drawn scaled and centred, rendering into
// pictures, and an identifier drawn into a picture against a reference.

#include "drawing/icons/GSBitmapID.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "fonts/system/GSScreenMetrics.h"

#include <gtest/gtest.h>

using namespace drawing_test;

namespace {

// An RGB picture of one colour.
PIC Solid(std::int32_t width, std::int32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    PIC picture;
    // An EXPECT is used because the ASSERT macros of Google Test return without a value, which
    // does not compile in a function that returns a picture.
    EXPECT_EQ(picture.Create(kPicTypeRGB, {width, height}, 0, 0), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        // The row address is fetched again for each row, so nothing here depends on how rows are
        // padded or ordered in memory. Within a row a pixel takes three bytes.
        std::uint8_t* p = picture.GetWritableRow(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return picture;
}

// Wraps a picture in an icon record. The record is made even when the picture has no pixels, which
// the IsSet test needs for its last case.
GSIconRecord PictureRecord(const PIC& picture)
{
    GSIconRecord record;
    record.SetPicture(picture);
    return record;
}

// A list that counts as one of ours: made with a reference the test holds.
struct ListRef
{
    GSImageList* list;
    // The extra Retain gives the test a count of its own, so the list outlives the identifiers
    // that drop theirs. Tests compare counts with a base read after this constructor, not with
    // fixed numbers.
    ListRef() : list(new GSImageList()) { list->Retain(); }
    ~ListRef() { list->Release(); }
};

// The bounding box of the pixels of an RGB picture that differ from white.
GSIntRect InkBounds(const PIC& picture)
{
    // The start values make the first inked pixel set all four edges. If there is none, right
    // stays at -1, which the return line uses as its sign of a blank picture.
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        const std::uint8_t* p = picture.GetRow(y);
        for (std::int32_t x = 0; x < picture.GetWidth(); ++x, p += 3)
            if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    }
    // Edges are inclusive, hence the + 1: ink in columns 8 to 39 gives left 8 and width 32. A
    // blank picture gives a default rectangle, which callers compare with GSIntRect{}.
    return right < 0 ? GSIntRect{} : GSIntRect{left, top, right - left + 1, bottom - top + 1};
}

// The interface scale for the length of a test, through the display's pixels per inch.
class ScaleGuard
{
public:
    // 96 pixels per inch gives a scale factor of 1, 144 gives 1.5.
    explicit ScaleGuard(std::int32_t pixelsPerInch) { SetScreenPixelsPerInch(pixelsPerInch, pixelsPerInch); }
    // The destructor also runs when an ASSERT leaves the test early, so later tests see 96 again.
    // It sets 96 and not the value found before, so guards are used one after the other, not
    // nested.
    ~ScaleGuard() { SetScreenPixelsPerInch(96, 96); }
};

} // namespace

TEST(BitmapID, WhatMakesAnIdentifierSet)
{
    EXPECT_FALSE(GSBitmapID().IsSet());

    const GSBitmapID numbered(-38298, 2);
    EXPECT_TRUE(numbered.IsSet());
    EXPECT_EQ(numbered.GetIndex(), -38298);
    EXPECT_EQ(numbered.GetStyle(), 2);
    EXPECT_EQ(numbered.GetIconRecord().GetNumber(), -38298);
    EXPECT_EQ(numbered.GetImageList(), nullptr);

    // The style given with a number keeps its low 16 bits, sign-extended.
    EXPECT_EQ(GSBitmapID(5, 0x1FFFF).GetStyle(), -1);
    // 0x10002 loses its upper half and leaves 0x0002. Bit 15 is clear, so the sign extension keeps
    // it positive.
    EXPECT_EQ(GSBitmapID(5, 0x10002).GetStyle(), 2);

    // A button's default picture id holds nothing.
    EXPECT_FALSE(GSBitmapID(0, 2).IsSet());

    ListRef ref;
    // Index 0 counts as an entry here, whereas number 0 without a list leaves the identifier
    // unset.
    EXPECT_TRUE(GSBitmapID(ref.list, 0).IsSet()) << "an image list alone sets it";

    GSBitmapID file;
    // The style passes through the same narrowing as in the constructor: 0x30001 becomes 1.
    file.SetPictureFile(GSString::FromUtf8("tool.png"), 0x30001);
    EXPECT_TRUE(file.IsSet());
    EXPECT_EQ(file.GetIndex(), 0);
    EXPECT_EQ(file.GetStyle(), 1);

    // Number and style are those of the unset identifier above, so the colour alone decides the
    // outcome.
    GSBitmapID coloured(0, GSColor::RGBBlack, 2);
    EXPECT_TRUE(coloured.IsSet()) << "a visible colour sets it";
    GSBitmapID invisible(0, GSColor::Clear, 2);
    EXPECT_FALSE(invisible.IsSet());

    GSBitmapID pictured;
    pictured.SetIconRecord(PictureRecord(Solid(2, 2, 0, 0, 0)));
    EXPECT_TRUE(pictured.IsSet());
    // The second record replaces the first, so an identifier that was set can become unset again
    // without a call to Clear.
    pictured.SetIconRecord(PictureRecord(PIC()));
    EXPECT_FALSE(pictured.IsSet()) << "a picture without pixels does not";
}

TEST(BitmapID, ComparesListIndexAndRecordButNotStyle)
{
    ListRef a, b;
    GSBitmapID named, sameName, otherName, unnamed;
    named.SetPictureFile(GSString::FromUtf8("a.png"), 0);
    sameName.SetPictureFile(GSString::FromUtf8("a.png"), 1);
    otherName.SetPictureFile(GSString::FromUtf8("b.png"), 0);
    struct Case
    {
        const char* what;
        // The side matters: the comparison is not symmetric. An empty record on the left matches a
        // named one, but a named one on the left does not match an empty one, as the last two rows
        // show.
        GSBitmapID left, right;
        bool equal;
    } cases[] = {
        {"style alone differs", GSBitmapID(-7, 0), GSBitmapID(-7, 2), true},
        {"numbers differ", GSBitmapID(-7, 2), GSBitmapID(-8, 2), false},
        {"same list and index", GSBitmapID(a.list, 3), GSBitmapID(a.list, 3), true},
        {"other list", GSBitmapID(a.list, 3), GSBitmapID(b.list, 3), false},
        {"list against none", GSBitmapID(a.list, 0), GSBitmapID(), false},
        {"other index", GSBitmapID(a.list, 3), GSBitmapID(a.list, 4), false},
        {"same name, other style", named, sameName, true},
        {"other name", named, otherName, false},
        {"both empty", GSBitmapID(), unnamed, true},
        // A record without number or name equals any record of the same index.
        {"empty against named", unnamed, named, true},
        {"named against empty", named, unnamed, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(BitmapID, CopiesShareTheListAndClearingKeepsTheStyle)
{
    ListRef ref;
    // The base already includes the reference held by ref, so each check below counts only what
    // the identifiers add.
    const std::int32_t base = ref.list->RetainCount();
    {
        GSBitmapID id(ref.list, 2);
        EXPECT_EQ(ref.list->RetainCount(), base + 1);
        {
            GSBitmapID copy(id);
            EXPECT_EQ(ref.list->RetainCount(), base + 2);
            EXPECT_TRUE(copy == id);
            // The target starts with a number and no list, so the assignment has to take a new
            // reference and replace the index: the count rises from base + 2 to base + 3.
            GSBitmapID assigned(-4, 2);
            assigned = copy;
            EXPECT_EQ(ref.list->RetainCount(), base + 3);
            EXPECT_EQ(assigned.GetIndex(), 2);
            // Going through a reference makes source and target the same object. An assignment
            // that released its list without taking it again would show here as a count one lower.
            const GSBitmapID& self = assigned;
            assigned = self;
            EXPECT_EQ(ref.list->RetainCount(), base + 3) << "self-assignment changes nothing";
            EXPECT_EQ(assigned.GetImageList(), ref.list);
        }
        // Both inner identifiers have been destroyed at the brace, giving back two references and
        // leaving the one held by id.
        EXPECT_EQ(ref.list->RetainCount(), base + 1);
        // Setting the entry of the list the identifier already holds keeps the list alive.
        id.SetImageListEntry(ref.list, 5, 0x100);
        EXPECT_EQ(ref.list->RetainCount(), base + 1);
        EXPECT_EQ(id.GetIndex(), 5);
        EXPECT_EQ(id.GetStyle(), 0x100);

        // Clearing gives up the list reference at once, not only when the identifier is destroyed.
        id.Clear();
        EXPECT_EQ(ref.list->RetainCount(), base);
        EXPECT_FALSE(id.IsSet());
        EXPECT_EQ(id.GetStyle(), 0x100) << "clearing keeps the style";
    }

    // A copy's record is its own: changing the copy leaves the source.
    GSBitmapID source(-12, 2);
    GSBitmapID copy(source);
    copy.SetPicture(-13, 2);
    EXPECT_EQ(source.GetIconRecord().GetNumber(), -12);
    EXPECT_EQ(copy.GetIconRecord().GetNumber(), -13);
    // Setters replace what was held: a file name drops the number and the index.
    copy.SetPictureFile(GSString::FromUtf8("x.png"), 2);
    // The index was -13 after SetPicture. The file name resets both the index and the record's
    // number to 0, so no trace of the earlier picture can be mixed with the name.
    EXPECT_EQ(copy.GetIndex(), 0);
    EXPECT_EQ(copy.GetIconRecord().GetNumber(), 0);
}

TEST(BitmapID, IconDrawFlags)
{
    struct Case
    {
        std::int32_t style;
        std::int16_t enabled;
        std::int32_t mode;
        std::int16_t option;
        // In these rows enabled gives 0x3, and style 2 with mode 2 and option 1 gives 0x18;
        // together they make 0x1B. The other disabled rows give 0x4 when the mode is not zero,
        // also for mode 7, and 0 when it is.
        std::int32_t flags;
    } cases[] = {
        {2, 1, 2, 1, 0x1B}, {2, 0, 0, 0, 0},   {2, 1, 0, 0, 0x3}, {2, 0, 1, 0, 0x4},
        {2, 0, 2, 1, 0x18}, {1, 0, 2, 0, 0x4}, {0, 1, 2, 0, 0x3}, {2, 0, 7, 0, 0x4},
    };
    for (const Case& c : cases) {
        // The number is the same for all rows, so differences in the flags come from the style and
        // the three arguments.
        const GSBitmapID id(-1, c.style);
        EXPECT_EQ(id.GetIconDrawFlags(c.enabled, c.mode, c.option), c.flags)
            << "style " << c.style << " enabled " << c.enabled << " mode " << c.mode << " option "
            << c.option;
    }
}

TEST(BitmapID, StandardIconSizesFollowTheScale)
{
    {
        ScaleGuard scale(96);
        // The sizes below are worked out for this factor, so the test stops here if the factor is
        // another one.
        ASSERT_FLOAT_EQ(GetUIScaleFactor(), 1.0f);
        EXPECT_EQ(GetStandardIconSize(0), 256);
        EXPECT_EQ(GetStandardIconSize(1), 48);
        EXPECT_EQ(GetStandardIconSize(2), 32);
        EXPECT_EQ(GetStandardIconSize(3), 16);
        struct Case
        {
            // first is the class at which the search starts; higher classes are smaller. The first
            // class whose size fits both sides wins, otherwise class 3. For 300 x 100 from class
            // 0, 256 exceeds the height and 48 fits, giving 1; for 32 x 31 the size 32 misses by
            // one pixel, giving 3.
            std::int32_t first, width, height, sizeClass;
        } cases[] = {
            {0, 40, 40, 2},   {0, 10, 10, 3},   {0, 300, 100, 1}, {0, 256, 256, 0}, {0, 255, 999, 1},
            {1, 300, 300, 1}, {3, 300, 300, 3}, {4, 300, 300, 3}, {0, 32, 31, 3},
        };
        for (const Case& c : cases)
            EXPECT_EQ(FindStandardIconSizeClass(c.first, {c.width, c.height}), c.sizeClass)
                << c.first << ": " << c.width << " x " << c.height;
        GSPixelPoint fitted{0, 0};
        FitStandardIconSize(fitted, {40, 70});
        // The result is square and follows the shorter side: 40 x 70 has room for 32 but not for
        // 48.
        EXPECT_EQ(fitted, (GSPixelPoint{32, 32}));
        FitStandardIconSize(fitted, {10, 10});
        // The smallest size is also the answer when it does not fit, so the result can be larger
        // than the space given: 16 for a space of 10.
        EXPECT_EQ(fitted, (GSPixelPoint{16, 16}));
    }
    {
        ScaleGuard scale(144);
        ASSERT_FLOAT_EQ(GetUIScaleFactor(), 1.5f);
        // Class 0 stays at 256 whatever the scale, while the others grow with it: 48, 32 and 16
        // times 1.5 are 72, 48 and 24.
        EXPECT_EQ(GetStandardIconSize(0), 256);
        EXPECT_EQ(GetStandardIconSize(1), 72);
        EXPECT_EQ(GetStandardIconSize(2), 48);
        EXPECT_EQ(GetStandardIconSize(3), 24);
        // A space of 40 took class 2 at scale 1. Here that class measures 48, so the search goes
        // on to 24.
        EXPECT_EQ(FindStandardIconSizeClass(0, {40, 40}), 3);
        EXPECT_EQ(FindStandardIconSizeClass(0, {50, 50}), 2);
    }
}

TEST(BitmapID, ImageListEntriesAreScaledDownAndCentred)
{
    ListRef ref;
    ASSERT_EQ(ref.list->AddPicture(Solid(32, 32, 200, 0, 0), nullptr), 0);
    const GSBitmapID id(ref.list, 0);
    struct Case
    {
        // The 32 x 32 entry is shrunk to fit but not enlarged. In 48 x 48 it keeps its size with
        // (48 - 32) / 2 = 8 on each side; in 16 x 24 it becomes 16 x 16 with (24 - 16) / 2 = 4
        // above.
        GSIntRect rect, occupied;
    } cases[] = {
        {{0, 0, 16, 16}, {0, 0, 16, 16}},
        {{0, 0, 48, 48}, {8, 8, 32, 32}},
        {{0, 0, 16, 24}, {0, 4, 16, 16}},
        {{10, 20, 32, 32}, {10, 20, 32, 32}},
    };
    for (const Case& c : cases) {
        // The ground has to be white, because InkBounds takes every other colour for ink. A fresh
        // target per row keeps the ink of one case out of the next.
        PIC target = FilledPicture(kPicTypeRGB, 64, 64, 255);
        auto drawing = MakePictureDrawing(&target, nullptr);
        const GSIntRect occupied = id.Draw(drawing.get(), c.rect, 0, 1, 0, 0);
        // The drawing is ended before the target's pixels are read; the other tests that draw keep
        // this order too.
        drawing->DoEnd();
        EXPECT_EQ(occupied, c.occupied) << c.rect.width << " x " << c.rect.height;
        EXPECT_EQ(InkBounds(target), c.occupied) << c.rect.width << " x " << c.rect.height;
    }

    // No entry of that index, or no drawing: nothing drawn, the given rectangle back.
    PIC target = FilledPicture(kPicTypeRGB, 64, 64, 255);
    auto drawing = MakePictureDrawing(&target, nullptr);
    const GSIntRect rect{4, 4, 20, 20};
    EXPECT_EQ(GSBitmapID(ref.list, 1).Draw(drawing.get(), rect, 0, 1, 0, 0), rect);
    EXPECT_EQ(id.Draw(nullptr, rect, 0, 1, 0, 0), rect);
    EXPECT_EQ(GSBitmapID().Draw(drawing.get(), rect, 0, 1, 0, 0), rect);
    // A number without a picture of the program's draws nothing either.
    EXPECT_EQ(GSBitmapID(-38298, 2).Draw(drawing.get(), rect, 0, 1, 0, 0), rect);
    drawing->DoEnd();
    // One check after all the calls is enough: a mark left by any of them would give the target
    // ink.
    EXPECT_EQ(InkBounds(target), GSIntRect{});
}

TEST(BitmapID, RendersListEntriesIntoPictures)
{
    PIC colour, mask;
    // A status other than 0 means failure. A number without a list fails in the same way, since
    // the picture is taken from image lists.
    EXPECT_NE(GSBitmapID().RenderToPictures({16, 16}, &colour, &mask), 0);
    EXPECT_NE(GSBitmapID(-5, 2).RenderToPictures({16, 16}, &colour, &mask), 0) << "no image list";

    ListRef ref;
    PIC half;
    ASSERT_EQ(half.Create(kPicTypeGrey, {32, 32}, 0, 0), 0);
    ASSERT_EQ(half.FillWithLevel(128), 0);
    ASSERT_EQ(ref.list->AddPicture(Solid(32, 32, 0, 0, 250), &half), 0);
    const GSBitmapID id(ref.list, 0);
    ASSERT_EQ(id.RenderToPictures({16, 16}, &colour, &mask), 0);
    ASSERT_EQ(colour.GetSize(), (GSPixelPoint{16, 16}));
    ASSERT_EQ(mask.GetSize(), (GSPixelPoint{16, 16}));
    // Picture and mask are each of one value, so shrinking from 32 to 16 cannot change them and
    // the middle pixel can be compared exactly. Index 2 is the blue byte.
    EXPECT_EQ(colour.GetPixelAddress({8, 8})[2], 250);
    EXPECT_EQ(mask.GetPixelAddress({8, 8})[0], 128);
    EXPECT_NE(GSBitmapID(ref.list, 9).RenderToPictures({16, 16}, &colour, &mask), 0) << "no such entry";

    // A system list of a fitting size that has the entry is taken before the identifier's own.
    GSImageList* small = GetSystemImageList(0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(GetSystemImageList(0), small) << "one shared list per kind";
    EXPECT_EQ(GetSystemImageList(4), nullptr);
    // This list is shared with the rest of the process, so what is added here would be seen by
    // other tests. The green entry gets index 0, the index that id asks for.
    ASSERT_EQ(small->AddPicture(Solid(16, 16, 0, 240, 0), nullptr), 0);
    PIC fromSystem;
    const GSStatus status = id.RenderToPictures({20, 20}, &fromSystem, nullptr);
    // The list is emptied before the status is asserted. A failing ASSERT leaves the test at once
    // and would otherwise leave the green picture in the shared list.
    small->RemoveAllImages();
    ASSERT_EQ(status, 0);
    // Green 240 proves that the entry came from the system list; the identifier's own list holds
    // blue 250.
    EXPECT_EQ(fromSystem.GetPixelAddress({10, 10})[1], 240);
}

TEST(BitmapID, DrawsIntoAPictureLikeTheReference)
{
    // A picture with a dark frame, drawn by record (enabled, disabled, pressed) and by image list
    // entry with a mask that cuts a round hole, on a white ground.
    PIC framed = Solid(12, 12, 40, 90, 200);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            if (x == 0 || y == 0 || x == 11 || y == 11) {
                std::uint8_t* p = framed.GetWritablePixelAddress({x, y});
                p[0] = p[1] = p[2] = 20;
            }
    PIC hole;
    ASSERT_EQ(hole.Create(kPicTypeGrey, {12, 12}, 0, 0), 0);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 12; ++x) {
            // Doubled coordinates keep the centre at 5.5 in whole numbers. The limit 64 is then a
            // radius of 4 pixels: pixel (5, 5) gives 1 + 1 = 2 and is cut out, the corner gives
            // 121 + 121 = 242 and stays.
            const std::int32_t dx = 2 * x - 11, dy = 2 * y - 11;
            hole.GetWritablePixelAddress({x, y})[0] = dx * dx + dy * dy < 64 ? 0 : 255;
        }
    ListRef ref;
    ASSERT_EQ(ref.list->AddPicture(framed, &hole), 0);

    GSBitmapID byRecord;
    byRecord.SetIconRecord(PictureRecord(framed));
    const GSBitmapID byList(ref.list, 0);

    // The four cells of 16 x 16 start at x = 2, 22, 42 and 62, so they do not touch and one
    // picture can hold all results.
    PIC target = FilledPicture(kPicTypeRGB, 80, 20, 255);
    auto drawing = MakePictureDrawing(&target, nullptr);
    // The picture of 12 is centred in the cell of 16: (16 - 12) / 2 = 2, added to the origin (2,
    // 2), gives (4, 4).
    EXPECT_EQ(byRecord.DrawWithFlags(drawing.get(), {2, 2, 16, 16}, 0, GSIconRecord::kDrawEnabled),
              (GSIntRect{4, 4, 12, 12}));
    // Without the enabled flag the place stays the same relative to the cell, 22 + 2 = 24; how it
    // looks is left to the reference.
    EXPECT_EQ(byRecord.DrawWithFlags(drawing.get(), {22, 2, 16, 16}, 0, 0), (GSIntRect{24, 4, 12, 12}));
    // Centring gives (44, 4), and the pressed look adds one pixel in each direction.
    EXPECT_EQ(byRecord.Draw(drawing.get(), {42, 2, 16, 16}, 1, 1, 0, 0), (GSIntRect{45, 5, 12, 12}))
        << "the pressed look moves the picture a pixel";
    EXPECT_EQ(byList.Draw(drawing.get(), {62, 2, 16, 16}, 0, 1, 0, 0), (GSIntRect{64, 4, 12, 12}));
    drawing->DoEnd();
    ExpectMatchesFixture(target, "bitmap_id_pictures", 0, 0.0);
}
