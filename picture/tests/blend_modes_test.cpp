// The separable blend modes, copy and normal at 8, 16 and float bits against values computed here
// independently: the formulas of the blend modes evaluated in double precision (and, for the
// integer paths, the integer formulas in exact integer arithmetic), and the worked cases of the
// modes.

#include "foundation/services/GSMathTables.h"
#include "picture/blend/GSRasterOperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const int kSeparableModes[] = {2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                               18, 19, 21, 22, 23, 24, 25, 26, 29, 30, 31};

// ---- the reference in double precision ---------------------------------------------------------------

// B(s, d) of the float reference, unlimited. Hard mix compares the single-precision sum.
double ReferenceBlend(int mode, double s, double d)
{
    switch (mode) {
    case 2:
        return s * d;
    case 4:
        return s + d - s * d;
    case 5:
        return 2 * d <= 1 ? 2 * d * s : (2 * d - 1) + s - (2 * d - 1) * s;
    case 6: {
        const double dd = d > 0.25 ? std::sqrt(d) : ((16 * d - 12) * d + 4) * d;
        return 2 * s <= 1 ? d - (1 - 2 * s) * d * (1 - d) : d + (2 * s - 1) * (dd - d);
    }
    case 7:
        return 2 * s <= 1 ? 2 * s * d : (2 * s - 1) + d - (2 * s - 1) * d;
    case 8:
        return d == 0 ? 0 : s == 1 ? 1 : d / (1 - s);
    case 9:
        return s == 0 ? 0 : 1 - (1 - d) / s;
    case 10:
        return std::min(s, d);
    case 11:
        return std::max(s, d);
    case 12:
        return std::fabs(s - d);
    case 13:
        return s + d - 2 * s * d;
    case 18:
    case 30:
        return d - s;
    case 19:
        return s + d;
    case 21:
        return d - s + 0.5;
    case 22:
        return s + d - 1;
    case 23:
        return static_cast<float>(s) + static_cast<float>(d) > 1.0f ? 1 : 0;
    case 24:
        return d + 2 * s - 1;
    case 25:
        if (s == 1)
            return 1;
        if (s < 0.5)
            return s == 0 ? 0 : 1 - (1 - d) / (2 * s);
        return d == 0 ? 0 : d / (1 - (2 * s - 1));
    case 26:
        return s >= 0.5 ? std::max(d, 2 * s - 1) : std::min(d, 2 * s);
    case 29: {
        const double t = s + d;
        return t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    }
    case 31:
        return s == 0 ? 1 : d / s;
    default:
        ADD_FAILURE() << "mode " << mode;
        return 0;
    }
}

// The float paths of the 8-bit and 16-bit kernels limit dodge, burn, the linear and subtracting
// modes and vivid light to 0..1 before mixing; their hard mix and wrapping add decide by the integer
// sum, as their integer paths do.
double LimitedBlend(int mode, std::int64_t s, std::int64_t d, std::int64_t top)
{
    if (mode == 23)
        return s + d > top ? 1 : 0;
    if (mode == 29)
        return static_cast<double>(s + d > top ? s + d - top : s + d) / top;
    const double b = ReferenceBlend(mode, static_cast<double>(s) / top, static_cast<double>(d) / top);
    switch (mode) {
    case 8:
    case 19:
        return std::min(b, 1.0);
    case 9:
    case 18:
    case 22:
    case 30:
        return std::max(b, 0.0);
    case 21:
    case 24:
    case 25:
        return std::clamp(b, 0.0, 1.0);
    default:
        return b;
    }
}

// The modes whose integer formula is written alike at 8 and 16 bits (top 255 or 65535).
bool SameAtEveryScale(int mode, std::int64_t s, std::int64_t d, std::int64_t top, std::int64_t& out)
{
    switch (mode) {
    case 2:
        out = s * d / top;
        return true;
    case 4:
        out = s + d - s * d / top;
        return true;
    case 10:
        out = std::min(s, d);
        return true;
    case 11:
        out = std::max(s, d);
        return true;
    case 12:
        out = s > d ? s - d : d - s;
        return true;
    case 13:
        out = s + d - 2 * (s * d / top);
        return true;
    case 18:
    case 30:
        out = std::max<std::int64_t>(d - s, 0);
        return true;
    case 19:
        out = std::min<std::int64_t>(s + d, top);
        return true;
    case 22:
        out = std::max<std::int64_t>(s + d - top, 0);
        return true;
    case 23:
        out = s + d > top ? top : 0;
        return true;
    case 29:
        out = s + d > top ? s + d - top - 1 : s + d;
        return true;
    default:
        return false;
    }
}

// Bi(s, d) of the 8-bit integer path, from its table; '/' truncates toward zero as the Part says.
std::int64_t ReferenceBlend8(int mode, std::int64_t s, std::int64_t d)
{
    std::int64_t same;
    if (SameAtEveryScale(mode, s, d, 255, same))
        return same;
    switch (mode) {
    case 5:
        return d >= 128 ? (2 * d - 255) + s - s * (2 * d - 255) / 255 : 2 * d * s / 255;
    case 6:
        return 2 * s > 256 ? d + (Sqrt8Table[d] - d) * (2 * s - 256) / 255
                           : d * (255 - (255 - d) * (255 - 2 * s) / 255) / 255;
    case 7:
        return s >= 128 ? (2 * s - 255) + d - d * (2 * s - 255) / 255 : 2 * s * d / 255;
    case 8:
        return d == 0 ? 0 : s == 255 ? 255 : std::min<std::int64_t>(d * 255 / (255 - s), 255);
    case 9:
        return s == 0 ? 0 : std::max<std::int64_t>(255 + (d - 255) * 255 / s, 0);
    case 21:
        return std::clamp<std::int64_t>(d - s + 128, 0, 255);
    case 24:
        return s >= 128 ? std::min<std::int64_t>(2 * s + d - 256, 255)
                        : std::max<std::int64_t>(2 * s + d - 255, 0);
    case 25:
        if (s >= 128)
            return d == 0 ? 0 : std::min<std::int64_t>(d * 255 / (511 - 2 * s), 255);
        return s == 0 ? 0 : std::max<std::int64_t>(255 + (d - 255) * 255 / (2 * s), 0);
    case 26:
        return s >= 128 ? std::max<std::int64_t>(2 * s - 256, d) : std::min<std::int64_t>(2 * s, d);
    case 31:
        return s == 0 || d * 255 / s > 255 ? 255 : d * 255 / s;
    default:
        ADD_FAILURE() << "mode " << mode;
        return 0;
    }
}

// Bi(S, D) of the 16-bit integer path; none for colour burn, vivid light and divide.
bool HasInteger16(int mode)
{
    return mode != 9 && mode != 25 && mode != 31;
}

std::int64_t ReferenceBlend16(int mode, std::int64_t s, std::int64_t d)
{
    std::int64_t same;
    if (SameAtEveryScale(mode, s, d, 65535, same))
        return same;
    switch (mode) {
    case 5:
        return d >= 32768 ? 2 * d + s - s * (2 * d - 65535) / 65535 - 65535 : 2 * d * s / 65535;
    case 6:
        return s >= 32768 ? d + (Sqrt16Table[d] - d) * (2 * s - 65536) / 65535
                          : (65535 - (65535 - 2 * s) * (65535 - d) / 65535) * d / 65535;
    case 7:
        return s >= 32768 ? 2 * s + d - d * (2 * s - 65535) / 65535 - 65535 : 2 * s * d / 65535;
    case 8:
        return d == 0 ? 0 : s == 65535 ? 65535 : std::min<std::int64_t>(d * 65535 / (65535 - s), 65535);
    case 21:
        return d - s < -32768 ? 0 : d - s < 32768 ? d - s + 32768 : 65535;
    case 24:
        return s >= 32768 ? std::min<std::int64_t>(2 * s + d - 65536, 65535)
                          : std::max<std::int64_t>(2 * s + d - 65535, 0);
    case 26:
        return s >= 32768 ? std::max<std::int64_t>(2 * s - 65536, d) : std::min<std::int64_t>(2 * s, d);
    default:
        ADD_FAILURE() << "mode " << mode;
        return 0;
    }
}

// The separable composition in double: over a destination alpha ab with source weight e, or
// without one (ab < 0).
double Composed(double b, double s, double d, double e, double ab)
{
    if (ab < 0)
        return b * e + (1 - e) * d;
    const double a = std::clamp((1 - e) * ab + e, 0.0, 1.0);
    if (a == 0)
        return d;
    const double w = e / a;
    return (b * ab + (1 - ab) * s) * w + (1 - w) * d;
}

double ToLevel(double x, double top, double offset)
{
    return std::floor(std::clamp(x, 0.0, 1.0) * top + offset);
}

// Every pair (s, d) of the given levels, as a one-component row of each.
template <class T> void Pairs(const std::vector<std::int64_t>& levels, std::vector<T>& s, std::vector<T>& d)
{
    s.clear();
    d.clear();
    for (std::int64_t a : levels)
        for (std::int64_t b : levels) {
            s.push_back(static_cast<T>(a));
            d.push_back(static_cast<T>(b));
        }
}

std::vector<std::int64_t> AllBytes()
{
    std::vector<std::int64_t> v;
    for (int i = 0; i < 256; ++i)
        v.push_back(i);
    return v;
}

// The 16-bit levels where the modes change branch, and some between.
std::vector<std::int64_t> WordLevels()
{
    std::vector<std::int64_t> v = {0,     1,     2,     255,   256,   257,   4095,  16383,
                                   16384, 16385, 20000, 32766, 32767, 32768, 32769, 40000,
                                   49151, 49152, 60000, 65279, 65534, 65535};
    std::uint32_t seed = 5;
    for (int i = 0; i < 18; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(seed >> 16);
    }
    return v;
}

// A weight per pixel from a fixed sequence, covering 0, the top and values between.
template <class T> std::vector<T> Weights(std::size_t n, std::int64_t top)
{
    std::vector<T> w(n);
    std::uint32_t seed = 77;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        w[i] = static_cast<T>(i % 7 == 0 ? 0 : i % 7 == 1 ? top : static_cast<std::int64_t>(r % (top + 1)));
    }
    return w;
}

// ---- float ------------------------------------------------------------------------------------------

TEST(BlendModes, FloatRowsFollowTheFormulasUnlimited)
{
    const float levels[] = {-0.25f, 0.0f, 0.125f, 0.25f, 0.3f, 0.5f, 0.75f, 0.875f, 1.0f, 1.25f};
    for (int mode : kSeparableModes) {
        std::vector<float> s, d;
        for (float a : levels)
            for (float b : levels) {
                s.push_back(a);
                d.push_back(b);
            }
        std::vector<float> out = d;
        const auto n = static_cast<std::int32_t>(s.size());
        GSRasterOperationFloat(1, s.data(), nullptr, 1, 0, out.data(), nullptr, 1, 0, 0, n, 1.0f,
                               static_cast<std::uint32_t>(mode));
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double expected = ReferenceBlend(mode, s[i], d[i]);
            EXPECT_NEAR(out[i], expected, 2e-6 * std::max(1.0, std::fabs(expected)))
                << "mode " << mode << " s " << s[i] << " d " << d[i];
        }
    }
}

TEST(BlendModes, FloatCompositionOverADestinationAlpha)
{
    // w (1 - ab) s + w ab B + (1 - w) d with w = e / (e + (1 - e) ab), nothing limited; an opacity
    // above 1 extrapolates.
    const std::int32_t n = 97;
    for (int mode : kSeparableModes) {
        for (float opacity : {0.7f, 1.0f, 1.5f}) {
            std::vector<float> s(n), d(n), as(n), ab(n);
            for (std::int32_t i = 0; i < n; ++i) {
                s[i] = static_cast<float>((i * 37) % 101) / 100.0f;
                d[i] = static_cast<float>((i * 53) % 103) / 102.0f;
                as[i] = static_cast<float>((i * 11) % 17) / 16.0f;
                ab[i] = static_cast<float>((i * 5) % 13) / 12.0f;
            }
            std::vector<float> out = d, alpha = ab;
            GSRasterOperationFloat(1, s.data(), as.data(), 1, 1, out.data(), alpha.data(), 1, 1, 1, n,
                                   opacity, static_cast<std::uint32_t>(mode));
            for (std::int32_t i = 0; i < n; ++i) {
                const double e = static_cast<double>(opacity) * as[i];
                const double ao = (1 - e) * ab[i] + e;
                EXPECT_NEAR(alpha[i], ao, 1e-6) << "mode " << mode << " pixel " << i;
                if (ao == 0) {
                    EXPECT_EQ(out[i], d[i]);
                    continue;
                }
                const double w = e / ao;
                const double expected =
                    w * ((1 - ab[i]) * s[i] + ab[i] * ReferenceBlend(mode, s[i], d[i])) + (1 - w) * d[i];
                EXPECT_NEAR(out[i], expected, 2e-5 * std::max(1.0, std::fabs(expected)))
                    << "mode " << mode << " pixel " << i << " opacity " << opacity;
            }
        }
    }
}

// ---- 8 bits -------------------------------------------------------------------------------------------

TEST(BlendModes, EightBitIntegerPathIsExactForEveryPair)
{
    // Without alpha rows and with an opacity in 0..1: (Bi o + d (256 - o)) >> 8,
    // o = floor(opacity x 256 + 0.49).
    std::vector<std::uint8_t> s, d;
    Pairs(AllBytes(), s, d);
    const auto n = static_cast<std::int32_t>(s.size());
    for (int mode : kSeparableModes) {
        for (float opacity : {1.0f, 0.6f, 0.0f}) {
            const auto o = static_cast<std::int64_t>(std::floor(opacity * 256.0f + 0.49f));
            std::vector<std::uint8_t> out = d;
            GSRasterOperation8(1, s.data(), nullptr, 1, 0, out.data(), nullptr, 1, 0, 0, n, opacity,
                               static_cast<std::uint32_t>(mode));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::int64_t b = ReferenceBlend8(mode, s[i], d[i]);
                ASSERT_EQ(out[i], (b * o + d[i] * (256 - o)) >> 8)
                    << "mode " << mode << " s " << +s[i] << " d " << +d[i] << " opacity " << opacity;
            }
        }
    }
}

TEST(BlendModes, EightBitFloatPathsStayWithinALevelOfTheFormulas)
{
    // With a source alpha row (and no destination alpha) the blend is mixed by e = opacity x as;
    // over a destination alpha it is composed. Every pair of bytes, against the double reference
    // stored with trunc(x x 255 + 0.49): at most one level apart (single against double precision
    // at a rounding boundary).
    std::vector<std::uint8_t> s, d;
    Pairs(AllBytes(), s, d);
    const auto n = static_cast<std::int32_t>(s.size());
    const std::vector<std::uint8_t> as = Weights<std::uint8_t>(s.size(), 255);
    const std::vector<std::uint8_t> ab = Weights<std::uint8_t>(s.size() + 3, 255);
    for (int mode : kSeparableModes) {
        for (bool overAlpha : {false, true}) {
            std::vector<std::uint8_t> out = d, alpha(ab.begin() + 3, ab.end());
            const float opacity = 0.8f;
            GSRasterOperation8(1, s.data(), as.data(), 1, 1, out.data(), overAlpha ? alpha.data() : nullptr,
                               1, 1, 1, n, opacity, static_cast<std::uint32_t>(mode));
            int off = 0;
            for (std::int32_t i = 0; i < n; ++i) {
                const double e = static_cast<double>(opacity) * as[i] / 255.0;
                const double abUnit = overAlpha ? ab[i + 3] / 255.0 : -1.0;
                const double expected = ToLevel(
                    Composed(LimitedBlend(mode, s[i], d[i], 255), s[i] / 255.0, d[i] / 255.0, e, abUnit), 255,
                    0.49);
                const double a = std::clamp((1 - e) * abUnit + e, 0.0, 1.0);
                if (overAlpha && a == 0) {
                    ASSERT_EQ(out[i], d[i]);
                    continue;
                }
                ASSERT_LE(std::fabs(out[i] - expected), 1.0)
                    << "mode " << mode << " s " << +s[i] << " d " << +d[i] << " as " << +as[i] << " ab "
                    << +ab[i + 3] << " over alpha " << overAlpha;
                off += out[i] != expected;
                if (overAlpha) {
                    ASSERT_LE(std::fabs(alpha[i] - ToLevel(a, 255, 0.49)), 1.0)
                        << "mode " << mode << " pixel " << i;
                }
            }
            // Single-precision rounding moves only a few results.
            EXPECT_LT(off, n / 50) << "mode " << mode;
        }
    }
}

// ---- 16 bits -----------------------------------------------------------------------------------------

TEST(BlendModes, SixteenBitIntegerPathIsExact)
{
    std::vector<std::uint16_t> s, d;
    Pairs(WordLevels(), s, d);
    const auto n = static_cast<std::int32_t>(s.size());
    for (int mode : kSeparableModes) {
        if (!HasInteger16(mode))
            continue;
        for (float opacity : {1.0f, 0.5f, 0.3f}) {
            const auto o = static_cast<std::int64_t>(std::floor(opacity * 256.0f + 0.49f));
            std::vector<std::uint16_t> out = d;
            GSRasterOperation16(1, s.data(), nullptr, 1, 0, out.data(), nullptr, 1, 0, 0, n, opacity,
                                static_cast<std::uint32_t>(mode));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::int64_t b = ReferenceBlend16(mode, s[i], d[i]);
                ASSERT_EQ(out[i], (b * o + d[i] * (256 - o)) >> 8)
                    << "mode " << mode << " S " << s[i] << " D " << d[i] << " opacity " << opacity;
            }
        }
    }
}

TEST(BlendModes, SixteenBitFloatPathsStayWithinALevelOfTheFormulas)
{
    // Colour burn, vivid light and divide take the float path even without alpha rows; the others
    // take it with a source alpha row or over a destination alpha. Results are truncated (no 0.49).
    std::vector<std::uint16_t> s, d;
    Pairs(WordLevels(), s, d);
    const auto n = static_cast<std::int32_t>(s.size());
    const std::vector<std::uint16_t> as = Weights<std::uint16_t>(s.size(), 65535);
    const std::vector<std::uint16_t> ab = Weights<std::uint16_t>(s.size() + 5, 65535);
    for (int mode : kSeparableModes) {
        for (int path = 0; path < 3; ++path) {
            const bool withSourceAlpha = path > 0 || HasInteger16(mode);
            const bool overAlpha = path == 2;
            if (path == 0 && HasInteger16(mode))
                continue;
            std::vector<std::uint16_t> out = d, alpha(ab.begin() + 5, ab.end());
            const float opacity = path == 0 ? 0.7f : 1.0f;
            GSRasterOperation16(1, s.data(), withSourceAlpha ? as.data() : nullptr, 1, 1, out.data(),
                                overAlpha ? alpha.data() : nullptr, 1, 1, 1, n, opacity,
                                static_cast<std::uint32_t>(mode));
            for (std::int32_t i = 0; i < n; ++i) {
                const double e = static_cast<double>(opacity) * (withSourceAlpha ? as[i] / 65535.0 : 1.0);
                const double abUnit = overAlpha ? ab[i + 5] / 65535.0 : -1.0;
                const double a = std::clamp((1 - e) * abUnit + e, 0.0, 1.0);
                if (overAlpha) {
                    ASSERT_LE(std::fabs(alpha[i] - ToLevel(a, 65535, 0)), 1.0) << "mode " << mode;
                    if (a == 0) {
                        ASSERT_EQ(out[i], d[i]);
                        continue;
                    }
                }
                const double expected = ToLevel(Composed(LimitedBlend(mode, s[i], d[i], 65535),
                                                         s[i] / 65535.0, d[i] / 65535.0, e, abUnit),
                                                65535, 0);
                ASSERT_LE(std::fabs(out[i] - expected), 1.0)
                    << "mode " << mode << " S " << s[i] << " D " << d[i] << " path " << path;
            }
        }
    }
}

// ---- worked cases ---------------------------------------------------------------------------------------

struct WorkedCase
{
    int mode;
    double s;
    double d;
    float opacity;
    double expected;
};

TEST(BlendModes, WorkedCasesAtEightBits)
{
    const WorkedCase cases[] = {
        {2, 255, 77, 1.0f, 77},    {2, 0, 77, 1.0f, 0},      {2, 0, 200, 0.5f, 100},
        {4, 255, 13, 1.0f, 255},   {4, 128, 128, 1.0f, 192}, {8, 255, 0, 1.0f, 0},
        {9, 0, 255, 1.0f, 0},      {31, 0, 17, 1.0f, 255},   {31, 100, 200, 1.0f, 255},
        {30, 150, 100, 1.0f, 0},   {18, 150, 100, 1.0f, 0},  {30, 100, 150, 1.0f, 50},
        {21, 90, 90, 1.0f, 128},   {29, 100, 200, 1.0f, 44}, {23, 128, 127, 1.0f, 0},
        {23, 128, 128, 1.0f, 255}, {13, 1, 128, 1.0f, 129}, // s + d - 2 (s d / 255): the product is divided
                                                            // before it is doubled
    };
    for (const WorkedCase& c : cases) {
        std::uint8_t s = static_cast<std::uint8_t>(c.s), d = static_cast<std::uint8_t>(c.d);
        GSRasterOperation8(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, c.opacity,
                           static_cast<std::uint32_t>(c.mode));
        EXPECT_EQ(d, c.expected) << "mode " << c.mode << " s " << c.s << " d " << c.d;
    }
}

TEST(BlendModes, WorkedCasesAtSixteenBits)
{
    const WorkedCase cases[] = {
        {2, 65535, 1234, 1.0f, 1234},   {2, 0, 40000, 0.5f, 20000},      {4, 32768, 32768, 1.0f, 49152},
        {4, 65535, 7, 1.0f, 65535},     {5, 65535, 32768, 1.0f, 65535},  {13, 65535, 65535, 1.0f, 0},
        {6, 65535, 16384, 1.0f, 32767}, {8, 65535, 0, 1.0f, 0},          {9, 0, 65535, 1.0f, 0},
        {31, 0, 5, 1.0f, 65535},        {31, 25000, 50000, 1.0f, 65535}, {30, 15000, 10000, 1.0f, 0},
        {18, 10000, 15000, 1.0f, 5000}, {21, 777, 777, 1.0f, 32768},     {29, 30000, 50000, 1.0f, 14464},
        {23, 32768, 32767, 1.0f, 0},    {23, 32768, 32768, 1.0f, 65535},
    };
    for (const WorkedCase& c : cases) {
        std::uint16_t s = static_cast<std::uint16_t>(c.s), d = static_cast<std::uint16_t>(c.d);
        GSRasterOperation16(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, c.opacity,
                            static_cast<std::uint32_t>(c.mode));
        EXPECT_EQ(d, c.expected) << "mode " << c.mode << " S " << c.s << " D " << c.d;
    }
    // Hard mix gives 0 for S + D = 65535 on the float path too.
    std::uint16_t s = 32768, d = 32767, alpha = 65535;
    GSRasterOperation16(1, &s, &alpha, 1, 1, &d, nullptr, 1, 0, 0, 1, 1.0f, 23);
    EXPECT_EQ(d, 0);
}

TEST(BlendModes, WorkedCasesOfTheFloatReference)
{
    const WorkedCase cases[] = {
        {8, 0.75, 0.5, 1.0f, 2.0},   {9, 0.25, 0.5, 1.0f, -1.0},   {9, 0.0, 1.0, 1.0f, 0.0},
        {19, 0.75, 0.5, 1.0f, 1.25}, {30, 0.75, 0.5, 1.0f, -0.25}, {18, 0.75, 0.5, 1.0f, -0.25},
        {21, 0.25, 0.5, 1.0f, 0.75}, {29, 0.75, 0.5, 1.0f, 0.25},  {29, -0.25, 0.125, 1.0f, 0.875},
        {23, 0.25, 0.75, 1.0f, 0.0}, {31, 0.0, 0.3, 1.0f, 1.0},    {26, 0.5, 0.3, 1.0f, 0.3},
        {24, 0.5, 0.3, 1.0f, 0.3},   {25, 0.5, 0.3, 1.0f, 0.3},
    };
    for (const WorkedCase& c : cases) {
        float s = static_cast<float>(c.s), d = static_cast<float>(c.d);
        GSRasterOperationFloat(1, &s, nullptr, 1, 0, &d, nullptr, 1, 0, 0, 1, c.opacity,
                               static_cast<std::uint32_t>(c.mode));
        EXPECT_NEAR(d, c.expected, 1e-6) << "mode " << c.mode << " s " << c.s << " d " << c.d;
    }
}

// ---- composition ----------------------------------------------------------------------------------------

TEST(BlendModes, OverATransparentDestinationTheSourceColourIsLaidDown)
{
    // Every separable mode at every depth: a full source over alpha 0 gives the source colour and a
    // full alpha; a source alpha of 0 leaves colour and alpha alone.
    for (int mode : kSeparableModes) {
        const auto m = static_cast<std::uint32_t>(mode);
        std::uint8_t s8[3] = {10, 200, 77}, d8[3] = {90, 15, 250}, full8 = 255, clear8 = 0, a8 = 0;
        GSRasterOperation8(3, s8, &full8, 3, 0, d8, &a8, 3, 1, 1, 1, 1.0f, m);
        EXPECT_EQ(d8[0], 10) << mode;
        EXPECT_EQ(d8[1], 200) << mode;
        EXPECT_EQ(d8[2], 77) << mode;
        EXPECT_EQ(a8, 255) << mode;
        std::uint8_t keep[3] = {90, 15, 250}, b8 = 131;
        GSRasterOperation8(3, s8, &clear8, 3, 0, keep, &b8, 3, 1, 1, 1, 1.0f, m);
        EXPECT_EQ(keep[1], 15) << mode;
        EXPECT_EQ(b8, 131) << mode;

        std::uint16_t s16[3] = {1000, 60000, 33333}, d16[3] = {5, 6, 7}, full16 = 65535, a16 = 0;
        GSRasterOperation16(3, s16, &full16, 3, 0, d16, &a16, 3, 1, 1, 1, 1.0f, m);
        EXPECT_EQ(d16[0], 1000) << mode;
        EXPECT_EQ(d16[1], 60000) << mode;
        EXPECT_EQ(a16, 65535) << mode;

        float sf[3] = {0.1f, 0.9f, 0.4f}, df[3] = {0.5f, 0.5f, 0.5f}, af = 0.0f, half = 0.5f;
        GSRasterOperationFloat(3, sf, &half, 3, 0, df, &af, 3, 1, 1, 1, 1.0f, m);
        EXPECT_FLOAT_EQ(df[0], 0.1f) << mode;
        EXPECT_FLOAT_EQ(df[1], 0.9f) << mode;
        EXPECT_FLOAT_EQ(af, 0.5f) << mode;
    }
}

TEST(BlendModes, WithoutColourOnlyTheAlphaIsComposed)
{
    std::uint16_t as = 32768, ab = 0;
    GSRasterOperation16(0, nullptr, &as, 0, 1, nullptr, &ab, 0, 1, 1, 1, 1.0f, 2);
    EXPECT_EQ(ab, 32768);
    float fa = 0.5f, fb = 0.0f;
    GSRasterOperationFloat(0, nullptr, &fa, 0, 1, nullptr, &fb, 0, 1, 1, 1, 1.0f, 12);
    EXPECT_FLOAT_EQ(fb, 0.5f);
}

// A pixel whose source weight is 0 (a source alpha of 0, or opacity 0) is left as it was at every
// depth, in every mode that composes by weight: its components and, where the mode composes the
// alpha, its alpha. The 16-bit float paths pass samples through their unit values, which must not
// move them (257 once came back as 256).
TEST(BlendModes, AnUntouchedPixelKeepsEverySample)
{
    std::vector<int> modes(std::begin(kSeparableModes), std::end(kSeparableModes));
    for (int m : {1, 3, 20, 33, 257, 258, 260, 261, 27, 28})
        modes.push_back(m);
    struct Path
    {
        const char* what;
        bool sourceAlpha; // a source alpha row of 0 at opacity 1, else opacity 0 without one
        bool destinationAlpha;
    } paths[] = {{"source alpha 0", true, false},
                 {"source alpha 0 over an alpha row", true, true},
                 {"opacity 0 over an alpha row", false, true}};
    constexpr int kCount = 65536;
    std::vector<std::uint16_t> d16(kCount), a16(kCount), s16(kCount), zero16(kCount, 0);
    std::vector<std::uint8_t> d8(256 * 3), a8(256), s8(256 * 3), zero8(256, 0);
    std::vector<float> df(1000 * 3), af(1000), sf(1000 * 3), zerof(1000, 0.0f);
    for (int mode : modes) {
        for (const Path& p : paths) {
            const std::string what = "mode " + std::to_string(mode) + ", " + p.what;
            const float opacity = p.sourceAlpha ? 1.0f : 0.0f;
            // Every 16-bit level, as colour and as alpha.
            for (int i = 0; i < kCount; ++i) {
                d16[i] = static_cast<std::uint16_t>(i);
                s16[i] = static_cast<std::uint16_t>(i * 7919);
            }
            for (int i = 0; i < kCount; ++i)
                a16[i] = static_cast<std::uint16_t>(kCount - 1 - i);
            std::vector<std::uint16_t> before16 = d16, beforeA16 = a16;
            GSRasterOperation16(1, s16.data(), p.sourceAlpha ? zero16.data() : nullptr, 1, 1, d16.data(),
                                p.destinationAlpha ? a16.data() : nullptr, 1, 1, 1, kCount, opacity,
                                static_cast<std::uint32_t>(mode));
            for (int i = 0; i < kCount; ++i)
                ASSERT_EQ(d16[i], before16[i]) << what << ", 16 bits, sample " << i;
            for (int i = 0; i < kCount; ++i)
                ASSERT_EQ(a16[i], beforeA16[i]) << what << ", 16 bits, alpha " << i;

            for (int i = 0; i < 256 * 3; ++i) {
                d8[i] = static_cast<std::uint8_t>(i / 3 + i % 3 * 85);
                s8[i] = static_cast<std::uint8_t>(i * 31);
            }
            for (int i = 0; i < 256; ++i)
                a8[i] = static_cast<std::uint8_t>(255 - i);
            std::vector<std::uint8_t> before8 = d8, beforeA8 = a8;
            GSRasterOperation8(3, s8.data(), p.sourceAlpha ? zero8.data() : nullptr, 3, 1, d8.data(),
                               p.destinationAlpha ? a8.data() : nullptr, 3, 1, 1, 256, opacity,
                               static_cast<std::uint32_t>(mode));
            EXPECT_EQ(d8, before8) << what << ", 8 bits";
            EXPECT_EQ(a8, beforeA8) << what << ", 8 bits";

            for (int i = 0; i < 1000 * 3; ++i) {
                df[i] = static_cast<float>(i % 1001) / 1000.0f;
                sf[i] = static_cast<float>(i * 7 % 1000) / 999.0f;
            }
            for (int i = 0; i < 1000; ++i)
                af[i] = static_cast<float>(i) / 999.0f;
            std::vector<float> beforeF = df, beforeAF = af;
            GSRasterOperationFloat(3, sf.data(), p.sourceAlpha ? zerof.data() : nullptr, 3, 1, df.data(),
                                   p.destinationAlpha ? af.data() : nullptr, 3, 1, 1, 1000, opacity,
                                   static_cast<std::uint32_t>(mode));
            EXPECT_EQ(df, beforeF) << what << ", float";
            EXPECT_EQ(af, beforeAF) << what << ", float";
        }
    }
}

// A coverage of 65535 weighs the source fully: where the blend value is a whole level (the smaller
// or larger sample, an inverted sample, a sum or difference of samples) the float path stores
// exactly that level, the result of the same call without a coverage row; so an inverting line
// drawn twice through a full coverage row restores every sample, with and without a destination
// alpha.
TEST(BlendModes, SixteenBitFullCoverageStoresWholeLevels)
{
    constexpr int kCount = 65536;
    std::vector<std::uint16_t> s(kCount), d(kCount), full(kCount, 65535);
    for (int i = 0; i < kCount; ++i) {
        s[i] = static_cast<std::uint16_t>(i * 40503u);
        d[i] = static_cast<std::uint16_t>(i);
    }
    for (int mode : {10, 11, 12, 18, 19, 22, 23, 30}) {
        std::vector<std::uint16_t> withRow = d, without = d;
        GSRasterOperation16(1, s.data(), full.data(), 1, 1, withRow.data(), nullptr, 1, 0, 0, kCount, 1.0f,
                            static_cast<std::uint32_t>(mode));
        GSRasterOperation16(1, s.data(), nullptr, 1, 0, without.data(), nullptr, 1, 0, 0, kCount, 1.0f,
                            static_cast<std::uint32_t>(mode));
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(withRow[i], without[i]) << "mode " << mode << ", S " << s[i] << ", D " << d[i];
    }
    const std::uint16_t white = 65535, cover = 65535;
    for (bool alphaRow : {false, true}) {
        std::vector<std::uint16_t> twice = d, alpha(kCount, 65535);
        for (int pass = 0; pass < 2; ++pass)
            GSRasterOperation16(1, &white, &cover, 0, 0, twice.data(), alphaRow ? alpha.data() : nullptr, 1,
                                1, 1, kCount, 1.0f, 12);
        EXPECT_EQ(twice, d) << alphaRow;
        EXPECT_EQ(alpha, full) << alphaRow;
    }
}

// ---- copy and normal -------------------------------------------------------------------------------------

TEST(BlendModes, NormalOverADestinationAlpha)
{
    // 8 bits: alpha 128 over 0 gives the source colour and alpha 128; over 255 the alpha stays 255.
    std::uint8_t s[3] = {200, 100, 50}, d[3] = {0, 0, 0}, a = 128, b = 0;
    GSRasterOperation8(3, s, &a, 3, 1, d, &b, 3, 1, 1, 1, 1.0f, 1);
    EXPECT_EQ(d[0], 200);
    EXPECT_EQ(d[2], 50);
    EXPECT_EQ(b, 128);
    std::uint8_t d2[3] = {0, 0, 0}, b2 = 255;
    GSRasterOperation8(3, s, &a, 3, 1, d2, &b2, 3, 1, 1, 1, 1.0f, 1);
    EXPECT_EQ(b2, 255);
    EXPECT_EQ(d2[0], 100); // 200 x 128/255 + 0.49, truncated

    // 16 bits: with and without alpha writing the source colour over alpha 0.
    std::uint16_t s16 = 40000, d16 = 1000, a16 = 32768, b16 = 0;
    GSRasterOperation16(1, &s16, &a16, 1, 1, &d16, &b16, 1, 1, 1, 1, 1.0f, 1);
    EXPECT_EQ(d16, 40000);
    EXPECT_EQ(b16, 32768);
    d16 = 1000;
    b16 = 0;
    GSRasterOperation16(1, &s16, &a16, 1, 1, &d16, &b16, 1, 1, 0, 1, 1.0f, 1);
    EXPECT_EQ(d16, 40000);
    EXPECT_EQ(b16, 0);

    // Opacity 0 without a source alpha row changes nothing, the alpha included.
    std::uint16_t d0 = 123, b0 = 257;
    GSRasterOperation16(1, &s16, nullptr, 1, 0, &d0, &b0, 1, 1, 1, 1, 0.0f, 1);
    EXPECT_EQ(d0, 123);
    EXPECT_EQ(b0, 257);
}

TEST(BlendModes, NormalAgreesWithTheFloatReferenceAtEveryDepth)
{
    // Every (source alpha, destination alpha) pair at 8 bits against (e s + (1 - e) ab d) / ao:
    // within one level, and the alpha rounded as the separable modes round it.
    std::vector<std::uint8_t> as, ab;
    Pairs(AllBytes(), as, ab);
    const auto n = static_cast<std::int32_t>(as.size());
    std::vector<std::uint8_t> s(n), d(n);
    for (std::int32_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::uint8_t>(i * 7);
        d[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    for (float opacity : {1.0f, 0.45f}) {
        std::vector<std::uint8_t> out = d, alpha = ab, separable = d, separableAlpha = ab;
        GSRasterOperation8(1, s.data(), as.data(), 1, 1, out.data(), alpha.data(), 1, 1, 1, n, opacity, 1);
        GSRasterOperation8(1, s.data(), as.data(), 1, 1, separable.data(), separableAlpha.data(), 1, 1, 1, n,
                           opacity, 10);
        for (std::int32_t i = 0; i < n; ++i) {
            const double e = opacity * as[i] / 255.0;
            const double ao = e + (1 - e) * ab[i] / 255.0;
            ASSERT_EQ(alpha[i], separableAlpha[i]) << "as " << +as[i] << " ab " << +ab[i];
            ASSERT_LE(std::fabs(alpha[i] - ToLevel(ao, 255, 0.49)), 1.0);
            if (ao == 0)
                continue;
            const double expected = (e * s[i] + (1 - e) * ab[i] / 255.0 * d[i]) / ao;
            ASSERT_LE(std::fabs(out[i] - std::floor(expected + 0.49)), 1.0)
                << "as " << +as[i] << " ab " << +ab[i];
        }
    }
}

TEST(BlendModes, CopyMovesTowardTheSourceByTheWeight)
{
    // 8 bits: lerp(d, s, w) with w = floor(o a / 255 + 0.49); the alpha moves toward the source
    // alpha by o alone.
    std::uint8_t s[3] = {200, 0, 255}, d[3] = {0, 200, 100}, a = 255, b = 0;
    GSRasterOperation8(3, s, &a, 3, 1, d, &b, 3, 1, 1, 1, 128.0f / 255.0f, 0);
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], 100);
    EXPECT_EQ(d[2], 178);
    EXPECT_EQ(b, 128);
    // At opacity 1 without a source alpha row: the source, alpha 255.
    std::uint8_t d1[3] = {1, 2, 3}, b1 = 7;
    GSRasterOperation8(3, s, nullptr, 3, 0, d1, &b1, 3, 1, 1, 1, 1.0f, 0);
    EXPECT_EQ(d1[0], 200);
    EXPECT_EQ(b1, 255);
    // 16 bits at opacity 0.5 without alpha rows: the 13-bit weight floors in both directions.
    std::uint16_t s16[2] = {20001, 10000}, d16[2] = {10000, 20001};
    GSRasterOperation16(1, s16, nullptr, 1, 0, d16, nullptr, 1, 1, 0, 2, 0.5f, 0);
    EXPECT_EQ(d16[0], 15000);
    EXPECT_EQ(d16[1], 15000);
    // Float: (1 - o as) d + o as s; the alpha moves by the opacity.
    float sf = 1.0f, df = 0.0f, af = 0.5f, bf = 0.25f;
    GSRasterOperationFloat(1, &sf, &af, 1, 1, &df, &bf, 1, 1, 1, 1, 0.5f, 0);
    EXPECT_FLOAT_EQ(df, 0.25f);
    EXPECT_FLOAT_EQ(bf, 0.375f);
}

} // namespace
