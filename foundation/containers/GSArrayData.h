#pragma once
// The reference-counted element block shared by copy-on-write array handles and strings.

#include "foundation/object/GSObject.h"
#include "platform/memory/LargeBlock.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>

// Posts the out-of-memory message with the empty string as context (defined with the arrays,
// so that this header needs no string).
void ReportArrayOutOfMemory() noexcept;

// Largest element count whose byte size an allocation can be asked for without overflow.
template <class T> constexpr std::int64_t GSMaxElementCount()
{
    return static_cast<std::int64_t>(PTRDIFF_MAX / sizeof(T));
}

// a + b, held at the limits of the 64-bit range instead of overflowing.
inline std::int64_t GSSaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// The growth rule of the framework's arrays: the room added to a count n by a growth step. A step
// of 0 or more adds itself; a negative step adds |step| percent of n (truncated toward zero), 8 when
// that comes to 0, so -100 doubles. Held at the 64-bit limits instead of overflowing.
inline std::int64_t GSGrowthForCount(std::int64_t n, std::int64_t step)
{
    if (step >= 0)
        return step;
    __int128 q = static_cast<__int128>(n) * step / -100;
    if (q == 0)
        return 8;
    return q > INT64_MAX ? INT64_MAX : (q < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(q));
}

// Whether n elements of T live in a large block of the platform (platform/memory/LargeBlock.h):
// plain element types that need no construction or destruction, from kLargeBlockBytes on. Such
// blocks are mostly written in full right after they are made (payloads read from a stream),
// which huge pages make much cheaper.
template <class T> bool IsLargeElementBlock(std::int64_t n)
{
    if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>)
        return n >= static_cast<std::int64_t>(platform::kLargeBlockBytes / sizeof(T));
    else
        return false;
}

// An array of n default-constructed elements (plain types stay uninitialised, as a block's unused
// slots may hold anything); null for n <= 0. When the allocation fails (or its
// byte size cannot be expressed) the out-of-memory message is posted and null answered.
// FreeElements gives the array back.
template <class T> T* AllocateOrReport(std::int64_t n)
{
    if (n <= 0)
        return nullptr;
    T* elements = nullptr;
    if (n <= GSMaxElementCount<T>()) {
        if (IsLargeElementBlock<T>(n)) {
            void* block = platform::AllocateLargeBlock(static_cast<std::size_t>(n) * sizeof(T));
            if (block) {
                elements = static_cast<T*>(block);
                std::uninitialized_default_construct_n(elements, n);
            }
        } else if (platform::LargeAllocationMayProceed(static_cast<std::size_t>(n) * sizeof(T))) {
            elements = new (std::nothrow) T[static_cast<std::size_t>(n)];
        }
    }
    if (!elements)
        ReportArrayOutOfMemory();
    return elements;
}

// Destroys and frees an array of n elements made by AllocateOrReport(n); nothing for null.
template <class T> void FreeElements(T* elements, std::int64_t n)
{
    if (elements && IsLargeElementBlock<T>(n))
        platform::FreeLargeBlock(elements, static_cast<std::size_t>(n) * sizeof(T));
    else
        delete[] elements;
}

// Index of `p` inside the slots [0, limit) of `elements`, or -1 when it points elsewhere (an
// element passed by reference may live in the very storage an operation moves).
template <class T> std::int64_t GSSlotIndexOf(const T* elements, std::int64_t limit, const T* p)
{
    if (!elements || !p || limit <= 0)
        return -1;
    std::less<const T*> less;
    if (less(p, elements) || !less(p, elements + limit))
        return -1;
    return p - elements;
}

// A block of `capacity` element slots of which the first `count` are in use. Every slot is
// constructed when the block is made and destroyed with it; slots past the count keep stale
// values. A block whose allocation failed has no element storage and behaves as capacity 0.
template <class T> class GSArrayData : public GSObject
{
public:
    explicit GSArrayData(std::int64_t capacity)
        : m_capacity(capacity), m_count(0), m_elements(AllocateOrReport<T>(capacity))
    {
        if (!m_elements)
            m_capacity = 0;
    }
    ~GSArrayData() override { FreeElements(m_elements, m_capacity); }

    GSArrayData(const GSArrayData&) = delete;
    GSArrayData& operator=(const GSArrayData&) = delete;

    std::int64_t Capacity() const { return m_capacity; }
    std::int64_t Count() const { return m_count; }
    T* Elements() { return m_elements; }
    const T* Elements() const { return m_elements; }
    bool HasStorage() const { return m_elements != nullptr; }

    // count := min(capacity, n), never below 0.
    void SetCount(std::int64_t n) { m_count = n < 0 ? 0 : (n < m_capacity ? n : m_capacity); }

    // A new block of `capacity` slots with element storage (count 0), or null; a failed
    // allocation posts the out-of-memory message.
    static GSArrayData* Create(std::int64_t capacity)
    {
        auto* block = new (std::nothrow) GSArrayData(capacity);
        if (!block) {
            ReportArrayOutOfMemory();
            return nullptr;
        }
        if (!block->m_elements) {
            delete block;
            return nullptr;
        }
        return block;
    }

    // A new block of capacity n holding copies of this block's elements and the same count;
    // null when the new block has no element storage. Callers pass n >= count.
    GSArrayData* CloneWithCapacity(std::int64_t n) const
    {
        GSArrayData* clone = Create(n);
        if (!clone)
            return nullptr;
        std::int64_t copy = m_count < n ? m_count : n;
        std::copy(m_elements, m_elements + copy, clone->m_elements);
        clone->m_count = copy;
        return clone;
    }

    // A block that may be written with room for `minimum` elements: a shared block is always
    // copied (to `capacity`, or to its count when capacity is negative); an unshared one is
    // answered itself when its capacity reaches the minimum, else copied to `capacity`. The copy
    // never gets fewer slots than the count or the minimum. Null when the copy could not be made.
    GSArrayData* ResizeForWrite(std::int64_t minimum, std::int64_t capacity)
    {
        bool shared = this->RetainCount() > 1;
        if (!shared && m_elements && m_capacity >= minimum)
            return this;
        std::int64_t n = capacity >= 0 ? capacity : m_count;
        if (n < minimum)
            n = minimum;
        return CloneWithCapacity(n > m_count ? n : m_count);
    }

    // Inserts k copies of a value at an index; the block must have room for them. A bad index
    // does nothing. The value may be one of this block's own elements.
    void InsertRepeated(std::int64_t index, const T& value, std::int64_t k)
    {
        if (!m_elements || index < 0 || index > m_count || k <= 0 || k > m_capacity - m_count)
            return;
        const T* source = &value;
        std::int64_t slot = GSSlotIndexOf<T>(m_elements, m_count, source);
        MakeGap(index, k);
        // An element behind the insertion point has moved up by k.
        if (slot >= index)
            source = m_elements + slot + k;
        for (std::int64_t i = 0; i < k; ++i)
            m_elements[index + i] = *source;
        m_count += k;
    }

    // Inserts k values copied from an array; the block must have room for them. The values may
    // lie inside this block's own elements.
    void InsertElements(std::int64_t index, const T* values, std::int64_t k)
    {
        if (!m_elements || index < 0 || index > m_count || k <= 0 || k > m_capacity - m_count)
            return;
        std::int64_t slot = GSSlotIndexOf<T>(m_elements, m_count, values);
        assert(slot < 0 || slot + k <= m_count);
        MakeGap(index, k);
        if (slot < 0) {
            std::copy(values, values + k, m_elements + index);
        } else {
            // Own elements: those at or behind the insertion point now sit k slots higher, and
            // the gap being filled overlaps none of the sources.
            for (std::int64_t i = 0; i < k; ++i) {
                std::int64_t from = slot + i;
                if (from >= index)
                    from += k;
                m_elements[index + i] = m_elements[from];
            }
        }
        m_count += k;
    }

private:
    // Moves the elements from index to the end up by k (back to front); nothing to move for an
    // insertion at the end (which also keeps the optimiser from reasoning about an empty move).
    void MakeGap(std::int64_t index, std::int64_t k)
    {
        if (index < m_count)
            std::move_backward(m_elements + index, m_elements + m_count, m_elements + m_count + k);
    }

    std::int64_t m_capacity;
    std::int64_t m_count;
    T* m_elements;
};
