// Hosting several cells inside one window or cell: hit testing, forwarding, drawing, Tab
// navigation between editable text cells, and the grid layout of the growing handler.

#include "ui/list/GSLocalCellHandler.h"

#include "platform/window/core/WindowSystem.h"
#include "ui/cell/GSCheckableStringCell.h"
#include "ui/list/GSEditableTextCell.h"
#include "ui/window/GSBaseWindow.h"

#include <algorithm>

using platform::Point;

GSEditableTextCellInterface::~GSEditableTextCellInterface() = default;

// The cast checks nothing at run time, so a cell that answers this name must hand out its
// GSEditableTextCellInterface part itself. Since the click-to-edit switch is tested here, Tab
// navigation and the other users of EditableCellAt pass over cells that have it off.
GSEditableTextCellInterface* GetEditableTextCell(GSCell* cell)
{
    if (!cell)
        return nullptr;
    auto* part = static_cast<GSEditableTextCellInterface*>(
        cell->GetInterface(GSString(kEditableTextCellInterfaceName)));
    return part && part->IsClickToEdit() ? part : nullptr;
}

namespace {

// Action kinds that end an in-place edit of a text cell: the text changed, or the edit ended
// without a change (a cancelled edit, kind 4, does not move on).
constexpr std::int32_t kEditEndedChanged = 0;
constexpr std::int32_t kEditEndedUnchanged = 3;

} // namespace

GSLocalCellHandler::~GSLocalCellHandler() = default;

// ---- the cell delegate ------------------------------------------------------------------------------

std::int32_t GSLocalCellHandler::CellAction(std::int32_t kind, GSCell* cell)
{
    // Moves the edit to the next editable cell when Tab ended the last one. The cell only reports
    // that its edit ended; which key ended it comes from m_keyFilter, which AttachCells hands to
    // the editable cells.
    if (kind != kEditEndedChanged && kind != kEditEndedUnchanged)
        return 0;
    std::int32_t i = IndexOfCell(cell);
    if (i < 0 || !EditableCellAt(i) || m_keyFilter.GetLastKey() != kKeyCodeTab)
        return 0;
    // BeginEditing below can run a whole edit before it returns, so the end of that edit arrives
    // here nested. The nested call just leaves a request and the outer loop takes the step: with
    // cells 0, 1 and 2, Tab in 0 opens 1, and Tab in 1 makes the same loop open 2. A long run of
    // Tabs therefore does not deepen the stack.
    if (m_tabBusy) {
        // A navigation further up the stack is starting the edit that just ended: it steps again.
        m_tabAgain = 1;
        return 0;
    }
    m_tabBusy = 1;
    do {
        // Read anew in each round, because each edit may end with or without Shift.
        const std::int32_t step = (m_keyFilter.GetLastModifiers() & kModifierShift) ? -1 : 1;
        // Must be cleared before BeginEditing, as the nested call sets it during that edit. If no
        // other cell is found it stays 0 and the loop ends.
        m_tabAgain = 0;
        const std::int32_t next = FindNextEditableCell(i, step);
        if (next >= 0 && next != i) {
            i = next;
            if (GSEditableTextCellInterface* editable = EditableCellAt(i)) {
                GSCell* target = GetCellAt(i);
                target->SetHost(GetHostWindow(), target->GetDelegate());
                GSDeletionGuard guard(*target);
                (void)editable->BeginEditing();
                if (guard.Deleted())
                    return 0; // the edit closed the host with its cells: nothing here is touched again
            }
        }
    } while (m_tabAgain && IsValidIndex(i));
    m_tabBusy = 0;
    return 0;
}

// A cell asks for its frame without knowing the host's rectangle, so the answer rests on
// m_hostRect, which drawing, mouse, drag and context menu calls store. It is as current as the
// last of those calls.
GSIntRect GSLocalCellHandler::GetCellFrame(GSCell* cell)
{
    const std::int32_t index = IndexOfCell(cell);
    return index >= 0 ? GetCellRect(index, m_hostRect) : GSIntRect{};
}

// A cell that is not in this handler is passed on as index -1, so an override of IsCellSelectedAt
// has to accept that value.
std::int16_t GSLocalCellHandler::IsCellSelected(GSCell* cell)
{
    return IsCellSelectedAt(IndexOfCell(cell));
}

// An empty text makes GetToolTip fall back to the cell's own help text.
GSString GSLocalCellHandler::GetToolTipTextAt(std::int32_t)
{
    return GSString();
}

std::int16_t GSLocalCellHandler::IsCellSelectedAt(std::int32_t)
{
    return 0;
}

// ---- forwarding -----------------------------------------------------------------------------------------

Point GSLocalCellHandler::ToHost(Point screen)
{
    GSBaseWindow* window = GetHostWindow();
    const platform::WindowHandle handle = window ? window->GetNativeHandle() : platform::kNoWindow;
    // Without a native window there is nothing to convert against, and the point is used as it
    // came.
    return handle ? platform::ScreenToClient(handle, screen) : screen;
}

// Has two parts: the delegate, tags and key filter are set once after a request through
// m_needsAttach, while the window is passed to the cells on every call, so a changed host window
// reaches them with the next draw or event.
void GSLocalCellHandler::AttachCells()
{
    if (m_needsAttach) {
        for (std::int32_t i = GetCellCount() - 1; i >= 0; --i) {
            GSCell* cell = GetCellAt(i);
            if (!cell)
                continue;
            cell->SetHost(cell->GetWindow(), this);
            if (m_assignTags)
                cell->SetTag(i);
            // The filter goes to cells that are click-to-edit at this moment; one switched on
            // later gets it when the cells are attached again.
            if (GSEditableTextCellInterface* editable = GetEditableTextCell(cell))
                editable->SetKeyFilter(&m_keyFilter);
        }
        m_needsAttach = 0;
    }
    SetCellsWindow(GetHostWindow());
}

void GSLocalCellHandler::DrawCells(GSDrawing* drawing, const GSIntRect& hostRect, void* drawInfo,
                                   std::int32_t drawState)
{
    // Stored before any cell draws, so that a cell calling GetCellFrame meanwhile gets its place
    // in this rectangle.
    m_hostRect = hostRect;
    AttachCells();
    // Drawing runs upwards, so a later cell paints over an earlier one where they overlap. Hit
    // testing runs downwards for the same reason: the cell on top is found first.
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        GSCell* cell = GetCellAt(i);
        if (!cell || cell->GetDisabledState() == GSCell::kInvisible)
            continue;
        // The forced state holds for this one Draw and is set back to -1 right after, so the
        // host's state does not stick to the cell.
        cell->SetForcedDrawState(drawState);
        cell->Draw(drawing, GetCellRect(i, hostRect), drawInfo);
        cell->SetForcedDrawState(-1);
    }
}

void GSLocalCellHandler::RestoreSavedCursor(GSCell* cell)
{
    // The saved shape is one for the whole program; any cell of the host window restores it.
    if (!cell && GetCellCount() > 0)
        cell = GetCellAt(0);
    if (cell)
        cell->ShowTitleEditCursor(false);
}

// A move is offered to all cells and answered with 0. Other events go to the topmost cell under
// the pointer and, while unhandled, to the cells beneath it; a key press nobody took ends at an
// editable cell.
std::int16_t GSLocalCellHandler::HandleMouse(const GSIntRect& hostRect, const GSEvent& event)
{
    const Point point = ToHost(event.screen);
    GSIntRect rect{};
    const std::int32_t hit = CellIndexAtPoint(point, hostRect, &rect);
    m_hostRect = hostRect;
    // Leaving all cells keeps the index; it is dropped when the pointer reaches a different cell.
    if (m_toolTipIndex != -1 && hit != -1 && hit != m_toolTipIndex)
        m_toolTipIndex = -1; // the next tool tip is the new cell's
    AttachCells();

    if (event.kind & kEventMove) {
        // The cells not under the pointer get the move first, each with its own rectangle, so the
        // one just left can notice that the pointer is outside it.
        for (std::int32_t i = 0; i < GetCellCount(); ++i)
            if (i != hit)
                if (GSCell* cell = GetCellAt(i))
                    (void)cell->HandleMouse(GetCellRect(i, hostRect), event);
        // The index is checked again because the cells that just handled the move may have changed
        // the number of cells.
        GSCell* cell = hit >= 0 && hit < GetCellCount() ? GetCellAt(hit) : nullptr;
        GSEditableTextCellInterface* editable = hit >= 0 ? EditableCellAt(hit) : nullptr;
        if (cell && editable) {
            GSCellDelegate* delegate = cell->GetDelegate();
            const bool selected = cell->IsHighlighted() || (delegate && delegate->IsCellSelected(cell));
            // The editing cursor appears when a click here could start an edit: the cell is
            // selected, editable in place and enabled, and the pointer lies on the text itself,
            // not merely in the cell. Every other move restores the saved cursor below.
            if (selected && editable->IsEditableInPlace() && cell->GetDisabledState() == GSCell::kEnabled &&
                IntRectContains(editable->GetTextRect(rect), point)) {
                cell->ShowTitleEditCursor(true);
                (void)cell->HandleMouse(rect, event);
                return 0;
            }
        }
        RestoreSavedCursor(cell);
        if (cell)
            (void)cell->HandleMouse(rect, event);
        return 0;
    }

    // Starts at the cell found above, limited to the present count; a miss of -1 skips the loop.
    // Cells above the hit need no second test, since they were already found not to be under the
    // pointer.
    for (std::int32_t i = std::min(hit, GetCellCount() - 1); i >= 0; --i) {
        const GSIntRect r = GetCellRect(i, hostRect);
        GSCell* cell = GetCellAt(i);
        if (!cell || !IntRectContains(r, point))
            continue;
        // Handling a click may close the window that holds the cell. The guard is set up before
        // the call, and after a deletion neither the cell nor the loop's state is used again.
        GSDeletionGuard guard(*cell);
        if (const std::int16_t handled = cell->HandleMouse(r, event))
            return handled;
        if (guard.Deleted())
            return 1; // the cell went with its host: the event was used
    }
    // Keys are not tied to the pointer's place: the editable cell with the highest index receives
    // the press, and its answer is returned.
    if (event.kind & kEventKeyDown) {
        for (std::int32_t i = GetCellCount() - 1; i >= 0; --i)
            if (EditableCellAt(i))
                return GetCellAt(i)->HandleMouse(GetCellRect(i, hostRect), event);
    }
    return 0;
}

// Skips the hit test, so the cell gets the event even when the pointer is elsewhere.
std::int16_t GSLocalCellHandler::SendMouseToCell(std::int32_t index, const GSIntRect& hostRect,
                                                 const GSEvent& event)
{
    if (!IsValidIndex(index))
        return 0;
    GSCell* cell = GetCellAt(index);
    return cell ? cell->HandleMouse(GetCellRect(index, hostRect), event) : 0;
}

// Turns the host's drag phases into phases per cell, with m_dragTarget as the memory between
// calls. When the pointer goes from cell 0 to cell 1, cell 0 gets phase 1 (leave) with an empty
// rectangle and cell 1 phase 0 (enter); the next call over cell 1 sends phase 2. Phase 3, the
// question before a drop, is passed on without changing the target.
std::int16_t GSLocalCellHandler::TrackDrag(const GSIntRect& hostRect, std::int32_t phase, Point point,
                                           void* data, std::int32_t* effect)
{
    m_hostRect = hostRect;
    GSIntRect rect{};
    // A leaving drag counts as being over no cell. It then differs from a remembered target, so
    // that cell is told and the target becomes -1.
    const std::int32_t hit = phase != 1 ? CellIndexAtPoint(point, hostRect, &rect) : -1;
    std::int32_t cellPhase = 3;
    std::int16_t result = 0;
    if (phase != 3) {
        const bool leaving = phase == 1;
        if (hit == m_dragTarget) {
            cellPhase = leaving ? 1 : 2;
        } else {
            if (IsValidIndex(m_dragTarget))
                if (GSCell* old = GetCellAt(m_dragTarget))
                    result = old->HandleDragEvent(GSIntRect{}, 1, Point{}, data, effect);
            m_dragTarget = hit;
            cellPhase = leaving ? 1 : 0;
        }
    }
    if (IsValidIndex(hit))
        if (GSCell* cell = GetCellAt(hit))
            return cell->HandleDragEvent(rect, cellPhase, point, data, effect);
    // With no cell under the pointer, the answer is that of the cell just left, or 0.
    return result;
}

std::int16_t GSLocalCellHandler::AcceptDrop(const GSIntRect& hostRect, Point point, void* data,
                                            std::int32_t* effect)
{
    // The cell is first asked with phase 3 whether it takes the data; a zero answer ends the drop
    // before PerformDrop.
    if (!TrackDrag(hostRect, 3, point, data, effect))
        return 0;
    GSIntRect rect{};
    const std::int32_t hit = CellIndexAtPoint(point, hostRect, &rect);
    GSCell* cell = IsValidIndex(hit) ? GetCellAt(hit) : nullptr;
    return cell ? cell->PerformDrop(rect, point, data, effect) : 0;
}

// The target is fetched before it is cleared, so its hover state can still be ended. Returns 1
// when there was such a cell.
std::int16_t GSLocalCellHandler::DragExited(const GSIntRect& hostRect)
{
    m_hostRect = hostRect;
    GSCell* cell = IsValidIndex(m_dragTarget) ? GetCellAt(m_dragTarget) : nullptr;
    // The drag is over: a later drag into the same cell enters it again.
    m_dragTarget = -1;
    if (!cell)
        return 0;
    cell->SetHover(0, 1);
    return 1;
}

std::int16_t GSLocalCellHandler::ShowContextMenu(const GSIntRect& hostRect, Point screen)
{
    // The converted point serves the hit test; the cells themselves receive the screen point.
    const Point point = ToHost(screen);
    m_hostRect = hostRect;
    AttachCells();
    for (std::int32_t i = GetCellCount() - 1; i >= 0; --i) {
        const GSIntRect r = GetCellRect(i, hostRect);
        GSCell* cell = GetCellAt(i);
        if (!cell || cell->GetDisabledState() == GSCell::kInvisible || !IntRectContains(r, point))
            continue;
        // A cell without a menu answers 0, and the search goes on with the cells beneath it.
        if (const std::int16_t shown = cell->ShowContextMenu(r, screen))
            return shown;
    }
    return 0;
}

GSString GSLocalCellHandler::GetToolTip(const GSIntRect& hostRect, const GSEvent& event)
{
    const Point point = ToHost(event.screen);
    GSString text;
    // Goes on to lower cells until one yields a text. The handler's own text for an index comes
    // before the cell's help text.
    for (std::int32_t i = GetCellCount() - 1; i >= 0 && !text.HasText(); --i) {
        GSCell* cell = GetCellAt(i);
        if (!cell || cell->GetDisabledState() == GSCell::kInvisible ||
            !IntRectContains(GetCellRect(i, hostRect), point))
            continue;
        text = GetToolTipTextAt(i);
        if (!text.HasText())
            text = cell->GetHelpText();
        // Recorded even when the cell had no text; HandleMouse compares against it to notice a
        // change of cell.
        m_toolTipIndex = i;
    }
    return text;
}

// A negative index selects the first editable cell. A result of 0 does not rule out an edit: it is
// also returned when the edit has been put off.
std::int16_t GSLocalCellHandler::BeginEditingAt(std::int32_t index, GSObject* owner)
{
    if (index < 0) {
        index = -1;
        for (std::int32_t i = 0; i < GetCellCount() && index < 0; ++i)
            if (EditableCellAt(i))
                index = i;
        if (index < 0)
            return 0;
    }
    GSEditableTextCellInterface* editable = EditableCellAt(index);
    if (!editable)
        return 0;
    GSCell* cell = GetCellAt(index);
    cell->SetHost(GetHostWindow(), cell->GetDelegate());
    // An owner with a retain count can be kept alive until the current event is done, so the edit
    // waits; without one it runs at once, inside this call.
    if (owner && owner->RetainCount() != 0) {
        editable->BeginEditingLater(owner);
        return 0;
    }
    return editable->BeginEditing();
}

// ---- look-ups -------------------------------------------------------------------------------------------

std::int32_t GSLocalCellHandler::CellIndexAtPoint(Point point, const GSIntRect& hostRect, GSIntRect* rect,
                                                  std::int32_t count)
{
    // A negative or too large count means all cells. A smaller one limits the search to the first
    // cells: 2 tests index 1, then 0. On a miss the rectangle is left as it was.
    if (count < 0 || count > GetCellCount())
        count = GetCellCount();
    for (std::int32_t i = count - 1; i >= 0; --i) {
        GSCell* cell = GetCellAt(i);
        if (!cell || cell->GetDisabledState() == GSCell::kInvisible)
            continue;
        const GSIntRect r = GetCellRect(i, hostRect);
        if (IntRectContains(r, point)) {
            if (rect)
                *rect = r;
            return i;
        }
    }
    return -1;
}

// When the same cell is stored twice, the higher index is returned.
std::int32_t GSLocalCellHandler::IndexOfCell(const GSCell* cell)
{
    if (!cell)
        return -1;
    for (std::int32_t i = GetCellCount() - 1; i >= 0; --i)
        if (GetCellAt(i) == cell)
            return i;
    return -1;
}

// Searches in a circle and does not return the start itself: with 4 cells, start 3 and step 1, it
// tries 0, 1 and 2, then meets 3 and gives -1.
std::int32_t GSLocalCellHandler::FindNextEditableCell(std::int32_t start, std::int32_t step)
{
    const std::int32_t count = GetCellCount();
    if (count <= 0 || (step != 1 && step != -1))
        return -1;
    // A start of -1 or count lies outside the cells, so every cell can be found from there. The
    // walk then never meets its start again, and the bound on visited ends it.
    start = std::clamp(start, -1, count);
    std::int32_t i = start;
    for (std::int32_t visited = 0; visited <= count; ++visited) {
        i += step;
        if (i >= count)
            i = 0;
        else if (i < 0)
            i = count - 1;
        if (i == start)
            return -1;
        if (EditableCellAt(i))
            return i;
    }
    return -1;
}

// Begins after the given index, so -1 searches from the first cell and passing the last result
// continues; it does not wrap around.
std::int32_t GSLocalCellHandler::FindNextHighlightedCell(std::int32_t index)
{
    for (std::int32_t i = std::max(index + 1, 0); i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i); cell && cell->IsHighlighted())
            return i;
    return -1;
}

// Among cells with equal tags the one with the highest index wins.
GSCell* GSLocalCellHandler::FindCellByTag(std::int32_t tag)
{
    for (std::int32_t i = GetCellCount() - 1; i >= 0; --i)
        if (GSCell* cell = GetCellAt(i); cell && cell->GetTag() == tag)
            return cell;
    return nullptr;
}

GSCheckableStringCell* GSLocalCellHandler::CheckableCellAt(std::int32_t index)
{
    return IsValidIndex(index) ? dynamic_cast<GSCheckableStringCell*>(GetCellAt(index)) : nullptr;
}

GSEditableTextCellInterface* GSLocalCellHandler::EditableCellAt(std::int32_t index)
{
    return IsValidIndex(index) ? GetEditableTextCell(GetCellAt(index)) : nullptr;
}

std::int16_t GSLocalCellHandler::EditableCellSelectedAt(std::int32_t index, std::int16_t hostSelected)
{
    return EditableCellAt(index) ? hostSelected : 0;
}

// ---- settings over all cells ----------------------------------------------------------------------------

void GSLocalCellHandler::SetRadioTag(std::int32_t tag, std::int16_t highlight)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        GSCell* cell = GetCellAt(i);
        if (!cell)
            continue;
        const std::int16_t on = cell->GetTag() == tag ? 1 : 0;
        // Highlighting switches every cell, on for the tag and off for the rest. Otherwise just
        // the cells showing a radio mark change, so ordinary check boxes in the same host keep
        // their state.
        if (highlight)
            cell->SetHighlighted(on, 1);
        else if (GSCheckableStringCell* checkable = CheckableCellAt(i);
                 checkable && checkable->ShowsRadioMark())
            checkable->SetChecked(on, 1);
    }
}

void GSLocalCellHandler::SetRadioTag(GSCell* cell, std::int16_t highlight)
{
    // Null becomes the smallest 32-bit value, a tag that ordinary numbering from 0 does not
    // produce, so all cells are switched off.
    SetRadioTag(cell ? cell->GetTag() : std::int32_t(0x80000000u), highlight);
}

// Forces the full attachment now instead of at the next draw or event.
void GSLocalCellHandler::AdoptCells()
{
    m_needsAttach = 1;
    AttachCells();
}

// The cells then report to this delegate in place of the handler, so its CellAction and Tab
// navigation see their actions only if the delegate passes them on.
void GSLocalCellHandler::SetCellsDelegate(GSCellDelegate* delegate)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetHost(cell->GetWindow(), delegate);
}

void GSLocalCellHandler::SetCellsWindow(GSBaseWindow* window)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetHost(window, cell->GetDelegate());
}

void GSLocalCellHandler::NumberCells()
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetTag(i);
}

void GSLocalCellHandler::SetCellsFillHighlight(std::int16_t on)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetOptionBit(GSCell::kOptionFillWhenHovered, on != 0);
}

void GSLocalCellHandler::SetCellsDisabledState(std::int32_t state)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetDisabledState(state, 0);
}

void GSLocalCellHandler::RedrawCell(GSCell* cell)
{
    if (cell)
        cell->SetNeedsDisplay(nullptr);
}

// ---- the growing handler --------------------------------------------------------------------------------

GSGrowingLocalCellHandler::GSGrowingLocalCellHandler(std::uint32_t layoutFlags) : m_flags(layoutFlags) {}

GSGrowingLocalCellHandler::~GSGrowingLocalCellHandler() = default;

std::int32_t GSGrowingLocalCellHandler::CellAction(std::int32_t kind, GSCell* cell)
{
    (void)GSLocalCellHandler::CellAction(kind, cell);
    return m_delegate ? m_delegate->CellAction(kind, cell) : 0;
}

// A window set on the handler itself takes precedence over the delegate's.
GSBaseWindow* GSGrowingLocalCellHandler::GetHostWindow()
{
    if (m_window)
        return m_window;
    return m_delegate ? m_delegate->GetHostWindow() : nullptr;
}

// At least 1, even for a host narrower than a cell, because GetCellRect divides by it: width 250
// with cells of 80 gives 3, width 50 gives 1.
std::int32_t GSGrowingLocalCellHandler::CellsPerRow(const GSIntRect& hostRect) const
{
    return m_cellSize.width > 0 ? std::max(1, hostRect.width / m_cellSize.width) : 1;
}

std::int32_t GSGrowingLocalCellHandler::CellsPerColumn(const GSIntRect& hostRect) const
{
    return m_cellSize.height > 0 ? std::max(1, hostRect.height / m_cellSize.height) : 1;
}

// Rounds up so that a partly filled line counts: 7 cells at 3 per line need 9 / 3 = 3 lines, no
// cells need 0.
std::int32_t GSGrowingLocalCellHandler::LinesNeeded(std::int32_t perLine) const
{
    perLine = std::max(perLine, 1);
    const std::int32_t count = std::int32_t(m_cells.GetCount());
    return (count + perLine - 1) / perLine;
}

// With cells of 80 by 20 and 3 per row, index 4 is row 1, column 1, at offset (80, 20). In a host
// of 250 by 100 it lies at x = 250 - 80 - 80 = 90 when growing from the right, and at y = 100 - 40
// = 60 from the bottom.
GSIntRect GSGrowingLocalCellHandler::GetCellRect(std::int32_t index, const GSIntRect& hostRect)
{
    const std::int32_t w = m_cellSize.width, h = m_cellSize.height;
    std::int32_t row = 0, column = 0;
    if (FillsRowByRow()) {
        const std::int32_t perRow = CellsPerRow(hostRect);
        row = index / perRow;
        column = index % perRow;
    } else {
        const std::int32_t perColumn = CellsPerColumn(hostRect);
        row = index % perColumn;
        column = index / perColumn;
    }
    const std::int32_t x = (m_flags & kGrowingFromRight) ? hostRect.width - w * column - w : column * w;
    const std::int32_t y = (m_flags & kGrowingFromBottom) ? hostRect.height - h * (row + 1) : row * h;
    return GSIntRect{hostRect.x + x, hostRect.y + y, w, h};
}

// Only the growing direction is measured; the other side keeps the host's extent. Three rows of 20
// from the bottom of a host 100 high start at offset 40, and with more rows than fit the rectangle
// starts above the host.
GSIntRect GSGrowingLocalCellHandler::GetContentRect(const GSIntRect& hostRect)
{
    GSIntRect r{hostRect.x, hostRect.y, hostRect.width, hostRect.height};
    if (FillsRowByRow()) {
        r.height = LinesNeeded(CellsPerRow(hostRect)) * m_cellSize.height;
        if (m_flags & kGrowingFromBottom)
            r.y = hostRect.y + hostRect.height - r.height;
    } else {
        r.width = LinesNeeded(CellsPerColumn(hostRect)) * m_cellSize.width;
        if (m_flags & kGrowingFromRight)
            r.x = hostRect.x + hostRect.width - r.width;
    }
    return r;
}

void GSGrowingLocalCellHandler::AddCell(GSCell* cell)
{
    // Add answers non-zero on failure, and a cell that was not stored must not get this handler as
    // its delegate.
    if (!cell || m_cells.Add(cell) != 0)
        return;
    cell->SetHost(cell->GetWindow(), this);
}

void GSGrowingLocalCellHandler::SetCells(const GSCellArray& cells)
{
    // Without this test RemoveAll would empty the very array that is to be copied.
    if (&cells == &m_cells)
        return;
    // The new cells are kept before the old ones go, so that a cell in both stays alive.
    GSCellArray old(m_cells);
    m_cells.RemoveAll();
    for (std::int64_t i = 0; i < cells.GetCount(); ++i)
        (void)m_cells.Add(cells.CellAt(i)); // a cell that cannot be stored is left out
    // The delegate is set at once so that actions arrive here; tags and key filters wait for the
    // next AttachCells.
    for (std::int32_t i = 0; i < GetCellCount(); ++i)
        if (GSCell* cell = GetCellAt(i))
            cell->SetHost(cell->GetWindow(), this);
    SetNeedsAttach();
}

// Makes the tag the index: highest tag 3 with cells tagged 0 and 2 gives {cell, null, cell, null}.
// Tags out of range are left out, of equal tags the later cell stays, and a negative highest tag
// gives an empty list. The plain pointers do not keep the cells alive.
void GSGrowingLocalCellHandler::CopyCellsByTag(std::int32_t highestTag, std::vector<GSCell*>& out)
{
    out.assign(std::size_t(std::max(highestTag + 1, 0)), nullptr);
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        GSCell* cell = GetCellAt(i);
        if (cell && cell->GetTag() >= 0 && cell->GetTag() <= highestTag)
            out[std::size_t(cell->GetTag())] = cell;
    }
}
