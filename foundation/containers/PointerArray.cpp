// The non-owning pointer array.

#include "foundation/containers/PointerArray.h"

#include <cstring>

// Keeps raw pointers as pointer-sized elements of the untyped base array. Insertion hands the base
// the address of the pointer, and GetItem copies those bytes back out. The searches scan linearly
// from index 0 or a given start and read through GetItem.
PointerArray::PointerArray(std::int64_t capacity, std::int64_t growthStep)
    : GSArray(sizeof(void*), capacity, growthStep)
{
}

PointerArray::~PointerArray() = default;

void* PointerArray::GetItem(std::int64_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    void* pointer = nullptr;
    std::memcpy(&pointer, GSArray::ElementAt(index), sizeof pointer);
    return pointer;
}

GSStatus PointerArray::InsertAt(std::int64_t index, void* pointer)
{
    return GSArray::InsertAt(index, &pointer);
}

GSStatus PointerArray::AddIfAbsent(void* pointer)
{
    if (IndexOf(pointer) >= 0)
        return 0;
    return Add(pointer);
}

std::int64_t PointerArray::IndexOf(const void* pointer) const
{
    std::int64_t count = GetCount();
    // A null argument matches the first stored null, so AddIfAbsent does not add a second one.
    for (std::int64_t i = 0; i < count; ++i)
        if (GetItem(i) == pointer)
            return i;
    return -1;
}

std::int64_t PointerArray::Remove(const void* pointer)
{
    std::int64_t index = IndexOf(pointer);
    if (index >= 0)
        (void)GSArray::RemoveAt(index); // RemoveAt always answers 0
    return index;
}

std::int64_t PointerArray::IndexOfClass(const GSRuntimeClass* runtimeClass, std::int64_t start) const
{
    std::int64_t count = GetCount();
    // A negative start counts as 0, and one at or past the count gives -1. Passing the last result
    // plus 1 continues a search.
    for (std::int64_t i = start < 0 ? 0 : start; i < count; ++i) {
        auto* object = static_cast<GSObject*>(GetItem(i));
        if (object && object->IsMemberOfClass(runtimeClass))
            return i;
    }
    return -1;
}
