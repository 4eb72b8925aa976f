#pragma once
// Arrays of tree nodes in tree order: the sort record with its two orderings (depth first, a
// parent before its children, siblings in child order; and the reverse), the sort of an array of
// such records, and the pruning of a node array so that it holds no empty entries after the first
// and no node whose ancestor it also holds.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"

#include <cstdint>

class GSRetainingTree;

struct _GLASort
{
    GSRetainingTree* node = nullptr;
    // The node's index among its parent's children when the record was made.
    std::int64_t key = 0;

    bool operator==(const _GLASort& other) const { return node == other.node && key == other.key; }
};

// A record for the node (key: its index in its parent).
_GLASort MakeTreeOrderRecord(GSRetainingTree* node);

// -1, 0 or 1: ascending tree order, and its opposite.
int CompareTreeOrder(const _GLASort& a, const _GLASort& b);
int CompareTreeOrderReversed(const _GLASort& a, const _GLASort& b);

using GSTreeOrderComparison = int (*)(const _GLASort& a, const _GLASort& b);
// Sorts the records in place (the array's storage made its own first).
void SortRecords(GSDynaArray<_GLASort>& records, GSTreeOrderComparison comparison);
void SortRecordsInTreeOrder(GSDynaArray<_GLASort>& records);

// Removes the empty entries after the first and every node that descends from another entry
// (with keepFirst, entry 0 stays whatever it is and its descendants go first). 1 when a node was
// removed.
std::int16_t PruneTreeNodeArray(GSFixObjectArray& array, std::int16_t keepFirst);
