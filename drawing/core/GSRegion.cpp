// Pixel regions as sorted runs: building from paths, union, intersection, difference and the
// enumerator.

#include "drawing/core/GSRegion.h"

#include "drawing/fill/GSFillPolygon.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>

// Compares the span with the last run alone, so spans that meet are joined only when they arrive
// one after the other. With [2, 4] last on the row, x = 5 and count = 3 give end = 7 and the run
// grows to [2, 7]; x = 6 would start a new run.
void GSRegion::AddScannedSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    std::int32_t end = x + count - 1;
    if (m_spans.Count() > 0) {
        GSRegionSpan& last = m_spans[m_spans.Count() - 1];
        // The sum is taken in 64 bits because x1 may be the largest 32-bit value.
        if (last.y == row && static_cast<std::int64_t>(last.x1) + 1 >= x) {
            last.x1 = std::max(last.x1, end);
            return;
        }
    }
    if (m_spans.Append({row, x, end}) != 0)
        m_lostSpan = true;
}

void GSRegion::ScannedSpan(std::int32_t row, std::int32_t x, std::int32_t count, void* region)
{
    // The scan converters call back through a plain function with a context pointer; both builders
    // pass their own region as that pointer.
    static_cast<GSRegion*>(region)->AddScannedSpan(row, x, count);
}

void GSRegion::SetFromPath(const GSDrawingPath<std::int32_t>& path, std::int32_t mode)
{
    m_spans.Truncate(0);
    if (!path.IsEmpty()) {
        GSTRect<float> box = path.GetBounds();
        (void)m_spans.Reserve(static_cast<std::int64_t>(box.height) + 1);
    }
    GSFillPolygon filler(mode);
    filler.SetClipRect(m_bounds);
    (void)filler.FillPathWithCallback(path, &GSRegion::ScannedSpan, this);
}

GSStatus GSRegion::SetFromFloatPath(const GSDrawingPath<float>& path, std::int32_t mode)
{
    m_spans.Truncate(0);
    // Cleared for each build, because the answer below reports any run lost since this point.
    m_lostSpan = false;
    if (!path.IsEmpty()) {
        // One run per row is only a first guess, capped at 1 << 20 so that a very tall path box
        // does not claim storage for all its rows in advance.
        GSTRect<std::int32_t> box = EnclosingIntRect(path.GetBounds());
        (void)m_spans.Reserve(std::min<std::int64_t>(box.height, 1 << 20));
    }
    GSFillPolygonFloat filler(mode);
    filler.SetClipRect(m_bounds);
    GSFillPolygonBase::DrawLineDelegate delegate(&GSRegion::ScannedSpan, this);
    // Memory running out in the scan converter loses spans as surely as a lost run does.
    const GSStatus filled = filler.FillPath(path, &delegate);
    return filled != 0 || m_lostSpan ? 1 : 0;
}

GSStatus GSRegion::Assign(const GSRegion& other)
{
    if (this == &other)
        return 0;
    if (m_spans.Assign(other.m_spans) != 0) {
        m_spans.Truncate(0);
        return 1;
    }
    return 0;
}

// Compares the stored runs, not the bounds. Touching runs count as they are stored: [0, 3] and [4,
// 6] differ from [0, 6] although they hold the same pixels.
std::int16_t GSRegion::IsEqual(const GSRegion& other) const
{
    if (m_spans.Count() != other.m_spans.Count())
        return 0;
    for (std::int64_t i = m_spans.Count() - 1; i >= 0; --i)
        if (!(m_spans[i] == other.m_spans[i]))
            return 0;
    return 1;
}

std::int64_t GSRegion::FirstOfRow(std::int64_t index) const
{
    if (index >= m_spans.Count())
        return index;
    std::int32_t y = m_spans[index].y;
    while (index > 0 && m_spans[index - 1].y == y)
        --index;
    return index;
}

// Joins s with every run of its row that it overlaps or touches. If a row holds [0, 2], [5, 6] and
// [9, 9], inserting [3, 7] widens the first to [0, 7], swallows the second and leaves the third,
// since pixel 8 stays free.
std::int64_t GSRegion::InsertSpan(std::int64_t start, const GSRegionSpan& s)
{
    std::int64_t i;
    if (start < 0) {
        const GSRegionSpan* begin = m_spans.Data();
        const GSRegionSpan* found = std::lower_bound(begin, begin + m_spans.Count(), s,
                                                     [](const GSRegionSpan& a, const GSRegionSpan& b) {
                                                         return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
                                                     });
        i = FirstOfRow(found - begin);
        // lower_bound may land on a later row; back to the first run of s's row when there is one.
        while (i > 0 && m_spans[i - 1].y == s.y)
            --i;
    } else {
        // A given start is taken on trust: runs before it are not looked at, so it must not lie
        // behind a run that s could join.
        i = start;
    }
    const std::int64_t n = m_spans.Count();
    while (i < n && m_spans[i].y < s.y)
        ++i;
    // Passes the runs that leave at least one free pixel before s. A run ending at 2 is passed for
    // s.x0 = 4 but not for 3, where the two touch.
    while (i < m_spans.Count() && m_spans[i].y == s.y && static_cast<std::int64_t>(m_spans[i].x1) + 1 < s.x0)
        ++i;
    if (i >= m_spans.Count() || m_spans[i].y != s.y) {
        (void)m_spans.InsertAt(i, s);
        return i;
    }
    GSRegionSpan& p = m_spans[i];
    if (static_cast<std::int64_t>(s.x1) < static_cast<std::int64_t>(p.x0) - 1) {
        (void)m_spans.InsertAt(i, s);
        return i;
    }
    p.x0 = std::min(p.x0, s.x0);
    p.x1 = std::max(p.x1, s.x1);
    std::int64_t j = i + 1;
    while (j < m_spans.Count() && m_spans[j].y == s.y &&
           static_cast<std::int64_t>(m_spans[j].x0) <= static_cast<std::int64_t>(m_spans[i].x1) + 1) {
        m_spans[i].x1 = std::max(m_spans[i].x1, m_spans[j].x1);
        m_spans.RemoveAt(j);
    }
    return i;
}

void GSRegion::Union(const GSRegion& other)
{
    if (&other == this)
        return;
    (void)m_spans.Reserve(m_spans.Count() + other.m_spans.Count());
    // The first call searches and each later one goes on from the index just returned, which
    // relies on the other region's runs being sorted.
    std::int64_t at = -1;
    for (const GSRegionSpan& span : other.m_spans)
        at = InsertSpan(at, span);
}

// Cuts s out of the runs of its row, walking from start; a negative start means the beginning.
// Taking [3, 5] from [0, 9] leaves [0, 2] and [6, 9].
std::int64_t GSRegion::SubtractSpan(std::int64_t start, const GSRegionSpan& s)
{
    std::int64_t i = std::max<std::int64_t>(start, 0);
    while (i < m_spans.Count() && m_spans[i].y < s.y)
        ++i;
    if (i >= m_spans.Count() || m_spans[i].y != s.y)
        return i;
    while (i < m_spans.Count() && m_spans[i].y == s.y && m_spans[i].x1 < s.x0)
        ++i;
    // The answer stays at the first run that s reached, even if only its left part remains; a
    // later run simply passes it.
    std::int64_t first = i;
    while (i < m_spans.Count() && m_spans[i].y == s.y && m_spans[i].x0 <= s.x1) {
        GSRegionSpan& p = m_spans[i];
        if (p.x0 < s.x0) {
            std::int32_t oldEnd = p.x1;
            p.x1 = s.x0 - 1;
            // The run sticks out on both sides, so its right part becomes a run of its own. The
            // old end was saved because x1 has already been shortened.
            if (oldEnd > s.x1) {
                (void)m_spans.InsertAt(i + 1, GSRegionSpan{s.y, s.x1 + 1, oldEnd});
                return first;
            }
            ++i;
        } else if (p.x1 > s.x1) {
            p.x0 = s.x1 + 1;
            return first;
        } else {
            // The next run moves into index i, so i must not advance.
            m_spans.RemoveAt(i);
        }
    }
    return first;
}

void GSRegion::Subtract(const GSRegion& other)
{
    // Handled apart because the loop below would remove runs from the very array it walks.
    if (&other == this) {
        m_spans.Truncate(0);
        return;
    }
    std::int64_t at = -1;
    for (const GSRegionSpan& span : other.m_spans)
        at = SubtractSpan(at, span);
}

void GSRegion::Intersect(const GSRegion& other)
{
    if (&other == this)
        return;
    if (other.IsEmpty()) {
        m_spans.Truncate(0);
        return;
    }
    // Two cursors move forward together, i over the other region and j over this one; runs before
    // j are finished. For [0, 9] against [2, 3] and [6, 7], the first step keeps [2, 3] and leaves
    // [4, 9] to meet the next run, which yields [6, 7].
    std::int64_t i = 0;
    std::int64_t j = 0;
    const std::int64_t n = other.m_spans.Count();
    while (j < m_spans.Count()) {
        if (i >= n) {
            m_spans.Truncate(j);
            break;
        }
        const GSRegionSpan& r = other.m_spans[i];
        GSRegionSpan& p = m_spans[j];
        if (r.y < p.y) {
            ++i;
            continue;
        }
        if (p.y < r.y) {
            m_spans.RemoveAt(j);
            continue;
        }
        if (r.x1 < p.x0) {
            ++i;
            continue;
        }
        if (p.x1 < r.x0) {
            m_spans.RemoveAt(j);
            continue;
        }
        p.x0 = std::max(p.x0, r.x0);
        if (p.x1 > r.x1) {
            // The part right of r may still meet later runs of the other region, so it goes in
            // behind p as the next run to test. It is built before p is shortened, and p is not
            // used after the insertion.
            GSRegionSpan rest{p.y, r.x1 + 1, p.x1};
            p.x1 = r.x1;
            (void)m_spans.InsertAt(j + 1, rest);
        }
        ++j;
    }
}

// ==== enumerator ======================================================================================

void GSRegionEnumerator::Seek(GSTPoint<std::int32_t> point)
{
    if (!m_region) {
        m_index = 0;
        return;
    }
    // A run starting exactly at x is not smaller than this key, so the search finds it directly. A
    // run that starts earlier and holds x, such as [2, 8] for x = 5, sorts before the key and is
    // checked below.
    const GSRegionSpan key{point.y, point.x, point.x};
    const GSRegionSpan* begin = m_region->m_spans.begin();
    const GSRegionSpan* found = std::lower_bound(begin, m_region->m_spans.end(), key);
    m_index = found - begin;
    if (m_index > 0) {
        const GSRegionSpan& before = m_region->m_spans[m_index - 1];
        // The run before may hold the point.
        if (before.y == point.y && before.x0 <= point.x && before.x1 >= point.x)
            --m_index;
    }
}

bool GSRegionEnumerator::Next()
{
    ++m_index;
    return IsValid();
}

bool GSRegionEnumerator::NextInRow()
{
    if (!IsValid())
        return false;
    std::int32_t row = Current().y;
    // The cursor moves even when the answer is false; it then stands on the first run of the next
    // row, or past the end, and a call of NextRow from there would skip that row.
    ++m_index;
    return IsValid() && Current().y == row;
}

bool GSRegionEnumerator::NextRow()
{
    if (!IsValid())
        return false;
    std::int32_t row = Current().y;
    while (IsValid() && Current().y == row)
        ++m_index;
    return IsValid();
}
