// The exact stepping of polygon edges across sub-rows: where the filler takes an edge's place on
// a sub-row as x + k x step instead of k additions, both must be the very same double; and the
// processor's variant of the sub-row step walk adds the same cells as the plain one; and the
// packed shares of a row's edges, also of edges that turn at a vertex inside the row, add up to
// what the walk adds.

#include "drawing/fill/EdgeStepKernels_p.h"

#include "platform/system/CpuFeatures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

namespace {

using gs::kernels::ExactEdgeReach;
using gs::kernels::ExactEdgeStep;

// x + k x step for every k up to `count` additions, against the additions themselves.
void ExpectAdditionsAreMultiples(double x, double d, double step, std::int64_t count)
{
    double added = x;
    for (std::int64_t k = 1; k <= count; ++k) {
        added += d;
        const double multiple = x + static_cast<double>(k) * step;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(added), std::bit_cast<std::uint64_t>(multiple))
            << "x " << x << " d " << d << " after " << k << " additions";
    }
}

TEST(ExactEdgeStep, AdditionsAreMultiplesOfTheStepAsFarAsTheReach)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> place(0.01, 70000.0);
    std::uniform_real_distribution<double> slope(-40.0, 40.0);
    std::int32_t exact = 0;
    for (std::int32_t i = 0; i < 4000; ++i) {
        const double x = place(random);
        // Whole, tiny and random slopes.
        const double d = i % 7 == 0    ? std::round(slope(random))
                         : i % 11 == 0 ? slope(random) * 1e-12
                                       : slope(random);
        double step = 0.0;
        const std::int64_t reach = ExactEdgeReach(x, d, &step);
        if (reach == 0)
            continue;
        ++exact;
        ExpectAdditionsAreMultiples(x, d, step, std::min<std::int64_t>(reach, 3000));
        if (HasFatalFailure())
            return;
        // The reach ends inside the binade: x and its last place have one exponent.
        if (reach < 3000) {
            const double end = x + static_cast<double>(reach) * step;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(x) >> 52, std::bit_cast<std::uint64_t>(end) >> 52);
        }
    }
    EXPECT_GT(exact, 3500);
}

TEST(ExactEdgeStep, TiesBinadeEdgesAndOddValuesAreLeftToTheAdditions)
{
    // 16384 lies in the binade [2^14, 2^15), whose unit is 2^-38.
    const double unit = std::ldexp(1.0, -38);
    struct Case
    {
        const char* what;
        double x;
        double d;
        bool exact;
    };
    const Case cases[] = {
        {"a tie between two multiples of the unit", 20000.0, 1.5 * unit, false},
        {"half a unit", 20000.0, 0.5 * unit, false},
        {"just past a tie", 20000.0, 1.5 * unit + unit / 1024, true},
        {"at the bottom of the binade going down", 16384.0, -0.25, false},
        {"near the top of the binade going up", 32767.9, 0.5, false},
        {"a vertical edge", 20000.0, 0.0, true},
        {"zero", 0.0, 0.5, false},
        {"negative", -20.0, 0.5, false},
        {"not a number", std::nan(""), 0.5, false},
        {"an infinite step", 20.0, INFINITY, false},
    };
    for (const Case& c : cases) {
        double step = 0.0;
        const std::int64_t reach = ExactEdgeReach(c.x, c.d, &step);
        EXPECT_EQ(reach > 0, c.exact) << c.what;
        if (reach > 0) {
            ExpectAdditionsAreMultiples(c.x, c.d, step, std::min<std::int64_t>(reach, 1000));
        }
    }
    // A vertical edge never leaves its place; ExactEdgeStep asks for a count within the reach.
    double step = 1.0;
    EXPECT_TRUE(ExactEdgeStep(20000.0, 0.0, 16, &step));
    EXPECT_EQ(step, 0.0);
    EXPECT_FALSE(ExactEdgeStep(32767.0, 0.5, 16, &step));
    EXPECT_FALSE(ExactEdgeStep(32760.0, 0.5, 16, &step));
    EXPECT_TRUE(ExactEdgeStep(32750.0, 0.5, 16, &step));
}

TEST(EdgeStepWalk, TheProcessorsVariantAddsTheSameCells)
{
    if (!platform::GetCpuFeatures().HasAVX2Kernels())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> place(0.0, 3000.0);
    std::uniform_real_distribution<double> slope(-9.0, 9.0);
    std::int32_t compared = 0;
    for (std::int32_t i = 0; i < 20000; ++i) {
        const std::int32_t shift = i % 3 == 0 ? 2 : i % 3 == 1 ? 4 : 3;
        const std::int32_t count = 1 + static_cast<std::int32_t>(i % 16);
        const std::int32_t sign = i % 2 == 0 ? 1 : -1;
        const double origin = static_cast<double>(static_cast<std::int32_t>(place(random)) & ~15);
        // Slopes from steep to shallow across several cells, some exactly along the sub-pixels.
        const double d =
            i % 5 == 0 ? std::round(slope(random)) * 0.25 : slope(random) * (i % 4 == 0 ? 0.05 : 1.0);
        const double x = origin + 200.0 + place(random);
        double step = 0.0;
        if (!ExactEdgeStep(x, d, count, &step))
            continue;
        std::vector<std::int32_t> plain(1200, 0), fast(1200, 0);
        const auto a = gs::kernels::WalkEdgeSteps(x, step, count, origin, sign, shift, plain.data());
        const auto b = gs::kernels::avx2::WalkEdgeSteps(x, step, count, origin, sign, shift, fast.data());
        ASSERT_EQ(a, b) << "x " << x << " step " << step << " count " << count << " shift " << shift;
        ASSERT_EQ(plain, fast) << "x " << x << " step " << step << " count " << count << " shift " << shift;
        ++compared;
    }
    EXPECT_GT(compared, 15000);
}

TEST(EdgeStepWalk, CellsHoldTheSubPixelsLeftOfEachBoundary)
{
    // Four sub-rows at 4 sub-pixels a pixel: places 5.5, 6.75, 8 and 9.25 from the origin give the
    // boundaries 5, 6, 8, 9 (cells 1, 1, 2, 2). Cell 1 gets 2 x 4 - (1 + 2), cell 2 the offsets
    // 1 + 2 and 2 x 4 - (0 + 1), cell 3 the offsets 0 + 1.
    std::vector<std::int32_t> deltas(6, 0);
    const auto [first, last] = gs::kernels::WalkEdgeSteps(105.5, 1.25, 4, 100.0, 1, 2, deltas.data());
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(deltas, (std::vector<std::int32_t>{0, 5, 3 + 7, 1, 0, 0}));
}

// The packed shares of random edges, both variants, added with their signs, against the plain
// walk; edges that spread over more than four cells are reported as wide with their bounds.
TEST(EdgeStepWalk, PackedSharesAddWhatTheWalkAdds)
{
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> place(300.0, 900.0);
    std::uniform_real_distribution<double> slope(-9.0, 9.0);
    std::int32_t packedEdges = 0;
    std::int32_t wideEdges = 0;
    const bool avx2 = platform::GetCpuFeatures().HasAVX2Kernels();
    for (std::int32_t i = 0; i < 3000; ++i) {
        const std::int32_t factor = i % 3 == 0 ? 4 : i % 3 == 1 ? 16 : 8;
        const std::int32_t shift = factor == 4 ? 2 : factor == 16 ? 4 : 3;
        std::vector<double> x0, steps;
        for (std::int32_t e = 0; e < 1 + i % 6; ++e) {
            const double x = place(random);
            double step = 0.0;
            if (ExactEdgeStep(x, slope(random) * (i % 4 == 0 ? 0.1 : 1.0), 5 * factor, &step)) {
                x0.push_back(x);
                steps.push_back(step);
            }
        }
        const auto m = static_cast<std::int32_t>(x0.size());
        for (std::int32_t r = 0; r < 5; ++r) {
            const double k = r * factor;
            std::vector<gs::kernels::EdgeCellShares> plain(x0.size()), fast(x0.size());
            const bool plainPacked =
                gs::kernels::RowCellShares(x0.data(), steps.data(), m, k, factor, 16.0, shift, plain.data());
            const bool fastPacked =
                !avx2 || gs::kernels::avx2::RowCellShares(x0.data(), steps.data(), m, k, factor, 16.0, shift,
                                                          fast.data());
            if (avx2) {
                ASSERT_EQ(plainPacked, fastPacked) << "case " << i << " row " << r;
            }
            bool allPacked = true;
            for (std::int32_t e = 0; e < m; ++e) {
                const std::int32_t sign = e % 2 == 0 ? 1 : -1;
                std::vector<std::int32_t> walked(1200, 0), added(1200, 0);
                const auto [first, last] = gs::kernels::WalkEdgeSteps(
                    x0[static_cast<std::size_t>(e)] + k * steps[static_cast<std::size_t>(e)],
                    steps[static_cast<std::size_t>(e)], factor, 16.0, sign, shift, walked.data());
                const gs::kernels::EdgeCellShares& s = plain[static_cast<std::size_t>(e)];
                ASSERT_EQ(s.first, first);
                ASSERT_EQ(s.last, last);
                ASSERT_EQ(s.low, std::min(first, last) >> shift);
                ASSERT_EQ(s.high, std::max(first, last) >> shift);
                if (avx2) {
                    const gs::kernels::EdgeCellShares& f = fast[static_cast<std::size_t>(e)];
                    ASSERT_EQ(f.fields, s.fields) << "case " << i << " row " << r << " edge " << e;
                    ASSERT_EQ(f.first, s.first);
                    ASSERT_EQ(f.last, s.last);
                    ASSERT_EQ(f.low, s.low);
                    ASSERT_EQ(f.high, s.high);
                }
                if (s.fields == gs::kernels::kWideShares) {
                    ASSERT_GE(s.high - s.low, gs::kernels::kMostCells);
                    allPacked = false;
                    ++wideEdges;
                    continue;
                }
                gs::kernels::AddCellShares(s, sign, added.data());
                ASSERT_EQ(added, walked) << "case " << i << " row " << r << " edge " << e;
                ++packedEdges;
            }
            EXPECT_EQ(plainPacked, allPacked);
        }
    }
    EXPECT_GT(packedEdges, 10000);
    EXPECT_GT(wideEdges, 1000);
}

// Edges that turn at a vertex inside the row: both variants' shares against the walks of the two
// pieces, and the lowest and highest cell of all boundaries, also where the turn is the edge's
// extreme.
TEST(EdgeStepWalk, SharesOfEdgesThatTurnAreTheWalksOfTheirPieces)
{
    std::mt19937_64 random(33);
    std::uniform_real_distribution<double> place(300.0, 900.0);
    std::uniform_real_distribution<double> slope(-6.0, 6.0);
    const bool avx2 = platform::GetCpuFeatures().HasAVX2Kernels();
    std::int32_t packedEdges = 0;
    for (std::int32_t i = 0; i < 6000; ++i) {
        const std::int32_t factor = i % 2 == 0 ? 4 : 16;
        const std::int32_t shift = factor == 4 ? 2 : 4;
        gs::kernels::EdgePieces e{};
        e.x0 = place(random);
        e.split = 1 + static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(factor));
        double s0 = 0.0, s1 = 0.0;
        const double d0 = slope(random) * (i % 3 == 0 ? 0.1 : 1.0);
        const double d1 = slope(random) * (i % 3 == 0 ? 0.1 : 1.0);
        if (!ExactEdgeStep(e.x0, d0, e.split, &s0))
            continue;
        // The second piece starts near where the first one got to.
        e.x1 = e.x0 + e.split * s0 + (place(random) - 600.0) / 1000.0;
        if (e.split < factor && !ExactEdgeStep(e.x1, d1, factor - e.split, &s1))
            continue;
        e.step0 = s0;
        e.step1 = s1;
        gs::kernels::EdgeCellShares plain, fast;
        const bool plainPacked = gs::kernels::ChainCellShares(&e, 1, factor, 16.0, shift, &plain);
        std::vector<std::int32_t> walked(1200, 0), added(1200, 0);
        std::int32_t low = INT32_MAX, high = INT32_MIN;
        auto walk = [&](double x, double step, std::int32_t count) {
            const auto [first, last] =
                gs::kernels::WalkEdgeSteps(x, step, count, 16.0, 1, shift, walked.data());
            low = std::min({low, first, last});
            high = std::max({high, first, last});
        };
        walk(e.x0, e.step0, e.split);
        if (e.split < factor)
            walk(e.x1, e.step1, factor - e.split);
        ASSERT_EQ(plain.low, low >> shift) << "case " << i;
        ASSERT_EQ(plain.high, high >> shift) << "case " << i;
        ASSERT_EQ(plainPacked, plain.high - plain.low < gs::kernels::kMostCells) << "case " << i;
        if (avx2) {
            ASSERT_EQ(gs::kernels::avx2::ChainCellShares(&e, 1, factor, 16.0, shift, &fast), plainPacked);
            ASSERT_EQ(fast.fields, plain.fields) << "case " << i;
            ASSERT_EQ(fast.low, plain.low) << "case " << i;
            ASSERT_EQ(fast.high, plain.high) << "case " << i;
        }
        if (!plainPacked)
            continue;
        gs::kernels::AddCellShares(plain, 1, added.data());
        ASSERT_EQ(added, walked) << "case " << i;
        ++packedEdges;
    }
    EXPECT_GT(packedEdges, 2000);
}

} // namespace
