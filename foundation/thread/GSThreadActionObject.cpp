// Thread action objects.

#include "foundation/thread/GSThreadActionObject.h"

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSThreadActionObject, GSActionObject)

GSThreadActionObject::~GSThreadActionObject() = default;

void GSThreadActionObject::Cancel()
{
    // Relaxed order is enough for a lone flag; it makes no other data visible to the thread
    // reading it.
    m_stop.store(1, std::memory_order_relaxed);
}

void GSThreadActionObject::ClearCancel()
{
    m_stop.store(0, std::memory_order_relaxed);
}
