#pragma once
// A growable array handle over a shared, reference-counted element block (GSArrayData).
// Copying a handle shares the block; the first change through a handle whose block is shared
// first gives that handle a private copy (copy on write).

#include "foundation/containers/GSArrayData.h"
#include "foundation/containers/GSBadIndex.h"

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <new>

class GSFile;

namespace gs::detail {

// Equality of two elements: the element type's three-way Compare when it has one (strings),
// else its == operator.
template <class T> bool ElementsEqual(const T& a, const T& b)
{
    if constexpr (requires { a.Compare(b); })
        return a.Compare(b) == 0;
    else
        return a == b;
}

// The element type's own order as a three-way result (negative, 0, positive).
template <class T> int CompareElements(const T& a, const T& b)
{
    if constexpr (requires { a.Compare(b); }) {
        auto c = a.Compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
        return a < b ? -1 : (b < a ? 1 : 0);
    }
}

} // namespace gs::detail

template <class T> class GSDynaArray
{
public:
    using Block = GSArrayData<T>;

    // A capacity of 0 leaves the array without a block; a positive one makes a block of it.
    explicit GSDynaArray(std::int64_t capacity = 0, std::int64_t growthStep = -100) : m_growthStep(growthStep)
    {
        if (capacity > 0)
            Install(NewBlock(capacity));
    }
    GSDynaArray(const GSDynaArray& other) noexcept : m_growthStep(other.m_growthStep), m_block(other.m_block)
    {
        if (m_block)
            m_block->Retain();
    }
    // Shares the other's block; the growth step stays.
    GSDynaArray& operator=(const GSDynaArray& other) noexcept
    {
        if (m_block != other.m_block)
            Install(other.m_block);
        return *this;
    }
    virtual ~GSDynaArray() { ReleaseBlock(); }

    std::int64_t Count() const { return m_block ? m_block->Count() : 0; }
    std::int64_t Capacity() const { return m_block ? m_block->Capacity() : 0; }
    std::int64_t GrowthStep() const { return m_growthStep; }
    // The shared block (null without one); for diagnostics and tests.
    const Block* GetBlock() const { return m_block; }

    // Read access: throws gs::bad_index outside 0..count-1. Never copies the block.
    const T& operator[](std::int64_t i) const
    {
        if (i < 0 || i >= Count())
            throw gs::bad_index();
        return m_block->Elements()[i];
    }
    // The elements for reading (null without storage).
    const T* Elements() const { return m_block ? m_block->Elements() : nullptr; }
    const T* begin() const { return Elements(); }
    const T* end() const { return Elements() ? Elements() + Count() : nullptr; }

    // The writable element i, after making the block exclusive; throws outside 0..count-1.
    T& ElementAt(std::int64_t i)
    {
        if (i < 0 || i >= Count())
            throw gs::bad_index();
        std::int64_t capacity = m_block->Capacity();
        if (EnsureCapacity(capacity, capacity, false) != 0 || !m_block || i >= m_block->Count())
            throw gs::bad_index(); // the private copy could not be made
        return m_block->Elements()[i];
    }

    // The element storage after making the block exclusive at its capacity (null without one).
    T* GetWritableElements()
    {
        if (!m_block)
            return nullptr;
        std::int64_t capacity = m_block->Capacity();
        if (EnsureCapacity(capacity, capacity, false) != 0)
            return nullptr; // the private copy could not be made
        return m_block ? m_block->Elements() : nullptr;
    }

    // The writable last element; throws for an empty array.
    T& LastElement()
    {
        if (Count() == 0)
            throw gs::bad_index();
        return ElementAt(Count() - 1);
    }

    // n plus the growth of the growth rule: a step >= 0 adds itself, a negative step adds that
    // percentage of n (8 when that comes to 0).
    std::int64_t GrowCount(std::int64_t n) const
    {
        return GSSaturatingAdd(n, GSGrowthForCount(n, m_growthStep));
    }

    // Makes sure the array can hold `minimum` elements in a block of its own. `capacity` is the
    // capacity wanted (negative: by the growth rule); `extra` tells that the caller holds one
    // temporary reference on the block. 0, or 1 when the array ends without a block or without
    // room for `minimum` elements (a failed copy of the block leaves the array empty).
    [[nodiscard]] GSStatus EnsureCapacity(std::int64_t minimum, std::int64_t capacity, bool extra)
    {
        std::int64_t c = capacity;
        if (!m_block) {
            if (c < 0)
                c = GrownCapacity(minimum);
            if (c > 0)
                Install(NewBlock(c));
        } else if (c == 0) {
            ReleaseBlock();
        } else {
            std::int32_t references = References(m_block);
            std::int64_t current = m_block->Capacity();
            if (references == (extra ? 2 : 1)) {
                if (current < minimum) {
                    if (c < 0)
                        c = GrownCapacity(minimum);
                    if (c >= 0 && c != current)
                        ReplaceWithClone(c);
                }
            } else {
                if (c < 0)
                    c = GrownCapacity(minimum);
                if (references > 1)
                    ReplaceWithClone(c >= 0 ? c : m_block->Count());
                else if (c >= 0 && c != current && current < (minimum < 0 ? current : minimum))
                    ReplaceWithClone(c);
            }
        }
        return (m_block && m_block->Capacity() >= minimum) ? 0 : 1;
    }

    // Makes the block exclusive with room for at least n elements.
    [[nodiscard]] GSStatus SetMinimumCapacity(std::int64_t n)
    {
        if (Capacity() < n || (m_block && References(m_block) > 1))
            return EnsureCapacity(n, n, false);
        return 0;
    }

    // Inserts k copies of a value at an index (0..count; else gs::bad_index). The value may be
    // one of the array's own elements. 0, or 1 when no room could be made (nothing inserted).
    [[nodiscard]] GSStatus InsertRepeated(std::int64_t index, const T& value, std::int64_t k)
    {
        TemporaryReference hold;
        if (m_block && (References(m_block) >= 2 ||
                        (m_block->Count() == m_block->Capacity() &&
                         GSSlotIndexOf<T>(m_block->Elements(), m_block->Capacity(), &value) >= 0)))
            hold.Take(m_block);
        if (PrepareInsertion(index, k, hold.Held()) != 0)
            return 1;
        if (k > 0)
            m_block->InsertRepeated(index, value, k);
        return 0;
    }

    // Inserts k elements copied from an array of values, which may lie inside this array's own
    // block (index 0..count; else gs::bad_index). 0, or 1 when no room could be made.
    [[nodiscard]] GSStatus InsertElements(std::int64_t index, const T* values, std::int64_t k)
    {
        TemporaryReference hold;
        if (m_block)
            hold.Take(m_block);
        if (PrepareInsertion(index, values ? k : 0, hold.Held()) != 0)
            return 1;
        if (k > 0 && values)
            m_block->InsertElements(index, values, k);
        return 0;
    }

    // Appends k slots for the caller to fill in place (a reader writes straight into them) and
    // answers the first: room for count + k is made as for an insertion, then the count grows
    // by k; the slots keep whatever they held (plain types stay uninitialised). Null, with
    // nothing changed, for k <= 0 or when no room could be made.
    T* AppendSlots(std::int64_t k)
    {
        std::int64_t count = Count();
        if (k <= 0 || PrepareInsertion(count, k, false) != 0)
            return nullptr;
        m_block->SetCount(count + k);
        return m_block->Elements() + count;
    }

    // Appends all elements of another array (which may be this one).
    [[nodiscard]] GSStatus AppendArray(const GSDynaArray& other)
    {
        return InsertElements(Count(), other.Elements(), other.Count());
    }

    // Appends one value: in place when the block is exclusive and has room.
    [[nodiscard]] GSStatus Append(const T& value)
    {
        if (m_block && References(m_block) == 1 && m_block->Count() < m_block->Capacity()) {
            std::int64_t count = m_block->Count();
            m_block->Elements()[count] = value;
            m_block->SetCount(count + 1);
            return 0;
        }
        return InsertRepeated(Count(), value, 1);
    }

    // Removes k elements from an index (0..count; else gs::bad_index); a run that ends past the
    // count removes nothing.
    void RemoveRange(std::int64_t index, std::int64_t k)
    {
        std::int64_t count = Count();
        if (index < 0 || index > count)
            throw gs::bad_index();
        if (k <= 0 || !m_block)
            return;
        std::int64_t capacity = m_block->Capacity();
        if (EnsureCapacity(capacity, capacity, false) != 0 || !m_block || k > m_block->Count() - index)
            return;
        T* elements = m_block->Elements();
        std::move(elements + index + k, elements + m_block->Count(), elements + index);
        m_block->SetCount(m_block->Count() - k);
    }

    // Empties the array; the block (made exclusive) and its capacity stay.
    void RemoveAll()
    {
        if (!m_block)
            return;
        if (References(m_block) > 1) {
            // Nothing of the shared elements is kept, so a fresh block replaces the copy.
            Install(NewBlock(m_block->Capacity()));
            return;
        }
        m_block->SetCount(0);
    }

    // Sorts in place with a three-way comparison of two elements (negative, 0, positive); the
    // order of equal elements is not kept.
    template <class Compare> void Sort(Compare compare)
    {
        if (!m_block)
            return;
        std::int64_t capacity = m_block->Capacity();
        if (EnsureCapacity(capacity, capacity, false) != 0 || !m_block || !m_block->Elements())
            return;
        T* elements = m_block->Elements();
        std::sort(elements, elements + m_block->Count(),
                  [&compare](const T& a, const T& b) { return compare(a, b) < 0; });
    }
    // Sorts by the element type's own order.
    void Sort() { Sort(gs::detail::CompareElements<T>); }

    // The index of an element for which compare(key, element) gives 0, by bisection over the
    // sorted elements; -1 when none.
    template <class Key, class Compare> std::int64_t BinarySearch(const Key& key, Compare compare) const
    {
        const T* elements = Elements();
        std::int64_t low = 0;
        std::int64_t high = Count();
        while (elements && low < high) {
            std::int64_t mid = low + (high - low) / 2;
            int c = compare(key, elements[mid]);
            if (c < 0)
                high = mid;
            else if (c > 0)
                low = mid + 1;
            else
                return mid;
        }
        return -1;
    }
    std::int64_t BinarySearch(const T& key) const
    {
        return BinarySearch(key, gs::detail::CompareElements<T>);
    }

    // Inserts a value at its sorted place and answers that index (see SortedPosition). Answers
    // -1 when no room could be made.
    template <class Compare> std::int64_t InsertSorted(const T& value, Compare compare)
    {
        std::int64_t index = SortedPosition(value, compare);
        return InsertRepeated(index, value, 1) == 0 ? index : -1;
    }
    std::int64_t InsertSorted(const T& value) { return InsertSorted(value, gs::detail::CompareElements<T>); }

    // True when both arrays share one block (or have none), or hold equal elements.
    bool IsEqual(const GSDynaArray& other) const
    {
        if (m_block == other.m_block)
            return true;
        if (!m_block)
            return other.m_block->Count() == 0;
        if (!other.m_block)
            return m_block->Count() == 0;
        std::int64_t count = m_block->Count();
        if (count != other.m_block->Count())
            return false;
        const T* a = m_block->Elements();
        const T* b = other.m_block->Elements();
        for (std::int64_t i = count - 1; i >= 0; --i)
            if (!gs::detail::ElementsEqual(a[i], b[i]))
                return false;
        return true;
    }

    // The archive form, defined in GSDynaArrayArchive.h (include it where these are used): an
    // object without tags of version 0x200 followed by an archive session of its own when
    // ownArchive is set, else 0x100; then the count and the elements (bytes as one block). 0, or
    // 1 on failure.
    [[nodiscard]] GSStatus Write(GSFile& file, bool ownArchive) const;
    // Reads the archive form; with replace the current block is released first, otherwise the
    // elements read are appended. Versions 0x100 to 0x107 and from 0x200 on hold the elements one
    // by one, 0x108 to 0x1FF plain elements as one compressed block. The elements read before a
    // failure stay. 0, or 1 on failure.
    [[nodiscard]] GSStatus Read(GSFile& file, bool replace);

private:
    // The checks and the room of an insertion of k elements at an index: gs::bad_index outside
    // 0..count; nothing to do for k <= 0; 1 when room for count + k could not be made.
    [[nodiscard]] GSStatus PrepareInsertion(std::int64_t index, std::int64_t k, bool extra)
    {
        std::int64_t count = Count();
        if (index < 0 || index > count)
            throw gs::bad_index();
        if (k <= 0)
            return 0;
        if (k > GSMaxElementCount<T>() - count) {
            ReportArrayOutOfMemory();
            return 1;
        }
        return EnsureCapacity(count + k, -1, extra);
    }

    // 0 for an empty array or when the value is not above the first element; otherwise the
    // index of the first equal element the bisection meets, or the place after the last element
    // below the value.
    template <class Compare> std::int64_t SortedPosition(const T& value, Compare compare) const
    {
        std::int64_t count = Count();
        const T* elements = Elements();
        if (count == 0 || !elements || compare(value, elements[0]) < 1)
            return 0;
        std::int64_t low = 0;
        std::int64_t high = count - 1;
        while (low <= high) {
            std::int64_t mid = low + (high - low) / 2;
            int c = compare(value, elements[mid]);
            if (c == 0)
                return mid;
            if (c < 0)
                high = mid - 1;
            else
                low = mid + 1;
        }
        return low;
    }

    // A reference taken on a block for the length of one operation.
    class TemporaryReference
    {
    public:
        TemporaryReference() = default;
        TemporaryReference(const TemporaryReference&) = delete;
        TemporaryReference& operator=(const TemporaryReference&) = delete;
        ~TemporaryReference()
        {
            if (m_block)
                m_block->Release();
        }
        void Take(Block* block)
        {
            block->Retain();
            m_block = block;
        }
        bool Held() const { return m_block != nullptr; }

    private:
        Block* m_block = nullptr;
    };

    // The capacity chosen by the growth rule when room for `minimum` elements is needed: the
    // current count grown by the rule (0 -> 8 -> 16 -> 32 with step -100), at least `minimum`.
    std::int64_t GrownCapacity(std::int64_t minimum) const
    {
        std::int64_t grown = GrowCount(Count());
        return grown > minimum ? grown : minimum;
    }

    // The block's reference count. A count of 1 seen here means that other handles have given
    // their references up; the fence orders their last reads of the elements before our writes.
    static std::int32_t References(const Block* block)
    {
        std::int32_t references = block->RetainCount();
        std::atomic_thread_fence(std::memory_order_acquire);
        return references;
    }

    static Block* NewBlock(std::int64_t capacity)
    {
        auto* block = new (std::nothrow) Block(capacity);
        if (!block)
            ReportArrayOutOfMemory();
        return block;
    }

    // Takes a reference on a block (or none) and gives up the current one.
    void Install(Block* block) { AssignRetained(m_block, block); }

    void ReleaseBlock() { Install(nullptr); }

    // Replaces the block by a copy of capacity c (never below the count, so that no element is
    // dropped); without one the array is left without a block.
    void ReplaceWithClone(std::int64_t c)
    {
        std::int64_t count = m_block->Count();
        Install(m_block->CloneWithCapacity(c > count ? c : count));
    }

    std::int64_t m_growthStep;
    Block* m_block = nullptr;
};
