#pragma once
// Intrusive tree nodes.
//
// GSRetainingTree is a GSObject whose parent holds one reference on each of its children; it is
// the base of layers, undo and recorded actions, menu and file trees, string and key-value trees
// and data records. It archives its children as object references, reports changes on the tree
// notification centre while its root's notification switch is on, and comes with depth-first
// walkers and index paths (the child indices that lead from an ancestor to a node).
//
// GSTree is a plain node without reference counting: deleting a node deletes its children.

#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;
class GSNotificationCenter;

// Child indices from an ancestor down to a node; in relative paths -1 is a step to the parent.
using GSIndexPath = GSFixArray<std::int32_t, 16>;

// The user info of "GSTreeDidChangeGroup" and "GSTreeDidChangeRoot".
struct GSTreeChange
{
    std::int32_t kind;
    class GSRetainingTree* node;
};

class GSRetainingTree : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSRetainingTree)

public:
    // Kinds of NotifyChange.
    enum : std::int32_t {
        kChangeInserted = 0,  // the node was inserted into its parent
        kChangeRemoving = 1,  // the node is about to be removed from its parent
        kChangeContent = 2,   // the node's own content changed
        kChangeWholeTree = 3, // the tree changed as a whole (sent on the root)
    };

    GSRetainingTree() noexcept = default;
    // Removes the node from its parent (which sends kind 1), then releases every child after
    // clearing its parent link.
    ~GSRetainingTree() override;
    GSRetainingTree(const GSRetainingTree&) = delete;
    GSRetainingTree& operator=(const GSRetainingTree&) = delete;

    // Archive form: object version 0x100; tag 0 with the child count and every child as an object
    // reference (only when there are children); end mark.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // The object the tree belongs to; null here.
    virtual GSObject* GetOwnerObject();
    // The child reached by following the sibling links index times from the first child; null
    // past the end (and for a negative index).
    virtual GSRetainingTree* ChildAt(std::int64_t index) const;
    // Whether the node has children (subclasses may report children not loaded yet).
    virtual bool HasChildren() const;
    // When the node reports children: the other node's first and last child links become this
    // node's, and this node's become null. The children's parent links are not touched.
    virtual void HandOverChildList(GSRetainingTree* other);
    // Posts the change notifications on the tree notification centre while the root's switch is
    // on (see the change kinds).
    virtual void NotifyChange(std::int32_t kind);

    // ---- links --------------------------------------------------------------------------------

    GSRetainingTree* Parent() const { return m_parent; }
    GSRetainingTree* NextSibling() const { return m_next; }
    GSRetainingTree* PreviousSibling() const { return m_previous; }
    GSRetainingTree* FirstChild() const { return m_firstChild; }
    // The notification switch (only the root's counts).
    std::uint16_t GetNotificationSwitch() const { return m_notify; }
    void SetNotificationSwitch(std::uint16_t on) { m_notify = on; }

    // ---- structure ------------------------------------------------------------------------------
    // A node passed for insertion must not be in a tree; callers remove it from its old place
    // first. The parent takes one reference; the caller keeps its own.

    // Index 0 makes the child the first child, a negative index the last one, n > 0 places it
    // after child n-1; an index beyond the children (or a null child) inserts nothing.
    static void InsertChild(GSRetainingTree* parent, GSRetainingTree* child, std::int32_t index);
    // Links the node after / before a sibling under the sibling's parent.
    static void InsertAfter(GSRetainingTree* node, GSRetainingTree* sibling);
    static void InsertBefore(GSRetainingTree* node, GSRetainingTree* sibling);
    // Sends kind 1 while the node is still linked, unlinks it and releases the parent's
    // reference (which may destroy it). Nothing without parent.
    static void RemoveFromParent(GSRetainingTree* node);
    // Removes ChildAt(index): 1, or 0 when there is no such child.
    int RemoveChildAt(std::int64_t index);
    // Releases every child from the first to the last (clearing their parent links when asked);
    // no notification.
    void RemoveAllChildren(bool clearParentLinks);
    // Moves every child, in order, to the end of the target's children.
    void MoveChildrenTo(GSRetainingTree* target);
    // Moves the children behind this node into the parent, in their order.
    void MoveChildrenToParent();
    // MoveChildrenToParent, then the node removes itself from the parent.
    void Dissolve();
    // A clone of the node (GSObject::Clone) with clones of the children when the clone has none.
    GSRetainingTree* CloneTree();
    // Appends clones of the source's children (recursively) to the copy.
    static void CloneChildren(GSRetainingTree* source, GSRetainingTree* copy);
    // Appends every child, from the first, to an object array (retained when it retains).
    template <std::int64_t N> void AppendChildrenTo(GSTFixObjectArray<N>& array) const
    {
        for (GSRetainingTree* child = m_firstChild; child; child = child->m_next)
            array.InsertObject(-1, child);
    }

    // ---- queries --------------------------------------------------------------------------------

    std::int64_t CountChildren() const;
    std::int64_t CountDescendants() const;
    // Number of ancestors (0 for a root).
    std::int64_t Depth() const;
    // The cached last child, found by walking the sibling chain when the cache is empty.
    GSRetainingTree* LastChild();
    // The last node of the sibling chain that starts at this node.
    GSRetainingTree* LastSibling();
    // The topmost ancestor, the node itself without parent.
    GSRetainingTree* Root();
    // 0 without parent, else the position in the parent's children; -1 when not found.
    std::int64_t IndexInParent() const;
    // Whether the node is a proper ancestor of this one.
    bool IsDescendantOf(const GSRetainingTree* node) const;
    // a when a is a proper ancestor of b, b when b is one of a; otherwise the nearest proper
    // ancestor of a that is also one of b (null when none; for a = b their parent).
    static GSRetainingTree* CommonAncestor(GSRetainingTree* a, GSRetainingTree* b);
    // Whether a comes before b in depth-first order.
    static bool IsBefore(GSRetainingTree* a, GSRetainingTree* b);
    // The next sibling of the node or of its nearest ancestor that has one; null at the end.
    GSRetainingTree* NextAfterSubtree() const;
    // Null for null; the node when it reports no children; else repeatedly the last child while
    // that reports children.
    static GSRetainingTree* LastVisibleDescendant(GSRetainingTree* node);
    bool HasSeveralChildren() const;
    bool HasSingleChild() const;
    // The node to turn to when this one goes away: the first child (when asked and present), the
    // next sibling, the previous sibling, the parent when it is not a root, else null.
    GSRetainingTree* NearestNeighbour(bool includeChildren) const;

    // ---- index paths ----------------------------------------------------------------------------

    // The indices from the root down to this node (empty for a root; -1 where a node is not found
    // in its parent's list). 0, or 1 when the path could not be stored.
    [[nodiscard]] GSStatus GetIndexPath(GSIndexPath& path) const;
    // Appends the indices from below the ancestor down to this node; 0, or 1 when the path could
    // not be stored.
    [[nodiscard]] GSStatus AppendIndexPathFrom(GSIndexPath& path, const GSRetainingTree* ancestor) const;
    // The path from another node to this one: -1 for every step up, then the indices down. 0, or
    // 1 when the two nodes share no ancestor or the path could not be stored.
    [[nodiscard]] int GetRelativeIndexPath(GSIndexPath& path, const GSRetainingTree* from) const;
    static GSRetainingTree* NodeAtIndexPath(GSRetainingTree* root, const GSIndexPath& path);
    static GSRetainingTree* NodeAtRelativePath(GSRetainingTree* node, const GSIndexPath& path);
    // Archive form of a path: object version 0x100; tag 0 with the count and every index in the
    // stream's count encoding; end mark. Reading empties the path first.
    [[nodiscard]] static GSStatus WriteIndexPath(const GSIndexPath& path, GSFile* file);
    [[nodiscard]] static GSStatus ReadIndexPath(GSIndexPath& path, GSFile* file);

    // ---- archive helpers ------------------------------------------------------------------------

    // The child count and the children as object references, without version and tags (for
    // subclasses that embed them in a field of their own).
    [[nodiscard]] GSStatus WriteChildren(GSFile* file);
    [[nodiscard]] GSStatus ReadChildren(GSFile* file);
    // Reads the tree part (GSRetainingTree::Read) for a subclass whose children must all be of
    // one kind: children read of another kind are unlinked again and the read answers 1.
    [[nodiscard]] GSStatus ReadChildrenOfKind(GSFile* file, const GSRuntimeClass* kind);

    // ---- notifications --------------------------------------------------------------------------

    // Sends kind 3 on this node.
    void NotifyTreeChanged() { NotifyChange(kChangeWholeTree); }

private:
    // Links a free node as the first child (the parent's previous first child follows it).
    static void LinkAsFirstChild(GSRetainingTree* parent, GSRetainingTree* child);
    // Takes a linked node out of its parent's list (no notification, no release).
    static void Unlink(GSRetainingTree* node);
    // The last step of every insertion: the freshly linked node gets its parent and the parent's
    // reference, and the insertion is announced.
    static void Adopt(GSRetainingTree* parent, GSRetainingTree* node);
    // Checks an object read as a child: a tree node without parent that is neither this node nor
    // one of its ancestors.
    bool CanAdoptReadChild(GSObject* object) const;

    std::uint16_t m_notify = 0;
    GSRetainingTree* m_parent = nullptr;
    GSRetainingTree* m_previous = nullptr;
    GSRetainingTree* m_next = nullptr;
    GSRetainingTree* m_firstChild = nullptr;
    GSRetainingTree* m_lastChild = nullptr; // cache, null when not yet known
};

// The centre on which trees post "GSTreeDidChange", "GSTreeDidChangeGroup" and
// "GSTreeDidChangeRoot"; created on first use.
GSNotificationCenter* GetTreeNotificationCenter();

// A depth-first walk over a tree's descendants (not the root itself).
class GSRetainingTreeEnumerator
{
public:
    // Walks the descendants of the root; with flag 1 descending asks HasChildren and ChildAt,
    // with flag 0 it follows the first-child link.
    GSRetainingTreeEnumerator(GSRetainingTree* root, std::uint16_t flag);
    // Walks from start (included when asked, or when start is null) up to the end node.
    GSRetainingTreeEnumerator(GSRetainingTree* start, GSRetainingTree* end, bool includeStart);

    // The current node (null at the end); the walk then advances.
    GSRetainingTree* Next();
    void SetCurrent(GSRetainingTree* node) { m_current = node; }
    GSRetainingTree* Current() const { return m_current; }

protected:
    GSRetainingTree* StepAfter(GSRetainingTree* node) const;

    std::uint16_t m_flag = 1;
    GSRetainingTree* m_current = nullptr;
    GSRetainingTree* m_end = nullptr;
};

// The depth-first walk backwards; a root is never returned.
class GSRetainingTreeReverseEnumerator
{
public:
    GSRetainingTreeReverseEnumerator(GSRetainingTree* start, GSRetainingTree* end, bool includeStart);

    GSRetainingTree* Next();

protected:
    GSRetainingTree* StepBefore(GSRetainingTree* node) const;
    // The node, or null when the walk ends there (at the end node or at the root).
    GSRetainingTree* UnlessEnd(GSRetainingTree* node) const;

    GSRetainingTree* m_current = nullptr;
    GSRetainingTree* m_end = nullptr;
};

// A plain node: parent, next sibling and first child. A node owns its children outright.
class GSTree
{
public:
    GSTree() noexcept = default;
    // Unlinks the node from its parent, then deletes every child after clearing its parent link.
    virtual ~GSTree();
    GSTree(const GSTree&) = delete;
    GSTree& operator=(const GSTree&) = delete;

    GSTree* Parent() const { return m_parent; }
    GSTree* NextSibling() const { return m_next; }
    GSTree* FirstChild() const { return m_firstChild; }

    // Deletes every child (clearing their parent links first when asked).
    void DeleteAllChildren(bool clearParentLinks);
    GSTree* ChildAt(std::int64_t index) const;
    std::int64_t CountChildren() const;
    std::int64_t CountDescendants() const;
    std::int64_t Depth() const;
    GSTree* LastChild() const;
    GSTree* Root();
    // 0 without parent, else the position in the parent's children; -1 when not found.
    std::int64_t IndexInParent() const;
    GSTree* PreviousSibling() const;
    bool IsDescendantOf(const GSTree* node) const;
    GSTree* NextAfterSubtree() const;

    // 0 makes the node the first child, -1 the last one (other negative indices insert nothing),
    // n > 0 places it after child n-1; an index beyond the end inserts nothing.
    static void InsertChild(GSTree* parent, GSTree* node, std::int32_t index);
    static void InsertAfter(GSTree* node, GSTree* sibling);
    static void InsertBefore(GSTree* node, GSTree* sibling);
    // Unlinks the node (nothing is deleted).
    static void RemoveFromParent(GSTree* node);

    // 0, or 1 when the path could not be stored.
    [[nodiscard]] GSStatus GetIndexPath(GSIndexPath& path) const;
    static GSTree* NodeAtIndexPath(GSTree* root, const GSIndexPath& path);

private:
    GSTree* m_parent = nullptr;
    GSTree* m_next = nullptr;
    GSTree* m_firstChild = nullptr;
};

// A depth-first walk over the descendants of a plain tree (first child, else next sibling, else
// up).
class GSTreeEnumerator
{
public:
    explicit GSTreeEnumerator(GSTree* root);
    GSTree* Next();

private:
    GSTree* m_current = nullptr;
    GSTree* m_end = nullptr;
};

// How tree views save and restore their selection.
class GSTreeDelegate
{
public:
    virtual ~GSTreeDelegate() = default;
    // An object describing the current selection (null here); the caller owns it.
    virtual void* SaveSelection() { return nullptr; }
    virtual void RestoreSelection(void* selection) { (void)selection; }
};
