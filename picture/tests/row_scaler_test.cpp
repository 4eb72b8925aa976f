// Row steppers and scalers: the three modes and their worked examples, and every kernel (point
// sampling, run accumulation, block reduction, bit rows) on every sample layout against a plain
// model of the mapping: destination pixel i takes source pixel floor(i src / dst) and averages the
// run up to floor((i + 1) src / dst), or every r-th pixel and runs of r on a near-integer
// reduction. Spans restarted inside the row (bands, partial repaints) must give the same pixels as
// the whole row.

#include "picture/scaling/GSRowScaler.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- the model -----------------------------------------------------------------------------------

struct Mapping
{
    std::int32_t src;
    std::int32_t dst;
    std::int32_t r; // near-integer reduction factor, 0 for none

    // The source pixel of destination pixel i.
    std::int64_t Index(std::int64_t i) const { return r ? i * r : i * src / dst; }
    // The run of destination pixel i on a reducing axis.
    std::int64_t Run(std::int64_t i) const { return r ? r : Index(i + 1) - Index(i); }
};

Mapping MappingOf(const GSRowStepper& s, std::int32_t src, std::int32_t dst)
{
    return {src, dst, s.ExactFactor() ? 0 : s.ReduceFactor()};
}

// Lengths every kernel is run on: all small pairs, and larger ones of each mode.
std::vector<std::pair<std::int32_t, std::int32_t>> Pairs(std::int32_t upTo)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t s = 1; s <= upTo; ++s)
        for (std::int32_t d = 1; d <= upTo; ++d)
            pairs.emplace_back(s, d);
    for (auto p : {std::pair{1000, 499},
                   {601, 300},
                   {302, 100},
                   {1000, 333},
                   {1000, 500},
                   {4001, 1333},
                   {333, 1000},
                   {97, 1000},
                   {1000, 1000},
                   {50, 400}})
        pairs.push_back(p);
    return pairs;
}

// Span starts checked for a destination length.
std::vector<std::int32_t> Starts(std::int32_t dst)
{
    std::vector<std::int32_t> starts{0};
    for (std::int32_t n : {1, 2, dst / 3, dst / 2 + 1, dst - 1})
        if (n > 0 && n < dst)
            starts.push_back(n);
    return starts;
}

// ---- rows of any layout ---------------------------------------------------------------------------

struct Layout
{
    std::int32_t samples;
    std::int32_t bytes; // 1, 2 or 4
    std::int32_t PixelBytes() const { return samples * bytes; }
    std::string Name() const { return std::to_string(samples) + "x" + std::to_string(bytes * 8); }
};

std::vector<Layout> Layouts()
{
    std::vector<Layout> all;
    for (std::int32_t b : {1, 2, 4})
        for (std::int32_t c = 1; c <= 5; ++c)
            all.push_back({c, b});
    return all;
}

// A row of random samples: 8-bit and 16-bit over their full range, floats in 0..1 (and opaque
// words for point sampling, which never interprets them).
std::vector<std::uint8_t> RandomRow(const Layout& l, std::int64_t pixels, std::mt19937& rng, bool anyWords)
{
    std::vector<std::uint8_t> row(static_cast<std::size_t>(pixels * l.PixelBytes()));
    for (std::size_t i = 0; i < row.size(); i += l.bytes) {
        if (l.bytes == 4 && !anyWords) {
            float v = static_cast<float>(rng() % 100000) / 99999.0f;
            std::memcpy(&row[i], &v, 4);
        } else {
            std::uint32_t v = rng();
            std::memcpy(&row[i], &v, l.bytes);
        }
    }
    return row;
}

double SampleAt(const Layout& l, const std::uint8_t* row, std::int64_t i)
{
    if (l.bytes == 1)
        return row[i];
    if (l.bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
    }
    float v;
    std::memcpy(&v, row + 4 * i, 4);
    return v;
}

// ---- stepper ---------------------------------------------------------------------------------------

struct ModeCase
{
    std::int32_t src, dst;
    std::int32_t exact, reduce;
    std::vector<std::int64_t> firstPixels; // point-sampled source pixels from destination pixel 0
    std::vector<std::int32_t> counts;      // runs (reducing) or aligned repeats (enlarging)
};

TEST(RowStepper, ModesAndWorkedExamples)
{
    const ModeCase cases[] = {
        {8, 3, 0, 0, {0, 2, 5}, {2, 3, 3}},
        {5, 2, 0, 2, {0, 2}, {2, 2}},
        {2, 5, 0, 0, {0, 0, 0, 1, 1}, {3, 2}},
        {4, 4, 1, 0, {0, 1, 2, 3}, {1, 1, 1, 1}},
        {3, 9, 3, 0, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {3, 3, 3}},
        {1000, 500, 0, 2, {0, 2, 4, 6}, {2, 2, 2}},
        {601, 300, 0, 2, {0, 2, 4}, {2, 2, 2}},
        {1000, 333, 0, 3, {0, 3, 6}, {3, 3, 3}},
        {1000, 499, 0, 0, {0, 2, 4}, {2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.src) + " -> " + std::to_string(c.dst));
        GSRowScaler s;
        s.SetupForPixels(c.src, c.dst, 4);
        EXPECT_EQ(s.ExactFactor(), c.exact);
        EXPECT_EQ(s.ReduceFactor(), c.reduce);
        std::vector<std::uint32_t> source(c.src);
        for (std::int32_t i = 0; i < c.src; ++i)
            source[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> out(c.dst);
        auto* row = static_cast<std::uint32_t*>(s.ScaleRow(1, source.data(), out.data(), c.dst, 0, nullptr));
        for (std::size_t i = 0; i < c.firstPixels.size(); ++i)
            EXPECT_EQ(row[i], c.firstPixels[i]) << "pixel " << i;
        GSRowStepper v;
        if (c.dst >= c.src) {
            v.SetupForRepeats(c.src, c.dst);
            EXPECT_EQ(v.Restart(0), 0);
            for (std::int32_t n : c.counts)
                EXPECT_EQ(v.NextRepeatCount(), n);
        } else {
            v.Setup(c.src, c.dst);
            EXPECT_EQ(v.Restart(0), 0);
            for (std::int32_t n : c.counts) {
                std::int32_t peeked = -1;
                EXPECT_EQ(v.PeekRunLength(nullptr), n);
                (void)v.PeekRunLength(&peeked);
                EXPECT_EQ(v.NextRunLength(), n);
                if (c.reduce == 0 && c.exact == 0) {
                    EXPECT_EQ(v.error, peeked);
                }
            }
        }
    }
}

TEST(RowStepper, LongErrorWalkUsesEverySourcePixel)
{
    // 1000 -> 499 has no reduction factor: runs of 2 except at 249 and 498, which take 3.
    GSRowStepper v;
    v.Setup(1000, 499);
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < 499; ++i) {
        const std::int32_t run = v.NextRunLength();
        EXPECT_EQ(run, i == 249 || i == 498 ? 3 : 2) << i;
        total += run;
    }
    EXPECT_EQ(total, 1000);
    // 601 -> 300 has factor 2: the last source pixel is never used.
    v.Setup(601, 300);
    EXPECT_EQ(v.ReduceFactor(), 2);
    EXPECT_EQ(v.Restart(299), 598);
}

TEST(RowStepper, RestartAndRepeats)
{
    GSRowStepper v;
    // Exact factor 3, restarted at destination pixel 4: source pixel 1 with 2 repeats left.
    v.SetupForRepeats(3, 9);
    EXPECT_EQ(v.Restart(4), 1);
    EXPECT_EQ(v.NextRepeatCount(), 2);
    EXPECT_EQ(v.NextRepeatCount(), 3);
    EXPECT_EQ(v.NextRepeatCount(), 3);
    EXPECT_EQ(v.Restart(0), 0);
    EXPECT_EQ(v.firstRepeat, 3);
    // Identity.
    v.Setup(4, 4);
    EXPECT_EQ(v.Restart(3), 3);
    EXPECT_EQ(v.NextRepeatCount(), 1);
    EXPECT_EQ(v.NextRepeatCount(), 1);
    // Without alignment an enlarging walk counts the first pixel one short.
    v.Setup(2, 5);
    EXPECT_EQ(v.NextRepeatCount(), 2);
    EXPECT_EQ(v.NextRepeatCount(), 2);
    v.Setup(2, 5);
    v.AlignForRepeats();
    EXPECT_EQ(v.initialError, -10);
    EXPECT_EQ(v.NextRepeatCount(), 3);
    EXPECT_EQ(v.NextRepeatCount(), 2);
    v.Setup(8, 3);
    EXPECT_EQ(v.Restart(-4), 0);
    EXPECT_EQ(v.error, v.initialError);
    EXPECT_EQ(v.Restart(0), 0);
    EXPECT_EQ(v.error, v.initialError);
    // Copies: CopyForRepeats aligns, a scaler keeps its sample size.
    GSRowScaler h;
    h.SetupForPixels(2, 5, 2);
    GSRowStepper c;
    c.CopyForRepeats(h);
    EXPECT_EQ(c.initialError, h.initialError - h.twoSrc);
    GSRowScaler g;
    g.SetupForPixels(5, 2, 4);
    g = static_cast<const GSRowStepper&>(h);
    EXPECT_EQ(g.bytesPerSample, 4);
    EXPECT_EQ(g.twoDst, 10);
}

// Every destination pixel from any restart: the enlarging axis's repeats follow the floor rule
// from the restarted pixel on, and the reducing axis's runs and the first source pixel match the
// model (n r on a near-integer reduction, so that bands continue a whole pass).
TEST(RowStepper, RestartedAxesFollowTheMapping)
{
    for (auto [src, dst] : Pairs(40)) {
        GSRowStepper v;
        v.SetupForRepeats(src, dst);
        const Mapping m = MappingOf(v, src, dst);
        for (std::int32_t n : Starts(dst)) {
            SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst) + " from " + std::to_string(n));
            const std::int32_t first = v.Restart(n);
            ASSERT_EQ(first, m.Index(n));
            if (dst >= src) {
                // Rows drawn: each source row its repeat count; together they cover n .. dst - 1.
                std::int64_t row = first;
                std::int32_t i = n;
                while (i < dst) {
                    const std::int32_t g = v.NextRepeatCount();
                    for (std::int32_t t = 0; t < g && i < dst; ++t, ++i)
                        ASSERT_EQ(row, m.Index(i)) << "destination " << i;
                    ++row;
                }
            } else {
                std::int64_t row = first;
                for (std::int32_t i = n; i < dst; ++i) {
                    ASSERT_EQ(row, m.Index(i));
                    const std::int32_t w = v.NextRunLength();
                    ASSERT_EQ(w, m.Run(i)) << "destination " << i;
                    row += w;
                }
                ASSERT_LE(row, src);
            }
        }
    }
}

TEST(RowStepper, ReductionFactorSpansContinueAWholePass)
{
    // 302 -> 100 reduces by 3 with 2 left over: destination pixel 50 of a whole pass reads source
    // pixel 150, and so must a band or repaint that starts there.
    GSRowScaler s;
    s.SetupForPixels(302, 100, 1);
    EXPECT_EQ(s.ReduceFactor(), 3);
    EXPECT_EQ(s.Restart(50), 150);
    std::vector<std::uint8_t> source(302);
    for (std::int32_t i = 0; i < 302; ++i)
        source[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> whole(100), band(50);
    (void)s.Restart(0);
    const auto* a =
        static_cast<const std::uint8_t*>(s.ScaleRow(1, source.data(), whole.data(), 100, 0, nullptr));
    const std::int32_t sx = s.Restart(50);
    const auto* b =
        static_cast<const std::uint8_t*>(s.ScaleRow(1, source.data() + sx, band.data(), 50, 0, nullptr));
    EXPECT_EQ(0, std::memcmp(a + 50, b, 50));
}

// ---- point sampling --------------------------------------------------------------------------------

TEST(RowScaler, PointSamplingMatchesTheMappingOnEveryLayout)
{
    std::mt19937 rng(7);
    for (const Layout& l : Layouts()) {
        for (auto [src, dst] : Pairs(l.samples == 1 ? 33 : 17)) {
            GSRowScaler s;
            s.SetupForPixels(src, dst, l.bytes);
            const Mapping m = MappingOf(s, src, dst);
            const auto source = RandomRow(l, src, rng, true);
            const std::int32_t pb = l.PixelBytes();
            for (std::int32_t n : Starts(dst)) {
                SCOPED_TRACE(l.Name() + " " + std::to_string(src) + " -> " + std::to_string(dst) + " from " +
                             std::to_string(n));
                const std::int32_t sx = s.Restart(n);
                ASSERT_EQ(sx, m.Index(n));
                const std::int32_t count = dst - n;
                // The source row ends at the last pixel; the destination holds count pixels exactly.
                std::vector<std::uint8_t> span(source.begin() + static_cast<std::ptrdiff_t>(sx) * pb,
                                               source.end());
                std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * pb, 0xA5);
                const auto* row = static_cast<const std::uint8_t*>(
                    s.ScaleRow(l.samples, span.data(), out.data(), count, 0, nullptr));
                if (src == dst) {
                    EXPECT_EQ(row, span.data());
                }
                for (std::int32_t i = 0; i < count; ++i)
                    ASSERT_EQ(0, std::memcmp(row + static_cast<std::ptrdiff_t>(i) * pb,
                                             source.data() + m.Index(n + i) * pb, pb))
                        << "destination " << n + i;
            }
        }
    }
}

// A source row that ends where readable memory ends: enlarging it reads nothing past its last
// pixel (three- and four-byte pixels, which are copied several at a time), from any span start.
TEST(RowScaler, EnlargingReadsNoFurtherThanTheLastSourcePixel)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(memory);
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    std::mt19937 rng(31);
    for (std::int32_t pb : {3, 4}) {
        const Layout l{pb, 1};
        for (auto [src, dst] : {std::pair{100, 170}, {37, 64}, {9, 17}, {333, 1000}, {64, 65}, {300, 301}}) {
            GSRowScaler s;
            s.SetupForPixels(src, dst, 1);
            const Mapping m = MappingOf(s, src, dst);
            const auto source = RandomRow(l, src, rng, true);
            std::uint8_t* row = bytes + page - source.size();
            std::memcpy(row, source.data(), source.size());
            for (std::int32_t n : Starts(dst)) {
                SCOPED_TRACE(std::to_string(pb) + " bytes " + std::to_string(src) + " -> " +
                             std::to_string(dst) + " from " + std::to_string(n));
                const std::int32_t sx = s.Restart(n);
                const std::int32_t count = dst - n;
                std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * pb);
                const auto* scaled = static_cast<const std::uint8_t*>(s.ScaleRow(
                    pb, row + static_cast<std::ptrdiff_t>(sx) * pb, out.data(), count, 0, nullptr));
                for (std::int32_t i = 0; i < count; ++i)
                    ASSERT_EQ(0, std::memcmp(scaled + static_cast<std::ptrdiff_t>(i) * pb,
                                             source.data() + m.Index(n + i) * pb, pb))
                        << "destination " << n + i;
            }
        }
    }
    munmap(memory, 2 * page);
}

// Rows of tens of thousands of pixels: the fast position stepping of long rows must land on the
// same source pixels as the decision variable, also past where it stops being exact (where the
// walk takes over).
TEST(RowScaler, LongRowsKeepTheirSourcePixels)
{
    std::mt19937 rng(23);
    const Layout l{1, 4};
    for (auto [src, dst] : {std::pair{50001, 40000}, {29999, 45000}, {100003, 60000}, {70001, 99999}}) {
        GSRowScaler s;
        s.SetupForPixels(src, dst, 4);
        const Mapping m = MappingOf(s, src, dst);
        const auto source = RandomRow(l, src, rng, true);
        for (std::int32_t n : {0, 1, dst / 2 + 1, dst - 1}) {
            SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst) + " from " + std::to_string(n));
            const std::int32_t sx = s.Restart(n);
            const std::int32_t count = dst - n;
            std::vector<std::uint32_t> out(count);
            const auto* row = static_cast<const std::uint32_t*>(s.ScaleRow(
                1, source.data() + static_cast<std::size_t>(sx) * 4, out.data(), count, 0, nullptr));
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint32_t expected;
                std::memcpy(&expected, source.data() + m.Index(n + i) * 4, 4);
                ASSERT_EQ(row[i], expected) << "destination " << n + i;
            }
        }
    }
}

TEST(RowScaler, ExactEnlargementWritesOnlyItsCount)
{
    // Factor 3 restarted at 4, 7 pixels: span pixels 0, 0, 1, 1, 1, 2, 2.
    GSRowScaler s;
    s.SetupForPixels(3, 9, 1);
    EXPECT_EQ(s.Restart(4), 1);
    const std::uint8_t span[] = {10, 20, 30};
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(s.ScaleRow(1, span, out, 7, 0, nullptr), out);
    const std::uint8_t expected[] = {10, 10, 20, 20, 20, 30, 30, 0xEE};
    EXPECT_EQ(0, std::memcmp(out, expected, 8));
    // Factor 4, two pixels of 5 samples: nothing beyond them.
    s.SetupForPixels(2, 8, 1);
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::uint8_t five[15];
    std::memset(five, 0xEE, sizeof five);
    (void)s.ScaleRow(5, pixels, five, 2, 0, nullptr);
    const std::uint8_t twice[] = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(five, twice, 15));
}

TEST(RowScaler, DispatchOfOddSampleCounts)
{
    GSRowScaler s;
    s.SetupForPixels(8, 3, 2);
    std::uint8_t row[64] = {};
    std::uint8_t out[64] = {};
    EXPECT_EQ(s.ScaleRow(7, row, out, 3, 0, nullptr), row);
    EXPECT_EQ(s.ScaleRow(-1, row, out, 3, 0, nullptr), row);
    EXPECT_EQ(s.ScaleRow(0, row, out, 3, 0, nullptr), nullptr);
    std::int32_t acc[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    s.AccumulateRow(0, row, acc, 3, 0);
    s.AccumulateRow(6, row, acc, 3, 0);
    s.ReduceBlock(6, row, 3, 1, 64, acc, out);
    for (std::int32_t v : acc)
        EXPECT_EQ(v, 1);
    // A zero destination length draws nothing and a non-reducing scaler averages nothing.
    s.SetupForPixels(8, 0, 1);
    EXPECT_EQ(s.Restart(3), 0);
    s.SetupForPixels(3, 8, 1);
    s.AccumulateRow(1, row, acc, 8, 0);
    s.ReduceBlock(1, row, 8, 1, 64, acc, out);
    for (std::int32_t v : acc)
        EXPECT_EQ(v, 1);
}

// ---- averaging -------------------------------------------------------------------------------------

// The mean the accumulation adds for one run, as the kernels define it: truncated integer means;
// float sums scaled by the single-precision reciprocal (divided, for one sample in the error walk).
double ExpectedIntMean(double sum, std::int64_t n)
{
    return std::floor(sum / static_cast<double>(n));
}

TEST(RowScaler, AccumulationMatchesRunMeansOnEveryLayout)
{
    std::mt19937 rng(11);
    for (const Layout& l : Layouts()) {
        for (auto [src, dst] : Pairs(l.samples == 1 ? 40 : 19)) {
            if (dst >= src)
                continue;
            GSRowScaler s;
            s.SetupForPixels(src, dst, l.bytes);
            const Mapping m = MappingOf(s, src, dst);
            const auto source = RandomRow(l, src, rng, false);
            const std::int32_t C = l.samples;
            for (std::int32_t n : Starts(dst)) {
                SCOPED_TRACE(l.Name() + " " + std::to_string(src) + " -> " + std::to_string(dst) + " from " +
                             std::to_string(n));
                const std::int32_t sx = s.Restart(n);
                const std::int32_t count = dst - n;
                std::vector<std::uint8_t> span(
                    source.begin() + static_cast<std::ptrdiff_t>(sx) * l.PixelBytes(), source.end());
                // Two passes over the same row: every entry holds the sum of two means.
                std::vector<std::int32_t> acc(static_cast<std::size_t>(count) * C, 3);
                std::vector<float> facc(static_cast<std::size_t>(count) * C, 0.5f);
                void* a = l.bytes == 4 ? static_cast<void*>(facc.data()) : static_cast<void*>(acc.data());
                s.AccumulateRow(C, span.data(), a, count, 0);
                s.AccumulateRow(C, span.data(), a, count, 0);
                for (std::int32_t i = 0; i < count; ++i) {
                    const std::int64_t first = m.Index(n + i);
                    const std::int64_t run = m.Run(n + i);
                    for (std::int32_t c = 0; c < C; ++c) {
                        double sum = 0;
                        for (std::int64_t t = 0; t < run; ++t)
                            sum += SampleAt(l, source.data(), (first + t) * C + c);
                        const std::size_t e = static_cast<std::size_t>(i) * C + c;
                        if (l.bytes == 4) {
                            const double mean = sum / static_cast<double>(run);
                            ASSERT_NEAR(facc[e], 0.5 + 2 * mean, 1e-5) << "pixel " << i;
                        } else {
                            ASSERT_EQ(acc[e], 3 + 2 * ExpectedIntMean(sum, run)) << "pixel " << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(RowScaler, AccumulationWorkedExamples)
{
    GSRowScaler s;
    // Factor 3: 10, 20, 31 adds 20.
    s.SetupForPixels(10, 3, 1);
    ASSERT_EQ(s.ReduceFactor(), 3);
    const std::uint8_t three[] = {10, 20, 31, 0, 0, 0, 0, 0, 0};
    std::int32_t acc[3] = {};
    s.AccumulateRow(1, three, acc, 1, 0);
    EXPECT_EQ(acc[0], 20);
    // 8 -> 3, runs 2, 3, 3.
    s.SetupForPixels(8, 3, 1);
    const std::uint8_t eight[] = {0, 255, 100, 100, 101, 7, 8, 9};
    std::int32_t acc3[3] = {};
    s.AccumulateRow(1, eight, acc3, 3, 0);
    EXPECT_EQ(acc3[0], 127);
    EXPECT_EQ(acc3[1], 100);
    EXPECT_EQ(acc3[2], 8);
    // Float, factor 2: 1.0 and 2.0 add 1.5.
    s.SetupForPixels(4, 2, 4);
    const float f[] = {1.0f, 2.0f, 0.0f, 0.0f};
    float facc[2] = {};
    s.AccumulateRow(1, f, facc, 2, 0);
    EXPECT_EQ(facc[0], 1.5f);
}

// The reduced value of one block as the block kernels define it (see GSRowScaler.h): k the
// reduction factor (0 for the error walk), b rows, n the run.
double ExpectedBlockInt(double sum, std::int32_t k, std::int32_t b, std::int64_t n, std::int32_t C)
{
    const auto isum = static_cast<std::int64_t>(sum);
    const auto reciprocalTimes = [&](std::int64_t d) {
        return std::trunc(static_cast<double>(static_cast<float>(sum) * (1.0f / static_cast<float>(d))));
    };
    if (k == 0)
        return C == 1 ? std::trunc(static_cast<double>(static_cast<float>(sum) / static_cast<float>(b * n)))
                      : reciprocalTimes(b * n);
    if (k == 2 && b == 2)
        return static_cast<double>(isum >> 2);
    if (k == 2)
        return reciprocalTimes(2 * b);
    if (k == 3)
        return static_cast<double>(isum / (3 * b));
    return reciprocalTimes(static_cast<std::int64_t>(b) * k);
}

TEST(RowScaler, BlockReductionMatchesBlockMeansOnEveryLayout)
{
    std::mt19937 rng(13);
    for (const Layout& l : Layouts()) {
        for (auto [src, dst] : Pairs(l.samples == 1 ? 36 : 15)) {
            if (dst >= src)
                continue;
            GSRowScaler s;
            s.SetupForPixels(src, dst, l.bytes);
            const Mapping m = MappingOf(s, src, dst);
            const std::int32_t C = l.samples;
            for (std::int32_t b : {1, 2, 3, 5}) {
                // b rows with a stride of one row and a bit (so that rows are not adjacent).
                const std::int64_t stride = static_cast<std::int64_t>(src) * l.PixelBytes() + 8;
                std::vector<std::uint8_t> block(static_cast<std::size_t>(stride * b));
                for (std::int32_t j = 0; j < b; ++j) {
                    const auto row = RandomRow(l, src, rng, false);
                    std::memcpy(block.data() + stride * j, row.data(), row.size());
                }
                for (std::int32_t n : Starts(dst)) {
                    SCOPED_TRACE(l.Name() + " " + std::to_string(src) + " -> " + std::to_string(dst) +
                                 " rows " + std::to_string(b) + " from " + std::to_string(n));
                    const std::int32_t sx = s.Restart(n);
                    const std::int32_t count = dst - n;
                    std::vector<float> scratch(static_cast<std::size_t>(count) * C);
                    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * l.PixelBytes());
                    s.ReduceBlock(C, block.data() + static_cast<std::ptrdiff_t>(sx) * l.PixelBytes(), count,
                                  b, stride, scratch.data(), out.data());
                    for (std::int32_t i = 0; i < count; ++i) {
                        const std::int64_t first = m.Index(n + i);
                        const std::int64_t run = m.Run(n + i);
                        for (std::int32_t c = 0; c < C; ++c) {
                            double sum = 0;
                            for (std::int32_t j = 0; j < b; ++j)
                                for (std::int64_t t = 0; t < run; ++t)
                                    sum += SampleAt(l, block.data() + stride * j, (first + t) * C + c);
                            const double mean = sum / static_cast<double>(run * b);
                            const double got = SampleAt(l, out.data(), static_cast<std::int64_t>(i) * C + c);
                            if (l.bytes == 4) {
                                ASSERT_NEAR(got, mean, 1e-5) << "pixel " << i;
                            } else {
                                ASSERT_EQ(got, ExpectedBlockInt(sum, m.r, b, run, C)) << "pixel " << i;
                                ASSERT_LT(std::fabs(got - mean), 1.0) << "pixel " << i;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Blocks whose sums pass 2^31 (tens of thousands of 16-bit samples) keep their means.
TEST(RowScaler, HugeBlocksDoNotOverflow)
{
    GSRowScaler s;
    s.SetupForPixels(40000, 1, 2);
    ASSERT_EQ(s.ReduceFactor(), 40000);
    const std::vector<std::uint16_t> rows(80000, 65535);
    std::vector<float> scratch(1);
    std::uint16_t out[1] = {};
    s.ReduceBlock(1, rows.data(), 1, 2, 80000, scratch.data(), out);
    EXPECT_EQ(out[0], 65535);
    s.SetupForPixels(120000, 1, 1);
    const std::vector<std::uint8_t> bytes(120000, 255);
    std::int32_t acc[1] = {};
    s.AccumulateRow(1, bytes.data(), acc, 1, 0);
    EXPECT_EQ(acc[0], 255);
}

TEST(RowScaler, BlockReductionWorkedExamples)
{
    GSRowScaler s;
    std::int32_t scratch[16];
    std::uint8_t out[4];
    s.SetupForPixels(4, 2, 1); // k = 2
    const std::uint8_t box[] = {10, 20, 0, 0, 30, 41, 0, 0};
    s.ReduceBlock(1, box, 1, 2, 4, scratch, out);
    EXPECT_EQ(out[0], 25);
    const std::uint8_t hundreds[] = {100, 100, 100, 100, 100, 100};
    s.ReduceBlock(1, hundreds, 1, 3, 2, scratch, out);
    EXPECT_EQ(out[0], 100);
    s.SetupForPixels(6, 2, 1); // k = 3
    const std::uint8_t ninety[] = {90, 90, 90, 90, 90, 90};
    s.ReduceBlock(1, ninety, 1, 2, 3, scratch, out);
    EXPECT_EQ(out[0], 90);
    s.SetupForPixels(3, 1, 2);
    const std::uint16_t nine[] = {500, 1500, 1000, 1000, 1000, 1000, 1200, 800, 1000};
    std::uint16_t out16[1];
    s.ReduceBlock(1, nine, 1, 3, 6, scratch, out16);
    EXPECT_EQ(out16[0], 1000);
    s.SetupForPixels(8, 2, 4); // k = 4
    const float four[] = {1, 2, 3, 4, 0, 0, 0, 0};
    float fout[2];
    s.ReduceBlock(1, four, 1, 1, 32, scratch, fout);
    EXPECT_EQ(fout[0], 2.5f);
    // k = 1, b = 1 onto itself writes nothing (and copies otherwise).
    s.SetupForPixels(3, 2, 1);
    ASSERT_EQ(s.ReduceFactor(), 1);
    std::uint8_t same[] = {7, 8, 9};
    s.ReduceBlock(1, same, 2, 1, 3, scratch, same);
    EXPECT_EQ(same[0], 7);
    EXPECT_EQ(same[1], 8);
}

// ---- bit rows ---------------------------------------------------------------------------------------

bool BitOf(const std::uint8_t* row, std::int64_t position)
{
    return (row[position >> 3] & (0x80 >> (position & 7))) != 0;
}

TEST(RowScaler, BitRowsFollowTheMappingFromEveryBitOffset)
{
    std::mt19937 rng(17);
    for (auto [src, dst] : Pairs(40)) {
        GSRowScaler s;
        s.SetupForPixels(src, dst, 1);
        const Mapping m = MappingOf(s, src, dst);
        std::vector<std::uint8_t> source(static_cast<std::size_t>(src + 7) / 8 + 1);
        for (auto& b : source)
            b = static_cast<std::uint8_t>(rng());
        for (std::int32_t n : Starts(dst)) {
            const std::int32_t sx = s.Restart(n);
            const std::int32_t count = dst - n;
            for (std::int32_t offset = 0; offset < 8; ++offset) {
                SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst) + " from " +
                             std::to_string(n) + " offset " + std::to_string(offset));
                // The span as the caller passes it: the source bits moved to start at `offset`.
                std::vector<std::uint8_t> span(static_cast<std::size_t>(src + 16) / 8 + 2, 0);
                for (std::int64_t p = sx; p < src; ++p)
                    if (BitOf(source.data(), p))
                        span[(p - sx + offset) >> 3] |=
                            static_cast<std::uint8_t>(0x80 >> ((p - sx + offset) & 7));
                // Room for whole expanded words and bytes.
                std::vector<std::uint8_t> out(static_cast<std::size_t>(count) / 8 + 8 + 2 * span.size(),
                                              0x5A);
                std::int32_t bit = -1;
                const auto* row = static_cast<const std::uint8_t*>(
                    s.ScaleRow(0, span.data(), out.data(), count, offset, &bit));
                ASSERT_GE(bit, 0);
                ASSERT_LT(bit, 8);
                for (std::int32_t i = 0; i < count; ++i)
                    ASSERT_EQ(BitOf(row, bit + i), BitOf(source.data(), m.Index(n + i)))
                        << "destination " << n + i;
                // Bit by bit output keeps the bits after the last one.
                if (s.ExactFactor() != 1 && s.ExactFactor() != 2 && s.ExactFactor() != 4 &&
                    s.ExactFactor() != 8) {
                    ASSERT_EQ(row, out.data());
                    for (std::int32_t i = count; i < (count + 7) / 8 * 8; ++i)
                        ASSERT_EQ(BitOf(row, i), ((0x5A >> (7 - i % 8)) & 1) != 0);
                }
            }
        }
    }
}

TEST(RowScaler, BitRowWorkedExamples)
{
    GSRowScaler s;
    std::int32_t bit = -1;
    std::uint8_t src[] = {0xA5, 0x3C, 0x00, 0x00};
    std::uint8_t out[16];
    // Factor 2 from bit 3, first repeat 1: the row begins at bit 7 of dst[0].
    s.SetupForPixels(16, 32, 1);
    (void)s.Restart(1);
    ASSERT_EQ(s.firstRepeat, 1);
    EXPECT_EQ(s.ScaleRow(0, src, out, 8, 3, &bit), out);
    EXPECT_EQ(bit, 7);
    // Factor 8, two bits: two bytes.
    s.SetupForPixels(2, 16, 1);
    std::uint8_t two[] = {0x80};
    EXPECT_EQ(s.ScaleRow(0, two, out, 16, 0, &bit), out);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0x00);
    // Identity hands back the row and its offset.
    s.SetupForPixels(8, 8, 1);
    EXPECT_EQ(s.ScaleRow(0, src, out, 8, 5, &bit), src);
    EXPECT_EQ(bit, 5);
    // 5 -> 2 from bit 0: source bits 0 and 2 into bits 7 and 6; the rest of the byte kept.
    s.SetupForPixels(5, 2, 1);
    std::uint8_t five[] = {0xA0};
    out[0] = 0x15;
    (void)s.ScaleRow(0, five, out, 2, 0, &bit);
    EXPECT_EQ(out[0], 0x80 | 0x40 | 0x15);
    // The doubling table.
    EXPECT_EQ(BitDoublingTable[0x01], 0x0003);
    EXPECT_EQ(BitDoublingTable[0x80], 0xC000);
    EXPECT_EQ(BitDoublingTable[0xA5], 0xCC33);
    EXPECT_EQ(BitDoublingTable[0xFF], 0xFFFF);
}

TEST(RowScaler, BitRowAccumulationGivesGreyMeans)
{
    std::mt19937 rng(19);
    for (auto [src, dst] : Pairs(40)) {
        if (dst >= src)
            continue;
        GSRowScaler s;
        s.SetupForPixels(src, dst, 1);
        const Mapping m = MappingOf(s, src, dst);
        std::vector<std::uint8_t> source(static_cast<std::size_t>(src + 7) / 8 + 1);
        for (auto& b : source)
            b = static_cast<std::uint8_t>(rng());
        for (std::int32_t n : Starts(dst)) {
            SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst) + " from " + std::to_string(n));
            const std::int32_t sx = s.Restart(n);
            const std::int32_t count = dst - n;
            std::vector<std::int32_t> acc(count, 1);
            s.AccumulateRow(0, source.data() + sx / 8, acc.data(), count, sx % 8);
            for (std::int32_t i = 0; i < count; ++i) {
                std::int64_t clear = 0;
                for (std::int64_t t = 0; t < m.Run(n + i); ++t)
                    clear += BitOf(source.data(), m.Index(n + i) + t) ? 0 : 1;
                ASSERT_EQ(acc[i], 1 + clear * 255 / m.Run(n + i)) << "destination " << n + i;
            }
        }
    }
    // A run of four bits 1010 adds 127.
    GSRowScaler s;
    s.SetupForPixels(4, 1, 1);
    const std::uint8_t bits[] = {0xA0};
    std::int32_t acc[1] = {};
    s.AccumulateBitmapRow(bits, acc, 1, 0);
    EXPECT_EQ(acc[0], 127);
}

} // namespace
