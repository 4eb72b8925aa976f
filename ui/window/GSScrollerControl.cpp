// Scroll bar controls on native scroll bar windows.

#include "ui/window/GSScrollerControl.h"

#include "ui/native/ScrollBar.h"

#include <algorithm>
#include <cmath>

using namespace platform;

// The bar's window: the host reflects the bar's notifications back to it.
class GSScrollerControl::BarWindow : public CWnd
{
public:
    // The owner is borrowed, not owned: it holds this window through its unique_ptr and destroys
    // it in RemoveFromHost, so the reference outlives the window.
    explicit BarWindow(GSScrollerControl& owner) : m_owner(owner) {}
    bool OnChildNotify(std::uint32_t message, std::uint64_t wParam, std::int64_t,
                       std::intptr_t* result) override
    {
        if (message != msg::HScroll && message != msg::VScroll)
            return false;
        // The code travels in the low word and the position in the high word. Going through int16
        // keeps the sign, so 0xFFF6 arrives as -10 and not 65526.
        m_owner.ApplyScrollCode(std::int32_t(LowWord(wParam)), std::int32_t(std::int16_t(HighWord(wParam))));
        *result = 0;
        return true;
    }

private:
    GSScrollerControl& m_owner;
};

GSScrollerControl::GSScrollerControl(std::int32_t controlNumber) : m_controlNumber(controlNumber) {}

GSScrollerControl::~GSScrollerControl()
{
    RemoveFromHost();
}

bool GSScrollerControl::CreateInHost(CWnd* host, const GSFrame& frame, std::int32_t controlNumber)
{
    // The earlier bar goes before the checks, so a failed call leaves the control with no bar at
    // all.
    RemoveFromHost();
    if (!host || !host->IsBound() || !RegisterScrollBarClass())
        return false;
    auto window = std::make_unique<BarWindow>(*this);
    // The orientation is read only here, so SetVertical on an existing bar shows after the next
    // CreateInHost.
    std::uint32_t style = kStyleChild | (m_vertical ? kScrollBarVertical : 0);
    if (m_state != kStateHidden)
        style |= kStyleVisible;
    if (m_state == kStateDisabled)
        style |= kStyleDisabled;
    if (!window->Create(kScrollBarClassName, u"", style,
                        Rect::FromSize(frame.x, frame.y, frame.width, frame.height), host,
                        std::uint64_t(std::uint32_t(controlNumber))))
        return false;
    m_window = std::move(window);
    // Range, page and value may have been set before there was a window; they reach the bar here.
    UpdateNativeBar();
    return true;
}

void GSScrollerControl::RemoveFromHost()
{
    m_window.reset(); // the window object destroys its bound window
}

CWnd* GSScrollerControl::GetNativeWindow()
{
    return m_window && m_window->IsBound() ? m_window.get() : nullptr;
}

const CWnd* GSScrollerControl::GetNativeWindow() const
{
    return m_window && m_window->IsBound() ? m_window.get() : nullptr;
}

void GSScrollerControl::SetRange(float minimum, float maximum)
{
    // Written as a negated test so that a maximum that is not a number also collapses the range to
    // the minimum.
    if (!(maximum >= minimum))
        maximum = minimum;
    m_minimum = minimum;
    m_maximum = maximum;
    // The value stops one page short of the maximum: a range of 0 to 100 with page 20 ends at 80.
    // The inner max keeps the upper bound from falling below the minimum when the page exceeds the
    // range, which std::clamp requires.
    m_value = std::clamp(m_value, m_minimum, std::max(m_minimum, m_maximum - m_page));
    UpdateNativeBar();
}

void GSScrollerControl::SetPageSize(float page, bool notify)
{
    m_page = std::max(0.0f, page);
    UpdateNativeBar();
    if (notify && m_handler)
        m_handler(kActionMove, this);
}

void GSScrollerControl::SetValue(float value)
{
    // Such a value would pass through std::clamp unchanged and then be converted to an integer for
    // the bar, which is undefined.
    if (std::isnan(value))
        return;
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum - m_page));
    UpdateNativeBar();
}

void GSScrollerControl::SetState(std::int32_t state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (CWnd* window = GetNativeWindow()) {
        (void)window->ShowWindow(state == kStateHidden ? ShowCommand::Hide : ShowCommand::ShowNoActivate);
        (void)window->EnableWindow(state != kStateDisabled);
    }
}

void GSScrollerControl::ApplyScrollCode(std::int32_t code, std::int32_t position)
{
    const float step = 1.0f;
    const float page = m_page > 0 ? m_page : step;
    float value = m_value;
    std::int32_t kind = kActionMove;
    switch (code) {
    case kScrollLineUp:
        value -= step;
        kind = kActionLineUp;
        break;
    case kScrollLineDown:
        value += step;
        kind = kActionLineDown;
        break;
    case kScrollPageUp:
        value -= page;
        break;
    case kScrollPageDown:
        value += page;
        break;
    case kScrollThumbTrack:
    case kScrollThumbPosition:
        value = float(position);
        break;
    case kScrollTop:
        value = m_minimum;
        break;
    case kScrollBottom:
        // SetValue pulls this back to the maximum less the page.
        value = m_maximum;
        break;
    default:
        return; // the end of a step changes nothing
    }
    SetValue(value);
    // Value and kind are both stored before the handler runs, so it can read them from the
    // control. It is called even when clamping left the value unchanged.
    m_lastAction = kind;
    if (m_handler)
        m_handler(kind, this);
}

void GSScrollerControl::UpdateNativeBar()
{
    CWnd* window = GetNativeWindow();
    if (!window)
        return;
    ScrollInfo info;
    info.mask = kScrollInfoRange | kScrollInfoPage | kScrollInfoPosition;
    info.minimum = std::int32_t(std::floor(m_minimum));
    info.maximum = std::int32_t(std::floor(m_maximum));
    // Page and position are rounded, with an exact half going down: 10.5 gives 10 and 10.6 gives
    // 11. Only the bar sees whole numbers; m_value keeps its fraction.
    info.page = std::uint32_t(std::max(0.0f, std::floor(m_page + 0.49f)));
    info.position = std::int32_t(std::floor(m_value + 0.49f));
    (void)SetScrollBarInfo(window->GetSafeHwnd(), info, true);
}
