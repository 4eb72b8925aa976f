// The plain tree node and its walker.

#include "foundation/containers/GSTree.h"

#include "foundation/containers/GSTreeQueries_p.h"

// Implements a singly linked tree whose nodes own their children, with a forward walker over the
// descendants. Destroying a node takes it out of its parent's list and deletes its subtree, so
// linked children have to be created with new. There is no link to the previous sibling and no
// last-child cache: appending, inserting before a node and removing scan the sibling list from its
// start. The insertion methods do not detach a node from an earlier place, so RemoveFromParent has
// to come first.
GSTree::~GSTree()
{
    RemoveFromParent(this);
    DeleteAllChildren(true);
}

void GSTree::DeleteAllChildren(bool clearParentLinks)
{
    // The list is detached first, so that a child's destructor does not search it.
    GSTree* child = m_firstChild;
    m_firstChild = nullptr;
    while (child) {
        // The child is gone after the delete, so its successor is read beforehand.
        GSTree* next = child->m_next;
        // The child's destructor finds the detached (empty) list either way.
        if (clearParentLinks)
            child->m_parent = nullptr;
        delete child;
        child = next;
    }
}

GSTree* GSTree::ChildAt(std::int64_t index) const
{
    return gs::detail::NthSibling(m_firstChild, index);
}

std::int64_t GSTree::CountChildren() const
{
    return gs::detail::CountSiblingsFrom(m_firstChild);
}

std::int64_t GSTree::CountDescendants() const
{
    return gs::detail::CountDescendants(this);
}

std::int64_t GSTree::Depth() const
{
    return gs::detail::Depth(this);
}

GSTree* GSTree::LastChild() const
{
    // Walks the whole list on each call, so appending n children one by one takes time growing
    // with the square of n.
    GSTree* child = m_firstChild;
    while (child && child->m_next)
        child = child->m_next;
    return child;
}

GSTree* GSTree::Root()
{
    return gs::detail::Root(this);
}

std::int64_t GSTree::IndexInParent() const
{
    return m_parent ? gs::detail::SiblingIndex(m_parent->m_firstChild, this) : 0;
}

GSTree* GSTree::PreviousSibling() const
{
    if (!m_parent)
        return nullptr;
    // Trails one node behind the scan and therefore is still null when the first child matches.
    GSTree* previous = nullptr;
    for (GSTree* child = m_parent->m_firstChild; child; child = child->m_next) {
        if (child == this)
            return previous;
        previous = child;
    }
    return nullptr;
}

bool GSTree::IsDescendantOf(const GSTree* node) const
{
    return gs::detail::IsProperDescendant(this, node);
}

GSTree* GSTree::NextAfterSubtree() const
{
    return gs::detail::NextAfterSubtree(this);
}

void GSTree::InsertChild(GSTree* parent, GSTree* node, std::int32_t index)
{
    if (!parent || !node)
        return;
    if (index == 0) {
        node->m_next = parent->m_firstChild;
        parent->m_firstChild = node;
        node->m_parent = parent;
        return;
    }
    GSTree* sibling;
    if (index == -1) {
        sibling = parent->LastChild();
        // An empty list has no sibling to go behind, so the node becomes the first child.
        if (!sibling) {
            InsertChild(parent, node, 0);
            return;
        }
    } else if (index > 0) {
        sibling = parent->ChildAt(index - 1);
        // With two children, index 2 finds child 1 and appends, while index 3 finds nothing and
        // the caller keeps the unlinked node.
        if (!sibling)
            return;
    } else {
        return;
    }
    InsertAfter(node, sibling);
}

void GSTree::InsertAfter(GSTree* node, GSTree* sibling)
{
    if (!node || !sibling || !sibling->m_parent)
        return;
    // The sibling's old successor has to be saved in the node before the next line overwrites it.
    node->m_next = sibling->m_next;
    sibling->m_next = node;
    node->m_parent = sibling->m_parent;
}

void GSTree::InsertBefore(GSTree* node, GSTree* sibling)
{
    if (!node || !sibling || !sibling->m_parent)
        return;
    GSTree* previous = sibling->PreviousSibling();
    // With a predecessor this is an insertion behind it; without one the sibling is the first
    // child and the parent's link has to change instead.
    if (previous) {
        InsertAfter(node, previous);
        return;
    }
    GSTree* parent = sibling->m_parent;
    node->m_next = parent->m_firstChild;
    parent->m_firstChild = node;
    node->m_parent = parent;
}

void GSTree::RemoveFromParent(GSTree* node)
{
    if (!node || !node->m_parent)
        return;
    GSTree* parent = node->m_parent;
    if (parent->m_firstChild == node) {
        parent->m_firstChild = node->m_next;
    } else {
        // Only the predecessor's link leads to the node, so it has to be searched for.
        for (GSTree* child = parent->m_firstChild; child; child = child->m_next) {
            if (child->m_next == node) {
                child->m_next = node->m_next;
                break;
            }
        }
    }
    // The node keeps its own children and now belongs to the caller; no parent will delete it.
    node->m_parent = nullptr;
    node->m_next = nullptr;
}

GSStatus GSTree::GetIndexPath(GSIndexPath& path) const
{
    path.ReleaseStorage();
    // The climb meets the deepest index first, so each further one goes in front: child 1 of child
    // 3 of the root gives 1, then 3, 1.
    for (const GSTree* node = this; node->m_parent; node = node->m_parent)
        if (path.InsertAt(0, static_cast<std::int32_t>(node->IndexInParent())) != 0)
            return 1;
    return 0;
}

GSTree* GSTree::NodeAtIndexPath(GSTree* root, const GSIndexPath& path)
{
    return gs::detail::NodeAtIndexPath(root, path);
}

GSTreeEnumerator::GSTreeEnumerator(GSTree* root)
{
    if (root) {
        m_current = root->FirstChild();
        // The first node outside the subtree marks the end, so a walk begun in the middle of a
        // tree does not run on into the root's siblings.
        m_end = root->NextAfterSubtree();
    }
}

GSTree* GSTreeEnumerator::Next()
{
    GSTree* node = m_current;
    if (!node)
        return nullptr;
    // The next node is chosen before this one is returned. A returned leaf may therefore be
    // deleted by the caller, but not a node with children, since the walk already stands on its
    // first child.
    GSTree* next = node->FirstChild() ? node->FirstChild() : node->NextAfterSubtree();
    m_current = next == m_end ? nullptr : next;
    return node;
}
