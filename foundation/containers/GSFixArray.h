#pragma once
// Arrays with room for N elements inside the object that move to one heap block only when they
// outgrow it, and the object array over them that can hold a reference to each element.

#include "foundation/containers/GSArrayData.h"
#include "foundation/object/GSObject.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace gs::detail {

// The capacity a fixed array grows to when k elements do not fit: 2 x (capacity + k), held at
// the largest 64-bit value instead of overflowing.
inline std::int64_t FixArrayGrowth(std::int64_t capacity, std::int64_t k)
{
    std::int64_t sum;
    std::int64_t twice;
    if (__builtin_add_overflow(capacity, k, &sum) || __builtin_mul_overflow(sum, std::int64_t{2}, &twice))
        return INT64_MAX;
    return twice;
}

} // namespace gs::detail

// N elements inline, then one heap block. Only the elements in use are constructed: the inline
// room and the heap block are raw storage, elements are built in place and destroyed when they
// leave, so element types with their own storage (strings) are copied and freed properly.
// Element access by index is unchecked: callers keep indices within 0..count-1.
template <class T, std::int64_t N> class GSFixArray
{
    static_assert(N >= 1, "GSFixArray needs room for at least one element");

public:
    GSFixArray() noexcept : m_inlineCapacity(N), m_data(InlineRoom()) {}
    // A copy has no result: when memory runs out it is left empty, as Assign says.
    GSFixArray(const GSFixArray& other) : GSFixArray() { (void)Assign(other); }
    GSFixArray& operator=(const GSFixArray& other)
    {
        (void)Assign(other); // as the copy constructor: left empty when memory runs out
        return *this;
    }
    virtual ~GSFixArray()
    {
        DestroyElements(m_data, m_count);
        m_count = 0;
        FreeHeap();
    }

    std::int64_t Count() const { return m_count; }
    // The inline capacity in use, else the heap block's (0 without storage).
    std::int64_t Capacity() const
    {
        return m_inlineCapacity != 0 ? m_inlineCapacity : (m_data ? m_heapCapacity : 0);
    }
    bool IsInline() const { return m_inlineCapacity != 0; }

    T& operator[](std::int64_t i)
    {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    const T& operator[](std::int64_t i) const
    {
        assert(i >= 0 && i < m_count);
        return m_data[i];
    }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Makes this array a copy of another; assigning an array to itself does nothing. 0, or 1
    // when memory ran out (the array is then empty).
    [[nodiscard]] GSStatus Assign(const GSFixArray& other)
    {
        if (this == &other)
            return 0;
        ReleaseStorage();
        if (Reserve(other.m_count) != 0)
            return 1;
        CopyConstruct(other.m_data, m_data, other.m_count);
        m_count = other.m_count;
        return 0;
    }

    // Room for n elements: the inline room when n <= N and the elements are not on the heap,
    // else a heap block of exactly n. 0, or 1 when memory ran out (nothing changed).
    [[nodiscard]] GSStatus Reserve(std::int64_t n)
    {
        if (Capacity() >= n)
            return 0;
        bool onHeap = m_data && m_data == m_heap;
        if (n <= N && !onHeap) {
            m_inlineCapacity = n;
            m_data = InlineRoom();
            return 0;
        }
        if (m_heapCapacity < n) {
            T* block = AllocateRaw(n);
            if (!block)
                return 1;
            if (onHeap)
                Relocate(m_heap, block, m_count);
            FreeHeap();
            m_heap = block;
            m_heapCapacity = n;
            m_ownsHeap = 1;
        }
        if (m_inlineCapacity != 0) {
            Relocate(InlineRoom(), m_heap, m_count);
            m_inlineCapacity = 0;
        }
        m_data = m_heap;
        return 0;
    }

    // Inserts one element; a negative index appends. The value may be one of the array's own.
    [[nodiscard]] GSStatus InsertAt(std::int64_t index, const T& value)
    {
        return InsertElements(index, &value, 1);
    }

    // Appends one element, in place when there is room.
    [[nodiscard]] GSStatus Append(const T& value)
    {
        if (m_count < Capacity()) {
            ::new (static_cast<void*>(m_data + m_count)) T(value);
            ++m_count;
            return 0;
        }
        return InsertElements(m_count, &value, 1);
    }

    // Inserts k elements copied from an array (which may lie inside this array); a negative
    // index appends. Growing takes max(N, 2 x (capacity + k)). 0, or 1 when memory ran out
    // (nothing inserted).
    [[nodiscard]] GSStatus InsertElements(std::int64_t index, const T* values, std::int64_t k)
    {
        if (index < 0)
            index = m_count;
        assert(index <= m_count);
        if (k <= 0)
            return 0;
        if (k > GSMaxElementCount<T>() || m_count > GSMaxElementCount<T>() - k) {
            ReportArrayOutOfMemory();
            return 1;
        }
        std::int64_t capacity = Capacity();
        if (m_count + k > capacity) {
            std::int64_t wanted = gs::detail::FixArrayGrowth(capacity, k);
            if (wanted < N)
                wanted = N;
            bool onHeap = m_data && m_data == m_heap;
            if (wanted <= N && !onHeap) {
                // Still inside the inline room: the elements stay where they are.
                m_inlineCapacity = wanted;
                m_data = InlineRoom();
            } else {
                return InsertIntoNewStorage(index, values, k, wanted);
            }
        }
        InsertInPlace(index, values, k);
        return 0;
    }

    // Removes the element at an index (0..count-1); the elements behind it move down by one.
    void RemoveAt(std::int64_t index)
    {
        assert(index >= 0 && index < m_count);
        std::move(m_data + index + 1, m_data + m_count, m_data + index);
        --m_count;
        std::destroy_at(m_data + m_count);
    }

    // Removes k elements from an index on (index + k within the count); the tail moves down.
    void RemoveRange(std::int64_t index, std::int64_t k)
    {
        assert(index >= 0 && k >= 0 && index + k <= m_count);
        if (k <= 0)
            return;
        std::move(m_data + index + k, m_data + m_count, m_data + index);
        DestroyElements(m_data + m_count - k, k);
        m_count -= k;
    }

    // Keeps the first n elements (n within the count); the storage stays for later growth.
    void Truncate(std::int64_t n)
    {
        assert(n >= 0 && n <= m_count);
        DestroyElements(m_data + n, m_count - n);
        m_count = n;
    }

    // Shrinks like Truncate or grows by value-initialised elements. 0, or 1 when memory ran out
    // (nothing changed).
    GSStatus SetCount(std::int64_t n)
    {
        if (n <= m_count) {
            Truncate(n < 0 ? 0 : n);
            return 0;
        }
        if (n > Capacity() && Reserve(n) != 0)
            return 1;
        for (std::int64_t i = m_count; i < n; ++i)
            ::new (static_cast<void*>(m_data + i)) T();
        m_count = n;
        return 0;
    }

    // Frees the heap block and empties the array completely (no storage; the next growth starts
    // again in the inline room).
    void ReleaseStorage()
    {
        DestroyElements(m_data, m_count);
        m_count = 0;
        FreeHeap();
        m_inlineCapacity = 0;
        m_data = nullptr;
    }

    // Gives the heap block room for n elements (nothing when it has that already), keeping the
    // elements that live in it when `keep` is set. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus AllocateHeapStorage(std::int64_t n, bool keep)
    {
        if (m_heapCapacity >= n)
            return 0;
        T* block = AllocateRaw(n);
        if (!block)
            return 1;
        bool onHeap = m_data && m_data == m_heap;
        if (onHeap) {
            if (keep) {
                Relocate(m_heap, block, m_count);
            } else {
                DestroyElements(m_heap, m_count);
                m_count = 0;
            }
        }
        FreeHeap();
        m_heap = block;
        m_heapCapacity = n;
        m_ownsHeap = 1;
        if (onHeap || !m_data)
            m_data = m_heap;
        return 0;
    }

protected:
    // Moves the other array's storage and elements into this one, which must be empty without
    // storage; the other is left empty without storage.
    void TakeStorageFrom(GSFixArray& other)
    {
        assert(m_count == 0 && !m_data && !m_heap);
        if (other.m_data && other.m_data == other.m_heap) {
            m_heap = other.m_heap;
            m_heapCapacity = other.m_heapCapacity;
            m_ownsHeap = other.m_ownsHeap;
            m_data = m_heap;
            other.m_heap = nullptr;
            other.m_heapCapacity = 0;
            other.m_ownsHeap = 0;
        } else if (other.m_data) {
            m_inlineCapacity = other.m_inlineCapacity;
            m_data = InlineRoom();
            Relocate(other.InlineRoom(), m_data, other.m_count);
        }
        m_count = other.m_count;
        other.m_count = 0;
        other.ReleaseStorage();
    }

private:
    T* InlineRoom() { return std::launder(reinterpret_cast<T*>(m_inlineRoom)); }

    static T* AllocateRaw(std::int64_t n)
    {
        void* block = nullptr;
        if (n > 0 && n <= GSMaxElementCount<T>()) {
            std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
            if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
                block = ::operator new(bytes, std::align_val_t(alignof(T)), std::nothrow);
            else
                block = ::operator new(bytes, std::nothrow);
        }
        if (!block)
            ReportArrayOutOfMemory();
        return static_cast<T*>(block);
    }

    static void FreeRaw(T* block)
    {
        if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(static_cast<void*>(block), std::align_val_t(alignof(T)));
        else
            ::operator delete(static_cast<void*>(block));
    }

    // Frees an owned heap block (its elements must be gone or moved).
    void FreeHeap()
    {
        if (m_heap && m_ownsHeap)
            FreeRaw(m_heap);
        m_heap = nullptr;
        m_heapCapacity = 0;
        m_ownsHeap = 0;
    }

    static void DestroyElements(T* elements, std::int64_t n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            std::destroy(elements, elements + n);
    }

    // Copies n elements into raw storage.
    static void CopyConstruct(const T* from, T* to, std::int64_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n > 0)
                std::memcpy(static_cast<void*>(to), from, static_cast<std::size_t>(n) * sizeof(T));
        } else {
            std::uninitialized_copy(from, from + n, to);
        }
    }

    // Moves n elements into raw storage and ends them at their old place.
    static void Relocate(T* from, T* to, std::int64_t n)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (n > 0)
                std::memmove(static_cast<void*>(to), from, static_cast<std::size_t>(n) * sizeof(T));
        } else {
            for (std::int64_t i = 0; i < n; ++i) {
                ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
                std::destroy_at(from + i);
            }
        }
    }

    // Insertion with room to spare; sources inside the array are read after the tail moved.
    void InsertInPlace(std::int64_t index, const T* values, std::int64_t k)
    {
        T* d = m_data;
        std::int64_t count = m_count;
        std::int64_t slot = GSSlotIndexOf<T>(d, count, values);
        assert(slot < 0 || slot + k <= count);
        if constexpr (std::is_trivially_copyable_v<T>) {
            // (An array without storage never gets here; the test of d tells the optimiser so.)
            if (d && count > index)
                std::memmove(static_cast<void*>(d + index + k), d + index,
                             static_cast<std::size_t>(count - index) * sizeof(T));
        } else {
            // Up by k, back to front: slots past the old count are raw and constructed, the others
            // are assigned.
            for (std::int64_t j = count - 1; j >= index; --j) {
                if (j + k >= count)
                    ::new (static_cast<void*>(d + j + k)) T(std::move(d[j]));
                else
                    d[j + k] = std::move(d[j]);
            }
        }
        for (std::int64_t i = 0; i < k; ++i) {
            const T* source = values + i;
            if (slot >= 0) {
                std::int64_t from = slot + i;
                source = d + (from >= index ? from + k : from);
            }
            std::int64_t to = index + i;
            if (!std::is_trivially_copyable_v<T> && to < count)
                d[to] = *source;
            else
                ::new (static_cast<void*>(d + to)) T(*source);
        }
        m_count = count + k;
    }

    // Insertion that needs bigger storage: the new elements are built first, while the old
    // storage (which the values may come from) is still intact; then the old elements move
    // over and the old storage is freed.
    [[nodiscard]] GSStatus InsertIntoNewStorage(std::int64_t index, const T* values, std::int64_t k,
                                                std::int64_t capacity)
    {
        bool onHeap = m_data && m_data == m_heap;
        T* target = (!onHeap && m_heap && m_heapCapacity >= capacity) ? m_heap : AllocateRaw(capacity);
        if (!target)
            return 1;
        CopyConstruct(values, target + index, k);
        if (m_data) {
            Relocate(m_data, target, index);
            Relocate(m_data + index, target + index + k, m_count - index);
        }
        if (target != m_heap) {
            FreeHeap();
            m_heap = target;
            m_heapCapacity = capacity;
            m_ownsHeap = 1;
        }
        m_inlineCapacity = 0;
        m_data = m_heap;
        m_count += k;
        return 0;
    }

    std::uint16_t m_ownsHeap = 0;
    std::int64_t m_heapCapacity = 0;
    T* m_heap = nullptr;
    alignas(T) unsigned char m_inlineRoom[sizeof(T) * N];
    std::int64_t m_inlineCapacity;
    T* m_data;
    std::int64_t m_count = 0;
};

// A fixed array of object pointers that holds one reference per non-null element while its
// retains flag is set (new arrays retain; owners that keep borrowed pointers pass false).
template <std::int64_t N> class GSTFixObjectArray : public GSFixArray<GSObject*, N>
{
    using Base = GSFixArray<GSObject*, N>;

public:
    explicit GSTFixObjectArray(bool retains = true) : m_retains(retains ? 1 : 0) {}
    // The source's flag, then every element appended in order (retained when the flag is set).
    GSTFixObjectArray(const GSTFixObjectArray& other) : Base(), m_retains(other.m_retains)
    {
        for (GSObject* object : other)
            (void)InsertObject(-1, object); // a copy has no result: what cannot be stored is missing
    }
    // Becomes a copy of another, flag included; the old elements are given back.
    GSTFixObjectArray& operator=(const GSTFixObjectArray& other)
    {
        if (this != &other) {
            GSTFixObjectArray copy(other);
            Clear();
            m_retains = copy.m_retains;
            this->TakeStorageFrom(copy);
        }
        return *this;
    }
    ~GSTFixObjectArray() override { Clear(); }

    bool Retains() const { return m_retains != 0; }

    // Inserts an object (retained when the flag is set); a negative index appends. 0, or 1 when
    // memory ran out (nothing inserted, no reference kept).
    [[nodiscard]] GSStatus InsertObject(std::int64_t index, GSObject* object)
    {
        bool retain = m_retains && object;
        if (retain)
            object->Retain();
        GSStatus status = Base::InsertAt(index, object);
        if (status != 0 && retain)
            object->ReleaseNoDelete();
        return status;
    }

    // Empties the array and appends the object (a null object leaves it empty).
    [[nodiscard]] GSStatus SetSingle(GSObject* object)
    {
        Clear();
        return object ? InsertObject(-1, object) : 0;
    }

    // Takes the element at an index out (0..count-1), then releases it when the flag is set.
    void RemoveObjectAt(std::int64_t index)
    {
        GSObject* object = (*this)[index];
        Base::RemoveAt(index);
        if (m_retains && object)
            object->Release();
    }

    // Empties the array without storage; when the flag is set, releases every element from the
    // first to the last. The elements are taken out before the first release, so a destructor
    // that runs meanwhile finds the array already empty.
    void Clear()
    {
        if (!m_retains || this->Count() == 0) {
            this->ReleaseStorage();
            return;
        }
        GSTFixObjectArray taken(false);
        taken.ReleaseStorage();
        taken.TakeStorageFrom(*this);
        for (GSObject* object : taken)
            if (object)
                object->Release();
    }

private:
    std::uint16_t m_retains;
};

// The retaining object array of 32 inline entries.
class GSFixObjectArray : public GSTFixObjectArray<32>
{
public:
    using GSTFixObjectArray<32>::GSTFixObjectArray;
};
