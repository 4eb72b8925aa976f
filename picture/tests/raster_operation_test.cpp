// The dispatch of the raster operation entries (mirroring, channel selection, the keep-zero
// pre-pass, the ignored mask, the mode switch) and the modes built on the kernels: dissolve,
// remove, normal with source-led alpha (32) and with the larger alpha (33); and the rules that hold
// at every depth alike: one formula for every component of a pixel, a NaN opacity counting as 1,
// no step at the ends of the opacity range, and bad float values that stay in their own pixel.

#include "foundation/services/GSMathHelpers.h"
#include "picture/blend/GSRasterOperation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

const std::uint32_t kEveryMode[] = {0,  1,  2,  3,  4,   5,   6,   7,   8,  9,  10,  11,       12,
                                    13, 18, 19, 20, 21,  22,  23,  24,  25, 26, 27,  28,       29,
                                    30, 31, 32, 33, 257, 258, 260, 261, 15, 14, 259, 0x80 | 7, 0x400 | 2};

struct Rows8
{
    std::vector<std::uint8_t> src, srcAlpha, dst, dstAlpha;
};

// A row of n RGB pixels with separate alpha rows, from a fixed sequence.
Rows8 MakeRows8(std::int32_t n, std::uint32_t seed)
{
    Rows8 r;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    for (std::int32_t i = 0; i < 3 * n; ++i) {
        r.src.push_back(next());
        r.dst.push_back(next());
    }
    for (std::int32_t i = 0; i < n; ++i) {
        r.srcAlpha.push_back(next());
        r.dstAlpha.push_back(next());
    }
    return r;
}

void Run8(Rows8& r, bool srcAlpha, bool dstAlpha, bool writeAlpha, float opacity, std::uint32_t mode)
{
    const auto n = static_cast<std::int32_t>(r.srcAlpha.size());
    GSRasterOperation8(3, r.src.data(), srcAlpha ? r.srcAlpha.data() : nullptr, 3, 1, r.dst.data(),
                       dstAlpha ? r.dstAlpha.data() : nullptr, 3, 1, writeAlpha, n, opacity, mode);
}

// ---- dispatch ----------------------------------------------------------------------------------------

TEST(RasterOperation, MirroringExchangesTheSubtractiveModes)
{
    EXPECT_EQ(GSMirrorROPMode(2 | ROPFlagMirror), 4u);
    EXPECT_EQ(GSMirrorROPMode(4 | ROPFlagMirror | ROPFlagLab), 2u | ROPFlagLab);
    EXPECT_EQ(GSMirrorROPMode(9 | ROPFlagMirror), 8u);
    EXPECT_EQ(GSMirrorROPMode(11 | ROPFlagMirror), 10u);
    EXPECT_EQ(GSMirrorROPMode(1 | ROPFlagMirror), 1u);
    EXPECT_EQ(GSMirrorROPMode(2), 2u);
    const std::uint32_t pairs[][2] = {{2, 4}, {4, 2}, {8, 9}, {9, 8}, {10, 11}, {11, 10}, {1, 1}};
    for (const auto& p : pairs) {
        Rows8 mirrored = MakeRows8(40, 3), plain = mirrored;
        Run8(mirrored, true, true, true, 0.8f, p[0] | ROPFlagMirror);
        Run8(plain, true, true, true, 0.8f, p[1]);
        EXPECT_EQ(mirrored.dst, plain.dst) << p[0];
        EXPECT_EQ(mirrored.dstAlpha, plain.dstAlpha) << p[0];
    }
}

TEST(RasterOperation, ChannelSelectionWritesOnlyTheSelectedComponents)
{
    // Component 1 alone changes only the middle byte; with ROPFlagBGR the red bit (16) selects the
    // third stored byte.
    std::uint8_t s[3] = {10, 20, 30}, d[3] = {100, 100, 100};
    GSRasterOperation8(3, s, nullptr, 3, 0, d, nullptr, 3, 0, 0, 1, 1.0f, 1 | 0x20000);
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], 20);
    EXPECT_EQ(d[2], 100);
    std::uint8_t bgr[3] = {100, 100, 100};
    GSRasterOperation8(3, s, nullptr, 3, 0, bgr, nullptr, 3, 0, 0, 1, 1.0f, 1 | 0x10000 | ROPFlagBGR);
    EXPECT_EQ(bgr[0], 100);
    EXPECT_EQ(bgr[1], 100);
    EXPECT_EQ(bgr[2], 30);

    // Bit 20 or 21 with a splittable mode: nothing changes, not even the alpha.
    Rows8 r = MakeRows8(9, 8), before = r;
    Run8(r, true, true, true, 1.0f, 2 | 0x100000);
    EXPECT_EQ(r.dst, before.dst);
    EXPECT_EQ(r.dstAlpha, before.dstAlpha);
}

TEST(RasterOperation, ASelectedPixelFollowsOneFormulaAndItsAlphaIsComposedOnce)
{
    // Components 0 and 2 of a selection take exactly the values of a call without selection, the
    // middle component stays, and the alpha is the unselected call's alpha: for dissolve (one draw
    // a pixel), mode 32 (which is copy without alpha writing), mode 33 and every mode whose
    // formula does not depend on alpha writing.
    for (std::uint32_t mode : {0u, 2u, 3u, 20u, 32u, 33u, 13u}) {
        std::vector<std::uint16_t> s(60), sa(20), d(60), da(20);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = static_cast<std::uint16_t>(i * 3001 + 7);
            d[i] = static_cast<std::uint16_t>(i * 1777 + 257);
        }
        for (std::size_t i = 0; i < sa.size(); ++i) {
            sa[i] = static_cast<std::uint16_t>(i * 3449);
            da[i] = static_cast<std::uint16_t>(65535 - i * 2011);
        }
        for (float opacity : {1.0f, 0.5f}) {
            std::vector<std::uint16_t> full = d, fullAlpha = da, selected = d, selectedAlpha = da;
            SetRandomSeed(5);
            GSRasterOperation16(3, s.data(), sa.data(), 3, 1, full.data(), fullAlpha.data(), 3, 1, 1, 20,
                                opacity, mode);
            SetRandomSeed(5);
            GSRasterOperation16(3, s.data(), sa.data(), 3, 1, selected.data(), selectedAlpha.data(), 3, 1, 1,
                                20, opacity, mode | 0x50000);
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(selected[3 * i], full[3 * i]) << "mode " << mode << " pixel " << i;
                EXPECT_EQ(selected[3 * i + 1], d[3 * i + 1]) << "mode " << mode << " pixel " << i;
                EXPECT_EQ(selected[3 * i + 2], full[3 * i + 2]) << "mode " << mode << " pixel " << i;
            }
            EXPECT_EQ(selectedAlpha, fullAlpha) << "mode " << mode;
        }
    }
}

// A selection is composed one run of adjacent components at a time, the alpha written by the last
// run only: at 16 bits, normal at opacity 1 over both alpha rows rounds with 0.49 only where it
// writes the alpha, so the earlier runs truncate. S = 180 with source alpha 40000 over an opaque
// destination of 0: 180 x 0.61036 = 109.86, 109 truncated, 110 rounded.
TEST(RasterOperation, ASelectionIsComposedRunByRun)
{
    struct Case
    {
        std::uint32_t selection; // ROPChannelSelect bits >> 16
        bool bgr;
        std::uint16_t expected[4]; // the destination components after the call
    } cases[] = {
        {0x5, false, {109, 0, 110, 0}},   // (0,1) (2,1): the first run without the alpha
        {0x7, false, {110, 110, 110, 0}}, // one run of three
        {0x3, false, {110, 110, 0, 0}},   // one run of two
        {0x9, false, {109, 0, 0, 110}},   // (0,1) (3,1)
        {0xB, false, {109, 109, 0, 110}}, // (0,2) (3,1)
        {0xD, false, {109, 0, 110, 110}}, // (0,1) (2,2): the last run of two
        {0x1, true, {0, 0, 110, 0}},      // red of blue-first pixels: the third component alone
        {0x3, true, {0, 110, 110, 0}},    // red and green of blue-first pixels: one run (1,2)
    };
    for (const Case& c : cases) {
        std::uint16_t s[4] = {180, 180, 180, 180}, d[4] = {0, 0, 0, 0};
        std::uint16_t sa = 40000, da = 65535;
        const std::uint32_t mode = 1u | c.selection << 16 | (c.bgr ? ROPFlagBGR : 0u);
        GSRasterOperation16(4, s, &sa, 4, 1, d, &da, 4, 1, 1, 1, 1.0f, mode);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(d[k], c.expected[k])
                << "selection " << c.selection << (c.bgr ? " BGR" : "") << " component " << k;
        EXPECT_EQ(da, 65535) << c.selection;
    }
}

TEST(RasterOperation, ASelectionBeyondThePixelWritesNothingOutsideIt)
{
    // Three components in four-byte pixels whose fourth byte is the alpha: selecting component 3
    // must not write into that byte (or past the end of the row); the alpha is composed as usual.
    std::uint8_t s[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    std::uint8_t d[8] = {9, 9, 9, 50, 9, 9, 9, 60};
    GSRasterOperation8(3, s, s + 3, 4, 4, d, d + 3, 4, 4, 0, 2, 1.0f, 1 | 0x80000);
    const std::uint8_t unchanged[8] = {9, 9, 9, 50, 9, 9, 9, 60};
    EXPECT_EQ(std::memcmp(d, unchanged, 8), 0);
}

TEST(RasterOperation, LighterColourComparesWholePixelsUnderASelection)
{
    // The source (200, 0, 0) has the lower luminance, so the destination pixel is chosen, and only
    // its component 0 is written: nothing changes. (40, 250, 40) is lighter: component 0 becomes 40.
    std::uint8_t s[6] = {200, 0, 0, 40, 250, 40}, d[6] = {100, 100, 100, 100, 100, 100};
    GSRasterOperation8(3, s, nullptr, 3, 0, d, nullptr, 3, 0, 0, 2, 1.0f, 27 | 0x10000);
    const std::uint8_t expected[6] = {100, 100, 100, 40, 100, 100};
    EXPECT_EQ(std::memcmp(d, expected, 6), 0);
}

TEST(RasterOperation, ComponentTransferIsNeverSplitBySelection)
{
    // Hue from the source in HSV (0x80 + 1) with only red selected: red becomes the red of the whole
    // transferred colour, green and blue stay.
    const std::uint32_t transfer = 0x80 | 1;
    Rows8 full = MakeRows8(16, 21), selected = full;
    Run8(full, false, false, false, 1.0f, transfer);
    Run8(selected, false, false, false, 1.0f, transfer | 0x10000);
    const Rows8 before = MakeRows8(16, 21);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(selected.dst[3 * i], full.dst[3 * i]) << i;
        EXPECT_EQ(selected.dst[3 * i + 1], before.dst[3 * i + 1]) << i;
        EXPECT_EQ(selected.dst[3 * i + 2], before.dst[3 * i + 2]) << i;
    }
}

TEST(RasterOperation, TheIgnoredMaskIsNeitherReadNorWritten)
{
    for (std::uint32_t mode : {1u, 2u, 0u, 261u, 20u}) {
        Rows8 ignored = MakeRows8(30, 2), opaque = ignored;
        Run8(ignored, true, true, true, 0.7f, mode | ROPFlagIgnoreMask);
        Run8(opaque, true, false, true, 0.7f, mode);
        EXPECT_EQ(ignored.dst, opaque.dst) << mode;
        EXPECT_EQ(ignored.dstAlpha, MakeRows8(30, 2).dstAlpha) << mode;
    }
}

TEST(RasterOperation, KeepZeroTakesTheDestinationsComponent)
{
    std::uint8_t s[4] = {0, 128, 0, 255}, d[4] = {10, 20, 30, 40};
    GSRasterOperation8(4, s, nullptr, 4, 0, d, nullptr, 4, 0, 0, 1, 1.0f, 1 | ROPFlagKeepZero);
    const std::uint8_t expected[4] = {10, 128, 30, 255};
    EXPECT_EQ(std::memcmp(d, expected, 4), 0);

    // Float multiply: as if the source were (0.2, 0.5, 0.2, 0.2); a NaN component counts as zero.
    float fs[4] = {0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f},
          fd[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    float gs[4] = {0.2f, 0.5f, 0.2f, 0.2f}, gd[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    GSRasterOperationFloat(4, fs, nullptr, 4, 0, fd, nullptr, 4, 0, 0, 1, 1.0f, 2 | ROPFlagKeepZero);
    GSRasterOperationFloat(4, gs, nullptr, 4, 0, gd, nullptr, 4, 0, 0, 1, 1.0f, 2);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(fd[k], gd[k]) << k;
}

TEST(RasterOperation, ModesOutsideTheTableRunTheComponentTransfer)
{
    // Mode 15 takes every component from the source in the pixels' own model: normal mode.
    Rows8 transfer = MakeRows8(25, 4), normal = transfer;
    Run8(transfer, true, true, true, 0.6f, 15);
    Run8(normal, true, true, true, 0.6f, 1);
    EXPECT_EQ(transfer.dst, normal.dst);
    EXPECT_EQ(transfer.dstAlpha, normal.dstAlpha);
    // 14 takes components 1 and 2 from the source, 259 (0x100 + 3: the own model) components 0
    // and 1; the others keep the destination's, at opacity 1 without alpha rows.
    const Rows8 before = MakeRows8(25, 4);
    for (std::uint32_t mode : {14u, 259u}) {
        Rows8 r = before;
        Run8(r, false, false, false, 1.0f, mode);
        for (int i = 0; i < 25 * 3; ++i)
            EXPECT_EQ(r.dst[i], (mode & (1u << (i % 3))) ? before.src[i] : before.dst[i]) << mode << " " << i;
    }
}

TEST(RasterOperation, WithoutColourRowsOnlyTheAlphaIsComposed)
{
    // Every mode that composes in normal fashion leaves the alpha where the source alpha is 0 and
    // raises it where the source covers; copy and mode 32 take the source alpha itself.
    for (std::uint32_t mode : kEveryMode) {
        std::uint8_t as[3] = {128, 0, 255}, ab[3] = {0, 100, 200};
        GSRasterOperation8(0, nullptr, as, 0, 1, nullptr, ab, 0, 1, 1, 3, 1.0f, mode);
        if (mode == 0 || mode == 32) {
            EXPECT_EQ(ab[0], 128) << mode;
            EXPECT_EQ(ab[1], 0) << mode;
        } else if (mode != 20 && mode != 3) { // remove takes alpha away; dissolve decides by chance
            EXPECT_EQ(ab[0], 128) << mode;
            EXPECT_EQ(ab[1], 100) << mode;
            EXPECT_EQ(ab[2], 255) << mode;
        }
    }
}

// ---- one rule at every depth --------------------------------------------------------------------------

TEST(RasterOperation, ANaNOpacityCountsAsOneAtEveryDepth)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::uint32_t mode : {0u, 1u, 2u, 3u, 20u, 32u, 258u}) {
        Rows8 a = MakeRows8(20, 9), b = a;
        SetRandomSeed(1);
        Run8(a, true, true, true, nan, mode);
        SetRandomSeed(1);
        Run8(b, true, true, true, 1.0f, mode);
        EXPECT_EQ(a.dst, b.dst) << mode;
        EXPECT_EQ(a.dstAlpha, b.dstAlpha) << mode;

        std::uint16_t s16[3] = {100, 40000, 65535}, d16[3] = {9000, 9000, 9000}, e16[3] = {9000, 9000, 9000};
        SetRandomSeed(1);
        GSRasterOperation16(1, s16, nullptr, 1, 0, d16, nullptr, 1, 0, 0, 3, nan, mode);
        SetRandomSeed(1);
        GSRasterOperation16(1, s16, nullptr, 1, 0, e16, nullptr, 1, 0, 0, 3, 1.0f, mode);
        EXPECT_EQ(std::memcmp(d16, e16, sizeof d16), 0) << mode;

        float sf[2] = {0.25f, 0.75f}, df[2] = {0.5f, 0.5f}, ef[2] = {0.5f, 0.5f}, af[2] = {0.5f, 1.0f};
        float ad[2] = {0.3f, 0.3f}, ae[2] = {0.3f, 0.3f};
        SetRandomSeed(1);
        GSRasterOperationFloat(1, sf, af, 1, 1, df, ad, 1, 1, 1, 2, nan, mode);
        SetRandomSeed(1);
        GSRasterOperationFloat(1, sf, af, 1, 1, ef, ae, 1, 1, 1, 2, 1.0f, mode);
        EXPECT_EQ(std::memcmp(df, ef, sizeof df), 0) << mode;
        EXPECT_EQ(std::memcmp(ad, ae, sizeof ad), 0) << mode;
    }
}

TEST(RasterOperation, HugeAndInfiniteOpacitiesStayInsideTheSampleRange)
{
    // No undefined conversion and no value outside the range, for every mode (the sanitized build
    // checks the conversions).
    const float inf = std::numeric_limits<float>::infinity();
    for (std::uint32_t mode : kEveryMode) {
        for (float opacity : {inf, -inf, 1e30f, -1e30f}) {
            Rows8 r = MakeRows8(11, mode);
            Run8(r, true, true, true, opacity, mode);
            std::uint16_t s16[2] = {100, 65535}, d16[2] = {60000, 3}, a16[2] = {1, 65535},
                          b16[2] = {7, 65000};
            GSRasterOperation16(1, s16, a16, 1, 1, d16, b16, 1, 1, 1, 2, opacity, mode);
            float sf[2] = {0.1f, 0.9f}, df[2] = {0.4f, 0.6f}, af[2] = {0.5f, 1.0f}, bf[2] = {0.25f, 1.0f};
            GSRasterOperationFloat(1, sf, af, 1, 1, df, bf, 1, 1, 1, 2, opacity, mode);
        }
    }
}

TEST(RasterOperation, NoStepAtTheEndsOfTheOpacityRange)
{
    // Copy just outside 1 gives what copy at 1 gives, colour and alpha (8 and 16 bits), but for a
    // rare rounding boundary: no level lost on every darkening component, no alpha falling back.
    Rows8 at = MakeRows8(500, 12), beyond = at;
    Run8(at, true, true, true, 1.0f, 0);
    Run8(beyond, true, true, true, 1.0001f, 0);
    int moved = 0;
    for (std::size_t i = 0; i < at.dst.size(); ++i) {
        ASSERT_LE(std::abs(at.dst[i] - beyond.dst[i]), 1) << i;
        moved += at.dst[i] != beyond.dst[i];
    }
    EXPECT_LT(moved, 15);
    EXPECT_EQ(at.dstAlpha, beyond.dstAlpha);
    std::uint16_t s16 = 50000, a16 = 30000, d16 = 1000, b16 = 20000, e16 = 1000, c16 = 20000;
    GSRasterOperation16(1, &s16, &a16, 1, 1, &d16, &b16, 1, 1, 1, 1, 1.0f, 0);
    GSRasterOperation16(1, &s16, &a16, 1, 1, &e16, &c16, 1, 1, 1, 1, 1.00001f, 0);
    EXPECT_NEAR(d16, e16, 1);
    EXPECT_NEAR(b16, c16, 1);

    // Remove just below full strength gives what full strength gives: the weight never runs off
    // toward minus infinity, at any depth.
    for (float opacity : {0.99999f, 0.999f}) {
        Rows8 full = MakeRows8(40, 31), near = full;
        Run8(full, false, false, false, 1.0f, 20);
        Run8(near, false, false, false, opacity, 20);
        EXPECT_EQ(full.dst, near.dst) << opacity;
        float s = 0.6f, d = 0.5f, dn = 0.5f;
        GSRasterOperationFloat(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, 1.0f, 20);
        GSRasterOperationFloat(1, &s, nullptr, 1, 0, &dn, nullptr, 1, 0, 0, 1, opacity, 20);
        EXPECT_FLOAT_EQ(d, dn);
        EXPECT_FLOAT_EQ(d, 0.5f - 30.0f * 0.1f);
    }

    // Mode 32 on floats: at opacity 1 the alpha becomes the source alpha, as just below 1.
    float s = 0.8f, as = 0.25f, d = 0.2f, ab = 0.9f, dn = 0.2f, abn = 0.9f;
    GSRasterOperationFloat(1, &s, &as, 1, 1, &d, &ab, 1, 1, 1, 1, 1.0f, 32);
    GSRasterOperationFloat(1, &s, &as, 1, 1, &dn, &abn, 1, 1, 1, 1, 0.99999f, 32);
    EXPECT_FLOAT_EQ(ab, 0.25f);
    EXPECT_NEAR(abn, ab, 1e-4);
    EXPECT_NEAR(dn, d, 1e-4);

    // Dissolve near opacity 0 takes (nearly) nothing, near 1 everything.
    Rows8 faint = MakeRows8(2000, 17), strong = faint;
    Run8(faint, false, false, false, 1e-4f, 3);
    const Rows8 untouched = MakeRows8(2000, 17);
    int taken = 0;
    for (int i = 0; i < 2000; ++i)
        taken += std::memcmp(&faint.dst[3 * i], &untouched.dst[3 * i], 3) != 0;
    EXPECT_LE(taken, 2);
    std::fill(strong.srcAlpha.begin(), strong.srcAlpha.end(), 255);
    Run8(strong, true, false, false, 0.99999f, 3);
    EXPECT_EQ(strong.dst, strong.src);
}

// ---- dissolve, remove, 32 and 33
// ----------------------------------------------------------------------------

TEST(RasterOperation, DissolveTakesWholePixelsByChance)
{
    Rows8 r = MakeRows8(4000, 6);
    const Rows8 before = r;
    Run8(r, false, false, false, 0.5f, 3);
    int taken = 0;
    for (int i = 0; i < 4000; ++i) {
        const bool source = std::memcmp(&r.dst[3 * i], &r.src[3 * i], 3) == 0;
        const bool kept = std::memcmp(&r.dst[3 * i], &before.dst[3 * i], 3) == 0;
        ASSERT_TRUE(source || kept) << i;
        taken += source && !kept;
    }
    EXPECT_GT(taken, 1700);
    EXPECT_LT(taken, 2300);
    // The pattern does not repeat with the low bits of the generator (every 512 draws).
    int same = 0;
    for (int i = 0; i < 512; ++i)
        same += (std::memcmp(&r.dst[3 * i], &r.src[3 * i], 3) == 0) ==
                (std::memcmp(&r.dst[3 * (i + 512)], &r.src[3 * (i + 512)], 3) == 0);
    EXPECT_LT(same, 350);

    // At opacity 1 without a source alpha it is normal mode.
    Rows8 dissolve = MakeRows8(30, 7), normal = dissolve;
    Run8(dissolve, false, true, true, 1.0f, 3);
    Run8(normal, false, true, true, 1.0f, 1);
    EXPECT_EQ(dissolve.dst, normal.dst);
    // A source alpha of 0 everywhere draws no random number and changes nothing.
    Rows8 clear = MakeRows8(30, 8);
    std::fill(clear.srcAlpha.begin(), clear.srcAlpha.end(), 0);
    SetRandomSeed(99);
    Run8(clear, true, true, true, 0.7f, 3);
    EXPECT_EQ(GetRandomSeed(), 99u);
    EXPECT_EQ(clear.dst, MakeRows8(30, 8).dst);
}

TEST(RasterOperation, RemoveUndoesANormalComposition)
{
    // Float: w = 0.5, s = 1 over d = 0.75 gives the backdrop before a normal composition at one
    // half (0.5); at full strength d - 30 (s - d).
    float s = 1.0f, d = 0.75f;
    GSRasterOperationFloat(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, 0.5f, 20);
    EXPECT_FLOAT_EQ(d, 0.5f);
    d = 0.75f;
    GSRasterOperationFloat(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, 1.0f, 20);
    EXPECT_FLOAT_EQ(d, 0.75f - 30.0f * 0.25f);
    // 16 bits without a destination alpha: limited to the range; S = D leaves D.
    std::uint16_t s16[2] = {31000, 30000}, d16[2] = {30000, 30000};
    GSRasterOperation16(1, s16, nullptr, 1, 0, d16, nullptr, 1, 0, 0, 2, 1.0f, 20);
    EXPECT_EQ(d16[0], 0);
    EXPECT_EQ(d16[1], 30000);
    // 8 bits with both alpha rows at full strength: alpha 255 stays 255, alpha 0 stays 0.
    std::uint8_t s8[2] = {10, 10}, a8[2] = {255, 255}, d8[2] = {100, 100}, b8[2] = {255, 0};
    GSRasterOperation8(1, s8, a8, 1, 1, d8, b8, 1, 1, 1, 2, 1.0f, 20);
    EXPECT_EQ(b8[0], 255);
    EXPECT_EQ(b8[1], 0);
    // An 8-bit composition at one half taken off again comes back within a level or two.
    std::uint8_t src = 200, back = 60, composed = 60;
    GSRasterOperation8(1, &src, nullptr, 1, 0, &composed, nullptr, 1, 0, 0, 1, 0.5f, 1);
    GSRasterOperation8(1, &src, nullptr, 1, 0, &composed, nullptr, 1, 0, 0, 1, 0.5f, 20);
    EXPECT_NEAR(composed, back, 2);
}

TEST(RasterOperation, SourceLedAndLargerAlpha)
{
    // Mode 32 at opacity 1: the destination alpha becomes the source alpha; a source alpha of 0
    // keeps the colour. Without alpha writing it is copy.
    std::uint8_t s[2] = {200, 200}, sa[2] = {0, 100}, d[2] = {50, 50}, da[2] = {200, 200};
    GSRasterOperation8(1, s, sa, 1, 1, d, da, 1, 1, 1, 2, 1.0f, 32);
    EXPECT_EQ(da[0], 0);
    EXPECT_EQ(d[0], 50);
    EXPECT_EQ(da[1], 100);
    std::uint8_t c[2] = {50, 50}, ca[2] = {200, 200}, e[2] = {50, 50};
    GSRasterOperation8(1, s, sa, 1, 1, c, ca, 1, 1, 0, 2, 1.0f, 32);
    GSRasterOperation8(1, s, sa, 1, 1, e, nullptr, 1, 1, 0, 2, 1.0f, 0);
    EXPECT_EQ(c[1], e[1]);
    EXPECT_EQ(ca[1], 200);
    // Float mode 32 at opacity 0.5, source alpha 1 over alpha 0: alpha 0.5, the source colour.
    float fs = 0.7f, fsa = 1.0f, fd = 0.1f, fda = 0.0f;
    GSRasterOperationFloat(1, &fs, &fsa, 1, 1, &fd, &fda, 1, 1, 1, 1, 0.5f, 32);
    EXPECT_FLOAT_EQ(fda, 0.5f);
    EXPECT_FLOAT_EQ(fd, 0.7f);

    // Mode 33: the larger alpha; the opacity makes no difference.
    for (float opacity : {1.0f, 0.2f}) {
        std::uint8_t ms[2] = {10, 10}, msa[2] = {100, 100}, md[2] = {90, 90}, mda[2] = {200, 50};
        GSRasterOperation8(1, ms, msa, 1, 1, md, mda, 1, 1, 1, 2, opacity, 33);
        EXPECT_EQ(mda[0], 200);
        EXPECT_EQ(mda[1], 100);
        std::uint16_t ws = 10, wsa = 10000, wd = 90, wda = 20000;
        GSRasterOperation16(1, &ws, &wsa, 1, 1, &wd, &wda, 1, 1, 1, 1, opacity, 33);
        EXPECT_EQ(wda, 20000);
    }
}

// ---- float rows -------------------------------------------------------------------------------------------

TEST(RasterOperation, ABadFloatValueStaysInItsOwnPixel)
{
    // NaN or infinity in one pixel's source, destination or alphas, or an alpha sum of zero,
    // changes no other pixel: every other pixel comes out as it does when the bad pixel is sound.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const std::int32_t n = 9, c = 3, at = 5;
    for (std::uint32_t mode : kEveryMode) {
        for (float value : bad) {
            for (int where = 0; where < 4; ++where) {
                std::vector<float> s(n * c), sa(n), d(n * c), da(n);
                for (std::int32_t i = 0; i < n * c; ++i) {
                    s[i] = static_cast<float>((i * 7) % 11) / 10.0f;
                    d[i] = static_cast<float>((i * 5) % 13) / 12.0f;
                }
                for (std::int32_t i = 0; i < n; ++i) {
                    sa[i] = static_cast<float>(i % 4) / 3.0f;
                    da[i] = static_cast<float>((i + 1) % 3) / 2.0f;
                }
                std::vector<float> sound = d, soundAlpha = da;
                SetRandomSeed(3);
                GSRasterOperationFloat(c, s.data(), sa.data(), c, 1, sound.data(), soundAlpha.data(), c, 1, 1,
                                       n, 0.8f, mode);
                if (where == 0)
                    s[at * c + 1] = value;
                else if (where == 1)
                    d[at * c] = value;
                else if (where == 2)
                    sa[at] = value;
                else
                    da[at] = value;
                SetRandomSeed(3);
                GSRasterOperationFloat(c, s.data(), sa.data(), c, 1, d.data(), da.data(), c, 1, 1, n, 0.8f,
                                       mode);
                for (std::int32_t i = 0; i < n; ++i) {
                    if (i == at)
                        continue;
                    ASSERT_EQ(std::memcmp(&d[i * c], &sound[i * c], c * sizeof(float)), 0)
                        << "mode " << mode << " value " << value << " where " << where << " pixel " << i;
                    ASSERT_EQ(std::memcmp(&da[i], &soundAlpha[i], sizeof(float)), 0)
                        << "mode " << mode << " value " << value << " where " << where << " pixel " << i;
                }
            }
        }
    }
}

TEST(RasterOperation, SumsOfFullScaleDecideAlikeOnBothEightBitPaths)
{
    // Hard mix and wrapping add with s + d = 255: the integer path gives 0 and 255; the float path
    // (taken with a source alpha row) gives the same for every pair.
    std::vector<std::uint8_t> s(256), d(256), full(256, 255);
    for (int i = 0; i < 256; ++i) {
        s[i] = static_cast<std::uint8_t>(i);
        d[i] = static_cast<std::uint8_t>(255 - i);
    }
    for (std::uint32_t mode : {23u, 29u}) {
        std::vector<std::uint8_t> integer = d, floating = d;
        GSRasterOperation8(1, s.data(), nullptr, 1, 0, integer.data(), nullptr, 1, 0, 0, 256, 1.0f, mode);
        GSRasterOperation8(1, s.data(), full.data(), 1, 1, floating.data(), nullptr, 1, 0, 0, 256, 1.0f,
                           mode);
        EXPECT_EQ(integer, floating) << mode;
        EXPECT_EQ(integer[100], mode == 23 ? 0 : 255) << mode;
    }
}

} // namespace
