/*
 * Exercises a notification centre end to end: delivery order, object filters, changes made while a
 * delivery runs, failing handlers, thread limits and postings queued by workers for the main
 * thread. Recorder delegates append their labels to one shared log, so a test reads the order of
 * handler calls from it. The fixture's Post helper clears that log before and after a posting,
 * while tests that call the centre directly find their entries still in it. Postings from other
 * threads reach the log only when TestApplication runs its deferred actions. Delegates are taken
 * off the centre before they are destroyed, by the fixture's TearDown or by TemplateOwner's
 * destructor.
 */
#include "foundation/object/GSNotificationActionObject.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/tests/TestApplication.h"
#include "foundation/thread/GSThreadSupport.h"
#include "foundation/thread/GSTimerService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A delegate that logs its calls as "<label>" and can run an action inside its handler.
class Recorder : public GSNotificationDelegate
{
public:
    Recorder(std::string label, std::vector<std::string>* log) : m_label(std::move(label)), m_log(log) {}

    void HandleNotification(const GSString& name, void* object, void* userInfo) override
    {
        // A std::string must not be assigned from a null pointer, so a name without text is stored
        // as an empty string.
        lastName = name.CString() ? name.CString() : "";
        lastObject = object;
        lastUserInfo = userInfo;
        // The label goes in before onCall runs, so a handler that throws or posts again is already
        // logged ahead of what its action causes.
        m_log->push_back(m_label);
        if (onCall)
            onCall();
    }

    std::function<void()> onCall;
    std::string lastName;
    void* lastObject = nullptr;
    void* lastUserInfo = nullptr;

private:
    std::string m_label;
    // Not owned: the Recorders of a test share one log, which is what makes the order between them
    // visible.
    std::vector<std::string>* m_log;
};

class NotificationTestObject : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(NotificationTestObject)

public:
    // With a null counter the destruction is simply not counted.
    explicit NotificationTestObject(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~NotificationTestObject() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

private:
    int* m_destroyed = nullptr;
};
GS_IMPLEMENT_RUNTIME_CLASS(NotificationTestObject, GSObject)

class NotificationCenterTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the centre and the delegates both still
    // exist while the registrations are removed. It also covers registrations that a test made
    // through AddObserver directly.
    void TearDown() override
    {
        for (auto& r : recorders)
            r->StopObservingAll(&centre);
    }

    // Creates a delegate, registers it in the newest place and returns a pointer that stays owned
    // by recorders. A null filter accepts postings from any object.
    Recorder* Add(const std::string& label, const GSString& name = "Changed", const void* filter = nullptr)
    {
        // Holding the delegates by unique_ptr keeps their addresses fixed when the vector grows,
        // even if a handler calls Add in the middle of a delivery.
        recorders.push_back(std::make_unique<Recorder>(label, &log));
        recorders.back()->Observe(&centre, name, filter);
        return recorders.back().get();
    }

    // The log of one posting, then cleared.
    std::vector<std::string> Post(const GSString& name = "Changed", void* object = nullptr)
    {
        log.clear();
        centre.Post(name, object, nullptr);
        std::vector<std::string> result = log;
        log.clear();
        return result;
    }

    using Log = std::vector<std::string>;

    // Declared before recorders, so it is destroyed after them.
    GSNotificationCenter centre{16, -100};
    std::vector<std::unique_ptr<Recorder>> recorders;
    Log log;
};

// Runs a function on a thread of its own and waits for it.
void OnOtherThread(const std::function<void()>& f)
{
    std::thread thread(f);
    // The join makes everything the function wrote visible to the caller, so tests can read the
    // log and captured variables afterwards without a lock.
    thread.join();
}

} // namespace

TEST_F(NotificationCenterTest, DeliversNewestRegistrationFirstWithTheArguments)
{
    Recorder* a = Add("A");
    Add("B");
    Add("C");
    EXPECT_EQ(Post(), (Log{"C", "B", "A"}));

    // Plain ints are enough here, because only their addresses are compared with what the handler
    // received.
    int object = 0, info = 0;
    centre.Post("Changed", &object, &info);
    EXPECT_EQ(a->lastName, "Changed");
    EXPECT_EQ(a->lastObject, &object);
    EXPECT_EQ(a->lastUserInfo, &info);

    // Names are compared byte for byte: another case is another name, an unknown name reaches
    // nobody, and each name is one entry.
    EXPECT_EQ(Post("changed"), Log{});
    EXPECT_EQ(Post("Unknown"), Log{});
    Add("lower", "changed");
    // Three delegates under \"Changed\" share one entry and \"changed\" has the second. Posting
    // \"Unknown\" has not created a third.
    EXPECT_EQ(centre.GetEntryCount(), 2);
    EXPECT_EQ(Post("changed"), Log{"lower"});
}

TEST_F(NotificationCenterTest, FiltersSelectTheSendingObject)
{
    int x = 0, y = 0;
    Add("any");
    Add("onlyX", "Changed", &x);
    struct Case
    {
        void* object;
        Log expected;
    };
    // A posting from x matches the filter and also reaches the unfiltered delegate, newest first.
    // A null sender does not match a filter; it reaches only the unfiltered delegate.
    const Case cases[] = {{&x, {"onlyX", "any"}}, {&y, {"any"}}, {nullptr, {"any"}}};
    for (const Case& c : cases)
        EXPECT_EQ(Post("Changed", c.object), c.expected);
}

TEST_F(NotificationCenterTest, ObserveReplacesTheEarlierRegistration)
{
    int x = 0;
    Recorder* a = Add("A");
    Add("B");
    a->Observe(&centre, "Changed", nullptr); // moved to the newest place, still once
    EXPECT_EQ(Post(), (Log{"A", "B"}));
    EXPECT_EQ(a->IsRegistered(), 1);

    // Registered with a filter too; observing again without filter removes both.
    centre.AddObserver(a, false, "Changed", &x);
    // Newest first, the registrations are now A for x, A for any object, and B. A posting from x
    // matches all three, so A is called twice.
    EXPECT_EQ(Post("Changed", &x), (Log{"A", "A", "B"}));
    a->Observe(&centre, "Changed", nullptr);
    EXPECT_EQ(Post("Changed", &x), (Log{"A", "B"}));

    // Reobserve without the mark adds a second registration; with it, it replaces.
    a->StopObserving(&centre, "Changed", nullptr);
    EXPECT_EQ(a->IsRegistered(), 0);
    a->Reobserve(&centre, "Changed", nullptr);
    // At the first call IsRegistered is 0, so there is nothing to replace. The second call
    // replaces that registration instead of doubling it, and A is logged once.
    a->Reobserve(&centre, "Changed", nullptr);
    EXPECT_EQ(Post(), (Log{"A", "B"}));
}

TEST_F(NotificationCenterTest, RemoveObserverWithAndWithoutFilter)
{
    int x = 0, y = 0;
    Recorder* a = Add("A");
    // From oldest to newest the list becomes A for any, A for x, A for y, A for x, B. The
    // duplicate for x is accepted, since AddObserver does not replace.
    centre.AddObserver(a, false, "Changed", &x);
    centre.AddObserver(a, false, "Changed", &y);
    centre.AddObserver(a, false, "Changed", &x);
    Add("B");

    // With a filter only the latest registration with exactly that filter goes.
    EXPECT_EQ(centre.RemoveObserver(a, "Changed", &x), 1);
    // One registration for x is left, so a posting from x reaches B, then A through the filter for
    // x, then A through the unfiltered one; the one for y does not match.
    EXPECT_EQ(Post("Changed", &x), (Log{"B", "A", "A"}));
    EXPECT_EQ(centre.RemoveObserver(a, "Changed", &x), 1);
    EXPECT_EQ(centre.RemoveObserver(a, "Changed", &x), 0);

    // Without a filter every registration of the delegate under the name goes.
    EXPECT_EQ(centre.RemoveObserver(a, "Changed", nullptr), 1);
    // The removal took two registrations, the unfiltered one and the one for y, yet returned 1:
    // the result says whether something was removed, not how many. A posting from y now finds only
    // B.
    EXPECT_EQ(Post("Changed", &y), (Log{"B"}));
    EXPECT_EQ(centre.RemoveObserver(a, "Changed", nullptr), 0);
    EXPECT_EQ(centre.RemoveObserver(a, "Nothing", nullptr), 0);

    // StopObservingAll clears every name; the entries stay.
    Recorder* c = Add("C", "Other");
    c->Observe(&centre, "Changed", nullptr);
    c->StopObservingAll(&centre);
    EXPECT_EQ(c->IsRegistered(), 0);
    EXPECT_EQ(Post("Changed"), (Log{"B"}));
    EXPECT_EQ(Post("Other"), Log{});
    EXPECT_EQ(centre.GetEntryCount(), 2);
}

TEST_F(NotificationCenterTest, ChangesMadeDuringADelivery)
{
    Recorder* a = Add("A");
    Recorder* b = Add("B");
    Recorder* c = Add("C");

    // C is the newest and runs first, so A is removed before the delivery reaches it and must not
    // be called any more.
    c->onCall = [&] { a->StopObserving(&centre, "Changed", nullptr); };
    EXPECT_EQ(Post(), (Log{"C", "B"}));

    a->Observe(&centre, "Changed", nullptr); // now A newest: A, C, B
    // Here a delegate removes the registration being delivered. B, the next one in line, must not
    // be skipped when the list closes up.
    c->onCall = [&] { c->StopObserving(&centre, "Changed", nullptr); };
    EXPECT_EQ(Post(), (Log{"A", "C", "B"}));
    EXPECT_EQ(Post(), (Log{"A", "B"}));

    Recorder* d = nullptr;
    b->onCall = [&] {
        // D takes the newest place, in front of the position the running delivery has already
        // passed, so it is first called by the next posting. The check keeps later calls of B from
        // adding more delegates.
        if (!d)
            d = Add("D");
    };
    EXPECT_EQ(Post(), (Log{"A", "B"}));
    b->onCall = nullptr;
    EXPECT_EQ(Post(), (Log{"D", "A", "B"}));

    // A delegate that removes every registration, itself included, ends the delivery cleanly.
    d->onCall = [&] {
        for (auto& r : recorders)
            r->StopObservingAll(&centre);
    };
    EXPECT_EQ(Post(), (Log{"D"}));
    // Entry 0 is \"Changed\", the only name used here. An empty position list means that the
    // interrupted delivery has left no record of itself in the entry.
    EXPECT_EQ(centre.GetEntry(0).positions.Count(), 0);
}

// A handler posts the same name again, so two deliveries walk one list at the same time and a
// removal in the inner one has to be respected by the outer one.
TEST_F(NotificationCenterTest, NestedPostingsKeepTheirOwnPositions)
{
    Recorder* a = Add("A");
    Recorder* b = Add("B");
    Add("C");
    int depth = 0;
    b->onCall = [&] {
        // Only the first call of B posts again; without the counter the nesting would never end.
        if (depth++ == 0) {
            // The inner delivery calls everyone; it also removes A, which the outer delivery
            // has not reached yet.
            a->onCall = [&] { a->StopObserving(&centre, "Changed", nullptr); };
            centre.Post("Changed", nullptr, nullptr);
        }
    };
    // The outer delivery logs C and B, then the inner one logs C, B and A. A removes itself there,
    // so the outer delivery finds nobody left after B.
    EXPECT_EQ(Post(), (Log{"C", "B", "C", "B", "A"}));
    EXPECT_EQ(centre.GetEntry(0).positions.Count(), 0);
}

TEST_F(NotificationCenterTest, ADelegateExceptionEndsTheDeliveryCleanly)
{
    Add("A");
    Recorder* b = Add("B");
    b->onCall = [] { throw std::runtime_error("handler failed"); };
    // B is newer and throws first, so A is not reached. The exception passes through Post to the
    // caller instead of being swallowed.
    EXPECT_THROW(centre.Post("Changed", nullptr, nullptr), std::runtime_error);
    EXPECT_EQ(log, (Log{"B"}));
    EXPECT_FALSE(IsTimerBatchOpen());
    // The delivery position of the failed call is not left behind.
    EXPECT_EQ(centre.GetEntry(0).positions.Count(), 0);

    b->onCall = nullptr;
    // The next posting starts again at the newest registration and reaches both delegates, so the
    // failure has not affected the list.
    EXPECT_EQ(Post(), (Log{"B", "A"}));
}

TEST_F(NotificationCenterTest, DeliveryIsBracketedByATimerBatch)
{
    bool openInside = false;
    // The state is sampled inside the handler because the batch is open only while the delivery
    // runs.
    Add("A")->onCall = [&] { openInside = IsTimerBatchOpen(); };
    EXPECT_FALSE(IsTimerBatchOpen());
    Post();
    EXPECT_TRUE(openInside);
    EXPECT_FALSE(IsTimerBatchOpen());
}

TEST_F(NotificationCenterTest, NothingWorksOffTheMainThread)
{
    Add("A");
    // This delegate tries to register from the other thread. Were that accepted, \"other\" would
    // show up in the later posting from the main thread.
    Recorder other("other", &log);
    // Neither a pool worker nor any other thread without a thread dictionary may touch the
    // centre: only the recorded main thread does.
    for (bool poolWorker : {false, true}) {
        OnOtherThread([&] {
            MarkPoolWorkerThread(poolWorker);
            // The mark is set on the new thread first, so the two rounds cover both kinds: 1 for
            // the unmarked thread, 0 for the marked pool worker.
            EXPECT_EQ(IsOutsideWorkerThread(), poolWorker ? 0 : 1);
            EXPECT_FALSE(IsMainThread());
            centre.Post("Changed", nullptr, nullptr);
            other.Observe(&centre, "Changed", nullptr);
            // A is registered, so the 0 means the call was refused because of its thread, not that
            // nothing matched. The posting after the join still reaches A.
            EXPECT_EQ(centre.RemoveObserver(recorders[0].get(), "Changed", nullptr), 0);
            recorders[0]->StopObservingAll(&centre);
        });
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(Post(), (Log{"A"}));
    }
    // Marking the other thread as a pool worker has left the main thread's own answer unchanged.
    EXPECT_EQ(IsOutsideWorkerThread(), 1);
    EXPECT_TRUE(IsMainThread());
}

TEST_F(NotificationCenterTest, PostFromTheMainThreadHandsObjectsOverForTheDelivery)
{
    int destroyed = 0;
    auto* object = new NotificationTestObject(&destroyed);
    auto* info = new NotificationTestObject(&destroyed);
    std::int32_t countsInside[2] = {};
    Recorder* a = Add("A");
    a->onCall = [&] {
        // The counts must be read inside the handler, since both objects are deleted when the
        // delivery ends and the pointers are then dangling.
        countsInside[0] = object->RetainCount();
        countsInside[1] = info->RetainCount();
    };
    centre.PostFromAnyThread("Changed", static_cast<GSObject*>(object), static_cast<GSObject*>(info),
                             GSNotificationCenter::kHandOverObject | GSNotificationCenter::kHandOverUserInfo);
    // Posted on the main thread, the notification is delivered before the call returns, with no
    // queue to run.
    EXPECT_EQ(log, (Log{"A"}));
    // A new object starts with a count of 0. The hand-over raises it to 1 for the delivery, and
    // giving that reference back deletes the object.
    EXPECT_EQ(countsInside[0], 1);
    EXPECT_EQ(countsInside[1], 1);
    EXPECT_EQ(destroyed, 2); // no other owner: gone after the delivery

    // Without the flags nothing is retained.
    a->onCall = nullptr;
    // This object lives on the stack, where a retain followed by a release down to zero would
    // delete memory that new never allocated. The count has to stay untouched.
    NotificationTestObject kept;
    centre.PostFromAnyThread("Changed", static_cast<GSObject*>(&kept), nullptr, 0);
    EXPECT_EQ(kept.RetainCount(), 0);
}

// ---- postings deferred from other threads ----------------------------------------------------

class DeferredPostingTest : public NotificationCenterTest
{
protected:
    // Provides the queue in which postings from other threads wait until a test calls
    // RunDeferredActions.
    TestApplication application;
};

TEST_F(DeferredPostingTest, AWorkerPostingIsDeliveredLaterOnTheMainThread)
{
    int destroyed = 0;
    Recorder* a = Add("A");
    std::thread::id deliveredOn;
    a->onCall = [&] { deliveredOn = std::this_thread::get_id(); };

    OnOtherThread([&] {
        MarkPoolWorkerThread(true);
        // Created with a count of 0, so the reference taken by the hand-over is the only one it
        // has while the posting waits.
        auto* object = new NotificationTestObject(&destroyed);
        // The worker keeps no reference: the hand-over keeps the object alive.
        centre.PostFromAnyThread("Changed", static_cast<GSObject*>(object), nullptr,
                                 GSNotificationCenter::kHandOverObject);
    });
    // The worker has finished, yet nothing is delivered: the posting sits in the queue as one
    // action and the object is still alive.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(application.CountDeferredActions(), 1);

    application.RunDeferredActions();
    EXPECT_EQ(log, (Log{"A"}));
    // The handler ran on the thread that emptied the queue, not on the worker that posted.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(application.CountDeferredActions(), 0);

    log.clear();
    application.RunDeferredActions(); // performed once only
    EXPECT_TRUE(log.empty());
}

TEST_F(DeferredPostingTest, TheQueuedPostingKeepsItsOwnCopyOfTheName)
{
    Recorder* a = Add("A", "Worker finished");
    OnOtherThread([&] {
        // The name lives in the worker's own storage, gone before the main thread delivers.
        auto name = std::make_unique<char[]>(32);
        std::strcpy(name.get(), "Worker finished");
        GSString text(name.get());
        centre.PostFromAnyThread(text, nullptr, nullptr, 0);
        // Both texts have 15 characters, so a posting that merely pointed at this buffer would
        // carry a wrong but complete name and A would not be called.
        std::strcpy(name.get(), "overwritten!!!!");
        // Reassigning the string as well rules out a posting that refers to the caller's GSString
        // object.
        text = GSString("another text entirely, long enough for a block of its own");
    });
    application.RunDeferredActions();
    EXPECT_EQ(log, (Log{"A"}));
    EXPECT_EQ(a->lastName, "Worker finished");
}

TEST_F(DeferredPostingTest, PostingsFromSeveralThreadsAreEachDeliveredOnce)
{
    Add("A");
    std::vector<std::thread> threads;
    // These threads are not marked as pool workers, so unmarked threads may queue postings too.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                centre.PostFromAnyThread("Changed", nullptr, nullptr, 0);
        });
    for (auto& thread : threads)
        thread.join();
    application.RunDeferredActions();
    // Four threads with 25 postings each give 100. All share one name, which makes their actions
    // equal by IsEqualAction, so the total also shows that equal postings are not merged in the
    // queue.
    EXPECT_EQ(log.size(), 100u);
}

TEST(NotificationActionObject, EqualWhenClassAndNameAgree)
{
    GSNotificationCenter centre(16, -100);
    GSNotificationActionObject one(&centre, "A", nullptr, nullptr, 0);
    // Built from a GSString instead of a literal, so the equality rests on the text of the name
    // and not on a shared pointer.
    GSNotificationActionObject same(&centre, GSString("A"), nullptr, nullptr, 0);
    GSNotificationActionObject other(&centre, "B", nullptr, nullptr, 0);
    EXPECT_TRUE(one.IsEqualAction(&same));
    EXPECT_FALSE(one.IsEqualAction(&other));
    EXPECT_FALSE(one.IsEqualAction(nullptr));
    EXPECT_STREQ(one.GetRuntimeClass()->Name(), "GSNotificationActionObject");
    EXPECT_TRUE(one.IsKindOfClass(&GSActionObject::s_runtimeClass));
}

TEST(DefaultNotificationCenter, IsOneCentreForTheProgram)
{
    GSNotificationCenter* centre = GetDefaultNotificationCenter();
    ASSERT_NE(centre, nullptr);
    GSNotificationCenter* seen[2] = {};
    // Asked from another thread, the function must hand out the same centre as on the main thread.
    OnOtherThread([&] { seen[0] = GetDefaultNotificationCenter(); });
    seen[1] = GetDefaultNotificationCenter();
    EXPECT_EQ(seen[0], centre);
    EXPECT_EQ(seen[1], centre);
}

TEST_F(DeferredPostingTest, WorkersPostWhileTheMainThreadRunsTheQueue)
{
    Add("A");
    constexpr std::size_t kPostings = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            MarkPoolWorkerThread(true);
            // kPostings has to stay a multiple of 4. With 202, for example, only 200 postings
            // would be made and the loop below would wait forever for the rest.
            for (std::size_t i = 0; i < kPostings / 4; ++i)
                centre.PostFromAnyThread("Changed", nullptr, nullptr, 0);
        });
    // The log grows only through deliveries on this thread, so its size can be read without a lock
    // while the workers still post.
    while (log.size() < kPostings)
        application.RunDeferredActions();
    for (auto& thread : threads)
        thread.join();
    // Runs whatever is still queued after the joins, so a posting delivered twice would push the
    // size above 200.
    application.RunDeferredActions();
    EXPECT_EQ(log.size(), kPostings);
}

namespace {

// An owner that embeds a delegate per source, as observers do.
class TemplateOwner
{
public:
    // Each delegate is bound to this owner and one of its member functions. Registration waits for
    // the body, when calls and both delegates are constructed and a notification could be handled.
    explicit TemplateOwner(GSNotificationCenter* centre)
        : m_centre(centre), m_changed(this, &TemplateOwner::Changed), m_closed(this, &TemplateOwner::Closed)
    {
        m_changed.Observe(m_centre, "Changed", nullptr);
        m_closed.Observe(m_centre, "Closed", nullptr);
    }
    // Uses the centre, which therefore has to outlive the owner.
    ~TemplateOwner()
    {
        m_changed.StopObservingAll(m_centre);
        m_closed.StopObservingAll(m_centre);
    }

    std::vector<std::string> calls;

private:
    void Changed(const GSString& name, void* object, void*)
    {
        // The suffix records whether the argument arrived non-null, so a mix-up of object and
        // userInfo would change the text.
        calls.push_back(std::string(name.CString()) + (object ? "+object" : ""));
    }
    void Closed(const GSString& name, void*, void* userInfo)
    {
        calls.push_back(std::string(name.CString()) + (userInfo ? "+info" : ""));
    }

    GSNotificationCenter* m_centre;
    GSNotificationDelegateTemp<TemplateOwner> m_changed;
    GSNotificationDelegateTemp<TemplateOwner> m_closed;
};

} // namespace

TEST(NotificationDelegateTemp, ForwardsToTheOwnersHandler)
{
    GSNotificationCenter centre(16, -100);
    int x = 0;
    {
        TemplateOwner owner(&centre);
        centre.Post("Changed", &x, nullptr);
        centre.Post("Closed", nullptr, &x);
        EXPECT_EQ(owner.calls, (std::vector<std::string>{"Changed+object", "Closed+info"}));
    }
    centre.Post("Changed", &x, nullptr); // the owner stopped observing in its destructor
    // The entry for \"Changed\", the first name registered, remains after its last observer has
    // gone, only without observers.
    EXPECT_EQ(centre.GetEntry(0).observers.Count(), 0);
}
