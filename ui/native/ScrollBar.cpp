// The native scroll bar window class.

#include "ui/native/ScrollBar.h"

#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"
#include "ui/cell/GSCellUserWindow.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace platform;

namespace {

// Draws a scroll bar and turns mouse presses, held buttons and keys into scroll messages for its
// parent, or for its owner when it has no parent. The state of a bar is kept in a map from
// NcCreate to NcDestroy. Painting and hit testing both work out the layout afresh from that state
// and the client size, so they agree on where the parts are. The bar does not change its own
// position in answer to the user: the receiver of a message is expected to set the new one through
// SetScrollBarInfo or the matching window message.
enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

// What one bar remembers between messages. The pressed part is set by a button press and goes back
// to None on release or loss of capture.
struct BarState
{
    ScrollInfo info{kScrollInfoAll, 0, 100, 0, 0, 0};
    Part pressed = Part::None;
    // Whether the pointer was over the pressed part at the last mouse move; while it is false an
    // arrow is drawn unpressed and the repeat timer makes no steps.
    bool pressedInside = false;
    std::int32_t grabOffset = 0; // pointer distance from the thumb's start while dragging
};

// A held arrow or track steps at the press, again after kFirstRepeat and then at intervals of
// kNextRepeat. The longer first wait lets a short click make a single step.
constexpr std::uint64_t kRepeatTimer = 1;
constexpr std::uint32_t kFirstRepeat = 400;
constexpr std::uint32_t kNextRepeat = 50;

// References into a std::map stay valid while other bars are added or removed, but the one to a
// bar's own state ends when NcDestroy erases it.
std::map<WindowHandle, BarState>& States()
{
    static std::map<WindowHandle, BarState> states;
    return states;
}

bool Vertical(WindowHandle bar)
{
    return (GetWindowStyle(bar) & kScrollBarVertical) != 0;
}

// Offsets in pixels along the bar's direction, from the top or left of the client area; each end
// lies just past its part. Without a thumb both thumb offsets stay 0 and must not be used.
struct Layout
{
    std::int32_t length = 0; // along the bar
    std::int32_t arrow = 0;
    std::int32_t trackStart = 0;
    std::int32_t trackEnd = 0;
    std::int32_t thumbStart = 0;
    std::int32_t thumbEnd = 0;
    bool thumb = false;
};

// The highest position at which the last page still ends at the maximum: for 0 to 100 with a page
// of 10 it is 91. A page of 0 counts as 1, giving 100, and a page larger than the range gives the
// minimum.
std::int32_t MaxPosition(const ScrollInfo& info)
{
    std::int32_t page = std::int32_t(std::max<std::uint32_t>(info.page, 1));
    return std::max(info.minimum, info.maximum - page + 1);
}

Layout LayoutOf(WindowHandle bar, const BarState& state)
{
    Layout layout;
    Rect client = GetClientRect(bar);
    bool vertical = Vertical(bar);
    layout.length = vertical ? client.Height() : client.Width();
    std::int32_t thickness = vertical ? client.Width() : client.Height();
    // The arrows are square until the bar is too short for two: with a thickness of 16 and a
    // length of 20 they shrink to 10 and leave no track.
    layout.arrow = std::min(thickness, layout.length / 2);
    layout.trackStart = layout.arrow;
    layout.trackEnd = layout.length - layout.arrow;
    const ScrollInfo& info = state.info;
    // Both ends belong to the range, hence the added 1; 64 bits keep extreme limits from
    // overflowing.
    std::int64_t range = std::int64_t(info.maximum) - info.minimum + 1;
    std::int32_t track = layout.trackEnd - layout.trackStart;
    if (range <= 0 || std::int64_t(info.page) >= range || track < 8)
        return layout; // nothing to scroll: no thumb
    // The thumb takes the page's share of the track, but at least 8 pixels: a track of 200 with a
    // page of 10 in a range of 101 gives 19. Without a page size it is a square that fits the
    // track.
    std::int32_t thumb =
        info.page == 0 ? std::min(track, thickness)
                       : std::int32_t(std::max<std::int64_t>(8, track * std::int64_t(info.page) / range));
    thumb = std::min(thumb, track);
    std::int32_t span = MaxPosition(info) - info.minimum;
    // During a drag the thumb is placed by the tracked position, so it follows the pointer even if
    // the receiver leaves the real position alone until the end.
    std::int32_t position = state.pressed == Part::Thumb ? info.trackPosition : info.position;
    // The free part of the track is shared out over the positions. In the example above, position
    // 45 of 91 gives 181 * 45 / 91 = 89 pixels, and position 91 gives 181, which puts the thumb
    // against the end.
    std::int32_t offset =
        span <= 0 ? 0 : std::int32_t(std::int64_t(track - thumb) * (position - info.minimum) / span);
    layout.thumbStart = layout.trackStart + offset;
    layout.thumbEnd = layout.thumbStart + thumb;
    layout.thumb = true;
    return layout;
}

// Looks just at the coordinate along the bar, so a pointer that has slipped off its side still
// counts as being over the part beside it, and one beyond either end counts as over that arrow.
Part PartAt(WindowHandle bar, const BarState& state, Point client)
{
    Layout layout = LayoutOf(bar, state);
    std::int32_t along = Vertical(bar) ? client.y : client.x;
    if (along < layout.trackStart)
        return Part::LineUp;
    if (along >= layout.trackEnd)
        return Part::LineDown;
    // Without a thumb the track does nothing, while the arrows still answer.
    if (!layout.thumb)
        return Part::None;
    if (along < layout.thumbStart)
        return Part::PageUp;
    if (along >= layout.thumbEnd)
        return Part::PageDown;
    return Part::Thumb;
}

// Left and right share the codes of up and down; the message itself tells the direction of the
// bar. The bar's handle goes along so that a receiver with several bars can tell them apart.
void Notify(WindowHandle bar, std::uint32_t code, std::int32_t position)
{
    WindowHandle parent = GetParentWindow(bar);
    if (parent == kNoWindow)
        parent = GetOwnerWindow(bar);
    SendWindowMessage(parent, Vertical(bar) ? msg::VScroll : msg::HScroll,
                      PackWords(code, std::uint32_t(position)), std::int64_t(bar));
}

void Step(WindowHandle bar, Part part)
{
    // Uses find, because the subscript operator would make a new state for a bar that has none.
    // The position sent is the current one; how far a line or page goes is up to the receiver.
    auto it = States().find(bar);
    if (it == States().end())
        return;
    switch (part) {
    case Part::LineUp:
        Notify(bar, kScrollLineUp, it->second.info.position);
        break;
    case Part::LineDown:
        Notify(bar, kScrollLineDown, it->second.info.position);
        break;
    case Part::PageUp:
        Notify(bar, kScrollPageUp, it->second.info.position);
        break;
    case Part::PageDown:
        Notify(bar, kScrollPageDown, it->second.info.position);
        break;
    default:
        break;
    }
}

// The reverse of the offset in LayoutOf, rounded to the nearest position. With 181 pixels of room
// and 91 positions, an offset of 89 gives (89 * 91 + 90) / 181 = 45, the position that LayoutOf
// had placed there.
std::int32_t PositionForThumb(WindowHandle bar, const BarState& state, std::int32_t thumbStart)
{
    Layout layout = LayoutOf(bar, state);
    std::int32_t room = (layout.trackEnd - layout.trackStart) - (layout.thumbEnd - layout.thumbStart);
    std::int32_t span = MaxPosition(state.info) - state.info.minimum;
    if (room <= 0 || span <= 0)
        return state.info.minimum;
    // A pointer dragged past an end of the track holds the thumb at the first or last position.
    std::int32_t offset = std::clamp(thumbStart - layout.trackStart, 0, room);
    return state.info.minimum + std::int32_t((std::int64_t(offset) * span + room / 2) / room);
}

// The bar's colours: the panel colour of the interface theme, its parts blended towards the
// theme's text colour by how much they stand out.
GSColor BarColour(float towardsText)
{
    const GSColor panel = GSColor(GetUIPanelColor(nullptr)).ConvertedCopy(GSColor::kRGB, false);
    const GSColor text = GSColor(GetUITextColor(nullptr)).ConvertedCopy(GSColor::kRGB, false);
    return towardsText > 0.0f ? panel.MixedCopy(text, towardsText) : panel;
}

// A filled triangle in the box pointing away from the track (up or left for the first arrow),
// about 60 % of the bar's thickness wide.
void DrawArrow(GSDrawing* drawing, const Rect& box, bool vertical, bool first, const GSColor& colour)
{
    const float thickness = float(vertical ? box.Width() : box.Height());
    // On a bar 16 pixels thick, half is floor(4.8 + 0.5) = 5 and depth is 3, so the triangle is 10
    // wide and 6 deep. The lower limits keep it visible on very thin bars.
    const float half = std::max(2.0f, std::floor(thickness * 0.3f + 0.5f)); // half the base
    const float depth = std::max(1.5f, half * 0.6f);
    const float cx = float(box.left + box.right) / 2.0f, cy = float(box.top + box.bottom) / 2.0f;
    GSFloatPoint tip, a, b;
    if (vertical) {
        const float sign = first ? -1.0f : 1.0f;
        tip = {cx, cy + sign * depth};
        a = {cx - half, cy - sign * depth};
        b = {cx + half, cy - sign * depth};
    } else {
        const float sign = first ? -1.0f : 1.0f;
        tip = {cx + sign * depth, cy};
        a = {cx - sign * depth, cy - half};
        b = {cx - sign * depth, cy + half};
    }
    drawing->SetFillColor(colour);
    drawing->ClearPath();
    drawing->MoveTo(tip);
    if (drawing->LineTo(a) != 0 || drawing->LineTo(b) != 0 || drawing->LineTo(tip) != 0) {
        drawing->ClearPath(); // nothing drawn of a path the drawing refused
        return;
    }
    drawing->FillPath(1);
}

void Paint(WindowHandle bar)
{
    PaintWithScreenDrawing(bar, [bar](GSDrawing* drawing) {
        auto it = States().find(bar);
        const Rect client = GetClientRect(bar);
        const bool vertical = Vertical(bar);
        // Turns a stretch along the bar into a rectangle over its full thickness, so the rest of
        // the painting need not care about the direction.
        auto span = [&](std::int32_t from, std::int32_t to) {
            return vertical ? Rect{0, from, client.right, to} : Rect{from, 0, to, client.bottom};
        };
        auto fill = [&](const Rect& r, const GSColor& colour) {
            drawing->SetFillColor(colour);
            drawing->FillIntRect(GSIntRect{r.left, r.top, r.Width(), r.Height()});
        };
        // Covers the whole client area first, since EraseBackground leaves the old pixels in
        // place.
        fill(client, BarColour(0.06f));
        if (it == States().end())
            return;
        const Layout layout = LayoutOf(bar, it->second);
        // The arrows are also drawn faint when there is nothing to scroll, not just when the
        // window is disabled.
        const bool enabled = IsWindowEnabled(bar) && layout.thumb;
        const GSColor mark = enabled ? BarColour(0.75f) : BarColour(0.3f);
        for (int end = 0; end < 2; ++end) {
            const Rect box = end == 0 ? span(0, layout.arrow) : span(layout.trackEnd, layout.length);
            const bool pressed =
                it->second.pressedInside && it->second.pressed == (end == 0 ? Part::LineUp : Part::LineDown);
            if (pressed)
                fill(box, BarColour(0.25f));
            DrawArrow(drawing, box, vertical, end == 0, mark);
        }
        if (layout.thumb) {
            const bool dragging = it->second.pressed == Part::Thumb;
            fill(span(layout.thumbStart, layout.thumbEnd), BarColour(dragging ? 0.5f : 0.3f));
        }
    });
}

// NcCreate and NcDestroy go on to the default procedure after the state is made or erased; most
// other cases handled here return their own result.
std::intptr_t ScrollBarProcedure(WindowHandle bar, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam)
{
    switch (message) {
    case msg::NcCreate:
        States()[bar] = BarState{};
        break;
    case msg::NcDestroy:
        States().erase(bar);
        break;
    case msg::Paint:
        Paint(bar);
        return 0;
    case msg::EraseBackground:
        return 1; // the paint covers everything
    case kScrollBarSetInfo:
        if (lParam)
            return SetScrollBarInfo(bar, *reinterpret_cast<const ScrollInfo*>(lParam), wParam != 0);
        return 0;
    case kScrollBarGetInfo:
        return lParam ? GetScrollBarInfo(bar, *reinterpret_cast<ScrollInfo*>(lParam)) : 0;
    case kScrollBarSetPosition: {
        // Read before the change because the message answers with the previous position. The new
        // one goes through SetScrollBarInfo and is clamped there.
        std::int32_t old = States()[bar].info.position;
        ScrollInfo info;
        info.mask = kScrollInfoPosition;
        info.position = std::int32_t(wParam);
        SetScrollBarInfo(bar, info, lParam != 0);
        return old;
    }
    case kScrollBarGetPosition:
        return States()[bar].info.position;
    case msg::LButtonDown:
    // The class asks for double clicks, so the second press of a quick pair arrives as this
    // message; treating it as a press keeps fast clicking from losing steps.
    case msg::LButtonDblClk: {
        if (!IsWindowEnabled(bar))
            return 0;
        BarState& state = States()[bar];
        Point at = UnpackPoint(lParam);
        state.pressed = PartAt(bar, state, at);
        state.pressedInside = true;
        if (state.pressed == Part::None)
            return 0;
        // With the capture, moves and the release still reach the bar when the pointer leaves it.
        SetCapture(bar);
        if (state.pressed == Part::Thumb) {
            Layout layout = LayoutOf(bar, state);
            state.grabOffset = (Vertical(bar) ? at.y : at.x) - layout.thumbStart;
            state.info.trackPosition = state.info.position;
        } else {
            Step(bar, state.pressed);
            (void)SetWindowTimer(bar, kRepeatTimer, kFirstRepeat);
        }
        (void)InvalidateRect(bar, nullptr, false);
        return 0;
    }
    case msg::MouseMove: {
        auto it = States().find(bar);
        if (it == States().end() || it->second.pressed == Part::None)
            return 0;
        BarState& state = it->second;
        Point at = UnpackPoint(lParam);
        if (state.pressed == Part::Thumb) {
            std::int32_t position =
                PositionForThumb(bar, state, (Vertical(bar) ? at.y : at.x) - state.grabOffset);
            // Several pixels can stand for the same position, so the receiver hears of a drag only
            // when the position changes.
            if (position != state.info.trackPosition) {
                state.info.trackPosition = position;
                (void)InvalidateRect(bar, nullptr, false);
                Notify(bar, kScrollThumbTrack, position);
            }
        } else {
            // Sliding off the pressed part pauses the repeat and sliding back resumes it; the
            // timer keeps running in between.
            bool inside = PartAt(bar, state, at) == state.pressed;
            if (inside != state.pressedInside) {
                state.pressedInside = inside;
                (void)InvalidateRect(bar, nullptr, false);
            }
        }
        return 0;
    }
    case msg::LButtonUp:
    // Losing the capture ends a press just as a release does, so the bar cannot stay pressed when
    // another window takes the mouse.
    case msg::CaptureChanged: {
        auto it = States().find(bar);
        if (it == States().end() || it->second.pressed == Part::None)
            return 0;
        Part part = it->second.pressed;
        std::int32_t track = it->second.info.trackPosition;
        // Cleared before the capture is released: if that sends CaptureChanged to the bar, the
        // nested call finds None and returns, and the final messages are not sent twice.
        it->second.pressed = Part::None;
        (void)KillWindowTimer(bar, kRepeatTimer);
        if (message == msg::LButtonUp && GetCapture() == bar)
            ReleaseCapture();
        if (part == Part::Thumb)
            Notify(bar, kScrollThumbPosition, track);
        Notify(bar, kScrollEnd, States()[bar].info.position);
        (void)InvalidateRect(bar, nullptr, false);
        return 0;
    }
    case msg::Timer: {
        auto it = States().find(bar);
        // A thumb drag is driven by mouse moves and needs no timer, so a tick during a drag, after
        // a release or with another number just stops its timer.
        if (wParam != kRepeatTimer || it == States().end() || it->second.pressed == Part::None ||
            it->second.pressed == Part::Thumb) {
            (void)KillWindowTimer(bar, wParam);
            return 0;
        }
        (void)SetWindowTimer(bar, kRepeatTimer, kNextRepeat);
        // Track presses stop once the thumb has come to the pointer.
        if (it->second.pressedInside) {
            // The thumb can move under a resting pointer without any mouse move, so the part is
            // tested again at each tick instead of relying on pressedInside alone.
            Point at = ScreenToClient(bar, GetCursorPosition());
            if (PartAt(bar, it->second, at) == it->second.pressed)
                Step(bar, it->second.pressed);
        }
        return 0;
    }
    case msg::KeyDown:
        // The keys work alike on both kinds of bar: Left does what Up does. Each key handled here
        // sends its own code and then kScrollEnd, the way a mouse press finishes; other keys send
        // nothing.
        switch (wParam) {
        case kKeyUp:
        case kKeyLeft:
            Notify(bar, kScrollLineUp, States()[bar].info.position);
            break;
        case kKeyDown:
        case kKeyRight:
            Notify(bar, kScrollLineDown, States()[bar].info.position);
            break;
        case kKeyPrior:
            Notify(bar, kScrollPageUp, States()[bar].info.position);
            break;
        case kKeyNext:
            Notify(bar, kScrollPageDown, States()[bar].info.position);
            break;
        case kKeyHome:
            Notify(bar, kScrollTop, States()[bar].info.position);
            break;
        case kKeyEnd:
            Notify(bar, kScrollBottom, States()[bar].info.position);
            break;
        default:
            return 0;
        }
        Notify(bar, kScrollEnd, States()[bar].info.position);
        return 0;
    default:
        break;
    }
    return DefaultWindowProcedure(bar, message, wParam, lParam);
}

} // namespace

bool RegisterScrollBarClass()
{
    // Makes a repeated call succeed without registering the class twice.
    if (FindWindowClass(kScrollBarClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = kScrollBarClassName;
    // The layout depends on both the length and the thickness, so a change of either size has to
    // repaint the whole bar.
    windowClass.style = kClassDoubleClicks | kClassHorizontalRedraw | kClassVerticalRedraw;
    windowClass.procedure = &ScrollBarProcedure;
    return RegisterWindowClass(windowClass);
}

// Changes the fields chosen by the mask and returns the position after clamping, or 0 for a window
// that is not a scroll bar. It sends no scroll message, so a receiver can call it while handling
// one.
std::int32_t SetScrollBarInfo(WindowHandle bar, const ScrollInfo& info, bool redraw)
{
    if (!IsWindow(bar) || GetWindowClassName(bar) != kScrollBarClassName)
        return 0;
    ScrollInfo& current = States()[bar].info;
    if (info.mask & kScrollInfoRange) {
        current.minimum = info.minimum;
        // A maximum below the minimum is raised to it, which leaves a range of one position.
        current.maximum = std::max(info.minimum, info.maximum);
    }
    if (info.mask & kScrollInfoPage)
        current.page = info.page;
    if (info.mask & kScrollInfoPosition)
        current.position = info.position;
    // Done even when the mask leaves the position out, because a new range or page can make the
    // old one too high: at position 95 of 0 to 100, a page of 10 brings it down to 91.
    current.position = std::clamp(current.position, current.minimum, MaxPosition(current));
    if (redraw)
        (void)InvalidateRect(bar, nullptr, false);
    return current.position;
}

// Fills in the fields chosen by the caller's mask and leaves the others as they were.
bool GetScrollBarInfo(WindowHandle bar, ScrollInfo& info)
{
    auto it = States().find(bar);
    if (it == States().end() || !IsWindow(bar))
        return false;
    std::uint32_t mask = info.mask;
    const ScrollInfo& current = it->second.info;
    if (mask & kScrollInfoRange) {
        info.minimum = current.minimum;
        info.maximum = current.maximum;
    }
    if (mask & kScrollInfoPage)
        info.page = current.page;
    if (mask & kScrollInfoPosition)
        info.position = current.position;
    // Outside a drag the stored tracked position may be left over from an earlier one, so the
    // current position is given instead.
    if (mask & kScrollInfoTrackPosition)
        info.trackPosition = it->second.pressed == Part::Thumb ? current.trackPosition : current.position;
    return true;
}
