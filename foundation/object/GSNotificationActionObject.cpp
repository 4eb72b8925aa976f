// Postings deferred to the main thread.

#include "foundation/object/GSNotificationActionObject.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/object/GSNotificationText_p.h"

// Carries one posting from another thread to the main thread. The constructor copies the name and
// retains the objects flagged as handed over, Perform posts through the centre and then leaves the
// pending queue, and the destructor gives the references back. Pointers that are not flagged are
// stored bare, so they must stay valid until the posting is delivered.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSNotificationActionObject, GSActionObject)

GSNotificationActionObject::GSNotificationActionObject(GSNotificationCenter* centre, const GSString& name,
                                                       void* object, void* userInfo, std::uint32_t handOver)
    : m_centre(centre), m_name(PrivateNameCopy(name)), m_object(object), m_userInfo(userInfo)
{
    if ((handOver & GSNotificationCenter::kHandOverUserInfo) && userInfo) {
        m_keptUserInfo = static_cast<GSObject*>(userInfo);
        m_keptUserInfo->Retain();
    }
    if ((handOver & GSNotificationCenter::kHandOverObject) && object) {
        m_keptObject = static_cast<GSObject*>(object);
        m_keptObject->Retain();
    }
}

GSNotificationActionObject::~GSNotificationActionObject()
{
    ReleaseObjectField(m_keptObject);
    ReleaseObjectField(m_keptUserInfo);
}

void GSNotificationActionObject::Perform()
{
    if (m_centre)
        m_centre->Post(m_name, m_object, m_userInfo);
    // The queue's reference may be the last one: nothing of this object is used afterwards.
    if (m_dequeue)
        RemovePendingAction(this);
}

bool GSNotificationActionObject::IsEqualAction(const GSActionObject* other) const
{
    if (!GSActionObject::IsEqualAction(other))
        return false;
    // The cast relies on the base comparison above having refused actions of another runtime
    // class. Sender and user info are not compared, so two postings of one name count as equal
    // even with different senders.
    return m_name.CompareBytes(static_cast<const GSNotificationActionObject*>(other)->m_name) == 0;
}
