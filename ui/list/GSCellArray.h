#pragma once
// The retaining array of cells that matrices and growing cell handlers keep their cells in; it
// grows by 100 percent.

#include "foundation/containers/ObjectArray.h"
#include "ui/cell/GSCell.h"

#include <cstdint>

class GSCellArray : public ObjectArray
{
public:
    explicit GSCellArray(std::int64_t capacity = 0) : ObjectArray(capacity, -100) {}
    GSCellArray(const GSCellArray& other) = default;
    ~GSCellArray() override;

    // The cell at an index; null outside the array.
    GSCell* CellAt(std::int64_t index) const { return static_cast<GSCell*>(ObjectAt(index)); }
};
