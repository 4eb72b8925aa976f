// Button cells: press tracking with auto-repeat, and the bezels of every mode.

#include "ui/cell/GSButtonCell.h"

#include "colour/theme/GSUITheme.h"
#include "fonts/system/GSScreenMetrics.h"
#include "ui/cell/GSCellText.h"
#include "ui/frame/GSMarks.h"
#include "ui/frame/GSToolbarItems.h"
#include "ui/window/GSBaseWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace platform;

// Turns mouse presses on button cells into highlight changes and actions, and paints the cells
// from the same state. HandleMouse runs its own event loop from press to release, setting the
// highlight and the mouse-down flag that Draw and SelectImageSlot later read. Actions go through
// SendActionChecked, because a handler may delete the cell while the loop is still on the stack.
// Draw works inwards, each step handing the remaining rectangle to the next: bezel, arrow
// indicator, content, then corner mark and delegate on top. The background cell is simpler: it
// paints a panel and reports a press to its client as a click or a drag.
GS_IMPLEMENT_RUNTIME_CLASS(GSButtonCell, GSCell)
GS_IMPLEMENT_RUNTIME_CLASS(GSBackgroundCell, GSCell)

namespace {

// Each tracking loop has a timer id of its own, so that a nested loop does not steal it.
std::atomic<std::uint64_t> g_nextTimerId{1};
// Kept outside the cell because it must be readable after the cell is gone. Every button cell
// shares it, so it describes the latest SendActionChecked only.
bool g_lastDestroyed = false;

std::int32_t Px(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

// A static object, so that GetImage can return a reference for an unset slot.
const PIC& EmptyPicture()
{
    static const PIC empty;
    return empty;
}

// Wraps a plain picture in an icon record, so that the slots hold a single type and both kinds of
// picture share one drawing path.
GSBitmapID PictureID(const PIC& picture)
{
    GSIconRecord record;
    record.SetPicture(picture);
    GSBitmapID id;
    id.SetIconRecord(record);
    return id;
}

} // namespace

GSButtonCell::GSButtonCell()
{
    ResetButton();
}

GSButtonCell::GSButtonCell(const GSString& title) : m_title(title)
{
    ResetButton();
}

GSButtonCell::GSButtonCell(const GSBitmapID& picture, const GSString& title) : m_title(title)
{
    // Must come before SetImage, since the reset empties the normal slot.
    ResetButton();
    SetImage(picture, kPictureNormal);
}

GSButtonCell::GSButtonCell(const PIC& picture, const GSString& title) : m_title(title)
{
    ResetButton();
    SetImage(picture, kPictureNormal);
}

GSButtonCell::GSButtonCell(std::int64_t value, const GSString& title) : m_title(title)
{
    // The reset zeroes m_value, so the value is stored after it.
    ResetButton();
    m_value = value;
}

GSButtonCell::~GSButtonCell() = default;

void GSButtonCell::SetImage(const GSBitmapID& picture, std::int32_t index)
{
    // Negative indexes also fall back to the normal slot, so a wrong index replaces the main
    // picture instead of writing outside the array.
    const std::size_t slot = std::size_t(index >= 0 && index < kPictureCount ? index : 0);
    // An unset id is never stored, which lets HasImage judge a slot by its optional alone.
    if (!picture.IsSet()) {
        m_pictures[slot].reset();
        return;
    }
    m_pictures[slot] = picture;
}

void GSButtonCell::SetImage(const PIC& picture, std::int32_t index)
{
    SetImage(PictureID(picture), index);
}

// The reference points into the slot and is good only until that slot is set again or the cell
// goes.
const GSBitmapID& GSButtonCell::GetImageID(std::int32_t index) const
{
    static const GSBitmapID empty;
    const std::size_t slot = std::size_t(index >= 0 && index < kPictureCount ? index : 0);
    return m_pictures[slot] ? *m_pictures[slot] : empty;
}

const PIC& GSButtonCell::GetImage(std::int32_t index) const
{
    const std::size_t slot = std::size_t(index >= 0 && index < kPictureCount ? index : 0);
    return m_pictures[slot] ? m_pictures[slot]->GetIconRecord().GetPicture() : EmptyPicture();
}

bool GSButtonCell::HasImage(std::int32_t index) const
{
    const std::size_t slot = std::size_t(index >= 0 && index < kPictureCount ? index : 0);
    return m_pictures[slot].has_value();
}

// Picks by priority: mouse down, then highlighted, then hovered, then disabled. Pressed, hover and
// disabled pictures report "drawn as enabled" because they already show their state. A highlighted
// cell keeps the caller's value, so a disabled cell that is on shows its on picture drawn as
// disabled.
std::int32_t GSButtonCell::SelectImageSlot(std::int16_t enabled, std::int16_t* drawnEnabled) const
{
    std::int16_t drawn = enabled;
    std::int32_t slot = kPictureNormal;
    if (GetFlags() & kFlagMouseDown) {
        drawn = 1;
        // Without a pressed picture the highlight decides, and m_pressedInverted swaps the result.
        // An off toggle is already highlighted while held, so it shows the on picture at once;
        // with the inversion it shows the normal one until release.
        if (HasImage(kPicturePressed))
            slot = kPicturePressed;
        else if (IsHighlighted() != (m_pressedInverted != 0))
            slot = HasImage(kPictureOn) ? kPictureOn : kPictureNormal;
    } else if (IsHighlighted()) {
        slot = HasImage(kPictureOn) ? kPictureOn : kPictureNormal;
    } else if (IsHovered() && HasImage(kPictureHover)) {
        slot = kPictureHover;
        drawn = 1;
    } else if (!enabled && HasImage(kPictureDisabled)) {
        slot = kPictureDisabled;
        drawn = 1;
    }
    if (drawnEnabled)
        *drawnEnabled = drawn;
    return slot;
}

// The result is a copy shared by all button cells on the thread that use the same font choice. It
// is refreshed here when the interface font has changed, so callers should fetch it for each use
// and not keep it.
GSFont& GSButtonCell::GetTitleFont() const
{
    // The interface fonts are complete process-wide values; measuring through a copy keeps them
    // unchanged.
    static thread_local GSFont control, second;
    GSFont& font = m_secondFont ? second : control;
    const GSFont& source = m_secondFont ? GSFont::GetSmallFont() : GSFont::GetStandardFont();
    if (!font.IsSame(source))
        font = source;
    return font;
}

// Restores the defaults of a fresh cell, but leaves the title and every picture slot other than
// the normal one as they are.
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
    m_secondFont = m_pictureWithTitle = m_pressedInverted = m_pictureOption20 = m_pictureWithoutOption8 = 0;
    m_drawDelegate = nullptr;
    m_pictures[kPictureNormal].reset();
    SetFlagBit(kFlagDragSource, false);
}

// Clearing m_tracksClicks makes HandleMouse answer 0, so a label leaves the press to others.
void GSButtonCell::MakeLabel()
{
    m_mode = kModePlain;
    m_tracksClicks = 0;
    m_noBezel = 1;
    m_pictureOption20 = 1;
}

void GSButtonCell::MakePushButton(const PIC& picture)
{
    MakePushButton(PictureID(picture));
}

void GSButtonCell::MakePushButton(const GSBitmapID& picture)
{
    SetImage(picture, kPictureNormal);
    SetFlagBit(kFlagHoverTracking, true);
    // The highlight lasts only as long as the press: HandleMouse clears it on the way out.
    m_momentary = 1;
    m_pictureWithoutOption8 = 1;
    m_mode = kModePush;
}

void GSButtonCell::MakeToggleButton(const PIC& onPicture, const PIC& offPicture)
{
    MakeToggleButton(PictureID(onPicture), PictureID(offPicture));
}

void GSButtonCell::MakeToggleButton(const GSBitmapID& onPicture, const GSBitmapID& offPicture)
{
    m_mode = kModeTool;
    SetFlagBit(kFlagHoverTracking, true);
    // Not momentary, so the highlight flipped by a click stays as the toggle's value.
    m_momentary = 0;
    SetImage(offPicture, kPictureNormal);
    SetImage(onPicture, kPictureOn);
    // Keeps the on state from looking like a held button: DrawContent drops its pressed look and
    // Draw adds a toggle bit to the bezel state.
    m_toggledLook = 1;
}

std::int16_t GSButtonCell::DrawsOwnFrame(std::int32_t)
{
    return m_mode == kModePushVariant ? 1 : 0;
}

// Static, because after a destroying action there is no cell left to ask. Read it before another
// button cell sends an action.
bool GSButtonCell::LastActionDestroyedCell()
{
    return g_lastDestroyed;
}

std::int16_t GSButtonCell::SendActionChecked(std::int32_t kind)
{
    GSDeletionGuard guard(*this);
    // Cleared first, so that a result left by an earlier action cannot end this tracking. A
    // handler sets a new one through SetActionResult.
    m_actionResult = 0;
    (void)SendAction(kind);
    g_lastDestroyed = guard.Deleted();
    // m_actionResult went with the cell, so a fixed 1 tells the caller to stop.
    if (g_lastDestroyed)
        return 1;
    return m_actionResult;
}

// Tracks a left press until release and answers 1 when it was taken, 0 when the cell takes no
// clicks or is disabled. An ordinary button sends intermediate actions as its highlight changes
// and a final one on release. A repeating button sends final actions from the press onwards, on a
// timer.
std::int16_t GSButtonCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    if (m_tracksClicks == 0 || GetDisabledState() != 0)
        return 0;
    if (event.kind != kEventLeftPress)
        return GSCell::HandleMouse(frame, event);

    NoteInputEvent(event);
    // Drags are measured against this copy, which stays the same whatever happens to the caller's
    // event during the loop.
    const GSEvent press = event;
    m_doubleClick = press.clickCount == 2 ? 1 : 0;
    m_stopTracking = 0;
    m_actionResult = 0;
    SetMouseDown(1, 0);
    // The state before the press is the one to return to when the pointer leaves, and the one the
    // release is compared with.
    const bool was = IsHighlighted();
    SetHighlighted(was ? 0 : 1, 1);
    UpdateWindowNow();

    // A delay of zero or less turns repeating off. With SetAutoRepeat(400, 50) an action is sent
    // at the press, the next after 400, and the following ones 50 apart.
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
    // A handler that calls SetActionResult(0) leaves r at 0 but sets m_stopTracking, so the loop
    // ends through the normal clean-up below without a final action.
    while (r == 0 && m_stopTracking == 0 && !released && GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftRelease) {
            released = true;
            break;
        }
        // The frame is in window coordinates while events carry screen positions.
        const Point point = ScreenToWindow(e.screen);
        if (repeat) {
            if (e.kind == kEventLeftDrag && m_dragEndsRepeat &&
                IsBeyondDragThreshold(press.screen, e.screen, press.pointerKind)) {
                // Remembered for the owner, who reads and clears it with TakeDragged to learn that
                // the press became a drag.
                m_dragged = 1;
                m_stopTracking = 1;
            } else if (e.kind == kEventLeftDrag) {
                const bool now = IntRectContains(frame, point);
                // Acts only when the edge is crossed. Restarting the timer on every drag event
                // would hold off the repeat for as long as the pointer moves.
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
                // Armed before the action, since the action may delete the cell. From here on the
                // shorter interval replaces the first delay.
                StartTrackingTimer(timer, std::uint32_t(m_repeatInterval));
                r = SendActionChecked(kCellActionFinal);
            }
        } else if (e.kind == kEventLeftDrag) {
            inside = IntRectContains(frame, point);
            SetMouseDown(inside ? 1 : 0, 0);
            // Outside the frame the button shows its old state again. Pressing an off button,
            // dragging out and coming back gives on, off, on, with an intermediate action at each
            // change.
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
    // Releasing outside has put the highlight back to its old state, so the click is cancelled
    // without a final action. A repeating button has already sent its own.
    if (!repeat && m_stopTracking == 0 && final != was)
        (void)SendActionChecked(kCellActionFinal); // the cell may be gone: nothing follows
    return 1;
}

// Called by Draw in kModeCustom. An override paints its bezel and returns the rectangle left for
// the content; this one paints nothing and gives up no space.
GSIntRect GSButtonCell::DrawCustomBezel(GSDrawing*, const GSIntRect& rect, void*)
{
    return rect;
}

void GSButtonCell::DrawContent(GSDrawing* drawing, const GSIntRect& rect, void*)
{
    const bool enabled = IsDrawnDisabled(0) == 0;
    const bool pressedLook = IsHighlighted() && !m_toggledLook;
    // A picture stands in for the title unless m_pictureWithTitle is set, so a title alongside it
    // is then not drawn.
    if (HasImage(kPictureNormal) && (!m_pictureWithTitle || !m_title.HasText())) {
        std::int16_t drawnEnabled = 0;
        const GSBitmapID& picture = SelectImageID(enabled ? 1 : 0, &drawnEnabled);
        std::int32_t options = drawnEnabled ? GSIconRecord::kDrawEnabled : 0;
        if (GetEffectiveDrawState() & 0x04)
            options |= 0x2;
        if (!IsDarkInterface())
            options |= GSIconRecord::kDrawOption;
        if (!m_pictureWithoutOption8)
            options |= GSIconRecord::kDrawColorMode2;
        if (m_pictureOption20)
            options |= 0x20;
        // The occupied rectangle is not needed: nothing is laid out after the picture.
        (void)picture.DrawWithFlags(drawing, rect, pressedLook ? 1 : 0, options);
        return;
    }
    if (!m_title.HasText())
        return;
    GSFont& font = GetTitleFont();
    GSIntRect r = rect;
    // Leaves the width of one space free on both sides: with a space of 4 pixels, a rectangle 80
    // wide starts 4 further right and is 72 wide.
    if (m_alignment != 2) {
        const std::int32_t space = Px(font.MeasureText(GSString(" ")).x);
        r.x += space;
        r.width -= 2 * space;
    }
    std::int16_t drawnEnabled = enabled ? 1 : 0;
    const PIC* picture = nullptr;
    if (m_pictureWithTitle && HasImage(kPictureNormal)) {
        picture = &SelectImage(enabled ? 1 : 0, &drawnEnabled);
        // An empty picture counts as none, so the title is laid out alone.
        if (picture->IsEmpty())
            picture = nullptr;
    }
    (void)DrawCellText(drawing, r, GSColor::Clear, GetUITextColor(nullptr), font, m_alignment, m_title,
                       picture, enabled ? 1 : 0, 0, nullptr);
}

// The half-pixel offsets put the one-pixel outline on pixel centres. At scale 1 in a 20 by 20
// rectangle at the origin, a is 4 and b is 2, giving corners (13.5, 17.5), (17.5, 13.5) and (17.5,
// 17.5).
void GSButtonCell::DrawMenuCorner(GSDrawing* drawing, const GSIntRect& rect)
{
    const float scale = GetUIScaleFactor();
    const std::int32_t a = Px(4.0f * scale), b = Px(2.0f * scale);
    const float x0 = float(rect.x + rect.width - b - a - 1) + 0.5f;
    const float y0 = float(rect.y + rect.height - b - 1) + 0.5f;
    const GSColor& mark = GetUITextColorFor(GetEffectiveDrawState(), nullptr);
    drawing->SetFillColor(mark);
    drawing->SetLineColor(mark);
    drawing->SetSolidLineWidth(1.0f);
    drawing->SetDrawMode(1);
    for (int pass = 0; pass < 2; ++pass) {
        // The path is built anew for each pass: first the fill, then the outline over its edge.
        drawing->ClearPath();
        drawing->MoveTo({x0, y0});
        // A triangle of a few points always has room: a failed segment only leaves it open.
        (void)drawing->LineTo({x0 + float(a), y0 - float(a)});
        (void)drawing->LineTo({x0 + float(a), y0});
        (void)drawing->LineTo({x0, y0});
        if (pass == 0)
            drawing->FillPath(1);
        else
            drawing->StrokePath(1);
    }
}

void GSButtonCell::Draw(GSDrawing* drawing, const GSIntRect& rect, void* context)
{
    if (GetDisabledState() == kInvisible)
        return;
    const bool dim = IsDrawnDisabled(0) != 0;
    const bool mouseDown = (GetFlags() & kFlagMouseDown) != 0;
    // While the mouse is down the low bit is the reverse of the highlight, and so shows the state
    // before the press. A hovered off button being pressed is highlighted and gives 2 + 0x20 =
    // 0x22; a pressed on toggle gives 0x21 without hover.
    std::int32_t state =
        (IsHovered() ? 2 : 0) + (mouseDown ? (IsHighlighted() ? 0x20 : 0x21) : (IsHighlighted() ? 1 : 0));
    GSIntRect content = DrawBezel(drawing, rect, 1);
    if (!m_noBezel) {
        switch (m_mode) {
        case kModeTool:
        case kModeToolAlways: {
            if (m_toggledLook)
                state |= 0x80;
            bool drawBezel = true;
            if (m_mode == kModeTool && HasImage(kPictureNormal)) {
                // A hover picture takes the bezel's place; an on picture shows the on state itself.
                drawBezel = !HasImage(kPictureHover);
                if (HasImage(kPictureOn))
                    state &= ~0x01;
            }
            if (drawBezel) {
                const GSIntRect inner =
                    DrawToolbarButton(drawing, GetWindow(), content, state, 0, dim ? 0 : 1);
                // A negative inset means "use what the bezel left"; zero or more is a fixed margin
                // from the bezel's outer edge.
                content = m_bezelInset < 0 ? inner : InsetIntRectBy(content, m_bezelInset);
            } else {
                content = InsetIntRectBy(content, m_bezelInset < 0 ? 3 : m_bezelInset);
            }
            break;
        }
        case kModePush:
        case kModePushVariant: {
            const std::int32_t pushState = GetDrawState() | (m_defaultButton ? 0x40 : 0);
            content =
                DrawCellButton(drawing, GetWindow(), content, m_mode == kModePushVariant ? 1 : 0, pushState);
            break;
        }
        case kModeCustom:
            content = DrawCustomBezel(drawing, content, context);
            break;
        case kModePlain:
            break;
        // Framed cells, and any mode value without a case of its own, get a frame only when there
        // is something to show. Hover comes before highlight, but counts in kModeFramed alone.
        default: {
            if (!IsEmptyIntRect(content))
                content = InsetIntRectBy(content, 2);
            // The content moves one pixel right and down to look pushed in; a toggle that is on
            // stays in place.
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
    // The mask removes the centring bit, so 0x82 is still an arrow.
    if ((m_indicatorKind & 0x7F) == kIndicatorArrow) {
        GSIntRect arrow = GetPopupPartRect(content);
        if ((m_indicatorKind & kIndicatorCentred) && !HasImage(kPictureNormal) && !m_title.HasText()) {
            if (arrow.width == 0)
                arrow = content;
            else
                arrow = GSIntRect{content.x + (content.width - arrow.width) / 2,
                                  content.y + (content.height - arrow.height) / 2, arrow.width, arrow.height};
        }
        std::int32_t arrowState = GetEffectiveDrawState();
        if (m_mode >= kModeTool)
            arrowState &= ~0x03;
        DrawChevronInRect(drawing, GetWindow(), arrow, arrowState);
        // The content gives up the part the arrow took.
        const GSIntRect part = GetPopupPartRect(content);
        if (part.width > 0) {
            if (GetFlags() & kFlagIndicatorLeading)
                content.x += part.width;
            content.width -= part.width;
        }
    }
    DrawContent(drawing, content, context);
    // Placed in the whole cell rectangle and painted after the content, so the mark stays in the
    // cell's corner whatever the bezel took.
    if ((m_indicatorKind & 0x7F) == kIndicatorCorner)
        DrawMenuCorner(drawing, rect);
    if (m_drawDelegate)
        m_drawDelegate->DrawButtonCell(drawing, this, rect, context);
}

// ---- background cells ------------------------------------------------------------------------------------

void GSBackgroundCell::Draw(GSDrawing* drawing, const GSIntRect& rect, void*)
{
    // A cell without a window is drawn as active.
    const std::int32_t active = (!GetWindow() || GetWindow()->IsActive()) ? 1 : 0;
    switch (m_style & 3) {
    case 1:
        // The variant bit shifts the kind by two: style 5 gives 3 in an active window and 2 in an
        // inactive one, where style 1 gives 1 and 0.
        FillHoverHighlight(drawing, GetWindow(), rect, (m_style & 4) ? active + 2 : active);
        break;
    case 2:
        (void)DrawBackgroundCell(drawing, GetWindow(), rect, GetDrawState());
        break;
    default:
        break;
    }
}

// Takes a left press only when the popup-part flag is set and there is a client; otherwise it
// answers 0. The first drag event counts as a drag, with no threshold, and is passed on itself,
// while a click reports the original press. The client is not owned and must outlive the tracking.
std::int16_t GSBackgroundCell::HandleMouse(const GSIntRect&, const GSEvent& event)
{
    if (!(GetFlags() & kFlagHasPopupPart) || !m_client || event.kind != kEventLeftPress)
        return 0;
    NoteInputEvent(event);
    const GSEvent press = event;
    Client* client = m_client; // the client may delete this cell: only locals after its call
    GSEvent e;
    while (GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftDrag) {
            client->Dragged(this, e);
            return 1;
        }
        if (e.kind == kEventLeftRelease) {
            client->Clicked(this, press);
            return 1;
        }
    }
    return 1;
}
