// Trees: structure and references of the retaining tree, change notifications, queries, index
// paths, walkers, the archive form with its checks on damaged input, and the plain tree.

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSTree.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// A named node, so that structures can be compared after a round trip.
class NamedNode : public GSRetainingTree
{
    // Supplies the s_runtimeClass member that the round trip test hands to IsKindOfClass before it
    // casts a read object to NamedNode.
    GS_DECLARE_RUNTIME_CLASS(NamedNode)

public:
    explicit NamedNode(std::string name = "") : name(std::move(name)) {}

    // Writes two fields, the children under tag 0 and the name under tag 1. Read must keep the
    // same numbers, and the derived class replaces the whole archive form of the base, so it has
    // to call WriteChildren itself.
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        // A status of 0 means success, so the || chain runs the calls strictly from left to right
        // and stops at the first failure. The conditional then reduces whatever code came back to
        // 1 or 0.
        return writer.BeginObject(0x100) || writer.BeginTag(0) || WriteChildren(file) || writer.EndTag() ||
                       writer.BeginTag(1) || GSString(name.c_str()).Write(*file) || writer.EndTag() ||
                       writer.EndObject()
                   ? 1
                   : 0;
    }
    // Fills an existing node: the name is replaced, while children from tag 0 are appended behind
    // those already there. Fields are handled by tag as they arrive, and a node without tag 1
    // keeps its old name.
    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSTagReader reader(file);
        if (reader.BeginObject(0x100) != 0)
            return 1;
        // The callback has to consume exactly the field it is called for, either by reading it or
        // through SkipTag. A nonzero result from it is a failure and becomes the status of the
        // whole read.
        GSStatus status = reader.ReadFields([&](std::int32_t tag) {
            if (tag == 0)
                return ReadChildren(file);
            if (tag != 1)
                return reader.SkipTag();
            GSString text;
            GSStatus result = text.Read(*file);
            // CString() is checked for null because constructing a std::string from a null pointer
            // is undefined. The name is assigned before the status is returned, so a failed read
            // can still change it.
            name = text.CString() ? text.CString() : "";
            return result;
        });
        return status != 0 ? 1 : 0;
    }

    std::string name;
};
GS_IMPLEMENT_RUNTIME_CLASS(NamedNode, GSRetainingTree)

// A node whose archive lists extra object references as its children: used to build archives in
// which a child is referenced twice, is its own parent or is an object of another kind.
class ForgedNode : public GSRetainingTree
{
    // Only Write is overridden. Reading goes through the inherited code, so the checks of
    // GSRetainingTree itself are what the forged archives meet.
    GS_DECLARE_RUNTIME_CLASS(ForgedNode)

public:
    // Plain pointers that take no reference. The test has to keep the objects alive until writing
    // is done, and a node can list itself here without forming a reference cycle.
    std::vector<GSObject*> forgedChildren;

    // Produces the layout of a regular child list, tag 0 with a count followed by the objects, but
    // takes the entries from forgedChildren. The nodes are never linked, so lists that InsertChild
    // would not build can still be written.
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        GSTagWriter writer(file);
        if (writer.BeginObject(0x100) || writer.BeginTag(0) ||
            file->WriteCount(static_cast<std::int64_t>(forgedChildren.size())))
            return 1;
        for (GSObject* child : forgedChildren)
            if (file->WriteObject(child))
                return 1;
        return writer.EndTag() || writer.EndObject() ? 1 : 0;
    }
};
GS_IMPLEMENT_RUNTIME_CLASS(ForgedNode, GSRetainingTree)

std::string Names(GSRetainingTree* parent)
{
    std::string text;
    // The static_cast is unchecked, so every child has to be a NamedNode. The result joins the
    // names without separators, which is why the tests use names of one letter or digit.
    for (GSRetainingTree* child = parent->FirstChild(); child; child = child->NextSibling())
        text += static_cast<NamedNode*>(child)->name;
    return text;
}

// The structure below a node as text: name(children...).
std::string Shape(GSRetainingTree* node)
{
    std::string text = static_cast<NamedNode*>(node)->name;
    // A leaf gives only its name, without empty brackets. For a root R with children A and B,
    // where A holds 1 and 2, the recursion yields R(A(12)B).
    if (node->FirstChild()) {
        text += "(";
        for (GSRetainingTree* child = node->FirstChild(); child; child = child->NextSibling())
            text += Shape(child);
        text += ")";
    }
    return text;
}

// Appends a new node and returns a borrowed pointer. The reference taken by the parent is the only
// one, so the node is destroyed when it is removed, and the pointer must not be used after that.
NamedNode* Add(GSRetainingTree* parent, const char* name)
{
    auto* node = new NamedNode(name);
    GSRetainingTree::InsertChild(parent, node, -1);
    return node;
}

// The sibling links agree in both directions and with the parent's first and last child.
void ExpectConsistent(GSRetainingTree* parent)
{
    // Starts as null, so the first child must have no previous sibling. With no children the loop
    // is skipped and the final check demands that LastChild() is null as well.
    GSRetainingTree* previous = nullptr;
    for (GSRetainingTree* child = parent->FirstChild(); child; child = child->NextSibling()) {
        EXPECT_EQ(child->Parent(), parent);
        EXPECT_EQ(child->PreviousSibling(), previous);
        previous = child;
    }
    EXPECT_EQ(parent->LastChild(), previous);
}

TEST(RetainingTreeStructure, InsertChildPlacesByIndex)
{
    struct Case
    {
        std::int32_t index;
        const char* expected;
        bool inserted;
    };
    // With two children the valid positions are 0 to 2, where 2 equals the count and appends. A
    // negative index also appends, whatever its size, while 3 lies past the end and leaves the
    // tree unchanged.
    for (const Case& c : {Case{0, "XAB", true}, Case{1, "AXB", true}, Case{2, "ABX", true},
                          Case{-1, "ABX", true}, Case{-7, "ABX", true}, Case{3, "AB", false}}) {
        SCOPED_TRACE(c.index);
        Held<NamedNode> root(new NamedNode("R"));
        Add(root.get(), "A");
        Add(root.get(), "B");
        Held<NamedNode> x(new NamedNode("X"));
        GSRetainingTree::InsertChild(root.get(), x.get(), c.index);
        EXPECT_EQ(Names(root.get()), c.expected);
        // One reference belongs to x and a second to the tree. After the refused insertion the
        // count must still be 1, or the node would leak.
        EXPECT_EQ(x->RetainCount(), c.inserted ? 2 : 1);
        EXPECT_EQ(x->Parent(), c.inserted ? root.get() : nullptr);
        ExpectConsistent(root.get());
    }
}

TEST(RetainingTreeStructure, InsertIntoEmptyParentAndNullChild)
{
    Held<NamedNode> root(new NamedNode("R"));
    // A null child is ignored: the call returns and the parent stays empty.
    GSRetainingTree::InsertChild(root.get(), nullptr, 0);
    EXPECT_EQ(root->FirstChild(), nullptr);
    Held<NamedNode> x(new NamedNode("X"));
    GSRetainingTree::InsertChild(root.get(), x.get(), -1);
    EXPECT_EQ(root->FirstChild(), x.get());
    EXPECT_EQ(root->LastChild(), x.get());
}

// Linking adds one reference and unlinking gives it back, so the count goes 1, 2, 1. The Held
// object keeps the node alive after removal, which makes its cleared links readable.
TEST(RetainingTreeStructure, ReferencesFollowInsertionAndRemoval)
{
    Held<NamedNode> root(new NamedNode("R"));
    Held<NamedNode> child(new NamedNode("C"));
    EXPECT_EQ(child->RetainCount(), 1);
    GSRetainingTree::InsertChild(root.get(), child.get(), 0);
    EXPECT_EQ(child->RetainCount(), 2);
    GSRetainingTree::RemoveFromParent(child.get());
    EXPECT_EQ(child->RetainCount(), 1);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->NextSibling(), nullptr);
}

TEST(RetainingTreeStructure, RemovalKeepsFirstAndLastChild)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* only = Add(root.get(), "A");
    GSRetainingTree::RemoveFromParent(only); // destroys it
    EXPECT_EQ(root->FirstChild(), nullptr);
    EXPECT_EQ(root->LastChild(), nullptr);

    Add(root.get(), "A");
    NamedNode* b = Add(root.get(), "B");
    NamedNode* c = Add(root.get(), "C");
    EXPECT_EQ(root->LastChild(), c);
    // Removing the last child has to move the parent's last child link back to B. Otherwise the D
    // appended next would be attached behind a destroyed node.
    GSRetainingTree::RemoveFromParent(c);
    EXPECT_EQ(root->LastChild(), b);
    Add(root.get(), "D");
    EXPECT_EQ(Names(root.get()), "ABD");
    ExpectConsistent(root.get());

    // RemoveChildAt reports 1 when a child was removed and 0 when the index names none. After A is
    // gone two children remain, so index 5 changes nothing.
    EXPECT_EQ(root->RemoveChildAt(0), 1);
    EXPECT_EQ(root->RemoveChildAt(5), 0);
    EXPECT_EQ(Names(root.get()), "BD");
    ExpectConsistent(root.get());
}

TEST(RetainingTreeStructure, DestroyingAParentReleasesTheSubtree)
{
    auto* root = new NamedNode("R");
    // The reference is taken by hand rather than through Held so that the test decides when the
    // root goes away. A new node starts without a reference, hence the Release below is the one
    // that destroys it.
    root->Retain();
    NamedNode* a = Add(root, "A");
    Add(a, "A1");
    Held<NamedNode> kept(new NamedNode("K"));
    // K now has two references, one from the test and one from A. Destroying A drops only the
    // second.
    GSRetainingTree::InsertChild(a, kept.get(), -1);
    root->Release();
    // The node someone else holds survives, unlinked.
    EXPECT_EQ(kept->RetainCount(), 1);
    EXPECT_EQ(kept->Parent(), nullptr);
}

TEST(RetainingTreeStructure, InsertBeforeAndAfter)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* a = Add(root.get(), "A");
    NamedNode* b = Add(root.get(), "B");
    // The new node comes first and the existing sibling second. The list grows from AB to XAB,
    // then XABY, then XAZBY, covering a new first child, a new last child and an insertion in the
    // middle.
    GSRetainingTree::InsertBefore(new NamedNode("X"), a);
    GSRetainingTree::InsertAfter(new NamedNode("Y"), b);
    GSRetainingTree::InsertBefore(new NamedNode("Z"), b);
    EXPECT_EQ(Names(root.get()), "XAZBY");
    ExpectConsistent(root.get());
}

TEST(RetainingTreeStructure, MovingChildren)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* a = Add(root.get(), "A");
    Add(root.get(), "B");
    Add(a, "1");
    Add(a, "2");
    Add(a, "3");

    // The children land directly behind their former parent and keep their order, so AB turns into
    // A123B and A stays in place as a leaf.
    a->MoveChildrenToParent();
    EXPECT_EQ(Names(root.get()), "A123B");
    ExpectConsistent(root.get());

    Held<NamedNode> target(new NamedNode("T"));
    Add(target.get(), "0");
    a->MoveChildrenTo(target.get()); // nothing to move
    // The moved nodes are appended behind the child 0 that the target already has. The target's
    // list now keeps A alive, although root no longer has it.
    root->MoveChildrenTo(target.get());
    EXPECT_EQ(Names(target.get()), "0A123B");
    EXPECT_EQ(root->FirstChild(), nullptr);
    ExpectConsistent(target.get());
}

TEST(RetainingTreeStructure, DissolveKeepsOrder)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* a = Add(root.get(), "A");
    Add(root.get(), "B");
    Add(a, "1");
    Add(a, "2");
    // The children take the place of the dissolved node, so AB becomes 12B. The child list held
    // the only reference to A, so the pointer a must not be used after this call.
    a->Dissolve();
    EXPECT_EQ(Names(root.get()), "12B");
    ExpectConsistent(root.get());
}

TEST(RetainingTreeStructure, HandOverChildList)
{
    Held<NamedNode> from(new NamedNode("F"));
    Held<NamedNode> to(new NamedNode("T"));
    NamedNode* a = Add(from.get(), "A");
    Add(from.get(), "B");
    from->HandOverChildList(to.get());
    EXPECT_EQ(from->FirstChild(), nullptr);
    // ExpectConsistent cannot be used on the receiving node at this point, because it compares
    // each child's Parent() with the node that has the list.
    EXPECT_EQ(Names(to.get()), "AB");
    // The parent links are left to the caller.
    EXPECT_EQ(a->Parent(), from.get());
    // Hand the list back so that both nodes are consistent again before they go away.
    to->HandOverChildList(from.get());
    EXPECT_EQ(Names(from.get()), "AB");
    EXPECT_EQ(to->FirstChild(), nullptr);
}

// ---- queries ----------------------------------------------------------------------------------

// R(A(A1 A2) B) under a super root S that has a second child N behind R.
struct SampleTree
{
    // Gives the depths S 0, R and N 1, A and B 2, and the nodes 1 and 2 depth 3. Keeping R below S
    // lets tests tell the end of a subtree from the end of the whole tree.
    SampleTree() : super(new NamedNode("S"))
    {
        root = Add(super.get(), "R");
        next = Add(super.get(), "N");
        a = Add(root, "A");
        a1 = Add(a, "1");
        a2 = Add(a, "2");
        b = Add(root, "B");
    }
    // Owns the whole tree. The raw pointers below are borrowed and stay valid only while their
    // nodes are linked, so a test that removes one must stop using that pointer.
    Held<NamedNode> super;
    NamedNode* root;
    NamedNode* next;
    NamedNode* a;
    NamedNode* a1;
    NamedNode* a2;
    NamedNode* b;
};

TEST(RetainingTreeQueries, CountsDepthAndIndex)
{
    SampleTree t;
    EXPECT_EQ(t.root->CountChildren(), 2);
    EXPECT_EQ(t.root->CountDescendants(), 4);
    // The node itself is not counted: R has A, 1, 2 and B, which makes 4, and S adds R and N for
    // 6.
    EXPECT_EQ(t.super->CountDescendants(), 6);
    EXPECT_EQ(t.super->Depth(), 0);
    EXPECT_EQ(t.a2->Depth(), 3);
    // A root answers 0, the same as a first child, so the index alone does not tell whether a node
    // has a parent.
    EXPECT_EQ(t.super->IndexInParent(), 0);
    EXPECT_EQ(t.a2->IndexInParent(), 1);
    EXPECT_EQ(t.a2->Root(), t.super.get());
    EXPECT_TRUE(t.a2->IsDescendantOf(t.root));
    EXPECT_FALSE(t.a2->IsDescendantOf(t.a2));
    EXPECT_FALSE(t.root->IsDescendantOf(t.a2));
}

TEST(RetainingTreeQueries, CommonAncestorAndOrder)
{
    SampleTree t;
    EXPECT_EQ(GSRetainingTree::CommonAncestor(t.a1, t.b), t.root);
    // For two different nodes the result may be one of them, when that node lies above the other.
    EXPECT_EQ(GSRetainingTree::CommonAncestor(t.root, t.a2), t.root);
    EXPECT_EQ(GSRetainingTree::CommonAncestor(t.a2, t.a), t.a);
    // A node paired with itself gives its parent, not the node. Relative index paths show the same
    // effect: the path from B to B climbs to R and comes down again.
    EXPECT_EQ(GSRetainingTree::CommonAncestor(t.a1, t.a1), t.a);
    Held<NamedNode> stray(new NamedNode("Z"));
    EXPECT_EQ(GSRetainingTree::CommonAncestor(t.a1, stray.get()), nullptr);

    EXPECT_TRUE(GSRetainingTree::IsBefore(t.a1, t.a2));
    EXPECT_FALSE(GSRetainingTree::IsBefore(t.a2, t.a1));
    // The order is that of a forward walk: 2 lies deeper than B but comes first because its
    // ancestor A precedes B. An ancestor comes before its own descendants.
    EXPECT_TRUE(GSRetainingTree::IsBefore(t.a2, t.b));
    EXPECT_FALSE(GSRetainingTree::IsBefore(t.b, t.a1));
    EXPECT_TRUE(GSRetainingTree::IsBefore(t.a, t.a1));
    EXPECT_FALSE(GSRetainingTree::IsBefore(t.a1, t.a));
    // These two nodes share no ancestor, and the answer is still true. A caller that needs a real
    // order has to know that both nodes are in one tree.
    EXPECT_TRUE(GSRetainingTree::IsBefore(t.a1, stray.get()));
}

TEST(RetainingTreeQueries, NeighboursAndSubtreeEnds)
{
    SampleTree t;
    // A node without a next sibling passes the question up: 2 has none, so its parent A supplies
    // B. B goes through R to N, and N finds nothing above it.
    EXPECT_EQ(t.a2->NextAfterSubtree(), t.b);
    EXPECT_EQ(t.b->NextAfterSubtree(), t.next);
    EXPECT_EQ(t.next->NextAfterSubtree(), nullptr);
    // The search follows last children down to a leaf. R leads to B, which has no children, and A
    // leads to 2.
    EXPECT_EQ(GSRetainingTree::LastVisibleDescendant(t.root), t.b);
    EXPECT_EQ(GSRetainingTree::LastVisibleDescendant(t.a), t.a2);
    EXPECT_EQ(GSRetainingTree::LastVisibleDescendant(nullptr), nullptr);
    EXPECT_TRUE(t.a->HasSeveralChildren());
    EXPECT_FALSE(t.a->HasSingleChild());
    EXPECT_FALSE(t.b->HasSingleChild());

    // With true, A answers with its own child 1, and with false with its next sibling B. B has
    // neither a child nor a next sibling and falls back to its previous sibling A.
    EXPECT_EQ(t.a->NearestNeighbour(true), t.a1);
    EXPECT_EQ(t.a->NearestNeighbour(false), t.b);
    EXPECT_EQ(t.b->NearestNeighbour(true), t.a);
    EXPECT_EQ(t.a2->NearestNeighbour(true), t.a1);
    // The tree held the only reference to this node, so t.a1 dangles from here on. Node 2 then has
    // no siblings left and turns to its parent A.
    GSRetainingTree::RemoveFromParent(t.a1);
    EXPECT_EQ(t.a2->NearestNeighbour(true), t.a);
    // A node whose parent is a root has nothing to turn to.
    GSRetainingTree::RemoveFromParent(t.next);
    EXPECT_EQ(t.root->NearestNeighbour(false), nullptr);
}

// ---- index paths ------------------------------------------------------------------------------

std::vector<std::int32_t> PathOf(const GSIndexPath& path)
{
    // Copies the path into a vector, which GoogleTest can compare and print.
    return std::vector<std::int32_t>(path.begin(), path.end());
}

TEST(RetainingTreeIndexPaths, AbsoluteAndRelativePaths)
{
    SampleTree t;
    // C becomes the third child of R, at index 2, which gives the relative path below a target
    // that is neither A nor B.
    NamedNode* c = Add(t.root, "C");
    GSIndexPath path;
    ASSERT_EQ(t.a2->GetIndexPath(path), 0);
    // Read from the top: child 0 of S is R, child 0 of R is A, and child 1 of A is the node 2. The
    // root itself has no entry, so its own path is empty.
    EXPECT_EQ(PathOf(path), (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(GSRetainingTree::NodeAtIndexPath(t.super.get(), path), t.a2);
    // The same path object is reused. It has to come back empty, which shows that GetIndexPath
    // replaces old contents and does not append to them.
    ASSERT_EQ(t.super->GetIndexPath(path), 0);
    EXPECT_TRUE(path.Count() == 0);

    ASSERT_EQ(c->GetRelativeIndexPath(path, t.a), 0);
    // The -1 climbs from A to the common ancestor R, and the 2 then picks C there. Negative
    // entries go up and the others select a child.
    EXPECT_EQ(PathOf(path), (std::vector<std::int32_t>{-1, 2}));
    EXPECT_EQ(GSRetainingTree::NodeAtRelativePath(t.a, path), c);

    ASSERT_EQ(t.b->GetRelativeIndexPath(path, t.b), 0);
    EXPECT_EQ(PathOf(path), (std::vector<std::int32_t>{-1, 1}));
    EXPECT_EQ(GSRetainingTree::NodeAtRelativePath(t.b, path), t.b);

    ASSERT_EQ(t.a2->GetRelativeIndexPath(path, t.b), 0);
    EXPECT_EQ(PathOf(path), (std::vector<std::int32_t>{-1, 0, 1}));
    EXPECT_EQ(GSRetainingTree::NodeAtRelativePath(t.b, path), t.a2);

    Held<NamedNode> stray(new NamedNode("Z"));
    // Without a common ancestor no route exists, and the call reports failure with status 1.
    EXPECT_EQ(t.a2->GetRelativeIndexPath(path, stray.get()), 1);

    GSIndexPath broken;
    ASSERT_EQ(broken.Append(0), 0);
    ASSERT_EQ(broken.Append(7), 0);
    // Entry 0 reaches R, which has only the three children A, B and C, so 7 finds nothing. The
    // further entry appended below must not turn the failed lookup into a result.
    EXPECT_EQ(GSRetainingTree::NodeAtIndexPath(t.super.get(), broken), nullptr);
    ASSERT_EQ(broken.Append(-1), 0);
    EXPECT_EQ(GSRetainingTree::NodeAtIndexPath(t.super.get(), broken), nullptr);
}

TEST(RetainingTreeIndexPaths, ArchiveFormBytesAndRoundTrip)
{
    GSIndexPath path;
    ASSERT_EQ(path.Append(2), 0);
    ASSERT_EQ(path.Append(-1), 0);
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(GSRetainingTree::WriteIndexPath(path, &file), 0);
    // Two version bytes, then tag 0 and the length 12 in four bytes each, high byte first. The 12
    // bytes are the count 2 and the indices 2 and -1. The index -1 has the same bytes as the end
    // mark behind it, so only the length and count tell them apart.
    Bytes expected = {0x01, 0x00, 0, 0, 0, 0,    0,    0,    0,    12,   0,    0,    0,
                      2,    0,    0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(AllBytes(file), expected);

    ASSERT_EQ(file.Seek(0, 0), 0);
    GSIndexPath back;
    // The target starts with an entry of its own, so the final comparison also proves that reading
    // discards what was there.
    ASSERT_EQ(back.Append(9), 0);
    ASSERT_EQ(GSRetainingTree::ReadIndexPath(back, &file), 0);
    EXPECT_EQ(PathOf(back), (std::vector<std::int32_t>{2, -1}));
}

TEST(RetainingTreeIndexPaths, DamagedPathFails)
{
    // Tag 0 claims 1000 indices that are not there.
    Bytes bytes = {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x03, 0xE8, 0xFF, 0xFF, 0xFF, 0xFF};
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSIndexPath path;
    // The field is 4 bytes long and the count 0x03E8 uses them all, so already the first index
    // would lie outside it. The four bytes that follow are the end mark and must not be taken for
    // an index.
    EXPECT_NE(GSRetainingTree::ReadIndexPath(path, &file), 0);
}

// ---- walkers ----------------------------------------------------------------------------------

std::string Walk(GSRetainingTreeEnumerator& walker)
{
    std::string text;
    // Uses the walker up: the loop ends at the first null, so a walker can be passed here once
    // unless it is positioned anew.
    while (GSRetainingTree* node = walker.Next())
        text += static_cast<NamedNode*>(node)->name;
    return text;
}

TEST(RetainingTreeWalkers, ForwardWalkVisitsDescendantsOnly)
{
    SampleTree t;
    // Both values of the second argument must give the same walk. R itself is left out, and N is
    // not reached because the walk stays below R.
    for (std::uint16_t flag : {0, 1}) {
        GSRetainingTreeEnumerator walker(t.root, flag);
        EXPECT_EQ(Walk(walker), "A12B");
        EXPECT_EQ(walker.Next(), nullptr);
    }
    // This form takes a start node, an end node and whether the start is returned. Without an end
    // node the walk leaves the subtree of A and goes on through B to N.
    GSRetainingTreeEnumerator from(t.a, nullptr, false);
    EXPECT_EQ(Walk(from), "12BN");
    // The end node is exclusive: the walk stops on reaching B and does not return it.
    GSRetainingTreeEnumerator including(t.a, t.b, true);
    EXPECT_EQ(Walk(including), "A12");
    GSRetainingTreeEnumerator restarted(t.root, 1);
    // The node set here is the next one returned, not the one after it. The limit to the
    // descendants of R still holds, so N does not follow B.
    restarted.SetCurrent(t.a2);
    EXPECT_EQ(Walk(restarted), "2B");
}

TEST(RetainingTreeWalkers, ReverseWalkNeverReturnsTheRoot)
{
    SampleTree t;
    GSRetainingTreeReverseEnumerator walker(t.b, nullptr, true);
    std::string text;
    while (GSRetainingTree* node = walker.Next())
        text += static_cast<NamedNode*>(node)->name;
    // This is the forward order read backwards, so children come before their parent: 2 and 1
    // precede A. N is missing because it lies behind the starting node B.
    EXPECT_EQ(text, "B21AR");
    // The super root S is never returned; with R as the end node the walk stops before it.
    GSRetainingTreeReverseEnumerator bounded(t.b, t.root, true);
    text.clear();
    while (GSRetainingTree* node = bounded.Next())
        text += static_cast<NamedNode*>(node)->name;
    EXPECT_EQ(text, "B21A");
}

// ---- notifications ----------------------------------------------------------------------------

struct Posting
{
    std::string name;
    // The object the notification was posted for: the changed node, its group or the root,
    // depending on the name.
    void* object;
    std::int32_t kind;
    GSRetainingTree* node;
    // Recorded while the notification is delivered, because after a removal the link is gone and
    // the test could no longer tell which came first.
    bool linkedWhenPosted;
};

class TreeObserver : public GSNotificationDelegate
{
public:
    TreeObserver()
    {
        // The null object places no limit on the sender, so postings for the node, the group and
        // the root all arrive here.
        for (const char* name : {"GSTreeDidChange", "GSTreeDidChangeGroup", "GSTreeDidChangeRoot"})
            Observe(GetTreeNotificationCenter(), GSString(name), nullptr);
    }
    // The notification center is shared and outlives this observer, so the registrations must end
    // before the object does.
    ~TreeObserver() override { StopObservingAll(GetTreeNotificationCenter()); }

    void HandleNotification(const GSString& name, void* object, void* userInfo) override
    {
        Posting posting{name.CString(), object, 0, nullptr, false};
        if (posting.name == "GSTreeDidChange") {
            // The type behind userInfo depends on the name. The plain node notification passes a
            // bare kind and names the node as its object, while the other two pass a GSTreeChange
            // holding both. Casting to the wrong one would misread memory.
            posting.kind = *static_cast<std::int32_t*>(userInfo);
            posting.node = static_cast<GSRetainingTree*>(object);
        } else {
            auto* change = static_cast<GSTreeChange*>(userInfo);
            posting.kind = change->kind;
            posting.node = change->node;
        }
        posting.linkedWhenPosted = posting.node->Parent() != nullptr;
        postings.push_back(posting);
    }

    std::vector<Posting> postings;
};

TEST(RetainingTreeNotifications, InsertionReachesNodeGroupAndRoot)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* group = Add(root.get(), "G");
    // Switched on only after G is in place and before the observer exists, so the postings counted
    // below come from X alone.
    root->SetNotificationSwitch(1);
    TreeObserver observer;
    Held<NamedNode> x(new NamedNode("X"));
    GSRetainingTree::InsertChild(group, x.get(), 0);
    // One insertion is reported three times, in a fixed order from the node to its group to the
    // root. The last two name X in their change data, since their object is the group or the root.
    ASSERT_EQ(observer.postings.size(), 3u);
    EXPECT_EQ(observer.postings[0].name, "GSTreeDidChange");
    EXPECT_EQ(observer.postings[0].object, x.get());
    EXPECT_EQ(observer.postings[0].kind, 0);
    EXPECT_EQ(observer.postings[1].name, "GSTreeDidChangeGroup");
    EXPECT_EQ(observer.postings[1].object, group);
    EXPECT_EQ(observer.postings[1].node, x.get());
    EXPECT_EQ(observer.postings[2].name, "GSTreeDidChangeRoot");
    EXPECT_EQ(observer.postings[2].object, root.get());
    EXPECT_EQ(observer.postings[2].node, x.get());

    observer.postings.clear();
    GSRetainingTree::RemoveFromParent(x.get());
    ASSERT_EQ(observer.postings.size(), 3u);
    // Removal is announced before the node is unlinked, so an observer can still ask for its
    // parent. Kind 1 marks a removal, where the insertion above had kind 0.
    for (const Posting& posting : observer.postings) {
        EXPECT_EQ(posting.kind, 1);
        EXPECT_TRUE(posting.linkedWhenPosted);
    }
}

TEST(RetainingTreeNotifications, KindsAndTheSwitch)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* child = Add(root.get(), "C");
    TreeObserver observer;
    child->NotifyChange(GSRetainingTree::kChangeContent);
    EXPECT_TRUE(observer.postings.empty()); // the root's switch is off

    root->SetNotificationSwitch(1);
    child->SetNotificationSwitch(0); // only the root's switch counts
    child->NotifyChange(GSRetainingTree::kChangeContent);
    // The parent of this child is the root itself, and in that case no separate group posting is
    // made. That leaves two where the insertion into G produced three.
    ASSERT_EQ(observer.postings.size(), 2u);
    EXPECT_EQ(observer.postings[0].name, "GSTreeDidChange");
    EXPECT_EQ(observer.postings[1].name, "GSTreeDidChangeRoot");

    observer.postings.clear();
    // Posts for the root only, with no posting for a single node, and uses the kind 3.
    root->NotifyTreeChanged();
    ASSERT_EQ(observer.postings.size(), 1u);
    EXPECT_EQ(observer.postings[0].name, "GSTreeDidChangeRoot");
    EXPECT_EQ(observer.postings[0].kind, 3);

    // A node without parent is its own root.
    observer.postings.clear();
    Held<NamedNode> lone(new NamedNode("L"));
    lone->SetNotificationSwitch(1);
    lone->NotifyChange(GSRetainingTree::kChangeInserted);
    // The same node is the object of both postings, once as the changed node and once as the root.
    // There is no group, so that posting is left out.
    ASSERT_EQ(observer.postings.size(), 2u);
    EXPECT_EQ(observer.postings[0].object, lone.get());
    EXPECT_EQ(observer.postings[1].name, "GSTreeDidChangeRoot");
    EXPECT_EQ(observer.postings[1].object, lone.get());
}

// ---- archive form -----------------------------------------------------------------------------

TEST(RetainingTreeArchive, NodeWithoutChildrenWritesVersionAndEndMark)
{
    Held<GSRetainingTree> node(new GSRetainingTree());
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(node->Write(&file), 0);
    // A plain node without children writes no tag 0 at all, so just the two version bytes and the
    // four bytes of the end mark remain.
    EXPECT_EQ(AllBytes(file), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(RetainingTreeArchive, ChildrenAsObjectReferences)
{
    Held<GSRetainingTree> node(new GSRetainingTree());
    GSRetainingTree::InsertChild(node.get(), new GSRetainingTree(), -1);
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(node->Write(&file), 0);
    // Version, tag 0 with the count 1 and the child inline: marker 0, class name, its own data.
    Bytes expected = {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 33, 0, 0, 0, 1, 0};
    // The 16 counts the 15 letters of the class name and the zero byte that follows them. The
    // field length 33 above adds up from the count (4), the marker (1), these 6 bytes, the name
    // (16) and the child's own data (6).
    Bytes name = {0xFF, 0x9B, 0, 0, 0, 16};
    expected.insert(expected.end(), name.begin(), name.end());
    for (char c : std::string("GSRetainingTree"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(0);
    // The first six bytes are the child's version and end mark, the last content of the field. The
    // other four are the end mark of the outer node and are not part of its length 33.
    for (std::uint8_t b : {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
        expected.push_back(b);
    EXPECT_EQ(AllBytes(file), expected);
}

TEST(RetainingTreeArchive, RoundTripKeepsStructureAndOrder)
{
    // The value -1 stands for writing without any archive session; 0 and 1 are passed to
    // BeginWriteArchive. The structure must come back the same in all three.
    for (int compact : {-1, 0, 1}) {
        SCOPED_TRACE(compact);
        Held<NamedNode> root(new NamedNode("R"));
        NamedNode* a = Add(root.get(), "A");
        Add(a, "1");
        Add(a, "2");
        Add(root.get(), "B");

        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        if (compact >= 0)
            file.BeginWriteArchive(compact);
        ASSERT_EQ(file.WriteObject(root.get()), 0);
        if (compact >= 0) {
            ASSERT_EQ(file.EndWriteArchive(), 0);
        }

        ASSERT_EQ(file.Seek(0, 0), 0);
        if (compact >= 0) {
            ASSERT_EQ(file.BeginReadArchive(), 0);
        }
        GSObject* object = nullptr;
        ASSERT_EQ(file.ReadObject(object), 0);
        ASSERT_NE(object, nullptr);
        // Takes a reference before the session ends, so that the checks further down do not depend
        // on what the session holds.
        Held<GSObject> copy(object);
        if (compact >= 0)
            file.EndReadArchive();
        // Has to come before Shape, which casts without checking.
        ASSERT_TRUE(copy->IsKindOfClass(&NamedNode::s_runtimeClass));
        EXPECT_EQ(Shape(static_cast<NamedNode*>(copy.get())), "R(A(12)B)");
    }
}

TEST(RetainingTreeArchive, ReadAppendsBehindExistingChildren)
{
    Held<NamedNode> source(new NamedNode("S"));
    Add(source.get(), "X");
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(source->Write(&file), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    Held<NamedNode> target(new NamedNode("T"));
    Add(target.get(), "A");
    // Calls Read on the node directly, matching the direct Write above, so no class name or object
    // marker is in the stream.
    ASSERT_EQ(target->Read(&file), 0);
    EXPECT_EQ(Shape(target.get()), "S(AX)"); // the name was read too
}

// Writes a forged node inside a compact session and reads it back; the status of the read.
[[nodiscard]] GSStatus ReadForged(ForgedNode* forged, GSObject** out = nullptr)
{
    // The checks in this helper are EXPECT and not ASSERT because ASSERT returns without a value,
    // which a function with a result does not allow.
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    EXPECT_EQ(file.WriteObject(forged), 0);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    EXPECT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.BeginReadArchive(), 0);
    GSObject* object = nullptr;
    GSStatus status = file.ReadObject(object);
    if (out) {
        *out = object;
        // Gives the caller a reference of its own, taken while the session is still open. Whoever
        // passes out has to release it.
        if (object)
            object->Retain();
    }
    file.EndReadArchive();
    // A read that succeeds but yields no object counts as a failure too.
    return status != 0 || !object ? 1 : 0;
}

TEST(RetainingTreeArchive, ChildReferencedTwiceIsRejected)
{
    Held<ForgedNode> forged(new ForgedNode());
    Held<NamedNode> child(new NamedNode("C"));
    forged->forgedChildren = {child.get(), child.get()};
    // A node has one parent and one pair of sibling links, so it cannot stand in the list twice.
    // Linking it again would corrupt the list.
    EXPECT_EQ(ReadForged(forged.get()), 1);
}

TEST(RetainingTreeArchive, ChildOfAnotherKindIsRejected)
{
    Held<ForgedNode> forged(new ForgedNode());
    Held<GSLongObject> number(new GSLongObject(5));
    forged->forgedChildren = {number.get()};
    // The number is a valid object but has no tree links. Accepted as a child, it would be treated
    // as a node by all code that walks the list.
    EXPECT_EQ(ReadForged(forged.get()), 1);
}

TEST(RetainingTreeArchive, NodeAsItsOwnChildIsRejected)
{
    Held<ForgedNode> forged(new ForgedNode());
    // Writing this terminates only because the session stores an object it has already begun as a
    // reference. Linked on reading, the node would be its own parent and every climb to the root
    // would run forever.
    forged->forgedChildren = {forged.get()};
    EXPECT_EQ(ReadForged(forged.get()), 1);
}

TEST(RetainingTreeArchive, AncestorReadAsChildIsRejected)
{
    // A session holding a tree R(C), followed by a tree object whose only child is a reference
    // back to R: read into C, that child would make R its own descendant.
    Held<NamedNode> root(new NamedNode("R"));
    Add(root.get(), "C");
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    ASSERT_EQ(file.WriteObject(root.get()), 0);
    {
        // Only the data of a node is written, without marker or class name, because it is later
        // read through Read on an existing node and not through ReadObject.
        GSTagWriter writer(&file);
        ASSERT_EQ(writer.BeginObject(0x100) || writer.BeginTag(0) || file.WriteCount(1) ||
                      file.WriteObject(root.get()) || writer.EndTag() || writer.EndObject(),
                  0);
    }
    ASSERT_EQ(file.EndWriteArchive(), 0);

    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObject* object = nullptr;
    ASSERT_EQ(file.ReadObject(object), 0);
    ASSERT_NE(object, nullptr);
    // No reference is taken here, so everything that uses readRoot or readChild has to stand
    // before EndReadArchive.
    auto* readRoot = static_cast<NamedNode*>(object);
    GSRetainingTree* readChild = readRoot->FirstChild();
    ASSERT_NE(readChild, nullptr);
    EXPECT_EQ(readChild->Read(&file), 1);
    // The failed read must leave both ends untouched: R gets no parent and C gets no child.
    EXPECT_EQ(readRoot->Parent(), nullptr);
    EXPECT_EQ(readChild->FirstChild(), nullptr);
    file.EndReadArchive();
}

TEST(RetainingTreeArchive, DamagedInputFails)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The truncated field announces 8 bytes and has 2, the absurd count claims 0x7FFFFFFF children
    // in a field of 4 bytes, and the null child is a marker 1 where an object is expected. The
    // last entry stops after tag 7, before any length.
    const Case cases[] = {
        {"truncated header", {0x01}},
        {"newer major version", {0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"truncated field", {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}},
        {"absurd count",
         {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"null child", {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"no end mark", {0x01, 0x00, 0, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        ASSERT_EQ(file.WriteBytes(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size())), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        Held<GSRetainingTree> node(new GSRetainingTree());
        // Any nonzero status will do. Each case gets a fresh node, so children linked before a
        // failure cannot affect the next one.
        EXPECT_NE(node->Read(&file), 0);
    }
}

TEST(RetainingTreeArchive, UnknownTagsAreSkipped)
{
    // Tag 5 with 2 bytes before the end mark.
    Bytes bytes = {0x01, 0x00, 0, 0, 0, 5, 0, 0, 0, 2, 0xAA, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF};
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    Held<GSRetainingTree> node(new GSRetainingTree());
    EXPECT_EQ(node->Read(&file), 0);
    // Skipping has to consume exactly the announced length and then the end mark: 2 + 4 + 4 + 2 +
    // 4 = 16 bytes. A wrong step would leave the file position elsewhere and spoil whatever is
    // read next.
    EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(bytes.size()));
}

TEST(RetainingTreeArchive, NegativeCountReadsNoChildren)
{
    // The count is signed, so these four bytes are -1 and the list is taken as empty. The read
    // succeeds, unlike the one with a huge positive count.
    Bytes bytes = {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    Held<GSRetainingTree> node(new GSRetainingTree());
    EXPECT_EQ(node->Read(&file), 0);
    EXPECT_EQ(node->FirstChild(), nullptr);
}

TEST(RetainingTreeArchive, CloneTreeCopiesTheChildren)
{
    Held<NamedNode> root(new NamedNode("R"));
    NamedNode* a = Add(root.get(), "A");
    Add(a, "1");
    Add(root.get(), "B");
    GSRetainingTree* copy = root->CloneTree();
    ASSERT_NE(copy, nullptr);
    // The clone arrives without an owner, and this reference is what frees it at the end of the
    // test.
    Held<GSRetainingTree> held(copy);
    EXPECT_NE(copy, root.get());
    // The names match as well, so the clone consists of NamedNode objects with their own fields
    // and is not a copy of bare tree links.
    EXPECT_EQ(Shape(copy), "R(A(1)B)");
}

// ---- plain trees ------------------------------------------------------------------------------

class PlainNode : public GSTree
{
public:
    // With a null string the destructor records nothing. Otherwise the string must outlive the
    // node, which writes to it while being destroyed.
    PlainNode(char name, std::string* deleted) : name(name), deleted(deleted) {}
    ~PlainNode() override
    {
        // The body of a derived destructor runs before that of its base, and the base deletes the
        // children. A parent's letter is therefore recorded ahead of those of its subtree.
        if (deleted)
            *deleted += name;
    }
    char name;
    std::string* deleted;
};

std::string PlainNames(GSTree* parent)
{
    std::string text;
    for (GSTree* child = parent->FirstChild(); child; child = child->NextSibling())
        text += static_cast<PlainNode*>(child)->name;
    return text;
}

TEST(PlainTree, InsertChildPlacesByIndex)
{
    struct Case
    {
        std::int32_t index;
        const char* expected;
    };
    // Here only -1 appends, and any other negative index is refused, whereas the retaining tree
    // appends for -7 as well. An index past the count is refused by both.
    for (const Case& c :
         {Case{0, "XAB"}, Case{1, "AXB"}, Case{2, "ABX"}, Case{-1, "ABX"}, Case{-2, "AB"}, Case{3, "AB"}}) {
        SCOPED_TRACE(c.index);
        // The root may live on the stack, but its children must come from new, because its
        // destructor deletes them.
        PlainNode root('R', nullptr);
        GSTree::InsertChild(&root, new PlainNode('A', nullptr), -1);
        GSTree::InsertChild(&root, new PlainNode('B', nullptr), -1);
        auto* x = new PlainNode('X', nullptr);
        GSTree::InsertChild(&root, x, c.index);
        EXPECT_EQ(PlainNames(&root), c.expected);
        // A refused node was never taken over by the tree, so the test still owns it. A linked one
        // must not be deleted here as well, since the root does that.
        if (!x->Parent())
            delete x;
    }
}

TEST(PlainTree, DeletingANodeDeletesItsSubtreeAndUnlinksIt)
{
    std::string deleted;
    auto* root = new PlainNode('R', &deleted);
    auto* a = new PlainNode('A', &deleted);
    GSTree::InsertChild(root, a, -1);
    GSTree::InsertChild(a, new PlainNode('1', &deleted), -1);
    auto* b = new PlainNode('B', &deleted);
    GSTree::InsertChild(root, b, -1);
    GSTree::InsertChild(root, new PlainNode('C', &deleted), -1);

    // Deleting a linked node directly is allowed: it takes itself out of its parent's list first,
    // so A and C become neighbours and the root does not delete B again.
    delete b;
    EXPECT_EQ(deleted, "B");
    EXPECT_EQ(PlainNames(root), "AC");
    EXPECT_EQ(root->CountDescendants(), 3);
    delete root;
    // B went first. Deleting the root then records R before its children, A before its child 1,
    // and finally C.
    EXPECT_EQ(deleted, "BRA1C");
}

TEST(PlainTree, QueriesPathsAndWalk)
{
    PlainNode root('R', nullptr);
    auto* a = new PlainNode('A', nullptr);
    auto* b = new PlainNode('B', nullptr);
    auto* a1 = new PlainNode('1', nullptr);
    auto* a2 = new PlainNode('2', nullptr);
    GSTree::InsertChild(&root, a, -1);
    GSTree::InsertChild(&root, b, -1);
    GSTree::InsertChild(a, a2, -1);
    // The node 2 was inserted first, so this puts 1 in front of an existing first child and has to
    // update both the parent's first child and the back link of 2.
    GSTree::InsertBefore(a1, a2);
    auto* z = new PlainNode('Z', nullptr);
    GSTree::InsertAfter(z, b);

    EXPECT_EQ(PlainNames(a), "12");
    EXPECT_EQ(a2->PreviousSibling(), a1);
    EXPECT_EQ(a1->PreviousSibling(), nullptr);
    EXPECT_EQ(root.LastChild(), z);
    EXPECT_EQ(a2->Depth(), 2);
    EXPECT_EQ(a2->Root(), &root);
    EXPECT_EQ(b->IndexInParent(), 1);
    EXPECT_TRUE(a2->IsDescendantOf(&root));
    EXPECT_EQ(a2->NextAfterSubtree(), b);

    GSIndexPath path;
    ASSERT_EQ(a2->GetIndexPath(path), 0);
    // A is child 0 of the root and 2 is child 1 of A. Unlike in the retaining tests the walk and
    // path start at R, as there is no node above it.
    EXPECT_EQ(PathOf(path), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(GSTree::NodeAtIndexPath(&root, path), a2);

    GSTreeEnumerator walker(&root);
    std::string text;
    while (GSTree* node = walker.Next())
        text += static_cast<PlainNode*>(node)->name;
    EXPECT_EQ(text, "A12BZ");

    GSTree::RemoveFromParent(z);
    EXPECT_EQ(PlainNames(&root), "AB");
    // Removal from a plain tree only unlinks and does not destroy. Ownership returns to the
    // caller, who has to delete the node.
    delete z;
}

} // namespace
