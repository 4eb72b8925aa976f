#pragma once
// Automatic scrolling while the pointer rests outside a window's content during a drag: moves
// inside keep pushing a 100 ms receiver-less timer back; its timer events step the scrolling.

#include "foundation/thread/GSTimerService.h"
#include "ui/events/GSEvent.h"

#include <cstdint>
#include <memory>

class GSWindow;

class GSAutoScroller
{
public:
    explicit GSAutoScroller(GSWindow* window);
    ~GSAutoScroller();
    GSAutoScroller(const GSAutoScroller&) = delete;
    GSAutoScroller& operator=(const GSAutoScroller&) = delete;

    // Non-zero when a timer event scrolled the window.
    std::int16_t HandleEvent(const GSEvent& event);
    std::int16_t WouldScroll(const GSEvent& event, bool band);
    // The timer is due 100 ms from now again; the state clears.
    void Restart();
    void SetWindow(GSWindow* window);
    std::int16_t GetState() const { return m_state; }

private:
    GSWindow* m_window = nullptr;
    std::unique_ptr<GSTimerHandle> m_timer;
    std::int16_t m_state = 0;
};
