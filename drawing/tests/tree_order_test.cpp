// Tree order of node arrays: sorting records of siblings and of nodes at different depths, and
// pruning arrays of descendants and empty entries.

#include "drawing/core/GSTreeOrder.h"
#include "foundation/containers/GSTree.h"

#include <gtest/gtest.h>

namespace {

// root -> a -> (c0, c1, c2, c3); c1 -> g.
struct Tree
{
    Tree()
    {
        for (GSRetainingTree* node : {root, a, c0, c1, c2, c3, g})
            node->Retain();
        GSRetainingTree::InsertChild(root, a, -1);
        for (GSRetainingTree* c : {c0, c1, c2, c3})
            GSRetainingTree::InsertChild(a, c, -1);
        GSRetainingTree::InsertChild(c1, g, -1);
    }
    ~Tree()
    {
        for (GSRetainingTree* node : {g, c3, c2, c1, c0, a, root})
            node->Release();
    }
    GSRetainingTree* root = new GSRetainingTree();
    GSRetainingTree* a = new GSRetainingTree();
    GSRetainingTree* c0 = new GSRetainingTree();
    GSRetainingTree* c1 = new GSRetainingTree();
    GSRetainingTree* c2 = new GSRetainingTree();
    GSRetainingTree* c3 = new GSRetainingTree();
    GSRetainingTree* g = new GSRetainingTree();
};

std::vector<GSRetainingTree*> Nodes(const GSDynaArray<_GLASort>& records)
{
    std::vector<GSRetainingTree*> out;
    for (const _GLASort& r : records)
        out.push_back(r.node);
    return out;
}

} // namespace

TEST(TreeOrder, SortsSiblingsAndDepths)
{
    Tree t;
    GSDynaArray<_GLASort> records;
    for (GSRetainingTree* node : {t.c3, t.g, t.c1, t.a, t.c0})
        ASSERT_EQ(records.Append(MakeTreeOrderRecord(node)), 0);
    EXPECT_EQ(records[0].key, 3);
    SortRecordsInTreeOrder(records);
    EXPECT_EQ(Nodes(records), (std::vector<GSRetainingTree*>{t.a, t.c0, t.c1, t.g, t.c3}));
    SortRecords(records, CompareTreeOrderReversed);
    EXPECT_EQ(Nodes(records), (std::vector<GSRetainingTree*>{t.c3, t.g, t.c1, t.c0, t.a}));

    // A shared array is copied before it is sorted.
    GSDynaArray<_GLASort> original;
    ASSERT_EQ(original.Append(MakeTreeOrderRecord(t.c3)), 0);
    ASSERT_EQ(original.Append(MakeTreeOrderRecord(t.c1)), 0);
    GSDynaArray<_GLASort> shared = original;
    SortRecordsInTreeOrder(shared);
    EXPECT_EQ(original[0].node, t.c3);
    EXPECT_EQ(shared[0].node, t.c1);
}

TEST(TreeOrder, PruneRemovesDescendantsAndEmptyEntries)
{
    Tree t;
    for (std::int16_t keepFirst : {0, 1}) {
        SCOPED_TRACE(keepFirst);
        // [A, empty, G] with G A's grandchild: [A].
        GSFixObjectArray array;
        ASSERT_EQ(array.InsertObject(-1, t.a), 0);
        ASSERT_EQ(array.InsertObject(-1, nullptr), 0);
        ASSERT_EQ(array.InsertObject(-1, t.g), 0);
        EXPECT_EQ(PruneTreeNodeArray(array, keepFirst), 1);
        ASSERT_EQ(array.Count(), 1);
        EXPECT_EQ(array[0], t.a);
    }
    // A child before its parent: the child goes unless it is kept as entry 0.
    GSFixObjectArray childFirst;
    ASSERT_EQ(childFirst.InsertObject(-1, t.c1), 0);
    ASSERT_EQ(childFirst.InsertObject(-1, t.a), 0);
    EXPECT_EQ(PruneTreeNodeArray(childFirst, 0), 1);
    ASSERT_EQ(childFirst.Count(), 1);
    EXPECT_EQ(childFirst[0], t.a);

    // An empty entry 0 stays; later empty entries go without changing the answer.
    GSFixObjectArray empties;
    ASSERT_EQ(empties.InsertObject(-1, nullptr), 0);
    ASSERT_EQ(empties.InsertObject(-1, t.c0), 0);
    ASSERT_EQ(empties.InsertObject(-1, nullptr), 0);
    ASSERT_EQ(empties.InsertObject(-1, t.c2), 0);
    EXPECT_EQ(PruneTreeNodeArray(empties, 1), 0);
    ASSERT_EQ(empties.Count(), 3);
    EXPECT_EQ(empties[0], nullptr);
}
