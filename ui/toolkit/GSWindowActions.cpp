// Deferred window operations and window fading.

#include "ui/toolkit/GSWindowActions.h"

#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>

GS_IMPLEMENT_RUNTIME_CLASS(GSWindowActionObject, GSActionObject)

namespace {
constexpr const char* kWindowWillClose = "GSWindowWillClose";
constexpr const char* kWindowWillDestroy = "GSWindowWillDestroy";
} // namespace

std::uint32_t WindowActionMilliseconds(float seconds)
{
    const double ms = std::floor(double(seconds) * 1000.0 + 0.49);
    if (!(ms > 0))
        return 0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(ms);
}

GSWindowActionObject::GSWindowActionObject(GSWindow* window, std::int32_t bits)
    : m_window(window), m_bits(bits)
{
    if (!window)
        return;
    GSNotificationCenter* centre = GetDefaultNotificationCenter();
    m_observer.Observe(centre, kWindowWillClose, window);
    m_observer.Observe(centre, kWindowWillDestroy, window);
    m_observing = 1;
}

GSWindowActionObject::~GSWindowActionObject()
{
    StopObservingWindow();
}

void GSWindowActionObject::StopObservingWindow()
{
    if (!m_observing || !m_window)
        return;
    GSNotificationCenter* centre = GetDefaultNotificationCenter();
    m_observer.StopObserving(centre, kWindowWillClose, m_window);
    m_observer.StopObserving(centre, kWindowWillDestroy, m_window);
    m_observing = 0;
}

void GSWindowActionObject::WindowWillGo(const GSString&, void*, void*)
{
    StopObservingWindow();
    m_window = nullptr;
}

void GSWindowActionObject::PerformActions()
{
    if (!m_window)
        return;
    StopObservingWindow();
    GSWindow* window = m_window;
    // Each step may end the window (a close, a window that deletes itself when hidden or
    // focused): the later steps run only while it is still a live window.
    auto live = [window] { return IsLiveWindow(window); };
    if ((m_bits & kMinimize) && live())
        window->Minimize();
    if ((m_bits & kShow) && live())
        window->Show(true);
    if ((m_bits & kRestore) && live())
        window->Restore();
    if ((m_bits & kHide) && live())
        window->Hide();
    if ((m_bits & kClose) && live())
        window->Close();
    if ((m_bits & kFocus) && live())
        window->SetFocus();
    if ((m_bits & kFocusAgain) && live())
        window->SetFocus();
    if ((m_bits & kUpdateScrollBars) && live()) {
        const GSFrame visible = window->GetVisibleContentRect();
        window->UpdateScrollBars(true);
        if (m_bits & kKeepVisibleArea) {
            const GSWindowFloatRect r{float(visible.x), float(visible.y), float(visible.width),
                                      float(visible.height)};
            (void)window->ScrollToMakeVisible(r, false); // whether it moved does not matter here
        }
    }
    if ((m_bits & kRepaint) && live())
        window->SetNeedsDisplayInRect(nullptr, false);
    if (!live())
        m_window = nullptr;
}

void GSWindowActionObject::Perform()
{
    // The idle list holds a reference while it performs the action; taking it off the list
    // releases the list's own one.
    PerformActions();
    StopIdleAction(false);
}

std::int16_t GSWindowActionObject::PerformQueued()
{
    return PerformTimed() ? 1 : 0;
}

bool GSWindowActionObject::PerformTimed()
{
    bool finished = true;
    if (m_window && (m_bits & kFadeOut)) {
        if (m_stepInterval > 0) {
            // The first wait was the delay; from now on the timer runs at the step interval.
            const float interval = m_stepInterval;
            m_stepInterval = 0;
            PostAction(WindowActionMilliseconds(interval));
        }
        m_opacity = std::max(0.0f, m_opacity - 0.1f);
        // Ten steps of 0.1 must end at 0, not at a rounding residue just above it.
        if (m_opacity < 0.001f)
            m_opacity = 0;
        if (IsLiveWindow(m_window))
            m_window->SetAlpha(m_opacity);
        else
            m_window = nullptr;
        if (m_window && m_opacity > 0)
            finished = false;
        else
            PerformActions();
    } else {
        PerformActions();
    }
    if (finished)
        ClearQueued();
    return finished;
}

bool GSWindowActionObject::IsEqualAction(const GSActionObject* other) const
{
    if (!GSActionObject::IsEqualAction(other))
        return false;
    return static_cast<const GSWindowActionObject*>(other)->m_window == m_window;
}

void GSWindowActionObject::Schedule(GSWindow* window, std::int32_t bits)
{
    auto* action = new GSWindowActionObject(window, bits);
    action->Retain(); // the creator's reference, until the list holds its own
    action->StartIdleAction();
    action->Release(); // the idle list keeps it
}

void GSWindowActionObject::FadeOutWindow(GSWindow* window, float delay, float speed, bool close)
{
    if (!(speed > 0))
        speed = 1; // a speed that is not positive would never finish the fade
    auto* action = new GSWindowActionObject(window, close ? (kFadeOut | kClose) : kFadeOut);
    action->Retain(); // the creator's reference, until the list holds its own
    const float step = 0.1f / speed;
    float first = step;
    if (delay > 0) {
        action->m_stepInterval = step;
        first = delay;
    }
    action->PostAction(WindowActionMilliseconds(first));
    action->Release(); // the timed list keeps it
}
