#pragma once
// Intrusive singly linked lists: the links live in the elements, and every element records the
// list head it belongs to, so it can take itself out without being told the list. A list is one
// pointer variable holding the first element (null when empty), kept by the list's owner; it
// must stay where it is while it holds elements (or SetOwnerOfAll is called after it moved).
//
//   GSChain           a plain element that takes itself out of its list when destroyed;
//   GSDoubleChain     an element with a previous link as well;
//   GSRetainingChain  a GSObject element; a list holds one reference on each element in it.
//
// Positions are counted from 0; inserting at a position n > 0 places the element after the
// element at n-1; positions that are not found answer -1. No operation allocates memory.

#include "foundation/object/GSObject.h"

#include <cstdint>

struct GSChainLinks;

// The list operations that are alike for the three element kinds E: counting, positions, first
// and last element, the element before one, and re-pointing elements at a moved head.
template <class E> class GSChainList
{
public:
    static void InitList(E** list) noexcept { *list = nullptr; }

    static std::int32_t Count(E* const* list) noexcept;
    // The count of the list the element is in (0 when in none).
    std::int32_t Count() const noexcept;
    // The element at a position, null past the end.
    static E* ElementAt(E* const* list, std::int32_t position) noexcept;
    static E* First(E* const* list) noexcept { return *list; }
    static E* Last(E* const* list) noexcept;
    // First and last element of the list this element is in (null when in none).
    E* First() const noexcept;
    E* Last() const noexcept;
    // The element before this one (the previous link of a GSDoubleChain, else a walk from the
    // first), null for the first.
    E* Previous() const noexcept;
    // Points the element and all that follow it at a (moved) list head.
    static void SetOwnerOfAll(E* element, E** list) noexcept;

protected:
    GSChainList() noexcept = default;
    ~GSChainList() = default;
};

// The moves of the elements that a list holds no reference on.
template <class E> class GSPlainChain : public GSChainList<E>
{
public:
    // Moves the element (from whatever list it is in) to the front of a list.
    void AddFirst(E** list) noexcept;
    // Moves the element to the end of a list.
    void AddLast(E** list) noexcept;
    // Moves an element to a position: 0 (or an empty list) the front, a negative position the
    // end; a position past the count changes nothing.
    static void InsertAt(E** list, E* element, std::int32_t position) noexcept;
    // Takes the element out of its list (nothing when it is in none).
    void Remove() noexcept;
    static bool Contains(E* const* list, const E* element) noexcept;

protected:
    GSPlainChain() noexcept = default;
    ~GSPlainChain() = default;
};

class GSChain : public GSPlainChain<GSChain>
{
public:
    GSChain() noexcept = default;
    // A copy starts outside any list.
    GSChain(const GSChain&) noexcept {}
    GSChain& operator=(const GSChain&) noexcept { return *this; }
    // Takes the element out of its list.
    virtual ~GSChain();

    // Deletes the first element until the list is empty.
    static void DeleteAll(GSChain** list);

    GSChain* Next() const noexcept { return m_next; }
    GSChain** List() const noexcept { return m_list; }

private:
    friend struct GSChainLinks;
    GSChain* m_next = nullptr;
    GSChain** m_list = nullptr;
};

// An element with a previous link; it must be taken out of its list before it is destroyed.
class GSDoubleChain : public GSPlainChain<GSDoubleChain>
{
public:
    GSDoubleChain() noexcept = default;
    GSDoubleChain(const GSDoubleChain&) noexcept {}
    GSDoubleChain& operator=(const GSDoubleChain&) noexcept { return *this; }
    virtual ~GSDoubleChain();

    // Moves the element behind a listed element (nothing for itself).
    void InsertAfter(GSDoubleChain* anchor) noexcept;

    GSDoubleChain* Next() const noexcept { return m_next; }
    GSDoubleChain** List() const noexcept { return m_list; }

private:
    friend struct GSChainLinks;
    GSDoubleChain* m_previous = nullptr;
    GSDoubleChain* m_next = nullptr;
    GSDoubleChain** m_list = nullptr;
};

// A GSObject element; every insertion takes a reference for the list and every removal gives it
// back after the element was unlinked (so the release may destroy it). Moving an element within
// or between lists keeps its count.
class GSRetainingChain : public GSObject, public GSChainList<GSRetainingChain>
{
public:
    GSRetainingChain() noexcept = default;
    GSRetainingChain(const GSRetainingChain& other) noexcept : GSObject(other) {}
    GSRetainingChain& operator=(const GSRetainingChain&) noexcept { return *this; }
    // A listed element is held by its list, so it is never destroyed while listed.
    ~GSRetainingChain() override;

    void AddFirst(GSRetainingChain** list) noexcept;
    void AddLast(GSRetainingChain** list) noexcept;
    static void InsertAt(GSRetainingChain** list, GSRetainingChain* element, std::int32_t position) noexcept;
    void InsertAfter(GSRetainingChain* anchor) noexcept;
    // Takes the element out of its list and releases the list's reference.
    void Remove() noexcept;

    // Position of an element in a list, -1 when it is not in it.
    static std::int32_t IndexOf(GSRetainingChain* const* list, const GSRetainingChain* element) noexcept;
    // Position in its own list, -1 when in none.
    std::int32_t IndexInList() const noexcept;
    // The first element whose class is the given one or derived from it, null when none.
    static GSRetainingChain* FindKindOf(GSRetainingChain* const* list,
                                        const GSRuntimeClass* runtimeClass) noexcept;

    GSRetainingChain* Next() const noexcept { return m_next; }
    GSRetainingChain** List() const noexcept { return m_list; }

private:
    friend struct GSChainLinks;
    GSRetainingChain* m_next = nullptr;
    GSRetainingChain** m_list = nullptr;
};

extern template class GSChainList<GSChain>;
extern template class GSChainList<GSDoubleChain>;
extern template class GSChainList<GSRetainingChain>;
extern template class GSPlainChain<GSChain>;
extern template class GSPlainChain<GSDoubleChain>;

// Takes every element out of a retaining list, from the first to the last, releasing each.
void ReleaseRetainingChainList(GSRetainingChain** list) noexcept;
