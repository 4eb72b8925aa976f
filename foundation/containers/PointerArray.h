#pragma once
// An array of pointers that owns nothing: it never changes reference counts, and whoever fills it
// keeps the pointed-to objects alive.

#include "foundation/containers/GSArray.h"

class PointerArray : public GSArray
{
public:
    PointerArray(std::int64_t capacity, std::int64_t growthStep);
    ~PointerArray() override;

    // The pointer at i; null for an index outside 0..count-1.
    void* GetItem(std::int64_t index) const;

    // Inserts a pointer (a negative index appends, an index above the count inserts nothing);
    // 1 when room could not be made.
    [[nodiscard]] GSStatus InsertAt(std::int64_t index, void* pointer);
    [[nodiscard]] GSStatus Add(void* pointer) { return InsertAt(-1, pointer); }
    // Appends unless the pointer is already held; 0, or the insertion's failure.
    [[nodiscard]] GSStatus AddIfAbsent(void* pointer);

    // First index holding the pointer, -1 when none.
    std::int64_t IndexOf(const void* pointer) const;
    // Removes the first occurrence; its former index or -1.
    std::int64_t Remove(const void* pointer);
    // First index at or after start whose non-null GSObject has exactly that runtime class, -1 when
    // none. The elements must be GSObject pointers.
    std::int64_t IndexOfClass(const GSRuntimeClass* runtimeClass, std::int64_t start) const;
};
