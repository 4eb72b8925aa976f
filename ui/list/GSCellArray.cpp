// The retaining array of cells.

#include "ui/list/GSCellArray.h"

GSCellArray::~GSCellArray() = default;
