#pragma once
// An array of GSObject pointers that holds one reference on every non-null element: storing takes
// a reference, removing, replacing, emptying and destruction give it back (from the last element
// to the first). An element is always unlinked before its reference is given back, so that a
// destructor run by the release finds the array in a consistent state.

#include "foundation/containers/PointerArray.h"

class GSFile;

class ObjectArray : public PointerArray
{
public:
    ObjectArray(std::int64_t capacity, std::int64_t growthStep);
    // Element size 8, growth step -100; every element of the other array appended and retained.
    ObjectArray(const ObjectArray& other);
    ~ObjectArray() override;
    // Replaces the elements by the other array's (retained); the old ones are released afterwards.
    ObjectArray& operator=(const ObjectArray& other);

    // The object at i; null for an index outside 0..count-1.
    GSObject* ObjectAt(std::int64_t index) const { return static_cast<GSObject*>(GetItem(index)); }

    // Inserts an object (a negative index appends); it is retained only when it was stored. An
    // index above the count stores nothing (result 0). 1 when room could not be made.
    [[nodiscard]] GSStatus Insert(std::int64_t index, GSObject* object);
    [[nodiscard]] GSStatus Add(GSObject* object) { return Insert(-1, object); }
    // For 0 <= i < count replaces the element (the new one retained, the old one released);
    // any other index does nothing.
    void SetAt(std::int64_t index, GSObject* object);
    // For 0 <= i < count removes the element and releases it; other indices do nothing. Result 0.
    [[nodiscard]] GSStatus RemoveAt(std::int64_t index);
    // Removes and releases the first occurrence; its former index, -1 when absent.
    std::int64_t Remove(GSObject* object);
    // Releases every element from the last to the first, then frees the storage (capacity 0).
    void RemoveAll();
    // The same releasing walk, keeping storage and capacity.
    void ReleaseAll();
    // Removes every null entry.
    void RemoveNulls();

    // Empties the target and fills it with clones of this array's elements (nulls stay null);
    // 1 when a clone failed (the clones made so far stay in the target).
    [[nodiscard]] GSStatus CopyClonesTo(ObjectArray* target) const;

    // The archived form: the count, then every element as an archived object reference.
    [[nodiscard]] GSStatus Read(GSFile* file);
    [[nodiscard]] GSStatus Write(GSFile* file) const;

protected:
    // The untyped operations would store or drop pointers without their references.
    using GSArray::AddElement;
    using GSArray::CopyTo;
    using GSArray::Init;
    using GSArray::RemoveElement;
    using PointerArray::AddIfAbsent;
    using PointerArray::InsertAt;
};
