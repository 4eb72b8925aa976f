// Picture point helpers, content identity, the float fill rows, pictures with mask and profile,
// and the picture value of the object dictionary.

#include "colour/icc/GSICCProfile.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/GSPICObject.h"
#include "picture/core/GSPicture.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(PictureHelpers, ClampAndWrapPoints)
{
    PIC pic(0, {10, 5}, false);
    GSPixelPoint p{12, -3};
    // Clamping moves each coordinate to the nearest edge: 12 becomes 9, the last column, and -3
    // becomes 0.
    pic.ClampPoint(p);
    EXPECT_EQ(p, (GSPixelPoint{9, 0}));
    p = {12, -3};
    // Wrapping treats the picture as a repeating tile: 12 - 10 = 2 across and -3 + 5 = 2 down. A
    // plain % would leave -3 negative.
    pic.WrapPoint(p);
    EXPECT_EQ(p, (GSPixelPoint{2, 2}));
    p = {-10, 5};
    pic.WrapPoint(p);
    EXPECT_EQ(p, (GSPixelPoint{0, 0}));
    // The extreme values must not overflow on the way: INT_MIN leaves -8 modulo 10, which becomes
    // 2, and INT_MAX leaves 2 modulo 5.
    p = {INT_MIN, INT_MAX};
    pic.WrapPoint(p);
    EXPECT_EQ(p, (GSPixelPoint{2, 2}));
    p = {-1, 4};
    pic.ClampPoint(p);
    EXPECT_EQ(p, (GSPixelPoint{0, 4}));
}

// Different stores count as the same content if their pixels agree. A null pointer does not equal
// an empty picture, but two empty pictures equal each other.
TEST(PictureHelpers, SameContent)
{
    PIC a(1, {3, 3}, false);
    PIC b = a;
    PIC c(1, {3, 3}, false);
    PIC d(1, {3, 4}, false);
    PIC empty1, empty2;
    EXPECT_TRUE(PIC::IsSameContent(&a, &a));
    EXPECT_TRUE(PIC::IsSameContent(&a, &b));
    EXPECT_TRUE(PIC::IsSameContent(&a, &c));
    EXPECT_FALSE(PIC::IsSameContent(&a, &d));
    EXPECT_FALSE(PIC::IsSameContent(&a, nullptr));
    EXPECT_FALSE(PIC::IsSameContent(nullptr, &empty1));
    EXPECT_TRUE(PIC::IsSameContent(&empty1, &empty2));

    // Two handles on one store without pixels.
    PIC holder;
    // This store has no pixels to compare, so the answer has to come from both handles naming the
    // same store.
    holder.AdoptStore(new GSMemPicData());
    PIC sharer = holder;
    EXPECT_TRUE(PIC::IsSameContent(&holder, &sharer));
}

TEST(PictureHelpers, FloatFillRows)
{
    PIC floats(0x1001, {4, 5}, false);
    PICWriter rows(&floats, 1, 3);
    // Offset and length are in bytes. A pixel is three floats, 12 bytes, so 12 and 24 cover pixels
    // 1 and 2: byte 32 starts the last float filled and byte 36 the first left at its white value
    // of 1.0.
    FillRowsFloat(12, 24, 0.25f, rows);
    float v;
    std::memcpy(&v, floats.GetRow(2) + 12, 4);
    EXPECT_EQ(v, 0.25f);
    std::memcpy(&v, floats.GetRow(2) + 36, 4);
    EXPECT_EQ(v, 1.0f);
    std::memcpy(&v, floats.GetRow(0) + 12, 4);
    EXPECT_EQ(v, 1.0f);
    std::memcpy(&v, floats.GetRow(3) + 32, 4);
    EXPECT_EQ(v, 0.25f);
    // The fill has used up the writer, so a second fill needs a new one.
    EXPECT_EQ(rows.NextRow(), nullptr);

    PIC doubles(0x0800, {3, 2}, false);
    PICWriter all(&doubles, -1, 0);
    // A row is three doubles; the fill covers bytes 8 to 23 and leaves the first one.
    FillRowsDouble(8, 16, -2.0, all);
    double d;
    std::memcpy(&d, doubles.GetRow(1) + 16, 8);
    EXPECT_EQ(d, -2.0);
    std::memcpy(&d, doubles.GetRow(1), 8);
    EXPECT_EQ(d, 1.0);
}

TEST(PictureHelpers, FillFloatRectCallback)
{
    PIC pic(0, {6, 4}, false);
    GSFillFloatRectContext context;
    context.picture = &pic;
    context.level = 10;
    // Origin rounded down (1, -1), size truncated (2, 2): rows 0 only from y -1 .. 0.
    EXPECT_EQ(FillFloatRectCallback({1.7f, -0.2f, 2.9f, 2.9f}, &context), 0);
    EXPECT_EQ(pic.GetRow(0)[0], 255);
    EXPECT_EQ(pic.GetRow(0)[1], 10);
    EXPECT_EQ(pic.GetRow(0)[2], 10);
    EXPECT_EQ(pic.GetRow(0)[3], 255);
    EXPECT_EQ(pic.GetRow(1)[1], 255);
    EXPECT_NE(FillFloatRectCallback({0, 0, 1, 1}, nullptr), 0);
}

TEST(PictureWithMask, BorrowedAndOwnedHandles)
{
    PIC colour(1, {4, 4}, false);
    PIC mask(0, {4, 4}, false);
    GSPicture borrowing(&colour, &mask, false);
    // Copying a borrowing picture copies the pointers, so writes through either reach the caller's
    // own handle. The caller's handles must outlive both.
    GSPicture copyOfBorrowing(borrowing);
    EXPECT_EQ(copyOfBorrowing.GetColor(), &colour);
    copyOfBorrowing.GetColor()->GetWritableRow(0)[0] = 3;
    EXPECT_EQ(colour.GetRow(0)[0], 3);

    // With true the picture makes handles of its own. They share the store until one of them is
    // written, and then only the writer gets new pixels.
    GSPicture owning(&colour, &mask, true);
    EXPECT_NE(owning.GetColor(), &colour);
    EXPECT_EQ(owning.GetColor()->GetStore(), colour.GetStore());
    GSPicture copyOfOwning = owning;
    EXPECT_NE(copyOfOwning.GetColor(), owning.GetColor());
    copyOfOwning.GetColor()->GetWritableRow(0)[0] = 9;
    EXPECT_EQ(owning.GetColor()->GetRow(0)[0], 3);
    EXPECT_EQ(colour.GetRow(0)[0], 3);

    PIC emptyMask;
    GSPicture noMask(&colour, &emptyMask, false);
    EXPECT_FALSE(noMask.HasMask());
}

TEST(PictureWithMask, AllocationMaskAndProfile)
{
    GSPicture picture(0x2001, {3, 2}, true);
    ASSERT_NE(picture.GetMask(), nullptr);
    EXPECT_EQ(picture.GetMask()->GetType(), 0x2000);
    std::uint16_t level;
    // The mask is 2 pixels wide with 2 bytes each, so offset 4 would be past a row's pixels if it
    // were counted in bytes of a wider type; it lies behind the last mask sample.
    std::memcpy(&level, picture.GetMask()->GetRow(1) + 4, 2);
    EXPECT_EQ(level, 65535);

    PIC colour(1, {4, 4}, false);
    PIC smallMask(0, {2, 2}, false);
    GSPicture mismatched;
    // A mask of another size is left out while the call still reports success, so callers have to
    // ask HasMask.
    ASSERT_EQ(mismatched.SetPictures(&colour, &smallMask, false, true), 0);
    EXPECT_FALSE(mismatched.HasMask());

    auto* rgbProfile = new GSICCProfile(kICCColorSpaceRGB);
    auto* cmykProfile = new GSICCProfile(kICCColorSpaceCMYK);
    // The test keeps a reference to each profile, so both stay valid whatever the pictures
    // release.
    rgbProfile->Retain();
    cmykProfile->Retain();
    GSPicture withProfile(&colour, nullptr, true);
    withProfile.SetProfile(rgbProfile);
    EXPECT_EQ(withProfile.GetProfile(), rgbProfile);
    // A CMYK profile does not fit an RGB picture; it is ignored and the earlier one stays.
    withProfile.SetProfile(cmykProfile);
    EXPECT_EQ(withProfile.GetProfile(), rgbProfile);
    GSPicture shared = withProfile;
    // The three references belong to the test, withProfile and shared.
    EXPECT_EQ(rgbProfile->RetainCount(), 3);
    withProfile.SetProfile(nullptr);
    EXPECT_EQ(withProfile.GetProfile(), nullptr);
    rgbProfile->Release();
    cmykProfile->Release();

    // Pixels that cannot be had leave an empty colour handle.
    GSPicture* heap = NewPicture(1, {0, 3}, false);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(heap->GetColor()->HasStore());
    delete heap;
    EXPECT_EQ(NewPictureOver(nullptr, &colour), nullptr);
    heap = NewPictureOver(&colour, nullptr);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetColor(), &colour);
    delete heap;
}

TEST(PictureDictionaryValue, SharesAndArchivesThePicture)
{
    PIC pic(1, {5, 3}, false);
    // Byte 14 is the last of the 5 * 3 = 15 in the last row, so a short write or read of the
    // archive would lose it.
    pic.GetWritableRow(2)[14] = 42;
    GSObjectDictionary dictionary;
    dictionary.SetPIC(GSString("Pic"), pic);
    PIC fallback;
    EXPECT_EQ(dictionary.GetPICRef(GSString("Pic"), fallback).GetStore(), pic.GetStore());
    // Comparing addresses shows that a missing key returns the caller's own fallback by reference,
    // so the fallback must live as long as the result is used.
    EXPECT_EQ(&dictionary.GetPICRef(GSString("None"), fallback), &fallback);

    GSFile file(-100, 0);
    ASSERT_EQ(dictionary.Write(&file), 0);
    // Writing leaves the position at the end, so the file is rewound before it is read.
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSObjectDictionary back;
    ASSERT_EQ(back.Read(&file), 0);
    const PIC& read = back.GetPICRef(GSString("Pic"), fallback);
    ASSERT_TRUE(read.HasStore());
    EXPECT_TRUE(read == pic);
    EXPECT_EQ(read.GetRow(2)[14], 42);

    // Creating by name needs no compile-time type, and the object must start out with an empty
    // picture.
    GSObject* fresh = GSRuntimeClass::CreateObjectByName("GSPICObject");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(static_cast<GSPICObject*>(fresh)->Value().HasStore());
    delete fresh;
}

} // namespace
