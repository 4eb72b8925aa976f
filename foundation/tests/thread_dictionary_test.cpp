// The per-thread dictionary of the pool's worker threads.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/thread/GSThreadSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CountedValue : public GSObject
{
public:
    explicit CountedValue(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedValue() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(ThreadDictionary, WorkerLoopCreatesAndDeletesIt)
{
    int destroyed = 0;
    bool sawDictionary = false;
    std::uint16_t outsideWhileWorking = 1;
    std::uint16_t outsideAfterwards = 0;
    bool clearedAfterwards = false;
    std::thread worker([&] {
        GSObjectDictionary* dictionary = CreateThreadDictionary();
        sawDictionary = dictionary && GetThreadDictionary() == dictionary;
        outsideWhileWorking = IsOutsideWorkerThread();
        dictionary->SetObject("Autorelease", new CountedValue(&destroyed));
        // A second creation replaces the first dictionary and releases what it held.
        CreateThreadDictionary();
        DeleteThreadDictionary();
        clearedAfterwards = GetThreadDictionary() == nullptr;
        outsideAfterwards = IsOutsideWorkerThread();
        DeleteThreadDictionary(); // nothing left to delete
    });
    worker.join();
    EXPECT_TRUE(sawDictionary);
    EXPECT_EQ(outsideWhileWorking, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(clearedAfterwards);
    EXPECT_EQ(outsideAfterwards, 1);
    // The main thread has none.
    EXPECT_EQ(GetThreadDictionary(), nullptr);
    EXPECT_EQ(IsOutsideWorkerThread(), 1);
}

} // namespace
