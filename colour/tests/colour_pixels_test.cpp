// Colour pixels of every picture type, packed colours, system colours, tolerance ranges, palette
// sizes, channel names and separations.

#include "colour/reduction/GSTintColorData.h"
#include "colour/tests/colour_test_support.h"
#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/string/GSStringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using colour_test::Colour;
using colour_test::LightInterface;
using colour_test::Spot;

// Checks how a GSColor is written as pixels and as packed six-byte records, then tolerance ranges,
// palette sizes, channel names and separations. Several fill tests share this orange and go
// through FillBytes, whose buffer ends in guard bytes, and ExpectRepeated, which compares the
// pixels and then the guard, so a write past the end fails. In the packed records byte 0 is the
// mode and the alpha follows the model's last channel, so its place changes with the mode. The
// system colour tests expect the dark interface until a LightInterface object exists.
const GSColor kOrange = Colour(GSColor::kRGB, 1, 0.5f, 0, 1);

// Fills count pixels into a buffer with guard bytes (0xEE) behind them and returns the bytes
// written plus the guard.
std::vector<std::uint8_t> FillBytes(const GSColor& colour, std::int32_t type, bool alpha, int count,
                                    int bytes)
{
    // With 0 for bytes the buffer is guard and nothing else, which is how the tests of unfilled
    // types show that nothing was written.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes + 8), 0xEE);
    colour.FillPixels(type, nullptr, alpha, buffer.data(), count);
    return buffer;
}

void ExpectRepeated(const std::vector<std::uint8_t>& buffer, std::vector<std::uint8_t> pixel, int count)
{
    // An empty pixel makes n 0: the first loop compares nothing and the second starts at byte 0,
    // so the whole buffer must still hold the guard value.
    std::size_t n = pixel.size();
    for (int p = 0; p < count; ++p)
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(buffer[p * n + i], pixel[i]) << "pixel " << p << " byte " << i;
    for (std::size_t i = count * n; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xEE) << "guard byte " << i;
}

TEST(ColourPixels, EightBitModels)
{
    // A byte is the component times 256, cut to a whole number and held at 255: 0.5 gives 128, 1
    // gives 256 and so 255, and the grey 0.595 gives 152.3 and so 152.
    struct Case
    {
        std::int32_t type;
        bool alpha;
        std::vector<std::uint8_t> pixel;
    } cases[] = {
        {1, true, {255, 128, 0, 255}},
        {1, false, {255, 128, 0}},
        {0, true, {152, 255}},            // 0.3 + 0.59 x 0.5
        {3, false, {152}},                // the unthresholded level
        {2, true, {0, 128, 255, 0, 255}}, // M = 32768 / 65535
        {10, false, {21, 128, 255}},      // hue 1/12
        {11, false, {21, 255, 255}},
        {18, true, {255, 128, 0, 255}}, // three channels
        {0x4001, false, {255, 128, 0}}, // the marker bit changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto buffer = FillBytes(kOrange, c.type, c.alpha, 3, static_cast<int>(c.pixel.size()) * 3);
        ExpectRepeated(buffer, c.pixel, 3);
    }
}

TEST(ColourPixels, SixteenBitAndFloat)
{
    GSColor orange = Colour(GSColor::kRGB, 1, 0.5f, 0, 0.25f);
    std::uint16_t words[10] = {};
    // Words are rounded on a scale of 65535: 0.5 gives 32768 and the alpha 0.25 gives 16384. The
    // call answers 1 for this translucent colour, while the opaque tint in a later test gets 0.
    EXPECT_EQ(orange.FillPixels(0x2001, nullptr, true, words, 2), 1);
    const std::uint16_t expectedWords[8] = {65535, 32768, 0, 16384, 65535, 32768, 0, 16384};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], expectedWords[i]) << i;
    EXPECT_EQ(words[8], 0);

    float floats[6] = {};
    // Without alpha a grey float pixel is a single value, so two pixels fill two floats and the
    // third stays 0.
    orange.FillPixels(0x1000, nullptr, false, floats, 2);
    EXPECT_FLOAT_EQ(floats[0], 0.595f);
    EXPECT_FLOAT_EQ(floats[1], 0.595f);
    EXPECT_EQ(floats[2], 0.0f);
    // The 16-bit bit decides when several depth bits are set.
    std::uint16_t both[4] = {};
    // 0x3001 combines the float bit 0x1000 and the 16-bit bit 0x2000. Had the float bit won, the
    // pixel would take twelve bytes and overrun this array of four words.
    orange.FillPixels(0x3001, nullptr, false, both, 1);
    EXPECT_EQ(both[1], 32768);
}

TEST(ColourPixels, SixtyFourBitAndZeroCountsWriteNothing)
{
    // Two pixels are asked for, but the expected length is 0: this depth is left unfilled instead
    // of being written with samples of the wrong size.
    auto buffer = FillBytes(kOrange, 0x0801, true, 2, 0);
    ExpectRepeated(buffer, {}, 0);
    buffer = FillBytes(kOrange, 1, true, 0, 0);
    ExpectRepeated(buffer, {}, 0);
}

// The row fillers lay long rows of every pixel size exactly (whole pixels, in order, nothing
// written past the last), for counts that do and do not split into doubling blocks evenly.
TEST(ColourPixels, RowFillersRepeatEveryPixelSizeExactly)
{
    // Doubling 1, 2, 4 and so on reaches 64 evenly, but 1000 pixels end with a partial block of
    // 488 behind 512 and 1023 with one of 511.
    const std::int32_t counts[] = {1, 2, 3, 5, 63, 64, 1000, 1023};
    float values[17];
    // The values are all different and lie between 0 and 1, so a shifted or swapped channel shows
    // up and no value reaches the upper limit.
    for (int i = 0; i < 17; ++i)
        values[i] = static_cast<float>(i + 1) / 18.0f;
    for (int perPixel = 1; perPixel <= 17; ++perPixel) {
        for (std::int32_t count : counts) {
            SCOPED_TRACE(testing::Message() << perPixel << " values, " << count << " pixels");
            const auto n = static_cast<std::size_t>(perPixel) * static_cast<std::size_t>(count);
            std::vector<std::uint8_t> bytes(n + 4, 0xEE);
            std::vector<std::uint16_t> words(n + 4, 0xEEEE);
            std::vector<float> floats(n + 4, -1.0f);
            FillPixelBytes(values, perPixel, count, bytes.data());
            FillPixelWords(values, perPixel, count, words.data());
            FillPixelFloats(values, perPixel, count, floats.data());
            // Stops at the first wrong value; the longest row has 17 x 1023 = 17391 of them, and
            // one shift would otherwise report thousands of failures.
            bool same = true;
            for (std::size_t i = 0; i < n && same; ++i) {
                const float v = values[i % static_cast<std::size_t>(perPixel)];
                // Bytes are cut while words are rounded: the value 9 / 18 = 0.5 gives 128 as a
                // byte and 32767.5 + 0.5 = 32768 as a word. Floats are copied unchanged.
                same = bytes[i] == static_cast<std::uint8_t>(v * 256.0f) &&
                       words[i] == static_cast<std::uint16_t>(v * 65535.0f + 0.5f) && floats[i] == v;
                EXPECT_TRUE(same) << "value " << i;
            }
            for (std::size_t i = n; i < n + 4; ++i) {
                EXPECT_EQ(bytes[i], 0xEE);
                EXPECT_EQ(words[i], 0xEEEE);
                EXPECT_EQ(floats[i], -1.0f);
            }
        }
    }
}

// Screen layouts: B, G, R for -24, B, G, R and a full fourth byte for -32, the same as 16-bit
// samples for -64 (little-endian in memory); other screen types are not filled.
TEST(ColourPixels, ScreenTypes)
{
    ExpectRepeated(FillBytes(kOrange, -24, false, 3, 9), {0, 128, 255}, 3);
    ExpectRepeated(FillBytes(kOrange, -32, false, 3, 12), {0, 128, 255, 255}, 3);
    // Asking for alpha does not widen a -24 pixel: it stays at three bytes.
    ExpectRepeated(FillBytes(kOrange, -24, true, 2, 6), {0, 128, 255}, 2);
    // In memory this is blue 0x0000, green 0x8000, red 0xFFFF and a full fourth word, each with
    // its low byte first.
    ExpectRepeated(FillBytes(kOrange, -64, false, 3, 24), {0, 0, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}, 3);
    for (std::int32_t type : {-1, -8, -15, -16})
        ExpectRepeated(FillBytes(kOrange, type, false, 3, 0), {}, 0);
}

TEST(ColourPixels, ManyChannelTypesStayInsideTheirPixels)
{
    // Five channels and alpha: the colour's five components, then its alpha.
    ExpectRepeated(FillBytes(kOrange, 20, true, 2, 12), {255, 128, 0, 255, 0, 255}, 2);
    // Sixteen channels and alpha.
    std::vector<std::uint8_t> pixel = {255, 128, 0, 255};
    // Components the colour does not have are written as 0 up to the sixteenth channel, then the
    // alpha follows; two pixels of 17 bytes make the 34 below.
    pixel.resize(16, 0);
    pixel.push_back(255);
    ExpectRepeated(FillBytes(kOrange, 31, true, 2, 34), pixel, 2);
}

TEST(ColourPixels, SeparateAlpha)
{
    GSColor colour = Colour(GSColor::kRGB, 1, 0.5f, 0, 128 / 255.0f);
    std::uint8_t pixels[12];
    std::uint8_t alpha[3];
    const std::uint8_t mask[3] = {255, 0, 128};
    // The alpha plane is the colour's alpha times the mask: 128 x 255 / 255 = 128, 0, and 128 x
    // 128 / 255 = 64. The pixels hold colour alone and do not depend on the mask.
    const void* plane = colour.FillPixelsSeparateAlpha(1, nullptr, true, pixels, alpha, 3, mask);
    EXPECT_EQ(plane, alpha);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(pixels[p * 3], 255);
        EXPECT_EQ(pixels[p * 3 + 1], 128);
        EXPECT_EQ(pixels[p * 3 + 2], 0);
    }
    EXPECT_EQ(alpha[0], 128);
    EXPECT_EQ(alpha[1], 0);
    EXPECT_EQ(alpha[2], 64);
    // Without a mask the plane holds the colour's own alpha throughout, also where the mask had 0.
    plane = colour.FillPixelsSeparateAlpha(1, nullptr, true, pixels, alpha, 3, nullptr);
    EXPECT_EQ(alpha[1], 128);
    // When no alpha is asked for, the mask itself is returned as the plane. A caller must
    // therefore use the returned pointer, not the buffer it passed in.
    plane = colour.FillPixelsSeparateAlpha(1, nullptr, false, pixels, alpha, 3, mask);
    EXPECT_EQ(plane, mask);

    std::uint16_t words[6], wordAlpha[2];
    const std::uint16_t wordMask[2] = {65535, 32768};
    colour.FillPixelsSeparateAlpha(0x2000, nullptr, true, words, wordAlpha, 2, wordMask);
    EXPECT_EQ(words[0], 38993); // grey 0.595 x 65536
    EXPECT_EQ(words[1], 38993);
    // 128 / 255 is 32896 on the 16-bit scale, and the mask of about one half brings the second
    // pixel to 16448.
    EXPECT_EQ(wordAlpha[0], 32896);
    EXPECT_EQ(wordAlpha[1], 16448);

    float floats[6], floatAlpha[2];
    const float floatMask[2] = {1.0f, 0.5f};
    colour.FillPixelsSeparateAlpha(0x1000, nullptr, true, floats, floatAlpha, 2, floatMask);
    EXPECT_FLOAT_EQ(floatAlpha[0], 128 / 255.0f);
    EXPECT_FLOAT_EQ(floatAlpha[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(floats[1], 0.595f);
}

TEST(ColourPixels, TintsFillWithTheirEffectiveColour)
{
    GSColor tint(0.5, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    std::uint8_t cmyk[5] = {};
    // The ink is scaled by the tint before filling: 0.5 x (0, 0.2, 0.8, 0) = (0, 0.1, 0.4, 0), and
    // 0.4 x 256 = 102.4 is cut to 102.
    EXPECT_EQ(tint.FillPixels(2, nullptr, true, cmyk, 1), 0);
    EXPECT_EQ(cmyk[0], 0);
    EXPECT_EQ(cmyk[1], 25); // 0.1 x 256
    EXPECT_EQ(cmyk[2], 102);
    EXPECT_EQ(cmyk[3], 0);
    EXPECT_EQ(cmyk[4], 255);
}

TEST(ColourPackedColours, PackAndUnpack)
{
    GS_COLOR_DATA record;
    // A fresh record is RGB with alpha 0, so it is fully transparent until an alpha is set.
    InitPackedColor(record);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[4], 0);
    Colour(GSColor::kRGB, 1, 0.5f, 0, 200 / 255.0f).GetPacked(record);
    const std::uint8_t expected[6] = {1, 255, 128, 0, 200, 0};
    EXPECT_EQ(std::memcmp(record, expected, 6), 0);
    GSColor back(reinterpret_cast<const char*>(record));
    EXPECT_EQ(back.GetAlphaByte(), 200);
    // A mode byte that is not accepted must not be carried into the colour; it ends up in RGB mode
    // instead.
    record[0] = 7;
    GSColor invalid;
    invalid.SetPacked(record);
    EXPECT_EQ(invalid.GetMode(), GSColor::kRGB);
}

TEST(ColourPackedColours, Conversions)
{
    // All six bytes are listed because bytes behind the new alpha are not cleared. RGB turned into
    // grey gets its alpha 200 in byte 2, while bytes 3 to 5 still hold the old 0, 200 and 9, so
    // comparing whole records can tell apart two equal colours.
    struct Case
    {
        std::uint8_t in[6];
        std::int32_t type;
        std::uint8_t out[6];
    } cases[] = {
        {{1, 255, 128, 0, 200, 9}, 0, {0, 153, 200, 0, 200, 9}},
        {{1, 255, 128, 0, 200, 9}, 0x2000, {0, 153, 200, 0, 200, 9}},
        {{1, 255, 128, 0, 200, 9}, 3, {3, 153, 200, 0, 200, 9}},
        {{1, 255, 128, 0, 200, 9}, 2, {2, 0, 127, 255, 0, 200}},
        {{1, 255, 128, 0, 200, 9}, -24, {1, 0, 128, 255, 200, 9}},
        {{1, 255, 128, 0, 200, 9}, 17, {1, 255, 128, 0, 200, 9}},
        {{0, 100, 7, 0, 0, 0}, 10, {10, 0, 100, 0, 7, 0}},
        {{0, 100, 7, 0, 0, 0}, 2, {2, 0, 0, 0, 155, 7}},
        {{0, 100, 7, 0, 0, 0}, 12, {12, 100, 128, 128, 7, 0}},
        {{3, 128, 9, 0, 0, 0}, 1, {1, 255, 255, 255, 9, 0}},
        {{3, 127, 9, 0, 0, 0}, 0, {0, 0, 9, 0, 0, 0}},
        {{10, 10, 20, 30, 40, 0}, 11, {10, 10, 20, 30, 40, 0}},
        {{10, 10, 20, 30, 40, 0}, 0, {0, 20, 40, 30, 40, 0}},
        {{2, 0, 0, 0, 255, 50}, 1, {1, 0, 0, 0, 50, 50}},
        {{2, 200, 0, 0, 100, 50}, 0, {0, 108, 50, 0, 100, 50}},
        {{12, 90, 20, 30, 60, 0}, 0, {0, 90, 60, 30, 60, 0}},
        {{17, 10, 20, 30, 40, 0}, 1, {1, 10, 20, 30, 30, 0}},
    };
    for (const Case& c : cases) {
        GS_COLOR_DATA record;
        std::memcpy(record, c.in, 6);
        // CMYK is held at 0 per channel before weighting: (200, 0, 0, 100) gives red 0 and green
        // and blue 155, and 0.7 x 155 = 108.5 is cut to 108. HIS to HSV and RGB to type 17 leave
        // the record as it was, mode byte included, so the caller has to read the mode back.
        ConvertPackedColor(record, c.type);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(record[i], c.out[i]) << "mode " << int(c.in[0]) << " to " << c.type << " byte " << i;
    }
}

TEST(ColourSystemColours, ResolveRecords)
{
    // Byte 1 is the index of the system colour and byte 2 its alpha, 77. Resolving alone writes
    // RGB with alpha 0 and so loses it.
    GS_COLOR_DATA record = {15, 5, 77, 0, 0, 0};
    ResolveSystemColor(record);
    const std::uint8_t window[6] = {1, 255, 255, 255, 0, 0};
    EXPECT_EQ(std::memcmp(record, window, 6), 0);

    // Above 128: the grey of the colour 128 lower in the dark interface (the default).
    GS_COLOR_DATA highlight = {15, 128 + 13, 77, 0, 0, 0};
    ResolveSystemColor(highlight);
    const std::uint8_t grey[6] = {1, 94, 94, 94, 0, 0};
    EXPECT_EQ(std::memcmp(highlight, grey, 6), 0);

    LightInterface light;
    // 133 is 128 + 5, but the light interface gives the button face, 240, and not the 255 that
    // index 5 has on its own.
    GS_COLOR_DATA face = {15, 133, 77, 0, 0, 0};
    ResolveSystemColor(face);
    const std::uint8_t buttonFace[6] = {1, 240, 240, 240, 0, 0};
    EXPECT_EQ(std::memcmp(face, buttonFace, 6), 0);

    // Converting a packed system colour keeps its alpha byte.
    GS_COLOR_DATA packed = {15, 15, 77, 0, 0, 0};
    ConvertPackedColor(packed, 0);
    EXPECT_EQ(packed[0], 0);
    EXPECT_EQ(packed[1], 240);
    EXPECT_EQ(packed[2], 77);
}

TEST(ColourSystemColours, ColourValues)
{
    GSColor colour = Colour(GSColor::kSystemColor, 15 / 255.0f, 0.5f);
    colour.ResolveSystemColor();
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetComponentByte(0), 240);
    EXPECT_EQ(colour.GetComponentByte(2), 240);
}

TEST(ColourToleranceRanges, ChannelsAndHues)
{
    GS_COLOR_DATA source = {1, 100, 200, 250, 180, 0}, low, high;
    // The tolerance is the whole width, so half of it goes each way: 100 becomes 90 to 110. At the
    // top 250 + 10 is held at 255. The alpha is copied unchanged.
    ColorToleranceRange(source, 20, low, high, false, false);
    const std::uint8_t expectedLow[6] = {1, 90, 190, 240, 180, 0};
    const std::uint8_t expectedHigh[6] = {1, 110, 210, 255, 180, 0};
    EXPECT_EQ(std::memcmp(low, expectedLow, 6), 0);
    EXPECT_EQ(std::memcmp(high, expectedHigh, 6), 0);

    // With alpha the alpha byte gets a range too.
    ColorToleranceRange(source, 20, low, high, true, false);
    EXPECT_EQ(low[4], 170);
    EXPECT_EQ(high[4], 190);

    // Adaptive with alpha: a transparent source widens the channel ranges.
    GS_COLOR_DATA faint = {0, 100, 51, 0, 0, 0};
    ColorToleranceRange(faint, 20, low, high, true, true);
    // l = 20 + 204 x (2 x 155 - 20) / 255 = 252
    EXPECT_EQ(low[1], 0);
    // Half of 252 is 126: 100 - 126 is held at 0 and 100 + 126 = 226. The alpha is not widened and
    // keeps 51 - 10 and 51 + 10.
    EXPECT_EQ(high[1], 226);
    EXPECT_EQ(low[2], 41);
    EXPECT_EQ(high[2], 61);

    GS_COLOR_DATA hsv = {11, 2, 100, 100, 255, 0};
    // Hue is a circle, so the range round 2 starts at 253 and runs through the wrap to 6. Low is
    // then greater than high, and code that tests a hue must read this as a wrapped range, not an
    // empty one. Saturation gets the plain 100 - 25 to 100 + 25.
    ColorToleranceRange(hsv, 50, low, high, false, false);
    EXPECT_EQ(low[1], 253);
    EXPECT_EQ(high[1], 6);
    EXPECT_EQ(low[2], 75);
    EXPECT_EQ(high[2], 125);
    GS_COLOR_DATA his = {10, 254, 100, 100, 255, 0};
    ColorToleranceRange(his, 6, low, high, false, false);
    EXPECT_EQ(low[1], 253); // f = 2 for small tolerances
    EXPECT_EQ(high[1], 254);
}

TEST(ColourToleranceRanges, ColourValues)
{
    GSColor low, high;
    GSColor::ToleranceRange(Colour(GSColor::kRGB, 100 / 255.0f, 200 / 255.0f, 250 / 255.0f, 1), 20, low, high,
                            false, false);
    EXPECT_EQ(low.GetComponentByte(0), 90);
    EXPECT_EQ(high.GetComponentByte(2), 255);
    EXPECT_EQ(high.GetAlphaByte(), 255);
}

TEST(ColourPalettes, Sizes)
{
    // The first function knows depths of 1, 4 and 8 bits, the second also those between: 3 colours
    // need 16 entries in one and 4 in the other, 17 colours 256 and 32.
    struct Case
    {
        std::int32_t count, size, bits, anySize, anyBits;
    } cases[] = {{1, 2, 1, 2, 1},     {2, 2, 1, 2, 1},       {3, 16, 4, 4, 2},      {16, 16, 4, 16, 4},
                 {17, 256, 8, 32, 5}, {129, 256, 8, 256, 8}, {256, 256, 8, 256, 8}, {300, -7, -7, -7, -7}};
    for (const Case& c : cases) {
        // The outputs start at -7 because a count above 256 leaves them untouched; a caller has to
        // set them beforehand or check the count.
        std::int32_t size = -7, bits = -7, anySize = -7, anyBits = -7;
        PaletteSizeFor(c.count, size, bits);
        PaletteSizeForAnyDepth(c.count, anySize, anyBits);
        EXPECT_EQ(size, c.size) << c.count;
        EXPECT_EQ(bits, c.bits) << c.count;
        EXPECT_EQ(anySize, c.anySize) << c.count;
        EXPECT_EQ(anyBits, c.anyBits) << c.count;
    }
}

TEST(ColourChannelNames, TextsAndInks)
{
    GSNumericStringTable table;
    // The HIS names share one text, and the channel index picks the letter: index 1 gives "I".
    // Green and magenta have entries of their own.
    table.SetString(38019, GSString("HIS"));
    table.SetString(38252, GSString("Green"));
    table.SetString(38259, GSString("Magenta"));
    SetGlobalNumericStringTable(table);
    EXPECT_EQ(ChannelName(GSColor::kHIS, 1).CompareCString("I"), 0);
    EXPECT_EQ(ChannelName(GSColor::kRGB, 1).CompareCString("Green"), 0);
    EXPECT_EQ(ChannelName(GSColor::kCMYK, 1).CompareCString("Magenta"), 0);
    EXPECT_EQ(ChannelName(17, 1).CompareCString("Green"), 0); // the RGB row
    // The index behind the last colour channel is the alpha: 3 for RGB, 1 for grey.
    EXPECT_EQ(ChannelName(GSColor::kRGB, 3).CompareCString("A"), 0);
    EXPECT_EQ(ChannelName(GSColor::kGrey, 1).CompareCString("A"), 0);
    // The table is global; an empty one is put in so that later tests do not see these names.
    SetGlobalNumericStringTable(GSNumericStringTable());

    EXPECT_STREQ(CMYKChannelName(GSColor::kCMYK, 3), "Black");
    EXPECT_EQ(CMYKChannelName(GSColor::kCMYK, 4), nullptr);
    EXPECT_EQ(CMYKChannelName(GSColor::kRGB, 0), nullptr);
}

TEST(ColourSeparations, PlatesOfSpotColours)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 0.8f);
    GSColor out;
    // On its own plate a spot ink prints at full strength, so the level is 1 whatever CMYK values
    // stand in for it; the alpha 0.8 is kept.
    EXPECT_TRUE(gold.SeparationColor(GSString("Gold"), false, out));
    EXPECT_EQ(out.GetMode(), GSColor::kGrey);
    EXPECT_EQ(out.GetComponent(0), 1.0f);
    EXPECT_FLOAT_EQ(out.GetAlpha(), 0.8f);
    // Another ink's plate gets nothing from gold, neither level nor alpha.
    EXPECT_TRUE(gold.SeparationColor(GSString("Silver"), true, out));
    EXPECT_EQ(out.GetComponent(0), 0.0f);
    EXPECT_EQ(out.GetAlpha(), 0.0f);
    EXPECT_TRUE(gold.SeparationColor(GSString(), false, out));
    EXPECT_EQ(out.GetMode(), GSColor::kCMYK);
    EXPECT_FLOAT_EQ(out.GetAlpha(), 0.8f);
    EXPECT_FALSE(Colour(GSColor::kCMYK, 0.1f, 0, 0, 0, 1).SeparationColor(GSString(), false, out));

    // A tint on its own ink's plate gives its tint amount.
    GSColor tint(0.3, gold);
    EXPECT_TRUE(tint.SeparationColor(GSString("Gold"), false, out));
    EXPECT_EQ(out.GetMode(), GSColor::kGrey);
    EXPECT_FLOAT_EQ(out.GetComponent(0), 0.3f);
    // The plate colour is a plain grey level and no longer refers to the ink.
    EXPECT_EQ(out.GetExtendedData(), nullptr);
    EXPECT_TRUE(tint.SeparationColor(GSString("Silver"), false, out));
    EXPECT_EQ(out.GetComponent(0), 0.0f);
}

TEST(ColourSeparations, ChannelTint)
{
    GSColor colour = Colour(GSColor::kCMYK, 0.2f, 0.5f, 0, 0, 1);
    GSColor tint;
    // The answer 0 means success. Channel 1 holds 0.5, so the result is a 0.5 tint of a spot ink
    // made of full magenta.
    ASSERT_EQ(colour.ChannelTint(1, tint), 0);
    EXPECT_TRUE(tint.IsTint());
    EXPECT_FLOAT_EQ(tint.GetComponent(0), 0.5f);
    const GSColor* ink = tint.GetContainedColor(0);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->GetName().CompareCString("Magenta"), 0);
    EXPECT_TRUE(ink->IsSpotColor());
    EXPECT_TRUE(ink->IsEqual(Spot("Magenta", GSColor::kCMYK, 0, 1, 0, 0, 1), true));
    // Channels count from 0, so 4 is one past black and is refused with 1.
    EXPECT_EQ(colour.ChannelTint(4, tint), 1);
    GSColor rgb = Colour(GSColor::kRGB, 0.2f, 0.5f, 0.7f, 1);
    ASSERT_EQ(rgb.ChannelTint(2, tint), 0);
    EXPECT_FLOAT_EQ(tint.GetComponent(0), 0.7f);
    EXPECT_FALSE(tint.GetContainedColor(0)->GetName().HasText());
}

TEST(ColourSeparations, ProcessPlates)
{
    // A colour without any ink counts as black's plate, 3, not as having no plate. The answer -1
    // is for several inks or a model other than CMYK.
    EXPECT_EQ(Colour(GSColor::kCMYK, 0, 0, 0, 0, 1).SingleProcessPlate(), 3);
    EXPECT_EQ(Colour(GSColor::kCMYK, 0, 0.4f, 0, 0, 1).SingleProcessPlate(), 1);
    EXPECT_EQ(Colour(GSColor::kCMYK, 0.1f, 0.4f, 0, 0, 1).SingleProcessPlate(), -1);
    EXPECT_EQ(Colour(GSColor::kRGB, 0, 0.4f, 0, 1).SingleProcessPlate(), -1);
    // The result has one bit per ink from cyan upwards: cyan 1 plus yellow 4 is 5, and magenta 2
    // plus black 8 is the 10 of the tint below. A spot colour uses no process plate.
    EXPECT_EQ(Colour(GSColor::kCMYK, 0.1f, 0, 0.5f, 0, 1).UsedProcessPlates(), 5u);
    EXPECT_EQ(Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1).UsedProcessPlates(), 0u);
    GSColor tint(0.5, Colour(GSColor::kCMYK, 0, 0.2f, 0, 0.6f, 1));
    EXPECT_EQ(tint.UsedProcessPlates(), 10u);
}

TEST(ColourSeparations, SpotInks)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    GSColor tint(0.5, gold);
    EXPECT_TRUE(gold.HasSpotInk());
    EXPECT_TRUE(tint.HasSpotInk());
    EXPECT_FALSE(Colour(GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1).HasSpotInk());
    GSColor plainTint(0.5, Colour(GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    EXPECT_FALSE(plainTint.HasSpotInk());

    GSDynaArray<GSColor> list;
    // The entry put in beforehand shows that collecting replaces the list: afterwards it holds
    // gold alone.
    ASSERT_EQ(list.Append(GSColor::Black), 0);
    EXPECT_FALSE(tint.CollectSeparationColors(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list[0].IsEqual(gold, true));
    // For a plain process colour the answer is true and the list ends up empty, so the gold from
    // the call before is gone.
    EXPECT_TRUE(Colour(GSColor::kRGB, 1, 0, 0, 1).CollectSeparationColors(list));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
