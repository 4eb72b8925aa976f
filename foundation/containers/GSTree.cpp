// The plain tree node and its walker.

#include "foundation/containers/GSTree.h"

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
    if (index < 0)
        return nullptr;
    GSTree* child = m_firstChild;
    while (child && index-- > 0)
        child = child->m_next;
    return child;
}

std::int64_t GSTree::CountChildren() const
{
    std::int64_t count = 0;
    for (GSTree* child = m_firstChild; child; child = child->m_next)
        ++count;
    return count;
}

std::int64_t GSTree::CountDescendants() const
{
    std::int64_t count = 0;
    const GSTree* node = m_firstChild;
    while (node) {
        ++count;
        if (node->m_firstChild) {
            node = node->m_firstChild;
            continue;
        }
        while (node && node != this && !node->m_next)
            node = node->m_parent;
        if (!node || node == this)
            break;
        node = node->m_next;
    }
    return count;
}

std::int64_t GSTree::Depth() const
{
    std::int64_t depth = 0;
    for (const GSTree* node = m_parent; node; node = node->m_parent)
        ++depth;
    return depth;
}

GSTree* GSTree::LastChild() const
{
    GSTree* child = m_firstChild;
    while (child && child->m_next)
        child = child->m_next;
    return child;
}

GSTree* GSTree::Root()
{
    GSTree* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

std::int64_t GSTree::IndexInParent() const
{
    if (!m_parent)
        return 0;
    std::int64_t index = 0;
    for (GSTree* child = m_parent->m_firstChild; child; child = child->m_next, ++index)
        if (child == this)
            return index;
    return -1;
}

GSTree* GSTree::PreviousSibling() const
{
    if (!m_parent)
        return nullptr;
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
    if (!node)
        return false;
    for (const GSTree* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        if (ancestor == node)
            return true;
    return false;
}

GSTree* GSTree::NextAfterSubtree() const
{
    for (const GSTree* node = this; node; node = node->m_parent)
        if (node->m_next)
            return node->m_next;
    return nullptr;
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
        if (!sibling) {
            InsertChild(parent, node, 0);
            return;
        }
    } else if (index > 0) {
        sibling = parent->ChildAt(index - 1);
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
    node->m_next = sibling->m_next;
    sibling->m_next = node;
    node->m_parent = sibling->m_parent;
}

void GSTree::InsertBefore(GSTree* node, GSTree* sibling)
{
    if (!node || !sibling || !sibling->m_parent)
        return;
    GSTree* previous = sibling->PreviousSibling();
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
        for (GSTree* child = parent->m_firstChild; child; child = child->m_next) {
            if (child->m_next == node) {
                child->m_next = node->m_next;
                break;
            }
        }
    }
    node->m_parent = nullptr;
    node->m_next = nullptr;
}

void GSTree::GetIndexPath(GSIndexPath& path) const
{
    path.ReleaseStorage();
    for (const GSTree* node = this; node->m_parent; node = node->m_parent)
        path.InsertAt(0, static_cast<std::int32_t>(node->IndexInParent()));
}

GSTree* GSTree::NodeAtIndexPath(GSTree* root, const GSIndexPath& path)
{
    GSTree* node = root;
    for (std::int64_t i = 0; node && i < path.Count(); ++i)
        node = node->ChildAt(path[i]);
    return node;
}

GSTreeEnumerator::GSTreeEnumerator(GSTree* root)
{
    if (root) {
        m_current = root->FirstChild();
        m_end = root->NextAfterSubtree();
    }
}

GSTree* GSTreeEnumerator::Next()
{
    GSTree* node = m_current;
    if (!node)
        return nullptr;
    GSTree* next = node->FirstChild() ? node->FirstChild() : node->NextAfterSubtree();
    m_current = next == m_end ? nullptr : next;
    return node;
}
