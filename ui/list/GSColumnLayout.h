#pragma once
// The rectangle of one column of a table row, from a table of column widths: a value above 1 is a
// fixed width in pixels, a value of 1 or less a share of what the pixel columns leave of the row.
// A table of maximums (pixels, 0 or less: none) may cap the share columns; a capped column becomes
// a pixel column and the others share its rest. Columns may be inset from their edges by two
// interface pixels: flag 0x4 the first column, 0x8 the last one, 0x2 the columns between; flag
// 0x1 also takes the vertical inset off the column's bottom.

#include "ui/cell/GSCell.h"

#include <cstdint>
#include <span>

enum : std::uint32_t {
    kColumnInsetVertically = 0x1,
    kColumnInsetMiddle = 0x2,
    kColumnInsetFirst = 0x4,
    kColumnInsetLast = 0x8,
};

// The column's rectangle in the row; empty for a column outside the table. verticalInset is in
// interface pixels (scaled).
GSIntRect GetColumnRect(const GSIntRect& rowRect, std::int32_t column, std::span<const float> widths,
                        std::span<const std::int32_t> maximums, float verticalInset, std::uint32_t flags);
// The same for a table of shares only: the leading entries whose running sum reaches 1 (within
// 0.00001) are the columns, or the whole table when it never does.
GSIntRect GetColumnRectFromFractions(const GSIntRect& rowRect, std::int32_t column,
                                     std::span<const float> widths, float verticalInset, std::uint32_t flags);
// The number of columns that GetColumnRectFromFractions takes from the table.
std::int32_t CountFractionColumns(std::span<const float> widths);
// The row width less the pixel columns.
float GetRemainingColumnWidth(float rowWidth, std::span<const float> widths);
// One pass that turns share columns wider than their maximum into pixel columns and spreads their
// share over the others; true when another pass is needed.
bool ApplyMaximumColumnWidths(std::uint32_t flags, float rowWidth, std::span<const std::int32_t> maximums,
                              std::span<float> widths);
// The edge inset of a column: two interface pixels when its edge flag is set, else 0.
std::int32_t GetColumnEdgeInset(std::int32_t column, std::int32_t n, std::uint32_t flags);
