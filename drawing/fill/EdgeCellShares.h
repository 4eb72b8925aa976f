#pragma once
// What the boundaries of one polygon edge on the sub-rows of one pixel row add to the cells of
// the row's coverage, packed into one number (see GSPixelRowCoverage for the cells and their
// shares).

#include <cstdint>

namespace gs::kernels {

// The widest spread of cells whose shares are packed into EdgeCellShares, and the largest shift
// (F <= 128) whose shares fit its fields.
constexpr std::int32_t kMostCells = 4;
constexpr std::int32_t kMostShift = 7;
constexpr std::uint64_t kWideShares = ~std::uint64_t{0};

// What the boundaries of one edge on the sub-rows of one pixel row add to the cells, with sign 1:
// first and last are the first and the last boundary, low and high the lowest and the highest
// cell they fall into, and the 12-bit field j of `fields` (bits 12 j .. 12 j + 11) is what cell
// low + j receives, j = 0 .. 4. Every field is at most count x F <= 16 x 128, so that fields
// never carry into each other, also when a running sum over them is taken by multiplying with
// 1 + 2^12 + 2^24 + 2^36 + 2^48. `fields` is kWideShares when the cells spread wider than
// kMostCells or F is too large: then only the bounds are set.
struct EdgeCellShares
{
    std::uint64_t fields = kWideShares;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t low = 0;
    std::int32_t high = 0;
};

// An edge on the sub-rows of one pixel row that may turn at a vertex: on sub-row j < split it
// lies at x0 + j x step0, on the others at x1 + (j - split) x step1 (1 <= split <= count; split
// = count: one piece). The callers see to it that each place is exactly what the additions of the
// edge's slope give.
struct EdgePieces
{
    double x0;
    double step0;
    double x1;
    double step1;
    std::int32_t split;
};

} // namespace gs::kernels
