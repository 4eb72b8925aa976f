// The reference-counting tree node: structure, queries, index paths, walkers, change
// notifications and the archive form.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/containers/GSTree.h"
#include "foundation/containers/GSTreeQueries_p.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"

// Maintains a tree of reference-counted nodes in which a parent holds one reference on each child,
// and builds moving, cloning, comparing, index paths, archiving and walking on the same sibling
// links. Insertions end in Adopt, which sets the parent, takes the reference and announces the
// node; RemoveFromParent runs the reverse: announce, unlink, release. The last-child link is a
// cache that LastChild refills, so a list change may leave it null but never pointing at a wrong
// node. Reading adds children through InsertChild, so they are linked, counted and announced like
// others. HasChildren and ChildAt are virtual while many methods follow m_firstChild directly, so
// a subclass that overrides them has to know which of the two a method uses.
GS_IMPLEMENT_RUNTIME_CLASS(GSRetainingTree, GSObject)

GSRetainingTree::~GSRetainingTree()
{
    // A linked node is normally kept alive by its parent's reference; one destroyed while still
    // linked is taken out of the list without giving back a reference it no longer has.
    if (m_parent) {
        // During destruction a virtual call reaches this class's NotifyChange, not a subclass
        // override.
        NotifyChange(kChangeRemoving);
        Unlink(this);
    }
    // Children that someone else still holds survive this node as roots, which is why their parent
    // and sibling links are cleared.
    RemoveAllChildren(true);
}

// ---- virtual hooks --------------------------------------------------------------------------------

GSObject* GSRetainingTree::GetOwnerObject()
{
    return nullptr;
}

GSRetainingTree* GSRetainingTree::ChildAt(std::int64_t index) const
{
    return gs::detail::NthSibling(m_firstChild, index);
}

bool GSRetainingTree::HasChildren() const
{
    return m_firstChild != nullptr;
}

void GSRetainingTree::HandOverChildList(GSRetainingTree* other)
{
    // HasChildren is the virtual answer, so an override decides whether anything is handed over.
    if (!other || !HasChildren())
        return;
    // The references travel with the list, no count changes. Links the other node had are
    // overwritten without a release, so it has to come without children; the moved children still
    // name this node as their parent.
    other->m_firstChild = m_firstChild;
    other->m_lastChild = m_lastChild;
    m_firstChild = nullptr;
    m_lastChild = nullptr;
}

void GSRetainingTree::NotifyChange(std::int32_t kind)
{
    // The root is looked up on each call because a node can move between trees; a node's own
    // switch counts only while it has no parent.
    GSRetainingTree* root = m_parent ? m_parent->Root() : this;
    if (root->m_notify == 0)
        return;
    GSNotificationCenter* centre = GetTreeNotificationCenter();
    // The change lives in this stack frame, so an observer that needs the kind or the node later
    // has to copy them.
    GSTreeChange change{kind, this};
    if (kind != kChangeWholeTree) {
        // An insertion under a parent gives three posts (node, parent, root), a content change two
        // (node, root), a whole-tree change only the one on the root. The first post carries just
        // the kind, the other two the whole change.
        centre->Post(GSString("GSTreeDidChange"), this, &change.kind);
        if (m_parent && kind != kChangeContent)
            centre->Post(GSString("GSTreeDidChangeGroup"), m_parent, &change);
    }
    centre->Post(GSString("GSTreeDidChangeRoot"), root, &change);
}

GSNotificationCenter* GetTreeNotificationCenter()
{
    // One centre serves all trees, so observers tell them apart by the object a post is sent for.
    // It is constructed on the first call.
    static GSNotificationCenter centre(16, -100);
    return &centre;
}

// ---- structure ------------------------------------------------------------------------------------

void GSRetainingTree::LinkAsFirstChild(GSRetainingTree* parent, GSRetainingTree* child)
{
    // Only the list is linked here; parent, reference and announcement are left to Adopt, which
    // has to follow.
    GSRetainingTree* oldFirst = parent->m_firstChild;
    child->m_previous = nullptr;
    child->m_next = oldFirst;
    if (oldFirst)
        oldFirst->m_previous = child;
    else
        parent->m_lastChild = child;
    parent->m_firstChild = child;
}

void GSRetainingTree::InsertChild(GSRetainingTree* parent, GSRetainingTree* child, std::int32_t index)
{
    if (!parent || !child)
        return;
    // With three children, index 3 finds child 2 and appends behind it, while index 4 finds no
    // child 3 and leaves the node unlinked and unretained.
    if (index > 0) {
        GSRetainingTree* sibling = parent->ChildAt(index - 1);
        if (sibling)
            InsertAfter(child, sibling);
        return;
    }
    // A negative index on an empty list has no sibling to go behind and falls through to the
    // first-child case.
    if (index < 0 && parent->m_firstChild) {
        InsertAfter(child, parent->LastChild());
        return;
    }
    LinkAsFirstChild(parent, child);
    Adopt(parent, child);
}

void GSRetainingTree::Adopt(GSRetainingTree* parent, GSRetainingTree* node)
{
    // The parent has to be set before the announcement, because NotifyChange finds the root
    // through it. The sibling links are complete by now too, so observers see the finished tree.
    // An observer may remove the node again, so it is not touched after the call.
    node->m_parent = parent;
    node->Retain();
    node->NotifyChange(kChangeInserted);
}

void GSRetainingTree::InsertAfter(GSRetainingTree* node, GSRetainingTree* sibling)
{
    if (!node || !sibling || !sibling->m_parent)
        return;
    GSRetainingTree* parent = sibling->m_parent;
    node->m_previous = sibling;
    node->m_next = sibling->m_next;
    // The last-child cache moves only if it named the sibling; a null cache stays null and
    // LastChild finds the new end by itself.
    if (sibling->m_next)
        sibling->m_next->m_previous = node;
    else if (parent->m_lastChild == sibling)
        parent->m_lastChild = node;
    sibling->m_next = node;
    Adopt(parent, node);
}

void GSRetainingTree::InsertBefore(GSRetainingTree* node, GSRetainingTree* sibling)
{
    if (!node || !sibling || !sibling->m_parent)
        return;
    GSRetainingTree* parent = sibling->m_parent;
    // The last-child cache needs no update, since the node always lands ahead of an existing
    // sibling.
    if (sibling->m_previous) {
        node->m_previous = sibling->m_previous;
        sibling->m_previous->m_next = node;
    } else {
        node->m_previous = nullptr;
        parent->m_firstChild = node;
    }
    node->m_next = sibling;
    sibling->m_previous = node;
    Adopt(parent, node);
}

void GSRetainingTree::RemoveFromParent(GSRetainingTree* node)
{
    if (!node || !node->m_parent)
        return;
    // Observers are told first, while parent and siblings can still be reached from the node.
    node->NotifyChange(kChangeRemoving);
    if (!node->m_parent)
        return; // an observer took the node out already
    Unlink(node);
    // The release comes after the unlinking: if it destroys the node, the destructor finds no
    // parent and neither announces nor unlinks a second time.
    node->Release();
}

void GSRetainingTree::Unlink(GSRetainingTree* node)
{
    GSRetainingTree* parent = node->m_parent;
    if (parent->m_firstChild == node) {
        parent->m_firstChild = node->m_next;
        if (node->m_next)
            node->m_next->m_previous = nullptr;
        // This holds when the node was the only child; otherwise the last child is unaffected by
        // the loss of the first.
        if (parent->m_lastChild == node)
            parent->m_lastChild = nullptr;
    } else {
        if (node->m_previous)
            node->m_previous->m_next = node->m_next;
        if (node->m_next)
            node->m_next->m_previous = node->m_previous;
        else
            parent->m_lastChild = node->m_previous;
    }
    // A node without links counts as free again: it can be inserted elsewhere, and
    // CanAdoptReadChild judges by the null parent.
    node->m_parent = nullptr;
    node->m_previous = nullptr;
    node->m_next = nullptr;
}

int GSRetainingTree::RemoveChildAt(std::int64_t index)
{
    GSRetainingTree* child = ChildAt(index);
    if (!child)
        return 0;
    RemoveFromParent(child);
    return 1;
}

void GSRetainingTree::RemoveAllChildren(bool clearParentLinks)
{
    // The list is detached first, so that a destructor run by a release finds this node empty.
    GSRetainingTree* child = m_firstChild;
    m_firstChild = nullptr;
    m_lastChild = nullptr;
    while (child) {
        // The release may destroy the child, so its successor is read beforehand.
        GSRetainingTree* next = child->m_next;
        if (clearParentLinks) {
            child->m_parent = nullptr;
            child->m_previous = nullptr;
            child->m_next = nullptr;
        }
        child->Release();
        child = next;
    }
}

namespace {

// Moves the children of a node one by one, in order, to the target: appended (first index
// negative) or inserted from the first index on.
void MoveEveryChild(GSRetainingTree* node, GSRetainingTree* target, std::int64_t firstIndex)
{
    // The count is fixed before the loop so that it ends even when the target is the node itself:
    // A B C becomes B C A, then C A B, then A B C again.
    std::int64_t count = node->CountChildren();
    for (std::int64_t i = 0; i < count; ++i) {
        // Each removal shifts the rest forward, so the next child to move is at index 0 each time.
        GSRetainingTree* child = node->ChildAt(0);
        if (!child)
            break;
        // This reference keeps the child alive between the old parent's release and the new
        // parent's retain.
        child->Retain();
        GSRetainingTree::RemoveFromParent(child);
        GSRetainingTree::InsertChild(target, child,
                                     firstIndex < 0 ? -1 : static_cast<std::int32_t>(firstIndex + i));
        child->Release();
    }
}

} // namespace

void GSRetainingTree::MoveChildrenTo(GSRetainingTree* target)
{
    // The target must not lie below this node, or a moved child would end up inside its own
    // subtree.
    if (target && HasChildren())
        MoveEveryChild(this, target, -1);
}

void GSRetainingTree::MoveChildrenToParent()
{
    // For a node at index 2 with children A and B, A goes to index 3 and B to index 4, directly
    // behind the node and ahead of its former next sibling.
    if (HasChildren() && m_parent)
        MoveEveryChild(this, m_parent, IndexInParent() + 1);
}

void GSRetainingTree::Dissolve()
{
    MoveChildrenToParent();
    // The parent's release may destroy this node, so nothing may follow this call.
    RemoveFromParent(this);
}

GSRetainingTree* GSRetainingTree::CloneTree()
{
    GSObject* object = Clone();
    if (!object)
        return nullptr;
    auto* copy = static_cast<GSRetainingTree*>(object);
    // A subclass whose Clone already copies the children is left alone; otherwise they would
    // appear twice.
    if (HasChildren() && !copy->HasChildren())
        CloneChildren(this, copy);
    return copy;
}

void GSRetainingTree::CloneChildren(GSRetainingTree* source, GSRetainingTree* copy)
{
    if (!source || !copy)
        return;
    for (GSRetainingTree* child = source->m_firstChild; child; child = child->m_next) {
        GSObject* object = child->Clone();
        // A child that cannot be cloned is left out with its whole subtree and the others are
        // still copied, so the copy may have fewer children without any error being reported.
        if (!object)
            continue;
        auto* childCopy = static_cast<GSRetainingTree*>(object);
        if (child->HasChildren() && !childCopy->HasChildren())
            CloneChildren(child, childCopy);
        InsertChild(copy, childCopy, -1);
    }
}

// ---- queries --------------------------------------------------------------------------------------

std::int64_t GSRetainingTree::CountChildren() const
{
    return gs::detail::CountSiblingsFrom(m_firstChild);
}

std::int64_t GSRetainingTree::CountDescendants() const
{
    return gs::detail::CountDescendants(this);
}

std::int64_t GSRetainingTree::Depth() const
{
    return gs::detail::Depth(this);
}

GSRetainingTree* GSRetainingTree::LastChild()
{
    // The cache is empty after a change that did not know the last child, and the result of the
    // walk is kept for the next call.
    if (!m_lastChild && m_firstChild)
        m_lastChild = m_firstChild->LastSibling();
    return m_lastChild;
}

GSRetainingTree* GSRetainingTree::LastSibling()
{
    GSRetainingTree* node = this;
    while (node->m_next)
        node = node->m_next;
    return node;
}

GSRetainingTree* GSRetainingTree::Root()
{
    return gs::detail::Root(this);
}

std::int64_t GSRetainingTree::IndexInParent() const
{
    // The first child comes through ChildAt, which a subclass may answer itself.
    return m_parent ? gs::detail::SiblingIndex<GSRetainingTree>(m_parent->ChildAt(0), this) : 0;
}

bool GSRetainingTree::IsDescendantOf(const GSRetainingTree* node) const
{
    return gs::detail::IsProperDescendant(this, node);
}

GSRetainingTree* GSRetainingTree::CommonAncestor(GSRetainingTree* a, GSRetainingTree* b)
{
    if (!a || !b)
        return nullptr;
    if (b->IsDescendantOf(a))
        return a;
    if (a->IsDescendantOf(b))
        return b;
    // Neither node is above the other here, so climbing from a meets the nearest shared ancestor
    // first. For a equal to b that is their parent.
    for (GSRetainingTree* ancestor = a->m_parent; ancestor; ancestor = ancestor->m_parent)
        if (b->IsDescendantOf(ancestor))
            return ancestor;
    return nullptr;
}

bool GSRetainingTree::IsBefore(GSRetainingTree* a, GSRetainingTree* b)
{
    if (!a || !b)
        return false;
    // This also covers two roots, whose parents are both null: with no sibling links the answer is
    // false. A node is not before itself.
    if (a->m_parent == b->m_parent) {
        for (GSRetainingTree* node = a->m_next; node; node = node->m_next)
            if (node == b)
                return true;
        return false;
    }
    // Depth-first order puts an ancestor ahead of everything below it.
    if (b->IsDescendantOf(a))
        return true;
    if (a->IsDescendantOf(b))
        return false;
    GSRetainingTree* common = CommonAncestor(a, b);
    // Nodes of separate trees have no order, and the answer is then true whichever comes first.
    if (!common)
        return true;
    // Both nodes are lifted to the children of the common ancestor, whose sibling order decides.
    // The loops end because that ancestor is a proper one of both.
    while (a->m_parent != common)
        a = a->m_parent;
    while (b->m_parent != common)
        b = b->m_parent;
    for (GSRetainingTree* node = a->m_next; node; node = node->m_next)
        if (node == b)
            return true;
    return false;
}

GSRetainingTree* GSRetainingTree::NextAfterSubtree() const
{
    return gs::detail::NextAfterSubtree(this);
}

GSRetainingTree* GSRetainingTree::LastVisibleDescendant(GSRetainingTree* node)
{
    if (!node)
        return nullptr;
    while (node->HasChildren()) {
        GSRetainingTree* last = node->LastChild();
        if (!last)
            break;
        node = last;
    }
    return node;
}

bool GSRetainingTree::HasSeveralChildren() const
{
    // HasChildren may be true in a subclass before any child is linked, so the first link is
    // tested as well.
    return HasChildren() && m_firstChild && m_firstChild->m_next;
}

bool GSRetainingTree::HasSingleChild() const
{
    return HasChildren() && m_firstChild && !m_firstChild->m_next;
}

GSRetainingTree* GSRetainingTree::NearestNeighbour(bool includeChildren) const
{
    if (includeChildren && HasChildren() && m_firstChild)
        return m_firstChild;
    if (m_next)
        return m_next;
    if (m_previous)
        return m_previous;
    // A parent that is itself a root is not offered; the answer is then null.
    if (m_parent && m_parent->m_parent)
        return m_parent;
    return nullptr;
}

namespace {

// A count of elements that take at least one byte each: a count of 0 or less reads nothing, a
// count beyond the bytes left is damage.
[[nodiscard]] GSStatus ReadCountWithin(GSFile* file, std::int64_t& count)
{
    if (file->ReadCount(count) != 0)
        return 1;
    if (count <= 0) {
        count = 0;
        return 0;
    }
    // A count of 5000 with 40 bytes left is refused before any element is read. A negative number
    // of bytes left turns the check off.
    std::int64_t left = file->GetBytesLeft();
    return left >= 0 && count > left ? 1 : 0;
}

} // namespace

// ---- index paths ----------------------------------------------------------------------------------

GSStatus GSRetainingTree::AppendIndexPathFrom(GSIndexPath& path, const GSRetainingTree* ancestor) const
{
    // The nodes from below the ancestor down to this one, collected bottom-up.
    std::int64_t start = path.Count();
    // Inserting at the fixed start reverses the climb: for child 2 of child 0 of the root, 2 goes
    // in first and 0 ahead of it, giving 0, 2. Entries already in the path, such as the upward
    // steps of a relative path, stay in front.
    for (const GSRetainingTree* node = this; node && node != ancestor && node->m_parent;
         node = node->m_parent)
        if (path.InsertAt(start, static_cast<std::int32_t>(node->IndexInParent())) != 0)
            return 1;
    return 0;
}

GSStatus GSRetainingTree::GetIndexPath(GSIndexPath& path) const
{
    path.ReleaseStorage();
    return AppendIndexPathFrom(path, nullptr);
}

int GSRetainingTree::GetRelativeIndexPath(GSIndexPath& path, const GSRetainingTree* from) const
{
    path.ReleaseStorage();
    // Climbs from the starting node until a proper ancestor of this node is met, noting -1 per
    // step. From child 0 to its sibling, child 2, the path is -1, 2; from a node to itself it is
    // -1 and its own index. A root has no proper ancestor, so a path to one answers 1.
    for (const GSRetainingTree* node = from; node; node = node->m_parent) {
        if (IsDescendantOf(node))
            return AppendIndexPathFrom(path, node);
        if (path.Append(-1) != 0)
            return 1;
    }
    return 1;
}

GSRetainingTree* GSRetainingTree::NodeAtIndexPath(GSRetainingTree* root, const GSIndexPath& path)
{
    return gs::detail::NodeAtIndexPath(root, path);
}

GSRetainingTree* GSRetainingTree::NodeAtRelativePath(GSRetainingTree* node, const GSIndexPath& path)
{
    // A step that leads nowhere makes the node null, which ends the loop and is the answer.
    for (std::int64_t i = 0; node && i < path.Count(); ++i)
        node = path[i] == -1 ? node->m_parent : node->ChildAt(path[i]);
    return node;
}

GSStatus GSRetainingTree::WriteIndexPath(const GSIndexPath& path, GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || file->WriteCount(path.Count()) != 0)
        return 1;
    for (std::int64_t i = 0; i < path.Count(); ++i)
        if (file->WriteCount(path[i]) != 0)
            return 1;
    return writer.EndTag() != 0 || writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSRetainingTree::ReadIndexPath(GSIndexPath& path, GSFile* file)
{
    path.ReleaseStorage();
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        // Fields with other tags are passed over, so a stream that holds more than the path can
        // still be read.
        if (tag != 0)
            return reader.SkipTag();
        std::int64_t count = 0;
        if (ReadCountWithin(file, count) != 0)
            return 1;
        for (std::int64_t i = 0; i < count; ++i) {
            std::int64_t index = 0;
            if (file->ReadCount(index) != 0 || path.Append(static_cast<std::int32_t>(index)) != 0)
                return 1;
        }
        return 0;
    });
    return status != 0 ? 1 : 0;
}

// ---- archive form ---------------------------------------------------------------------------------

GSStatus GSRetainingTree::WriteChildren(GSFile* file)
{
    if (file->WriteCount(CountChildren()) != 0)
        return 1;
    for (GSRetainingTree* child = m_firstChild; child; child = child->m_next)
        if (file->WriteObject(child) != 0)
            return 1;
    return 0;
}

bool GSRetainingTree::CanAdoptReadChild(GSObject* object) const
{
    if (!object->IsKindOfClass(&GSRetainingTree::s_runtimeClass))
        return false;
    // The cast is valid only after the class check above.
    auto* node = static_cast<GSRetainingTree*>(object);
    // A node read twice in one session is linked already; this node or one of its ancestors as
    // its own child would make the tree a cycle.
    return !node->m_parent && node != this && !IsDescendantOf(node);
}

GSStatus GSRetainingTree::ReadChildren(GSFile* file)
{
    std::int64_t count = 0;
    if (ReadCountWithin(file, count) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        GSObject* object = nullptr;
        if (file->ReadObject(object) != 0 || !object)
            return 1;
        if (!CanAdoptReadChild(object)) {
            // Not kept: an object nobody else holds goes away.
            object->Retain();
            object->Release();
            // Children linked before the failure stay in place, so a caller that gets 1 may hold a
            // partly filled node.
            return 1;
        }
        InsertChild(this, static_cast<GSRetainingTree*>(object), -1);
    }
    return 0;
}

GSStatus GSRetainingTree::ReadChildrenOfKind(GSFile* file, const GSRuntimeClass* kind)
{
    // Reading appends, so whatever follows the former last child is new; children that were there
    // before are not checked.
    GSRetainingTree* before = LastChild();
    // The qualified name bypasses virtual dispatch: a subclass calling this from its own Read
    // would otherwise recurse.
    GSStatus status = GSRetainingTree::Read(file);
    GSRetainingTree* node = before ? before->NextSibling() : FirstChild();
    while (node) {
        // Removal clears the node's links and may destroy it, so the successor is taken first. The
        // check also runs after a failed read, over the children that did arrive.
        GSRetainingTree* next = node->NextSibling();
        if (!node->IsKindOfClass(kind)) {
            RemoveFromParent(node);
            status = 1;
        }
        node = next;
    }
    return status;
}

GSStatus GSRetainingTree::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    // A leaf writes no field at all, and Read accepts that as a node without children.
    if (ChildAt(0) && (writer.BeginTag(0) != 0 || WriteChildren(file) != 0 || writer.EndTag() != 0))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSRetainingTree::Read(GSFile* file)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    GSStatus status = reader.BeginObject(0x100);
    if (status != 0)
        return status;
    status =
        reader.ReadFields([&](std::int32_t tag) { return tag == 0 ? ReadChildren(file) : reader.SkipTag(); });
    return status != 0 ? 1 : 0;
}

// ---- walkers --------------------------------------------------------------------------------------

GSRetainingTreeEnumerator::GSRetainingTreeEnumerator(GSRetainingTree* root, std::uint16_t flag) : m_flag(flag)
{
    if (root) {
        m_current = root->ChildAt(0);
        // The walk ends at the node that follows the whole subtree. For a root with next sibling S
        // that is S; for the last subtree of a tree it is null.
        m_end = root->NextAfterSubtree();
    }
}

GSRetainingTreeEnumerator::GSRetainingTreeEnumerator(GSRetainingTree* start, GSRetainingTree* end,
                                                     bool includeStart)
    : m_flag(1), m_end(end)
{
    if (includeStart || !start)
        m_current = start;
    else
        m_current = StepAfter(start);
    // A range that begins at its end is empty.
    if (m_current == m_end)
        m_current = nullptr;
}

GSRetainingTree* GSRetainingTreeEnumerator::StepAfter(GSRetainingTree* node) const
{
    if (m_flag != 0) {
        if (node->HasChildren()) {
            // A node may report children and yet yield none; the walk then continues behind it as
            // if it were a leaf.
            if (GSRetainingTree* child = node->ChildAt(0))
                return child;
        }
    } else if (node->FirstChild()) {
        return node->FirstChild();
    }
    return node->NextAfterSubtree();
}

GSRetainingTree* GSRetainingTreeEnumerator::Next()
{
    GSRetainingTree* node = m_current;
    if (!node)
        return nullptr;
    // The successor is fixed before the node is handed out, so children added to a returned leaf
    // are not visited. The walk holds no reference on that successor.
    m_current = StepAfter(node);
    if (m_current == m_end)
        m_current = nullptr;
    return node;
}

GSRetainingTreeReverseEnumerator::GSRetainingTreeReverseEnumerator(GSRetainingTree* start,
                                                                   GSRetainingTree* end, bool includeStart)
    : m_end(end)
{
    m_current = UnlessEnd(includeStart || !start ? start : StepBefore(start));
}

GSRetainingTree* GSRetainingTreeReverseEnumerator::UnlessEnd(GSRetainingTree* node) const
{
    // Only a root has no parent, so the walk stops there even if the end node is never met.
    return node == m_end || (node && !node->Parent()) ? nullptr : node;
}

GSRetainingTree* GSRetainingTreeReverseEnumerator::StepBefore(GSRetainingTree* node) const
{
    // The exact reverse of depth-first order: if X has children X1 and X2 and is followed by Y,
    // the steps from Y are X2, X1, X and then the parent of X.
    if (GSRetainingTree* previous = node->PreviousSibling()) {
        while (previous->HasChildren()) {
            GSRetainingTree* last = previous->LastChild();
            if (!last)
                break;
            previous = last;
        }
        return previous;
    }
    return node->Parent();
}

GSRetainingTree* GSRetainingTreeReverseEnumerator::Next()
{
    GSRetainingTree* node = m_current;
    if (!node)
        return nullptr;
    m_current = UnlessEnd(StepBefore(node));
    return node;
}
