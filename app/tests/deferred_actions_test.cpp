/*
 * Checks the application's list of deferred actions, the comparison of actions and the record of
 * the main thread. LoggingAction writes a mark when performed and another when destroyed, so
 * comparing the shared log shows both the order of the runs and the moment the list lets an action
 * go. The static AddPendingAction reaches the list through the current application, which is why
 * the tests watch which application object is registered.
 */
#include "app/application/GSApplication.h"
#include "app/application/GSApplicationSupport.h"
#include "app/tests/LoggingAction.h"
#include "foundation/object/GSActionObject.h"
#include "foundation/thread/GSThreadSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The log is a static inside ActionLog, so it exists by the time this reference is bound, whatever
// the order of static initialization.
std::vector<std::string>& g_log = ActionLog();

class OtherAction : public GSActionObject
{
    GS_DECLARE_RUNTIME_CLASS(OtherAction)

public:
    void Perform() override {}
};
GS_IMPLEMENT_RUNTIME_CLASS(OtherAction, GSActionObject)

class DeferredActionsTest : public ::testing::Test
{
protected:
    // Clearing in TearDown is not enough: the application member is destroyed after it and may
    // still release actions that leave "~" marks.
    void SetUp() override { g_log.clear(); }
    void TearDown() override { g_log.clear(); }

    GSApplication application;
};

} // namespace

TEST_F(DeferredActionsTest, ActionsRunOnceInTheOrderTheyWereAdded)
{
    EXPECT_EQ(GSApplication::GetApplication(), &application);
    auto* a = new LoggingAction("A");
    auto* b = new LoggingAction("B");
    GSActionObject::AddPendingAction(a);
    GSActionObject::AddPendingAction(nullptr); // ignored
    GSActionObject::AddPendingAction(b);
    EXPECT_EQ(application.CountDeferredActions(), 2);
    // The list holds the only reference, so "~A" appears as soon as the list lets go.
    EXPECT_EQ(a->RetainCount(), 1);

    // An action added while the list runs (also from a worker) runs in the same call, after the
    // ones before it.
    auto* c = new LoggingAction("C");
    // The join makes sure C is listed before A returns. It would hang if the run held a lock that
    // adding needs.
    a->onPerform = [&] {
        std::thread worker([&] { GSActionObject::AddPendingAction(c); });
        worker.join();
    };
    application.RunDeferredActions();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A", "~A", "B", "~B", "C", "~C"}));
    EXPECT_EQ(application.CountDeferredActions(), 0);
}

TEST_F(DeferredActionsTest, RemovedActionsDoNotRun)
{
    auto* a = new LoggingAction("A");
    // The test's own reference keeps the action alive after its removal, so that the count can be
    // read.
    a->Retain();
    GSActionObject::AddPendingAction(a);
    GSActionObject::RemovePendingAction(a);
    EXPECT_EQ(a->RetainCount(), 1);
    application.RunDeferredActions();
    EXPECT_TRUE(g_log.empty());
    a->Release();
}

TEST_F(DeferredActionsTest, RunningIsNotReentrantAndSurvivesAFailingAction)
{
    auto* a = new LoggingAction("A");
    auto* b = new LoggingAction("B");
    a->onPerform = [&] {
        application.RunDeferredActions(); // nested call: does nothing
        throw std::runtime_error("action failed");
    };
    GSActionObject::AddPendingAction(a);
    GSActionObject::AddPendingAction(b);
    EXPECT_THROW(application.RunDeferredActions(), std::runtime_error);
    // A is released although it threw, and B has neither run nor been lost.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A", "~A"}));

    // The failed action is gone and the list still runs.
    application.RunDeferredActions();
    EXPECT_EQ(g_log, (std::vector<std::string>{"A", "~A", "B", "~B"}));
}

TEST_F(DeferredActionsTest, DestroyingTheApplicationReleasesPendingActions)
{
    {
        // Takes over from the fixture's application as the current one, so the action goes to this
        // list.
        GSApplication inner;
        GSActionObject::AddPendingAction(new LoggingAction("A"));
        EXPECT_EQ(inner.CountDeferredActions(), 1);
    }
    // Only the destruction mark: the action was released without being performed.
    EXPECT_EQ(g_log, (std::vector<std::string>{"~A"}));
    EXPECT_EQ(GSApplication::GetApplication(), nullptr);

    // Without an application object an action is not kept.
    auto* b = new LoggingAction("B");
    b->Retain();
    GSActionObject::AddPendingAction(b);
    EXPECT_EQ(b->RetainCount(), 1);
    b->Release();
    // The inner application left no current one behind, so the fixture's is registered again by
    // hand.
    GSApplication::SetApplication(&application);
}

TEST(ActionObject, EqualActionsShareTheirExactClass)
{
    LoggingAction a, b;
    OtherAction other;
    EXPECT_TRUE(a.IsEqualAction(&b));
    EXPECT_FALSE(a.IsEqualAction(&other));
    EXPECT_FALSE(a.IsEqualAction(nullptr));

    // Performing through PerformQueued clears the queued bit and answers 1.
    EXPECT_EQ(a.PerformQueued(), 1);
    EXPECT_EQ(a.GetFlags() & GSActionObject::kQueued, 0u);
    // Removes the empty mark left by performing a, whose label is empty.
    g_log.clear();
}

TEST(FrameworkStartUp, RecordsTheMainThread)
{
    bool mainOnOtherThread = true;
    std::thread other([&] { mainOnOtherThread = IsMainThread(); });
    other.join();
    EXPECT_FALSE(mainOnOtherThread);

    // Starting the services on another thread makes that thread the main thread.
    GSStatus status = 1;
    bool mainThere = false;
    // The results are read only after the join, so they need no lock.
    std::thread starter([&] {
        status = StartFrameworkServices();
        mainThere = IsMainThread();
    });
    starter.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mainThere);
    EXPECT_FALSE(IsMainThread());
    // A repeated start succeeds and also gives the role of main thread back to the test's thread
    // for the tests that follow.
    EXPECT_EQ(StartFrameworkServices(), 0);
    EXPECT_TRUE(IsMainThread());
}
