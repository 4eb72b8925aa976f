/*
 * Turns cell sizes into rectangles one cell at a time. PlaceNext is the single stepping routine:
 * it reads the matrix and advances a Cursor, and starts at most one line per call. For the cache,
 * PlaceOne feeds it m_cursor and files the results in the three arrays, while the queries drive
 * PlaceThrough until the line they ask about is closed. Placed cells are not visited again, so a
 * change of width, sizes or cells shows up only after Reset. Measure runs the same steps on a
 * cursor of its own.
 */
#include "ui/list/GSMatrixFlowLayout.h"

#include "geometry/points/GSRectHelpers.h"
#include "ui/list/GSMatrix.h"
#include "ui/list/GSTreeCell.h"

#include <algorithm>

namespace {

GSTRect<long> Wide(const GSIntRect& r)
{
    return GSTRect<long>{r.x, r.y, r.width, r.height};
}

// The stored rectangles were all made by Wide from 32-bit values, so these casts lose nothing.
GSIntRect Narrow(const GSTRect<long>& r)
{
    return GSIntRect{std::int32_t(r.x), std::int32_t(r.y), std::int32_t(r.width), std::int32_t(r.height)};
}

bool IsGroupStart(GSCell* cell)
{
    return cell && (cell->GetOptions() & GSCell::kOptionGroupStart);
}

// The own widths of the cells from the index up to the next group start.
std::int32_t FollowingGroupWidth(GSMatrix* matrix, std::int32_t index)
{
    std::int32_t sum = 0;
    for (std::int32_t i = index; i < matrix->GetCellCount(); ++i) {
        GSCell* cell = matrix->GetCellAt(i);
        if (IsGroupStart(cell))
            break;
        sum += cell ? cell->GetSize().width : 0;
    }
    return sum;
}

// A new line begins at the index, its top moved down by the step.
void BeginLine(GSMatrixFlowLayout::Cursor& c, std::int32_t index, std::int32_t step)
{
    c.currentLineFirst = index;
    c.currentLine = GSIntRect{};
    c.lineTop += step;
    c.lineHeight = 0;
    c.x = c.lineStartX;
    c.newLinePending = false;
    // The very first line is not reported as started, because Reset has already stored its start
    // index 0.
    c.lineStarted = index > 0;
}

} // namespace

GSMatrixFlowLayout::GSMatrixFlowLayout(GSMatrix* matrix) : m_matrix(matrix)
{
    Reset();
}

void GSMatrixFlowLayout::Reset()
{
    m_cursor = Cursor{};
    m_complete = false;
    (void)m_rects.SetCount(0);
    (void)m_lineStarts.SetCount(0);
    (void)m_lineRects.SetCount(0);
    (void)m_lineStarts.Append(0);
    // The width is captured here and used until the next Reset; the constructor comes through here
    // too, so the matrix must already be able to answer it.
    m_availableWidth = m_matrix->GetFlowWidth();
}

GSIntRect GSMatrixFlowLayout::PlaceNext(GSMatrix* matrix, Cursor& c, std::int32_t available)
{
    const std::int32_t i = c.next++;
    GSCell* cell = matrix->GetCellAt(i);
    const GSTSize<std::int32_t> own = cell ? cell->GetSize() : GSTSize<std::int32_t>{0, 0};
    const GSTSize<std::int32_t> spacing = matrix->GetSpacing();
    c.lineStarted = false;
    GSTSize<std::int32_t> size = own;
    const auto wrapIfNeeded = [&] {
        // A cell that does not fit goes to a new line, unless it is the first of its line.
        if (c.x + size.width > available && c.currentLineFirst < i)
            BeginLine(c, i, c.lineHeight + spacing.height);
    };
    if (matrix->GetLayoutKind() == 2) {
        if (c.newLinePending)
            BeginLine(c, i, c.lineHeight);
        else
            c.x += c.previousWidth + spacing.width;
        GSTreeCellInterface* tree = GetTreeCellInterface(cell);
        const GSTSize<std::int32_t> cellSize = matrix->GetCellSize();
        if (tree && tree->IsTreeRow()) {
            c.groupLevel = tree->GetDepth();
            c.groupIndent = tree->GetIndentWidth();
            // After a pending line was begun above, currentLineFirst equals i, which keeps this
            // from starting a second line for the same cell.
            if (c.currentLineFirst < i && !IsEmptyIntRect(c.currentLine))
                BeginLine(c, i, c.lineHeight);
            c.x = 0;
            size = GSTSize<std::int32_t>{available,
                                         own.height != 0 ? own.height : 4 + GSCell::GetUIFontLineHeight()};
            // A group row fills its line alone, so whatever follows must go below it.
            c.newLinePending = true;
        } else {
            const std::int32_t level = tree ? tree->GetDepth() : c.groupLevel + 1;
            if (level <= c.groupLevel) {
                // An item no deeper than the current group closes that group: at depth 1 under
                // group level 2 with indent 16, the level becomes 1 and lines start at 16.
                c.groupLevel = level - 1;
                c.lineStartX = c.groupLevel * c.groupIndent;
                if (c.currentLineFirst < i && !IsEmptyIntRect(c.currentLine))
                    BeginLine(c, i, c.lineHeight);
                // The pending line may have begun with the former lineStartX, so x is raised to
                // the new one.
                c.x = std::max(c.x, c.lineStartX);
            }
            if (cellSize.width != 0) {
                size = cellSize;
                wrapIfNeeded();
            } else {
                size = GSTSize<std::int32_t>{available - c.x, cellSize.height};
                c.newLinePending = true;
            }
        }
        const GSIntRect r{c.x, c.lineTop, size.width, size.height};
        c.currentLine = UnionIntRect(c.currentLine, r);
        // Plain assignment is enough here: a line holds either one group row or items that share
        // the matrix's cell height.
        c.lineHeight = size.height;
        c.previousWidth = size.width;
        return r;
    }
    if (c.newLinePending)
        BeginLine(c, i, c.lineHeight);
    else
        c.x += c.previousWidth;
    // With 100 available, a separator of 8 at x 60 and 40 of cells behind it need 108, so the
    // group moves down. The separator still keeps its index and an empty rectangle on the old
    // line.
    if (IsGroupStart(cell) && available < FollowingGroupWidth(matrix, i + 1) + own.width + c.x) {
        size = GSTSize<std::int32_t>{0, 0}; // the separator vanishes and its group starts the next line
        c.newLinePending = true;
    } else {
        wrapIfNeeded();
    }
    c.lineHeight = std::max(c.lineHeight, size.height);
    const GSIntRect r{c.x, c.lineTop, size.width, size.height};
    c.currentLine = UnionIntRect(c.currentLine, r);
    c.previousWidth = size.width;
    return r;
}

void GSMatrixFlowLayout::PlaceOne()
{
    const std::int32_t count = m_matrix->GetCellCount();
    if (m_complete)
        return;
    // Closing appends the cell count as a final start, so that line k always ends at start k + 1.
    // An empty matrix comes straight here.
    if (m_cursor.next >= count) {
        m_complete = true;
        (void)m_lineStarts.Append(count);
        (void)m_lineRects.Append(Wide(m_cursor.currentLine));
        return;
    }
    // Saved first, because PlaceNext clears currentLine when it begins a new line.
    const GSIntRect previousLine = m_cursor.currentLine;
    const GSIntRect r = PlaceNext(m_matrix, m_cursor, m_availableWidth);
    if (m_cursor.lineStarted) {
        (void)m_lineStarts.Append(m_cursor.next - 1);
        (void)m_lineRects.Append(Wide(previousLine));
    }
    (void)m_rects.Append(Wide(r));
    // The nested call finds no cell left and only closes the last line, so the recursion is one
    // level deep.
    if (m_cursor.next >= count)
        PlaceOne(); // the last line is finished at once
}

void GSMatrixFlowLayout::PlaceThrough(std::int32_t index)
{
    // The last stored start belongs to the open line. With starts 0 and 3, index 1 is settled, but
    // index 4 needs more cells until a start above 4 appears or the end is reached.
    while (!m_complete && m_lineStarts[m_lineStarts.Count() - 1] <= index)
        PlaceOne();
}

GSIntRect GSMatrixFlowLayout::GetRect(std::int32_t index)
{
    if (index < 0 || index >= m_matrix->GetCellCount())
        return GSIntRect{};
    PlaceThrough(index);
    // Cells added to the matrix after completion have no rectangle until Reset and answer empty.
    return index < m_rects.Count() ? Narrow(m_rects[index]) : GSIntRect{};
}

std::int32_t GSMatrixFlowLayout::LineOf(std::int32_t index)
{
    if (index < 0 || index >= m_matrix->GetCellCount())
        return -1;
    PlaceThrough(index);
    for (std::int64_t k = m_lineStarts.Count() - 2; k >= 0; --k) {
        if (m_lineStarts[k] <= index)
            return std::int32_t(k);
    }
    return -1;
}

std::pair<std::int32_t, std::int32_t> GSMatrixFlowLayout::GetLineRange(std::int32_t index)
{
    const std::int32_t k = LineOf(index);
    if (k < 0)
        return {-1, 0};
    return {m_lineStarts[k], m_lineStarts[k + 1] - m_lineStarts[k]};
}

GSIntRect GSMatrixFlowLayout::GetLineRect(std::int32_t index)
{
    const std::int32_t k = LineOf(index);
    return k >= 0 && k < m_lineRects.Count() ? Narrow(m_lineRects[k]) : GSIntRect{};
}

GSIntRect GSMatrixFlowLayout::PlaceAll()
{
    while (!m_complete)
        PlaceOne();
    GSIntRect out{};
    for (std::int64_t i = 0; i < m_rects.Count(); ++i)
        out = UnionIntRect(out, Narrow(m_rects[i]));
    return out;
}

std::int32_t GSMatrixFlowLayout::HitTest(GSTPoint<std::int32_t> p)
{
    const std::int32_t count = m_matrix->GetCellCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const GSIntRect r = GetRect(i);
        // Right and bottom edges are exclusive, so neighbours share no point and vanished
        // separators are never hit.
        if (p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height)
            return i;
        if (!IsEmptyIntRect(r) && r.y > p.y)
            break; // every later cell lies as low or lower
    }
    return -1;
}

std::int32_t GSMatrixFlowLayout::InsertIndexAt(GSTPoint<std::int32_t> p)
{
    (void)PlaceAll();
    const std::int32_t count = m_matrix->GetCellCount();
    for (std::int64_t k = 0; k + 1 < m_lineStarts.Count() && k < m_lineRects.Count(); ++k) {
        const std::int32_t first = m_lineStarts[k], end = m_lineStarts[k + 1];
        const GSIntRect line = Narrow(m_lineRects[k]);
        // Also catches points in the gap between two lines, which the previous line has passed on.
        if (line.y > p.y)
            return first;
        if (end - first == 1 && line.width >= m_availableWidth) {
            // For a row at y 20 of height 10, 24 inserts before it; 25 goes on to the next line's
            // first index, or to the count after the last line.
            if (p.y >= line.y + line.height / 2)
                continue; // a full-width row counts by halves
            return first;
        }
        if (p.y >= line.y + line.height)
            continue;
        if (p.x < line.x)
            return first;
        if (p.x >= line.x + line.width)
            return end;
        for (std::int32_t j = first; j < end; ++j) {
            const GSIntRect r = Narrow(m_rects[j]);
            // The middle of a cell decides: for x 40 and width 20, a point at 49 inserts before it
            // and one at 50 after it.
            if (r.x + r.width / 2 > p.x)
                return j;
        }
        return end;
    }
    return count;
}

GSTSize<std::int32_t> GSMatrixFlowLayout::Measure(GSMatrix* matrix, std::int32_t width)
{
    if (width == 0)
        width = matrix->GetFlowWidth();
    Cursor cursor;
    GSIntRect out{};
    while (cursor.next < matrix->GetCellCount())
        out = UnionIntRect(out, PlaceNext(matrix, cursor, width));
    return GSTSize<std::int32_t>{out.width, out.height};
}
