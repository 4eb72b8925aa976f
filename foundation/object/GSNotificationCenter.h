#pragma once
// Named notifications. An object announces a change by posting a name with itself as sending
// object and an opaque user-info pointer; observers register delegates for a name, optionally only
// for one sending object. A centre delivers a posting synchronously, the most recently registered
// delegate first, and tolerates delegates that register or unregister delegates (themselves
// included) while a notification is being delivered.
//
// Centres are not locked: every operation works only on the program's main thread and does
// nothing elsewhere. Other threads post through GSNotificationCenter::PostFromAnyThread, which
// defers the posting to the main thread.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSNotificationCenter;

// The observer interface. The centre holds no reference on a delegate: its owner stops observing
// (usually StopObservingAll in its destructor) before the delegate is destroyed.
class GSNotificationDelegate
{
public:
    GSNotificationDelegate() = default;
    GSNotificationDelegate(const GSNotificationDelegate&) = delete;
    GSNotificationDelegate& operator=(const GSNotificationDelegate&) = delete;
    // Does not unregister.
    virtual ~GSNotificationDelegate();

    virtual void HandleNotification(const GSString& name, void* object, void* userInfo) = 0;

    // Registers with the centre (an earlier registration under the same name and filter is removed
    // first); the registered mark is set.
    void Observe(GSNotificationCenter* centre, const GSString& name, const void* filter);
    // Removes the registration first when the mark is set, then registers; the mark is set.
    void Reobserve(GSNotificationCenter* centre, const GSString& name, const void* filter);
    // Removes the registration; the mark is cleared.
    void StopObserving(GSNotificationCenter* centre, const GSString& name, const void* filter);
    // Removes every registration of this delegate from the centre; the mark is cleared.
    void StopObservingAll(GSNotificationCenter* centre);

    // Set by the registering operations, cleared by the stopping ones; a hint, not a count.
    std::uint16_t IsRegistered() const { return m_registered; }

private:
    std::uint16_t m_registered = 0;
};

// The delegate an owner object embeds per notification source: it forwards to a member function.
template <class T> class GSNotificationDelegateTemp : public GSNotificationDelegate
{
public:
    using Handler = void (T::*)(const GSString& name, void* object, void* userInfo);

    GSNotificationDelegateTemp(T* target, Handler handler) : m_target(target), m_handler(handler) {}

    void HandleNotification(const GSString& name, void* object, void* userInfo) override
    {
        (m_target->*m_handler)(name, object, userInfo);
    }

private:
    T* m_target;
    Handler m_handler;
};

// One registration: the sending-object filter (null for any sender; compared by address, no
// reference held) and the delegate.
struct _NotificationDelegates
{
    const void* filter = nullptr;
    GSNotificationDelegate* delegate = nullptr;
};

// The registrations of one name, oldest first, and the positions of the deliveries currently
// running on them (innermost last).
struct _NotificationEntry
{
    GSString name;
    GSDynaArray<_NotificationDelegates> observers{0, -100};
    GSFixArray<std::int32_t, 4> positions;

    // Removes the latest registration of the delegate with exactly that filter, or with a null
    // filter every registration of the delegate; running delivery positions above a removed
    // registration move down with it. True when one was removed.
    bool RemoveObserver(GSNotificationDelegate* delegate, const void* filter);
};

class GSNotificationCenter
{
public:
    GSNotificationCenter(std::int64_t capacity, std::int64_t growthStep);
    GSNotificationCenter(const GSNotificationCenter&) = delete;
    GSNotificationCenter& operator=(const GSNotificationCenter&) = delete;

    // Index of the entry whose name equals the given name byte for byte, -1 when none.
    std::int64_t FindEntry(const GSString& name) const;

    // Registers a delegate for a name and a filter (null: any sender), as the newest registration;
    // with removeFirst an earlier registration of the delegate under that name and filter is
    // removed first.
    void AddObserver(GSNotificationDelegate* delegate, bool removeFirst, const GSString& name,
                     const void* filter);
    // 1 when a registration was removed (see _NotificationEntry::RemoveObserver), else 0.
    std::uint16_t RemoveObserver(GSNotificationDelegate* delegate, const GSString& name, const void* filter);
    // Removes every registration of the delegate under every name.
    void RemoveObserverFromAll(GSNotificationDelegate* delegate);

    // Delivers the notification to the registrations of the name, newest first, skipping those
    // whose filter is another object. An exception thrown by a delegate ends the delivery and
    // propagates.
    void Post(const GSString& name, void* object, void* userInfo);

    // Hand-over flags of PostFromAnyThread: the user info or the sending object is a GSObject (its
    // GSObject pointer converted to void*) that is kept alive until the delivery has happened.
    enum : std::uint32_t {
        kHandOverUserInfo = 0x1,
        kHandOverObject = 0x2,
    };
    // On the main thread: Post, holding a reference on the handed-over objects for the delivery.
    // On any other thread: queues the posting on the application's pending actions, for the main
    // thread to deliver later.
    void PostFromAnyThread(const GSString& name, void* object, void* userInfo, std::uint32_t handOver);

    // The entries in order of their first registration (for diagnostics and tests).
    std::int64_t GetEntryCount() const { return m_entries.Count(); }
    const _NotificationEntry& GetEntry(std::int64_t index) const { return m_entries[index]; }

private:
    GSDynaArray<_NotificationEntry> m_entries;
};

// The program's default notification centre, created on first use.
GSNotificationCenter* GetDefaultNotificationCenter();
