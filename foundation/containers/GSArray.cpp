// The untyped array: raw element bytes in one owned block that grows by the growth rule.

#include "foundation/containers/GSArray.h"

#include "foundation/containers/GSArrayData.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// a * b, or -1 when the product of two non-negative values does not fit.
std::int64_t CheckedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &product))
        return -1;
    return product;
}

} // namespace

GSArray::GSArray(std::int64_t elementSize, std::int64_t capacity, std::int64_t growthStep)
    : m_elementSize(elementSize), m_growthStep(growthStep)
{
    assert(elementSize > 0);
    // A constructor cannot report failure: a negative capacity, an overflowing product or a failed
    // allocation leaves an empty array of capacity 0, which can still grow later.
    std::int64_t bytes = CheckedProduct(elementSize, capacity);
    if (bytes > 0 && AllocateStorage(bytes) == 0)
        m_capacity = capacity;
}

GSArray::~GSArray()
{
    m_count = 0;
    FreeStorage();
}

GSStatus GSArray::Init(std::int64_t elementSize, std::int64_t capacity, std::int64_t growthStep)
{
    assert(elementSize > 0);
    FreeStorage();
    m_count = 0;
    m_capacity = 0;
    m_elementSize = elementSize;
    m_growthStep = growthStep;
    // A negative capacity counts as none, unlike an overflowing byte size, which answers 1.
    if (capacity <= 0)
        return 0;
    std::int64_t bytes = CheckedProduct(elementSize, capacity);
    if (bytes < 0 || AllocateStorage(bytes) != 0)
        return 1;
    m_capacity = capacity;
    return 0;
}

std::int64_t GSArray::GrowthFor(std::int64_t capacity, std::int64_t growthStep)
{
    // A step of 0 would never make room: it grows by one element.
    if (growthStep == 0)
        return 1;
    // With a step of -50, a capacity of 100 grows by 50, while a capacity of 1 comes to 0
    // percent-wise and grows by 8.
    std::int64_t growth = GSGrowthForCount(capacity, growthStep);
    // A growth held at the 64-bit limit cannot be added to any capacity.
    return growth == INT64_MAX ? -1 : growth;
}

GSStatus GSArray::SetCapacity(std::int64_t n)
{
    assert(n >= m_count);
    // Where asserts are compiled out, this clamp keeps the capacity from falling below the
    // elements in use.
    if (n < m_count)
        n = m_count;
    std::int64_t needed = CheckedProduct(n, m_elementSize);
    if (needed < 0)
        return 1;
    if (m_storage.size < needed && ResizeStorage(needed, true) != 0)
        return 1;
    // Asking for 0 elements without a block allocates nothing, so the capacity stays 0 and the
    // answer is 1.
    m_capacity = m_storage.bytes ? n : 0;
    return m_storage.bytes ? 0 : 1;
}

GSStatus GSArray::Grow()
{
    std::int64_t growth = GrowthFor(m_capacity, m_growthStep);
    std::int64_t capacity = 0;
    if (growth < 0 || __builtin_add_overflow(m_capacity, growth, &capacity))
        return 1;
    return SetCapacity(capacity);
}

GSStatus GSArray::InsertAt(std::int64_t index, const void* element)
{
    assert(element);
    // Must come before the range check, so that an append becomes an insertion at the count.
    if (index < 0)
        index = m_count;
    if (index > m_count)
        return 0;

    // An element taken from this array's own storage is copied aside first: growing may free the
    // storage, and moving the tail may move the element.
    const auto* source = static_cast<const std::uint8_t*>(element);
    std::unique_ptr<std::uint8_t[]> saved;
    if (m_storage.bytes && source >= m_storage.bytes && source < m_storage.bytes + m_storage.size) {
        saved.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_elementSize)]);
        if (!saved)
            return 1;
        std::memcpy(saved.get(), source, static_cast<std::size_t>(m_elementSize));
        source = saved.get();
    }

    // The count is compared again after growing, so the move below never runs past the block.
    if (m_count >= m_capacity && (Grow() != 0 || m_count >= m_capacity))
        return 1;

    // Computed only now, because Grow may have replaced the block.
    std::uint8_t* slot = m_storage.bytes + index * m_elementSize;
    // The ranges overlap, hence memmove. With 5 elements of 8 bytes and index 2, 24 bytes move
    // from offset 16 to 24; an append moves none.
    std::memmove(slot + m_elementSize, slot, static_cast<std::size_t>((m_count - index) * m_elementSize));
    std::memcpy(slot, source, static_cast<std::size_t>(m_elementSize));
    ++m_count;
    return 0;
}

GSStatus GSArray::RemoveAt(std::int64_t index)
{
    if (index < 0 || index >= m_count)
        return 0;
    std::uint8_t* slot = m_storage.bytes + index * m_elementSize;
    // With 5 elements and index 2, the last two move down one place; removing the last element
    // moves nothing. Capacity and storage stay as they are.
    std::memmove(slot, slot + m_elementSize, static_cast<std::size_t>((m_count - index - 1) * m_elementSize));
    --m_count;
    return 0;
}

// Element size and growth step are kept, so the array can be filled again without Init.
void GSArray::RemoveAll()
{
    m_count = 0;
    FreeStorage();
    m_capacity = 0;
}

std::int64_t GSArray::IndexOfElement(const void* element) const
{
    assert(element);
    // Whole elements are compared byte by byte, so padding counts too: two records with equal
    // fields but different padding do not match.
    for (std::int64_t i = 0; i < m_count; ++i)
        if (std::memcmp(m_storage.bytes + i * m_elementSize, element,
                        static_cast<std::size_t>(m_elementSize)) == 0)
            return i;
    return -1;
}

std::int64_t GSArray::RemoveElement(const void* element)
{
    std::int64_t index = IndexOfElement(element);
    if (index >= 0)
        (void)RemoveAt(index); // RemoveAt always answers 0
    return index;
}

GSStatus GSArray::CopyTo(GSArray* target) const
{
    assert(target);
    // Emptying the target would otherwise destroy the very elements to be copied.
    if (target == this)
        return 0;
    target->RemoveAll();
    target->m_elementSize = m_elementSize;
    target->m_growthStep = m_growthStep;

    // The copies made in the program use positive steps; with a negative step the copy gets
    // exactly the room its elements need.
    std::int64_t capacity = m_count;
    // With 10 elements, a step of 8 gives a capacity of 14, while steps of 0 and -100 both give
    // 10.
    if (m_growthStep > 0 && __builtin_add_overflow(m_count, m_growthStep / 2, &capacity))
        return 1;
    if (capacity <= 0)
        return 0;
    std::int64_t bytes = CheckedProduct(capacity, m_elementSize);
    if (bytes < 0 || target->AllocateStorage(bytes) != 0)
        return 1;
    if (m_count > 0)
        std::memcpy(target->m_storage.bytes, m_storage.bytes,
                    static_cast<std::size_t>(m_count * m_elementSize));
    target->m_capacity = capacity;
    target->m_count = m_count;
    return 0;
}

void* GSArray::ElementAt(std::int64_t index)
{
    // The address holds only until the storage is replaced or freed, for instance by an insertion
    // that grows the array.
    assert(index >= 0 && index < m_count);
    return m_storage.bytes + index * m_elementSize;
}

const void* GSArray::ElementAt(std::int64_t index) const
{
    assert(index >= 0 && index < m_count);
    return m_storage.bytes + index * m_elementSize;
}

GSStatus GSArray::AllocateStorage(std::int64_t bytes)
{
    // Freeing first makes ResizeStorage allocate exactly the requested size instead of keeping a
    // larger old block. The old contents are lost even when the allocation fails.
    FreeStorage();
    return ResizeStorage(bytes, false);
}

void GSArray::FreeStorage() noexcept
{
    if (m_storage.owned)
        std::free(m_storage.bytes);
    // Resetting the flag and the pointer makes a second call harmless.
    m_storage = Storage{};
}

GSStatus GSArray::ResizeStorage(std::int64_t bytes, bool keep)
{
    if (bytes < 0)
        return 1;
    // A block that is large enough is kept, so its size may exceed what the capacity needs.
    if (m_storage.bytes && m_storage.size >= bytes)
        return 0;
    if (bytes == 0)
        return 0;
    // The new block is obtained before the old one is given up, so a failed allocation leaves the
    // contents untouched.
    auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
    if (!block)
        return 1;
    if (keep && m_storage.bytes)
        std::memcpy(block, m_storage.bytes,
                    static_cast<std::size_t>(m_storage.size < bytes ? m_storage.size : bytes));
    FreeStorage();
    m_storage.bytes = block;
    m_storage.size = bytes;
    m_storage.owned = 1;
    return 0;
}

void GSArray::SwapContents(GSArray& other) noexcept
{
    // Counts and capacities are exchanged as numbers of elements, so they would be wrong for a
    // different element size. The owned flag travels with its block, which is therefore still
    // freed just once.
    assert(other.m_elementSize == m_elementSize);
    Storage storage = m_storage;
    m_storage = other.m_storage;
    other.m_storage = storage;
    std::int64_t count = m_count;
    m_count = other.m_count;
    other.m_count = count;
    std::int64_t capacity = m_capacity;
    m_capacity = other.m_capacity;
    other.m_capacity = capacity;
}

void GSArray::TruncateCount(std::int64_t n)
{
    assert(n >= 0 && n <= m_count);
    // The bytes behind the new count stay in place until later insertions overwrite them.
    m_count = n;
}
