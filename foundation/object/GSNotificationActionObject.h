#pragma once
// A posting deferred to the main thread: made by GSNotificationCenter::PostFromAnyThread on
// another thread and queued on the application's pending actions; performing it posts the
// notification on the main thread and takes it out of the queue.

#include "foundation/object/GSActionObject.h"

#include "foundation/string/GSString.h"

class GSNotificationCenter;

class GSNotificationActionObject : public GSActionObject
{
    GS_DECLARE_RUNTIME_CLASS(GSNotificationActionObject)

public:
    // Keeps a private copy of the name (the poster's string may be gone when the main thread gets
    // to the posting) and, as the hand-over flags say, one reference on the user info (bit 0) and
    // on the sending object (bit 1), both then GSObject pointers.
    GSNotificationActionObject(GSNotificationCenter* centre, const GSString& name, void* object,
                               void* userInfo, std::uint32_t handOver);
    // Releases the kept objects.
    ~GSNotificationActionObject() override;

    // Posts the notification on the centre, then takes the object out of the application's queue.
    void Perform() override;
    // Same runtime class and equal notification names.
    bool IsEqualAction(const GSActionObject* other) const override;

    const GSString& GetName() const { return m_name; }

private:
    GSNotificationCenter* m_centre;
    GSString m_name;
    void* m_object;
    void* m_userInfo;
    GSObject* m_keptUserInfo = nullptr;
    GSObject* m_keptObject = nullptr;
    std::uint16_t m_dequeue = 1;
};
