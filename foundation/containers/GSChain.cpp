// Intrusive lists: the link operations shared by the three element kinds.

#include "foundation/containers/GSChain.h"

#include <cassert>
#include <type_traits>

// The list algorithms, written once over the element kind. A GSDoubleChain also keeps its
// previous links in step with the next links.
struct GSChainLinks
{
    // Chosen at compile time, so the code for m_previous is never instantiated for the kinds that
    // lack that member.
    template <class E> static constexpr bool kDouble = std::is_same_v<E, GSDoubleChain>;

    template <class E> static E* Last(E* const* list) noexcept
    {
        E* e = *list;
        while (e && e->m_next)
            e = e->m_next;
        return e;
    }

    // A walk from the head, so the cost grows with the position. Running off the end leaves e
    // null, which is the answer for a position past the end.
    template <class E> static E* ElementAt(E* const* list, std::int32_t position) noexcept
    {
        if (position < 0)
            return nullptr;
        E* e = *list;
        for (std::int32_t i = 0; e && i < position; ++i)
            e = e->m_next;
        return e;
    }

    // Compares addresses, not contents; a null element is never found.
    template <class E> static std::int32_t IndexOf(E* const* list, const E* element) noexcept
    {
        std::int32_t i = 0;
        for (E* e = *list; e; e = e->m_next, ++i)
            if (e == element)
                return i;
        return -1;
    }

    template <class E> static std::int32_t Count(E* const* list) noexcept
    {
        std::int32_t n = 0;
        for (E* e = *list; e; e = e->m_next)
            ++n;
        return n;
    }

    // The element before `element` in its list, walking from the first; null for the first.
    template <class E> static E* Predecessor(const E* element) noexcept
    {
        if constexpr (kDouble<E>) {
            return element->m_previous;
        } else {
            // An element in no list has no head to walk from.
            if (!element->m_list)
                return nullptr;
            E* previous = nullptr;
            for (E* e = *element->m_list; e; e = e->m_next) {
                if (e == element)
                    return previous;
                previous = e;
            }
            return nullptr;
        }
    }

    // Takes an element out of its list; false when it was in none.
    template <class E> static bool Unlink(E* element) noexcept
    {
        E** list = element->m_list;
        if (!list)
            return false;
        // Must be found before any link changes. For the singly linked kinds this is a walk from
        // the head, so removal costs time in proportion to the position; a GSDoubleChain reads it
        // directly.
        E* previous = Predecessor(element);
        // Without a predecessor the element should be the first, and the head moves on to its
        // successor. The comparison leaves the head alone when it does not point at this element.
        if (previous)
            previous->m_next = element->m_next;
        else if (*list == element)
            *list = element->m_next;
        if constexpr (kDouble<E>) {
            // When the first element leaves, previous is null, which is just what the new first
            // element must hold.
            if (element->m_next)
                element->m_next->m_previous = previous;
            element->m_previous = nullptr;
        }
        // Null links mark the element as free; a null m_list is what makes a second Unlink return
        // false and List() report no list.
        element->m_next = nullptr;
        element->m_list = nullptr;
        return true;
    }

    // Links a free element in front of a list.
    template <class E> static void LinkFirst(E* element, E** list) noexcept
    {
        element->m_list = list;
        // The old first element has to be saved here before the head is overwritten below.
        element->m_next = *list;
        if constexpr (kDouble<E>) {
            element->m_previous = nullptr;
            if (*list)
                (*list)->m_previous = element;
        }
        *list = element;
    }

    // Links a free element behind a listed one.
    template <class E> static void LinkAfter(E* element, E* anchor) noexcept
    {
        assert(anchor->m_list);
        // The list is taken from the anchor, so the anchor must be listed; the head itself never
        // changes, because something always precedes the new element.
        element->m_list = anchor->m_list;
        // Read before the anchor's link is redirected, or the rest of the list would be lost.
        element->m_next = anchor->m_next;
        anchor->m_next = element;
        if constexpr (kDouble<E>) {
            element->m_previous = anchor;
            if (element->m_next)
                element->m_next->m_previous = element;
        }
    }

    template <class E> static void AddFirst(E* element, E** list) noexcept
    {
        // Has to come first: if the element already led this list, LinkFirst would otherwise make
        // it its own successor.
        Unlink(element);
        LinkFirst(element, list);
    }

    template <class E> static void AddLast(E* element, E** list) noexcept
    {
        Unlink(element);
        // Tested after Unlink, because moving the only element of a list to its end has just
        // emptied that list. For the same reason Last is looked up afterwards and cannot return
        // the element itself.
        if (!*list)
            LinkFirst(element, list);
        else
            LinkAfter(element, Last(list));
    }

    // The element behind which an insertion at a position goes; null when the position lies
    // past the count. `front` is set when the element goes to the front instead.
    template <class E> static E* InsertionAnchor(E* const* list, std::int32_t position, bool& front) noexcept
    {
        // An empty list takes the element at the front whatever the position, even 5.
        front = !*list || position == 0;
        if (front)
            return nullptr;
        // In A B C, position 2 gives the anchor B, position 3 gives C and position 4 gives null.
        return position < 0 ? Last(list) : ElementAt(list, position - 1);
    }

    // Moves an element behind an anchor; an element placed behind itself stays where it is.
    template <class E> static void MoveAfter(E* element, E* anchor) noexcept
    {
        // Unlinking would clear the anchor's own m_list, and LinkAfter would then have no list to
        // join.
        if (anchor == element)
            return;
        Unlink(element);
        LinkAfter(element, anchor);
    }

    template <class E> static void InsertAt(E** list, E* element, std::int32_t position) noexcept
    {
        bool front;
        // The anchor is looked up while the element may still be in this list, so positions count
        // it. In A B C, moving A to position 2 finds B and yields B A C, with A ending at index 1;
        // moving C to position 1 finds A and yields A C B.
        E* anchor = InsertionAnchor(list, position, front);
        if (front)
            AddFirst(element, list);
        else if (anchor)
            MoveAfter(element, anchor);
    }

    template <class E> static void SetOwnerOfAll(E* element, E** list) noexcept
    {
        // Starts at the given element and goes forwards only, so pass the first one to cover a
        // whole list. The head variable is not written.
        for (E* e = element; e; e = e->m_next)
            e->m_list = list;
    }

    // ---- retaining lists: a reference is taken before the element leaves its old list, so a
    // move never destroys it; the old list's reference is then given back.

    static void RetainingAddFirst(GSRetainingChain* element, GSRetainingChain** list) noexcept
    {
        // An element held only by its old list goes from 1 reference to 2 and back to 1. One that
        // was in no list keeps the added reference, which now belongs to the new list.
        element->Retain();
        if (Unlink(element))
            element->Release();
        LinkFirst(element, list);
    }

    static void RetainingAddLast(GSRetainingChain* element, GSRetainingChain** list) noexcept
    {
        element->Retain();
        if (Unlink(element))
            element->Release();
        // As in AddLast, the list is examined only after the element has left it.
        if (!*list)
            LinkFirst(element, list);
        else
            LinkAfter(element, Last(list));
    }

    static void RetainingMoveAfter(GSRetainingChain* element, GSRetainingChain* anchor) noexcept
    {
        // Returns before Retain, so an element that stays in place gains no reference.
        if (anchor == element)
            return;
        element->Retain();
        if (Unlink(element))
            element->Release();
        LinkAfter(element, anchor);
    }

    static void RetainingInsertAt(GSRetainingChain** list, GSRetainingChain* element,
                                  std::int32_t position) noexcept
    {
        bool front;
        GSRetainingChain* anchor = InsertionAnchor(list, position, front);
        // When neither branch applies, the position was past the count: no reference is taken and
        // the element stays in its old list.
        if (front)
            RetainingAddFirst(element, list);
        else if (anchor)
            RetainingMoveAfter(element, anchor);
    }
};

// ---- operations alike for the three kinds -----------------------------------------------------

template <class E> std::int32_t GSChainList<E>::Count(E* const* list) noexcept
{
    return GSChainLinks::Count(list);
}

template <class E> std::int32_t GSChainList<E>::Count() const noexcept
{
    // E derives from this template, so the cast reaches the List() of the concrete class without a
    // virtual call. It is null for an element in no list, a case the members that read the head
    // must test before dereferencing.
    E* const* list = static_cast<const E*>(this)->List();
    return list ? GSChainLinks::Count(list) : 0;
}

template <class E> E* GSChainList<E>::ElementAt(E* const* list, std::int32_t position) noexcept
{
    return GSChainLinks::ElementAt(list, position);
}

template <class E> E* GSChainList<E>::Last(E* const* list) noexcept
{
    return GSChainLinks::Last(list);
}

template <class E> E* GSChainList<E>::First() const noexcept
{
    E* const* list = static_cast<const E*>(this)->List();
    return list ? *list : nullptr;
}

template <class E> E* GSChainList<E>::Last() const noexcept
{
    E* const* list = static_cast<const E*>(this)->List();
    return list ? GSChainLinks::Last(list) : nullptr;
}

template <class E> E* GSChainList<E>::Previous() const noexcept
{
    return GSChainLinks::Predecessor(static_cast<const E*>(this));
}

template <class E> void GSChainList<E>::SetOwnerOfAll(E* element, E** list) noexcept
{
    GSChainLinks::SetOwnerOfAll(element, list);
}

template <class E> void GSPlainChain<E>::AddFirst(E** list) noexcept
{
    GSChainLinks::AddFirst(static_cast<E*>(this), list);
}

template <class E> void GSPlainChain<E>::AddLast(E** list) noexcept
{
    GSChainLinks::AddLast(static_cast<E*>(this), list);
}

template <class E> void GSPlainChain<E>::InsertAt(E** list, E* element, std::int32_t position) noexcept
{
    GSChainLinks::InsertAt(list, element, position);
}

template <class E> void GSPlainChain<E>::Remove() noexcept
{
    GSChainLinks::Unlink(static_cast<E*>(this));
}

template <class E> bool GSPlainChain<E>::Contains(E* const* list, const E* element) noexcept
{
    return GSChainLinks::IndexOf(list, element) >= 0;
}

// The member bodies exist only in this source, and the header declares these instantiations
// extern, so another element kind needs its own line here and there. GSPlainChain is not
// instantiated for GSRetainingChain, whose moves must also adjust references.
template class GSChainList<GSChain>;
template class GSChainList<GSDoubleChain>;
template class GSChainList<GSRetainingChain>;
template class GSPlainChain<GSChain>;
template class GSPlainChain<GSDoubleChain>;

// ---- GSChain ----------------------------------------------------------------------------------

GSChain::~GSChain()
{
    // Reads and may write the list head through m_list, so the head variable must outlive the
    // elements still in it. Does nothing for an element already taken out.
    Remove();
}

// The elements must have been created with new, since each one is deleted.
void GSChain::DeleteAll(GSChain** list)
{
    // Each destructor takes its element out, so the next one becomes the first.
    while (*list)
        delete *list;
}

// ---- GSDoubleChain ----------------------------------------------------------------------------

GSDoubleChain::~GSDoubleChain()
{
    // Taking the element out is its owner's duty; a listed element would leave dangling links.
    assert(!m_list);
}

void GSDoubleChain::InsertAfter(GSDoubleChain* anchor) noexcept
{
    // With a null or unlisted anchor the call changes nothing, and the element stays in whatever
    // list it is in. This also upholds the condition LinkAfter asserts.
    if (anchor && anchor->m_list)
        GSChainLinks::MoveAfter(this, anchor);
}

// ---- GSRetainingChain -------------------------------------------------------------------------

GSRetainingChain::~GSRetainingChain()
{
    assert(!m_list);
}

void GSRetainingChain::AddFirst(GSRetainingChain** list) noexcept
{
    GSChainLinks::RetainingAddFirst(this, list);
}

void GSRetainingChain::AddLast(GSRetainingChain** list) noexcept
{
    GSChainLinks::RetainingAddLast(this, list);
}

void GSRetainingChain::InsertAt(GSRetainingChain** list, GSRetainingChain* element,
                                std::int32_t position) noexcept
{
    GSChainLinks::RetainingInsertAt(list, element, position);
}

void GSRetainingChain::InsertAfter(GSRetainingChain* anchor) noexcept
{
    if (anchor && anchor->m_list)
        GSChainLinks::RetainingMoveAfter(this, anchor);
}

void GSRetainingChain::Remove() noexcept
{
    // Only a listed element has a list reference to give back, so removing a free one must not
    // release. Release comes last because the element may no longer exist afterwards.
    if (GSChainLinks::Unlink(this))
        Release();
}

std::int32_t GSRetainingChain::IndexOf(GSRetainingChain* const* list,
                                       const GSRetainingChain* element) noexcept
{
    return GSChainLinks::IndexOf(list, element);
}

std::int32_t GSRetainingChain::IndexInList() const noexcept
{
    return m_list ? GSChainLinks::IndexOf(m_list, this) : -1;
}

GSRetainingChain* GSRetainingChain::FindKindOf(GSRetainingChain* const* list,
                                               const GSRuntimeClass* runtimeClass) noexcept
{
    // The match is returned without an added reference; a caller that keeps it beyond its time in
    // the list has to call Retain.
    for (GSRetainingChain* e = *list; e; e = e->m_next)
        if (e->IsKindOfClass(runtimeClass))
            return e;
    return nullptr;
}

void ReleaseRetainingChainList(GSRetainingChain** list) noexcept
{
    // Rereads the head on each pass instead of following m_next, since Remove may destroy the
    // element. The loop ends only if the elements record this very head: after moving a head, call
    // SetOwnerOfAll first, or Remove would not advance *list.
    while (*list)
        (*list)->Remove();
}
