/*
 * Orders tree nodes and thins out node arrays. A record pairs a node with its index among its
 * siblings; the comparisons use these indexes for nodes of one parent and ask the tree otherwise.
 * Sorting takes either comparison, so one routine serves both directions. Pruning works on plain
 * node arrays, needs no sorting first and leaves the remaining entries in their order.
 */
#include "drawing/core/GSTreeOrder.h"

#include "foundation/containers/GSTree.h"

#include <algorithm>

namespace {

GSRetainingTree* NodeAt(const GSFixObjectArray& array, std::int64_t i)
{
    return static_cast<GSRetainingTree*>(array[i]);
}

// The key difference as a signed 32-bit value.
int KeyDifference(std::int64_t a, std::int64_t b)
{
    // Only the low 32 bits count, so the sign holds for indexes less than 2^31 apart.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a - b)));
}

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

_GLASort MakeTreeOrderRecord(GSRetainingTree* node)
{
    return {node, node ? node->IndexInParent() : 0};
}

int CompareTreeOrder(const _GLASort& a, const _GLASort& b)
{
    // Equal nodes must give 0 here, since the last line answers only -1 or 1 and std::sort needs a
    // strict order.
    if (a.node == b.node)
        return 0;
    if (a.node && b.node && a.node->Parent() == b.node->Parent())
        return Sign(KeyDifference(a.key, b.key));
    return GSRetainingTree::IsBefore(a.node, b.node) ? -1 : 1;
}

int CompareTreeOrderReversed(const _GLASort& a, const _GLASort& b)
{
    if (a.node == b.node)
        return 0;
    if (a.node && b.node && a.node->Parent() == b.node->Parent())
        return Sign(KeyDifference(b.key, a.key));
    return GSRetainingTree::IsBefore(a.node, b.node) ? 1 : -1;
}

void SortRecords(GSDynaArray<_GLASort>& records, GSTreeOrderComparison comparison)
{
    _GLASort* elements = records.GetWritableElements();
    if (!elements)
        return;
    std::sort(elements, elements + records.Count(),
              [comparison](const _GLASort& a, const _GLASort& b) { return comparison(a, b) < 0; });
}

void SortRecordsInTreeOrder(GSDynaArray<_GLASort>& records)
{
    SortRecords(records, CompareTreeOrder);
}

std::int16_t PruneTreeNodeArray(GSFixObjectArray& array, std::int16_t keepFirst)
{
    if (array.Count() < 1)
        return 0;
    // Going backwards, a removal shifts only entries already visited.
    for (std::int64_t i = array.Count() - 1; i >= 1; --i)
        if (!array[i])
            array.RemoveObjectAt(i);
    bool removed = false;
    GSRetainingTree* first = NodeAt(array, 0);
    if (keepFirst && first) {
        for (std::int64_t i = array.Count() - 1; i >= 1; --i) {
            if (NodeAt(array, i)->IsDescendantOf(first)) {
                array.RemoveObjectAt(i);
                removed = true;
            }
        }
    }
    // With keepFirst, entry 0 stays even when its own ancestor is in the array.
    const std::int64_t lowest = keepFirst ? 1 : 0;
    for (std::int64_t i = array.Count() - 1; i >= lowest; --i) {
        GSRetainingTree* node = NodeAt(array, i);
        if (!node)
            continue;
        for (std::int64_t j = array.Count() - 1; j >= 0; --j) {
            GSRetainingTree* other = NodeAt(array, j);
            if (j != i && other && node->IsDescendantOf(other)) {
                // Descendants of the removed node are still caught, because they descend from the
                // same remaining ancestor.
                array.RemoveObjectAt(i);
                removed = true;
                break;
            }
        }
    }
    // Dropped empty entries do not count as a removal.
    return removed ? 1 : 0;
}
