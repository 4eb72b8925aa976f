// The colour-space based modes (hue, saturation, colour, luminosity, lighter and darker colour)
// and the component transfer at 8, 16 and float bits, for RGB, BGR, Lab, CMYK and grey pixels,
// against values computed here in double precision from the modes' definitions.

#include "picture/blend/GSRasterOperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace {

using Triple = std::array<double, 3>;

const std::uint32_t kColourModes[] = {257, 258, 260, 261};

// ---- the reference --------------------------------------------------------------------------------------

// Luminance with the float weights, or with the integer ones (77, 151, 28 in 256ths) of the
// integer CMYK rows.
double Lum(const Triple& c, bool integerWeights = false)
{
    if (integerWeights)
        return (77 * c[0] + 151 * c[1] + 28 * c[2]) / 256.0;
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

double Sat(const Triple& c)
{
    return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end());
}

Triple ClipColor(Triple c, bool integerWeights)
{
    const double l = Lum(c, integerWeights);
    const double n = *std::min_element(c.begin(), c.end());
    const double x = *std::max_element(c.begin(), c.end());
    if (n < 0)
        for (double& v : c)
            v = l > 0 ? l + (v - l) * l / (l - n) : 0;
    if (x > 1)
        for (double& v : c)
            v = l < 1 ? l + (v - l) * (1 - l) / (x - l) : 1;
    return c;
}

Triple SetLum(Triple c, double l, bool clip, bool integerWeights = false)
{
    const double shift = l - Lum(c, integerWeights);
    for (double& v : c)
        v += shift;
    return clip ? ClipColor(c, integerWeights) : c;
}

Triple SetSat(Triple c, double s)
{
    const auto hi = std::max_element(c.begin(), c.end()) - c.begin();
    const auto lo = std::min_element(c.begin(), c.end()) - c.begin();
    if (c[hi] <= c[lo])
        return {0, 0, 0};
    const auto mid = 3 - hi - lo;
    Triple out{};
    out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
    out[hi] = s;
    return out;
}

// X of a non-separable mode on RGB triples (unit values), with the mixed backdrop m.
Triple RGBMode(std::uint32_t mode, const Triple& cs, const Triple& m, bool clip, bool integerWeights = false)
{
    switch (mode) {
    case 258:
        return SetLum(m, Lum(cs, integerWeights), clip, integerWeights);
    case 261:
        return SetLum(cs, Lum(m, integerWeights), clip, integerWeights);
    case 257:
        return SetLum(SetSat(cs, Sat(m)), Lum(m, integerWeights), clip, integerWeights);
    default:
        return SetLum(SetSat(m, Sat(cs)), Lum(m, integerWeights), clip, integerWeights);
    }
}

Triple Mixed(const Triple& cs, const Triple& cb, double ab)
{
    return {ab * cb[0] + (1 - ab) * cs[0], ab * cb[1] + (1 - ab) * cs[1], ab * cb[2] + (1 - ab) * cs[2]};
}

// A fixed sequence of colours: the corners of the cube, greys and random ones.
std::vector<Triple> Colours()
{
    std::vector<Triple> v = {{0, 0, 0},       {1, 1, 1},         {1, 0, 0},         {0, 1, 0},
                             {0, 0, 1},       {0.5, 0.5, 0.5},   {1, 1, 0},         {0, 1, 1},
                             {0.9, 0.1, 0.2}, {0.02, 0.98, 0.5}, {0.25, 0.25, 0.3}, {0.7, 0.7, 0.69}};
    std::uint32_t seed = 41;
    for (int i = 0; i < 28; ++i) {
        Triple c;
        for (double& x : c) {
            seed = seed * 1664525u + 1013904223u;
            x = (seed >> 8) / 16777215.0;
        }
        v.push_back(c);
    }
    return v;
}

template <class T> T ToSample(double u, double top)
{
    if constexpr (std::is_same_v<T, float>)
        return static_cast<float>(u);
    else
        return static_cast<T>(std::lround(std::clamp(u, 0.0, 1.0) * top));
}

// Runs mode on every pair of colours (source i over destination j) as a row of n x n pixels of
// three components, with an optional destination alpha per pixel; answers the destination row.
template <class T>
std::vector<T> RunPairs(std::uint32_t mode, const std::vector<Triple>& colours, double top, bool bgr,
                        const std::vector<T>* dstAlpha)
{
    const std::size_t n = colours.size();
    std::vector<T> s, d;
    for (const Triple& a : colours)
        for (const Triple& b : colours)
            for (int k = 0; k < 3; ++k) {
                const int stored = bgr ? 2 - k : k;
                s.push_back(ToSample<T>(a[stored], top));
                d.push_back(ToSample<T>(b[stored], top));
            }
    std::vector<T> alpha = dstAlpha ? *dstAlpha : std::vector<T>();
    const auto count = static_cast<std::int32_t>(n * n);
    const std::uint32_t word = mode | (bgr ? ROPFlagBGR : 0u);
    T* a = dstAlpha ? alpha.data() : nullptr;
    if constexpr (std::is_same_v<T, std::uint8_t>)
        GSRasterOperation8(3, s.data(), nullptr, 3, 0, d.data(), a, 3, 1, 0, count, 1.0f, word);
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        GSRasterOperation16(3, s.data(), nullptr, 3, 0, d.data(), a, 3, 1, 0, count, 1.0f, word);
    else
        GSRasterOperationFloat(3, s.data(), nullptr, 3, 0, d.data(), a, 3, 1, 0, count, 1.0f, word);
    return d;
}

// ---- RGB and BGR --------------------------------------------------------------------------------------

template <class T> void CheckRGB(double top, double tolerance)
{
    const std::vector<Triple> colours = Colours();
    const std::size_t n = colours.size();
    std::vector<T> alpha(n * n);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = ToSample<T>(static_cast<double>((i * 37) % 11) / 10.0, top);
    for (std::uint32_t mode : kColourModes) {
        for (bool bgr : {false, true}) {
            for (bool withAlpha : {false, true}) {
                const std::vector<T> out = RunPairs<T>(mode, colours, top, bgr, withAlpha ? &alpha : nullptr);
                for (std::size_t i = 0; i < n; ++i) {
                    for (std::size_t j = 0; j < n; ++j) {
                        const std::size_t p = i * n + j;
                        // The reference reads the same stored samples back.
                        Triple cs, cb;
                        for (int k = 0; k < 3; ++k) {
                            cs[k] = static_cast<double>(ToSample<T>(colours[i][k], top)) / top;
                            cb[k] = static_cast<double>(ToSample<T>(colours[j][k], top)) / top;
                        }
                        const double ab = withAlpha ? static_cast<double>(alpha[p]) / top : 1.0;
                        const Triple x = RGBMode(mode, cs, Mixed(cs, cb, ab), true);
                        for (int k = 0; k < 3; ++k) {
                            const double got = static_cast<double>(out[3 * p + (bgr ? 2 - k : k)]);
                            const double expected =
                                std::is_same_v<T, float>
                                    ? x[k]
                                    : std::floor(std::clamp(x[k], 0.0, 1.0) * (top + 0.9));
                            ASSERT_NEAR(got, expected, tolerance)
                                << "mode " << mode << " bgr " << bgr << " alpha " << withAlpha << " source "
                                << i << " destination " << j << " component " << k;
                        }
                    }
                }
            }
        }
    }
}

TEST(ColourSpaceModes, RGBAtEveryDepth)
{
    CheckRGB<float>(1.0, 2e-5);
    CheckRGB<std::uint8_t>(255.0, 1.0);
    CheckRGB<std::uint16_t>(65535.0, 1.0);
}

TEST(ColourSpaceModes, WorkedRGBCases)
{
    // Luminosity of pure red over an opaque mid grey (16 bits): every component 19660.
    std::uint16_t s16[3] = {65535, 0, 0}, d16[3] = {32768, 32768, 32768};
    GSRasterOperation16(3, s16, nullptr, 3, 0, d16, nullptr, 3, 0, 0, 1, 1.0f, 258);
    EXPECT_EQ(d16[0], 19660);
    EXPECT_EQ(d16[1], 19660);
    EXPECT_EQ(d16[2], 19660);
    // Colour of a grey source over red: a grey of red's luminance (0.3), trunc(0.3 x 255.9).
    std::uint8_t grey[3] = {128, 128, 128}, red[3] = {255, 0, 0};
    GSRasterOperation8(3, grey, nullptr, 3, 0, red, nullptr, 3, 0, 0, 1, 1.0f, 261);
    EXPECT_EQ(red[0], 76);
    EXPECT_EQ(red[1], 76);
    EXPECT_EQ(red[2], 76);
    // Hue and saturation of a grey source: a grey of the destination's luminance.
    for (std::uint32_t mode : {257u, 260u}) {
        std::uint8_t d[3] = {200, 40, 90};
        GSRasterOperation8(3, grey, nullptr, 3, 0, d, nullptr, 3, 0, 0, 1, 1.0f, mode);
        EXPECT_EQ(d[0], d[1]) << mode;
        EXPECT_EQ(d[1], d[2]) << mode;
        EXPECT_NEAR(d[0], 0.3 * 200 + 0.59 * 40 + 0.11 * 90, 1.0) << mode;
    }
    // Luminosity of white over a saturated colour at 16 bits: white, never a wrapped 0.
    std::uint16_t white[3] = {65535, 65535, 65535}, blue[3] = {0, 0, 65535};
    GSRasterOperation16(3, white, nullptr, 3, 0, blue, nullptr, 3, 0, 0, 1, 1.0f, 258);
    EXPECT_EQ(blue[0], 65535);
    EXPECT_EQ(blue[2], 65535);
}

// ---- Lab ------------------------------------------------------------------------------------------------

TEST(ColourSpaceModes, LabAtEveryDepth)
{
    // Luminosity takes L, colour a and b from the source; hue scales the source's chroma to the
    // mixed backdrop's, saturation the backdrop's to the source's, about the neutral level, with
    // floor(x + 0.49) on integer levels. 16-bit chromas far from neutral need more than 32 bits.
    struct Case
    {
        std::uint32_t mode;
        double s[3];
        double d[3];
    };
    const Case cases[] = {
        {258, {0.8, 0.2, 0.9}, {0.3, 0.6, 0.4}},  {261, {0.8, 0.2, 0.9}, {0.3, 0.6, 0.4}},
        {257, {0.8, 0.0, 0.0}, {0.3, 0.6, 0.4}},  {257, {0.5, 0.5, 0.5}, {0.3, 0.6, 0.4}},
        {260, {0.8, 0.0, 1.0}, {0.3, 0.6, 0.45}}, {260, {0.8, 0.5, 0.5}, {0.3, 0.6, 0.45}},
        {257, {0.2, 0.7, 0.3}, {0.6, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        // The reference on the stored levels: integer levels take floor(x + 0.49).
        auto expect = [&](double top, double neutral, bool integer, const double* s, const double* d) {
            std::array<double, 3> x = {d[0], d[1], d[2]};
            const double ks = (s[1] - neutral) * (s[1] - neutral) + (s[2] - neutral) * (s[2] - neutral);
            const double km = (d[1] - neutral) * (d[1] - neutral) + (d[2] - neutral) * (d[2] - neutral);
            if (c.mode == 258)
                x[0] = s[0];
            if (c.mode == 261) {
                x[1] = s[1];
                x[2] = s[2];
            }
            if ((c.mode == 257 || c.mode == 260) && ks != 0 && km != 0) {
                const bool hue = c.mode == 257;
                const double r = std::sqrt(hue ? km / ks : ks / km);
                for (int k = 1; k < 3; ++k) {
                    const double v = ((hue ? s[k] : d[k]) - neutral) * r;
                    x[k] = std::clamp((integer ? std::floor(v + 0.49) : v) + neutral, 0.0, top);
                }
            }
            return x;
        };
        std::uint8_t s8[3], d8[3];
        std::uint16_t s16[3], d16[3];
        float sf[3], df[3];
        double s8d[3], d8d[3], s16d[3], d16d[3], sfd[3], dfd[3];
        for (int k = 0; k < 3; ++k) {
            s8d[k] = s8[k] = ToSample<std::uint8_t>(c.s[k], 255);
            d8d[k] = d8[k] = ToSample<std::uint8_t>(c.d[k], 255);
            s16d[k] = s16[k] = ToSample<std::uint16_t>(c.s[k], 65535);
            d16d[k] = d16[k] = ToSample<std::uint16_t>(c.d[k], 65535);
            sfd[k] = sf[k] = static_cast<float>(c.s[k]);
            dfd[k] = df[k] = static_cast<float>(c.d[k]);
        }
        const auto e8 = expect(255, 128, true, s8d, d8d);
        const auto e16 = expect(65535, 32768, true, s16d, d16d);
        const auto ef = expect(1, 0.5, false, sfd, dfd);
        GSRasterOperation8(3, s8, nullptr, 3, 0, d8, nullptr, 3, 0, 0, 1, 1.0f, c.mode | ROPFlagLab);
        GSRasterOperation16(3, s16, nullptr, 3, 0, d16, nullptr, 3, 0, 0, 1, 1.0f, c.mode | ROPFlagLab);
        GSRasterOperationFloat(3, sf, nullptr, 3, 0, df, nullptr, 3, 0, 0, 1, 1.0f, c.mode | ROPFlagLab);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d8[k], e8[k], 1.0) << "mode " << c.mode << " component " << k;
            EXPECT_NEAR(d16[k], e16[k], 1.0) << "mode " << c.mode << " component " << k;
            EXPECT_NEAR(df[k], ef[k], 1e-6) << "mode " << c.mode << " component " << k;
        }
    }
}

// ---- CMYK -------------------------------------------------------------------------------------------------

TEST(ColourSpaceModes, CMYKWorksOnTheInvertedColourAndCarriesBlack)
{
    // The float rows shift without clipping, the integer rows clip with the integer weights;
    // luminosity keeps the source's black, the others the destination's.
    const std::vector<Triple> colours = Colours();
    for (std::uint32_t mode : kColourModes) {
        for (std::size_t i = 0; i + 1 < colours.size(); i += 3) {
            const Triple& cs = colours[i];
            const Triple& cb = colours[i + 1];
            const double ks = 0.3, kd = 0.7;
            // CMY of the colours: 1 - RGB.
            std::uint8_t s8[4], d8[4];
            std::uint16_t s16[4], d16[4];
            float sf[4], df[4];
            for (int k = 0; k < 3; ++k) {
                s8[k] = ToSample<std::uint8_t>(1 - cs[k], 255);
                d8[k] = ToSample<std::uint8_t>(1 - cb[k], 255);
                s16[k] = ToSample<std::uint16_t>(1 - cs[k], 65535);
                d16[k] = ToSample<std::uint16_t>(1 - cb[k], 65535);
                sf[k] = static_cast<float>(1 - cs[k]);
                df[k] = static_cast<float>(1 - cb[k]);
            }
            s8[3] = ToSample<std::uint8_t>(ks, 255);
            d8[3] = ToSample<std::uint8_t>(kd, 255);
            s16[3] = ToSample<std::uint16_t>(ks, 65535);
            d16[3] = ToSample<std::uint16_t>(kd, 65535);
            sf[3] = static_cast<float>(ks);
            df[3] = static_cast<float>(kd);
            const std::uint8_t black8 = mode == 258 ? s8[3] : d8[3];
            auto triple = [](const auto* c, double top) {
                return Triple{1 - c[0] / top, 1 - c[1] / top, 1 - c[2] / top};
            };
            const Triple x8 = RGBMode(mode, triple(s8, 255.0), triple(d8, 255.0), true, true);
            const Triple x16 = RGBMode(mode, triple(s16, 65535.0), triple(d16, 65535.0), true, true);
            const Triple xf = RGBMode(mode, triple(sf, 1.0), triple(df, 1.0), false);
            GSRasterOperation8(4, s8, nullptr, 4, 0, d8, nullptr, 4, 0, 0, 1, 1.0f, mode);
            GSRasterOperation16(4, s16, nullptr, 4, 0, d16, nullptr, 4, 0, 0, 1, 1.0f, mode);
            GSRasterOperationFloat(4, sf, nullptr, 4, 0, df, nullptr, 4, 0, 0, 1, 1.0f, mode);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(d8[k], 255 * (1 - std::clamp(x8[k], 0.0, 1.0)), 3.0)
                    << "mode " << mode << " pair " << i;
                EXPECT_NEAR(d16[k], 65535 * (1 - std::clamp(x16[k], 0.0, 1.0)), 6.0)
                    << "mode " << mode << " pair " << i;
                EXPECT_NEAR(df[k], 1 - xf[k], 2e-5) << "mode " << mode << " pair " << i;
            }
            EXPECT_EQ(d8[3], black8) << mode;
            EXPECT_EQ(d16[3], mode == 258 ? s16[3] : ToSample<std::uint16_t>(kd, 65535)) << mode;
            EXPECT_FLOAT_EQ(df[3], mode == 258 ? sf[3] : static_cast<float>(kd)) << mode;
        }
    }
}

// ---- lighter and darker colour
// ------------------------------------------------------------------------------

TEST(ColourSpaceModes, LighterAndDarkerColourChooseWholePixels)
{
    // RGB by the integer luminance, ties to the source; over a destination alpha of 0 the source.
    std::uint8_t s[9] = {200, 0, 0, 50, 50, 50, 10, 10, 10}, d[9] = {0, 120, 0, 50, 50, 50, 240, 240, 240};
    std::uint8_t alpha[3] = {255, 255, 0};
    std::uint8_t lighter[9], darker[9];
    std::copy(d, d + 9, lighter);
    std::copy(d, d + 9, darker);
    GSRasterOperation8(3, s, nullptr, 3, 0, lighter, alpha, 3, 1, 0, 3, 1.0f, 27);
    GSRasterOperation8(3, s, nullptr, 3, 0, darker, alpha, 3, 1, 0, 3, 1.0f, 28);
    const std::uint8_t lighterExpected[9] = {0, 120, 0, 50, 50, 50, 10, 10, 10};
    const std::uint8_t darkerExpected[9] = {200, 0, 0, 50, 50, 50, 10, 10, 10};
    EXPECT_TRUE(std::equal(lighter, lighter + 9, lighterExpected));
    EXPECT_TRUE(std::equal(darker, darker + 9, darkerExpected));

    // CMYK: by the luminance of the inverted components; black stays the destination's.
    std::uint16_t cs[4] = {0, 65535, 65535, 1000}, cd[4] = {65535, 0, 65535, 2000};
    std::uint16_t ld[4], dd[4];
    std::copy(cd, cd + 4, ld);
    std::copy(cd, cd + 4, dd);
    GSRasterOperation16(4, cs, nullptr, 4, 0, ld, nullptr, 4, 0, 0, 1, 1.0f, 27);
    GSRasterOperation16(4, cs, nullptr, 4, 0, dd, nullptr, 4, 0, 0, 1, 1.0f, 28);
    // The source is red (luminance 77/256), the destination green (151/256).
    EXPECT_EQ(ld[0], 65535);
    EXPECT_EQ(ld[1], 0);
    EXPECT_EQ(dd[0], 0);
    EXPECT_EQ(dd[1], 65535);
    EXPECT_EQ(ld[3], 2000);
    EXPECT_EQ(dd[3], 2000);

    // Lab compares L alone; float grey pixels compare their values.
    std::uint16_t ls[3] = {40000, 0, 65535}, ldst[3] = {30000, 32768, 32768};
    GSRasterOperation16(3, ls, nullptr, 3, 0, ldst, nullptr, 3, 0, 0, 1, 1.0f, 27 | ROPFlagLab);
    EXPECT_EQ(ldst[0], 40000);
    EXPECT_EQ(ldst[1], 0);
    float gs[2] = {0.3f, 0.6f}, gd[2] = {0.5f, 0.5f};
    GSRasterOperationFloat(1, gs, nullptr, 1, 0, gd, nullptr, 1, 0, 0, 2, 1.0f, 28);
    EXPECT_FLOAT_EQ(gd[0], 0.3f);
    EXPECT_FLOAT_EQ(gd[1], 0.5f);
}

// ---- grey, selection and transfer ------------------------------------------------------------------------

TEST(ColourSpaceModes, GreyPixelsAndChannelSelection)
{
    // Grey: luminosity takes the source; colour, hue and saturation keep each destination pixel's
    // own value without a destination alpha (a source step of 0 included), and mix the source in
    // by the destination alpha with one.
    std::uint16_t s = 50000, d[3] = {100, 20000, 65535};
    for (std::uint32_t mode : {257u, 260u, 261u}) {
        std::uint16_t out[3] = {d[0], d[1], d[2]};
        GSRasterOperation16(1, &s, nullptr, 0, 0, out, nullptr, 1, 0, 0, 3, 1.0f, mode);
        EXPECT_EQ(out[0], 100) << mode;
        EXPECT_EQ(out[2], 65535) << mode;
    }
    std::uint8_t gs = 200, gd = 100, ga = 0;
    GSRasterOperation8(1, &gs, nullptr, 1, 0, &gd, &ga, 1, 1, 1, 1, 1.0f, 261);
    EXPECT_EQ(gd, 200);
    EXPECT_EQ(ga, 255);

    // A selection of component 0 with colour mode changes only byte 0, to the blended byte 0.
    std::uint8_t src[3] = {30, 200, 90}, full[3] = {180, 60, 20}, selected[3] = {180, 60, 20};
    GSRasterOperation8(3, src, nullptr, 3, 0, full, nullptr, 3, 0, 0, 1, 1.0f, 261);
    GSRasterOperation8(3, src, nullptr, 3, 0, selected, nullptr, 3, 0, 0, 1, 1.0f, 261 | 0x10000);
    EXPECT_EQ(selected[0], full[0]);
    EXPECT_EQ(selected[1], 60);
    EXPECT_EQ(selected[2], 20);
    // With BGR pixels the red bit selects the third stored byte, as for the separable modes.
    std::uint8_t bgrFull[3] = {180, 60, 20}, bgrSelected[3] = {180, 60, 20};
    GSRasterOperation8(3, src, nullptr, 3, 0, bgrFull, nullptr, 3, 0, 0, 1, 1.0f, 261 | ROPFlagBGR);
    GSRasterOperation8(3, src, nullptr, 3, 0, bgrSelected, nullptr, 3, 0, 0, 1, 1.0f,
                       261 | ROPFlagBGR | 0x10000);
    EXPECT_EQ(bgrSelected[0], 180);
    EXPECT_EQ(bgrSelected[1], 60);
    EXPECT_EQ(bgrSelected[2], bgrFull[2]);
}

TEST(ColourSpaceModes, ComponentTransferThroughAColourModel)
{
    // HSV with every component from the source composes the source colour (up to the rounding of
    // the conversions there and back); with none, the destination's own colour.
    const std::uint8_t s[6] = {200, 30, 90, 10, 240, 120};
    for (std::uint32_t mask : {7u, 0u}) {
        std::uint8_t d[6] = {20, 150, 220, 90, 90, 30};
        const std::uint8_t before[6] = {20, 150, 220, 90, 90, 30};
        GSRasterOperation8(3, s, nullptr, 3, 0, d, nullptr, 3, 0, 0, 2, 1.0f, 0x80 | mask);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(d[k], mask ? s[k] : before[k], 2) << mask << " " << k;
    }
    // Lab (0x180) taking L from the source: a grey source of level 128 over white gives a grey of
    // about that lightness.
    std::uint16_t grey[3] = {32896, 32896, 32896}, white[3] = {65535, 65535, 65535};
    GSRasterOperation16(3, grey, nullptr, 3, 0, white, nullptr, 3, 0, 0, 1, 1.0f, 0x180 | 1);
    EXPECT_NEAR(white[0], 32896, 700);
    EXPECT_NEAR(white[1], white[0], 300);
}

} // namespace
