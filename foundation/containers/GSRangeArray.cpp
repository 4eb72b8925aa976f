// Range sets that follow the edits of their text.

#include "foundation/containers/GSRangeArray.h"

namespace {

// Whether two ranges overlap or touch.
bool Meet(const GSRange& a, const GSRange& b)
{
    return !GSRange::Intersection(a, b).IsNotFound();
}

// The number of positions two ranges share (0 when they are apart or only touch).
std::int64_t Overlap(const GSRange& a, const GSRange& b)
{
    GSRange common = GSRange::Intersection(a, b);
    return common.IsNotFound() || common.length < 0 ? 0 : common.length;
}

} // namespace

void GSRangeArray::ShiftForInsertion(GSRange inserted)
{
    std::int64_t p = inserted.location;
    std::int64_t n = inserted.length;
    bool grown = false;
    for (std::int64_t i = 0; i < Count(); ++i) {
        GSRange range = (*this)[i];
        if (!grown && range.ClampedEnd() < p)
            continue;
        if (!grown && range.location <= p) {
            ElementAt(i).length += n;
            grown = true;
        } else if (grown || range.location > p) {
            ElementAt(i).location += n;
        }
    }
}

void GSRangeArray::ShiftForDeletion(GSRange deleted)
{
    std::int64_t deletedEnd = deleted.ClampedEnd();
    std::int64_t i = 0;
    while (i < Count()) {
        GSRange range = (*this)[i];
        std::int64_t k = Overlap(deleted, range);
        if (k == 0) {
            if (range.location < deletedEnd) {
                ++i;
                continue;
            }
            for (; i < Count(); ++i)
                ElementAt(i).location -= deleted.length;
            return;
        }
        range.length -= k;
        if (range.location > deleted.location)
            range.location = deleted.location;
        if (range.length <= 0) {
            RemoveRange(i, 1);
        } else {
            ElementAt(i) = range;
            ++i;
        }
    }
}

GSStatus GSRangeArray::AdjustForEdit(GSRange edited, std::int64_t delta)
{
    if (delta < 0)
        ShiftForDeletion(GSRange(edited.End() + delta, -delta));
    else if (delta > 0)
        ShiftForInsertion(GSRange(edited.End(), delta));

    GSRange stretch(edited.location, edited.length + delta);
    if (stretch.length <= 0)
        return 0;
    for (std::int64_t i = 0; i < Count(); ++i) {
        GSRange range = (*this)[i];
        if (Meet(stretch, range)) {
            ElementAt(i) = GSRange::Union(stretch, range);
            // Ranges further on that the stretch reaches join this one.
            while (i + 1 < Count() && Meet(stretch, (*this)[i + 1])) {
                ElementAt(i) = GSRange::Union((*this)[i], (*this)[i + 1]);
                RemoveRange(i + 1, 1);
            }
            return 0;
        }
        if (range.location > stretch.location)
            return InsertRepeated(i, stretch, 1);
    }
    return Append(stretch);
}

void GSRangeArray::MoveRangeBy(std::int64_t index, std::int64_t delta)
{
    ElementAt(index).location += delta;
}

std::int64_t GSRangeArray::IndexOfRangeAt(std::int64_t position) const
{
    // The last range beginning at or before the position is the only one that can hold it.
    std::int64_t index = CountRangesUpTo(position) - 1;
    if (index >= 0 && position < (*this)[index].ClampedEnd())
        return index;
    return -1;
}

std::int64_t GSRangeArray::CountRangesUpTo(std::int64_t position) const
{
    std::int64_t low = 0;
    std::int64_t high = Count();
    while (low < high) {
        std::int64_t mid = low + (high - low) / 2;
        if ((*this)[mid].location <= position)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

GSStatus GSRangeArray::SubtractRange(GSRange removed)
{
    if (removed.length <= 0)
        return 0;
    std::int64_t removedEnd = removed.ClampedEnd();
    std::int64_t i = 0;
    while (i < Count()) {
        GSRange range = (*this)[i];
        if (range.location >= removedEnd)
            return 0;
        if (Overlap(removed, range) == 0) {
            ++i;
            continue;
        }
        std::int64_t rangeEnd = range.ClampedEnd();
        if (range.location < removed.location && rangeEnd > removedEnd) {
            // Split: the part before the removed range stays, the part after it follows. The part
            // after goes in first, so that a failure leaves the set as it was.
            if (InsertRepeated(i + 1, GSRange(removedEnd, rangeEnd - removedEnd), 1) != 0)
                return 1;
            ElementAt(i).length = removed.location - range.location;
            return 0;
        }
        if (range.location >= removed.location && rangeEnd <= removedEnd) {
            RemoveRange(i, 1);
            continue;
        }
        if (range.location >= removed.location)
            ElementAt(i) = GSRange(removedEnd, rangeEnd - removedEnd);
        else
            ElementAt(i).length = removed.location - range.location;
        ++i;
    }
    return 0;
}
