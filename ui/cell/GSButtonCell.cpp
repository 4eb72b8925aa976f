// Button cells: press tracking with auto-repeat, and the bezels of every mode.

#include "ui/cell/GSButtonCell.h"

#include "ui/frame/GSToolbarItems.h"
#include "ui/window/GSBaseWindow.h"

#include <atomic>

using namespace platform;

GS_IMPLEMENT_RUNTIME_CLASS(GSButtonCell, GSCell)

namespace {

// Each tracking loop has a timer id of its own, so that a nested loop does not steal it.
std::atomic<std::uint64_t> g_nextTimerId{1};
bool g_lastDestroyed = false;



} // namespace

GSButtonCell::GSButtonCell()
{
    ResetButton();
}

GSButtonCell::GSButtonCell(const GSString& title) : m_title(title)
{
    ResetButton();
}

GSButtonCell::~GSButtonCell() = default;

void GSButtonCell::ResetButton()
{
    m_mode = kModeToolAlways;
    m_tracksClicks = 1;
    m_alignment = 2;
    m_bezelInset = -1;
    m_indicatorKind = 0;
    m_doubleClick = m_momentary = m_defaultButton = m_toggledLook = m_noBezel = 0;
    m_repeatDelay = m_repeatInterval = 0;
    m_dragEndsRepeat = m_dragged = 0;
    m_value = 0;
    SetFlagBit(kFlagDragSource, false);
}

void GSButtonCell::MakeLabel()
{
    m_mode = kModePlain;
    m_tracksClicks = 0;
    m_noBezel = 1;
}

void GSButtonCell::MakePushButton()
{
    SetFlagBit(kFlagHoverTracking, true);
    m_momentary = 1;
    m_mode = kModePush;
}

void GSButtonCell::MakeToggleButton()
{
    m_mode = kModeTool;
    SetFlagBit(kFlagHoverTracking, true);
    m_momentary = 0;
    m_toggledLook = 1;
}

std::int16_t GSButtonCell::DrawsOwnFrame(std::int32_t)
{
    return m_mode == kModePushVariant ? 1 : 0;
}

bool GSButtonCell::LastActionDestroyedCell()
{
    return g_lastDestroyed;
}

std::int16_t GSButtonCell::SendActionChecked(std::int32_t kind)
{
    GSDeletionGuard guard(*this);
    m_actionResult = 0;
    (void)SendAction(kind);
    g_lastDestroyed = guard.Deleted();
    if (g_lastDestroyed)
        return 1;
    return m_actionResult;
}

std::int16_t GSButtonCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    if (m_tracksClicks == 0 || GetDisabledState() != 0)
        return 0;
    if (event.kind != kEventLeftPress)
        return GSCell::HandleMouse(frame, event);

    NoteInputEvent(event);
    const GSEvent press = event;
    m_doubleClick = press.clickCount == 2 ? 1 : 0;
    m_stopTracking = 0;
    m_actionResult = 0;
    SetMouseDown(1, 0);
    const bool was = IsHighlighted();
    SetHighlighted(was ? 0 : 1, 1);
    UpdateWindowNow();

    const bool repeat = m_repeatDelay > 0;
    const std::uint64_t timer = repeat ? g_nextTimerId++ : 0;
    std::int16_t r;
    bool inside;
    if (repeat) {
        StartTrackingTimer(timer, std::uint32_t(m_repeatDelay));
        r = SendActionChecked(kCellActionFinal);
        m_dragged = 0;
        inside = true;
    } else {
        r = SendActionChecked(kCellActionIntermediate);
        inside = !was;
    }
    // The cell may be gone after any action: only locals are used until it is known to live.
    auto stopped = [&]() {
        if (repeat)
            StopTrackingTimer(timer);
        return std::int16_t(1);
    };
    if (r != 0)
        return stopped();

    GSEvent e;
    bool released = false;
    while (r == 0 && m_stopTracking == 0 && !released && GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftRelease) {
            released = true;
            break;
        }
        const Point point = ScreenToWindow(e.screen);
        if (repeat) {
            if (e.kind == kEventLeftDrag && m_dragEndsRepeat &&
                IsBeyondDragThreshold(press.screen, e.screen, press.pointerKind)) {
                m_dragged = 1;
                m_stopTracking = 1;
            } else if (e.kind == kEventLeftDrag) {
                const bool now = IntRectContains(frame, point);
                if (now != inside) {
                    inside = now;
                    if (inside)
                        StartTrackingTimer(timer, std::uint32_t(m_repeatInterval));
                    else
                        StopTrackingTimer(timer);
                    SetHighlighted(inside ? 1 : 0, 1);
                    UpdateWindowNow();
                }
            } else if (e.kind == kEventTimer && e.timerId == timer) {
                StartTrackingTimer(timer, std::uint32_t(m_repeatInterval));
                r = SendActionChecked(kCellActionFinal);
            }
        } else if (e.kind == kEventLeftDrag) {
            inside = IntRectContains(frame, point);
            SetMouseDown(inside ? 1 : 0, 0);
            const bool state = inside ? !was : was;
            if (state != IsHighlighted()) {
                SetHighlighted(state ? 1 : 0, 1);
                UpdateWindowNow();
                r = SendActionChecked(kCellActionIntermediate);
            }
        }
    }
    if (r != 0)
        return stopped();
    if (repeat)
        StopTrackingTimer(timer);
    // The state the press left, taken before a momentary button lets go of its highlight: a click
    // on a push button is an action even though the button looks as before.
    const bool final = IsHighlighted();
    SetMouseDown(0, 1);
    if (m_momentary)
        SetHighlighted(0, 1);
    if (!repeat && m_stopTracking == 0 && final != was)
        (void)SendActionChecked(kCellActionFinal); // the cell may be gone: nothing follows
    return 1;
}

GSIntRect GSButtonCell::DrawCustomBezel(GSDrawing*, const GSIntRect& rect, void*)
{
    return rect;
}

void GSButtonCell::DrawContent(GSDrawing*, const GSIntRect&, void*)
{
    // Titles and pictures are drawn by the text-in-cells layer; the bare cell has none to draw.
}

void GSButtonCell::Draw(GSDrawing* drawing, const GSIntRect& rect, void* context)
{
    if (GetDisabledState() == kInvisible)
        return;
    const bool dim = IsDrawnDisabled(0) != 0;
    const bool mouseDown = (GetFlags() & kFlagMouseDown) != 0;
    std::int32_t state = (IsHovered() ? 2 : 0) + (mouseDown ? (IsHighlighted() ? 0x20 : 0x21) : (IsHighlighted() ? 1 : 0));
    GSIntRect content = DrawBezel(drawing, rect, 1);
    if (!m_noBezel) {
        switch (m_mode) {
        case kModeTool:
        case kModeToolAlways: {
            if (m_toggledLook)
                state |= 0x80;
            // Without pictures the bezel is always drawn (a hover picture would replace it).
            content = DrawToolbarButton(drawing, GetWindow(), content, state, 0, dim ? 0 : 1);
            if (m_bezelInset >= 0)
                content = InsetIntRectBy(content, m_bezelInset);
            break;
        }
        case kModePush:
        case kModePushVariant: {
            const std::int32_t pushState = GetDrawState() | (m_defaultButton ? 0x40 : 0);
            content = DrawCellButton(drawing, GetWindow(), content, m_mode == kModePushVariant ? 1 : 0, pushState);
            break;
        }
        case kModeCustom:
            content = DrawCustomBezel(drawing, content, context);
            break;
        case kModePlain:
            break;
        default: {
            content = InsetIntRectBy(content, 2);
            if (IsHighlighted() && !m_toggledLook)
                content = GSIntRect{content.x + 1, content.y + 1, content.width, content.height};
            if (IsHovered() && m_mode == kModeFramed)
                (void)DrawControlFrame(drawing, GetWindow(), 6, rect, 0, 0, 1);
            else if (IsHighlighted() && !dim)
                (void)DrawControlFrame(drawing, GetWindow(), 6, rect, 0, 1, 1);
            break;
        }
        }
    }
    DrawContent(drawing, content, context);
}
