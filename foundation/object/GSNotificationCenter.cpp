// Notification centres and delegates.

#include "foundation/object/GSNotificationCenter.h"

#include "foundation/object/GSNotificationActionObject.h"
#include "foundation/object/GSNotificationText_p.h"
#include "foundation/thread/GSThreadSupport.h"
#include "foundation/thread/GSTimerService.h"

#include <cstring>
#include <new>

// ---- names -----------------------------------------------------------------------------------

GSString PrivateNameCopy(const GSString& name)
{
    const char* text = name.CString();
    if (!text) {
        GSString empty;
        empty.SetEncoding(name.Encoding());
        return empty;
    }
    // A borrowed name is measured here rather than through Length(), which keeps the source
    // unwritten while another thread may be using it.
    std::int64_t length = name.StorageMode() == GSString::kStorageBorrowed
                              ? static_cast<std::int64_t>(std::strlen(text))
                              : name.Length();
    return GSString(text, length, name.Encoding());
}

// ---- delegates -------------------------------------------------------------------------------

GSNotificationDelegate::~GSNotificationDelegate() = default;

void GSNotificationDelegate::Observe(GSNotificationCenter* centre, const GSString& name, const void* filter)
{
    if (centre)
        centre->AddObserver(this, true, name, filter);
    // The mark is set even when the centre is null or ignored the call, for instance off the main
    // thread, so it does not prove that a registration exists.
    m_registered = 1;
}

// The removal depends on the mark alone, and AddObserver is told not to remove anything itself.
// With the mark clear, an equal registration already in the list stays and the delegate is then
// called twice per posting. The mark covers the whole delegate, not one name, so the removal may
// also find nothing.
void GSNotificationDelegate::Reobserve(GSNotificationCenter* centre, const GSString& name, const void* filter)
{
    if (centre) {
        if (m_registered)
            centre->RemoveObserver(this, name, filter);
        centre->AddObserver(this, false, name, filter);
    }
    m_registered = 1;
}

void GSNotificationDelegate::StopObserving(GSNotificationCenter* centre, const GSString& name,
                                           const void* filter)
{
    if (centre)
        centre->RemoveObserver(this, name, filter);
    m_registered = 0;
}

void GSNotificationDelegate::StopObservingAll(GSNotificationCenter* centre)
{
    if (centre)
        centre->RemoveObserverFromAll(this);
    m_registered = 0;
}

// ---- entries ---------------------------------------------------------------------------------

bool _NotificationEntry::RemoveObserver(GSNotificationDelegate* delegate, const void* filter)
{
    bool removed = false;
    // Walking down from the newest entry keeps the indexes still to be visited valid after a
    // removal, and makes the latest match the first one found.
    for (std::int64_t p = observers.Count() - 1; p >= 0; --p) {
        const _NotificationDelegates& registration = observers[p];
        if (registration.delegate != delegate || (filter && filter != registration.filter))
            continue;
        observers.RemoveRange(p, 1);
        // Keeps running deliveries on their own registration. With A, B, C at 0, 1, 2 and C being
        // called at position 2, removing A moves the position to 1, so Post goes on with B at 0.
        // If C removes itself, the position stays 2 and Post goes on with B at 1.
        for (std::int64_t k = 0; k < positions.Count(); ++k)
            if (positions[k] > p)
                --positions[k];
        removed = true;
        if (filter)
            break;
    }
    return removed;
}

// ---- centre ----------------------------------------------------------------------------------

namespace {

// Pops the delivery position pushed for one delegate call when the call ends, also when the
// delegate throws. The entry is looked up again: the entry table may have moved meanwhile.
class DeliveryPosition
{
public:
    DeliveryPosition(GSDynaArray<_NotificationEntry>& entries, std::int64_t entry)
        : m_entries(entries), m_entry(entry)
    {
    }
    DeliveryPosition(const DeliveryPosition&) = delete;
    DeliveryPosition& operator=(const DeliveryPosition&) = delete;
    // After a normal delivery Pop has already run and this second call changes nothing. It does
    // the work only when the delegate threw, and an exception leaving the destructor at that point
    // would terminate the program.
    ~DeliveryPosition()
    {
        try {
            Pop();
        } catch (...) {
            // The entry table is never shared, so making it writable cannot fail here.
        }
    }

    // The position as removals during the call left it.
    std::int64_t Pop()
    {
        if (m_popped)
            return m_position;
        m_popped = true;
        auto& positions = m_entries.ElementAt(m_entry).positions;
        // The last position belongs to this delivery, because a nested Post of the same name
        // pushes its positions later and pops them before returning.
        m_position = positions[positions.Count() - 1];
        positions.RemoveAt(positions.Count() - 1);
        return m_position;
    }

private:
    GSDynaArray<_NotificationEntry>& m_entries;
    // An index stays valid when the table's storage moves, and entries are only appended, never
    // removed, so it keeps naming the same entry.
    std::int64_t m_entry;
    std::int64_t m_position = -1;
    bool m_popped = false;
};

} // namespace

GSNotificationCenter::GSNotificationCenter(std::int64_t capacity, std::int64_t growthStep)
    : m_entries(capacity, growthStep)
{
}

std::int64_t GSNotificationCenter::FindEntry(const GSString& name) const
{
    std::int64_t count = m_entries.Count();
    const _NotificationEntry* entries = m_entries.Elements();
    for (std::int64_t i = 0; i < count; ++i)
        if (entries[i].name.CompareBytes(name) == 0)
            return i;
    return -1;
}

void GSNotificationCenter::AddObserver(GSNotificationDelegate* delegate, bool removeFirst,
                                       const GSString& name, const void* filter)
{
    if (!IsMainThread() || !delegate)
        return;
    std::int64_t index = FindEntry(name);
    if (index < 0) {
        // A name seen for the first time has no registrations, so removeFirst needs no handling
        // here. The entry gets its own copy of the name and remains in the table even after its
        // last observer is gone.
        _NotificationEntry entry;
        entry.name = PrivateNameCopy(name);
        entry.observers = GSDynaArray<_NotificationDelegates>(16, -100);
        if (m_entries.Append(entry) != 0)
            return;
        index = m_entries.Count() - 1;
    } else if (removeFirst) {
        // With a null filter this takes out every registration of the delegate under the name,
        // including those made for particular senders.
        RemoveObserver(delegate, name, filter);
    }
    // AddObserver has no result: a registration that cannot be stored is missing, as when the
    // entry itself could not be added above.
    (void)m_entries.ElementAt(index).observers.Append(_NotificationDelegates{filter, delegate});
}

std::uint16_t GSNotificationCenter::RemoveObserver(GSNotificationDelegate* delegate, const GSString& name,
                                                   const void* filter)
{
    if (!IsMainThread())
        return 0;
    std::int64_t index = FindEntry(name);
    if (index < 0)
        return 0;
    return m_entries.ElementAt(index).RemoveObserver(delegate, filter) ? 1 : 0;
}

void GSNotificationCenter::RemoveObserverFromAll(GSNotificationDelegate* delegate)
{
    if (!IsMainThread())
        return;
    // The null filter matches all registrations of the delegate, and emptied entries stay, so the
    // indexes held by running deliveries remain right.
    for (std::int64_t i = m_entries.Count() - 1; i >= 0; --i)
        m_entries.ElementAt(i).RemoveObserver(delegate, nullptr);
}

void GSNotificationCenter::Post(const GSString& name, void* object, void* userInfo)
{
    if (!IsMainThread())
        return;
    std::int64_t index = FindEntry(name);
    if (index < 0)
        return;

    // Timer changes made by the delegates are collected into one at the end of the delivery.
    GSTimerBatch timerBatch;

    // Starting at the newest registration and counting down means that delegates added during the
    // delivery, which are appended at the end, are not called for this posting.
    std::int64_t p = m_entries[index].observers.Count() - 1;
    while (p >= 0) {
        // Read afresh: earlier delegates may have changed the entry table and the list.
        _NotificationEntry& entry = m_entries.ElementAt(index);
        // RemoveObserver keeps a running position no greater than the list's count, so one less
        // than it lies inside the list; this check guards that rule.
        if (p >= entry.observers.Count())
            throw gs::bad_index();
        // Taken as a copy because the delegate may unregister itself or cause the list to be
        // reallocated during the call.
        _NotificationDelegates registration = entry.observers[p];
        if (registration.filter && registration.filter != object) {
            --p;
            continue;
        }
        // The position must be recorded before the delegate runs, since removals can only adjust
        // recorded positions. If it cannot be stored, the delivery ends and the older
        // registrations are not notified.
        if (entry.positions.Append(static_cast<std::int32_t>(p)) != 0)
            return;
        DeliveryPosition position(m_entries, index);
        registration.delegate->HandleNotification(name, object, userInfo);
        // Continues below the position as adjusted during the call, not below the old p, which
        // could skip or repeat a delegate after removals.
        p = position.Pop() - 1;
    }
}

void GSNotificationCenter::PostFromAnyThread(const GSString& name, void* object, void* userInfo,
                                             std::uint32_t handOver)
{
    if (IsMainThread()) {
        // The references are given back after the delivery, also when a delegate throws, so an
        // object handed over without another owner is destroyed afterwards.
        struct Held
        {
            GSObject* object = nullptr;
            ~Held()
            {
                if (object)
                    object->Release();
            }
        } heldUserInfo, heldObject;
        if ((handOver & kHandOverUserInfo) && userInfo) {
            heldUserInfo.object = static_cast<GSObject*>(userInfo);
            heldUserInfo.object->Retain();
        }
        if ((handOver & kHandOverObject) && object) {
            heldObject.object = static_cast<GSObject*>(object);
            heldObject.object->Retain();
        }
        Post(name, object, userInfo);
        return;
    }

    // The action's constructor takes the references on handed-over objects on this thread, before
    // the caller can let go of its own. If the allocation fails, the posting is dropped without
    // notice.
    auto* action = new (std::nothrow) GSNotificationActionObject(this, name, object, userInfo, handOver);
    if (!action)
        return;
    // Holds the action across the queueing: the main thread may perform and dequeue it before
    // AddPendingAction returns here. If the queue did not keep it, the Release below destroys it
    // and gives back the handed-over objects.
    action->Retain();
    GSActionObject::AddPendingAction(action);
    action->Release();
}

GSNotificationCenter* GetDefaultNotificationCenter()
{
    static GSNotificationCenter centre(16, -100);
    return &centre;
}
