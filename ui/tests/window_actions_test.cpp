// Deferred window operations on the idle pass, and timed window fading.

#include "foundation/services/GSApplicationServices.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/toolkit/GSWindowActions.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The application's idle and timed lists as the run loop drives them: idle actions performed on
// each pass in the order they were added; timed actions fired one at a time by the test, an entry
// dropping out when its action answers finished or was replaced meanwhile.
class ActionTestApplication : public GSApplicationServices
{
public:
    ActionTestApplication() { SetApplicationServices(this); }
    ~ActionTestApplication() override
    {
        SetApplicationServices(nullptr);
        for (GSActionObject* a : m_idle)
            a->Release();
        for (Timed& t : timed)
            t.action->Release();
    }
    void AddDeferredAction(GSActionObject*) override {}
    void RemoveDeferredAction(GSActionObject*) override {}
    void RunDeferredActions() override {}
    bool IsApplicationRunning() const override { return true; }
    void AddIdleAction(GSActionObject* action) override
    {
        action->Retain();
        m_idle.insert(m_idle.begin(), action);
    }
    void RemoveIdleAction(GSActionObject* action) override
    {
        auto it = std::find(m_idle.begin(), m_idle.end(), action);
        if (it != m_idle.end()) {
            m_idle.erase(it);
            action->Release();
        }
    }
    bool IsIdleAction(GSActionObject* action) const override
    {
        return std::find(m_idle.begin(), m_idle.end(), action) != m_idle.end();
    }
    void PerformIdleActions() override
    {
        std::vector<GSActionObject*> pass(m_idle.rbegin(), m_idle.rend());
        for (GSActionObject* a : pass)
            a->Retain();
        for (GSActionObject* a : pass) {
            if (IsIdleAction(a))
                a->Perform();
            a->Release();
        }
    }
    void IdlePassDidEnd() override {}
    void AddTimedAction(GSActionObject* action, std::uint32_t interval, bool replaceSameKind) override
    {
        if (replaceSameKind) {
            for (std::size_t i = timed.size(); i-- > 0;) {
                if (!action->IsEqualAction(timed[i].action))
                    continue;
                if (timed[i].firing) {
                    timed[i].dropped = true;
                } else {
                    timed[i].action->Release();
                    timed.erase(timed.begin() + std::ptrdiff_t(i));
                }
            }
        }
        action->Retain();
        timed.push_back({action, interval});
        intervals.push_back(interval);
    }
    // Fires the first timed entry once; false when there is none.
    bool FireFirst()
    {
        if (timed.empty())
            return false;
        GSActionObject* action = timed.front().action;
        timed.front().firing = true;
        action->Retain();
        const bool done = action->PerformQueued() != 0;
        auto it = std::find_if(timed.begin(), timed.end(),
                               [&](const Timed& t) { return t.action == action && t.firing; });
        if (it != timed.end()) {
            if (done || it->dropped) {
                it->action->Release();
                timed.erase(it);
            } else {
                it->firing = false;
            }
        }
        action->Release();
        return true;
    }
    void ArmDeferredTimer() override {}
    std::int32_t GetLanguageNumber() const override { return 1; }
    void AddSharedObject(GSObject*) override {}
    GSObject* FindSharedObject(const GSRuntimeClass*, int) const override { return nullptr; }
    void RedrawAllDocuments() override {}

    std::size_t CountIdle() const { return m_idle.size(); }

    struct Timed
    {
        GSActionObject* action;
        std::uint32_t interval;
        bool firing = false;
        bool dropped = false;
    };
    std::vector<Timed> timed;
    std::vector<std::uint32_t> intervals; // every posting, in order

private:
    std::vector<GSActionObject*> m_idle;
};

// A toolkit window that logs the operations an action performs on it.
class ActionWindow : public ToolkitTestWindow
{
public:
    explicit ActionWindow(const platform::Rect& frame) : ToolkitTestWindow(nullptr, frame) {}
    void Minimize() override
    {
        log.push_back("minimise");
        ToolkitTestWindow::Minimize();
    }
    void Restore() override
    {
        log.push_back("restore");
        ToolkitTestWindow::Restore();
    }
    void SetAlpha(float alpha) override
    {
        alphas.push_back(alpha);
        ToolkitTestWindow::SetAlpha(alpha);
    }
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message == platform::msg::Close)
            log.push_back("close");
        if (message == platform::msg::SetFocus)
            log.push_back("focus");
        if (message == platform::msg::ShowWindow)
            log.push_back(wParam ? "show" : "hide");
        return ToolkitTestWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<std::string> log;
    std::vector<float> alphas;
};

// An action whose end the test can see.
class WatchedAction : public GSWindowActionObject
{
public:
    WatchedAction(GSWindow* window, std::int32_t bits, bool* gone)
        : GSWindowActionObject(window, bits), m_gone(gone)
    {
    }
    ~WatchedAction() override { *m_gone = true; }

private:
    bool* m_gone;
};

class WindowActionTest : public WindowTest
{
protected:
    ActionTestApplication services;
};

} // namespace

TEST_F(WindowActionTest, IdleActionRunsOnceInTableOrderThenLeavesTheList)
{
    auto* window = new ActionWindow({10, 10, 200, 150});
    bool gone = false;
    auto* action = new WatchedAction(window,
                                     GSWindowActionObject::kMinimize | GSWindowActionObject::kRestore |
                                         GSWindowActionObject::kFocus,
                                     &gone);
    action->Retain();
    EXPECT_TRUE(action->IsObserving());
    action->StartIdleAction();
    action->Release();
    EXPECT_TRUE(window->log.empty()); // nothing happens before the idle pass
    services.PerformIdleActions();
    const std::vector<std::string> expected{"minimise", "restore", "focus"};
    std::vector<std::string> seen;
    for (const std::string& s : window->log) {
        // Restoring activates the window, which may focus it already: repeats collapse.
        if (s != "show" && s != "hide" && (seen.empty() || seen.back() != s))
            seen.push_back(s);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(gone); // performed once, then released by the list
    EXPECT_EQ(services.CountIdle(), 0u);
    window->log.clear();
    services.PerformIdleActions();
    EXPECT_TRUE(window->log.empty());
    delete window;
}

TEST_F(WindowActionTest, CloseForAWindowDestroyedBeforeTheIdlePassDoesNothing)
{
    auto* window = new ActionWindow({10, 10, 200, 150});
    bool gone = false;
    auto* action =
        new WatchedAction(window, GSWindowActionObject::kClose | GSWindowActionObject::kRepaint, &gone);
    action->Retain();
    action->StartIdleAction();
    action->Release();
    delete window; // announces its end
    EXPECT_EQ(action->GetWindow(), nullptr);
    EXPECT_FALSE(action->IsObserving());
    services.PerformIdleActions(); // must not touch the freed window
    EXPECT_TRUE(gone);
}

TEST_F(WindowActionTest, CloseClosesOnceAndLaterBitsSkipTheGoneWindow)
{
    // The close destroys the native window; the focus and repaint bits after it must not run on
    // a window that is no longer there.
    auto* window = new ActionWindow({10, 10, 200, 150});
    const platform::WindowHandle handle = window->GetSafeHwnd();
    GSWindowActionObject::Schedule(window, GSWindowActionObject::kClose | GSWindowActionObject::kFocus |
                                               GSWindowActionObject::kRepaint);
    services.PerformIdleActions();
    EXPECT_EQ(std::count(window->log.begin(), window->log.end(), "close"), 1);
    EXPECT_EQ(std::count(window->log.begin(), window->log.end(), "focus"), 0);
    EXPECT_FALSE(platform::IsWindow(handle));
    delete window;
}

TEST_F(WindowActionTest, BitsWithoutTheirPartnerOrWithoutWindowDoNothing)
{
    auto* window = new ActionWindow({10, 10, 200, 150});
    window->SetSize({2000, 2000});
    window->ScrollBy(300, 200);
    const GSWindowIntPoint before = window->GetScrollOffset();
    // The keep-visible bit alone scrolls nothing.
    GSWindowActionObject::Schedule(window, GSWindowActionObject::kKeepVisibleArea);
    services.PerformIdleActions();
    EXPECT_EQ(window->GetScrollOffset().x, before.x);
    EXPECT_EQ(window->GetScrollOffset().y, before.y);
    EXPECT_TRUE(window->log.empty());
    // The scroll-bar refresh that keeps the visible area leaves the window where it was.
    GSWindowActionObject::Schedule(window, 0x580);
    services.PerformIdleActions();
    EXPECT_EQ(window->GetScrollOffset().x, before.x);
    EXPECT_EQ(window->GetScrollOffset().y, before.y);
    // An action made without a window performs nothing and observes nothing.
    GSWindowActionObject empty(nullptr, 0x1F);
    EXPECT_FALSE(empty.IsObserving());
    EXPECT_TRUE(empty.PerformTimed());
    delete window;
}

TEST_F(WindowActionTest, FadeTakesTenStepsAndClosesAtTheEnd)
{
    auto* window = new ActionWindow({10, 10, 200, 150});
    GSWindowActionObject::FadeOutWindow(window, 1.0f, true);
    ASSERT_EQ(services.timed.size(), 1u);
    EXPECT_EQ(services.timed[0].interval, 100u); // one step interval before the first step
    int firings = 0;
    while (services.FireFirst() && firings < 50)
        ++firings;
    EXPECT_EQ(firings, 10);
    ASSERT_EQ(window->alphas.size(), 10u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(window->alphas[i], 0.9f - 0.1f * float(i), 1e-5f) << i;
    EXPECT_EQ(window->alphas.back(), 0.0f);
    EXPECT_EQ(std::count(window->log.begin(), window->log.end(), "close"), 1);
    EXPECT_EQ(services.intervals.size(), 1u); // no re-posting without a delay
    delete window;
}

TEST_F(WindowActionTest, FadeAfterADelaySwitchesToTheStepInterval)
{
    auto* window = new ActionWindow({10, 10, 200, 150});
    GSWindowActionObject::FadeOutWindow(window, 1.5f, 2.0f, false);
    ASSERT_EQ(services.timed.size(), 1u);
    EXPECT_EQ(services.timed[0].interval, 1500u);
    ASSERT_TRUE(services.FireFirst());
    ASSERT_EQ(services.timed.size(), 1u); // the delayed entry replaced by one at the step interval
    EXPECT_EQ(services.timed[0].interval, 50u);
    int firings = 1;
    while (services.FireFirst() && firings < 50)
        ++firings;
    EXPECT_EQ(firings, 10);
    EXPECT_EQ(std::count(window->log.begin(), window->log.end(), "close"), 0); // without close it stays
    EXPECT_TRUE(platform::IsWindow(window->GetSafeHwnd()));
    delete window;
}

TEST_F(WindowActionTest, SecondFadeOfTheSameWindowReplacesTheFirst)
{
    auto* first = new ActionWindow({10, 10, 200, 150});
    auto* second = new ActionWindow({300, 10, 200, 150});
    GSWindowActionObject::FadeOutWindow(first, 1.0f, false);
    GSWindowActionObject::FadeOutWindow(second, 1.0f, false);
    GSWindowActionObject::FadeOutWindow(first, 2.0f, true);
    ASSERT_EQ(services.timed.size(), 2u); // one per window
    EXPECT_EQ(services.timed[1].interval, 50u);
    EXPECT_EQ(static_cast<GSWindowActionObject*>(services.timed[1].action)->GetWindow(), first);
    // A window destroyed in the middle of its fade ends the fade at the next firing.
    ASSERT_TRUE(services.FireFirst()); // the second window's first step
    delete second;
    ASSERT_TRUE(services.FireFirst()); // the first window's first step
    ASSERT_TRUE(services.FireFirst()); // the second window's action finds no window
    ASSERT_EQ(services.timed.size(), 1u);
    EXPECT_EQ(static_cast<GSWindowActionObject*>(services.timed[0].action)->GetWindow(), first);
    delete first;
    EXPECT_TRUE(services.FireFirst());
    EXPECT_TRUE(services.timed.empty());
}
