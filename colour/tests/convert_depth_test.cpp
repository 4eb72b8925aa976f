// Sample depth conversion: the formulas at worked values and extremes, round trips, the agreement
// of every kernel variant with the scalar reference on odd lengths and alignments, and conversion
// in place.

#include "colour/conversion/RowKernels_p.h"
#include "colour/conversion/SampleDepthConversion.h"
#include "colour/value/GSColor.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SampleDepth, FloatTo16AtWorkedValues)
{
    // f x 65535 rounded half up, clamped; NaN 0. The rule of a colour's 16-bit components too
    // (0.1 gives 6554 both ways).
    const struct
    {
        float in;
        std::uint16_t out;
    } cases[] = {{0.0f, 0},        {1.0f, 65535},  {0.5f, 32768},  {-0.2f, 0},        {2.0f, 65535},
                 {kNaN, 0},        {kInf, 65535},  {-kInf, 0},     {1.0f / 65535, 1}, {0.00001f, 1},
                 {0.000007f, 0},   {0.25f, 16384}, {0.75f, 49151}, {-0.0f, 0},        {1.0000001f, 65535},
                 {0.9999f, 65528}, {0.1f, 6554}};
    for (const auto& c : cases) {
        std::uint16_t out = 0xABCD;
        FloatRowTo16(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << "in " << c.in;
    }
}

// A unit value becomes the same 16-bit sample in a row as in a colour's 16-bit components, and a
// 16-bit value set into a colour comes back unchanged.
TEST(SampleDepth, FloatTo16FollowsTheColoursRule)
{
    GSColor colour;
    for (std::int32_t i = -20; i <= 1020; ++i) {
        const float v = static_cast<float>(i) / 1000.0f;
        colour.SetComponent(0, v);
        std::uint16_t out = 0xABCD;
        FloatRowTo16(&v, &out, 1);
        ASSERT_EQ(out, colour.GetComponentWord(0)) << v;
    }
    for (std::int32_t w = 0; w < 65536; ++w) {
        const std::uint16_t word = static_cast<std::uint16_t>(w);
        colour.SetComponentWords(1, &word);
        ASSERT_EQ(colour.GetComponentWord(0), w);
    }
}

TEST(SampleDepth, FloatTo8AtWorkedValues)
{
    // The integer part of f x 256, clamped; NaN 0.
    const struct
    {
        float in;
        std::uint8_t out;
    } cases[] = {{0.0f, 0},     {1.0f, 255},      {0.5f, 128},  {0.1f, 25},  {0.99f, 253},
                 {0.999f, 255}, {-1.0f, 0},       {kNaN, 0},    {kInf, 255}, {-kInf, 0},
                 {1e30f, 255},  {0.00390625f, 1}, {0.0039f, 0}, {0.75f, 192}};
    for (const auto& c : cases) {
        std::uint8_t out = 0xAB;
        FloatRowTo8(&c.in, &out, 1);
        EXPECT_EQ(out, c.out) << "in " << c.in;
    }
}

TEST(SampleDepth, IntegerFormulasAtWorkedValues)
{
    const std::uint8_t bytes[] = {0, 1, 128, 255};
    std::uint16_t words[4];
    WidenRow8To16(bytes, words, 4);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 257);
    EXPECT_EQ(words[2], 32896);
    EXPECT_EQ(words[3], 65535);

    const std::uint16_t narrow[] = {0x80FF, 0x00FF, 0xFFFF, 0x0100};
    std::uint8_t out[4];
    NarrowRow16To8(narrow, out, 4);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 255);
    EXPECT_EQ(out[3], 1);

    float f[4];
    ByteRowToFloat(bytes, f, 4);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_NEAR(f[2], 128.0 / 255.0, 1e-7);
    EXPECT_NEAR(f[3], 1.0, 1e-7);
    WordRowToFloat(narrow, f, 4);
    EXPECT_NEAR(f[0], 0x80FF / 65535.0, 1e-7);
    EXPECT_EQ(f[2], 1.0f);
}

TEST(SampleDepth, RoundTripsGiveBackEveryValue)
{
    std::vector<std::uint16_t> words(65536), back(65536);
    std::vector<float> unit(65536);
    for (int i = 0; i < 65536; ++i)
        words[i] = static_cast<std::uint16_t>(i);
    WordRowToFloat(words.data(), unit.data(), 65536);
    FloatRowTo16(unit.data(), back.data(), 65536);
    EXPECT_EQ(back, words);

    std::vector<std::uint8_t> bytes(256), bytesBack(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    ByteRowToFloat(bytes.data(), unit.data(), 256);
    FloatRowTo8(unit.data(), bytesBack.data(), 256);
    EXPECT_EQ(bytesBack, bytes);
    // 8 -> float -> 16 lands on v x 257, like 8 -> 16.
    FloatRowTo16(unit.data(), back.data(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(back[i], i * 257);
    WidenRow8To16(bytes.data(), words.data(), 256);
    NarrowRow16To8(words.data(), bytesBack.data(), 256);
    EXPECT_EQ(bytesBack, bytes);
}

TEST(SampleDepth, FloatTo8GivesOneAnswerWhateverTheAlignment)
{
    // Bands and tiles of one picture start their rows anywhere: every start and length must give
    // the scalar formula's value (0.1 -> 25, never the rounded 26).
    alignas(64) float source[80];
    for (float& v : source)
        v = 0.1f;
    for (int start = 0; start < 8; ++start) {
        for (int n : {1, 15, 16, 17, 31, 32, 33, 40, 63, 64, 72}) {
            std::uint8_t out[80];
            std::memset(out, 0, sizeof out);
            FloatRowTo8(source + start, out, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[i], 25) << "start " << start << " n " << n << " i " << i;
        }
    }
}

// Values that probe every edge of the formulas: exact levels, halves, near-boundaries, out of
// range, NaN and infinities.
std::vector<float> ProbeFloats(std::size_t n, std::mt19937& random)
{
    const float special[] = {0.0f,         -0.0f,        1.0f,   0.5f,  0.1f,         kNaN,
                             kInf,         -kInf,        2.0f,   -0.2f, 1.0f / 65535, 0.5f / 65535,
                             254.5f / 256, 255.0f / 256, 1e-30f, 1e30f};
    std::uniform_real_distribution<float> wide(-0.25f, 1.25f);
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (random() % 4) {
        case 0:
            v[i] = special[random() % (sizeof special / sizeof special[0])];
            break;
        case 1:
            v[i] = static_cast<float>(random() % 65536) / 65535.0f;
            break;
        case 2:
            v[i] = (static_cast<float>(random() % 256) + 0.5f) / 256.0f;
            break;
        default:
            v[i] = wide(random);
            break;
        }
    }
    return v;
}

std::vector<const RowKernelTable*> Variants()
{
    std::vector<const RowKernelTable*> v{&GetBaselineRowKernels()};
    if (GetAVX2RowKernels())
        v.push_back(GetAVX2RowKernels());
    return v;
}

template <class T> bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(RowKernelVariants, AgreeWithTheReferenceOnOddRows)
{
    const RowKernelTable& ref = GetReferenceRowKernels();
    std::mt19937 random(7);
    for (const RowKernelTable* k : Variants()) {
        SCOPED_TRACE(k->name);
        for (int n : {0, 1, 3, 7, 15, 16, 17, 31, 33, 63, 64, 65, 127, 1001, 4099}) {
            for (int offset = 0; offset < 4; ++offset) {
                SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
                // Sources start `offset` elements into their buffers: no alignment is assumed.
                std::vector<std::uint8_t> bytes(n * 4 + 8);
                std::vector<std::uint16_t> words(n * 4 + 8);
                for (auto& b : bytes)
                    b = static_cast<std::uint8_t>(random());
                for (auto& w : words)
                    w = static_cast<std::uint16_t>(random());
                std::vector<float> floats = ProbeFloats(n * 4 + 8, random);
                const std::uint8_t* b = bytes.data() + offset;
                const std::uint16_t* w = words.data() + offset;
                const float* f = floats.data() + offset;

                std::vector<std::uint16_t> w1(n + 1), w2(n + 1);
                ref.widen8To16(b, w1.data(), n);
                k->widen8To16(b, w2.data(), n);
                EXPECT_TRUE(SameBytes(w1, w2));
                ref.floatTo16(f, w1.data(), n);
                k->floatTo16(f, w2.data(), n);
                EXPECT_TRUE(SameBytes(w1, w2));

                std::vector<std::uint8_t> b1(n * 4 + 1), b2(n * 4 + 1);
                ref.narrow16To8(w, b1.data(), n);
                k->narrow16To8(w, b2.data(), n);
                EXPECT_TRUE(SameBytes(b1, b2));
                ref.floatTo8(f, b1.data(), n);
                k->floatTo8(f, b2.data(), n);
                EXPECT_TRUE(SameBytes(b1, b2));

                std::vector<float> f1(n * 4 + 1), f2(n * 4 + 1);
                ref.byteToFloat(b, f1.data(), n);
                k->byteToFloat(b, f2.data(), n);
                EXPECT_TRUE(SameBytes(f1, f2));
                ref.wordToFloat(w, f1.data(), n);
                k->wordToFloat(w, f2.data(), n);
                EXPECT_TRUE(SameBytes(f1, f2));

                for (bool alpha : {false, true}) {
                    SCOPED_TRACE(alpha ? "alpha" : "no alpha");
                    std::fill(b1.begin(), b1.end(), 0);
                    std::fill(b2.begin(), b2.end(), 0);
                    ref.rgbToGrey8(b, b1.data(), n, alpha);
                    k->rgbToGrey8(b, b2.data(), n, alpha);
                    EXPECT_TRUE(SameBytes(b1, b2));
                    ref.greyToRGB8(b, b1.data(), n, alpha);
                    k->greyToRGB8(b, b2.data(), n, alpha);
                    EXPECT_TRUE(SameBytes(b1, b2));
                    ref.swapRedBlue8(b, b1.data(), n, alpha);
                    k->swapRedBlue8(b, b2.data(), n, alpha);
                    EXPECT_TRUE(SameBytes(b1, b2));
                    std::vector<std::uint16_t> g1(n * 2 + 1), g2(n * 2 + 1);
                    ref.rgbToGrey16(w, g1.data(), n, alpha);
                    k->rgbToGrey16(w, g2.data(), n, alpha);
                    EXPECT_TRUE(SameBytes(g1, g2));
                    std::fill(f1.begin(), f1.end(), 0.0f);
                    std::fill(f2.begin(), f2.end(), 0.0f);
                    ref.rgbToGreyFloat(f, f1.data(), n, alpha);
                    k->rgbToGreyFloat(f, f2.data(), n, alpha);
                    EXPECT_TRUE(SameBytes(f1, f2));
                }
            }
        }
    }
}

TEST(RowKernelVariants, GreyFromFloatRGBHasOneNaN)
{
    // Two NaN addends (inf - inf and a NaN sample) leave the choice of NaN to the order of the
    // operands, which the compiler may swap in one variant and not in another: every variant
    // stores the same quiet NaN, whichever sample is the NaN and wherever the pixel falls in a
    // vectorised block.
    const float pixels[][3] = {{-kInf, kInf, kNaN}, {kInf, -kInf, kNaN}, {kNaN, -kInf, kInf},
                               {-kNaN, 0.5f, 0.5f}, {0.5f, -kNaN, kNaN}, {kInf, kInf, -kInf}};
    std::vector<const RowKernelTable*> all = Variants();
    all.push_back(&GetReferenceRowKernels());
    for (const RowKernelTable* k : all) {
        SCOPED_TRACE(k->name);
        for (const auto& pixel : pixels) {
            for (int at : {0, 5, 16, 38}) {
                std::vector<float> rgb(40 * 3, 0.25f);
                std::copy(pixel, pixel + 3, rgb.begin() + at * 3);
                std::vector<float> grey(40);
                k->rgbToGreyFloat(rgb.data(), grey.data(), 40, false);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(grey[at]), 0x7FC00000u) << "pixel at " << at;
                std::vector<float> rgba(40 * 4, 0.25f);
                std::copy(pixel, pixel + 3, rgba.begin() + at * 4);
                rgba[at * 4 + 3] = -kNaN; // the alpha is copied as it is
                std::vector<float> greyAlpha(80);
                k->rgbToGreyFloat(rgba.data(), greyAlpha.data(), 40, true);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(greyAlpha[at * 2]), 0x7FC00000u) << "pixel at " << at;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(greyAlpha[at * 2 + 1]),
                          std::bit_cast<std::uint32_t>(-kNaN));
            }
        }
    }
}

TEST(RowKernelVariants, ConvertInPlace)
{
    // Rows widened and narrowed inside one buffer give what separate buffers give.
    std::mt19937 random(11);
    std::vector<const RowKernelTable*> all = Variants();
    all.push_back(&GetReferenceRowKernels());
    for (const RowKernelTable* k : all) {
        SCOPED_TRACE(k->name);
        for (int n : {1, 17, 100, 3001}) {
            std::vector<std::uint8_t> bytes(n);
            for (auto& b : bytes)
                b = static_cast<std::uint8_t>(random());
            // 8 -> float in place, then float -> 16 in place, then 16 -> 8 in place.
            std::vector<float> buffer(n);
            std::memcpy(buffer.data(), bytes.data(), n);
            auto* raw = reinterpret_cast<std::uint8_t*>(buffer.data());
            k->byteToFloat(raw, buffer.data(), n);
            std::vector<float> expected(n);
            GetReferenceRowKernels().byteToFloat(bytes.data(), expected.data(), n);
            ASSERT_TRUE(SameBytes(buffer, expected));
            auto* asWords = reinterpret_cast<std::uint16_t*>(buffer.data());
            k->floatTo16(buffer.data(), asWords, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(asWords[i], bytes[i] * 257) << i;
            k->narrow16To8(asWords, raw, n);
            ASSERT_EQ(std::memcmp(raw, bytes.data(), n), 0);
            // 8 -> 16 and 16 -> float in place.
            k->widen8To16(raw, asWords, n);
            k->wordToFloat(asWords, buffer.data(), n);
            std::vector<std::uint16_t> wide(n);
            GetReferenceRowKernels().widen8To16(bytes.data(), wide.data(), n);
            GetReferenceRowKernels().wordToFloat(wide.data(), expected.data(), n);
            ASSERT_TRUE(SameBytes(buffer, expected));
            // RGB -> grey in place, grey -> RGB in place.
            std::vector<std::uint8_t> rgb(n * 3);
            for (auto& v : rgb)
                v = static_cast<std::uint8_t>(random());
            std::vector<std::uint8_t> grey(n), inPlace = rgb;
            GetReferenceRowKernels().rgbToGrey8(rgb.data(), grey.data(), n, false);
            k->rgbToGrey8(inPlace.data(), inPlace.data(), n, false);
            ASSERT_EQ(std::memcmp(inPlace.data(), grey.data(), n), 0);
            k->greyToRGB8(inPlace.data(), inPlace.data(), n, false);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(inPlace[i * 3] == grey[i] && inPlace[i * 3 + 1] == grey[i] &&
                            inPlace[i * 3 + 2] == grey[i]);
        }
    }
}

TEST(SampleDepth, ConvertRowDepthByTypes)
{
    // RGB 8-bit to RGB 16-bit: 3 samples a pixel.
    const std::uint8_t rgb[6] = {0, 128, 255, 1, 2, 3};
    std::uint16_t wide[6] = {};
    ConvertRowDepth(kPicTypeRGB, rgb, kPicTypeRGB | kPicDepth16, wide, 2);
    const std::uint16_t expectedWide[6] = {0, 32896, 65535, 257, 514, 771};
    EXPECT_EQ(std::memcmp(wide, expectedWide, sizeof wide), 0);

    // The destination's model does not count: CMYK 16-bit to "grey" float converts 4 samples.
    const std::uint16_t cmyk[4] = {0, 65535, 32768, 1};
    float f[4] = {9, 9, 9, 9};
    ConvertRowDepth(kPicTypeCMYK | kPicDepth16, cmyk, kPicTypeGrey | kPicDepthFloat, f, 1);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_NEAR(f[2], 32768 / 65535.0, 1e-7);

    // Screen types count as 8-bit; float to 8 uses the truncating formula.
    const float unit[3] = {0.1f, 0.5f, 1.0f};
    std::uint8_t bgr[3];
    ConvertRowDepth(kPicTypeRGB | kPicDepthFloat, unit, kPicTypeScreen24, bgr, 1);
    EXPECT_EQ(bgr[0], 25);
    EXPECT_EQ(bgr[1], 128);
    EXPECT_EQ(bgr[2], 255);

    // 64-bit on either side: nothing written.
    double d[3] = {0.25, 0.5, 1.0};
    std::uint8_t untouched[3] = {7, 7, 7};
    ConvertRowDepth(kPicTypeRGB | kPicDepthDouble, d, kPicTypeRGB, untouched, 1);
    EXPECT_EQ(untouched[0], 7);
    ConvertRowDepth(kPicTypeRGB, rgb, kPicTypeRGB | kPicDepthDouble, d, 1);
    EXPECT_EQ(d[0], 0.25);

    // A copy at equal depths.
    std::uint8_t copy[6] = {};
    ConvertRowDepth(kPicTypeRGB, rgb, kPicTypeHSV, copy, 2);
    EXPECT_EQ(std::memcmp(copy, rgb, 6), 0);
}

TEST(SampleDepth, CopyChannelStrided)
{
    // Spread 4 samples to every third position inside the same buffer without overwriting unread
    // ones, then gather them back.
    std::uint16_t buffer[12] = {10, 11, 12, 13};
    CopyChannelStrided(kPicTypeGrey | kPicDepth16, 4, buffer, 1, buffer, 3);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[3], 11);
    EXPECT_EQ(buffer[6], 12);
    EXPECT_EQ(buffer[9], 13);
    CopyChannelStrided(kPicTypeGrey | kPicDepth16, 4, buffer, 3, buffer, 1);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(buffer[1], 11);
    EXPECT_EQ(buffer[2], 12);
    EXPECT_EQ(buffer[3], 13);

    // Each depth moves samples of its own width.
    double doubles[6] = {1.5, 0, 0, 2.5, 0, 0};
    double gathered[2] = {};
    CopyChannelStrided(kPicTypeGrey | kPicDepthDouble, 2, doubles, 3, gathered, 1);
    EXPECT_EQ(gathered[0], 1.5);
    EXPECT_EQ(gathered[1], 2.5);
    const std::uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t alpha[2] = {};
    CopyChannelStrided(kPicTypeScreen32, 2, rgba + 3, 4, alpha, 1);
    EXPECT_EQ(alpha[0], 4);
    EXPECT_EQ(alpha[1], 8);
}

} // namespace
