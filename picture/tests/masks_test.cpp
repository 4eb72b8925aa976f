// Mask multiplication and division (row kernels, pictures), the largest-rectangle search, mask
// products and the byte order of 16-bit pictures.

#include "colour/value/GSColor.h"
#include "picture/core/PIC.h"
#include "picture/masks/GSMaskKernels.h"
#include "picture/masks/GSMaskProducts.h"
#include "picture/masks/MaskKernels_p.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace picture_test;

// A grey 8-bit picture from rows of text: '#' is 255, '.' is 0.
PIC MaskFromText(const std::vector<const char*>& lines)
{
    // The first line sets the width for the whole picture, so the list must not be empty and no
    // later line may be shorter, as the inner loop reads that many characters from each line.
    std::int32_t width = static_cast<std::int32_t>(std::strlen(lines[0]));
    PIC pic = MakePicture(kPicTypeGrey, width, static_cast<std::int32_t>(lines.size()));
    for (std::size_t y = 0; y < lines.size(); ++y) {
        std::uint8_t* row = pic.GetWritableRow(static_cast<std::int32_t>(y));
        for (std::int32_t x = 0; x < width; ++x)
            row[x] = lines[y][x] == '#' ? 255 : 0;
    }
    return pic;
}

TEST(MaskKernels, EightBitProductsAndQuotientsAreExactForEveryPair)
{
    // Every colour sample against every mask sample, one pixel per mask value, several channels.
    for (std::int32_t c : {1, 2, 3, 4, 5}) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            // Colour samples are interleaved: pixel m owns the samples m * c to m * c + c - 1, and
            // all of them share mask[m].
            std::vector<std::uint8_t> mask(256), product(256 * c), quotient(256 * c);
            for (std::uint32_t m = 0; m < 256; ++m) {
                mask[m] = static_cast<std::uint8_t>(m);
                for (std::int32_t k = 0; k < c; ++k)
                    product[m * c + k] = quotient[m * c + k] = static_cast<std::uint8_t>(v);
            }
            MultiplyRowByMask8(256, c, mask.data(), product.data());
            DivideRowByMask8(256, c, mask.data(), quotient.data());
            for (std::uint32_t m = 0; m < 256; ++m) {
                // The expected quotient rounds down and saturates at 255, and a mask of zero
                // leaves the sample as it was. For v 100, m 200 it is 25500 / 200 = 127.5, so 127;
                // for v 3, m 2 it is 382, held at 255.
                std::uint32_t q = m == 0 ? v : std::min<std::uint32_t>(255, v * 255 / m);
                for (std::int32_t k = 0; k < c; ++k) {
                    // The product is cut, not rounded: integer division drops the fraction, so a
                    // kernel that rounds to nearest fails here.
                    ASSERT_EQ(product[m * c + k], v * m / 255) << "v " << v << " m " << m << " c " << c;
                    ASSERT_EQ(quotient[m * c + k], q) << "v " << v << " m " << m << " c " << c;
                }
            }
        }
    }
}

TEST(MaskKernels, OddLengthsLeavingPartialVectorBlocks)
{
    // Every length from 1 to 70 with one to five channels, against the plain formulas; samples past
    // the row stay untouched.
    std::uint32_t seed = 12345;
    // A small linear congruential generator on wrapping unsigned arithmetic. The fixed seed makes
    // a failure repeat exactly, and the shift drops the low bits, which have short periods when
    // the modulus is a power of two.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (std::int32_t c = 1; c <= 5; ++c) {
        for (std::int32_t n = 1; n <= 70; ++n) {
            // The colour rows have one sample more than n * c. It lies just past the row and shows
            // whether a kernel writes too far.
            std::vector<std::uint8_t> m8(n), v8(n * c + 1);
            std::vector<std::uint16_t> m16(n), v16(n * c + 1);
            std::vector<float> mf(n), vf(n * c + 1);
            for (std::int32_t i = 0; i < n; ++i) {
                m8[i] = static_cast<std::uint8_t>(next());
                m16[i] = static_cast<std::uint16_t>(next());
                // Mask values run from 0 to 1 with both ends possible, since the remainder is at
                // most 999.
                mf[i] = static_cast<float>(next() % 1000) / 999.0f;
            }
            // The bound is inclusive so that the extra sample past the row gets a random value as
            // well.
            for (std::int32_t i = 0; i <= n * c; ++i) {
                v8[i] = static_cast<std::uint8_t>(next());
                v16[i] = static_cast<std::uint16_t>(next());
                vf[i] = static_cast<float>(next() % 1000) / 999.0f;
            }
            // The kernels work in place, so they run on copies, and v8, v16 and vf keep the inputs
            // for the formulas below.
            std::vector<std::uint8_t> p8 = v8;
            std::vector<std::uint16_t> p16 = v16;
            std::vector<float> pf = vf;
            MultiplyRowByMask8(n, c, m8.data(), p8.data());
            MultiplyRowByMask16(n, c, m16.data(), p16.data());
            MultiplyRowByMaskFloat(n, c, mf.data(), pf.data());
            for (std::int32_t i = 0; i < n * c; ++i) {
                // i / c turns a sample index into its pixel index. With three channels, sample 7
                // belongs to pixel 2 and must use m8[2].
                ASSERT_EQ(p8[i], v8[i] * m8[i / c] / 255) << n << " " << c << " " << i;
                // The widening to 32 unsigned bits is needed: two 16-bit values would be promoted
                // to int, and 65535 * 65535 = 4294836225 overflows a 32-bit int but still fits an
                // unsigned one.
                ASSERT_EQ(p16[i], std::uint32_t{v16[i]} * m16[i / c] / 65535) << n << " " << c << " " << i;
                // Exact equality is intended, as a single float multiplication has one correctly
                // rounded result whether it is done alone or in a vector.
                ASSERT_EQ(pf[i], vf[i] * mf[i / c]) << n << " " << c << " " << i;
            }
            ASSERT_EQ(p8[n * c], v8[n * c]);
            ASSERT_EQ(p16[n * c], v16[n * c]);
            ASSERT_EQ(pf[n * c], vf[n * c]);

            // The product kernels write to a separate row and know no channels, so they take just
            // the first n samples of v8 and v16 whatever c is. The last element keeps the fill
            // value 7 unless a kernel runs over the end.
            std::vector<std::uint8_t> out8(n + 1, 7);
            MultiplyRow8(v8.data(), m8.data(), out8.data(), n);
            std::vector<std::uint16_t> out16(n + 1, 7);
            // The three trailing ones are the strides of the two inputs and the output, which here
            // means densely packed rows.
            MultiplyStrided16(v16.data(), m16.data(), out16.data(), n, 1, 1, 1);
            for (std::int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(out8[i], v8[i] * m8[i] / 255);
                ASSERT_EQ(out16[i], std::uint32_t{v16[i]} * m16[i] / 65535);
            }
            ASSERT_EQ(out8[n], 7);
            ASSERT_EQ(out16[n], 7);
        }
    }
}

TEST(MaskKernelVariants, AgreeWithTheReferenceOnOddUnalignedRows)
{
    // The baseline table is always tested. The AVX2 table joins it when its getter answers a
    // non-null pointer, so on other machines the test still passes but covers less.
    std::vector<const MaskKernelTable*> variants = {&GetBaselineMaskKernels()};
    if (const MaskKernelTable* avx2 = GetAVX2MaskKernels())
        variants.push_back(avx2);
    const MaskKernelTable& reference = GetReferenceMaskKernels();
    std::uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const MaskKernelTable* k : variants) {
        // The assertions below print just the length and channel count, so the trace is what tells
        // which variant failed.
        SCOPED_TRACE(k->name);
        for (std::int32_t c = 1; c <= 5; ++c) {
            // The lengths lie on, just below and just above multiples of 16, 32, 64 and 128, so
            // that whole blocks are followed by leftovers of different sizes, and some rows are
            // shorter than one block.
            for (std::int32_t n : {1, 7, 15, 16, 17, 31, 33, 63, 65, 127, 129, 255}) {
                // Rows start one sample into their blocks, so that no row is aligned.
                std::vector<std::uint8_t> m8(n + 1), a8(n * c + 2);
                // Every row has a spare sample in front, which makes the offset of one possible.
                // Colour rows have another behind, so a row of n * c samples sits between two
                // guards.
                std::vector<std::uint16_t> m16(n + 1), a16(n * c + 2);
                std::vector<float> mf(n + 1), af(n * c + 2);
                for (auto& v : m8)
                    v = static_cast<std::uint8_t>(next());
                for (auto& v : a8)
                    v = static_cast<std::uint8_t>(next());
                for (auto& v : m16)
                    v = static_cast<std::uint16_t>(next());
                for (auto& v : a16)
                    v = static_cast<std::uint16_t>(next());
                // These floats run from -1.0 to 3.095, so negative values and values above 1 are
                // covered too; a variant that clamps would differ from the reference.
                for (auto& v : mf)
                    v = static_cast<float>(next() % 4096) / 1000.0f - 1.0f;
                for (auto& v : af)
                    v = static_cast<float>(next() % 4096) / 1000.0f - 1.0f;
                // The variant under test works on the b copies and the reference on the r copies,
                // both starting from the same samples, guards included.
                auto b8 = a8, r8 = a8;
                auto b16 = a16, r16 = a16;
                auto bf = af, rf = af;
                k->multiplyByMask8(n, c, m8.data() + 1, b8.data() + 1);
                reference.multiplyByMask8(n, c, m8.data() + 1, r8.data() + 1);
                k->multiplyByMask16(n, c, m16.data() + 1, b16.data() + 1);
                reference.multiplyByMask16(n, c, m16.data() + 1, r16.data() + 1);
                k->multiplyByMaskFloat(n, c, mf.data() + 1, bf.data() + 1);
                reference.multiplyByMaskFloat(n, c, mf.data() + 1, rf.data() + 1);
                // Whole vectors are compared, not just the row, so a write before or behind the
                // row shows up as a difference as well.
                ASSERT_EQ(b8, r8) << n << " " << c;
                ASSERT_EQ(b16, r16) << n << " " << c;
                // The bytes are compared rather than the values: == would accept 0.0 for -0.0,
                // while the variants must agree bit for bit.
                ASSERT_EQ(std::memcmp(bf.data(), rf.data(), bf.size() * 4), 0) << n << " " << c;

                // The product kernels take no channel count, so one run for each length is enough.
                if (c != 1)
                    continue;
                // Both outputs are filled with 3 so that their first and last elements, which lie
                // outside the row, must still match after the calls.
                std::vector<std::uint8_t> o8(n + 2, 3), q8(n + 2, 3);
                k->product8(a8.data() + 1, m8.data() + 1, o8.data() + 1, n);
                reference.product8(a8.data() + 1, m8.data() + 1, q8.data() + 1, n);
                ASSERT_EQ(o8, q8) << n;
                std::vector<std::uint16_t> o16(n + 2, 3), q16(n + 2, 3);
                k->product16(a16.data() + 1, m16.data() + 1, o16.data() + 1, n);
                reference.product16(a16.data() + 1, m16.data() + 1, q16.data() + 1, n);
                ASSERT_EQ(o16, q16) << n;
                std::vector<float> of(n + 2, 3), qf(n + 2, 3);
                k->productFloat(af.data() + 1, mf.data() + 1, of.data() + 1, n);
                reference.productFloat(af.data() + 1, mf.data() + 1, qf.data() + 1, n);
                ASSERT_EQ(std::memcmp(of.data(), qf.data(), of.size() * 4), 0) << n;
                // In place: out is the first row.
                auto in8 = a8;
                // Here the comparison covers just the n samples of the row, because the elements
                // around it hold samples of a8 in one vector and the fill value 3 in the other.
                k->product8(in8.data() + 1, m8.data() + 1, in8.data() + 1, n);
                ASSERT_EQ(std::memcmp(in8.data() + 1, q8.data() + 1, n), 0) << n;
            }
        }
    }
}

TEST(MaskProducts, OverlappingRowsAreWalkedBackwards)
{
    // out one sample ahead of a: each product must use a's original sample.
    std::uint8_t row[6] = {255, 200, 100, 50, 25, 0};
    const std::uint8_t b[5] = {255, 255, 255, 255, 255};
    // A mask of 255 keeps each sample, so the call amounts to a shift by one place. Walking
    // forwards would store 255 in row[1] before it is read as the second input, and 255 would then
    // spread through the whole row.
    MultiplyRow8(row, b, row + 1, 5);
    const std::uint8_t expected[6] = {255, 255, 200, 100, 50, 25};
    EXPECT_EQ(std::memcmp(row, expected, 6), 0);
}

TEST(MaskKernels, WorkedValues)
{
    struct Case
    {
        std::uint8_t v, m, product, quotient;
    };
    // 200 x 128 / 255 = 100.39; 100 x 255 / 128 = 199.2; 200 x 255 / 100 = 510, clamped.
    const Case cases[] = {{200, 128, 100, 255}, {100, 128, 50, 199}, {200, 100, 78, 255}, {77, 0, 0, 77}};
    // The last case shows how the two kernels treat a zero mask differently: the product of 77
    // becomes 0, while the division leaves 77 alone. In the third case 200 x 100 / 255 = 78.4 is
    // cut to 78.
    for (const Case& c : cases) {
        // Two copies are needed, as each kernel overwrites its input.
        std::uint8_t a = c.v, b = c.v;
        MultiplyRowByMask8(1, 1, &c.m, &a);
        DivideRowByMask8(1, 1, &c.m, &b);
        // Without the casts a std::uint8_t would be printed as a character and not as a number.
        EXPECT_EQ(a, c.product) << int(c.v) << " " << int(c.m);
        EXPECT_EQ(b, c.quotient) << int(c.v) << " " << int(c.m);
    }
}

TEST(MaskKernels, SixteenBitProductsUseTheFullUnsignedProduct)
{
    // The values gather around the places where narrower or signed arithmetic breaks: the byte
    // limit at 255 and 256, the sign bit at 32767 and 32768, and the top of the range.
    const std::uint16_t values[] = {0, 1, 255, 256, 32767, 32768, 40000, 65534, 65535};
    for (std::uint16_t v : values) {
        for (std::uint16_t m : values) {
            std::uint16_t a[3] = {v, v, v}, b[3] = {v, v, v};
            MultiplyRowByMask16(1, 3, &m, a);
            DivideRowByMask16(1, 3, &m, b);
            // The reference is computed in 64 bits, so neither v * m nor v * 65535 can overflow
            // while it is formed.
            std::uint64_t product = std::uint64_t{v} * m / 65535;
            std::uint64_t quotient =
                m == 0 ? v : std::min<std::uint64_t>(65535, std::uint64_t{v} * 65535 / m);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(a[k], product) << v << " " << m;
                EXPECT_EQ(b[k], quotient) << v << " " << m;
            }
        }
    }
    std::uint16_t v = 65535, m = 32768;
    // 65535 is the full value and must leave the other factor unchanged: 65535 x 32768 / 65535 =
    // 32768. Both factors have the top bit set and would be negative if read as signed.
    MultiplyRowByMask16(1, 1, &m, &v);
    EXPECT_EQ(v, 32768);
}

TEST(MaskKernels, FloatDivisionSkipsZeroAndNaNMasks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -0.0 compares equal to 0.0 and must be skipped in the same way; the third pixel is the one
    // that is really divided.
    float mask[4] = {0.0f, nan, 0.5f, -0.0f};
    float one[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    DivideRowByMaskFloat(4, 1, mask, one);
    EXPECT_EQ(one[0], 0.3f);
    EXPECT_EQ(one[1], 0.3f);
    EXPECT_EQ(one[2], 0.3f / 0.5f);
    EXPECT_EQ(one[3], 0.3f);

    // More channels: times the reciprocal (1 / 3 rounded first).
    float m3 = 3.0f;
    float three[2] = {1.0f, 2.0f};
    // With two channels the expected values are written as a product with the rounded reciprocal,
    // because that can differ in the last bit from a direct division, and the checks are exact.
    DivideRowByMaskFloat(1, 2, &m3, three);
    EXPECT_EQ(three[0], 1.0f * (1.0f / 3.0f));
    EXPECT_EQ(three[1], 2.0f * (1.0f / 3.0f));

    double dm[2] = {0.0, 0.25};
    double dv[4] = {0.1, 0.2, 0.1, 0.2};
    // The first pixel has a zero mask and keeps its samples; the second is divided by 0.25, so 0.1
    // becomes 0.4 and 0.2 becomes 0.8.
    DivideRowByMaskDouble(2, 2, dm, dv);
    EXPECT_EQ(dv[0], 0.1);
    EXPECT_EQ(dv[1], 0.2);
    EXPECT_DOUBLE_EQ(dv[2], 0.4);
    EXPECT_DOUBLE_EQ(dv[3], 0.8);
    // This runs on the row just divided. The second pixel comes back to its old values, but the
    // first becomes 0: a zero mask is left out by the division and not by the multiplication, so
    // the two do not undo each other there.
    MultiplyRowByMaskDouble(2, 2, dm, dv);
    EXPECT_EQ(dv[0], 0.0);
    EXPECT_DOUBLE_EQ(dv[3], 0.2);
}

TEST(MaskPictures, DivideByMaskOnPictures)
{
    PIC colour = MakePicture(kPicTypeRGB, 3, 2);
    PIC mask = MakePicture(kPicTypeGrey, 3, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        std::uint8_t* c = colour.GetWritableRow(y);
        std::uint8_t* m = mask.GetWritableRow(y);
        for (int i = 0; i < 9; ++i)
            c[i] = 100;
        m[0] = 0;
        m[1] = 128;
        m[2] = 255;
    }
    // This handle is copied before the division, so that the check further down can tell whether
    // writing through one handle reaches the other.
    PIC shared(colour);
    // The answer is 0 on success and 1 when the pictures are refused, as in the checks at the end.
    ASSERT_EQ(colour.DivideByMask(mask), 0);
    const std::uint8_t* row = colour.GetRow(1);
    // One mask sample serves the three channels of its pixel: mask 0 leaves 100, mask 128 gives
    // 100 x 255 / 128 = 199.2, cut to 199, and mask 255 leaves 100.
    const std::uint8_t expected[9] = {100, 100, 100, 199, 199, 199, 100, 100, 100};
    EXPECT_EQ(std::memcmp(row, expected, 9), 0);
    // The other handle keeps the old pixels.
    EXPECT_EQ(shared.GetRow(1)[3], 100);

    // Each refusal has its own cause: a mask with another height, a mask with another depth, an
    // empty mask and an empty colour picture.
    PIC other = MakePicture(kPicTypeGrey, 3, 3);
    EXPECT_EQ(colour.DivideByMask(other), 1);
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 3, 2);
    EXPECT_EQ(colour.DivideByMask(deep), 1);
    EXPECT_EQ(colour.DivideByMask(PIC()), 1);
    EXPECT_EQ(PIC().DivideByMask(mask), 1);
}

TEST(MaskPictures, BitmapsAreRefusedInsteadOfReadAsBytes)
{
    // A 200-pixel bitmap row holds 25 bytes: a byte kernel over 200 samples would run far past it.
    PIC bitmap = MakePicture(kPicTypeBitmap, 200, 2);
    // The grey picture has the same size as the bitmap, so a refusal cannot come from the size
    // check.
    PIC grey = MakePicture(kPicTypeGrey, 200, 2);
    EXPECT_EQ(bitmap.DivideByMask(grey), 1);
    EXPECT_EQ(bitmap.MultiplyByMask(grey), 1);
    // A bitmap is refused as the mask too, unlike in MultiplyByPicture, which accepts one as the
    // multiplier and reads its bits.
    EXPECT_EQ(grey.MultiplyByMask(bitmap), 1);
}

TEST(LargestRect, WorkedCases)
{
    // The expected numbers are the left column, the top row, the width and the height.
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"####", "####", "####"}), 255), 0, 0, 4, 3);
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"....", "..#.", "...."}), 255), 2, 1, 1, 1);
    // No sample reaches the threshold: the rectangle without area.
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"....", "...."}), 1), 0, 1, 1, 0);
    // Two 2 x 2 squares: the one whose bottom row comes first wins.
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"....##", "##..##", "##....", "......"}), 255), 4, 0, 2,
               2);
    // The same bottom row: the left one.
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"##..##", "##..##"}), 255), 0, 0, 2, 2);
    // A wide low block beats a narrow tall one.
    ExpectRect(FindLargestRectAtLeast8(MaskFromText({"#.....", "#.....", "######", "######"}), 200), 0, 2, 6,
               2);
    // An empty picture gives all zeros, which differs from the answer 0, 1, 1, 0 above for a
    // picture in which no sample qualifies.
    ExpectRect(FindLargestRectAtLeast8(PIC(), 1), 0, 0, 0, 0);
    // A bitmap by its bits: white (clear) pixels are level 255.
    PIC bitmap = MakePicture(kPicTypeBitmap, 20, 3);
    bitmap.GetWritableRow(1)[1] = 0xFF; // pixels 8..15 of row 1 black
    // Columns 0 to 7 over three rows cover 24 pixels. That beats the full top row with 20 and the
    // four columns at the right with 12.
    ExpectRect(bitmap.FindLargestRectAtLeast(255), 0, 0, 8, 3);
    // The highest bit of a byte is its leftmost pixel, so this blackens pixel 0 of the row. With
    // row 2 treated alike, column 0 drops out and columns 1 to 7 win with 21 pixels against 19 in
    // the top row.
    bitmap.GetWritableRow(0)[0] = 0x80;
    bitmap.GetWritableRow(2)[0] = 0x80;
    ExpectRect(FindLargestRectAtLeast8(bitmap, 128), 1, 0, 7, 3);
}

TEST(LargestRect, DeepSearchesAndTheLevelEntry)
{
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 5, 2);
    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 5, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        auto* d = reinterpret_cast<std::uint16_t*>(deep.GetWritableRow(y));
        auto* f = reinterpret_cast<float*>(single.GetWritableRow(y));
        for (int x = 0; x < 5; ++x) {
            // 0x8080 meets the threshold exactly and 0x807F misses it by one, which separates "at
            // least" from "greater than".
            d[x] = x >= 2 ? 0x8080 : 0x807F;
            // 0.5019608 is 128 / 255, the level asked for below, while 0.5 corresponds to 127.5
            // and falls short. The float block starts one column further right than the 16-bit
            // one, so the two answers cannot be mixed up.
            f[x] = x >= 3 ? 0.5019608f : 0.5f;
        }
    }
    ExpectRect(FindLargestRectAtLeast16(deep, 0x8080), 2, 0, 3, 2);
    // Level 128 is scaled to the depth of the picture: 128 x 257 = 32896 = 0x8080, so the answer
    // must equal that of the direct 16-bit search.
    ExpectRect(deep.FindLargestRectAtLeast(128), 2, 0, 3, 2);
    ExpectRect(single.FindLargestRectAtLeast(128), 3, 0, 2, 2);
    // A NaN sample is not below the threshold.
    reinterpret_cast<float*>(single.GetWritableRow(0))[2] = std::numeric_limits<float>::quiet_NaN();
    reinterpret_cast<float*>(single.GetWritableRow(1))[2] = std::numeric_limits<float>::quiet_NaN();
    // At 0.6 the ordinary samples all fall short, so the NaN column alone remains. The search must
    // reject on "sample < threshold"; accepting on "sample >= threshold" would lose it, as every
    // ordered comparison with NaN is false.
    ExpectRect(FindLargestRectAtLeastFloat(single, 0.6f), 2, 0, 1, 2);
    PIC doubles = MakePicture(kPicTypeGrey | kPicDepthDouble, 3, 3);
    // A double picture gets the empty rectangle even at level 0.
    ExpectRect(doubles.FindLargestRectAtLeast(0), 0, 0, 0, 0);
}

TEST(MaskProducts, RowKernels)
{
    const std::uint8_t a[3] = {255, 128, 1}, b[3] = {255, 128, 254};
    std::uint8_t out[3];
    // 128 x 128 / 255 = 64.25 gives 64, and 1 x 254 / 255 = 0.996 gives 0, since the fraction is
    // dropped.
    MultiplyRow8(a, b, out, 3);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 64);
    EXPECT_EQ(out[2], 0);

    // Strides: every second sample of a, every sample of b, every third of out.
    const std::uint16_t wa[4] = {65535, 9, 32768, 9};
    const std::uint16_t wb[2] = {32768, 65535};
    // The 7s mark the places between the written samples, which a strided kernel must step over.
    std::uint16_t wout[6] = {7, 7, 7, 7, 7, 7};
    // Two products with strides 2, 1 and 3: wa[0] x wb[0] goes to wout[0] and wa[2] x wb[1] to
    // wout[3]. One factor is 65535 in both, so each result is the other factor, 32768.
    MultiplyStrided16(wa, wb, wout, 2, 2, 1, 3);
    EXPECT_EQ(wout[0], 32768);
    EXPECT_EQ(wout[3], 32768);
    EXPECT_EQ(wout[1], 7);
    std::uint16_t walt[6] = {7, 7, 7, 7, 7, 7};
    MultiplyStrided16Alt(wa, wb, walt, 2, 2, 1, 3);
    // The whole arrays are compared, so the Alt kernel must leave the same gaps as well as give
    // the same products.
    EXPECT_EQ(std::memcmp(walt, wout, sizeof walt), 0);

    std::uint8_t s8[2] = {0, 0};
    MultiplyStrided8(a, b, s8, 2, 1, 1, 1);
    EXPECT_EQ(s8[0], 255);
    EXPECT_EQ(s8[1], 64);

    const float fa[2] = {0.5f, 2.0f}, fb[2] = {0.25f, -1.0f};
    float fo[2], falt[2];
    // Float products are not clamped: 2.0 x -1.0 stays -2.0.
    MultiplyStridedFloat(fa, fb, fo, 2, 1, 1, 1);
    MultiplyStridedFloatAlt(fa, fb, falt, 2, 1, 1, 1);
    EXPECT_EQ(fo[0], 0.125f);
    EXPECT_EQ(fo[1], -2.0f);
    EXPECT_EQ(falt[1], -2.0f);

    // Exact division by 65535 over a spread of products.
    for (std::uint32_t x = 0; x <= 65535; x += 257) {
        // The counters have 32 bits so that a step past 65535 ends the loop, where a 16-bit
        // counter would wrap round. x reaches 65535 exactly, as 255 x 257; y ends at 15 x 4099 =
        // 61485.
        for (std::uint32_t y = 0; y <= 65535; y += 4099) {
            std::uint16_t p = 0, xs = static_cast<std::uint16_t>(x), ys = static_cast<std::uint16_t>(y);
            MultiplyStrided16(&xs, &ys, &p, 1, 1, 1, 1);
            ASSERT_EQ(p, std::uint64_t{x} * y / 65535);
        }
    }
}

TEST(MaskProducts, MultiplyByPictureClipsBothRectangles)
{
    PIC multiplier = MakePicture(kPicTypeGrey, 10, 2);
    PIC target = MakePicture(kPicTypeGrey, 10, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        std::uint8_t* m = multiplier.GetWritableRow(y);
        std::uint8_t* t = target.GetWritableRow(y);
        for (int x = 0; x < 10; ++x) {
            // The target is 255 everywhere, so each product equals the multiplier sample and shows
            // directly which column was used. The largest sample, 9 x 20 = 180, fits a byte.
            m[x] = static_cast<std::uint8_t>(x * 20);
            t[x] = 255;
        }
    }
    // The multiplier rectangle starts 5 columns left of the picture: it loses those 5 columns and
    // the target rectangle moves 5 columns right.
    GSPixelRect m{-5, 0, 8, 1};
    GSPixelRect t{0, 1, 8, 1};
    // The width shrinks along with the shift: 8 - 5 = 3 columns are left, so the target changes in
    // columns 5 to 7 of row 1 and nowhere else.
    ASSERT_EQ(MultiplyByPicture(multiplier, &m, target, &t), 0);
    const std::uint8_t* row0 = target.GetRow(0);
    const std::uint8_t* row1 = target.GetRow(1);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(row0[x], 255) << x;
    for (int x = 0; x < 10; ++x) {
        // Target columns 5, 6, 7 take multiplier columns 0, 1, 2.
        std::uint8_t expected = (x >= 5 && x < 8) ? static_cast<std::uint8_t>((x - 5) * 20) : 255;
        EXPECT_EQ(row1[x], expected) << x;
    }

    // A target rectangle reaching past the target's right edge stays inside it.
    GSPixelRect wide{0, 0, 10, 1};
    GSPixelRect shifted{6, 0, 10, 1};
    // Of the ten columns from 6 on, four fit the target. Multiplier columns 0 to 3 land on target
    // columns 6 to 9, so the last one becomes 3 x 20 = 60.
    ASSERT_EQ(MultiplyByPicture(multiplier, &wide, target, &shifted), 0);
    EXPECT_EQ(target.GetRow(0)[6], 0);
    EXPECT_EQ(target.GetRow(0)[9], 60);

    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 10, 2);
    // Null rectangles stand for the whole picture, so what is refused here is the 16-bit
    // multiplier against an 8-bit target, and next the empty multiplier.
    EXPECT_EQ(MultiplyByPicture(deep, nullptr, target, nullptr), 1);
    EXPECT_EQ(MultiplyByPicture(PIC(), nullptr, target, nullptr), 1);
}

TEST(MaskProducts, BitmapMultiplierIsReadBitByBit)
{
    PIC bitmap = MakePicture(kPicTypeBitmap, 12, 1);
    std::uint8_t* bits = bitmap.GetWritableRow(0);
    bits[0] = 0xF0; // pixels 0..3 black
    bits[1] = 0x00;
    PIC target = MakePicture(kPicTypeGrey, 12, 1);
    std::memset(target.GetWritableRow(0), 200, 12);
    // A set bit is black and multiplies by 0; a clear bit is white and leaves 200 as it is. The
    // row ends in the middle of its second byte, so 12 pixels must be taken from 16 bits.
    ASSERT_EQ(MultiplyByPicture(bitmap, nullptr, target, nullptr), 0);
    const std::uint8_t* row = target.GetRow(0);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(row[x], x < 4 ? 0 : 200) << x;
}

TEST(MaskProducts, MultiplyByColorPixels)
{
    PIC target = MakePicture(kPicTypeGrey, 4, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        std::memset(target.GetWritableRow(y), 180, 4);
    GSPixelRect r{2, 1, 5, 5};
    // The rectangle reaches past the right and bottom edges and is cut to columns 2 and 3 of rows
    // 1 and 2. Black turns the samples there to 0.
    MultiplyByColorPixels(GSColor::Black, nullptr, target, &r);
    for (std::int32_t y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.GetRow(y)[x], (y >= 1 && x >= 2) ? 0 : 180) << x << "," << y;
    // White is the neutral factor. The null rectangle covers the whole picture, and the sample
    // checked lies outside the earlier rectangle, so it still has its first value.
    MultiplyByColorPixels(GSColor::White, nullptr, target, nullptr);
    EXPECT_EQ(target.GetRow(0)[0], 180);
}

TEST(ByteOrder, SwapByteOrder16)
{
    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 3, 2);
    // Row 1 is used rather than row 0, and all nine samples of its three RGB pixels are checked,
    // so a swap that stops after one row or counts pixels instead of samples is noticed.
    auto* row = reinterpret_cast<std::uint16_t*>(deep.GetWritableRow(1));
    for (int i = 0; i < 9; ++i)
        row[i] = static_cast<std::uint16_t>(0x1200 + i);
    PIC shared(deep);
    // Equal arguments ask for no change of order, so the samples stay; differing ones, as in the
    // next call, swap the two bytes of each sample, for example 0x1208 to 0x0812.
    deep.SwapByteOrder16(0, 0);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(deep.GetRow(1))[8], 0x1208);
    deep.SwapByteOrder16(0, 1);
    const auto* swapped = reinterpret_cast<const std::uint16_t*>(deep.GetRow(1));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(swapped[i], static_cast<std::uint16_t>(((0x1200 + i) >> 8) | (((0x1200 + i) & 0xFF) << 8)));
    // The copy made before the swap must still hold the old order, so the swap may not write into
    // pixels that another handle sees.
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(shared.GetRow(1))[0], 0x1200);

    PIC bytes = MakePicture(kPicTypeRGB, 3, 1);
    bytes.GetWritableRow(0)[0] = 0x12;
    bytes.GetWritableRow(0)[1] = 0x34;
    // Samples of one byte have no order to change, so the call must leave an 8-bit picture alone
    // even with differing arguments; swapping neighbours would exchange 0x12 and 0x34.
    bytes.SwapByteOrder16(0, 1);
    EXPECT_EQ(bytes.GetRow(0)[0], 0x12);
    EXPECT_EQ(bytes.GetRow(0)[1], 0x34);
}

} // namespace
