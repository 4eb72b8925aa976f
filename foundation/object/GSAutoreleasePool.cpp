// Autorelease pools and the pool stacks of the process and of the pool's worker threads.

#include "foundation/object/GSAutoreleasePool.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/string/GSString.h"
#include "foundation/thread/GSThreadSupport.h"

#include <cassert>

GS_IMPLEMENT_RUNTIME_CLASS(GSAutoreleasePoolObject, GSObject)

namespace {

constexpr std::int64_t kPoolCapacity = 256;

GSAutoreleasePoolStack& ProcessStack()
{
    static GSAutoreleasePoolStack stack;
    return stack;
}

} // namespace

GSAutoreleasePoolStack& GetAutoreleasePoolStack(bool processStack)
{
    GSAutoreleasePoolStack& process = ProcessStack();
    if (processStack)
        return process;
    // Only the pool's worker threads have a thread dictionary; every other thread shares the
    // process stack.
    GSObjectDictionary* dictionary = GetThreadDictionary();
    if (!dictionary)
        return process;
    // A borrowed literal: no static object that could be gone while workers end at exit.
    const GSString key("Autorelease");
    GSObject* stored = dictionary->ObjectForKey(key);
    if (stored && stored->IsMemberOfClass(&GSAutoreleasePoolObject::s_runtimeClass))
        return static_cast<GSAutoreleasePoolObject*>(stored)->GetStack();
    auto* holder = new GSAutoreleasePoolObject();
    dictionary->SetObject(key, holder);
    if (dictionary->ObjectForKey(key) != holder) {
        // The dictionary could not keep it: nobody else knows the holder.
        if (holder->RetainCount() == 0)
            delete holder;
        return process;
    }
    return holder->GetStack();
}

GSAutoreleasePool* GetCurrentAutoreleasePool()
{
    GSAutoreleasePoolStack& stack = GetAutoreleasePoolStack(false);
    return stack.Count() > 0 ? stack[stack.Count() - 1] : nullptr;
}

void DrainCurrentAutoreleasePool()
{
    if (GSAutoreleasePool* pool = GetCurrentAutoreleasePool())
        pool->Drain();
}

GSAutoreleasePool::GSAutoreleasePool(bool processStack) : m_objects(kPoolCapacity, -100)
{
    // A pool the stack cannot take is not the current one: objects autoreleased meanwhile go to
    // the pool below it (or stay with their callers), and the destructor finds nothing to remove.
    (void)GetAutoreleasePoolStack(processStack).Append(this);
}

GSAutoreleasePool::~GSAutoreleasePool()
{
    GSAutoreleasePoolStack& stack = GetAutoreleasePoolStack(false);
    // Usually the top entry; a pool destroyed out of order leaves the others in their order.
    for (std::int64_t i = stack.Count() - 1; i >= 0; --i) {
        if (stack[i] == this) {
            stack.RemoveAt(i);
            break;
        }
    }
    // m_objects' destructor releases the objects, the last added first.
}

void GSAutoreleasePool::AddObject(GSObject* object)
{
    if (!object)
        return;
    // The pool takes over a reference the caller holds; an object nobody holds would be freed
    // here and released again when the pool drains.
    assert(object->RetainCount() > 0);
    // When the pool cannot store the object the caller's reference stays: a leak, never an early
    // release.
    if (m_objects.Add(object) == 0)
        object->Release();
}

void GSAutoreleasePool::Drain()
{
    m_objects.ReleaseAll();
}
