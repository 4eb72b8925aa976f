// Autorelease pools: deferred releases, their order, nested and out-of-order pools, and the
// separate pool stacks of worker threads.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSThreadSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Runs autorelease pools against objects that log their number when destroyed, so each test can
// read the order of release from one shared list. An object starts with a single retain held by
// its maker; Autorelease hands that retain to the current pool, and a drain or the pool's
// destructor gives it back. The tests then compare the list, the object counts and the current
// pool with the expected state. The list outlives each test, so the fixture empties it first.
std::vector<int> g_released;

// Logs its number when it is destroyed; may autorelease another object while being destroyed.
class PoolTestObject : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(PoolTestObject)

public:
    PoolTestObject() = default;
    explicit PoolTestObject(int id) : m_id(id) {}
    ~PoolTestObject() override
    {
        // The number is logged before the follow-up object is handed on, so a chain of objects
        // logs in the order 1, 2.
        g_released.push_back(m_id);
        if (onDestroy) {
            // Passes the retain held through onDestroy to the current pool, which is why the
            // pointer is then dropped without a Release.
            onDestroy->Autorelease();
            onDestroy = nullptr;
        }
    }

    // Retained by the caller: count 1.
    static PoolTestObject* Make(int id)
    {
        auto* object = new PoolTestObject(id);
        // The count of 1 comes from this call, so one Release, or one Autorelease and a drain,
        // destroys the object.
        object->Retain();
        return object;
    }

    // A raw pointer that stands for one retain given by the test; null means there is no
    // follow-up.
    GSObject* onDestroy = nullptr;

private:
    int m_id = 0;
};
GS_IMPLEMENT_RUNTIME_CLASS(PoolTestObject, GSObject)

class AutoreleaseTest : public ::testing::Test
{
protected:
    void SetUp() override { g_released.clear(); }
};

} // namespace

TEST_F(AutoreleaseTest, ThePoolKeepsObjectsUntilItIsDrained)
{
    GSAutoreleasePool pool;
    EXPECT_EQ(GetCurrentAutoreleasePool(), &pool);
    PoolTestObject* object = PoolTestObject::Make(1);
    object->Autorelease();
    // Autorelease leaves the count at 1: the pool takes over the caller's retain instead of adding
    // its own.
    EXPECT_EQ(object->RetainCount(), 1);
    EXPECT_EQ(pool.GetObjectCount(), 1);
    EXPECT_TRUE(g_released.empty());
    DrainCurrentAutoreleasePool();
    EXPECT_EQ(g_released, std::vector<int>{1});
    EXPECT_EQ(pool.GetObjectCount(), 0);
    // The drained pool stays current and takes objects again; draining it empty does nothing.
    EXPECT_EQ(GetCurrentAutoreleasePool(), &pool);
    pool.Drain();
    EXPECT_EQ(g_released, std::vector<int>{1});
}

TEST_F(AutoreleaseTest, ObjectsAreReleasedLastAddedFirst)
{
    {
        GSAutoreleasePool pool;
        for (int id : {1, 2, 3})
            PoolTestObject::Make(id)->Autorelease();
        pool.Drain();
        EXPECT_EQ(g_released, (std::vector<int>{3, 2, 1}));
        // Emptied so that the last check sees only what the pool's destructor releases at the
        // closing brace.
        g_released.clear();
        for (int id : {4, 5, 6})
            PoolTestObject::Make(id)->Autorelease();
    }
    EXPECT_EQ(g_released, (std::vector<int>{6, 5, 4}));
}

TEST_F(AutoreleaseTest, OneObjectHandedOverSeveralTimes)
{
    GSAutoreleasePool pool;
    PoolTestObject* object = PoolTestObject::Make(7);
    // Make gives 1 and two more retains give 3, one for each Autorelease. The pool then holds
    // three entries for one object, and the drain takes the count from 3 to 0, logging a single 7.
    object->Retain();
    object->Retain();
    object->Autorelease();
    object->Autorelease();
    object->Autorelease();
    EXPECT_EQ(object->RetainCount(), 3);
    EXPECT_EQ(pool.GetObjectCount(), 3);
    pool.Drain();
    EXPECT_EQ(g_released, std::vector<int>{7});
}

TEST_F(AutoreleaseTest, InnerPoolsTakeObjectsWhileTheyAreOpen)
{
    GSAutoreleasePool outer;
    PoolTestObject::Make(1)->Autorelease();
    {
        GSAutoreleasePool inner;
        EXPECT_EQ(GetCurrentAutoreleasePool(), &inner);
        PoolTestObject::Make(2)->Autorelease();
        PoolTestObject::Make(3)->Autorelease();
    }
    EXPECT_EQ(g_released, (std::vector<int>{3, 2}));
    EXPECT_EQ(GetCurrentAutoreleasePool(), &outer);
    EXPECT_EQ(outer.GetObjectCount(), 1);
}

TEST_F(AutoreleaseTest, APoolDestroyedOutOfOrderLeavesTheOthersInOrder)
{
    // Made on the heap because local pools could only be destroyed in reverse order.
    auto* first = new GSAutoreleasePool;
    auto* second = new GSAutoreleasePool;
    auto* third = new GSAutoreleasePool;
    EXPECT_EQ(GetCurrentAutoreleasePool(), third);
    delete second;
    EXPECT_EQ(GetCurrentAutoreleasePool(), third);
    delete third;
    EXPECT_EQ(GetCurrentAutoreleasePool(), first);
    delete first;
    EXPECT_EQ(GetCurrentAutoreleasePool(), nullptr);
}

TEST_F(AutoreleaseTest, ObjectsAutoreleasedWhileDrainingAreReleasedToo)
{
    GSAutoreleasePool pool;
    PoolTestObject* object = PoolTestObject::Make(1);
    object->onDestroy = PoolTestObject::Make(2);
    object->Autorelease();
    // Releasing object 1 puts object 2 into the pool that is being drained, so the drain has to go
    // on until the pool is empty.
    pool.Drain();
    EXPECT_EQ(g_released, (std::vector<int>{1, 2}));
    EXPECT_EQ(pool.GetObjectCount(), 0);
}

TEST_F(AutoreleaseTest, WithoutAPoolNothingHappens)
{
    // A pool left open here would take over the retain, and the Release at the end would be one
    // too many.
    ASSERT_EQ(GetCurrentAutoreleasePool(), nullptr);
    PoolTestObject* object = PoolTestObject::Make(1);
    object->Autorelease();
    DrainCurrentAutoreleasePool();
    EXPECT_EQ(object->RetainCount(), 1);
    object->Release();
}

TEST_F(AutoreleaseTest, WorkerThreadsKeepTheirOwnStackInTheThreadDictionary)
{
    GSAutoreleasePool mainPool;
    PoolTestObject* early = PoolTestObject::Make(1);
    // The starting values differ from the expected ones, so a step the worker missed shows up in
    // the checks after the join.
    std::int32_t earlyCount = -1;
    bool holderStored = false;
    bool ownPool = false;
    std::int64_t mainCountOnWorker = -1;
    std::thread worker([&] {
        GSObjectDictionary dictionary;
        // The dictionary is a local of the worker, so it must be registered before the pool opens
        // and unregistered, after the pool has closed, before the lambda returns.
        SetThreadDictionary(&dictionary);
        MarkPoolWorkerThread(true);
        // No pool on this worker yet: the main thread's pool is not used.
        early->Autorelease();
        earlyCount = early->RetainCount();
        {
            GSAutoreleasePool pool;
            holderStored = dictionary.ObjectForKey("Autorelease") != nullptr;
            ownPool = GetCurrentAutoreleasePool() == &pool;
            PoolTestObject::Make(2)->Autorelease();
            mainCountOnWorker = mainPool.GetObjectCount();
        }
        MarkPoolWorkerThread(false);
        SetThreadDictionary(nullptr);
    });
    // The worker writes the captured locals and the shared list without a lock; they are read only
    // after this join.
    worker.join();
    EXPECT_EQ(earlyCount, 1);
    EXPECT_TRUE(holderStored);
    EXPECT_TRUE(ownPool);
    EXPECT_EQ(mainCountOnWorker, 0);
    EXPECT_EQ(g_released, std::vector<int>{2});
    EXPECT_EQ(GetCurrentAutoreleasePool(), &mainPool);
    // No pool took this object, so the retain from Make is still the test's to give back.
    early->Release();
}
