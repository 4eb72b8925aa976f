#pragma once
// Autorelease pools: a deferred release. Code that holds a reference it cannot hand to anybody
// gives it to the calling thread's current pool (GSObject::Autorelease), which releases it when
// the pool is drained or destroyed.
//
// Each worker thread of the shared pool keeps its own stack of pools in its thread dictionary
// under the key "Autorelease"; every other thread (in practice the main thread) uses one
// process-wide stack. The last pool of a stack is the thread's current pool. Pools are scoped
// objects: a pool is on its stack from its construction to its destruction, and it must be
// destroyed on the thread that created it.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/object/GSObject.h"

class GSAutoreleasePool;

// A stack of pools: 16 entries inline before the storage moves to the heap.
using GSAutoreleasePoolStack = GSFixArray<GSAutoreleasePool*, 16>;

class GSAutoreleasePool
{
public:
    // Creates the empty pool (room for 256 objects) and pushes it on the calling thread's stack,
    // or with processStack on the process-wide stack (the application object does so on the main
    // thread).
    explicit GSAutoreleasePool(bool processStack = false);
    // Takes the pool off the calling thread's stack (from wherever it is in the stack) and
    // releases every object it holds, the last added first.
    ~GSAutoreleasePool();
    GSAutoreleasePool(const GSAutoreleasePool&) = delete;
    GSAutoreleasePool& operator=(const GSAutoreleasePool&) = delete;

    // Takes over the caller's reference to the object (the caller must hold one).
    void AddObject(GSObject* object);
    // Releases and removes every object, the last added first; the pool stays current.
    void Drain();
    std::int64_t GetObjectCount() const { return m_objects.GetCount(); }

private:
    ObjectArray m_objects;
};

// The reference-counted holder of a worker thread's pool stack, kept in its thread dictionary.
// Destroying it frees only the stack's storage: the pools belong to their scopes.
class GSAutoreleasePoolObject : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSAutoreleasePoolObject)

public:
    GSAutoreleasePoolStack& GetStack() { return m_stack; }

private:
    GSAutoreleasePoolStack m_stack;
};

// The pool stack to use: the process stack with processStack or on a thread without a worker
// dictionary, else the worker's own stack (made on first use).
GSAutoreleasePoolStack& GetAutoreleasePoolStack(bool processStack = false);
// The calling thread's current pool, or null when its stack is empty.
GSAutoreleasePool* GetCurrentAutoreleasePool();
// Drains the current pool; nothing without one.
void DrainCurrentAutoreleasePool();
