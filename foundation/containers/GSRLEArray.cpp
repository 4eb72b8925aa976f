// Run-length arrays: run lengths and position arithmetic.

#include "foundation/containers/GSRLEArray.h"

// Keeps the run lengths and turns positions into run indexes by adding up lengths from the front,
// so a lookup costs time in proportion to the runs passed. FindRun does that walk for the
// splitting, deleting and merging code. Deleting and merging also drop the value through
// RemoveValueAt to keep lengths and values in step, while SplitAt changes lengths only and leaves
// the new value to its caller.
GSGenericRLEArray::GSGenericRLEArray(std::int64_t capacity, std::int64_t growthStep)
    : m_runLengths(capacity, growthStep)
{
}

GSGenericRLEArray::~GSGenericRLEArray() = default;

std::int64_t GSGenericRLEArray::TotalLength() const
{
    std::int64_t total = 0;
    for (std::int64_t length : m_runLengths)
        total += length;
    return total;
}

std::int64_t GSGenericRLEArray::FindRun(std::int64_t position, std::int64_t* offset, GSRange* runRange) const
{
    if (position < 0)
        throw gs::bad_index();
    std::int64_t start = 0;
    std::int64_t run = 0;
    for (std::int64_t length : m_runLengths) {
        // With lengths 3, 2, 4, position 4 passes the first run and stops in run 1 with offset 1
        // and range (3, 2); position 9 falls through to the end case as run 3.
        if (position < start + length) {
            if (offset)
                *offset = position - start;
            if (runRange)
                *runRange = GSRange(start, length);
            return run;
        }
        start += length;
        ++run;
    }
    if (position == start) {
        if (offset)
            *offset = 0;
        if (runRange)
            *runRange = GSRange(start - 1, 0);
        return run;
    }
    if (runRange)
        *runRange = GSRange::NotFound();
    return -1;
}

GSRange GSGenericRLEArray::RunRangeAt(std::int64_t position) const
{
    GSRange range;
    FindRun(position, nullptr, &range);
    return range;
}

GSRange GSGenericRLEArray::RangeOfRun(std::int64_t run) const
{
    if (run < 0)
        throw gs::bad_index();
    std::int64_t runs = RunCount();
    std::int64_t start = 0;
    for (std::int64_t i = 0; i < run && i < runs; ++i)
        start += m_runLengths[i];
    if (run >= runs)
        return GSRange(start, 1);
    return GSRange(start, m_runLengths[run]);
}

bool GSGenericRLEArray::HasSameRuns(const GSGenericRLEArray& other) const
{
    return m_runLengths.IsEqual(other.m_runLengths);
}

std::int64_t GSGenericRLEArray::SplitAt(std::int64_t position, bool& split)
{
    split = false;
    std::int64_t offset = 0;
    std::int64_t run = FindRun(position, &offset);
    // The same -1 also answers position 0, so a caller must rule out positions beyond the end
    // beforehand, as Insert does.
    if (run < 0)
        return -1;
    if (run >= RunCount())
        return run - 1; // at the total length
    if (offset == 0)
        return run - 1;
    std::int64_t length = m_runLengths[run];
    // A run of 5 cut at offset 2 keeps 2 here, and a run of 3 follows it.
    m_runLengths.ElementAt(run) = offset;
    // Cannot fail: callers make room for the new run first (Insert, the only one, for two).
    (void)m_runLengths.InsertRepeated(run + 1, length - offset, 1);
    split = true;
    return run;
}

bool GSGenericRLEArray::MergeWithNext(std::int64_t run)
{
    // The bounds are tested before the values are compared, so callers may pass -1 or the last
    // run.
    if (run < 0 || run >= RunCount() - 1 || !AreValuesEqual(run, run + 1))
        return false;
    m_runLengths.ElementAt(run) += m_runLengths[run + 1];
    m_runLengths.RemoveRange(run + 1, 1);
    RemoveValueAt(run + 1);
    return true;
}

GSStatus GSGenericRLEArray::DeleteRange(GSRange range)
{
    std::int64_t offset = 0;
    std::int64_t first = FindRun(range.location, &offset);
    if (first < 0 || first >= RunCount())
        return 1;
    std::int64_t remaining = range.length;
    std::int64_t run = first;
    bool removedRun = false;
    while (remaining > 0) {
        if (run >= RunCount())
            throw gs::bad_index();
        std::int64_t length = m_runLengths[run];
        std::int64_t take = length - offset < remaining ? length - offset : remaining;
        // Only a run entered at its start can go whole; the next run then slides into the same
        // index, so `run` stays. Deleting (2, 5) from lengths 3, 4, 2 trims the first to 2,
        // removes the second and leaves 2, 2.
        if (take == length) {
            m_runLengths.RemoveRange(run, 1);
            RemoveValueAt(run);
            removedRun = true;
        } else {
            m_runLengths.ElementAt(run) = length - take;
            ++run;
        }
        remaining -= take;
        offset = 0;
    }
    if (m_merge && removedRun)
        MergeWithNext(first - 1);
    return 0;
}

GSRange GSGenericRLEArray::LongestRunRange(std::int64_t position, GSRange limit)
{
    GSRange runRange;
    std::int64_t run = FindRun(position, nullptr, &runRange);
    // A merge shifts indexes and widens the range, hence the new search each time. Lengths 2, 3, 4
    // with values a, a, b, position 3 and limit (1, 8) become 5, 4, and the answer is (1, 4). The
    // merge flag plays no part here.
    while (limit.location < runRange.location && run > 0 && MergeWithNext(run - 1))
        run = FindRun(position, nullptr, &runRange);
    while (runRange.ClampedEnd() < limit.ClampedEnd() && MergeWithNext(run))
        run = FindRun(position, nullptr, &runRange);
    return GSRange::Intersection(limit, runRange);
}
