#pragma once
// A growable array of fixed-size elements handled as raw bytes: the base of the pointer and object
// arrays and of record tables. Element i lives at storage + i * element size. The array owns its
// storage and is never shared: copying copies the elements (GSArray::CopyTo).

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSArray
{
public:
    // Empty storage and count 0; with capacity * element size > 0 that many bytes are allocated
    // (the capacity becomes 0 when that fails). The element size must be positive.
    GSArray(std::int64_t elementSize, std::int64_t capacity, std::int64_t growthStep);
    virtual ~GSArray();

    GSArray(const GSArray&) = delete;
    GSArray& operator=(const GSArray&) = delete;

    // Drops the elements without any further action and starts again as the constructor does;
    // 1 when the allocation failed.
    [[nodiscard]] GSStatus Init(std::int64_t elementSize, std::int64_t capacity, std::int64_t growthStep);

    // Makes room for n elements (n >= count). The storage never shrinks: a smaller n only lowers
    // the capacity. 1 when the array has no storage afterwards or the allocation failed.
    [[nodiscard]] GSStatus SetCapacity(std::int64_t n);
    // SetCapacity(capacity + the growth of the capacity by the growth step).
    [[nodiscard]] GSStatus Grow();

    // Inserts a copy of the element bytes at an address; a negative index appends, an index above
    // the count inserts nothing (result 0). 1 when room could not be made.
    [[nodiscard]] GSStatus InsertAt(std::int64_t index, const void* element);
    [[nodiscard]] GSStatus AddElement(const void* element) { return InsertAt(-1, element); }
    // Removes element i (0 <= i < count); any other index does nothing. Result 0.
    [[nodiscard]] GSStatus RemoveAt(std::int64_t index);
    // Count 0, storage freed, capacity 0.
    void RemoveAll();

    // Index of the first element whose bytes equal the given element's, -1 when none.
    std::int64_t IndexOfElement(const void* element) const;
    // The same search, then RemoveAt; the index or -1.
    std::int64_t RemoveElement(const void* element);

    // Empties the target and gives it this array's element size, growth step and elements, with a
    // capacity of count + step / 2 (at least the count). 1 when the allocation failed (the target
    // stays empty).
    [[nodiscard]] GSStatus CopyTo(GSArray* target) const;

    std::int64_t GetCount() const { return m_count; }
    std::int64_t GetCapacity() const { return m_capacity; }
    std::int64_t GetElementSize() const { return m_elementSize; }
    std::int64_t GetGrowthStep() const { return m_growthStep; }
    // Bytes of storage held (never less than capacity * element size).
    std::int64_t GetAllocatedSize() const { return m_storage.size; }

    // Address of element i; i must lie in 0..count-1.
    void* ElementAt(std::int64_t index);
    const void* ElementAt(std::int64_t index) const;

    // The growth the growth step gives for a capacity: step >= 0 that many elements (at least 1, so
    // that growing always makes room), negative that percentage of the capacity (8 when that comes
    // to 0). -1 when the result would overflow.
    static std::int64_t GrowthFor(std::int64_t capacity, std::int64_t growthStep);

protected:
    // Storage helpers acting on the storage block alone; they leave count and capacity to the
    // caller. AllocateStorage frees owned storage and allocates n bytes when n > 0 (1 on failure
    // or for a negative n); FreeStorage resets flag, size and pointer; ResizeStorage makes the
    // block n bytes large (nothing when it is already that large), copying min(old size, n) bytes
    // when keep is set (1 on failure, the old block then stays).
    [[nodiscard]] GSStatus AllocateStorage(std::int64_t bytes);
    void FreeStorage() noexcept;
    [[nodiscard]] GSStatus ResizeStorage(std::int64_t bytes, bool keep);

    // Exchanges storage, count and capacity (not element size or growth step) with another array
    // of the same element size.
    void SwapContents(GSArray& other) noexcept;
    // Lowers the count to n (0 <= n <= count) without touching the storage.
    void TruncateCount(std::int64_t n);
    std::uint8_t* Bytes() const { return m_storage.bytes; }

private:
    struct Storage
    {
        std::uint16_t owned = 0;
        std::int64_t size = 0;
        std::uint8_t* bytes = nullptr;
    };

    Storage m_storage;
    std::int64_t m_elementSize;
    std::int64_t m_count = 0;
    std::int64_t m_capacity = 0;
    std::int64_t m_growthStep;
};
