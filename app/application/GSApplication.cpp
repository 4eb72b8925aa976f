// The application object's deferred, idle and timed actions, its part of the idle pass, and the
// command lines that other instances hand over.

#include "app/application/GSApplication.h"

#include "foundation/object/GSActionObject.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/toolkit/GSTitleBar.h"

#include <atomic>

namespace {

std::atomic<GSApplication*> g_application{nullptr};

} // namespace

GSApplication::GSApplication()
{
    g_application.store(this, std::memory_order_release);
    SetApplicationServices(this);
    // Title bars refresh their buttons when the application goes idle.
    GSTitleBar::SetIdleNotificationCenter(GetApplicationNotificationCenter());
}

// A waiting timed action: its timer performs the action once (or again while the action's timer
// answer is 0).
class GSApplication::TimedAction final : public GSTimerDelegate
{
public:
    TimedAction(GSApplication& application, GSActionObject* action)
        : m_application(application), m_action(action)
    {
        m_action->Retain();
    }
    ~TimedAction() override
    {
        m_timer.Stop();
        m_action->Release();
    }
    TimedAction(const TimedAction&) = delete;
    TimedAction& operator=(const TimedAction&) = delete;

    bool Start(std::uint32_t interval)
    {
        m_timer.Attach(StartDelegateTimer(interval, this, false, 0, false));
        return m_timer.IsSet();
    }
    GSActionObject* Action() const { return m_action; }
    bool IsFiring() const { return m_firing; }
    // A firing entry that was replaced is removed once its action has returned.
    void Drop() { m_dropped = true; }

    void TimerFired(GSTimerId, std::uint32_t, std::uint64_t) override
    {
        if (m_firing)
            return;
        m_firing = true;
        m_action->Retain();
        GSActionObject* action = m_action;
        std::int16_t done = action->PerformQueued();
        if (done != 0 || m_dropped) {
            m_application.RemoveTimedAction(this); // deletes this object
        } else {
            m_firing = false;
        }
        action->Release();
    }

private:
    GSApplication& m_application;
    GSActionObject* m_action;
    GSTimerHandle m_timer;
    bool m_firing = false;
    bool m_dropped = false;
};

class GSApplication::DeferredTimer final : public GSTimerDelegate
{
public:
    explicit DeferredTimer(GSApplication& application) : m_application(application) {}
    void TimerFired(GSTimerId, std::uint32_t, std::uint64_t) override { m_application.RunDeferredActions(); }

private:
    GSApplication& m_application;
};

GSApplication::~GSApplication()
{
    GSApplication* self = this;
    if (g_application.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) {
        SetApplicationServices(nullptr);
        GSTitleBar::SetIdleNotificationCenter(nullptr);
    }
    m_deferredTimer.Stop();
    RemoveAllTimedActions();
    m_idleActions.RemoveAll();
    m_deferredActions.RemoveAll();
}

void GSApplication::RemoveTimedAction(TimedAction* entry)
{
    auto it = std::find(m_timedActions.begin(), m_timedActions.end(), entry);
    if (it == m_timedActions.end())
        return;
    m_timedActions.erase(it);
    delete entry;
}

void GSApplication::RemoveAllTimedActions()
{
    std::vector<TimedAction*> entries;
    entries.swap(m_timedActions);
    for (TimedAction* entry : entries)
        delete entry;
}

GSApplication* GSApplication::GetApplication()
{
    return g_application.load(std::memory_order_acquire);
}

void GSApplication::SetApplication(GSApplication* application)
{
    g_application.store(application, std::memory_order_release);
    SetApplicationServices(application);
}

void GSApplication::AddDeferredAction(GSActionObject* action)
{
    m_deferredActions.Add(action);
}

void GSApplication::RemoveDeferredAction(GSActionObject* action)
{
    m_deferredActions.Remove(action);
}

void GSApplication::RunDeferredActions()
{
    m_deferredActions.Run();
    if (m_deferredActions.GetCount() == 0)
        m_deferredTimer.Stop();
}

void GSApplication::ArmDeferredTimer()
{
    if (m_deferredActions.GetCount() == 0 || IsDeferredTimerRunning())
        return;
    if (!m_deferredTimerDelegate)
        m_deferredTimerDelegate = std::make_unique<DeferredTimer>(*this);
    m_deferredTimer.Attach(StartDelegateTimer(100, m_deferredTimerDelegate.get(), false, 0, false));
}

// ---- idle and timed actions ------------------------------------------------------------------------------

void GSApplication::AddIdleAction(GSActionObject* action)
{
    if (action && m_idleActions.Insert(0, action) != 0)
        return; // no memory: the action is not kept
}

void GSApplication::RemoveIdleAction(GSActionObject* action)
{
    if (action)
        m_idleActions.Remove(action);
}

bool GSApplication::IsIdleAction(GSActionObject* action) const
{
    return action && m_idleActions.IndexOf(action) >= 0;
}

void GSApplication::PerformIdleActions()
{
    m_autoreleasePool.Drain();
    // The count is taken once; each index is read at its turn, so that an action that removes
    // itself (or another) neither skips nor repeats one of the others.
    for (std::int64_t i = m_idleActions.GetCount() - 1; i >= 0; --i) {
        GSObject* held = nullptr;
        if (m_idleActions.GetRetainedItem(i, held))
            static_cast<GSActionObject*>(held)->Perform();
        if (held)
            held->Release();
    }
}

GSNotificationCenter* GSApplication::GetApplicationNotificationCenter()
{
    static GSNotificationCenter centre(16, 16);
    return &centre;
}

void GSApplication::IdlePassDidEnd()
{
    GetApplicationNotificationCenter()->Post("AppIsIdle", this, nullptr);
    Idle();
}

void GSApplication::AddTimedAction(GSActionObject* action, std::uint32_t interval, bool replaceSameKind)
{
    if (!action)
        return;
    if (replaceSameKind) {
        std::vector<TimedAction*> same;
        for (TimedAction* entry : m_timedActions)
            if (action->IsEqualAction(entry->Action()))
                same.push_back(entry);
        for (TimedAction* entry : same) {
            if (entry->Action() != action)
                entry->Action()->ClearQueued();
            // The entry whose action is being performed (and is posting this one) is not deleted
            // under its own feet: it goes when the action returns.
            if (entry->IsFiring())
                entry->Drop();
            else
                RemoveTimedAction(entry);
        }
    }
    auto entry = std::make_unique<TimedAction>(*this, action);
    if (!entry->Start(interval))
        return;
    m_timedActions.push_back(entry.release());
}

// ---- forwarded command lines -----------------------------------------------------------------------------

std::vector<GSString> GSApplication::SplitForwardedCommandLine(const GSString& text)
{
    // Blanks separate, except inside double quotes; every piece that is not empty becomes an
    // argument with its double quotes removed and white space trimmed. An unbalanced quote runs
    // to the end of the line.
    std::vector<GSString> arguments;
    const char* bytes = text.CString() ? text.CString() : "";
    std::string piece;
    bool quoted = false, any = false;
    auto finish = [&] {
        if (!any)
            return;
        auto white = [](char c) {
            return c == 3 || c == 7 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
        };
        std::size_t begin = 0, end = piece.size();
        while (begin < end && white(piece[begin]))
            ++begin;
        while (end > begin && white(piece[end - 1]))
            --end;
        arguments.push_back(GSString(piece.substr(begin, end - begin).c_str()));
        piece.clear();
        any = false;
    };
    for (const char* p = bytes; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if (*p == ' ' && !quoted) {
            finish();
        } else {
            piece += *p;
            any = true;
        }
    }
    finish();
    return arguments;
}

void GSApplication::RunForwardedCommandLine(const GSString& text)
{
    ProcessForwardedArguments(SplitForwardedCommandLine(text));
}

void GSApplication::ProcessForwardedArguments(const std::vector<GSString>& arguments)
{
    m_forwarded.push_back(arguments);
}
