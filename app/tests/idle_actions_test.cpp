// The application's idle and timed actions, its deferred-action timer, the end of the idle pass,
// and the splitting of command lines handed over by another instance.

#include "app/application/GSApplication.h"
#include "app/tests/LoggingAction.h"
#include "foundation/object/GSActionObject.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/thread/GSTimerService.h"
#include "ui/toolkit/GSTitleBar.h"
#include "ui/window/GSEventDelegates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& g_log = ActionLog();
// The tests' clock in milliseconds; it moves only through Advance, so no test has to wait for real
// time.
std::uint64_t g_now = 0;
std::uint64_t TestNow()
{
    return g_now;
}

// What was performed (the destructions left out).
std::vector<std::string> Performed()
{
    std::vector<std::string> out;
    for (const std::string& entry : g_log)
        if (entry.empty() || entry[0] != '~')
            out.push_back(entry);
    return out;
}

// Adds nothing but a class of its own, to show that replacing by class does not reach subclasses.
class DerivedAction : public LoggingAction
{
    GS_DECLARE_RUNTIME_CLASS(DerivedAction)

public:
    using LoggingAction::LoggingAction;
};
GS_IMPLEMENT_RUNTIME_CLASS(DerivedAction, LoggingAction)

class IdleCountingApplication : public GSApplication
{
public:
    // Counts the calls, so that a test can see IdlePassDidEnd reach the program's own idle work.
    void Idle() override { ++idles; }
    int idles = 0;
};

class IdleActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // Each test starts at 1000, so the times in the traces below count from there.
        g_now = 1000;
        SetTimerTickSource(&TestNow);
    }
    void TearDown() override
    {
        SetTimerTickSource(nullptr);
        g_log.clear();
    }
    // Jumps the clock in one step and then fires what is due, on the calling thread. The times
    // between are not visited one by one.
    void Advance(std::uint64_t milliseconds)
    {
        g_now += milliseconds;
        FireDueTimers();
    }

    IdleCountingApplication application;
};

} // namespace

TEST_F(IdleActionsTest, IdleActionsRunInTheOrderAddedAndMayRemoveThemselves)
{
    auto* a = new LoggingAction("A");
    auto* b = new LoggingAction("B");
    auto* c = new LoggingAction("C");
    application.AddIdleAction(a);
    application.AddIdleAction(b);
    application.AddIdleAction(c);
    EXPECT_TRUE(application.IsIdleAction(b));
    // The test holds no reference to b, so the pass has to keep it alive until its Perform has
    // returned.
    b->onPerform = [&] { application.RemoveIdleAction(b); };
    application.PerformIdleActions();
    application.PerformIdleActions();
    // B went during the first pass without skipping or repeating C.
    EXPECT_EQ(Performed(), (std::vector<std::string>{"A", "B", "C", "A", "C"}));
    EXPECT_FALSE(application.IsIdleAction(b));

    // The end of the pass: "AppIsIdle" on the application's centre, then the program's refresh.
    struct Observer : GSNotificationDelegate
    {
        void HandleNotification(const GSString& name, void* object, void*) override
        {
            // The suffix records that the sender was the current application, which the check
            // below expects.
            g_log.push_back(std::string(name.CString()) +
                            (object == GSApplication::GetApplication() ? " from the application" : ""));
        }
    } observer;
    observer.Observe(GSApplication::GetApplicationNotificationCenter(), "AppIsIdle", nullptr);
    application.IdlePassDidEnd();
    // The observer is a local object and must be off the centre before it is destroyed.
    observer.StopObservingAll(GSApplication::GetApplicationNotificationCenter());
    EXPECT_EQ(Performed().back(), "AppIsIdle from the application");
    EXPECT_EQ(application.idles, 1);
}

TEST_F(IdleActionsTest, TitleBarsListenOnTheApplicationsIdleCentreWhileItLives)
{
    EXPECT_EQ(GSTitleBar::GetIdleNotificationCenter(), GSApplication::GetApplicationNotificationCenter());
    {
        // A second application object that ends leaves the first one's registration alone.
        GSApplication other;
        // Creating the second application made it the current one; the first is put back before
        // the second ends.
        GSApplication::SetApplication(&application);
    }
    EXPECT_EQ(GSTitleBar::GetIdleNotificationCenter(), GSApplication::GetApplicationNotificationCenter());
}

// From 1000, "first" and "derived" are due at 1100 and "second" at 1150. Adding "second" with true
// drops "first", which has exactly its class, and leaves two entries. At 1100 only "derived" runs,
// at 1150 "second", and later nothing is left.
TEST_F(IdleActionsTest, TimedActionsRunOnceAfterTheirDelayAndReplaceOnlyTheirOwnClass)
{
    auto* first = new LoggingAction("first");
    auto* derived = new DerivedAction("derived");
    auto* second = new LoggingAction("second");
    application.AddTimedAction(first, 100, false);
    application.AddTimedAction(derived, 100, false);
    application.AddTimedAction(second, 150, true); // drops "first", not the subclass
    EXPECT_EQ(application.CountTimedActions(), 2);
    Advance(100);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"derived"}));
    Advance(50);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"derived", "second"}));
    EXPECT_EQ(application.CountTimedActions(), 0);
    Advance(500);
    EXPECT_EQ(Performed().size(), 2u);
    // A null action is ignored and leaves no entry.
    application.AddTimedAction(nullptr, 10, false);
    EXPECT_EQ(application.CountTimedActions(), 0);
}

TEST_F(IdleActionsTest, TheDeferredTimerRunsWaitingActionsAndStopsWhenTheyAreDone)
{
    application.ArmDeferredTimer();
    EXPECT_FALSE(application.IsDeferredTimerRunning()); // nothing waits
    application.AddDeferredAction(new LoggingAction("deferred"));
    application.ArmDeferredTimer();
    EXPECT_TRUE(application.IsDeferredTimerRunning());
    // The timer's delay is 100 ms: nothing has run after 99, and one more millisecond performs the
    // action.
    Advance(99);
    EXPECT_TRUE(Performed().empty());
    Advance(1);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"deferred"}));
    EXPECT_FALSE(application.IsDeferredTimerRunning());
}

TEST_F(IdleActionsTest, TheRunningFlagFollowsTheStartUp)
{
    EXPECT_FALSE(application.IsApplicationRunning());
    application.SetApplicationRunning(true);
    EXPECT_TRUE(application.IsApplicationRunning());
}

TEST(ForwardedCommandLine, SplitsAtBlanksOutsideQuotes)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> arguments;
    };
    // A run of blanks separates only once, a quoted empty text still counts as an argument, and an
    // unclosed quote reaches to the end of the line. A tab does not separate: " \t a \t" splits at
    // its blanks into a tab, "a" and a tab, and trimming empties the two tabs.
    const Case cases[] = {
        {"\"/home/me/My Pictures/a b.qmd\" second.jpg", {"/home/me/My Pictures/a b.qmd", "second.jpg"}},
        {"x", {"x"}},
        {"a  b", {"a", "b"}},
        {"-convert a.jpg b.png", {"-convert", "a.jpg", "b.png"}},
        {"\"\"", {""}},
        {"\"unbalanced b", {"unbalanced b"}},
        {"a\tb", {"a\tb"}},
        {" \t a \t", {"", "a", ""}}, // a piece of white space alone is trimmed to nothing
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // CString may give null for an empty argument, and a std::string must not be built from
        // null.
        for (const GSString& argument : GSApplication::SplitForwardedCommandLine(GSString(c.line)))
            got.push_back(argument.CString() ? argument.CString() : "");
        EXPECT_EQ(got, c.arguments) << c.line;
    }
}

namespace {

// A posting action equal to another when both carry the same key.
class KeyedAction : public LoggingAction
{
    GS_DECLARE_RUNTIME_CLASS(KeyedAction)

public:
    explicit KeyedAction(std::string label = {}, int key = 0) : LoggingAction(std::move(label)), m_key(key) {}
    bool IsEqualAction(const GSActionObject* other) const override
    {
        // The base comparison goes first: it refuses null and any other class, which makes the
        // cast valid.
        return GSActionObject::IsEqualAction(other) && static_cast<const KeyedAction*>(other)->m_key == m_key;
    }

private:
    int m_key;
};
GS_IMPLEMENT_RUNTIME_CLASS(KeyedAction, LoggingAction)

TEST_F(IdleActionsTest, PostedActionsReplaceTheEqualOnesThatWait)
{
    auto* a = new KeyedAction("a", 1);
    auto* b = new KeyedAction("b", 1);
    auto* c = new KeyedAction("c", 2);
    for (GSActionObject* action : {static_cast<GSActionObject*>(a), static_cast<GSActionObject*>(b)})
        action->Retain(); // looked at after the queue let them go
    a->PostAction(100);
    c->PostAction(100);
    EXPECT_TRUE(a->IsQueued());
    // The queue held a, c. Dropping a and adding b at the end gives c, b, the order in which they
    // run when both fall due.
    b->PostAction(100); // drops a (equal key), keeps c
    EXPECT_FALSE(a->IsQueued());
    EXPECT_TRUE(b->IsQueued());
    Advance(100);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(b->IsQueued());
    a->Release();
    b->Release();

    // The same action posted twice within its delay runs once; kept others run each.
    g_log.clear();
    auto* d = new KeyedAction("d", 3);
    // The queue releases d after each run, and the test goes on posting it.
    d->Retain();
    d->PostAction(50);
    // Equal to itself, d replaces its own waiting entry, so one run remains.
    d->PostAction(50);
    Advance(50);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"d"}));
    d->PostActionKeepingOthers(10);
    // Here both entries stay, so d runs twice more and the log holds three marks.
    d->PostActionKeepingOthers(10);
    Advance(10);
    EXPECT_EQ(Performed(), (std::vector<std::string>{"d", "d", "d"}));
    d->Release();
}

// The runs fall at 1020, 1040 and 1060. The third does not post again, so the last two steps of
// the loop find nothing, and the action is destroyed when its last entry is dropped.
TEST_F(IdleActionsTest, AnActionThatPostsItselfAgainWhileItRunsRunsAgainLater)
{
    auto* action = new LoggingAction("again");
    int runs = 0;
    action->onPerform = [&] {
        // Replacing the entry in progress must not destroy the action here, as this lambda is a
        // member of it and is still running.
        if (++runs < 3)
            action->PostAction(20); // replaces the entry that is running it
    };
    action->PostAction(20);
    for (int i = 0; i < 5; ++i)
        Advance(20);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(application.CountTimedActions(), 0);
    EXPECT_EQ(g_log.back(), "~again");
}

TEST_F(IdleActionsTest, IdleActionsStartAndStop)
{
    auto* action = new LoggingAction("idle");
    // Stopping takes the action off the application's list; the test's reference keeps it valid
    // for the checks that follow.
    action->Retain();
    action->StartIdleAction();
    EXPECT_TRUE(action->IsIdleActionRunning());
    application.PerformIdleActions();
    application.PerformIdleActions();
    EXPECT_EQ(Performed().size(), 2u);
    action->StopIdleAction(true);
    EXPECT_FALSE(action->IsIdleActionRunning());
    EXPECT_FALSE(application.IsIdleAction(action));
    action->StopIdleAction(true); // not listed: nothing happens
    application.PerformIdleActions();
    EXPECT_EQ(Performed().size(), 2u);
    action->Release();
}

} // namespace

namespace {

class EventRecorder : public GSNotificationDelegate
{
public:
    // Counts every notification that arrives, whatever its name or sender.
    void HandleNotification(const GSString&, void*, void*) override { ++count; }
    int count = 0;
};

// The posts at 1000 and 1050 share a name. Nothing has arrived by 1050, a single notification has
// by 1150, and no second one follows in the next 500 ms. A post with false arrives before the call
// returns.
TEST_F(IdleActionsTest, DeferredEventNotificationsOfOneNameArriveOnce)
{
    EventRecorder recorder;
    recorder.Observe(GetEventNotificationCenter(), "PointerPicked", nullptr);
    PostEventNotification(true, "PointerPicked", nullptr, nullptr);
    Advance(50);
    PostEventNotification(true, "PointerPicked", nullptr, nullptr);
    EXPECT_EQ(recorder.count, 0);
    Advance(100);
    EXPECT_EQ(recorder.count, 1);
    Advance(500);
    EXPECT_EQ(recorder.count, 1);
    PostEventNotification(false, "PointerPicked", nullptr, nullptr);
    EXPECT_EQ(recorder.count, 2);
    // The recorder is local to this test, so it leaves the event centre before it goes out of
    // scope.
    recorder.StopObservingAll(GetEventNotificationCenter());
}

} // namespace
