// Column rectangles of table rows from width tables.

#include "ui/list/GSColumnLayout.h"

#include "fonts/system/GSScreenMetrics.h"

#include <cmath>
#include <vector>

namespace {

std::int32_t R(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

bool IsPixelColumn(float value)
{
    return value > 1.0f;
}

} // namespace

// The first column is tested before the last, so the single column of a one-column table follows
// kColumnInsetFirst and ignores kColumnInsetLast.
std::int32_t GetColumnEdgeInset(std::int32_t column, std::int32_t n, std::uint32_t flags)
{
    std::uint32_t bit = kColumnInsetMiddle;
    if (column == 0)
        bit = kColumnInsetFirst;
    else if (column == n - 1)
        bit = kColumnInsetLast;
    return (flags & bit) ? R(2.0f * GetUIScaleFactor()) : 0;
}

// A value of exactly 1 counts as a share. The result goes below zero when the pixel columns are
// wider than the row: 100 less 60 and 70 is -30.
float GetRemainingColumnWidth(float rowWidth, std::span<const float> widths)
{
    float remaining = rowWidth;
    for (float value : widths)
        if (IsPixelColumn(value))
            remaining -= value;
    return remaining;
}

// Row 400, shares {0.5, 0.5}, maximums {100, 0}, no insets: the first column would get 200, so it
// becomes 100 pixels, and the second share is scaled by 1.0 / 0.5 to 1.0, which later yields the
// remaining 300.
bool ApplyMaximumColumnWidths(std::uint32_t flags, float rowWidth, std::span<const std::int32_t> maximums,
                              std::span<float> widths)
{
    const std::int32_t n = std::int32_t(widths.size());
    const float remaining = GetRemainingColumnWidth(rowWidth, widths);
    float allShares = 0.0f, keptShares = 0.0f;
    for (float value : widths)
        if (!IsPixelColumn(value))
            allShares += value;
    bool keptBefore = false, again = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const float value = widths[std::size_t(i)];
        if (IsPixelColumn(value))
            continue;
        const std::int32_t inset = GetColumnEdgeInset(i, n, flags);
        const std::int32_t maximum = std::size_t(i) < maximums.size() ? maximums[std::size_t(i)] : 0;
        if (maximum > 0 && R(value * remaining) > maximum + 2 * inset) {
            widths[std::size_t(i)] = float(maximum + 2 * inset);
            if (keptBefore)
                again = true; // the shares kept so far now cover a different width
        } else {
            keptBefore = true;
            keptShares += value;
        }
    }
    // No share is left when every share column was capped; the test avoids dividing by zero.
    if (keptShares > 0.0f) {
        const float factor = allShares / keptShares;
        for (float& value : widths)
            if (!IsPixelColumn(value))
                value *= factor;
    }
    return again;
}

GSIntRect GetColumnRect(const GSIntRect& rowRect, std::int32_t column, std::span<const float> widths,
                        std::span<const std::int32_t> maximums, float verticalInset, std::uint32_t flags)
{
    const std::int32_t n = std::int32_t(widths.size());
    if (column < 0 || column >= n)
        return GSIntRect{};
    const float scale = GetUIScaleFactor();
    const std::int32_t g = R(scale * verticalInset);
    const std::int32_t top = rowRect.y + g;
    const std::int32_t height = (flags & kColumnInsetVertically) ? rowRect.height - 2 * g : rowRect.height;

    std::vector<float> resolved(widths.begin(), widths.end());
    // Pixel widths describe the content, so both insets are added here and taken off again at the
    // end: 50 with an inset of 2 becomes 54, then 50. This must precede the maximums, because a
    // capped column already includes its insets.
    for (std::int32_t i = 0; i < n; ++i)
        if (IsPixelColumn(resolved[std::size_t(i)]))
            resolved[std::size_t(i)] += float(2 * GetColumnEdgeInset(i, n, flags));
    if (!maximums.empty()) {
        // Every pass turns at least one more share column into a pixel column or ends.
        for (std::int32_t pass = 0;
             pass <= n && ApplyMaximumColumnWidths(flags, float(rowRect.width), maximums, resolved); ++pass) {
        }
    }
    // Measured before the loop, since a share turned into pixels would then look like a pixel
    // column.
    const float remaining = GetRemainingColumnWidth(float(rowRect.width), resolved);
    for (float& value : resolved)
        if (!IsPixelColumn(value))
            value *= remaining;

    // The left edge is rounded from the unrounded sum, so rounding errors do not add up: three
    // equal shares of 100 start at 0, 33 and 67.
    float before = 0.0f;
    for (std::int32_t i = 0; i < column; ++i)
        before += resolved[std::size_t(i)];
    GSIntRect r{rowRect.x + R(before), top, R(resolved[std::size_t(column)]), height};
    const std::int32_t inset = GetColumnEdgeInset(column, n, flags);
    if (inset != 0 && r.width > 0 && r.height > 0) {
        r.x += inset;
        r.width -= 2 * inset;
    }
    return r;
}

// The entry that reaches 1 is included: {0.25, 0.75, 0.5} gives 2, an empty table 0.
std::int32_t CountFractionColumns(std::span<const float> widths)
{
    float sum = 0.0f;
    std::int32_t count = 0;
    for (float value : widths) {
        ++count;
        sum += value;
        if (sum >= 1.0f || std::fabs(sum - 1.0f) <= 0.00001f)
            break;
    }
    return count;
}

// The last counted column is the one kColumnInsetLast applies to, even when the table goes on.
GSIntRect GetColumnRectFromFractions(const GSIntRect& rowRect, std::int32_t column,
                                     std::span<const float> widths, float verticalInset, std::uint32_t flags)
{
    return GetColumnRect(rowRect, column, widths.first(std::size_t(CountFractionColumns(widths))), {},
                         verticalInset, flags);
}
