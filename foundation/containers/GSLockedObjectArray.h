#pragma once
// An object array that may be used from any thread: each operation holds the array's mutex from
// its start to its end. References are never given back while the mutex is held (a release may
// run a destructor that uses the array again); elements are unlinked under the lock and released
// after it.

#include "foundation/containers/ObjectArray.h"

#include <mutex>

class GSLockedObjectArray : public ObjectArray
{
public:
    GSLockedObjectArray(std::int64_t capacity, std::int64_t growthStep);
    // Empties the array (elements taken out under the lock, released after it).
    ~GSLockedObjectArray() override;

    GSLockedObjectArray(const GSLockedObjectArray&) = delete;
    GSLockedObjectArray& operator=(const GSLockedObjectArray&) = delete;

    std::int64_t GetCount() const;
    std::int64_t IndexOf(const GSObject* object) const;
    [[nodiscard]] GSStatus Insert(std::int64_t index, GSObject* object);
    [[nodiscard]] GSStatus Add(GSObject* object) { return Insert(-1, object); }
    [[nodiscard]] GSStatus RemoveAt(std::int64_t index);
    void RemoveAll();
    // Under one lock: the index of the object when it is held already, else appends it (retained)
    // and answers its new index; -1 when it could not be stored.
    std::int64_t AddIfAbsent(GSObject* object);
    // Under one lock finds the first occurrence and removes it; it is released after the lock.
    // Its former index, or -1.
    std::int64_t Remove(GSObject* object);
    // Gives back the reference the holder holds and clears it; then, for 0 <= i < count, stores
    // the element at i in the holder with a reference of its own, so that it stays alive after the
    // lock even when another thread removes it. Answers the holder's new value.
    GSObject* GetRetainedItem(std::int64_t index, GSObject*& holder);

    // The mutex, for code that takes it itself and then uses the unlocked ObjectArray operations.
    std::mutex& GetMutex() const { return m_mutex; }

private:
    mutable std::mutex m_mutex;
};
