// The cell base: state, draw state, press tracking, hover and the shared drawing helpers.

#include "ui/cell/GSCell.h"

#include "colour/theme/GSUITheme.h"
#include "fonts/system/GSScreenMetrics.h"
#include "picture/core/PIC.h"
#include "ui/cell/GSCellText.h"
#include "ui/control/GSCompoundString.h"
#include "ui/frame/GSMarks.h"
#include "ui/frame/GSToolbarItems.h"
#include "ui/framework/CWnd.h"
#include "ui/list/GSMatrixInterface.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/window/GSBaseWindow.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>
#include <cmath>

using namespace platform;

// Keeps the state of one control cell in packed flag and option bits and turns it into hit
// testing, toggling, layout and drawing. HandleMouse routes an event to the pop-up part, a double
// click, a drag, a toggle or title editing, and the setters it calls request a redraw through
// SetNeedsDisplay. Drawing reads the same bits back through GetDrawState and
// GetEffectiveDrawState, which pick the theme colours. The cell reaches its surroundings through
// m_window and m_delegate, either of which may be null. A delegate action, menu, drag or editor
// may delete the cell, so code that continues after one checks a GSDeletionGuard before it touches
// a member.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSCell, GSObject)

namespace {

// Rounds to the nearest whole pixel, with an exact half going down: 2.5 becomes floor(2.99) = 2
// and 2.6 becomes floor(3.09) = 3. The layout code shares this rounding, so sizes computed in
// different places agree.
std::int32_t Px(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

} // namespace

// The default frame is empty. GetContentFrame recognises that and hands it back without insetting
// it.
GSIntRect GSCellDelegate::GetCellFrame(GSCell*)
{
    return GSIntRect{};
}

GSCell::GSCell() = default;

GSCell::~GSCell() = default; // GSHasBeenDeleted marks the flag of a caller that waits on this cell

// ---- state ----------------------------------------------------------------------------------------------

std::int32_t GSCell::GetFrameKind() const
{
    // The kind lives in nine bits of m_flags, so bit 0x100 is its sign: stored 0x1FF reads as 511
    // - 512 = -1, and the range is -256 to 255.
    std::int32_t kind = std::int32_t((m_flags & kFrameKindMask) >> kFrameKindShift);
    return (kind & 0x100) ? kind - 0x200 : kind; // 9-bit signed
}

void GSCell::SetFrameKind(std::int32_t kind)
{
    // Masking with 0x1FF keeps a negative or too large kind from spilling into neighbouring flags.
    // A value out of range wraps: 300 is read back as 300 - 512 = -212.
    m_flags = (m_flags & ~std::uint32_t(kFrameKindMask)) | ((std::uint32_t(kind) & 0x1FF) << kFrameKindShift);
}

void GSCell::SetSize(const GSTSize<std::int32_t>& size, std::int16_t notify)
{
    if (size == m_size)
        return;
    // The new size is stored before the action goes out, so a delegate that asks for it in its
    // handler sees the new one. The action is the last step, and no member is read after it.
    m_size = size;
    if (notify)
        (void)SendAction(kCellActionSizeChanged);
}

void GSCell::SetFlag16(std::int16_t on)
{
    SetFlagBit(kFlagPopupBezel, on != 0);
    // Turning the bit on also switches on hover tracking, and the flat option unless one of the
    // two pop-up styles is set. Turning it off leaves those extras as they are, and a style set
    // later does not take the flat option back.
    if (on) {
        m_flags |= kFlagHoverTracking;
        if (!(m_flags & (kFlagPopupStyle16 | kFlagPopupStyle24)))
            m_options |= kOptionFlat;
    }
}

void GSCell::SetDoubleClickOpens(std::int16_t on)
{
    // Opening and editing on a double click exclude each other: turning one on clears the other,
    // while turning one off leaves the other alone. HandleMouse tests the opening flag first.
    SetFlagBit(kFlagDoubleClickOpens, on != 0);
    if (on)
        m_flags &= ~std::uint32_t(kFlagDoubleClickEdits);
}

void GSCell::SetDoubleClickEdits(std::int16_t on)
{
    SetFlagBit(kFlagDoubleClickEdits, on != 0);
    if (on)
        m_flags &= ~std::uint32_t(kFlagDoubleClickOpens);
}

void GSCell::SetHover(std::int16_t on, std::int16_t redraw)
{
    // An unchanged state returns before any redraw, so the stream of move events over a cell does
    // not repaint it each time.
    if (IsHovered() == (on != 0))
        return;
    SetFlagBit(kFlagHover, on != 0);
    if (redraw)
        SetNeedsDisplay(nullptr);
}

void GSCell::SetMouseDown(std::int16_t on, std::int16_t redraw)
{
    if (((m_flags & kFlagMouseDown) != 0) == (on != 0))
        return;
    SetFlagBit(kFlagMouseDown, on != 0);
    if (redraw)
        SetNeedsDisplay(nullptr);
}

std::int16_t GSCell::DrawsOwnFrame(std::int32_t)
{
    // Kinds 6 and 9, with or without the 0x40 bit, answer 0 even for a cell with a pop-up bezel,
    // so this test must come first. A part of 0x46, for example, loses 0x40 and compares as 6.
    std::int32_t part = SplitFrameKind(GetFrameKind(), nullptr);
    if ((part & ~0x40) == 6 || (part & ~0x40) == 9)
        return 0;
    if (m_flags & kFlagPopupBezel)
        return (m_flags & kFlagPopupStyle16) ? 0 : 1;
    return (part & (0x20 | 0x40 | 0x80)) ? 1 : 0;
}

void GSCell::SetDisabledState(std::int32_t state, std::int16_t redraw)
{
    if (state == m_disabledState)
        return;
    m_disabledState = state;
    // A real change of state drops the hover, since HandleMouse updates hover for enabled cells
    // alone and a disabled cell would otherwise stay lit. CopyStateTo depends on this and restores
    // hover afterwards.
    m_flags &= ~std::uint32_t(kFlagHover);
    if (redraw)
        SetNeedsDisplay(nullptr);
}

void GSCell::SetHighlighted(std::int16_t on, std::int16_t redraw)
{
    if (IsHighlighted() == (on != 0))
        return;
    if (on) {
        m_flags |= kFlagHighlighted;
        if (redraw)
            SetNeedsDisplay(nullptr);
    } else {
        // The delegate is asked for the cell's frame while the flag is still set. If its answer
        // depends on the highlight, clearing the flag first would invalidate the wrong area.
        if (redraw)
            SetNeedsDisplay(nullptr); // the old area first
        m_flags &= ~std::uint32_t(kFlagHighlighted);
    }
}

void GSCell::SetMixed(std::int16_t on, std::int16_t redraw)
{
    // Compares with what IsMixed reports, which takes both option bits into account, and not with
    // the raw mixed bit.
    if ((IsMixed() != 0) == (on != 0))
        return;
    SetOptionBit(kOptionMixed, on != 0);
    if (redraw)
        SetNeedsDisplay(nullptr);
}

std::int16_t GSCell::IsMixed() const
{
    // Both bits are needed: a cell without kOptionMayBeMixed reads as unmixed even while its mixed
    // bit is set.
    return (m_options & kOptionMayBeMixed) && (m_options & kOptionMixed) ? 1 : 0;
}

std::int16_t GSCell::IsDrawnDisabled(std::int32_t dimOverride) const
{
    // A disabled cell answers with its state number, so callers should test for nonzero and not
    // for 1.
    if (m_disabledState != 0)
        return std::int16_t(m_disabledState);
    std::int32_t dim = std::int32_t(m_options & kOptionDimMask);
    // The dim setting is a signed three-bit field: 7 reads as -1, which matches neither 1 nor 2
    // and so means no dimming. Settings 1 and 2 draw the cell disabled while its window is
    // inactive. A nonzero dimOverride replaces the stored setting, and a cell without a window is
    // not dimmed.
    if (dim & 4)
        dim -= 8; // 3-bit signed
    if (dimOverride != 0)
        dim = dimOverride;
    if ((dim == 1 || dim == 2) && m_window && !m_window->IsActive())
        return 1;
    return 0;
}

std::int32_t GSCell::GetDrawState() const
{
    // The bits are highlighted 0x01, hovered 0x02, window active 0x04, enabled 0x08, not drawn
    // disabled 0x10 and mouse down 0x20. A plain enabled cell in an active window gives 0x1C. With
    // dim setting 1 in an inactive window the same cell gives 0x08: still enabled, but drawn as
    // disabled. A cell without a window counts as active.
    std::int32_t state = 0;
    if (IsHighlighted())
        state |= 0x01;
    if (IsHovered())
        state |= 0x02;
    if (!m_window || m_window->IsActive())
        state |= 0x04;
    if (m_disabledState == 0)
        state |= 0x08;
    if (IsDrawnDisabled(0) == 0)
        state |= 0x10;
    if (m_flags & kFlagMouseDown)
        state |= 0x20;
    return state;
}

std::int32_t GSCell::GetEffectiveDrawState() const
{
    // -1 means that no state is forced. A forced state still cannot make a disabled cell look
    // enabled: 0x1D forced on a disabled cell becomes 0x05, and on a cell that is merely dimmed it
    // becomes 0x0D.
    if (m_forcedDrawState == -1)
        return GetDrawState();
    std::int32_t state = m_forcedDrawState;
    if (m_disabledState != 0)
        state &= ~0x18;
    else if (IsDrawnDisabled(0))
        state &= ~0x10;
    return state;
}

// ---- actions and redrawing -----------------------------------------------------------------------------

std::int32_t GSCell::SendAction(std::int32_t kind)
{
    // Without a delegate the answer is 0, which a caller cannot tell from a delegate that answered
    // 0.
    return m_delegate ? m_delegate->CellAction(kind, this) : 0;
}

bool GSCell::SendActionSurviving(std::int32_t kind, std::int32_t* answer)
{
    // The delegate may delete this cell while it handles the action. A false return means exactly
    // that: the caller must leave without touching a member, and *answer has not been written.
    GSDeletionGuard guard(*this);
    const std::int32_t result = SendAction(kind);
    if (guard.Deleted())
        return false;
    if (answer)
        *answer = result;
    return true;
}

void GSCell::SetNeedsDisplay(const GSIntRect* rect)
{
    // A cell without a window cannot invalidate anything itself, so it passes the request to the
    // delegate as an action and the rectangle is lost. With a window the choice is the given
    // rectangle, then the delegate's frame for the cell, and then null when there is neither.
    if (!m_window) {
        (void)SendAction(kCellActionRedraw);
        return;
    }
    if (rect) {
        m_window->Invalidate(rect, false);
        return;
    }
    if (m_delegate) {
        const GSIntRect frame = m_delegate->GetCellFrame(this);
        m_window->Invalidate(&frame, false);
        return;
    }
    m_window->Invalidate(nullptr, false);
}

void GSCell::UpdateWindowNow()
{
    if (m_window)
        m_window->UpdateWindowAndChildren();
}

GSIntRect GSCell::GetFrame()
{
    return m_delegate ? m_delegate->GetCellFrame(this) : GSIntRect{};
}

GSIntRect GSCell::GetContentFrame()
{
    GSIntRect frame = GetFrame();
    // Both sides must be zero for the frame to count as missing. It is then returned untouched,
    // since insetting it would give a rectangle without meaning.
    if (frame.width == 0 && frame.height == 0)
        return frame;
    return InsetRectByFrame(frame, GetFrameKind(), false);
}

Point GSCell::ScreenToWindow(Point screen) const
{
    // Without a window or a native handle the point comes back unchanged, so screen and window
    // coordinates are then taken as the same.
    WindowHandle h = m_window ? m_window->GetNativeHandle() : kNoWindow;
    return h ? platform::ScreenToClient(h, screen) : screen;
}

Point GSCell::WindowToScreen(Point point) const
{
    WindowHandle h = m_window ? m_window->GetNativeHandle() : kNoWindow;
    return h ? platform::ClientToScreen(h, point) : point;
}

void GSCell::CopyCellSettings(std::int16_t withHost, GSCell& target) const
{
    target.SetFrameKind(GetFrameKind());
    target.SetFlag16((m_flags & kFlagPopupBezel) ? 1 : 0);
    target.SetDoubleClickOpens((m_flags & kFlagDoubleClickOpens) ? 1 : 0);
    // This loop must follow SetFlag16, which switches hover tracking on as a side effect. Writing
    // the source's own bits afterwards puts the right value back, for instance when the source has
    // the bezel but no hover tracking.
    for (std::uint32_t bit : {kFlagDragSource, kFlagPopupStyle24, kFlagActOnPress, kFlagHasPopupPart,
                              kFlagIndicator26, kFlagHoverTracking})
        target.SetFlagBit(bit, (m_flags & bit) != 0);
    // Three option bits are taken over and the target keeps the rest: target 0x0403 with source
    // 0x1801 gives 0x0003 | 0x1800 = 0x1803.
    target.m_options = (target.m_options & ~0x1C00u) | (m_options & 0x1C00u);
    if (withHost)
        target.SetHost(m_window, m_delegate);
}

namespace {

GSMatrixInterface* HostMatrix(GSBaseWindow* window)
{
    // The static cast relies on the window answering this interface name with a GSMatrixInterface
    // pointer. Null means there is no window or it is not a matrix, and the index, column and row
    // getters then answer 0.
    return window ? static_cast<GSMatrixInterface*>(window->QueryInterface(kMatrixInterfaceName)) : nullptr;
}

} // namespace

namespace {

// One editor serves every cell. It is held as a plain pointer and not deleted here, so whoever
// registers it must keep it alive or reset it to null. While it is null, EditTextInPlace refuses
// to edit.
GSCellTextEditor* g_cellTextEditor = nullptr;
// The window cursor shape saved while the pointer is over an editable title (-1: none saved).
std::int16_t g_savedTitleCursor = -1;

} // namespace

void SetCellTextEditor(GSCellTextEditor* editor)
{
    g_cellTextEditor = editor;
}

GSCellTextEditor* GetCellTextEditor()
{
    return g_cellTextEditor;
}

std::int16_t GSCell::ShouldEditTitle(const GSEvent& event, const GSIntRect& rect, std::int16_t immediate)
{
    // A key press depends on the key alone. A mouse press must be a single click inside the title,
    // on a cell that is already highlighted or whose delegate allows editing, so the click that
    // first selects a cell does not open the editor.
    if (event.kind == kEventKeyDown)
        return IsRenameKey(event.keyCode) ? 1 : 0;
    if (event.kind != kEventLeftPress || event.clickCount != 1)
        return 0;
    if (!IsHighlighted() && !(m_delegate && m_delegate->AllowsTitleEditing(this)))
        return 0;
    if (!IntRectContains(rect, ScreenToWindow(event.screen)))
        return 0;
    // The tests that wait on further input come last, after the cheap ones have ruled out most
    // presses. The press must not become a drag, and unless immediate is set no second click may
    // follow, so a double click does not start an edit.
    if (PressTurnsIntoDrag(event))
        return 0;
    if (immediate)
        return 1;
    return WaitForSecondClick(event) ? 0 : 1;
}

std::int16_t GSCell::EditTextInPlace(const GSIntRect& rect, std::int16_t select, GSRange selection,
                                     const GSFont& font, std::int32_t options, std::int32_t field,
                                     GSString& text, std::int32_t* end)
{
    // Set before anything can fail, so each early return reports 1, the code that is treated below
    // as an edit without a result.
    if (end)
        *end = 1;
    GSBaseWindow* host = m_window;
    if (!host || !host->QueryInterface("GSUserWindowInterface") || !g_cellTextEditor)
        return 0;
    CWnd* native = host->GetNativeWindow();
    // The focus is noted before the editor runs, so that it is given back only to a window that
    // had it.
    const bool hadFocus = native && native->GetSafeHwnd() != platform::kNoWindow &&
                          platform::GetFocus() == native->GetSafeHwnd();
    const Point origin = WindowToScreen({rect.x, rect.y});
    const GSIntRect screenRect{origin.x, origin.y, rect.width, rect.height};
    // The editor works on a copy, so the caller's text stays untouched unless the edit is accepted
    // and the bytes really differ.
    GSString edited = text;
    std::int32_t result = 1;
    {
        GSDeletionGuard guard(*this);
        result = g_cellTextEditor->Run(host, screenRect, select, selection, font, options, field, edited);
        if (guard.Deleted())
            return 0; // end stays 1; the cell is gone
    }
    if (end)
        *end = result;
    // The handle is read again because the native window may have been destroyed while the editor
    // ran.
    if (hadFocus && native->GetSafeHwnd() != platform::kNoWindow)
        (void)native->SetFocus(); // the focus it had before the edit panel took it
    // End code 1, or text that is byte for byte the same, counts as no change. The caller then
    // gets 0 and does not set the title again.
    if (result == 1 || edited.ByteView() == text.ByteView())
        return 0;
    text = edited;
    return 1;
}

void GSCell::ShowTitleEditCursor(bool over)
{
    GSWindow* window = dynamic_cast<GSWindow*>(m_window);
    if (!window)
        return;
    if (over) {
        // The shape is saved on entry alone. Later moves inside the title find a saved value and
        // skip this; otherwise the edit cursor would overwrite the shape to be restored on
        // leaving.
        if (g_savedTitleCursor == -1)
            g_savedTitleCursor = window->GetCursorShape();
        window->SetCursorShape(1, true);
    } else if (g_savedTitleCursor != -1) {
        window->SetCursorShape(g_savedTitleCursor, true);
        g_savedTitleCursor = -1;
    }
}

std::int16_t GSCell::EditTitle(const GSIntRect& rect, GSString& text)
{
    if (!m_window)
        return 0;
    std::int32_t end = 1;
    // The result is 1 whenever there is a window, even if the edit was cancelled, because the
    // event has been used up. The guard keeps SetTitle from running on a deleted cell, and a
    // caller should not touch the cell afterwards without a guard of its own.
    GSDeletionGuard guard(*this);
    if (EditTextInPlace(rect, 1, GSRange(0, text.Length()), GetUIFont(0), 0, 0, text, &end) != 0 &&
        !guard.Deleted())
        SetTitle(text);
    return 1;
}

std::int32_t GSCell::GetIndex() const
{
    const GSMatrixInterface* matrix = HostMatrix(m_window);
    return matrix ? matrix->IndexOfCell(this) : 0;
}

std::int32_t GSCell::GetColumn() const
{
    const GSMatrixInterface* matrix = HostMatrix(m_window);
    if (!matrix)
        return 0;
    // Cells are numbered row by row: with 3 columns, index 7 is column 7 % 3 = 1 and GetRow gives
    // 7 / 3 = 2. A cell the matrix does not know, or a grid without columns, gives column 0, which
    // avoids a division by zero.
    const std::int32_t index = matrix->IndexOfCell(this);
    const std::int32_t columns = matrix->GetColumnCount();
    return index >= 0 && columns > 0 ? index % columns : 0;
}

std::int32_t GSCell::GetRow() const
{
    const GSMatrixInterface* matrix = HostMatrix(m_window);
    if (!matrix)
        return 0;
    const std::int32_t index = matrix->IndexOfCell(this);
    if (index < 0)
        return 0;
    const std::int32_t columns = matrix->GetColumnCount();
    return columns > 0 ? index / columns : index; // a grid without columns is one column
}

GSString GSCell::GetHelpText() const
{
    // A nonzero help string number takes precedence; otherwise the title doubles as the help text.
    if (m_helpString != 0)
        return GetUIStringTitle(GSString(m_helpString));
    return GetTitle();
}

GSCell* GSCell::CopyCell() const
{
    // Creating through the runtime class gives the copy the actual derived class of this cell. The
    // caller owns the result and must expect null when the class cannot be created or the object
    // is not a cell.
    GSObject* object = GetRuntimeClass()->CreateObject();
    GSCell* copy = dynamic_cast<GSCell*>(object);
    if (!copy) {
        delete object;
        return nullptr;
    }
    // Passing 0 leaves the host out: the copy has no window or delegate from this cell, and its
    // title and state are not copied by this call either.
    CopyCellSettings(0, *copy);
    return copy;
}

void GSCell::UpdateHoverFromCursor(std::int16_t redraw)
{
    const GSIntRect frame = GetFrame();
    SetHover(IntRectContains(frame, ScreenToWindow(GetCursorPosition())) ? 1 : 0, redraw);
}

void GSCell::CopyStateTo(GSCell& target) const
{
    // The disabled state goes first because changing it clears the target's hover flag. Set in the
    // other order, a copied hover would be lost. Nothing is redrawn here, so the caller must do
    // that if the target is visible.
    target.SetDisabledState(m_disabledState, 0);
    target.SetHighlighted(IsHighlighted() ? 1 : 0, 0);
    target.SetFlagBit(kFlagHover, IsHovered());
    target.SetFlagBit(kFlagMouseDown, (m_flags & kFlagMouseDown) != 0);
}

// ---- input ------------------------------------------------------------------------------------------------

void GSCell::OpenMenu(const GSIntRect& frame)
{
    // The menu is anchored at the frame's bottom left corner, converted to screen coordinates.
    ShowMenu(frame, WindowToScreen(Point{frame.x, frame.y + frame.height}));
}

std::int16_t GSCell::TrackToggle(const GSIntRect& frame, const GSEvent& event)
{
    // The value flips at once on the press, and `was` stays the reference for the whole drag. The
    // return is 0 when an action deleted the cell and 1 otherwise, even if the value ended where
    // it began.
    const bool was = IsHighlighted();
    SetHighlighted(was ? 0 : 1, 1);
    // In this mode the final action goes out on the press, and the rest of the press is swallowed
    // so that its moves and release do not reach other code.
    if (m_options & kOptionActAtOnce) {
        if (!SendActionSurviving(kCellActionFinal))
            return 0;
        SwallowUntilRelease();
        return 1;
    }
    bool dragging = false;
    GSEvent e;
    while (IsLeftButtonDown() && GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftRelease)
            break;
        if (e.kind != kEventLeftDrag)
            continue;
        if (!dragging) {
            // Small movements while the button is down do not count as a drag. The first move
            // beyond the threshold sends an intermediate action for the value the press has
            // already set.
            if (!IsBeyondDragThreshold(event.screen, e.screen, event.pointerKind))
                continue;
            dragging = true;
            if (!SendActionSurviving(kCellActionIntermediate))
                return 0;
            UpdateWindowNow();
        }
        // Inside the frame the cell shows the flipped value and outside it the original one, so
        // moving out and back in switches it each time. An intermediate action goes out on each
        // change.
        const bool state = IntRectContains(frame, ScreenToWindow(e.screen)) ? !was : was;
        if (state != IsHighlighted()) {
            SetHighlighted(state ? 1 : 0, 1);
            UpdateWindowNow();
            if (!SendActionSurviving(kCellActionIntermediate))
                return 0;
        }
    }
    // The final action is sent only if the value really changed. Press an unlit cell, drag out and
    // release: it lights, goes dark again, equals `was`, and no final action follows.
    if (IsHighlighted() != was && !SendActionSurviving(kCellActionFinal))
        return 0;
    return 1;
}

std::int16_t GSCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    // An invisible cell takes no input. A disabled one leaves out its pop-up part, hover and double
    // clicks, and a click or the space key does not change its value (a disabled control refuses
    // clicks), but it can still be dragged from and have its title edited.
    if (m_disabledState == kInvisible)
        return 0;
    const bool enabled = m_disabledState == kEnabled;
    std::int16_t handled = 0;
    const Point point = ScreenToWindow(event.screen);
    // Remembers that the press should open the menu, but leaves this until dragging, toggling and
    // title editing have had their turn in the branches below.
    bool actOnPress = false;

    if (enabled) {
        if (m_flags & kFlagPopupBezel) {
            // The hot area is the whole inside of the frame, or just the arrow part when the cell
            // has one. A press there opens the menu directly, ahead of dragging or editing.
            GSIntRect r = InsetRectByFrame(frame, GetFrameKind(), false);
            actOnPress = (m_flags & kFlagActOnPress) && !(m_flags & kFlagToggle);
            if (m_flags & kFlagHasPopupPart)
                r = GetPopupPartRect(r);
            if (event.kind == kEventLeftPress) {
                // The arrow part comes back with no width when it does not fit. The whole cell
                // then takes over its job, so the menu stays within reach.
                if (r.width <= 0) {
                    actOnPress = true;
                } else if (IntRectContains(r, point)) {
                    handled = 1;
                    // A press that arrives while the menu is already open is taken but does not
                    // open a second one.
                    if (!(m_flags & kFlagBusy)) {
                        m_flags |= kFlagBusy;
                        SetNeedsDisplay(&frame);
                        // The busy look is painted before the menu takes over; otherwise it would
                        // have to wait until the menu closes.
                        UpdateWindowNow();
                        GSDeletionGuard guard(*this);
                        OpenMenu(frame);
                        if (guard.Deleted())
                            return 1;
                        // Cleared only after the guard has shown that the cell still exists. The
                        // over-indicator flag goes too, as the pointer may have moved while the
                        // menu was open, and the next move event sets it afresh.
                        m_flags &= ~std::uint32_t(kFlagBusy | kFlagOverIndicator);
                        SetNeedsDisplay(&frame);
                    }
                }
            } else if (event.kind == kEventMove && (m_flags & (kFlagPopupStyle16 | kFlagPopupStyle24))) {
                const bool over = IntRectContains(r, point);
                // Only entering or leaving the part causes a redraw, and only of the part itself.
                if (over != ((m_flags & kFlagOverIndicator) != 0)) {
                    SetFlagBit(kFlagOverIndicator, over);
                    SetNeedsDisplay(&r);
                }
            }
        }
        if ((m_flags & kFlagHoverTracking) && event.kind == kEventMove)
            SetHover(IntRectContains(frame, point) ? 1 : 0, 1);
        if (handled)
            return 1;

        if (event.kind == kEventLeftPress && event.clickCount > 1) {
            if ((m_flags & kFlagDoubleClickOpens) && (m_flags & kFlagHasPopupPart)) {
                GSDeletionGuard guard(*this);
                std::int16_t result = HandleDoubleClick();
                // A result of 0 lets the press go on to the branches below. If the handler deleted
                // the cell, 1 is returned so that no member is read any more.
                if (guard.Deleted() || result != 0)
                    return guard.Deleted() ? 1 : result;
            } else if (m_flags & kFlagDoubleClickEdits) {
                (void)BeginEditingAt(frame, point);
                return 1;
            }
        }
    }

    // A disabled cell gets in here as well, since dragging from it is allowed; toggling further
    // down tests `enabled` again. Later clicks of a multiple click skip the branch.
    if ((m_flags & kFlagDragSource) && event.kind == kEventLeftPress && event.clickCount == 1) {
        NoteInputEvent(event);
        bool dragTried = false;
        GSEvent e;
        // Waiting for each next event: the loop never spins while nothing comes.
        while (GetNextInputEvent(e, true)) {
            // A press gets one attempt at a drag. If StartDrag declines, the loop keeps reading
            // events until the button is up, and the press then counts as a click.
            if (e.kind == kEventLeftDrag && !dragTried &&
                IsBeyondDragThreshold(event.screen, e.screen, event.pointerKind)) {
                dragTried = true;
                std::int16_t result = 0;
                GSDeletionGuard guard(*this);
                handled = StartDrag(frame, e, &result);
                if (guard.Deleted() || handled)
                    return 1;
            }
            if (e.kind == kEventLeftRelease) {
                if (handled)
                    return 1;
                break;
            }
            // Ends the wait when the button is already up although no release event has reached
            // this loop.
            if (!IsLeftButtonDown())
                break;
        }
        // A drag source toggles after the button is up and not on the press, so that dragging from
        // it leaves its value unchanged.
        if ((m_flags & kFlagToggle) && enabled) {
            SetHighlighted(IsHighlighted() ? 0 : 1, 1);
            if (!SendActionSurviving(kCellActionFinal))
                return 1;
            handled = 1;
        }
        if (actOnPress) {
            // If a second click follows, the menu stays shut, because the double click has a
            // meaning of its own on this cell.
            if ((m_flags & kFlagDoubleClickOpens) && WaitForSecondClick(event))
                return 1;
            OpenMenu(frame);
            return 1;
        }
        return handled;
    }

    if ((m_flags & kFlagToggle) && enabled && event.kind == kEventLeftPress) {
        NoteInputEvent(event);
        if (IsLeftButtonDown()) {
            handled = TrackToggle(frame, event);
            if (handled == 0)
                return 1; // the cell went with its action
        }
        if (actOnPress) {
            OpenMenu(frame);
            return 1;
        }
        return handled;
    }

    // Titles edited in place where the host lays them out for it.
    const std::int32_t titleKind = m_delegate ? m_delegate->GetTitleLayoutKind() : -1;
    if ((m_options & kOptionEditTitle) && (titleKind == 2 || titleKind == 4)) {
        // The title area is computed with the same GetTitleRect that DrawInLayout uses, so the
        // clickable area matches the drawn text.
        const GSIntRect r = GetTitleRect(titleKind, frame);
        if (event.kind == kEventMove && IsHighlighted() && m_window)
            ShowTitleEditCursor(IntRectContains(r, point));
        if (m_window && ShouldEditTitle(event, r, 0)) {
            GSString title = GetTitle();
            (void)EditTitle(r, title);
            return 1;
        }
        if (actOnPress) {
            OpenMenu(frame);
            return 1;
        }
    }

    if (event.kind == kEventLeftPress && actOnPress) {
        OpenMenu(frame);
        return 1;
    }

    if (enabled && event.kind == kEventKeyDown && (m_flags & kFlagToggle) &&
        (m_flags & kFlagKeyboardOperable) && event.keyCode == 32) {
        // The space key toggles in one step and sends the final action without intermediate ones.
        // The cell may be gone after that, so nothing follows but the return.
        SetHighlighted(IsHighlighted() ? 0 : 1, 1);
        (void)SendActionSurviving(kCellActionFinal);
        return 1;
    }
    return handled;
}

// ---- geometry ------------------------------------------------------------------------------------------

std::int32_t GSCell::GetBezelStyle() const
{
    // The base is 16, 24 or 8, plus 2 for a leading indicator and 1 for kFlagIndicator26. Style 16
    // with both gives 19. When both style flags are set, 16 wins.
    std::int32_t style = (m_flags & kFlagPopupStyle16) ? 16 : (m_flags & kFlagPopupStyle24) ? 24 : 8;
    if (m_flags & kFlagIndicatorLeading)
        style += 2;
    if (m_flags & kFlagIndicator26)
        style += 1;
    return style;
}

GSIntRect GSCell::GetPopupPartRect(const GSIntRect& frame) const
{
    const GSIntRect part = GetPopupArrowRect(frame, GetBezelStyle());
    // An arrow that does not fit becomes a part of zero width at the right edge. HandleMouse,
    // GetPopupContentRect and DrawPopupBezel each test for that width, so keep it at zero.
    if (!PopupArrowFits(GSTSize<std::int32_t>{frame.width, frame.height}, part.width, 1))
        return GSIntRect{frame.x + frame.width, frame.y, 0, frame.height}; // no room: an empty part
    return part;
}

GSIntRect GSCell::GetPopupContentRect(const GSIntRect& rect) const
{
    if (!(m_flags & kFlagPopupBezel) || m_disabledState == 2)
        return rect;
    const GSIntRect part = GetPopupPartRect(rect);
    if (part.width <= 0)
        return rect;
    // The part is cut off the side where the indicator stands. With x 10, width 100 and a part 16
    // wide, the content is 84 wide and starts at 26 for a leading indicator, otherwise at 10.
    GSIntRect r = rect;
    r.width -= part.width;
    if (m_flags & kFlagIndicatorLeading)
        r.x += part.width;
    return r;
}

GSIntRect GSCell::GetContentRect(const GSIntRect& frame)
{
    // With style 16 the arrow stands outside the frame, so it is taken off before the frame inset;
    // otherwise it lies inside and is taken off after. DrawBezel follows the same order, and the
    // two must change together.
    if (m_flags & kFlagPopupStyle16)
        return InsetRectByFrame(GetPopupContentRect(frame), GetFrameKind(), false);
    return GetPopupContentRect(InsetRectByFrame(frame, GetFrameKind(), false));
}

GSIntRect GSCell::FitRectToAspect(std::int16_t centre, float aspect, const GSIntRect& rect)
{
    GSIntRect r = rect;
    // Written this way round, the test also turns away a NaN aspect, and it prevents the division
    // by zero below.
    if (!(aspect > 0.0f))
        return r;
    // The aspect is width over height. A 100 x 100 rectangle with aspect 2 becomes 100 x 50, moved
    // down by 25 when centred. A 100 x 40 one would need a height of 50, so its width shrinks to
    // 80 instead, moved right by 20 / 2 = 10.
    const std::int32_t h = Px(float(r.width) / aspect);
    if (r.height >= h) {
        if (centre)
            r.y += (r.height - h) / 2;
        r.height = h;
    } else {
        const std::int32_t w = Px(float(r.height) * aspect);
        if (centre)
            r.x += (r.width - w) / 2;
        r.width = w;
    }
    return r;
}

// ---- drawing --------------------------------------------------------------------------------------------

GSColor GSCell::GetBackgroundColor() const
{
    const std::int32_t state = GetEffectiveDrawState();
    if (!(m_options & kOptionFlat))
        return GSColor(GetUIColor(state, nullptr));
    // A flat cell starts from the colour without highlight or hover and mixes in some text colour:
    // weight 0.25 when highlighted, 0.125 when hovered and 0.375 for both.
    GSColor color(GetUIColor(state & ~3, nullptr));
    const float weights[4] = {0.0f, 0.25f, 0.125f, 0.375f};
    const float w = weights[state & 3];
    if (w > 0.0f)
        color = color.MixedCopy(GSColor(GetUITextColorFor(state & ~3, nullptr)), w);
    return color;
}

GSColor GSCell::GetTextColor() const
{
    std::int32_t state = GetEffectiveDrawState();
    // Flat cells keep their ordinary text colour, in step with GetBackgroundColor, which tints
    // them lightly instead of using the theme's selected colour.
    if (m_options & kOptionFlat)
        state &= ~3;
    return GSColor(GetUITextColorFor(state, nullptr));
}

GSIntRect GSCell::DrawBezel(GSDrawing* drawing, const GSIntRect& rect, std::int16_t noFill)
{
    // A separate arrow button (bit 18) stands beside the frame; otherwise the arrow part lies
    // inside the frame's content. Either way the content handed back leaves the part out, as
    // GetContentRect does.
    const bool separateArrow = (m_flags & kFlagPopupStyle16) != 0;
    const GSIntRect frameRect = separateArrow ? DrawPopupBezel(drawing, rect) : rect;
    std::int32_t kind = GetFrameKind();
    // A pop-up bezel always needs a frame, so a kind with none of these three bits gets 0x40 for
    // this drawing. The stored kind stays as it was.
    if ((m_flags & kFlagPopupBezel) && !(SplitFrameKind(kind, nullptr) & (0x20 | 0x40 | 0x80)))
        kind += 0x40;
    const std::int32_t state = (IsHighlighted() ? 1 : 0) + (IsHovered() ? 2 : 0);
    GSIntRect content =
        DrawControlFrame(drawing, m_window, kind, frameRect, 0, state, IsDrawnDisabled(0) ? 0 : 1);
    // The fill comes before an arrow part that lies inside the content; the other way round it
    // would paint over the arrow.
    if (!noFill && drawing && (m_options & kOptionFillWhenHovered) && (IsHovered() || IsHighlighted())) {
        drawing->SetFillColor(GetBackgroundColor());
        drawing->FillIntRect(content);
    }
    if (!separateArrow)
        content = DrawPopupBezel(drawing, content);
    return content;
}

GSIntRect GSCell::DrawPopupBezel(GSDrawing* drawing, const GSIntRect& rect)
{
    if (!(m_flags & kFlagPopupBezel) || m_disabledState == 2)
        return rect;
    const GSIntRect part = GetPopupPartRect(rect);
    if (part.width <= 0)
        return rect;
    const bool enabled = m_disabledState == 0;
    const std::int32_t style = GetBezelStyle();
    // These bits differ from those of GetDrawState: 1 pressed, 2 hovered, 4 not dimmed, 8 enabled.
    // A hovered, enabled, undimmed cell of style 8 that is not flat gives 8 + 2 + 4 = 14. Styles
    // 18 and 19 follow the pointer over the arrow and the open menu instead of the whole cell's
    // state.
    std::int32_t state = enabled ? 8 : 0;
    if (style == 18 || style == 19) {
        state += ((m_flags & kFlagOverIndicator) ? 2 : 0) + ((m_flags & kFlagBusy) ? 1 : 0);
    } else if (!(m_options & kOptionFlat)) {
        state += (IsHighlighted() ? 1 : 0) + (IsHovered() ? 2 : 0);
    }
    if (enabled && IsDrawnDisabled(0) == 0)
        state += 4;
    // A null drawing skips the painting, and the content rectangle is still returned.
    if (drawing)
        (void)DrawPopupArrowPart(drawing, m_window, rect, style,
                                 state); // the part drawn is the one computed above
    return GetPopupContentRect(rect);
}

// ---- drag and drop ----------------------------------------------------------------------------------------

std::int16_t GSCell::HandleDragEvent(const GSIntRect& frame, std::int32_t phase, Point point, void* data,
                                     std::int32_t* effect)
{
    // DragOver is called in every phase, including phase 1, and its answer is what the caller
    // gets. Hover serves as the drop mark: an accepted phase 0 sets it and phase 1 clears it
    // before DragLeave runs.
    const std::int16_t result = DragOver(frame, phase, point, data, effect);
    if (phase == 0) {
        if (result && !IsHovered()) {
            SetFlagBit(kFlagHover, true);
            SetNeedsDisplay(nullptr);
        }
    } else if (phase == 1) {
        if (IsHovered()) {
            SetFlagBit(kFlagHover, false);
            SetNeedsDisplay(nullptr);
        }
        (void)DragLeave(frame, point, data);
    }
    return result;
}

// ---- measures ---------------------------------------------------------------------------------------------

GSFont GSCell::GetUIFont(std::int16_t control)
{
    return control ? GSFont::GetStandardFont() : GSFont::GetSmallFont();
}

std::int32_t GSCell::GetUIFontLineHeight()
{
    GSFont font = GSFont::GetSmallFont();
    return std::int32_t(font.GetLineHeight());
}

std::int32_t GSCell::GetScaledMargin(std::int16_t scaled)
{
    // At a scale of 1.5 the margin is 7.5, which Px rounds down to 7.
    return scaled ? Px(5.0f * GetUIScaleFactor()) : 5;
}

std::int32_t GSCell::GetFrameThickness(const GSIntRect& rect)
{
    return rect.width < 14 || rect.height < 14 ? 1 : 2;
}

std::int32_t GSCell::ScaleByUI(float n)
{
    return Px(GetUIScaleFactor() * n);
}

std::int32_t GSCell::GetScaledOne(std::int16_t scaled)
{
    return scaled ? Px(GetUIScaleFactor()) : 1;
}

std::int32_t GSCell::GetLayoutMargin(std::int32_t layoutKind)
{
    // Beside layouts (2 and 4) use 1, the tile layouts 16 and 32 use 5, and other kinds have no
    // margin. GetTitleRect repeats the values for 2, 4 and 16, so change both together or title
    // and picture drift apart.
    if (layoutKind == 2 || layoutKind == 4)
        return 1;
    if (layoutKind == 16 || layoutKind == 32)
        return 5;
    return 0;
}

GSColor GSCell::GetTitleColor() const
{
    std::int32_t state = GetEffectiveDrawState();
    if (m_options & kOptionFlat)
        state &= ~3;
    return GSColor(GetUIDimmedTextColor(state, nullptr));
}

void GSCell::SetWindowCursor(SystemCursor shape)
{
    if (m_window && m_window->GetNativeHandle())
        (void)SetCursor(GetSystemCursor(shape));
}

std::int32_t GSCell::GetScaledLineHeight(GSFont& font, float n)
{
    // Only n is scaled by the UI factor; the font's own height is multiplied by the line spacing.
    // The sum is rounded once, so rounding errors do not add up.
    return Px(GetUIScaleFactor() * n + font.GetLineHeight() * GetLineSpacingFactor());
}

GSColor GSCell::GetSelectionColor() const
{
    // Only the window's activity varies the colour. The actual draw state is read and not the
    // effective one, so a forced state has no influence, and a disabled cell gets the same colour
    // as an enabled one.
    const std::int32_t active = (GetDrawState() & 0x04) ? kUIStateActive : 0;
    return GSColor(
        GetUIColor(kUIStateHighlighted | active | kUIStateEnabled | kUIStateEnabledActive, nullptr));
}

// ---- picture and title layout -----------------------------------------------------------------------------

GSIntRect GSCell::GetPictureRect(std::int32_t layoutKind, const GSIntRect& rect) const
{
    GSIntRect r = rect;
    const std::int32_t margin = GetLayoutMargin(layoutKind);
    if (margin && !IsEmptyIntRect(r))
        r = InsetIntRectBy(r, margin);
    if (layoutKind == 32)
        return r;
    const float aspect = GetPictureAspect();
    if (layoutKind == 16) {
        std::int32_t lines = GetTitleLineCount();
        // A negative count means that the lines must be counted from the title: none for an empty
        // title, otherwise one more than its line breaks, so "a\nb" gives 2.
        if (lines < 0) {
            const GSString title = GetTitle();
            lines = title.HasText() ? 1 : 0;
            for (std::int64_t i = 0; i < title.Length(); ++i)
                lines += title.CString()[i] == '\n' ? 1 : 0;
        }
        GSFont font = GSFont::GetSmallFont();
        // Room for the title lines and a gap of 5 is kept free at the bottom, even when the title
        // has no lines.
        r.height -= Px(font.GetLineHeight() * float(lines)) + 5;
    }
    if (layoutKind == 2 || layoutKind == 4) {
        // Beside a title the picture takes the full height if its width fits: 200 x 40 with aspect
        // 1.5 gives 60 x 40. In 50 x 40 it does not fit, so FitRectToAspect below reduces the
        // height and gives 50 x 33 at the top left.
        const std::int32_t w = Px(float(r.height) * aspect);
        if (r.width >= w) {
            r.width = w;
            return r;
        }
    }
    if (layoutKind == 2 || layoutKind == 4 || layoutKind == 16)
        r = FitRectToAspect(layoutKind == 16 ? 1 : 0, aspect, r);
    return r;
}

GSIntRect GSCell::GetTitleRect(std::int32_t layoutKind, const GSIntRect& frame, GSIntRect* pictureRect) const
{
    const GSIntRect picture = GetPictureRect(layoutKind, frame);
    // Written before the return for kind 32, which has a picture but no title, so that
    // DrawInLayout still gets its picture area.
    if (pictureRect)
        *pictureRect = picture;
    if (layoutKind == 32)
        return GSIntRect{};
    GSIntRect r = frame;
    const std::int32_t margin = (layoutKind == 2 || layoutKind == 4) ? 1 : (layoutKind == 16 ? 5 : 0);
    if (margin && !IsEmptyIntRect(r))
        r = InsetIntRectBy(r, margin);
    if (layoutKind == 2 || layoutKind == 4) {
        // The title begins 5 after the picture and runs to the inner edge: a picture ending at 39
        // and an edge at 199 give x = 44 and width 155. Without room the width becomes 0, and
        // DrawInLayout then leaves the text out.
        const std::int32_t left = picture.x + picture.width + 5;
        r.width = std::max(0, r.x + r.width - left);
        r.x = left;
    } else {
        const std::int32_t top = picture.y + picture.height + 5;
        r.height = std::max(0, r.y + r.height - top);
        r.y = top;
    }
    return r;
}

void GSCell::DrawInLayout(GSDrawing* drawing, std::int32_t layoutKind, const GSIntRect& rect, void* context)
{
    if (layoutKind == 1 || layoutKind == 8 || layoutKind == 64) {
        Draw(drawing, rect, context);
        return;
    }
    GSIntRect box = rect;
    // The line is drawn first and takes one row off the box, so that picture and title stay clear
    // of it.
    if (m_flags & kFlagSeparatorLine)
        box = DrawSeparatorLine(drawing, box);
    GSIntRect picture;
    const GSIntRect title = GetTitleRect(layoutKind, box, &picture);
    Draw(drawing, picture, context);
    if (IsHighlighted() || IsHovered()) {
        GSIntRect ring = layoutKind == 16 ? InsetIntRectBy(picture, -1) : picture;
        // The ring's path lies 1.5 outside the picture, half the line width at scale 1, so the
        // stroke surrounds the picture without covering it.
        drawing->SetLineColor(GetSelectionColor());
        drawing->SetSolidLineWidth(3.0f / GetUIScaleFactor());
        drawing->FrameRect(GSFloatRect{float(ring.x) - 1.5f, float(ring.y) - 1.5f, float(ring.width) + 3.0f,
                                       float(ring.height) + 3.0f});
    }
    if (layoutKind == 32)
        return;
    const GSString text = GetTitle();
    if (!text.HasText() || IsEmptyIntRect(title))
        return;
    GSFont font = GetUIFont(layoutKind == 4 ? 1 : 0);
    const std::int32_t quality = drawing->GetQuality();
    // The drawing is shared with the host, so the quality found here is put back at the end. An
    // early return added in between would have to restore it too.
    drawing->SetQuality(-2);
    const bool beside = layoutKind == 2 || layoutKind == 4;
    GSIntRect line = title;
    if (beside) {
        // Beside the picture the text is one line centred by height: in a title area 40 high, text
        // 13 high starts (40 - 13) / 2 = 13 lower.
        const std::int32_t th = Px(font.GetTextHeight());
        line.y = title.y + (title.height - th) / 2;
        line.height = th;
    }
    // A selected or hovered title takes the selected-text colour, which is made to stand out from
    // the selection colour and not from whatever the host drew behind the cell: the title's block
    // gets the state's selection fill first. Flat cells keep the plain text colour and no fill.
    GSColor fill = GSColor::Clear;
    if (!(m_options & kOptionFlat) && (GetEffectiveDrawState() & 0x03)) {
        fill = GetBackgroundColor();
        // Text measuring 56.3 gets a fill of 57 + 2 = 59, or the title's width if that is smaller.
        if (beside) // the fill hugs the title instead of running on to the cell's right edge
            line.width = std::min(line.width, std::int32_t(std::ceil(font.MeasureText(text).x)) + 2);
    }
    (void)DrawCellText(drawing, line, fill, GetTextColor(), font, beside ? kCellTextLeft : kCellTextCentre,
                       text, nullptr, 1, beside ? 0 : kCellTextWrap, nullptr);
    drawing->SetQuality(quality);
}

// ---- marks and frames -------------------------------------------------------------------------------------

void GSCell::DrawHighlightWithOpacity(GSDrawing* drawing, const GSIntRect& rect, std::int16_t invert,
                                      float opacity)
{
    // The opacity is restored to what it was, but the draw mode is left at 1 whatever it was
    // before. A caller that works in another mode must set it again.
    const float saved = drawing->GetOpacity();
    drawing->SetOpacity(opacity);
    if (invert) {
        drawing->SetDrawMode(3);
    } else {
        drawing->SetDrawMode(1);
        GSColor fill = GetSelectionColor();
        if (m_options & kOptionBlendBackground)
            fill = fill.MixedCopy(GSColor(GetUIBackgroundColor(nullptr)), 0.5f);
        drawing->SetFillColor(fill);
    }
    drawing->FillIntRect(rect);
    if (invert)
        drawing->SetDrawMode(1);
    drawing->SetOpacity(saved);
}

std::int16_t GSCell::DrawFocusRing(GSDrawing* drawing, const GSIntRect& rect, std::int16_t invert)
{
    const std::int32_t kind = SplitFrameKind(GetFrameKind(), nullptr) & ~0x20;
    // For kinds 6 and 7 a highlight alone draws nothing, but hover still does. The result tells
    // DrawHighlightedTitle whether a fill lies under its text.
    if (!(IsHovered() || (IsHighlighted() && kind != 6 && kind != 7)))
        return 0;
    DrawHighlightWithOpacity(drawing, rect, invert, 1.0f);
    return 1;
}

void GSCell::DrawHighlightedTitle(GSDrawing* drawing, const GSIntRect& rect, const GSString& title,
                                  GSFont& font)
{
    const bool drew = DrawFocusRing(drawing, rect, 0) != 0;
    // The text colour follows what was really painted: selected text on the fill, plain text
    // without it. The mask 0x1C keeps the active, enabled and undimmed bits and drops hover and
    // mouse down.
    const GSColor color =
        drew ? GSColor(GetUITextColorFor(kUIStateHighlighted | (GetDrawState() & 0x1C), nullptr))
             : GSColor(GetUITextColor(nullptr));
    drawing->SetDrawMode(1);
    const std::int32_t th = Px(font.GetMetrics().ascent + font.GetMetrics().descent);
    const GSIntRect line{rect.x, rect.y + (rect.height - th) / 2, rect.width, th};
    (void)DrawCellText(drawing, line, GSColor::Clear, color, font, kCellTextLeft, title, nullptr, 1, 0,
                       nullptr);
}

GSIntRect GSCell::DrawSeparatorLine(GSDrawing* drawing, const GSIntRect& rect)
{
    if (!(m_flags & kFlagSeparatorLine))
        return rect;
    const GSColor line =
        GSColor(GetUIBackgroundColor(nullptr)).MixedCopy(GSColor(GetUITextColor(nullptr)), 0.1f);
    drawing->SetLineColor(line);
    drawing->SetSolidLineWidth(1.0f);
    // The half pixel centres the line on the last row: for y 0 and height 20 it runs at 19.5 and
    // covers 19 to 20. The returned rectangle is 19 high and leaves that row out.
    const float y = float(rect.y + rect.height) - 0.5f;
    drawing->MoveTo({float(rect.x), y});
    // LineTo answers 0 on success. After a failure the begun path is cleared, so that it does not
    // end up in the next stroke.
    if (drawing->LineTo({float(rect.x + rect.width), y}) == 0)
        drawing->StrokePath(1);
    else
        drawing->ClearPath();
    return GSIntRect{rect.x, rect.y, rect.width, std::max(0, rect.height - 1)};
}

GSIntRect GSCell::GetCheckBoxRect(const GSIntRect& rect, GSFont& font) const
{
    // The mark is sized by the font and limited by the rectangle's height. A line height of 16
    // gives Px(12.8) = 13, which in a height of 20 starts 3 below the top.
    const std::int32_t side = std::min(rect.height, Px(0.8f * font.GetLineHeight()));
    GSIntRect square{rect.x, rect.y + (rect.height - side) / 2, side, side};
    if (m_flags & kFlagCentreCheckBox)
        square.x = rect.x + (rect.width - side) / 2;
    return square;
}

namespace {

// The area right of a mark's square, a rounded space of the font after it.
GSIntRect AreaAfterSquare(const GSIntRect& rect, const GSIntRect& square, GSFont& font)
{
    const std::int32_t left = square.x + square.width + Px(font.MeasureText(GSString(" ")).x);
    // The width is held at 0 when the mark already reaches past the rectangle, so a caller gets an
    // empty area and not a negative one.
    return GSIntRect{left, rect.y, std::max(0, rect.x + rect.width - left), rect.height};
}

} // namespace

GSIntRect GSCell::DrawCheckBoxArea(GSDrawing* drawing, const GSIntRect& rect, GSFont& font,
                                   std::int16_t checkState)
{
    const GSIntRect square = GetCheckBoxRect(rect, font);
    DrawCheckBox(drawing, m_window, 1, square, checkState, GetEffectiveDrawState());
    return AreaAfterSquare(rect, square, font);
}

GSIntRect GSCell::DrawRadioMark(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, std::int16_t on)
{
    const GSIntRect square = GetCheckBoxRect(rect, font);
    GSFloatRect circle = ToFloatRect(square);
    if (square.width > 0) {
        // Moving the circle in by half a pixel keeps the outline, 1 wide, inside the square. A
        // side of 13 gives a diameter of 12, and the stroke reaches out to 6.5 from the centre.
        circle = GSFloatRect{circle.x + 0.5f, circle.y + 0.5f, circle.width - 1.0f, circle.height - 1.0f};
    }
    const std::int32_t quality = drawing->GetQuality();
    drawing->SetQuality(1);
    drawing->SetDrawMode(1);
    drawing->SetSolidLineWidth(1.0f);
    const GSFloatPoint centre{circle.x + circle.width / 2.0f, circle.y + circle.height / 2.0f};
    const float r = circle.width / 2.0f;
    // A mark drawn as disabled gets no fill, so whatever lies behind it shows through the ring.
    if (IsDrawnDisabled(0) == 0) {
        drawing->SetFillColor(GetBackgroundColor());
        drawing->FillEllipse(centre, r, r);
    }
    drawing->SetLineColor(GetUIFrameColorDefault());
    drawing->StrokeEllipse(centre, r, r);
    if (on) {
        // The dot leaves a scaled gap to the ring: radius 6 at scale 1 gives 3.5. In a very small
        // mark the result is not positive and the dot is left out.
        const float dot = r - 2.5f * GetUIScaleFactor();
        if (dot > 0.0f) {
            drawing->SetFillColor(GetTextColor());
            drawing->FillEllipse(centre, dot, dot);
        }
    }
    drawing->SetQuality(quality);
    return AreaAfterSquare(rect, square, font);
}

GSIntRect GSCell::DrawFieldFrame(GSDrawing* drawing, const GSIntRect& rect, std::int16_t inside)
{
    if (GetFrameKind() != 16)
        return rect;
    // With `inside` set, the frame lies on the rectangle's own edge and the area within it is
    // returned. Otherwise it lies one pixel outside and the enlarged rectangle is returned. Kinds
    // other than 16 draw nothing and return the rectangle unchanged.
    GSIntRect r = inside ? rect : InsetIntRectBy(rect, -1);
    drawing->SetLineColor(GSColor(GetUIBackgroundColor(nullptr)));
    drawing->SetSolidLineWidth(1.0f);
    // The offset of 0.5 and the sizes reduced by 1 put the lines, 1 wide, on pixel centres, so
    // they come out sharp and stay within r.
    drawing->FrameRect(GSFloatRect{r.x + 0.5f, r.y + 0.5f, float(r.width - 1), float(r.height - 1)});
    return inside ? InsetIntRectBy(r, 1) : r;
}

void GSCell::DrawPictureWithTitle(GSDrawing* drawing, const GSIntRect& rect, const PIC& picture, float angle,
                                  const GSString& title, std::int32_t titleHeight, std::int32_t options,
                                  const GSColor* color)
{
    const GSIntRect inner = IsEmptyIntRect(rect) ? rect : InsetIntRectBy(rect, 5);
    // The picture gets what is left above the title strip and a gap of 5. The height stops at 0,
    // and the picture is then skipped below.
    const GSIntRect area{inner.x, inner.y, inner.width, std::max(0, inner.height - titleHeight - 5)};
    if (IsHighlighted()) {
        drawing->SetLineColor(GetSelectionColor());
        drawing->SetSolidLineWidth(3.0f / GetUIScaleFactor());
        drawing->FrameRect(GSFloatRect{area.x - 1.5f, area.y - 1.5f, area.width + 3.0f, area.height + 3.0f});
    } else if (GetFrameKind() != 0) {
        drawing->SetLineColor(
            GSColor(GetUIBackgroundColor(nullptr)).MixedCopy(GSColor(GetUITextColor(nullptr)), 0.3f));
        drawing->SetSolidLineWidth(1.0f);
        drawing->FrameRect(GSFloatRect{area.x - 1.5f, area.y - 1.5f, area.width + 3.0f, area.height + 3.0f});
    }
    const auto size = picture.GetSize();
    if (!picture.IsEmpty() && area.width > 0 && area.height > 0) {
        double t = 1.0;
        // A picture that is too large is scaled down to fit: 200 x 100 in 100 x 100 gives 0.5. A
        // smaller one keeps its size unless option bit 2 is set, which takes 50 x 50 up to 2.0. A
        // side of 0 keeps 1.0 and avoids the division.
        if ((options & 2) || size.x > area.width || size.y > area.height)
            t = (size.x == 0 || size.y == 0)
                    ? 1.0
                    : std::min(double(area.width) / size.x, double(area.height) / size.y);
        // The order matters: the picture's centre goes to the origin, is rotated and scaled there,
        // and then moves to the centre of the area. Rotating before the first step would swing the
        // picture around its corner.
        GSDrawingMatrix m = GSDrawingMatrix::MakeTranslation(-size.x / 2.0, -size.y / 2.0);
        m.Concat(GSDrawingMatrix::MakeRotation(angle));
        m.Concat(GSDrawingMatrix::MakeUniformScale(t));
        m.Concat(GSDrawingMatrix::MakeTranslation(area.x + area.width / 2.0, area.y + area.height / 2.0));
        const GSDrawingMatrix saved = drawing->GetMatrix();
        drawing->ConcatMatrix(m);
        const std::int32_t quality = drawing->GetQuality();
        drawing->SetQuality(-1);
        drawing->DrawPictureIntRect(picture, nullptr, GSIntRect{0, 0, size.x, size.y}, nullptr,
                                    (options & 1) ? 0.5f : 1.0f);
        drawing->SetQuality(quality);
        // The matrix is restored before the overlay is drawn, because `area` is in the cell's
        // coordinates and not in the picture's.
        drawing->SetMatrix(saved);
        DrawPictureOverlay(drawing, area);
        drawing->Flush();
    }
    if (title.HasText()) {
        GSFont font = GSFont::GetSmallFont();
        // The strip sits at the bottom of the inner rectangle, under the gap that was left when
        // the picture's area was computed. The title is drawn even when the picture is empty.
        const GSIntRect strip{inner.x, inner.y + inner.height - titleHeight, inner.width, titleHeight};
        const std::int32_t quality = drawing->GetQuality();
        drawing->SetQuality(-2);
        (void)DrawCellText(drawing, strip, GSColor::Clear, color ? *color : GetTextColor(), font,
                           kCellTextCentre, title, nullptr, 1, kCellTextTruncateMiddle, nullptr);
        drawing->SetQuality(quality);
    }
}
