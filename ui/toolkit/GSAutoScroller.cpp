// Automatic scrolling during drags.

#include "ui/toolkit/GSAutoScroller.h"

#include "ui/toolkit/GSWindow.h"

namespace {

constexpr std::uint64_t kAutoScrollInterval = 100;

} // namespace

GSAutoScroller::GSAutoScroller(GSWindow* window)
    : m_window(window), m_timer(std::make_unique<GSTimerHandle>())
{
    m_timer->Attach(StartCallbackTimer(kAutoScrollInterval, nullptr, 0, false));
}

GSAutoScroller::~GSAutoScroller() = default;

// Also the reset for a new window. With an unset timer handle there is nothing to reschedule, so
// only the state clears.
void GSAutoScroller::Restart()
{
    if (m_timer && m_timer->IsSet())
        RescheduleTimer(m_timer->Get(), kAutoScrollInterval, true);
    m_state = 0;
}

void GSAutoScroller::SetWindow(GSWindow* window)
{
    m_window = window;
    Restart();
}

std::int16_t GSAutoScroller::WouldScroll(const GSEvent& event, bool band)
{
    if (!m_window || !m_timer || !m_timer->IsSet())
        return 0;
    return m_window->WouldAutoScroll(platform::Point{event.x, event.y}, band);
}

std::int16_t GSAutoScroller::HandleEvent(const GSEvent& event)
{
    const bool move = (event.kind & (LeftMouseDragged | MouseMoved)) != 0;
    if (!m_window || !m_timer || !m_timer->IsSet()) {
        if (move)
            Restart();
        return 0;
    }
    if (!(event.kind & TimerDue)) {
        // A zero answer means the position would not scroll, so the wait starts over. A move that
        // would scroll leaves the timer alone, since pushing it back on every move would stop it
        // from coming due while the pointer is moving.
        if (move && !m_window->WouldAutoScroll(platform::Point{event.x, event.y}, false))
            Restart();
        return 0;
    }
    // The result of the last step stays readable through GetState until Restart clears it.
    m_state = m_window->AutoScrollTo(platform::Point{event.x, event.y});
    return m_state;
}
