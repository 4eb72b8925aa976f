#pragma once
// The structure queries that the plain and the reference-counting tree nodes share. They walk a
// node type N through its public links: Parent(), FirstChild() and NextSibling().

#include "foundation/containers/GSTree.h"

#include <cstdint>

namespace gs::detail {

// The sibling `index` places after `first` (null for a negative index or past the end).
template <class N> N* NthSibling(N* first, std::int64_t index)
{
    if (index < 0)
        return nullptr;
    N* node = first;
    while (node && index-- > 0)
        node = node->NextSibling();
    return node;
}

template <class N> std::int64_t CountSiblingsFrom(const N* first)
{
    std::int64_t count = 0;
    for (const N* node = first; node; node = node->NextSibling())
        ++count;
    return count;
}

// The position of a node among the siblings that start at `first`; -1 when it is not one of them.
template <class N> std::int64_t SiblingIndex(const N* first, const N* node)
{
    std::int64_t index = 0;
    for (const N* sibling = first; sibling; sibling = sibling->NextSibling(), ++index)
        if (sibling == node)
            return index;
    return -1;
}

// All nodes below a node, walked without recursion so that deep trees cannot exhaust the stack.
template <class N> std::int64_t CountDescendants(const N* root)
{
    std::int64_t count = 0;
    const N* node = root->FirstChild();
    while (node) {
        ++count;
        if (node->FirstChild()) {
            node = node->FirstChild();
            continue;
        }
        while (node && node != root && !node->NextSibling())
            node = node->Parent();
        if (!node || node == root)
            break;
        node = node->NextSibling();
    }
    return count;
}

template <class N> std::int64_t Depth(const N* node)
{
    std::int64_t depth = 0;
    for (const N* ancestor = node->Parent(); ancestor; ancestor = ancestor->Parent())
        ++depth;
    return depth;
}

template <class N> N* Root(N* node)
{
    while (node->Parent())
        node = node->Parent();
    return node;
}

// Whether `ancestor` is a proper ancestor of the node (false for null).
template <class N> bool IsProperDescendant(const N* node, const N* ancestor)
{
    if (!ancestor)
        return false;
    for (const N* above = node->Parent(); above; above = above->Parent())
        if (above == ancestor)
            return true;
    return false;
}

// The next sibling of the node or of its nearest ancestor that has one; null at the end.
template <class N> N* NextAfterSubtree(const N* node)
{
    for (; node; node = node->Parent())
        if (node->NextSibling())
            return node->NextSibling();
    return nullptr;
}

// The node an index path leads to from a root (child by child, through the node's ChildAt).
template <class N> N* NodeAtIndexPath(N* root, const GSIndexPath& path)
{
    N* node = root;
    for (std::int64_t i = 0; node && i < path.Count(); ++i)
        node = node->ChildAt(path[i]);
    return node;
}

} // namespace gs::detail
