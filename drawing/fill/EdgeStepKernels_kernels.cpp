// The plain sub-row step walk of one polygon edge, the check that lets the walk take its
// positions as multiples of one step, and the choice of the walk's variant.

#include "drawing/fill/EdgeStepKernels_p.h"

#include "platform/system/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace gs::kernels {

std::pair<std::int32_t, std::int32_t> WalkEdgeSteps(double x0, double step, std::int32_t count, double origin,
                                                    std::int32_t sign, std::int32_t shift,
                                                    std::int32_t* deltas)
{
    const std::int32_t fx = 1 << shift;
    const std::int32_t mask = fx - 1;
    auto at = [&](std::int32_t k) {
        return static_cast<std::int32_t>((x0 + static_cast<double>(k) * step) - origin);
    };
    // The boundaries of one edge fall into few cells: each cell's share is summed in registers
    // and written when the next boundary leaves the cell.
    const std::int32_t first = at(0);
    std::int32_t s = first;
    std::int32_t cell = s >> shift;
    std::int32_t right = s & mask;
    std::int32_t inCell = 1;
    for (std::int32_t k = 1; k < count; ++k) {
        s = at(k);
        const std::int32_t c = s >> shift;
        if (c != cell) {
            deltas[cell] += sign * (inCell * fx - right);
            deltas[cell + 1] += sign * right;
            cell = c;
            right = 0;
            inCell = 0;
        }
        right += s & mask;
        ++inCell;
    }
    deltas[cell] += sign * (inCell * fx - right);
    deltas[cell + 1] += sign * right;
    return {first, s};
}

bool ChainCellShares(const EdgePieces* pieces, std::int32_t m, std::int32_t count, double origin,
                     std::int32_t shift, EdgeCellShares* shares)
{
    const std::int32_t fx = 1 << shift;
    const std::int32_t mask = fx - 1;
    bool packed = true;
    for (std::int32_t i = 0; i < m; ++i) {
        const EdgePieces& e = pieces[i];
        auto at = [&](std::int32_t j) {
            const double x = j < e.split ? e.x0 + static_cast<double>(j) * e.step0
                                         : e.x1 + static_cast<double>(j - e.split) * e.step1;
            return static_cast<std::int32_t>(x - origin);
        };
        EdgeCellShares& s = shares[i];
        s = {};
        if (count < 1 || count > 16) {
            packed = false;
            continue;
        }
        s.first = at(0);
        s.last = at(count - 1);
        std::int32_t low = s.first;
        std::int32_t high = s.first;
        for (std::int32_t j = 1; j < count; ++j) {
            low = std::min(low, at(j));
            high = std::max(high, at(j));
        }
        s.low = low >> shift;
        s.high = high >> shift;
        if (s.high - s.low >= kMostCells || shift > kMostShift) {
            packed = false;
            continue;
        }
        std::uint64_t fields = 0;
        for (std::int32_t j = 0; j < count; ++j) {
            const std::int32_t p = at(j);
            const auto o = static_cast<std::uint64_t>(p & mask);
            fields += ((static_cast<std::uint64_t>(fx) - o) + (o << 12)) << (12 * ((p >> shift) - s.low));
        }
        s.fields = fields;
    }
    return packed;
}

bool RowCellShares(const double* x0, const double* steps, std::int32_t m, double k, std::int32_t count,
                   double origin, std::int32_t shift, EdgeCellShares* shares)
{
    bool packed = true;
    for (std::int32_t i = 0; i < m; ++i) {
        const EdgePieces one{x0[i] + k * steps[i], steps[i], 0.0, 0.0, count};
        packed = ChainCellShares(&one, 1, count, origin, shift, &shares[i]) && packed;
    }
    return packed;
}

RowShareWalk GetRowShareWalk()
{
    static const RowShareWalk walk =
        platform::GetCpuFeatures().HasAVX2Kernels() ? &avx2::RowCellShares : &RowCellShares;
    return walk;
}

ChainShareWalk GetChainShareWalk()
{
    static const ChainShareWalk walk =
        platform::GetCpuFeatures().HasAVX2Kernels() ? &avx2::ChainCellShares : &ChainCellShares;
    return walk;
}

EdgeStepWalk GetEdgeStepWalk()
{
    static const EdgeStepWalk walk =
        platform::GetCpuFeatures().HasAVX2Kernels() ? &avx2::WalkEdgeSteps : &WalkEdgeSteps;
    return walk;
}

std::int64_t ExactEdgeReach(double x, double d, double* step)
{
    if (!(x > 0.0) || !std::isfinite(x) || !std::isfinite(d))
        return 0;
    // x is positive: its bits above the fraction are its biased exponent. Binades whose unit is
    // not a normal number are left to the additions.
    const std::uint64_t exponent = std::bit_cast<std::uint64_t>(x) >> 52;
    if (exponent < 54 || exponent > 2045)
        return 0;
    const double lower = std::bit_cast<double>(exponent << 52);
    const double upper = std::bit_cast<double>((exponent + 1) << 52);
    const double unit = std::bit_cast<double>((exponent - 52) << 52);
    // Every sum x + k s + d must stay inside the binade, by a margin far above any rounding.
    const double margin = 2.0 * (std::fabs(d) + unit);
    if (!(x - margin >= lower && x + margin < upper))
        return 0;
    // Both differences are exact while the sums stay in the binade.
    const double s = (x + d) - x;
    // A tie between two multiples of the unit rounds to the even one, which depends on x: the same
    // addition one unit further on must move as far.
    const double next = x + unit;
    if ((next + d) - next != s)
        return 0;
    *step = s;
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    if (s == 0.0)
        return kFar;
    const double room = s > 0.0 ? (upper - margin - x) / s : (x - margin - lower) / -s;
    // One addition less than the room, against the rounding of its quotient.
    return room >= static_cast<double>(kFar) ? kFar
                                             : std::max<std::int64_t>(0, static_cast<std::int64_t>(room) - 1);
}

bool ExactEdgeStep(double x, double d, std::int32_t count, double* step)
{
    return count >= 1 && ExactEdgeReach(x, d, step) >= count;
}

} // namespace gs::kernels
