#pragma once
// A set of device pixels stored as horizontal runs: for every row that holds pixels, a sorted
// list of disjoint runs [x0, x1] (inclusive). Regions are built by scan-converting paths and
// combined by union, intersection and difference; clip paths keep their pixels this way, and
// text layers compute the area text flows into with them.
//
// After every operation the runs are sorted by (y, x0) and the runs of one row neither overlap nor
// touch; building from a path may leave touching runs of different subpaths on a row, which union
// merges.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

struct GSRegionSpan
{
    std::int32_t y = 0;
    std::int32_t x0 = 0;
    std::int32_t x1 = 0;

    bool operator==(const GSRegionSpan&) const = default;
    // By y, then x0, then x1.
    bool operator<(const GSRegionSpan& other) const
    {
        if (y != other.y)
            return y < other.y;
        if (x0 != other.x0)
            return x0 < other.x0;
        return x1 < other.x1;
    }
};

class GSRegion
{
public:
    // Empty and unbounded.
    GSRegion() = default;

    // The rectangle that limits building from paths.
    void SetBounds(const GSTRect<std::int32_t>& bounds) { m_bounds = bounds; }
    const GSTRect<std::int32_t>& GetBounds() const { return m_bounds; }

    // Replaces the runs by the pixels of the path (integer scan conversion, fill mode word).
    void SetFromPath(const GSDrawingPath<std::int32_t>& path, std::int32_t mode);
    // The same with the float scan converter (rows sampled at their centres). 0, or 1 when memory
    // ran out for the runs or in the scan: the region then holds only part of the path.
    [[nodiscard]] GSStatus SetFromFloatPath(const GSDrawingPath<float>& path, std::int32_t mode);
    // Copies the other region's runs; the bounds stay. 0, or 1 when memory ran out: the region
    // then holds no runs.
    [[nodiscard]] GSStatus Assign(const GSRegion& other);
    std::int16_t IsEqual(const GSRegion& other) const;

    void Union(const GSRegion& other);
    void Intersect(const GSRegion& other);
    void Subtract(const GSRegion& other);
    // Union or difference with one run; the answer is the start index of the next call with a
    // later run (a negative start searches).
    std::int64_t InsertSpan(std::int64_t start, const GSRegionSpan& span);
    std::int64_t SubtractSpan(std::int64_t start, const GSRegionSpan& span);

    bool IsEmpty() const { return m_spans.Count() == 0; }
    std::int64_t Count() const { return m_spans.Count(); }
    const GSRegionSpan& SpanAt(std::int64_t i) const { return m_spans[i]; }
    void Clear() { m_spans.Truncate(0); }
    // Appends a run behind the others (the caller keeps the order).
    void AppendSpan(const GSRegionSpan& span) { (void)m_spans.Append(span); }

private:
    friend class GSRegionEnumerator;

    // Adds one scanned span, extending the last run when it touches it.
    void AddScannedSpan(std::int32_t row, std::int32_t x, std::int32_t count);
    static void ScannedSpan(std::int32_t row, std::int32_t x, std::int32_t count, void* region);
    std::int64_t FirstOfRow(std::int64_t index) const;

    GSTRect<std::int32_t> m_bounds{-1073741823, -1073741823, 2147483647, 2147483647};
    GSFixArray<GSRegionSpan, 32> m_spans;
    // Set while a build from a path lost a run for want of memory.
    bool m_lostSpan = false;
};

// A cursor over the runs of one region.
class GSRegionEnumerator
{
public:
    explicit GSRegionEnumerator(const GSRegion* region = nullptr) : m_region(region) {}

    // The first run not smaller than (y, x, x), or the run before it when that one is on row y and
    // holds x.
    void Seek(GSTPoint<std::int32_t> point);
    bool Next();
    // The next run when it lies on the same row.
    bool NextInRow();
    // The first run of the next row.
    bool NextRow();

    bool IsValid() const { return m_region && m_index >= 0 && m_index < m_region->Count(); }
    const GSRegionSpan& Current() const { return m_region->SpanAt(m_index); }
    std::int64_t Index() const { return m_index; }

private:
    std::int64_t m_index = 0;
    const GSRegion* m_region;
};
