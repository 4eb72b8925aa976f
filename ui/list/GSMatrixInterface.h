#pragma once
// Read access to a grid of cells, answered by the window that hosts them (a matrix) to
// QueryInterface("MatrixInterface"): the cells' count, their arrangement in columns and rows, the
// index of a cell and the cell at an index. Cells and rulers use it to find where a cell stands.

#include <cstdint>

class GSCell;

class GSMatrixInterface
{
public:
    virtual ~GSMatrixInterface();
    virtual std::int32_t GetColumnCount() const = 0;
    virtual std::int32_t GetRowCount() const = 0;
    virtual std::int32_t GetCellCount() const = 0;
    // The index of the cell in the grid, -1 when it is not there.
    virtual std::int32_t IndexOfCell(const GSCell* cell) const = 0;
    // The cell at the index; null for an index outside the grid.
    virtual GSCell* GetCellAt(std::int32_t index) const = 0;
    virtual std::int16_t IsDragReorderEnabled() const = 0;
};

// The name a host window answers with its matrix interface.
inline constexpr const char* kMatrixInterfaceName = "MatrixInterface";
