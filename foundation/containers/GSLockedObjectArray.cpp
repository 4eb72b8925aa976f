// The object array shared between threads.

#include "foundation/containers/GSLockedObjectArray.h"

// Puts one mutex around an array of retained objects so that threads can share it. The methods
// take the mutex and then call the base class versions by qualified name, because a std::mutex
// must not be locked twice by one thread and the versions here would do that. Removal has two
// steps: the element is unlinked under the lock, and its reference is dropped once the lock is
// gone.
GSLockedObjectArray::GSLockedObjectArray(std::int64_t capacity, std::int64_t growthStep)
    : ObjectArray(capacity, growthStep)
{
}

GSLockedObjectArray::~GSLockedObjectArray()
{
    RemoveAll();
}

std::int64_t GSLockedObjectArray::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ObjectArray::GetCount();
}

std::int64_t GSLockedObjectArray::IndexOf(const GSObject* object) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ObjectArray::IndexOf(object);
}

GSStatus GSLockedObjectArray::Insert(std::int64_t index, GSObject* object)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ObjectArray::Insert(index, object);
}

GSStatus GSLockedObjectArray::RemoveAt(std::int64_t index)
{
    GSObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || index >= ObjectArray::GetCount())
            return 0;
        // The array's reference moves into this local and is given back below, so the object
        // outlives its unlinking.
        object = ObjectAt(index);
        (void)GSArray::RemoveAt(index); // RemoveAt always answers 0
    }
    if (object)
        object->Release();
    return 0;
}

void GSLockedObjectArray::RemoveAll()
{
    // The elements move to a private array under the lock; its destructor releases them from the
    // last to the first once the lock is given up.
    ObjectArray taken(0, GetGrowthStep());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SwapContents(taken);
    }
}

std::int64_t GSLockedObjectArray::AddIfAbsent(GSObject* object)
{
    // Search and append share one lock, so two threads adding the same object cannot both miss it
    // and store it twice.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::int64_t index = ObjectArray::IndexOf(object);
    if (index >= 0)
        return index;
    if (ObjectArray::Insert(-1, object) != 0)
        return -1;
    return ObjectArray::GetCount() - 1;
}

std::int64_t GSLockedObjectArray::Remove(GSObject* object)
{
    std::int64_t index = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = ObjectArray::IndexOf(object);
        if (index < 0)
            return -1;
        (void)GSArray::RemoveAt(index); // RemoveAt always answers 0
    }
    if (object)
        object->Release();
    return index;
}

GSObject* GSLockedObjectArray::GetRetainedItem(std::int64_t index, GSObject*& holder)
{
    GSObject* old = holder;
    holder = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        GSObject* object = ObjectAt(index);
        // Retained before the lock ends, since another thread could otherwise remove the element
        // and drop its last reference first.
        if (object)
            object->Retain();
        holder = object;
    }
    if (old)
        old->Release();
    return holder;
}
