// The retaining object array.

#include "foundation/containers/ObjectArray.h"

#include "foundation/file/GSFile.h"

#include <cassert>
#include <cstring>

ObjectArray::ObjectArray(std::int64_t capacity, std::int64_t growthStep) : PointerArray(capacity, growthStep)
{
}

ObjectArray::ObjectArray(const ObjectArray& other) : PointerArray(0, -100)
{
    std::int64_t count = other.GetCount();
    // A copy has no result. Reserving is only a head start (Add grows the array itself), and an
    // element that cannot be stored is missing from the copy.
    if (count > 0)
        (void)SetCapacity(count);
    for (std::int64_t i = 0; i < count; ++i)
        (void)Add(other.ObjectAt(i));
}

ObjectArray::~ObjectArray()
{
    ReleaseAll();
}

ObjectArray& ObjectArray::operator=(const ObjectArray& other)
{
    if (this == &other)
        return *this;
    // The old elements move to a temporary array and are released only after the new ones are
    // stored and retained: releasing one may destroy an object that keeps `other` alive.
    ObjectArray old(0, GetGrowthStep());
    SwapContents(old);
    std::int64_t count = other.GetCount();
    // As in the copy constructor: reserving is a head start, and an element that cannot be stored
    // is missing from the copy.
    if (count > 0)
        (void)SetCapacity(count);
    for (std::int64_t i = 0; i < count; ++i)
        (void)Add(other.ObjectAt(i));
    return *this;
}

GSStatus ObjectArray::Insert(std::int64_t index, GSObject* object)
{
    if (index > GetCount())
        return 0;
    GSStatus status = PointerArray::InsertAt(index, object);
    if (status == 0 && object)
        object->Retain();
    return status;
}

void ObjectArray::SetAt(std::int64_t index, GSObject* object)
{
    if (index < 0 || index >= GetCount())
        return;
    GSObject* old = ObjectAt(index);
    if (object)
        object->Retain();
    void* pointer = object;
    std::memcpy(ElementAt(index), &pointer, sizeof pointer);
    if (old)
        old->Release();
}

GSStatus ObjectArray::RemoveAt(std::int64_t index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    GSObject* object = ObjectAt(index);
    (void)GSArray::RemoveAt(index); // RemoveAt always answers 0
    if (object)
        object->Release();
    return 0;
}

std::int64_t ObjectArray::Remove(GSObject* object)
{
    std::int64_t index = IndexOf(object);
    if (index >= 0)
        (void)RemoveAt(index); // RemoveAt always answers 0
    return index;
}

void ObjectArray::RemoveAll()
{
    while (GetCount() > 0)
        (void)RemoveAt(GetCount() - 1); // RemoveAt always answers 0
    GSArray::RemoveAll();
}

void ObjectArray::ReleaseAll()
{
    while (GetCount() > 0) {
        GSObject* object = ObjectAt(GetCount() - 1);
        TruncateCount(GetCount() - 1);
        if (object)
            object->Release();
    }
}

void ObjectArray::RemoveNulls()
{
    for (std::int64_t i = GetCount() - 1; i >= 0; --i)
        if (!GetItem(i))
            (void)GSArray::RemoveAt(i); // RemoveAt always answers 0
}

GSStatus ObjectArray::CopyClonesTo(ObjectArray* target) const
{
    assert(target && target != this);
    if (!target || target == this)
        return 1;
    target->RemoveAll();
    std::int64_t count = GetCount();
    // Init only reserves room as well (element size and growth step are set either way); Add grows
    // the target when the reservation failed.
    (void)target->GSArray::Init(sizeof(void*), count, GetGrowthStep());
    for (std::int64_t i = 0; i < count; ++i) {
        GSObject* object = ObjectAt(i);
        GSObject* clone = nullptr;
        if (object) {
            clone = object->Clone();
            if (!clone)
                return 1;
        }
        if (target->Add(clone) != 0) {
            if (clone) {
                // Not stored: the new object (count 0) is destroyed.
                clone->Retain();
                clone->Release();
            }
            return 1;
        }
    }
    return 0;
}

GSStatus ObjectArray::Read(GSFile* file)
{
    assert(file);
    RemoveAll();
    std::int64_t count = 0;
    if (GSStatus status = file->ReadCount(count))
        return status;
    if (count <= 0)
        return 0;
    // Every object reference takes at least one byte: a count beyond the bytes left comes from
    // damaged data and must not size an allocation.
    std::int64_t left = file->GetBytesLeft();
    if (left >= 0 && count > left)
        return 1;
    if (SetCapacity(count) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        GSObject* object = file->ReadObject();
        if (!object)
            return 1;
        if (Insert(i, object) != 0)
            return 1;
    }
    return 0;
}

GSStatus ObjectArray::Write(GSFile* file) const
{
    assert(file);
    std::int64_t count = GetCount();
    GSStatus status = file->WriteCount(count);
    for (std::int64_t i = 0; status == 0 && i < count; ++i)
        status = file->WriteObject(ObjectAt(i));
    return status;
}
