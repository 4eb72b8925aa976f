// Span clipping through the clip stack: mask entries at every coverage type and mask depth
// (nearest and smooth, inverted, affine and projective placement) against a per-pixel reference,
// the region row masking of hard-edged paths, oversampled path entries, the lazy regions shared by
// threads, entry copying and the driver.

#include "drawing/core/GSClipStack.h"
#include "drawing/core/GSOversampling.h"
#include "foundation/services/GSMathTables.h"
#include "picture/sampling/PixelSampler.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Builds a four-point outline without a line back to the first point. The four arguments must have
// one type, or T cannot be deduced. The first point is (x0, y0), which the entry copying test
// reads from points[0] to tell entries apart.
template <class T> GSDrawingPath<float> Rect(T x0, T y0, T x1, T y1)
{
    GSDrawingPath<float> path;
    EXPECT_EQ(path.MoveTo({float(x0), float(y0)}), 0);
    EXPECT_EQ(path.AppendLineTo({float(x1), float(y0)}), 0);
    EXPECT_EQ(path.AppendLineTo({float(x1), float(y1)}), 0);
    EXPECT_EQ(path.AppendLineTo({float(x0), float(y1)}), 0);
    return path;
}

template <class C> C Full()
{
    // Full coverage is 255, 65535 or 1.0f, depending on the coverage type.
    return std::is_same_v<C, float> ? C(1) : C(std::numeric_limits<C>::max());
}

// The run left visible by one ClipSpan call: start, count and all values, and the moved pointer.
template <class C> struct Clipped
{
    std::int32_t start = 0;
    std::int32_t count = 0;
    // Holds the whole span as it was passed in, not just the visible run, so it is indexed from
    // the x given to Clip. A span from x = 0 whose run starts at 20 has its first visible value at
    // values[20].
    std::vector<C> values;
    std::ptrdiff_t moved = 0;
};

// Runs ClipSpan on a private copy of the coverage values, so callers can reuse theirs. With
// initialise set to 1 the incoming values do not matter and the row starts at full coverage, as
// the driver test shows with 0.25 becoming 1.0.
template <class C>
Clipped<C> Clip(GSClipStack& stack, std::int32_t x, std::int32_t y, std::vector<C> values,
                std::int16_t initialise = 0)
{
    Clipped<C> r;
    GSTPoint<std::int32_t> out{};
    C* row = values.data();
    // The values are changed in place; only the returned pointer and the start move. C has to be
    // named by the caller's vector, since the element type selects the renderer.
    C* moved =
        stack.ClipSpan<C>({x, y}, static_cast<std::int32_t>(values.size()), row, initialise, out, r.count);
    EXPECT_EQ(out.y, y);
    r.start = out.x;
    // The pointer is turned into a distance so that it can be compared with the move of the start:
    // a run cut from x = 0 to x = 20 must give 20 for both.
    r.moved = moved - row;
    EXPECT_EQ(r.moved, out.x - x) << "the answer points at the value of the new start";
    r.values = std::move(values);
    return r;
}

// ==== region row masking ==========================================================================

template <class C> class RegionMasking : public ::testing::Test
{
};
using CoverageTypes = ::testing::Types<std::uint8_t, std::uint16_t, float>;
// Each TYPED_TEST of this suite runs once per coverage type, with TypeParam standing for that
// type.
TYPED_TEST_SUITE(RegionMasking, CoverageTypes);

TYPED_TEST(RegionMasking, KeepsCoveredPixelsZeroesGapsAndNarrows)
{
    using C = TypeParam;
    struct Case
    {
        // Each run is {row, first pixel, last pixel}, with the last pixel included, so {0, 2, 3}
        // covers two pixels.
        std::vector<GSRegionSpan> runs;
        std::int32_t x, count;
        std::int16_t inverted;
        // The expected start and count after masking. Without inversion the span shrinks to the
        // reach from its first to its last covered pixel; inverted, it keeps its full length and
        // just gets zeros.
        std::int32_t start, left;
        std::vector<int> zero; // pixels whose values become 0
    };
    const Case cases[] = {
        // Runs 2..3 and 6..7 of row 0: start 2, count 6, the gap 4, 5 zeroed.
        {{{0, 2, 3}, {0, 6, 7}}, 0, 10, 0, 2, 6, {4, 5}},
        {{{0, 2, 3}, {0, 6, 7}}, 0, 10, 1, 0, 10, {2, 3, 6, 7}},
        // Inverted over 3..5: only those become 0.
        {{{0, 3, 5}}, 0, 10, 1, 0, 10, {3, 4, 5}},
        // A run reaching past the span keeps the span's end; one starting before it keeps its start.
        {{{0, -4, 2}, {0, 5, 40}}, 0, 10, 0, 0, 10, {3, 4}},
        // Runs on other rows, or wholly beside the span, leave nothing (non-inverted).
        {{{1, 0, 9}}, 0, 10, 0, 0, 0, {}},
        {{{0, 12, 20}}, 0, 10, 0, 0, 0, {}},
        {{{0, -9, -1}}, 0, 10, 0, 0, 0, {}},
        {{{0, 12, 20}}, 0, 10, 1, 0, 10, {}},
        // The last covered pixel ends the run.
        {{{0, 1, 1}, {0, 3, 3}, {0, 30, 31}}, 0, 10, 0, 1, 3, {2}},
    };
    for (const Case& c : cases) {
        GSRegion region;
        for (const GSRegionSpan& s : c.runs)
            region.AppendSpan(s);
        GSRegionEnumerator runs(&region);
        GSTPoint<std::int32_t> start{c.x, 0};
        // The enumerator must stand at the span's start before masking, because MaskSpanByRegion
        // is handed the enumerator and not the region.
        runs.Seek(start);
        // With full coverage everywhere, a zero found later can only come from the masking.
        std::vector<C> values(static_cast<std::size_t>(c.count), Full<C>());
        std::int32_t count = c.count;
        // start and count are updated in place while the values stay where they are. That is why
        // the values below are indexed from the original c.x and not from the new start.
        MaskSpanByRegion(runs, start, count, values.data(), c.inverted);
        EXPECT_EQ(start.x, c.start);
        EXPECT_EQ(count, c.left);
        if (count == 0)
            continue;
        for (std::int32_t p = c.x; p < c.x + c.count; ++p) {
            const bool zeroed = std::find(c.zero.begin(), c.zero.end(), p) != c.zero.end();
            // Values outside the remaining run are not compared. In the first case that concerns
            // pixels 0, 1, 8 and 9, which a caller no longer reads.
            if (p >= start.x && p < start.x + count) {
                EXPECT_EQ(values[static_cast<std::size_t>(p - c.x)], zeroed ? C(0) : Full<C>())
                    << "pixel " << p;
            }
        }
    }
}

// ==== mask entries against a per-pixel reference =================================================

struct MaskKind
{
    const char* name;
    // The picture type passed to Create. The helpers below also derive from it how a mask value is
    // read, inverted and multiplied.
    std::int32_t type;
};
const MaskKind kMaskKinds[] = {
    {"8-bit", 0}, {"16-bit", 0x2000}, {"float", 0x1000}, {"double", 0x800}, {"bitmap", 3}};

struct Placement
{
    const char* name;
    GSDrawingMatrix matrix; // mask to device
};

// Coverage c under mask value m (m as read from the mask, already inverted when asked), by depth.
template <class C> C Product(C c, double m, std::int32_t maskType)
{
    // A bitmap mask counts as 8 bits deep, since ReadMask gives its pixels as 0 or 255.
    const std::int32_t depth = maskType == 3 ? 0 : BitDepthFlagsOfType(maskType);
    // Results are compared for exact equality, so each branch must compute in the stated precision
    // and order. Float coverage is not limited to 0..1: a mask value of 1.5 turns 0.5 into 0.75.
    if constexpr (std::is_same_v<C, float>) {
        if (depth == 0)
            return c * ByteToUnitTable[static_cast<int>(m)];
        if (depth == 0x2000)
            return c * WordToUnitTable[static_cast<int>(m)];
        if (depth == 0x1000)
            return c * static_cast<float>(m);
        // The product is formed in double and narrowed once; narrowing the mask value first could
        // round differently.
        return static_cast<float>(static_cast<double>(c) * m);
    } else {
        // The division drops the fraction. A mask value of 255 leaves the coverage unchanged, and
        // 65535 * 255 still fits in 32 bits.
        if (depth == 0)
            return static_cast<C>(static_cast<std::uint32_t>(c) * static_cast<std::uint32_t>(m) / 255u);
        // The shift divides by 65536 and not by 65535, so even a full mask value lowers full
        // coverage by one: 255 * 65535 >> 16 is 254.
        if (depth == 0x2000)
            return static_cast<C>((static_cast<std::uint32_t>(c) * static_cast<std::uint32_t>(m)) >> 16);
        // Float masks may hold values outside 0..1. With integer coverage they are limited first,
        // as a product beyond the type's range could not be converted back.
        if (depth == 0x1000)
            return static_cast<C>(static_cast<float>(c) *
                                  std::max(std::min(static_cast<float>(m), 1.0f), 0.0f));
        return static_cast<C>(static_cast<double>(c) * std::max(std::min(m, 1.0), 0.0));
    }
}

double ReadMask(const PIC& mask, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* row = mask.GetRow(y);
    switch (mask.GetType()) {
    case 3:
        // The leftmost pixel is the highest bit of a byte, and a set bit blocks. Pixel 10 is in
        // byte 1 under 0x80 >> 2 = 0x20.
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    case 0x2000: {
        std::uint16_t v;
        // Values wider than a byte are copied out of the row, which works at any alignment; the
        // offset is the pixel number times the value's size.
        std::memcpy(&v, row + 2 * x, 2);
        return v;
    }
    case 0x1000: {
        float v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    case 0x800: {
        double v;
        std::memcpy(&v, row + 8 * x, 8);
        return v;
    }
    default:
        return row[x];
    }
}

double InvertedValue(double m, std::int32_t type)
{
    const std::int32_t depth = type == 3 ? 0 : BitDepthFlagsOfType(type);
    // The result can leave 0..1 for float masks: 1.2 becomes -0.2. Product limits this for integer
    // coverage and lets it through for float coverage.
    return depth == 0 ? 255 - m : depth == 0x2000 ? 65535 - m : 1 - m;
}

void FillMask(PIC& mask, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> unit(-0.1, 1.2); // floats may stray outside 0..1
    const std::int32_t type = mask.GetType();
    const std::int64_t bytes = mask.GetPackedRowBytes();
    for (std::int32_t y = 0; y < mask.GetHeight(); ++y) {
        std::uint8_t* row = mask.GetWritableRow(y);
        // Float and double masks are filled with drawn numbers and not with random bytes. Random
        // bytes could form a NaN, which is not equal even to itself and would fail the exact
        // comparison.
        if (type == 0x1000)
            for (std::int32_t x = 0; x < mask.GetWidth(); ++x) {
                auto v = static_cast<float>(unit(rng));
                std::memcpy(row + 4 * x, &v, 4);
            }
        else if (type == 0x800)
            for (std::int32_t x = 0; x < mask.GetWidth(); ++x) {
                double v = unit(rng);
                std::memcpy(row + 8 * x, &v, 8);
            }
        else
            for (std::int64_t i = 0; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(byte(rng));
    }
}

// Mask positions of the pixels of a run, stepped as the renderers step: from the exact position of
// the first pixel, by the inverse matrix's change per pixel (homogeneously when it has perspective).
std::vector<GSTPoint<float>> RunPositions(const GSDrawingMatrix& inv, std::int32_t x, std::int32_t y,
                                          std::int32_t n)
{
    std::vector<GSTPoint<float>> out;
    // Pixels are sampled at their centres, hence the half added to both coordinates.
    const GSTPoint<float> device{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    GSTPoint<float> uv = TransformPointByMatrix(device, inv);
    // Numerators and divisor are kept apart for the perspective case, because only they change by
    // a constant amount per pixel; the divided position does not.
    float U = float(inv.a) * device.x + float(inv.c) * device.y + float(inv.tx);
    float V = float(inv.b) * device.x + float(inv.d) * device.y + float(inv.ty);
    float W = float(inv.p) * device.x + float(inv.q) * device.y + float(inv.w);
    for (std::int32_t i = 0; i < n; ++i) {
        // The position is stored before stepping, so entry i belongs to pixel x + i.
        out.push_back(uv);
        if (inv.affine) {
            // Steps are added up in float on purpose of the comparison: rounding builds up along
            // the run, and a position worked out afresh for each pixel could fall on a
            // neighbouring mask pixel.
            uv.x += float(inv.a);
            uv.y += float(inv.b);
        } else {
            U += float(inv.a);
            V += float(inv.b);
            W += float(inv.p);
            // The divisor's sign is dropped, and a divisor of 0 or 1 leaves U and V undivided,
            // which also avoids a division by zero.
            const float k = (W != 0.0f && W != 1.0f) ? 1.0f / std::fabs(W) : 1.0f;
            uv = {U * k, V * k};
        }
    }
    return out;
}

// Returns double, like ReadFloat, so that the sampled values of all depths share one type in the
// reference.
double ReadValue16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

double ReadFloat(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Compares ClipSpan with a reference worked out pixel by pixel, for each mask kind, placement,
// quality and inversion. It returns void because the ASSERT macros inside need that; the first
// mismatch ends the check for this coverage type only.
template <class C> void CheckMaskEntries()
{
    // The fixed seed makes a failure repeatable. Masks and coverage draw from the same generator,
    // so adding a kind or a placement changes the data of what follows.
    std::mt19937 rng(42);
    const Placement placements[] = {
        {"scale", GSDrawingMatrix(2, 0, 0, 2, 3, -1)},
        {"rotation", GSDrawingMatrix(1.5, 0.75, -0.75, 1.5, 4, -3)},
        {"perspective", GSDrawingMatrix(1.5, 0.1, -0.2, 1.25, 2, 1, 0.004, 0.002, 1, 0)},
    };
    for (const MaskKind& kind : kMaskKinds) {
        PIC mask;
        // A kind that cannot be created is passed over and does not count as a failure.
        if (mask.Create(kind.type, {13, 9}, 0, 0) != 0)
            continue;
        FillMask(mask, rng);
        for (const Placement& place : placements)
            for (std::int32_t quality : {0, 1})
                for (std::int16_t inverted : {0, 1}) {
                    GSClipStack stack;
                    // The quality is set before the mask is pushed, here and in the other tests
                    // that change it.
                    stack.SetQuality(quality);
                    stack.PushMask(place.matrix, mask, inverted);
                    // The reference steps with the entry's own inverse matrix. Inverting the
                    // placement again could round differently and would shift positions near pixel
                    // borders.
                    const GSDrawingMatrix& inv = stack.GetMaskEntry(0).inverse;
                    PixelSampler sampler;
                    // At quality 0 this is null, and both lambdas below then use the nearest
                    // pixel.
                    SampleFunc smooth =
                        quality == 1 ? sampler.Setup(mask, nullptr, 1, GSColor(0, 0, 255, 0, 0, 0)) : nullptr;
                    const float W = 13, H = 9;
                    // Rows -4 to 23 in steps of 3 go past the placed mask at both ends. With the
                    // scale placement it covers rows -1 to 16, so missed rows are tested as well
                    // as crossed ones.
                    for (std::int32_t y = -4; y < 26; y += 3) {
                        const std::int32_t x0 = -6, n = 40;
                        std::vector<C> initial(n);
                        std::uniform_int_distribution<int> pick(0, 255);
                        // Integer coverage is spread over the type's range: the factor is 1 for 8
                        // bits and 65535 / 255 = 257 for 16 bits.
                        for (C& c : initial)
                            c = std::is_same_v<C, float> ? C(pick(rng) / 255.0f)
                                                         : C(pick(rng) * (Full<C>() / 255));
                        const std::vector<GSTPoint<float>> pos = RunPositions(inv, x0, y, n);
                        auto inside = [&](GSTPoint<float> p) {
                            // Smooth sampling reaches one mask pixel beyond each edge, so u may
                            // run from -1 up to 14 for the 13 columns; nearest sampling keeps to 0
                            // up to 13.
                            return smooth ? (p.x >= -1 && p.x < W + 1 && p.y >= -1 && p.y < H + 1)
                                          : (p.x >= 0 && p.x < W && p.y >= 0 && p.y < H);
                        };
                        auto value = [&](GSTPoint<float> p) {
                            double m;
                            if (smooth) {
                                alignas(8) std::uint8_t out[8] = {};
                                smooth(&sampler, &p, out, nullptr);
                                m = kind.type == 0        ? out[0]
                                    : kind.type == 0x2000 ? ReadValue16(out)
                                                          : ReadFloat(out);
                            } else {
                                // The cast cuts toward zero, which is the same as rounding down
                                // here, since value is called only for positions that passed
                                // inside and these are not negative.
                                m = ReadMask(mask, static_cast<std::int32_t>(p.x),
                                             static_cast<std::int32_t>(p.y));
                            }
                            return inverted ? InvertedValue(m, kind.type) : m;
                        };
                        // a and b enclose the first unbroken stretch of positions inside the mask,
                        // with b just past its end. If nothing is inside, both equal n and the
                        // expected run is empty.
                        std::int32_t a = 0;
                        while (a < n && !inside(pos[a]))
                            ++a;
                        std::int32_t b = a;
                        while (b < n && inside(pos[b]))
                            ++b;
                        // Starting from the initial coverage leaves pixels beside the mask
                        // unchanged, which is what an inverted mask has to do with them.
                        std::vector<C> expected = initial;
                        for (std::int32_t i = a; i < b; ++i)
                            expected[i] = Product(initial[i], value(pos[i]), kind.type);
                        const Clipped<C> got = Clip(stack, x0, y, initial);
                        const std::string where = std::string(kind.name) + " " + place.name + " quality " +
                                                  std::to_string(quality) + (inverted ? " inverted" : "") +
                                                  " row " + std::to_string(y);
                        // An inverted mask does not shorten the run: outside it everything stays
                        // visible, so start and count must come back as given.
                        if (inverted) {
                            ASSERT_EQ(got.start, x0) << where;
                            ASSERT_EQ(got.count, n) << where;
                        } else {
                            ASSERT_EQ(got.count, b - a) << where;
                            // For an empty run the start has no meaning to check, so the row ends
                            // after the count.
                            if (b == a)
                                continue;
                            ASSERT_EQ(got.start, x0 + a) << where;
                        }
                        // Pixel numbers are turned into indexes from x0, because the values keep
                        // their place when the start moves.
                        for (std::int32_t i = got.start - x0; i < got.start - x0 + got.count; ++i)
                            ASSERT_EQ(got.values[i], expected[i]) << where << " pixel " << i;
                    }
                }
    }
}

TEST(MaskEntries, EveryCoverageTypeAndMaskDepthMatchTheReference)
{
    // Each call starts its own generator with the same seed, and a failure in one does not stop
    // the next.
    CheckMaskEntries<std::uint8_t>();
    CheckMaskEntries<std::uint16_t>();
    CheckMaskEntries<float>();
}

TEST(MaskEntries, ProductsOfCoverageAndMaskValues)
{
    // Gives the first value of a short run under a mask that holds one value throughout. The
    // value's C++ type must match the mask type, as its size is used as the pixel size: uint16_t
    // for 0x2000, float for 0x1000, double for 0x800.
    auto one = [](std::int32_t type, auto value, std::int16_t inverted, auto coverage) {
        PIC mask;
        EXPECT_EQ(mask.Create(type, {4, 4}, 0, 0), 0);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x)
                std::memcpy(mask.GetWritableRow(y) + x * sizeof value, &value, sizeof value);
        GSClipStack stack;
        stack.PushMask(GSDrawingMatrix(), mask, inverted);
        using C = decltype(coverage);
        // The run starts at (1, 1) and covers two pixels, well inside the 4 x 4 mask, so no edge
        // cuts it and values[0] is the first visible pixel.
        return Clip<C>(stack, 1, 1, std::vector<C>(2, coverage)).values[0];
    };
    EXPECT_EQ(one(0, std::uint8_t(128), 0, std::uint8_t(255)), 128);
    // Inversion comes before the product: 255 - 128 = 127, and full coverage passes that on
    // unchanged.
    EXPECT_EQ(one(0, std::uint8_t(128), 1, std::uint8_t(255)), 127);
    EXPECT_EQ(one(0x2000, std::uint16_t(65535), 0, std::uint8_t(255)), 254);
    // 65535 * 65535 is 4294836225, which just fits in 32 unsigned bits; shifted by 16 it gives
    // 65534.
    EXPECT_EQ(one(0x2000, std::uint16_t(65535), 0, std::uint16_t(65535)), 65534);
    EXPECT_EQ(one(0, std::uint8_t(255), 0, std::uint16_t(65535)), 65535);
    // The same mask value of 1.5 raises float coverage here but is limited to 1 for the integer
    // coverage in the next line.
    EXPECT_FLOAT_EQ(one(0x1000, 1.5f, 0, 0.5f), 0.75f);
    EXPECT_EQ(one(0x1000, 1.5f, 0, std::uint8_t(200)), 200);
    EXPECT_EQ(one(0x1000, -0.5f, 0, std::uint8_t(200)), 0);
    // 201 * 0.5 = 100.5 loses its fraction.
    EXPECT_EQ(one(0x800, 0.5, 0, std::uint8_t(201)), 100);
    // The inverted mask value is 1 - 0.25 = 0.75, and 0.75 * 0.5 = 0.375.
    EXPECT_FLOAT_EQ(one(0x800, 0.25, 1, 0.5f), 0.375f);
}

TEST(MaskEntries, RunsMissingOrCrossingTheMask)
{
    PIC mask;
    ASSERT_EQ(mask.Create(0, {10, 10}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(255), 0);
    for (std::int16_t inverted : {0, 1}) {
        GSClipStack stack;
        // The translation places the 10 x 10 mask on columns 20 to 29 and rows 5 to 14, so row 2
        // misses it and row 7 crosses it.
        stack.PushMask(GSDrawingMatrix(1, 0, 0, 1, 20, 5), mask, inverted);
        // A run on a row the mask does not reach.
        Clipped<std::uint8_t> miss = Clip(stack, 0, 2, std::vector<std::uint8_t>(50, 9));
        EXPECT_EQ(miss.count, inverted ? 50 : 0);
        if (inverted) {
            // An inverted mask that is missed must leave the coverage as it was, neither raised to
            // full nor cleared.
            EXPECT_EQ(miss.values, std::vector<std::uint8_t>(50, 9));
        }
        // A run across the mask: non-inverted, it is cut to the mask's columns 20..29.
        Clipped<std::uint8_t> cross = Clip(stack, 0, 7, std::vector<std::uint8_t>(50, 200));
        if (!inverted) {
            EXPECT_EQ(cross.start, 20);
            EXPECT_EQ(cross.count, 10);
            EXPECT_EQ(cross.values[20], 200);
        } else {
            // Inverted, a mask value of 255 becomes 0, so columns 20 to 29 are blanked inside a
            // run of full length, and their neighbours 19 and 30 keep 200.
            EXPECT_EQ(cross.count, 50);
            EXPECT_EQ(cross.values[19], 200);
            EXPECT_EQ(cross.values[20], 0);
            EXPECT_EQ(cross.values[30], 200);
        }
    }
}

TEST(MaskEntries, AScaleOnlyPlacementReadsOneMaskRow)
{
    PIC mask;
    ASSERT_EQ(mask.Create(0, {8, 8}, 0, 0), 0);
    // Each mask row gets its own value, 10 * y + 5, so the result tells which row was read: 35 can
    // only be row 3.
    for (std::int32_t y = 0; y < 8; ++y)
        std::memset(mask.GetWritableRow(y), 10 * y + 5, 8);
    GSClipStack stack;
    // Device row 11 maps to mask row (11.5 - 0.25) / 3 = 3.75: row 3 throughout.
    stack.PushMask(GSDrawingMatrix(3, 0, 0, 3, 0, 0.25), mask, 0);
    // 24 device pixels at a scale of 3 cover exactly the 8 mask columns, so nothing is cut from
    // the run.
    Clipped<std::uint8_t> r = Clip(stack, 0, 11, std::vector<std::uint8_t>(24, 255), 1);
    ASSERT_EQ(r.count, 24);
    for (std::uint8_t v : r.values)
        EXPECT_EQ(v, 35);
}

TEST(MaskEntries, SmoothSamplingKeepsTheOuterRing)
{
    PIC mask;
    ASSERT_EQ(mask.Create(0, {10, 10}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(255), 0);
    for (std::int32_t quality : {0, 1}) {
        GSClipStack stack;
        stack.SetQuality(quality);
        // Device pixel 9 maps to u = -0.25 (its centre 9.5 minus 9.75), pixel 8 to -1.25.
        stack.PushMask(GSDrawingMatrix(1, 0, 0, 1, 9.75, 0), mask, 0);
        Clipped<std::uint8_t> r = Clip(stack, 0, 5, std::vector<std::uint8_t>(30, 255));
        if (quality == 1) {
            // With u = x - 9.25 and a reach from -1 up to 11, the run is pixels 9 to 20, which
            // makes 12. Pixel 9 lies outside the mask's edge and gets a value between none and
            // full.
            EXPECT_EQ(r.start, 9);
            EXPECT_GT(r.values[9], 0);
            EXPECT_LT(r.values[9], 255);
            EXPECT_EQ(r.values[15], 255);
            EXPECT_EQ(r.count, 12);
        } else {
            // Nearest sampling needs u from 0 up to 10, which leaves pixels 10 to 19.
            EXPECT_EQ(r.start, 10);
            EXPECT_EQ(r.count, 10);
        }
    }
}

// ==== path entries ==================================================================================

TEST(PathEntries, RowsAndColumnsBeyondTheBounds)
{
    for (std::int16_t inverted : {0, 1}) {
        GSClipStack stack;
        stack.PushPath(GSDrawingMatrix(), Rect(10, 10, 20, 20), 1, inverted);
        const std::vector<std::uint8_t> full(10, 255);
        // The columns from 12 would meet the square, so the rows 5 and 25, above and below it,
        // decide alone that nothing is covered.
        EXPECT_EQ(Clip(stack, 12, 5, full).count, inverted ? 10 : 0);
        EXPECT_EQ(Clip(stack, 12, 25, full).count, inverted ? 10 : 0);
        // A run ending exactly where the bounds begin lies outside.
        EXPECT_EQ(Clip(stack, 0, 15, full).count, inverted ? 10 : 0);
        // The run covers pixels 5 to 14 and the square begins at 10, so index 5 is the first pixel
        // inside it.
        Clipped<std::uint8_t> inside = Clip(stack, 5, 15, full);
        if (inverted) {
            EXPECT_EQ(inside.count, 10);
            EXPECT_EQ(inside.values[4], 255);
            EXPECT_EQ(inside.values[5], 0);
        } else {
            EXPECT_EQ(inside.start, 10);
            EXPECT_EQ(inside.count, 5);
        }
    }
}

TEST(PathEntries, OversampledEdgesGiveFractionalCoverage)
{
    for (std::int16_t inverted : {0, 1}) {
        GSClipStack stack;
        // Quality 1 switches on the sub-samples within a pixel that make the half-covered pixel 5
        // possible.
        stack.SetQuality(1);
        // Covers pixels 2..4 fully and the left half of pixel 5, rows 0..9.
        stack.PushPath(GSDrawingMatrix(), Rect(2.0f, 0.0f, 5.5f, 10.0f), 1, inverted);
        Clipped<std::uint8_t> r = Clip(stack, 0, 4, std::vector<std::uint8_t>(10, 255));
        // The same entry serves both coverage types, and float shows the fraction exactly where 8
        // bits have to cut it.
        Clipped<float> f = Clip(stack, 0, 4, std::vector<float>(10, 1.0f));
        if (!inverted) {
            EXPECT_EQ(r.start, 2);
            // The partly covered pixel still belongs to the run: pixels 2 to 5 make four.
            EXPECT_EQ(r.count, 4);
            EXPECT_EQ(r.values[2], 255);
            EXPECT_EQ(r.values[4], 255);
            // Half of 255 is 127.5 and loses its fraction. The inverted entry has the same half
            // left over and gives 127 too.
            EXPECT_EQ(r.values[5], 127);
            EXPECT_FLOAT_EQ(f.values[5], 0.5f);
        } else {
            EXPECT_EQ(r.start, 0);
            EXPECT_EQ(r.count, 10);
            EXPECT_EQ(r.values[1], 255);
            EXPECT_EQ(r.values[3], 0);
            EXPECT_EQ(r.values[5], 127);
            EXPECT_EQ(r.values[6], 255);
        }
        // No covered sub-sample within the run.
        EXPECT_EQ(Clip(stack, 7, 4, std::vector<std::uint8_t>(3, 255)).count, inverted ? 3 : 0);
    }
}

TEST(PathEntries, HardEdgesOnlyKeepOrZeroValues)
{
    GSClipStack stack;
    GSDrawingPath<float> triangle;
    ASSERT_EQ(triangle.MoveTo({0, 0}), 0);
    ASSERT_EQ(triangle.AppendLineTo({40, 3}), 0);
    ASSERT_EQ(triangle.AppendLineTo({3, 40}), 0);
    stack.PushPath(GSDrawingMatrix(), triangle, 1, 0);
    // The values 100 to 149 all differ and none is 0, so a kept value, a changed one and a cleared
    // one can be told apart.
    std::vector<std::uint8_t> row(50);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(100 + i);
    // The rows go on past the triangle's lowest point at 40, so empty rows are included.
    for (std::int32_t y = 0; y < 45; ++y) {
        Clipped<std::uint8_t> r = Clip(stack, -5, y, row);
        for (std::int32_t i = 0; i < r.count; ++i) {
            // The run began at x = -5, so 5 is added to turn a pixel number into an index.
            const std::size_t k = static_cast<std::size_t>(r.start + 5 + i);
            EXPECT_TRUE(r.values[k] == row[k] || r.values[k] == 0);
        }
    }
}

TEST(PathEntries, LongRunsMatchShortRuns)
{
    GSClipStack stack;
    stack.SetQuality(1);
    GSDrawingPath<float> slant;
    ASSERT_EQ(slant.MoveTo({100.3f, 0}), 0);
    ASSERT_EQ(slant.AppendLineTo({6000.7f, 0}), 0);
    ASSERT_EQ(slant.AppendLineTo({5900.2f, 20}), 0);
    ASSERT_EQ(slant.AppendLineTo({140.1f, 20}), 0);
    stack.PushPath(GSDrawingMatrix(), slant, 1, 0);
    Clipped<std::uint16_t> whole = Clip(stack, 0, 7, std::vector<std::uint16_t>(6200, 65535));
    // The comparison is only worth making if the visible run is longer than 4096 pixels. In row 7
    // the slanted sides leave more than 5800.
    ASSERT_GT(whole.count, 4096);
    // The same row is clipped again in pieces of 100 pixels, and each visible value must equal the
    // one from the single long run, wherever the piece begins.
    for (std::int32_t x = 0; x < 6200; x += 100) {
        Clipped<std::uint16_t> piece = Clip(stack, x, 7, std::vector<std::uint16_t>(100, 65535));
        for (std::int32_t i = 0; i < piece.count; ++i) {
            const std::int32_t p = piece.start + i;
            ASSERT_TRUE(p >= whole.start && p < whole.start + whole.count) << p;
            // The same pixel has two indexes: p - x within the piece, and p within the whole run,
            // which began at 0.
            ASSERT_EQ(piece.values[static_cast<std::size_t>(p - x)],
                      whole.values[static_cast<std::size_t>(p)])
                << p;
        }
    }
}

TEST(PathEntries, ARegionBuiltForANarrowClipIsRebuiltForAWiderOne)
{
    GSClipStack stack;
    stack.PushPath(GSDrawingMatrix(), Rect(0, 0, 100, 100), 1, 0);
    stack.SetDeviceClipRect({0, 0, 10, 10});
    EXPECT_EQ(Clip(stack, 0, 5, std::vector<std::uint8_t>(8, 255)).count, 8);
    // The pointer is kept across the change of the clip rectangle, to show below that a different
    // region took its place.
    const GSRegion* narrow = stack.GetPathEntry(0).GetRegion({0, 0, 10, 10});
    stack.SetDeviceClipRect({0, 0, 200, 200});
    // Row 50 and columns 40 to 59 lie wholly outside the first clip rectangle, so a region limited
    // to that rectangle would leave this run empty.
    Clipped<std::uint8_t> wide = Clip(stack, 40, 50, std::vector<std::uint8_t>(20, 255));
    EXPECT_EQ(wide.start, 40);
    EXPECT_EQ(wide.count, 20);
    // Both rectangles are served by the new region; the narrow one stays readable.
    EXPECT_NE(stack.GetPathEntry(0).GetRegion({0, 0, 10, 10}), narrow);
    // Reading through the old pointer after the rebuild requires that the entry keeps replaced
    // regions alive; code that fetched one earlier may still be using it.
    EXPECT_GT(narrow->Count(), 0);
}

TEST(PathEntries, ThreadsReachingANewEntryShareOneRegion)
{
    // Every round needs a new stack: the region is built on first use, so the threads can meet in
    // the building only once per entry.
    for (int round = 0; round < 20; ++round) {
        GSClipStack stack;
        stack.SetQuality(1);
        stack.PushPath(GSDrawingMatrix(), Rect(3.25f, 1.5f, 250.75f, 60.5f), 1, 0);
        std::vector<std::thread> threads;
        // Both result lists get their full size before a thread starts. Each thread then writes
        // only its own element, and no list is reallocated under another.
        std::vector<std::vector<std::uint8_t>> rows(8);
        std::vector<const GSRegion*> regions(8);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                rows[static_cast<std::size_t>(t)] =
                    Clip(stack, 0, 30, std::vector<std::uint8_t>(300, 255)).values;
                // This is the path's bounds widened to whole pixels: 3.25 to 250.75 becomes 3 to
                // 251, a width of 248, and 1.5 to 60.5 becomes 1 to 61, a height of 60.
                regions[static_cast<std::size_t>(t)] = stack.GetPathEntry(0).GetRegion({3, 1, 248, 60});
            });
        // All threads are joined before the results are read and before the stack they refer to is
        // destroyed.
        for (std::thread& t : threads)
            t.join();
        for (int t = 1; t < 8; ++t) {
            EXPECT_EQ(rows[static_cast<std::size_t>(t)], rows[0]);
            // The pointers are compared and not the contents, as two regions built separately
            // could be equal without being shared.
            EXPECT_EQ(regions[static_cast<std::size_t>(t)], regions[0]);
        }
    }
}

TEST(PathEntries, CopiedEntriesKeepTheirRegionsAndMoveWithOverlap)
{
    // Six entries are made but only five filled; the last is room for moving the others up by one.
    std::vector<_GCCPath> entries(6);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(entries[static_cast<std::size_t>(i)].path.Assign(Rect(i, 0, i + 10, 10)), 0);
        entries[static_cast<std::size_t>(i)].fillMode = 1;
        entries[static_cast<std::size_t>(i)].inverted = static_cast<std::int16_t>(i % 2);
    }
    // Only this entry gets a region, so the copies can show both cases: one with a region to carry
    // over and one without.
    const GSRegion* built = entries[0].GetRegion({0, 0, 20, 20});
    ASSERT_NE(built, nullptr);
    // Source and target overlap by four entries. Copying upward from the first entry would spread
    // entry 0 over all the others, which the check for i - 1 below would reveal.
    CopyClipPathEntries(entries.data(), entries.data() + 1, 5);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].path.points[0].x, static_cast<float>(i - 1));
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].inverted, (i - 1) % 2);
    }
    // The copy of the built entry has the region's runs without building them (its own storage).
    ASSERT_TRUE(entries[1].HasRegion());
    const GSRegion* copied = entries[1].GetRegion({0, 0, 20, 20});
    // The entries must not share one region object. Entry 0 is not a target of the copy, so the
    // pointer taken before is still valid to compare with.
    EXPECT_NE(copied, built);
    EXPECT_EQ(copied->IsEqual(*built), 1);
    EXPECT_FALSE(entries[2].HasRegion());
    // A count of 0 with the same source and target must be accepted and do nothing.
    CopyClipPathEntries(entries.data(), entries.data(), 0);

    // A copied mask entry shares the mask's pixels.
    std::vector<_GCCPIC> masks(3);
    ASSERT_EQ(masks[0].mask.Create(0, {4, 4}, 0, 1), 0);
    masks[0].inverted = 1;
    CopyClipMaskEntries(masks.data(), masks.data() + 1, 2);
    // Equal stores mean that the copy holds the same pixel memory and did not duplicate it.
    EXPECT_EQ(masks[1].mask.GetStore(), masks[0].mask.GetStore());
    EXPECT_EQ(masks[1].inverted, 1);
}

// ==== the driver ====================================================================================

TEST(ClipSpanDriver, EmptyStacksSkippedMasksAndOrder)
{
    GSClipStack stack;
    // With nothing on the stack the run is not narrowed, but initialise still takes effect and
    // replaces 0.25 by full coverage.
    Clipped<float> plain = Clip(stack, 3, 4, std::vector<float>(5, 0.25f), 1);
    EXPECT_EQ(plain.start, 3);
    EXPECT_EQ(plain.count, 5);
    EXPECT_EQ(plain.values, std::vector<float>(5, 1.0f));

    // A mask without pixels is passed over.
    stack.PushMask(GSDrawingMatrix(), PIC(), 0);
    // The skipped mask must not empty the run. It stays on the stack, so the combined run below
    // passes over it as well.
    EXPECT_EQ(Clip(stack, 3, 4, std::vector<std::uint8_t>(5, 7)).count, 5);

    // Masks and paths multiply; the run is narrowed by each non-inverted entry.
    PIC half;
    ASSERT_EQ(half.Create(0, {100, 100}, 0, 0), 0);
    ASSERT_EQ(half.FillWithLevel(128), 0);
    stack.PushMask(GSDrawingMatrix(1, 0, 0, 1, 10, 0), half, 0);
    stack.PushPath(GSDrawingMatrix(), Rect(0, 0, 15, 50), 1, 0);
    // The values start at 0 and initialise raises them to full; without it every product would be
    // 0. The mask begins at column 10 and the path ends at 15, which leaves pixels 10 to 14.
    Clipped<std::uint8_t> both = Clip(stack, 0, 4, std::vector<std::uint8_t>(30, 0), 1);
    EXPECT_EQ(both.start, 10);
    EXPECT_EQ(both.count, 5);
    EXPECT_EQ(both.values[12], 128);
    // Masks of several channels (not expected, but pictures of any type can be pushed) are read
    // one value a pixel, also when sampled smoothly.
    for (std::int32_t type : {kPicTypeScreen64, kPicTypeRGB, 0x1002}) {
        PIC wide;
        ASSERT_EQ(wide.Create(type, {6, 6}, 0, 1), 0);
        GSClipStack s;
        s.SetQuality(1);
        s.PushMask(GSDrawingMatrix(), wide, 0);
        // A count of 6 is the mask's own width within the run from -3 to 8, without the extra ring
        // that smooth sampling adds to an 8-bit mask. Only the count is checked here, not the
        // values.
        EXPECT_EQ(Clip(s, -3, 2, std::vector<std::uint8_t>(12, 255)).count, 6) << type;
    }
    // A 64-bit float mask is applied by its own renderer.
    PIC deep;
    // As in CheckMaskEntries, this part is passed over when a picture of that type cannot be
    // created.
    if (deep.Create(0x800, {4, 4}, 0, 0) == 0) {
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x) {
                double v = 0.5;
                std::memcpy(deep.GetWritableRow(y) + 8 * x, &v, 8);
            }
        GSClipStack d;
        d.PushMask(GSDrawingMatrix(), deep, 0);
        // 255 * 0.5 = 127.5 loses its fraction and gives 127.
        EXPECT_EQ(Clip(d, 0, 0, std::vector<std::uint8_t>(4, 255)).values[1], 127);
    }
}

} // namespace
