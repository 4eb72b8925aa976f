// Screen picture outputs: the dither tables of the 15/16-bit and palette formats, their opaque row
// writers with mask thresholds and dither cells, the BGR and XRGB layouts and the choice of output
// by type and display depth.

#include "drawing/screen/GSScreenPictureOutputs.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSMemPicData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Sets the display depth for a scope (the tables are built by the first live instance).
class ScreenBitsScope
{
public:
    // The old depth is read in the initializer, before the body overwrites it. Declare this object
    // ahead of the output that depends on it: locals are destroyed in reverse order, so the output
    // is gone before the depth changes back.
    explicit ScreenBitsScope(std::int32_t bits) : m_was(GetScreenBitsPerPixel())
    {
        SetScreenBitsPerPixel(bits);
    }
    // Running from the destructor, the restore also happens when a failed ASSERT returns from the
    // test early, so later tests see the depth they started with.
    ~ScreenBitsScope() { SetScreenBitsPerPixel(m_was); }

private:
    std::int32_t m_was;
};

// Holds one reference to a newly made output for a scope, as the class T. The pointer is null both
// when nothing was made and when the object is of another class, so a test checks it once before
// going on.
template <class T> struct Held
{
    explicit Held(GSPictureOutput* made) : output(dynamic_cast<T*>(made))
    {
        if (made)
            made->Retain();
        // An output of another class leaves the pointer null and the destructor then does nothing,
        // so the reference just taken has to be given back here.
        if (made && !output)
            made->Release();
    }
    ~Held()
    {
        if (output)
            output->Release();
    }
    T* operator->() const { return output; }
    T* output;
};

// Cuts one colour field out of a packed pixel and returns it as a plain number. For 0x8410 with
// shift 5 and 6 bits, the shift leaves 0x420 and the mask 0x3F keeps 32, the green level.
std::int32_t Level(std::uint16_t pixel, int shift, int bits)
{
    return (pixel >> shift) & ((1 << bits) - 1);
}

// Checks every cell of the 8 x 8 dither pattern, first for 5-6-5 pixels and then for 5-5-5. Each
// depth has a block of its own, so the first output is released before the second is made and the
// tables can be built anew for 15 bits.
TEST(ScreenPictureOutputs, SixteenBitTablesIn565And555)
{
    {
        ScreenBitsScope bits(16);
        Held<GSScreen16PictureOutput> output(CreatePictureOutput(kPicTypeScreen));
        ASSERT_NE(output.output, nullptr);
        int redHigh = 0, greenHigh = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // White and black must come out the same in every cell: dithering may not push a
                // full level past its field or lift a zero level.
                EXPECT_EQ(GSScreen16PictureOutput::TablePixel(r, c, 255, 255, 255), 0xFFFF);
                EXPECT_EQ(GSScreen16PictureOutput::TablePixel(r, c, 0, 0, 0), 0);
                // 128 falls between two levels in each channel: 128 x 31 / 255 is about 15.56 and
                // 128 x 63 / 255 about 31.62. The cell therefore decides between 15 and 16 for red
                // and blue, and between 31 and 32 for green.
                const std::uint16_t grey = GSScreen16PictureOutput::TablePixel(r, c, 128, 128, 128);
                const int red = Level(grey, 11, 5), green = Level(grey, 5, 6), blue = Level(grey, 0, 5);
                EXPECT_TRUE(red == 15 || red == 16);
                EXPECT_TRUE(green == 31 || green == 32);
                EXPECT_TRUE(blue == 15 || blue == 16);
                // Fraction 36 against the red matrix, 40 against the green one.
                EXPECT_EQ(red == 16, 36 > kScreenDitherRed[r][c]);
                // Green reads the red matrix moved by two rows and three columns, wrapping at 8:
                // cell (7, 6) uses entry (1, 1). Its step up thus follows a different pattern over
                // the picture than red's.
                EXPECT_EQ(green == 32, 40 > kScreenDitherRed[(r + 2) & 7][(c + 3) & 7]);
                redHigh += red == 16;
                greenHigh += green == 32;
                // 74 on five bits: t = 576, level 9 with no fraction left.
                EXPECT_EQ(Level(GSScreen16PictureOutput::TablePixel(r, c, 74, 0, 74), 11, 5), 9);
                EXPECT_EQ(Level(GSScreen16PictureOutput::TablePixel(r, c, 74, 0, 74), 0, 5), 9);
            }
        // Over the 64 cells the dither has to average out to the true shade: 15 + 36/64 = 15.5625
        // for red and 31 + 40/64 = 31.625 for green, close to the exact 15.56 and 31.62.
        EXPECT_EQ(redHigh, 36);
        EXPECT_EQ(greenHigh, 40);
    }
    {
        ScreenBitsScope bits(15);
        Held<GSScreen16PictureOutput> output(CreatePictureOutput(kPicTypeScreen));
        ASSERT_NE(output.output, nullptr);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(GSScreen16PictureOutput::TablePixel(r, c, 255, 255, 255), 0x7FFF);
    }
}

// The palette base is shared by the whole class, so the test saves it, sets its own before making
// an output, and puts the old one back after the inner block has released that output.
TEST(ScreenPictureOutputs, PaletteTableOnTheColourCube)
{
    ScreenBitsScope bits(8);
    const std::int32_t wasBase = GSScreen8PictureOutput::GetPaletteBase();
    GSScreen8PictureOutput::SetPaletteBase(10);
    {
        Held<GSScreen8PictureOutput> output(CreatePictureOutput(kPicTypeScreen));
        ASSERT_NE(output.output, nullptr);
        int high = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // An entry is base + 36 x red + 6 x green + blue with levels 0 to 5, so white is 5
                // x 36 + 5 x 6 + 5 = 215 above the base. Levels lie 51 apart, which is why
                // multiples of 51 such as 0x33 and 0x99 need no dithering.
                EXPECT_EQ(GSScreen8PictureOutput::TablePixel(r, c, 255, 255, 255), 10 + 215);
                EXPECT_EQ(GSScreen8PictureOutput::TablePixel(r, c, 0, 0, 0), 10);
                // Grey 128: level 2 with fraction 32, level 3 where the red entry is below 32.
                const int index = GSScreen8PictureOutput::TablePixel(r, c, 128, 0, 0) - 10;
                EXPECT_TRUE(index == 72 || index == 108) << index;
                EXPECT_EQ(index == 108, kScreenDitherRed[r][c] < 32);
                high += index == 108;
                // Pure colours land on their cube entries.
                EXPECT_EQ(GSScreen8PictureOutput::TablePixel(r, c, 0x33, 0x99, 0xFF),
                          10 + 36 * 1 + 6 * 3 + 5);
            }
        // Half of the 64 cells step up, giving a mean level of 2.5 against the exact 128 x 5 /
        // 255, about 2.51.
        EXPECT_EQ(high, 32);
    }
    GSScreen8PictureOutput::SetPaletteBase(wasBase);
}

// Rows through the 16-bit output: dither cells follow the origin; masks decide per pixel.
TEST(ScreenPictureOutputs, OpaqueRowsThroughTheTables)
{
    ScreenBitsScope bits(16);
    PIC target(kPicTypeScreen16, {16, 4}, false);
    ASSERT_FALSE(target.IsEmpty());
    Held<GSScreen16PictureOutput> output(CreatePictureOutput(kPicTypeScreen16));
    ASSERT_NE(output.output, nullptr);
    output->SetPictures(&target, nullptr);
    // The origin is x = 3, y = 1, so the pixel at (x, y) takes cell (y - 1, x - 3). The first
    // three columns, and row 0 further down, give negative cells, which TablePixel has to accept
    // as well.
    output->SetDitherOrigin({3, 1});

    std::uint8_t rgb[16 * 3];
    for (int i = 0; i < 16 * 3; ++i)
        rgb[i] = std::uint8_t(40 + i * 4);
    // BeginRow sets the starting point once and each write then moves down a row: the first call
    // fills row 2, the second row 3. Both are compared with the same formula, so the 0.25 opacity
    // must leave no trace.
    output->BeginRow(nullptr, {0, 2});
    output->WriteRGBRow8(rgb, 16, nullptr, 0.25f, nullptr); // opacity plays no part
    output->WriteRGBRow8(rgb, 16, nullptr, 1.0f, nullptr);
    output->EndRows();
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint16_t pixel;
            std::memcpy(&pixel, target.GetRow(y) + 2 * x, 2);
            EXPECT_EQ(pixel, GSScreen16PictureOutput::TablePixel(y - 1, x - 3, rgb[3 * x], rgb[3 * x + 1],
                                                                 rgb[3 * x + 2]))
                << x << "," << y;
        }

    // 16-bit rows take their high bytes.
    std::uint16_t deep[16 * 3];
    // The low byte is full so that cutting off can be told from rounding: 40 becomes 0x28FF, whose
    // high byte is 40, while scaling it to the nearest 8-bit value would give 41.
    for (int i = 0; i < 16 * 3; ++i)
        deep[i] = std::uint16_t(rgb[i] << 8 | 0xFF);
    output->BeginRow(nullptr, {0, 0});
    output->WriteRGBRow16(deep, 16, nullptr, 1.0f, nullptr);
    for (int x = 0; x < 16; ++x) {
        std::uint16_t pixel;
        std::memcpy(&pixel, target.GetRow(0) + 2 * x, 2);
        EXPECT_EQ(pixel,
                  GSScreen16PictureOutput::TablePixel(-1, x - 3, rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]));
    }
}

// Writes a bit row and then a grey row over a known filling and looks at which pixels changed. The
// two kinds of row have different mask thresholds, and that of the bit row also depends on the
// output.
TEST(ScreenPictureOutputs, MaskThresholdsOfBitAndGreyRows)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t bits;
        bool bitRowDrawn;
    } cases[] = {{kPicTypeScreen16, 16, true}, {kPicTypeScreen8, 8, false}};
    for (const Case& c : cases) {
        ScreenBitsScope bits(c.bits);
        PIC target(c.type, {4, 2}, false);
        ASSERT_FALSE(target.IsEmpty());
        const std::int32_t bytes = c.bits / 8;
        std::memset(target.GetWritableRow(0), 0x5A, 4 * bytes);
        std::memset(target.GetWritableRow(1), 0x5A, 4 * bytes);
        GSPictureOutput* made = CreatePictureOutput(c.type);
        ASSERT_NE(made, nullptr);
        made->Retain();
        made->SetPictures(&target, nullptr);
        // 100 is the value that separates the cases: it lets a bit row through on the 16-bit
        // output but not on the palette one, and stops a grey row on both. 0 always blocks, while
        // 128 and 255 always draw.
        const std::uint8_t mask[4] = {100, 0, 255, 128};
        // The bits are 1, 0, 1, 0 from the top. Pixel 3 has a clear bit and a mask of 128 and is
        // still expected to change, so clear bits are painted too and only the mask keeps a pixel
        // as it was.
        const std::uint8_t bitsRow[1] = {0xA0};
        const std::uint8_t grey[4] = {255, 255, 255, 255};
        made->BeginRow(nullptr, {0, 0});
        made->WriteBitRow(bitsRow, 0, 4, mask, 1.0f, nullptr);
        made->WriteGreyRow8(grey, 4, mask, 1.0f, nullptr);
        // Looks at the first byte of a pixel only; the filling put 0x5A into all of its bytes.
        const auto untouched = [&](int x, int y) { return target.GetRow(y)[x * bytes] == 0x5A; };
        EXPECT_EQ(!untouched(0, 0), c.bitRowDrawn) << c.bits;
        EXPECT_TRUE(untouched(1, 0));
        EXPECT_FALSE(untouched(2, 0));
        EXPECT_FALSE(untouched(3, 0));
        EXPECT_TRUE(untouched(0, 1)) << "grey rows need a mask byte of 128";
        EXPECT_TRUE(untouched(1, 1));
        EXPECT_FALSE(untouched(2, 1));
        EXPECT_FALSE(untouched(3, 1));
        made->Release();
    }
}

TEST(ScreenPictureOutputs, BGRAndXRGBLayouts)
{
    PIC wide(kPicTypeScreen32, {4, 2}, false);
    PIC narrow(kPicTypeScreen24, {4, 2}, false);
    ASSERT_FALSE(wide.IsEmpty());
    ASSERT_FALSE(narrow.IsEmpty());
    Held<GSScreenBGRPictureOutput> bgr(CreatePictureOutput(kPicTypeScreen24));
    ASSERT_NE(bgr.output, nullptr);
    // The pixel size comes from the picture, not from the type the output was made for: this
    // output was made for the 24-bit type, yet reports 4 bytes here and 3 once the narrow picture
    // is set.
    bgr->SetPictures(&wide, nullptr);
    EXPECT_EQ(bgr->GetBytesPerPixel(), 4);
    EXPECT_EQ(bgr->HasReversedChannels(), 1);
    bgr->SetPictures(&narrow, nullptr);
    EXPECT_EQ(bgr->GetBytesPerPixel(), 3);
    EXPECT_EQ(bgr->GetChannelCount(), 3);
    EXPECT_EQ(bgr->GetPixelAddress({2, 1}), narrow.GetRow(1) + 6);

    GSColor red = GSColor::RGBBlack;
    red.SetComponent(0, 1.0f);
    bgr->SetColor(red, 0.5f);
    // The red put into component 0 comes back in component 2, as the line colour is kept in the
    // picture's byte order. The opacity of 0.5 does not scale it.
    EXPECT_EQ(bgr->GetLineColor().GetComponentByte(2), 255);
    EXPECT_EQ(bgr->GetLineColor().GetComponentByte(0), 0);

    // RGB rows land in blue-green-red order.
    const std::uint8_t rgb[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    bgr->BeginRow(nullptr, {0, 0});
    bgr->WriteRGBRow8(rgb, 4, nullptr, 1.0f, nullptr);
    const std::uint8_t* row = narrow.GetRow(0);
    EXPECT_EQ(row[0], 30);
    EXPECT_EQ(row[1], 20);
    EXPECT_EQ(row[2], 10);
    // Pixel 3 starts at byte 9 and its blue, the last value of the source row, comes first.
    EXPECT_EQ(row[9], 120);

    Held<GSScreenXRGBPictureOutput> xrgb(CreatePictureOutput(kPicTypeRGBX2));
    ASSERT_NE(xrgb.output, nullptr);
    xrgb->SetPictures(&wide, nullptr);
    // The output was made for another type but names the 32-bit screen type as its target.
    EXPECT_EQ(xrgb->GetTargetType(), kPicTypeScreen32);
    EXPECT_EQ(xrgb->HasReversedChannels(), 1);
    EXPECT_EQ(xrgb->GetBytesPerPixel(), 4);
    xrgb->SetColor(red, 0.5f);
    EXPECT_EQ(xrgb->GetLineColor().GetComponentByte(2), 255);
    EXPECT_EQ(xrgb->GetPixelAddress({3, 1}), wide.GetRow(1) + 12);
}

// Pictures in the 24- and 32-bit screen layouts (blue, green, red, and a fourth byte for -32) take
// RGB rows, drawings and conversions as an RGB picture does, in their own byte order, and give them
// back as RGB; a -32 picture does so through the BGR and the XRGB output alike. Every case uses
// colours of its own, so that nothing left over from an earlier row can pass for a converted one.
TEST(ScreenPictureOutputs, ScreenLayoutsTakeAndGiveRGB)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t bytes;
        float opacity;
        bool masked;
        std::int32_t output; // the type whose output writes the screen picture's rows
    } cases[] = {{kPicTypeScreen24, 3, 1.0f, false, kPicTypeScreen24},
                 {kPicTypeScreen24, 3, 0.5f, false, kPicTypeScreen24},
                 {kPicTypeScreen24, 3, 1.0f, true, kPicTypeScreen24},
                 {kPicTypeScreen32, 4, 1.0f, false, kPicTypeScreen32},
                 {kPicTypeScreen32, 4, 0.5f, false, kPicTypeScreen32},
                 {kPicTypeScreen32, 4, 1.0f, true, kPicTypeScreen32},
                 {kPicTypeScreen32, 4, 0.3f, true, kPicTypeScreen32},
                 {kPicTypeScreen32, 4, 1.0f, false, kPicTypeRGBX2},
                 {kPicTypeScreen32, 4, 0.5f, true, kPicTypeRGBX2}};
    constexpr std::int32_t kWidth = 6;
    std::uint8_t seed = 1;
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.type) + " at " + std::to_string(c.opacity) +
                                 (c.masked ? " masked" : "") + " through " + std::to_string(c.output);
        // Both pictures start from the same filling, so that pixels blended by opacity or mask mix
        // with equal backgrounds and can be compared exactly.
        PIC rgb = drawing_test::FilledPicture(kPicTypeRGB, kWidth, 2, 30);
        PIC screen = drawing_test::FilledPicture(c.type, kWidth, 2, 30);
        std::uint8_t row[kWidth * 3], mask[kWidth];
        for (std::int32_t i = 0; i < kWidth * 3; ++i)
            row[i] = static_cast<std::uint8_t>(seed * 37 + i * 11);
        // Steps of 51 give 0, 51, 102, 153, 204 and 255: one pixel left alone, four blended and
        // one fully covered.
        for (std::int32_t i = 0; i < kWidth; ++i)
            mask[i] = static_cast<std::uint8_t>(i * 51);
        ++seed;

        // A row through each picture's output: the same pixels, blue first in the screen layout.
        for (PIC* target : {&rgb, &screen}) {
            // The RGB picture with its own output is the reference; only the screen picture goes
            // through the output named by the case.
            GSPictureOutput* output = CreatePictureOutput(target == &rgb ? kPicTypeRGB : c.output);
            ASSERT_NE(output, nullptr);
            output->Retain();
            output->SetPictures(target, nullptr);
            output->BeginRow(nullptr, {0, 0});
            output->WriteRGBRow8(row, kWidth, c.masked ? mask : nullptr, c.opacity, nullptr);
            output->EndRows();
            output->Release();
        }
        // Channel k of the RGB pixel sits at byte 2 - k of the screen pixel. With 4 bytes, the red
        // of pixel 1 is at offset 4 + 2 = 6 against 3 in the RGB row. The fourth byte is not
        // compared.
        for (std::int32_t x = 0; x < kWidth; ++x)
            for (std::int32_t k = 0; k < 3; ++k)
                ASSERT_EQ(screen.GetRow(0)[x * c.bytes + 2 - k], rgb.GetRow(0)[x * 3 + k])
                    << what << " pixel " << x;

        // A plain colour filled into row 1 by a drawing of each picture.
        for (PIC* target : {&rgb, &screen}) {
            auto drawing = drawing_test::MakePictureDrawing(target, nullptr);
            drawing->DoSetQuality(1);
            drawing->SetOpacity(c.opacity);
            drawing->SetFillColor(GSColor(1, row[0], row[1], row[2], 255, 0));
            // The rectangle runs from x = 0.5 to 5.5, so it covers columns 0 and 5 only by half,
            // and the two layouts have to agree on those edges as well.
            drawing->FillRect({0.5f, 1.0f, kWidth - 1.0f, 1.0f});
            drawing->DoEnd();
        }
        for (std::int32_t x = 0; x < kWidth; ++x)
            for (std::int32_t k = 0; k < 3; ++k)
                ASSERT_EQ(screen.GetRow(1)[x * c.bytes + 2 - k], rgb.GetRow(1)[x * 3 + k])
                    << what << " fill " << x;

        // Back to RGB: converted, and drawn by a drawing of an RGB picture.
        PIC converted = drawing_test::FilledPicture(kPicTypeRGB, kWidth, 2, 0);
        // The target starts at 0 and the source background is 30, so a background pixel the
        // conversion missed would show up in the comparison below.
        ASSERT_EQ(ConvertPICRect(screen, nullptr, converted, nullptr, -1, nullptr), 0);
        PIC drawn = drawing_test::FilledPicture(kPicTypeRGB, kWidth, 2, 0);
        {
            auto drawing = drawing_test::MakePictureDrawing(&drawn, nullptr);
            drawing->DoDrawPictureRect({0, 0, kWidth, 2}, screen, {0, 0, kWidth, 2}, nullptr, 1.0f, 0);
            drawing->DoEnd();
        }
        EXPECT_TRUE(drawing_test::SameRows(converted, rgb)) << what;
        EXPECT_TRUE(drawing_test::SameRows(drawn, rgb)) << what;

        // And from RGB into the screen layout.
        PIC back = drawing_test::FilledPicture(c.type, kWidth, 2, 0);
        ASSERT_EQ(ConvertPICRect(rgb, nullptr, back, nullptr, -1, nullptr), 0);
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                for (std::int32_t k = 0; k < 3; ++k)
                    ASSERT_EQ(back.GetRow(y)[x * c.bytes + 2 - k], rgb.GetRow(y)[x * 3 + k])
                        << what << " converted " << x << "," << y;
    }
}

TEST(ScreenPictureOutputs, OutputByTypeAndDisplayDepth)
{
    // The general screen type follows the display depth; the other types here keep their output
    // whatever the depth, such as the 15-bit type at 32 bits. The unknown type -2 yields none of
    // the four classes.
    struct Case
    {
        std::int32_t type;
        std::int32_t bits;
        int kind; // 8, 16, 24 (BGR), 9 (XRGB), 0 none
    } cases[] = {{kPicTypeScreen, 32, 24},
                 {kPicTypeScreen, 24, 24},
                 {kPicTypeScreen, 16, 16},
                 {kPicTypeScreen, 15, 16},
                 {kPicTypeScreen, 8, 8},
                 {kPicTypeScreen15, 32, 16},
                 {kPicTypeScreen8, 32, 8},
                 {kPicTypeScreen64, 8, 24},
                 {kPicTypeRGBX, 16, 24},
                 {kPicTypeRGBX2, 16, 9},
                 {-2, 32, 0}};
    for (const Case& c : cases) {
        ScreenBitsScope bits(c.bits);
        GSPictureOutput* made = CreatePictureOutput(c.type);
        int kind = 0;
        // A dynamic_cast of null gives null, so the chain needs no check first. The BGR class is
        // tried before XRGB: should XRGB ever derive from it, the XRGB case would report 24
        // instead of 9.
        if (dynamic_cast<GSScreen8PictureOutput*>(made))
            kind = 8;
        else if (dynamic_cast<GSScreen16PictureOutput*>(made))
            kind = 16;
        else if (dynamic_cast<GSScreenBGRPictureOutput*>(made))
            kind = 24;
        else if (dynamic_cast<GSScreenXRGBPictureOutput*>(made))
            kind = 9;
        EXPECT_EQ(kind, c.kind) << c.type << " at " << c.bits;
        if (made) {
            // Takes and drops one reference, the same balance Held keeps, so that no output lives
            // on into the next case and its depth.
            made->Retain();
            made->Release();
        }
    }
}

} // namespace
