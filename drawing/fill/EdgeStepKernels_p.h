#pragma once
// The sub-row steps of one polygon edge across a pixel row of an oversampled fill, added to the
// step cells of the row's coverage (GSPixelRowCoverage::StepCells). On sub-row k the edge lies at
// x0 + k x step, and its run boundary is the sub-pixel floor(x0 + k x step - origin) counted from
// the cells' first sub-pixel; a boundary at sub-pixel p = c x F + o (F = 1 << shift) adds
// sign x (F - o) to deltas[c] and sign x o to deltas[c + 1].
//
// The callers guarantee that every x0 + k x step is exact in double (the edge stays in one binade
// and the step is a multiple of its unit, see ExactEdgeStep), at least origin, and less than
// origin + 2^31, so that each variant computes the very same boundaries. A variant may add zero to
// the four cells past the last cell it changes, so the deltas must reach that far.

#include "drawing/fill/EdgeCellShares.h"

#include <cstdint>
#include <utility>

namespace gs::kernels {

// Adds packed shares to the deltas with a sign (deltas[low] .. deltas[low + 4]).
inline void AddCellShares(const EdgeCellShares& shares, std::int32_t sign, std::int32_t* deltas)
{
    std::int32_t* d = deltas + shares.low;
    for (std::int32_t j = 0; j <= kMostCells; ++j)
        d[j] += sign * static_cast<std::int32_t>((shares.fields >> (12 * j)) & 0xFFF);
}

// Adds the boundaries of sub-rows 0 .. count - 1 (count 1 .. 16) and answers the first and the
// last boundary (sub-pixels from the origin).
using EdgeStepWalk = std::pair<std::int32_t, std::int32_t> (*)(double x0, double step, std::int32_t count,
                                                               double origin, std::int32_t sign,
                                                               std::int32_t shift, std::int32_t* deltas);

// The plain reference.
std::pair<std::int32_t, std::int32_t> WalkEdgeSteps(double x0, double step, std::int32_t count, double origin,
                                                    std::int32_t sign, std::int32_t shift,
                                                    std::int32_t* deltas);

namespace avx2 {
std::pair<std::int32_t, std::int32_t> WalkEdgeSteps(double x0, double step, std::int32_t count, double origin,
                                                    std::int32_t sign, std::int32_t shift,
                                                    std::int32_t* deltas);
} // namespace avx2

// The shares of m edges on one pixel row: edge i lies at x0[i] + (k + j) x steps[i] on the row's
// sub-row j < count (each place exact as above). Answers whether every edge's shares are packed
// (none is kWideShares). What ChainCellShares gives for edges of one piece, in a loop of its own:
// the rows of a run without vertices are the fill's most frequent ones.
using RowShareWalk = bool (*)(const double* x0, const double* steps, std::int32_t m, double k,
                              std::int32_t count, double origin, std::int32_t shift, EdgeCellShares* shares);

bool RowCellShares(const double* x0, const double* steps, std::int32_t m, double k, std::int32_t count,
                   double origin, std::int32_t shift, EdgeCellShares* shares);

namespace avx2 {
bool RowCellShares(const double* x0, const double* steps, std::int32_t m, double k, std::int32_t count,
                   double origin, std::int32_t shift, EdgeCellShares* shares);
} // namespace avx2

// The shares of m edges that may turn at a vertex (EdgePieces) on one pixel row of count
// sub-rows; low and high are the lowest and the highest cell of all their boundaries. Answers
// whether every edge's shares are packed.
using ChainShareWalk = bool (*)(const EdgePieces* pieces, std::int32_t m, std::int32_t count, double origin,
                                std::int32_t shift, EdgeCellShares* shares);

bool ChainCellShares(const EdgePieces* pieces, std::int32_t m, std::int32_t count, double origin,
                     std::int32_t shift, EdgeCellShares* shares);

namespace avx2 {
bool ChainCellShares(const EdgePieces* pieces, std::int32_t m, std::int32_t count, double origin,
                     std::int32_t shift, EdgeCellShares* shares);
} // namespace avx2

// The variants for this processor, chosen on the first call.
EdgeStepWalk GetEdgeStepWalk();
RowShareWalk GetRowShareWalk();
ChainShareWalk GetChainShareWalk();

// Whether `count` additions of d to x, one after another in double, give x + k x step exactly
// for every k up to count, and that step. So it is when x and every sum stay well inside one
// binade of positive numbers and d is no tie between two multiples of the binade's unit: then
// each addition rounds d to the same multiple of the unit.
bool ExactEdgeStep(double x, double d, std::int32_t count, double* step);
// How many such additions there can be from x (0: not one), and the step.
std::int64_t ExactEdgeReach(double x, double d, double* step);

} // namespace gs::kernels
