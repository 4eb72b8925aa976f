#pragma once
// Run-length arrays: a long sequence of values stored as runs of equal values. The base class
// keeps the run lengths and all position arithmetic; the template adds one value per run.
// Positions and lengths are signed 64-bit; the run at index i covers the positions from the sum
// of the lengths before it.

#include "foundation/containers/GSBadIndex.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSRange.h"

#include <cstdint>

class GSGenericRLEArray
{
public:
    // The run lengths with the capacity and growth step rules of GSDynaArray; merge flag clear.
    GSGenericRLEArray(std::int64_t capacity, std::int64_t growthStep);
    virtual ~GSGenericRLEArray();

    // Removes the value of a run (an index equal to the number of values does nothing).
    virtual void RemoveValueAt(std::int64_t run) = 0;
    // Whether two runs carry equal values.
    virtual bool AreValuesEqual(std::int64_t run, std::int64_t otherRun) const = 0;

    // When set, DeleteRange merges runs of equal value that became neighbours.
    void SetMergeFlag(bool merge) { m_merge = merge ? 1 : 0; }
    bool MergeFlag() const { return m_merge != 0; }

    std::int64_t TotalLength() const;
    std::int64_t RunCount() const { return m_runLengths.Count(); }
    // The length of a run; gs::bad_index outside the runs.
    std::int64_t RunLengthAt(std::int64_t run) const { return m_runLengths[run]; }

    // The index of the run holding a position, with the position's offset in it and the run's
    // range. At the total length: the number of runs, offset 0, range (total - 1, 0). Beyond it:
    // -1 and the not-found range (the offset is not written). Negative: gs::bad_index.
    std::int64_t FindRun(std::int64_t position, std::int64_t* offset = nullptr,
                         GSRange* runRange = nullptr) const;
    // The run range FindRun gives for a position.
    GSRange RunRangeAt(std::int64_t position) const;
    // (start, length) of a run; (total length, 1) for an index at or beyond the number of runs.
    GSRange RangeOfRun(std::int64_t run) const;
    // True when both arrays share their run storage, both are empty, or their run lengths match.
    bool HasSameRuns(const GSGenericRLEArray& other) const;

    // Makes a position the start of a run and answers the index of the run that now ends just
    // before it (-1 when none). `split` tells whether a run was cut in two; the caller then
    // inserts the value of the new tail run at the answer + 1. The caller makes room for one more
    // run first (EnsureCapacity), so that the split cannot fail halfway.
    std::int64_t SplitAt(std::int64_t position, bool& split);
    // Joins a run with the next one when their values are equal; true when it did.
    bool MergeWithNext(std::int64_t run);
    // Removes the positions of a range; 0, or 1 when it starts at or beyond the total length.
    // A range that runs past the end throws gs::bad_index after shortening what it reached.
    [[nodiscard]] GSStatus DeleteRange(GSRange range);
    // The range of equal values around a position as far as it reaches into a limit; equal
    // neighbouring runs met on the way are merged for good.
    GSRange LongestRunRange(std::int64_t position, GSRange limit);

protected:
    GSDynaArray<std::int64_t> m_runLengths;
    std::uint16_t m_merge = 0;
};

template <class T> class GSRLEArrayEnumerator;

template <class T> class GSRLEArray : public GSGenericRLEArray
{
public:
    explicit GSRLEArray(std::int64_t capacity = 16, std::int64_t growthStep = -100)
        : GSGenericRLEArray(capacity, growthStep), m_values(capacity, growthStep)
    {
    }

    void RemoveValueAt(std::int64_t run) override { m_values.RemoveRange(run, 1); }
    bool AreValuesEqual(std::int64_t run, std::int64_t otherRun) const override
    {
        return gs::detail::ElementsEqual(m_values[run], m_values[otherRun]);
    }

    // The value at a position, writable (the value storage is made unshared first);
    // gs::bad_index when the position is negative or at or beyond the total length.
    T& ValueAt(std::int64_t position)
    {
        std::int64_t run = FindRun(position);
        if (run < 0 || run >= RunCount())
            throw gs::bad_index();
        return m_values.ElementAt(run);
    }

    // Inserts `count` positions holding a value: a neighbouring run of that value grows,
    // otherwise a new run goes in (splitting the run at the position). 0, or 1 when the position
    // lies beyond the total length, the count is negative or too large, or memory ran out (the
    // array is then left as it was).
    [[nodiscard]] GSStatus Insert(std::int64_t position, const T& value, std::int64_t count)
    {
        std::int64_t offset = 0;
        std::int64_t run = FindRun(position, &offset);
        if (run < 0 || count < 0)
            return 1;
        if (count == 0)
            return 0;
        if (count > INT64_MAX - TotalLength())
            return 1;
        std::int64_t runs = RunCount();
        std::int64_t grown = -1;
        if (offset == 0 && run >= 1 && gs::detail::ElementsEqual(m_values[run - 1], value))
            grown = run - 1;
        else if (run < runs && gs::detail::ElementsEqual(m_values[run], value))
            grown = run;
        // Storage of its own first, with room for up to two more runs, so that lengths and values
        // change together and nothing changes when memory runs out.
        if (MakeRoomForRuns(grown >= 0 ? runs : runs + 2) != 0)
            return 1;
        if (grown >= 0) {
            m_runLengths.ElementAt(grown) += count;
            return 0;
        }
        // Room for two more runs was made above, so that neither SplitAt's insertion nor these can
        // fail and leave lengths and values out of step.
        bool split = false;
        std::int64_t s = SplitAt(position, split);
        if (split)
            (void)m_values.InsertRepeated(s + 1, m_values[s], 1);
        (void)m_values.InsertRepeated(s + 1, value, 1);
        (void)m_runLengths.InsertRepeated(s + 1, count, 1);
        return 0;
    }

    // Replaces the positions of a range by `range.length` positions holding a value. The room the
    // insertion needs is made before the range is deleted: when memory runs out, nothing is lost.
    [[nodiscard]] GSStatus Replace(GSRange range, const T& value)
    {
        if (range.length != 0) {
            if (MakeRoomForRuns(RunCount() + 2) != 0)
                return 1;
            GSStatus status = DeleteRange(range);
            if (status != 0)
                return status;
        }
        return Insert(range.location, value, range.length);
    }

private:
    friend class GSRLEArrayEnumerator<T>;

    template <class E> static bool HasOwnRoom(const GSDynaArray<E>& array, std::int64_t n)
    {
        const auto* block = array.GetBlock();
        return block && block->RetainCount() == 1 && block->Capacity() >= n;
    }

    // Makes the run lengths and the values storage of this array's own with room for `runs` runs.
    // New blocks are made in copies first and taken only when both could be had: a failed
    // allocation leaves both as they were (growing an array in place would empty it).
    GSStatus MakeRoomForRuns(std::int64_t runs)
    {
        const bool lengthsReady = HasOwnRoom(m_runLengths, runs);
        const bool valuesReady = HasOwnRoom(m_values, runs);
        if (lengthsReady && valuesReady)
            return 0;
        GSDynaArray<std::int64_t> lengths(m_runLengths);
        GSDynaArray<T> values(m_values);
        if ((!lengthsReady && lengths.EnsureCapacity(runs, -1, false) != 0) ||
            (!valuesReady && values.EnsureCapacity(runs, -1, false) != 0))
            return 1;
        if (!lengthsReady)
            m_runLengths = lengths;
        if (!valuesReady)
            m_values = values;
        return 0;
    }

    GSDynaArray<T> m_values;
};

// Steps through the runs that overlap a range (clipped to the sequence), yielding for each the
// part of the range inside that run and the run's value.
template <class T> class GSRLEArrayEnumerator
{
public:
    GSRLEArrayEnumerator(const GSRLEArray<T>& array, GSRange range) : m_array(array)
    {
        GSRange clipped = GSRange::Intersection(range, GSRange(0, array.TotalLength()));
        m_position = clipped.location;
        m_remaining = clipped.IsNotFound() ? 0 : clipped.length;
    }

    // Moves to the next run; false when the range is covered.
    bool Next()
    {
        if (m_remaining <= 0)
            return false;
        std::int64_t offset = 0;
        std::int64_t runs = m_array.RunCount();
        std::int64_t run;
        if (m_run >= 0 && runs == m_runCount && m_run < runs && m_array.RunLengthAt(m_run) == m_runLength) {
            run = m_run + 1;
        } else {
            run = m_array.FindRun(m_position, &offset);
            m_runCount = runs;
        }
        m_runLength = m_array.RunLengthAt(run); // gs::bad_index for a run that does not exist
        m_run = run;
        std::int64_t step = m_runLength - offset < m_remaining ? m_runLength - offset : m_remaining;
        m_current = GSRange(m_position, step);
        m_position += step;
        m_remaining -= step;
        return true;
    }

    // The part of the range inside the current run.
    GSRange CurrentRange() const { return m_current; }

    // The value of the current run.
    const T& CurrentValue() const
    {
        std::int64_t run = m_run >= 0 ? m_run : m_array.FindRun(m_current.location);
        return m_array.m_values[run];
    }

private:
    const GSRLEArray<T>& m_array;
    std::int64_t m_position = 0;
    std::int64_t m_remaining = 0;
    GSRange m_current;
    std::int64_t m_run = -1;
    std::int64_t m_runCount = 0;
    std::int64_t m_runLength = 0;
};
