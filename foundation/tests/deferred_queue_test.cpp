// The deferred-action queue: actions that remove themselves while they are performed, and an
// action queued twice.

#include "foundation/object/GSActionObject.h"
#include "foundation/tests/TestApplication.h"

#include <gtest/gtest.h>

namespace {

// Counts its runs; it removes its own pending entry while it runs, as a posting does.
class SelfRemovingAction : public GSActionObject
{
public:
    void Perform() override
    {
        ++runs;
        RemovePendingAction(this);
    }
    int runs = 0;
};

TEST(DeferredActionQueue, AnActionQueuedTwiceKeepsBothEntriesWhenItRemovesItself)
{
    TestApplication application;
    auto* action = new SelfRemovingAction;
    action->Retain();
    GSActionObject::AddPendingAction(action);
    GSActionObject::AddPendingAction(action);
    EXPECT_EQ(application.CountDeferredActions(), 2);
    application.RunDeferredActions();
    EXPECT_EQ(action->runs, 2) << "the second entry was lost to the first run's self-removal";
    EXPECT_EQ(application.CountDeferredActions(), 0);
    EXPECT_EQ(action->RetainCount(), 1);

    // Outside a run a removal still takes the entry out.
    GSActionObject::AddPendingAction(action);
    GSActionObject::RemovePendingAction(action);
    EXPECT_EQ(application.CountDeferredActions(), 0);
    application.RunDeferredActions();
    EXPECT_EQ(action->runs, 2);
    action->Release();
}

} // namespace
