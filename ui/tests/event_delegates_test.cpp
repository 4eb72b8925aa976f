// Event delegates with their pointer shapes, the modal loop notifications and their observer.

#include "ui/window/GSEventDelegates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Outlives a single test and is shared by all LoggingDelegate objects, so the entries show the
// order of calls across delegates; a test has to clear it before comparing.
std::vector<std::string> g_log;

class LoggingDelegate : public EventDelegate
{
public:
    explicit LoggingDelegate(std::string name, bool consumes = false)
        : m_name(std::move(name)), m_consumes(consumes)
    {
    }
    bool HandleEvent(void*, const void*) override
    {
        g_log.push_back(m_name + " event");
        return m_consumes;
    }
    void DidLoseFront() override { g_log.push_back(m_name + " lost front"); }

private:
    std::string m_name;
    bool m_consumes;
};

TEST(EventDelegates, CursorsFollowTheFrontDelegate)
{
    g_log.clear();
    SetCursorSettingsFlag(false);
    SetDocumentCursor(3);
    LoggingDelegate a("A"), b("B");
    a.Register(5);
    EXPECT_EQ(GetDocumentCursor(), 5);
    b.Register(-1);
    // Registering B puts it ahead of A, which is what makes A log its loss of the front. The -1
    // gives B no cursor of its own, so the 5 from A still holds.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A lost front"}));
    EXPECT_EQ(GetFirstEventDelegate(), &b);
    EXPECT_EQ(GetDocumentCursor(), 5) << "B leaves the pointer alone";
    b.Unregister();
    EXPECT_EQ(GetDocumentCursor(), 5) << "A is first again with its own cursor";
    a.Unregister();
    EXPECT_EQ(GetDocumentCursor(), 3) << "the cursor from before A registered";
    a.Unregister(); // not registered: nothing happens
    EXPECT_EQ(GetDocumentCursor(), 3);
    EXPECT_EQ(GetFirstEventDelegate(), nullptr);

    // The settings flag forces the plain cross.
    SetCursorSettingsFlag(true);
    a.Register(5);
    // With the flag on, the result is 9 both while A asks for 5 and after A has gone. The flag
    // outlasts the test, so it is cleared again at the end.
    EXPECT_EQ(GetDocumentCursor(), 9);
    a.Unregister();
    EXPECT_EQ(GetDocumentCursor(), 9);
    SetCursorSettingsFlag(false);
}

TEST(EventDelegates, EventsGoFirstToLastUntilConsumed)
{
    g_log.clear();
    LoggingDelegate a("A", true), b("B");
    a.Register(-1);
    b.Register(-1);
    // Registering B has just logged "A lost front"; clearing again leaves only the event entries
    // to compare.
    g_log.clear();
    EXPECT_TRUE(OfferEventToDelegates(nullptr, nullptr));
    // B is in front but returns false, so the event goes on to A, whose true becomes the result of
    // the offer.
    EXPECT_EQ(g_log, (std::vector<std::string>{"B event", "A event"}));
    {
        LoggingDelegate c("C");
        c.Register(-1);
    } // its destructor unregisters it
    EXPECT_EQ(GetFirstEventDelegate(), &b);
    b.Unregister();
    a.Unregister();
    EXPECT_FALSE(OfferEventToDelegates(nullptr, nullptr));
}

class LoopObserver : public GSEventModalLoopObserver
{
public:
    void ModalLoopChanged(bool begins) override { changes.push_back(begins); }
    std::vector<bool> changes;
};

TEST(ModalLoopObserver, BeginAndEndReachTheObserverWhileItObserves)
{
    LoopObserver observer;
    EXPECT_EQ(PostBeginModalLoop(7), 7);
    EXPECT_TRUE(observer.changes.empty());
    observer.StartObserving();
    observer.StartObserving(); // once only
    EXPECT_EQ(PostBeginModalLoop(1), 1);
    PostEndModalLoop();
    // Had the second StartObserving added the observer again, each change would appear twice here.
    EXPECT_EQ(observer.changes, (std::vector<bool>{true, false}));
    observer.StopObserving();
    PostEndModalLoop();
    EXPECT_EQ(observer.changes.size(), 2u);
    {
        LoopObserver never; // destroyed without ever observing
    }
    {
        LoopObserver started;
        started.StartObserving();
    } // stops observing as it goes
    // Would call into a destroyed object if the destructor of the started observer had left it
    // registered.
    PostBeginModalLoop(0);
}

} // namespace
