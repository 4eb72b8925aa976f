#pragma once
// The reference-counted element block shared by copy-on-write array handles and strings.

#include "foundation/object/GSObject.h"

#include <cstdint>
#include <new>

// Posts the out-of-memory message with the empty string as context (defined with the arrays,
// so that this header needs no string).
void ReportArrayOutOfMemory() noexcept;

// A block of `capacity` element slots of which the first `count` are in use. Every slot is
// constructed when the block is made and destroyed with it; slots past the count keep stale
// values. A block whose allocation failed has no element storage and behaves as capacity 0.
template <class T> class GSArrayData : public GSObject
{
public:
    explicit GSArrayData(std::int64_t capacity) : m_capacity(capacity), m_count(0), m_elements(nullptr)
    {
        if (capacity > 0) {
            m_elements = new (std::nothrow) T[static_cast<std::size_t>(capacity)]();
            if (!m_elements) {
                m_capacity = 0;
                ReportArrayOutOfMemory();
            }
        } else {
            m_capacity = 0;
        }
    }
    ~GSArrayData() override { delete[] m_elements; }

    GSArrayData(const GSArrayData&) = delete;
    GSArrayData& operator=(const GSArrayData&) = delete;

    std::int64_t Capacity() const { return m_capacity; }
    std::int64_t Count() const { return m_count; }
    T* Elements() { return m_elements; }
    const T* Elements() const { return m_elements; }
    bool HasStorage() const { return m_elements != nullptr; }

    // count := min(capacity, n)
    void SetCount(std::int64_t n) { m_count = n < m_capacity ? n : m_capacity; }

    // A new block of capacity n holding copies of this block's elements and the same count;
    // null when the new block has no element storage. Callers pass n >= count.
    GSArrayData* CloneWithCapacity(std::int64_t n) const
    {
        auto* clone = new (std::nothrow) GSArrayData(n);
        if (!clone)
            return nullptr;
        if (!clone->m_elements) {
            delete clone;
            return nullptr;
        }
        std::int64_t copy = m_count < n ? m_count : n;
        for (std::int64_t i = 0; i < copy; ++i)
            clone->m_elements[i] = m_elements[i];
        clone->m_count = copy;
        return clone;
    }

    // Inserts k copies of a value at an index; the block must have room for them. A bad index
    // does nothing.
    void InsertRepeated(std::int64_t index, const T& value, std::int64_t k)
    {
        if (index < 0 || index > m_count || k <= 0 || m_count + k > m_capacity)
            return;
        MakeGap(index, k);
        for (std::int64_t i = 0; i < k; ++i)
            m_elements[index + i] = value;
        m_count += k;
    }

    // Inserts k values copied from an array; the block must have room for them.
    void InsertElements(std::int64_t index, const T* values, std::int64_t k)
    {
        if (index < 0 || index > m_count || k <= 0 || m_count + k > m_capacity)
            return;
        MakeGap(index, k);
        for (std::int64_t i = 0; i < k; ++i)
            m_elements[index + i] = values[i];
        m_count += k;
    }

private:
    void MakeGap(std::int64_t index, std::int64_t k)
    {
        for (std::int64_t i = m_count - 1; i >= index; --i)
            m_elements[i + k] = m_elements[i];
    }

    std::int64_t m_capacity;
    std::int64_t m_count;
    T* m_elements;
};
