#pragma once
// A set of disjoint ranges in ascending order of location (the stretches of a text that need new
// layout, the words a spell checker marked), kept up to date while the text is edited. Ranges
// that touch are merged when a range is added.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSRange.h"

#include <cstdint>

class GSRangeArray : public GSDynaArray<GSRange>
{
public:
    explicit GSRangeArray(std::int64_t capacity = 0, std::int64_t growthStep = -100)
        : GSDynaArray<GSRange>(capacity, growthStep)
    {
    }

    // The text in `edited` was replaced by text of edited.length + delta positions: the ranges
    // behind the edit move, the ranges it touches follow it, and the new stretch joins the set.
    // 0, or 1 when the new stretch could not be stored (the ranges are left as the move made them).
    [[nodiscard]] GSStatus AdjustForEdit(GSRange edited, std::int64_t delta);
    // The first range holding the insertion point (inside or at its end) grows by the inserted
    // length; every range after it, and every range beginning after the point, moves right.
    void ShiftForInsertion(GSRange inserted);
    // Ranges lose the positions they share with the deleted range (and are removed when nothing
    // is left); the ranges from the first one at or after its end move left by its length.
    void ShiftForDeletion(GSRange deleted);
    // Adds delta to the location of one range (gs::bad_index outside the array).
    void MoveRangeBy(std::int64_t index, std::int64_t delta);
    // The index of the range holding the position (location <= position < end), or -1.
    std::int64_t IndexOfRangeAt(std::int64_t position) const;
    // The number of leading ranges whose location is at or before the position: the index at
    // which a range beginning there would be inserted.
    std::int64_t CountRangesUpTo(std::int64_t position) const;
    // Removes the positions of a range from the ranges it overlaps: ranges inside it go, ranges it
    // cuts at one end are shortened, and a range holding it strictly inside is split in two. 0, or
    // 1 when the part after such a split could not be stored (the set is then unchanged).
    [[nodiscard]] GSStatus SubtractRange(GSRange removed);
    // A range for writing (gs::bad_index outside the array).
    GSRange& GetRange(std::int64_t index) { return ElementAt(index); }
};
