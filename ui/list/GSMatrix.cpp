/*
 * Lays out, draws and operates a scrollable collection of cells held in one flat array, where a
 * cell's index also gives its place: in a plain grid, index % m_columns is the column and index /
 * m_columns the row. Changes set kLayoutDirty, and the next request for a rectangle, a hit test or
 * a drawing applies it; LayoutForFrame then derives columns, rows and content size from the frame.
 * Mouse events go to the cell first and, if it declines a press, to the selection handler, which
 * calls back into the matrix. The selection itself is the highlight flag of the cells, beside the
 * current index, the anchor and the focus index.
 */
#include "ui/list/GSMatrix.h"

#include "drawing/core/GSDrawing.h"
#include "foundation/settings/GSRegistryValue.h"
#include "geometry/points/GSRectHelpers.h"
#include "platform/system/SystemInfo.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"
#include "ui/list/GSTreeCell.h"
#include "ui/toolkit/GSAutoScroller.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether the rectangles share an area of more than zero.
bool Overlaps(const GSIntRect& a, const GSIntRect& b)
{
    // Edges that merely touch don't count: a rectangle at x 0 with width 10 and one at x 10 share
    // nothing.
    return !IsEmptyIntRect(a) && !IsEmptyIntRect(b) && a.x < b.x + b.width && b.x < a.x + a.width &&
           a.y < b.y + b.height && b.y < a.y + a.height;
}

bool ContainsRect(const GSIntRect& outer, const GSIntRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool IsClear(const GSColor& color)
{
    // The component after the colour channels is the opacity, which for RGB is component 3. A
    // colour of zero opacity is how a background or a selection band is switched off.
    const int channels = GSColor::ChannelCountOfMode(color.GetMode());
    return color.GetComponent(channels) == 0.0f;
}

// The colour as a grey of the same lightness, for the bands of an inactive window.
GSColor Greyed(const GSColor& color)
{
    if (color.GetMode() != GSColor::kRGB)
        return color;
    // The weights follow the eye's sensitivity, so pure green becomes 0.587 and pure blue 0.114.
    // Opacity survives because the result starts as a copy, and colours of other modes come back
    // unchanged.
    const float grey =
        0.299f * color.GetComponent(0) + 0.587f * color.GetComponent(1) + 0.114f * color.GetComponent(2);
    GSColor out = color;
    out.SetComponent(0, grey);
    out.SetComponent(1, grey);
    out.SetComponent(2, grey);
    return out;
}

// Whether list cells edit on a double click; read once, then kept.
GSRegistryValueBool& ListEditOnDoubleClick()
{
    static GSRegistryValueBool setting("ListEditOnDoubleClick", "UI", 1);
    return setting;
}

std::int32_t CeilDiv(std::int32_t a, std::int32_t b)
{
    // Rounds up, so 7 cells at 3 per row need (7 + 2) / 3 = 3 rows. A divisor of 0 or less gives
    // the dividend back in place of a division by zero.
    return b <= 0 ? a : (a + b - 1) / b;
}

} // namespace

// ---- the delegate's defaults ------------------------------------------------------------------------------

GSMatrixDelegate::~GSMatrixDelegate() = default;
// The defaults permit whatever is asked (1) and claim no event or context click (0), so a delegate
// overrides just the questions it cares about and the matrix otherwise carries on by itself.
std::int16_t GSMatrixDelegate::MayDragCell(GSMatrix*, GSCell*, std::int32_t)
{
    return 1;
}
std::int16_t GSMatrixDelegate::MayMoveCell(GSMatrix*, GSCell*, std::int32_t, std::int32_t)
{
    return 1;
}
void GSMatrixDelegate::CellMoved(GSMatrix*, GSCell*, std::int32_t, std::int32_t) {}
void GSMatrixDelegate::CellDoubleClicked(GSMatrix*, GSCell*, std::int32_t) {}
std::int16_t GSMatrixDelegate::ContextClick(GSMatrix*, platform::Point)
{
    return 0;
}
void GSMatrixDelegate::CellAction(std::int32_t, GSCell*) {}
std::int16_t GSMatrixDelegate::HandleEvent(GSMatrix*, GSEvent&)
{
    return 0;
}
std::int16_t GSMatrixDelegate::MayChange(GSMatrix*, std::int32_t, std::int32_t, GSCell*)
{
    return 1;
}
void GSMatrixDelegate::DidChange(GSMatrix*, std::int32_t, std::int32_t) {}
void GSMatrixDelegate::FrameChanged(GSMatrix*, const GSFrame&, std::int32_t, std::int32_t) {}
void* GSMatrixDelegate::GetInterface(GSMatrix*, const char*)
{
    return nullptr;
}
void GSMatrixDelegate::FocusCellChanged(GSMatrix*, std::int32_t, std::int32_t) {}

// ---- construction -----------------------------------------------------------------------------------------

GSMatrix::GSMatrix(GSTSize<std::int32_t> cellSize, std::int16_t scale, std::int32_t controlId)
    : GSUserWindow(controlId), m_cells(32)
{
    Init();
    // A direction with a given size starts with no known count of columns or rows; the layout
    // works it out from the frame. A direction of size 0 is one cell across.
    SetCellSize(cellSize, scale);
    SetBorderKind(80);
}

// Fixes the number of columns and rows but makes no cells. While the cell size is 0, GetCellWidth
// and GetCellHeight divide the bounds among them. The product is taken in 64 bits so that large
// counts don't overflow.
GSMatrix::GSMatrix(std::int32_t columns, std::int32_t rows, std::int32_t controlId)
    : GSUserWindow(controlId), m_cells(std::max<std::int64_t>(1, std::int64_t(columns) * rows))
{
    Init();
    m_columns = columns;
    m_rows = rows;
}

void GSMatrix::Init()
{
    // The selection handler holds the click rules, but the matrix holds the cells, so the handler
    // works through the delegate operations further down. Selection starts as single and may not
    // be emptied by toggling.
    m_selection.SetDelegate(this);
    m_selection.SetMultipleSelection(0);
    m_selection.SetEmptySelectionAllowed(0);
    m_displayOptions = 1;
}

GSMatrix::~GSMatrix()
{
    // Cleared first, so that the steps below, which may change the current or focus cell, don't
    // call a delegate about a matrix that is being destroyed.
    m_delegate = nullptr;
    SetPrototypeCell(nullptr);
    SetIntValue(-1);
    // A cell is reference counted and may outlive the matrix if someone else retains it, so its
    // pointers back to the host are cut before the array lets go.
    for (std::int64_t i = m_cells.GetCount() - 1; i >= 0; --i) {
        if (GSCell* cell = m_cells.CellAt(i))
            cell->SetHost(nullptr, nullptr);
    }
    m_cells.RemoveAll();
}

// ---- own virtual operations
// ----------------------------------------------------------------------------------

void GSMatrix::HandleCellRequest(GSCell*) {}

void GSMatrix::SelectCellAndNotify(std::int32_t index)
{
    // The value changes before the action goes out, so a receiver that reads the matrix finds the
    // new index.
    SetIntValue(index);
    NotifyAction(0);
}

// Inserts without asking the delegate; InsertCellChecked is the way that asks. A null cell is
// ignored, and an index below 0 or beyond the count appends.
void GSMatrix::InsertCell(std::int32_t index, GSCell* cell)
{
    if (!cell)
        return;
    GSIntRect dirty{};
    const bool suspended = IsDrawingSuspended();
    if (!suspended && index >= 0) {
        // The strip to repaint is measured before the array changes: from the top of the insertion
        // place down to the bottom of the bounds, as the cells from there on move.
        const GSIntRect r = GetCellRect(index);
        const GSFrame bounds = GetBounds();
        dirty = GSIntRect{0, r.y, bounds.width, bounds.y + bounds.height - r.y};
    }
    const std::int32_t count = GetCellCount();
    if (index < 0 || index > count)
        index = count;
    // A non-zero answer means that the array didn't take the cell. It has no host yet at this
    // point, so there is nothing to undo.
    if (m_cells.Insert(index, cell) != 0)
        return;
    cell->SetHost(this, this);
    GSTSize<std::int32_t> size = cell->GetSize();
    // The default fills in just the sides the cell leaves at 0 or below. With a default of 80 by
    // 20, a cell of 0 by 35 becomes 80 by 35.
    if (m_defaultSize.height > 0 || m_defaultSize.width > 0) {
        if (m_defaultSize.height > 0 && size.height <= 0)
            size.height = m_defaultSize.height;
        if (m_defaultSize.width > 0 && size.width <= 0)
            size.width = m_defaultSize.width;
        cell->SetSize(size, 0);
    }
    // This is decided at insertion: cells already in the matrix keep their flag when
    // SetDragReorder is called later, so the option has to be set before the cells go in.
    if ((m_options & kDragReorder) && m_dragModifiers == 0)
        cell->SetFlagBit(GSCell::kFlagDragSource, false);
    // The field holds 0 for no editing on a double click, 1 for editing, and 2 to leave the cell's
    // own setting as it is.
    const std::int32_t mode = std::int32_t((m_options & kDoubleClickModeMask) >> kDoubleClickModeShift);
    if (mode != 2)
        cell->SetDoubleClickEdits(std::int16_t(mode)); // the double-click mode of every inserted cell
    // The indices must keep naming the same cells: with 4 current, an insertion at 2 makes it 5.
    // SetCurrentIndex carries the anchor along, so the anchor is shifted by itself just when the
    // current cell stays put. Both run after the insertion, when the old current cell is already
    // found one place higher.
    if (m_current >= index)
        SetCurrentIndex(m_current + 1, 0, 0);
    else if (m_selection.GetAnchor() >= index)
        m_selection.SetAnchor(m_selection.GetAnchor() + 1);
    if (m_focus > index)
        ++m_focus;
    if (m_flow)
        m_flow->Reset();
    // A grid with size 0 in both directions keeps its set columns and rows and divides the window
    // among them, so a new cell leaves its layout as it was.
    if (m_cellSize.width != 0 || m_cellSize.height != 0)
        m_options |= kLayoutDirty;
    if (!suspended && !IsEmptyIntRect(dirty))
        InvalidateContent(dirty);
}

// Removes without asking the delegate. An index outside the array is ignored, which lets callers
// pass the -1 of a failed search.
void GSMatrix::RemoveCell(std::int32_t index)
{
    const std::int32_t count = GetCellCount();
    if (index < 0 || index >= count)
        return;
    const bool wasCurrent = m_current == index;
    if (wasCurrent) {
        // The successor is highlighted while the old indices still hold, then m_current steps back
        // to where that cell will be. With cell 2 of 5 removed, cell 3 is made current and becomes
        // index 2. If the last cell goes, the one before it takes over.
        if (index + 1 < count) {
            SetCurrentIndex(index + 1, 0, 0);
            m_current -= 1; // the next cell takes the removed one's place
        } else {
            SetCurrentIndex(index - 1, 0, 0);
            if (index - 1 < 0)
                m_current = -1;
        }
    } else if (m_current > index) {
        --m_current;
    }
    // A focus at or behind the removed cell is given up, not shifted. This happens before the
    // removal, while the index still leads to the cell whose hover mark has to go.
    if (m_focus >= index)
        SetFocusCell(-1);
    GSCell* cell = m_cells.CellAt(index);
    if (cell)
        cell->SetHost(nullptr, nullptr);
    const bool wasLast = index == count - 1;
    (void)m_cells.RemoveAt(index);
    // An anchor behind the removed cell follows its cell down. One on the removed cell stays and
    // so names the next cell, except at the end: of 5 cells with anchor and removal at 4, the
    // anchor becomes 3.
    const std::int64_t anchor = m_selection.GetAnchor();
    if (anchor > index || (anchor == index && wasLast))
        m_selection.SetAnchor(anchor - 1);
    if (m_flow)
        m_flow->Reset();
    if (m_cellSize.width != 0 || m_cellSize.height != 0)
        m_options |= kLayoutDirty;
    if (!IsDrawingSuspended()) {
        // When the current cell was removed, the strip starts one cell earlier, because the cell
        // before may have become current and changed its highlight.
        const GSIntRect r = GetCellRect(wasCurrent && index > 0 ? index - 1 : index);
        const GSFrame bounds = GetBounds();
        InvalidateContent(GSIntRect{0, r.y, bounds.width, bounds.y + bounds.height - r.y});
    }
}

void GSMatrix::BeginCellEvent()
{
    // A count and not a flag, since handling one cell event can lead to another before the first
    // has returned. Each call needs its EndCellEvent.
    ++m_cellEventNesting;
}

void GSMatrix::EndCellEvent()
{
    if (m_cellEventNesting > 0)
        --m_cellEventNesting;
}

void GSMatrix::DragWillBegin() {}

std::int16_t GSMatrix::MayDragCell(GSCell* cell, std::int32_t index)
{
    // Without the reorder option the answer is no, and the delegate isn't even asked.
    if (!(m_options & kDragReorder))
        return 0;
    return m_delegate ? m_delegate->MayDragCell(this, cell, index) : 1;
}

// The answer steers DragCell: 0 refuses the place, 1 lets the matrix move the cell itself, and
// another value makes it just repaint. The unnamed number is 0 while the pointer moves and 1 at
// the release; it isn't passed on to the delegate.
std::int16_t GSMatrix::MayMoveCell(GSCell* cell, std::int32_t, std::int32_t from, std::int32_t to)
{
    return m_delegate ? m_delegate->MayMoveCell(this, cell, from, to) : 1;
}

void GSMatrix::CellMoved(GSCell* cell, std::int32_t from, std::int32_t to)
{
    if (m_delegate)
        m_delegate->CellMoved(this, cell, from, to);
}

void GSMatrix::CellDoubleClicked(std::int32_t index)
{
    if (m_delegate)
        m_delegate->CellDoubleClicked(this, GetCellAt(index), index);
}

std::int16_t GSMatrix::InsertCellAt(std::int32_t index, GSCell* cell)
{
    // A negative index is turned into the count here, so that InsertCell can measure the strip to
    // repaint, which it doesn't do for a negative one.
    InsertCell(index < 0 ? GetCellCount() : index, cell);
    return 1;
}

void GSMatrix::RemoveCellAt(std::int32_t index)
{
    RemoveCell(index);
}

void GSMatrix::HoverCellChanged(std::int32_t) {}

std::int16_t GSMatrix::MayChange(std::int32_t operation, std::int32_t index, GSCell* cell)
{
    return m_delegate ? m_delegate->MayChange(this, operation, index, cell) : 1;
}

void GSMatrix::DidChange(std::int32_t operation, std::int32_t index)
{
    if (m_delegate)
        m_delegate->DidChange(this, operation, index);
}

std::int16_t GSMatrix::ContextClick(platform::Point point)
{
    return m_delegate ? m_delegate->ContextClick(this, point) : 0;
}

void GSMatrix::DrawBackground(GSDrawing* drawing, const GSIntRect& rect)
{
    // With a clear colour nothing is painted, and what was drawn beneath stays visible.
    if (IsClear(m_background))
        return;
    drawing->SetFillColor(m_background);
    drawing->FillIntRect(rect);
}

// ---- cells
// ---------------------------------------------------------------------------------------------------

std::int16_t GSMatrix::InsertCellChecked(std::int32_t index, GSCell* cell)
{
    // Resolved before anything is asked, so that the delegate hears the same real index in
    // MayChange and in DidChange.
    if (index < 0)
        index = GetCellCount();
    if (!MayChange(kInsertOne, index, cell))
        return 0;
    if (InsertCellAt(index, cell)) {
        DidChange(kInsertOne, index);
        const GSIntRect r = GetCellRect(index);
        (void)ScrollToMakeVisibleInt(r, false);
    }
    return 1;
}

std::int16_t GSMatrix::RemoveCellChecked(std::int32_t index)
{
    // The question carries the cell because it is still there; the report afterwards has the index
    // alone, as the cell may be gone by then.
    if (!MayChange(kDeleteOne, index, GetCellAt(index)))
        return 0;
    RemoveCellAt(index);
    DidChange(kDeleteOne, index);
    return 1;
}

void GSMatrix::RemoveAllCells()
{
    SetIntValue(-1);
    // Going from the last cell to the first, no remaining cell ever changes its index.
    for (std::int32_t i = GetCellCount() - 1; i >= 0; --i)
        RemoveCell(i);
    // The content shrinks to the frame, which leaves nothing to scroll to.
    const GSFrame frame = GetContentFrameRect();
    SetSize({frame.width, frame.height});
    if (HasNativeWindow())
        InvalidateAll(false);
}

void GSMatrix::RemoveCellRange(std::int32_t first, std::int32_t count)
{
    // From 11 cells on, drawing is suspended and the whole window repainted once at the end, in
    // place of a strip for each removal.
    const bool suspend = count >= 11;
    if (suspend)
        BeginRedrawSuspension();
    // Backwards, so that a removal doesn't shift the indices still to come. Indices outside the
    // array are skipped by RemoveCell.
    for (std::int32_t i = first + count - 1; i >= first; --i)
        RemoveCell(i);
    if (suspend) {
        EndRedrawSuspension(0);
        if (HasNativeWindow())
            InvalidateAll(true);
    }
}

void GSMatrix::RemoveCellObject(GSCell* cell)
{
    RemoveCell(IndexOfCell(cell));
}

std::int32_t GSMatrix::IndexOfCell(const GSCell* cell) const
{
    return cell ? std::int32_t(m_cells.IndexOf(cell)) : -1;
}

namespace {

// Count new cells of the class; empty when one could not be made (those made are freed).
std::vector<GSCell*> MakeCells(const GSRuntimeClass* cellClass, std::int32_t count)
{
    std::vector<GSCell*> cells;
    for (std::int32_t i = 0; i < count; ++i) {
        GSObject* object = cellClass ? cellClass->CreateObject() : nullptr;
        auto* cell = dynamic_cast<GSCell*>(object);
        if (!cell) {
            delete object;
            for (GSCell* made : cells)
                delete made;
            return {};
        }
        cells.push_back(cell);
    }
    return cells;
}

} // namespace

std::int32_t GSMatrix::InsertColumn(std::int32_t index, const GSRuntimeClass* cellClass)
{
    // A new column needs one cell per row, so there must be at least one row. The answer is the
    // column index, or -1 when nothing was changed.
    if (index < 0 || index > m_columns || m_rows <= 0)
        return -1;
    // The cells are made before the counts change. If one can't be made, the grid stays as it was.
    const std::vector<GSCell*> cells = MakeCells(cellClass, m_rows);
    if (cells.empty())
        return -1;
    // The column count grows first, so that the index below is the place in the finished grid. For
    // a column at 1 in a grid of 3 columns and 2 rows, the cells go in at 1 and at 1 + 4 = 5, top
    // row first.
    ++m_columns;
    for (std::int32_t row = 0; row < m_rows; ++row)
        InsertCell(index + row * m_columns, cells[std::size_t(row)]);
    return index;
}

std::int32_t GSMatrix::InsertRow(std::int32_t index, const GSRuntimeClass* cellClass)
{
    if (index < 0 || index > m_rows || m_columns <= 0)
        return -1;
    const std::vector<GSCell*> cells = MakeCells(cellClass, m_columns);
    if (cells.empty())
        return -1;
    ++m_rows;
    // The new cells are neighbours in the array: row 1 in a grid of 3 columns fills indices 3, 4
    // and 5. Unlike InsertColumn, the answer is the index of the first new cell, not of the row.
    for (std::int32_t k = 0; k < m_columns; ++k)
        InsertCell(index * m_columns + k, cells[std::size_t(k)]);
    return index * m_columns;
}

void GSMatrix::RemoveColumn(std::int32_t index)
{
    if (index < 0 || index >= m_columns || m_rows <= 0)
        return;
    // Lowered first, because the rows above have already lost a cell when the next one is removed.
    // For column 1 of 3 columns and 2 rows, the removals are at 1 and then at 1 + 2 = 3, where the
    // former cell 4 now stands.
    --m_columns;
    for (std::int32_t row = 0; row < m_rows; ++row)
        RemoveCell(index + row * m_columns);
}

void GSMatrix::RemoveRow(std::int32_t index)
{
    if (index < 0 || index >= m_rows || m_columns <= 0)
        return;
    --m_rows;
    // The row is taken out from its right end, so the cells still to be removed keep their
    // indices.
    for (std::int32_t k = m_columns - 1; k >= 0; --k)
        RemoveCell(index * m_columns + k);
}

std::int32_t GSMatrix::FindCellByTag(std::int32_t tag) const
{
    // Tags needn't be unique; the lowest index with the tag wins.
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GSCell* cell = GetCellAt(i); cell && cell->GetTag() == tag)
            return i;
    }
    return -1;
}

std::int32_t GSMatrix::GetCurrentTag() const
{
    GSCell* cell = GetCellAt(m_current);
    // Without a current cell the answer is 0, the same as for a cell whose tag is 0.
    return cell ? cell->GetTag() : 0;
}

// ---- window and control
// --------------------------------------------------------------------------------------

void* GSMatrix::QueryInterface(const char* name)
{
    // The cast matters: the caller gets a bare void pointer and turns it back into this interface,
    // so it must point at the interface part of the object, not at its start.
    if (name && std::string_view(name) == kMatrixInterfaceName)
        return static_cast<GSMatrixInterface*>(this);
    return GSUserWindow::QueryInterface(name);
}

void GSMatrix::AttachToWindow(GSBaseWindow* window)
{
    // The cells get their host before the window attaches. On the way out the order is reversed:
    // the window detaches first, and the cells are dropped afterwards if that option is set.
    if (window) {
        for (std::int32_t i = 0; i < GetCellCount(); ++i) {
            if (GSCell* cell = GetCellAt(i))
                cell->SetHost(this, this);
        }
        GSUserWindow::AttachToWindow(window);
        return;
    }
    GSUserWindow::AttachToWindow(nullptr);
    if (m_options & kRemoveCellsOnDetach)
        RemoveAllCells();
}

// ---- cell delegate
// ---------------------------------------------------------------------------------------------

std::int32_t GSMatrix::CellAction(std::int32_t kind, GSCell* cell)
{
    const std::int32_t index = IndexOfCell(cell);
    if (index < 0)
        return 0;
    // The delegate hears of the action before the matrix acts on it and may remove or move cells
    // meanwhile. That is why the removal and the repaint below search for the cell again; a search
    // that fails gives -1, which RemoveCell ignores.
    if (m_delegate)
        m_delegate->CellAction(kind, cell);
    // Kinds 102 (lay out again), 103 (remove the cell) and 104 (hand it to HandleCellRequest) end
    // here. Kind 101 selects the cell and, like the remaining kinds, goes on to the repaint; kind
    // 0 is also reported as a changed cell.
    switch (kind) {
    case 102:
        if (m_cellSize.width != 0 || m_cellSize.height != 0)
            m_options |= kLayoutDirty;
        return 0;
    case 103:
        RemoveCell(IndexOfCell(cell));
        return 0;
    case 104:
        HandleCellRequest(cell);
        return 0;
    case 101:
        if (m_options & kSelectable)
            SelectCellAndNotify(index);
        break;
    default:
        break;
    }
    if (!(m_options & kDragTracking) && IsAttached())
        InvalidateContent(GetCellRect(IndexOfCell(cell)));
    if (kind == 0)
        DidChange(kCellChanged, index);
    return 0;
}

GSIntRect GSMatrix::GetCellFrame(GSCell* cell)
{
    const std::int32_t index = IndexOfCell(cell);
    return index < 0 ? GSIntRect{} : GetCellRect(index);
}

// ---- current cell and selection
// -----------------------------------------------------------------------------------

void GSMatrix::SetCurrentIndex(std::int32_t index, std::int16_t exclusive, std::int16_t redraw)
{
    // A matrix that isn't selectable just remembers the index and the anchor; no highlight changes
    // and nothing is repainted.
    if (!(m_options & kSelectable)) {
        m_current = index;
        m_selection.SetAnchor(index);
        return;
    }
    // The focus goes first because giving it up can hand the highlight back to the old current
    // cell, which the steps below then take away again.
    SetFocusCell(-1);
    const std::int32_t count = GetCellCount();
    // An index beyond the last cell changes nothing, and the anchor returns to the current cell. A
    // negative index passes and leaves no cell current.
    if (index < count) {
        const bool multiple = m_selection.AllowsMultipleSelection() != 0;
        if (index == m_current && !multiple) {
            m_selection.SetAnchor(index);
            return;
        }
        // The same index in single selection has returned above, so this branch means multiple
        // selection with exclusive set: all highlights go. Otherwise just the previous current
        // cell loses its own.
        if ((index == m_current || multiple) && exclusive) {
            for (std::int32_t i = count - 1; i >= 0; --i) {
                GSCell* cell = GetCellAt(i);
                if (cell && cell->IsHighlighted()) {
                    cell->SetHighlighted(0, 0);
                    if (redraw)
                        InvalidateCell(i, 1);
                }
            }
        } else if (GSCell* previous = GetCellAt(m_current)) {
            previous->SetHighlighted(0, 0);
            if (redraw)
                InvalidateCell(m_current, 1);
        }
        m_current = index;
        if (GSCell* cell = GetCellAt(index)) {
            cell->SetHighlighted(1, 0);
            if (redraw)
                InvalidateCell(index, 1);
        }
    }
    m_selection.SetAnchor(m_current);
}

void GSMatrix::SetValue(std::int32_t index, std::int16_t scroll)
{
    // With multiple selection the same index still has work to do, since other highlighted cells
    // must be cleared.
    if (!m_selection.AllowsMultipleSelection() && index == m_current)
        return;
    SetCurrentIndex(index, 1, 1);
    if ((m_options & kSelectable) && scroll)
        ScrollCellIntoView(m_current);
}

std::vector<std::int32_t> GSMatrix::GetSelectedIndices() const
{
    // No separate list of the selection is kept; it is read off the cells' highlight flags, in
    // ascending order.
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GSCell* cell = GetCellAt(i); cell && cell->IsHighlighted())
            out.push_back(i);
    }
    return out;
}

void GSMatrix::SelectIndices(const std::vector<std::int32_t>& indices, std::int16_t notify)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GSCell* cell = GetCellAt(i); cell && cell->IsHighlighted()) {
            cell->SetHighlighted(0, 0);
            InvalidateCell(i, 1);
        }
    }
    // The first index given becomes the current cell and the anchor, whatever its order among the
    // others. With an empty list the highlights are cleared but m_current stays.
    if (!indices.empty()) {
        m_current = indices.front();
        m_selection.SetAnchor(m_current);
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
            if (GSCell* cell = GetCellAt(*it)) {
                cell->SetHighlighted(1, 0);
                InvalidateCell(*it, 1);
            }
        }
    }
    if (notify)
        NotifyAction(0);
}

void GSMatrix::DeselectAll(std::int16_t notify)
{
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GSCell* cell = GetCellAt(i); cell && cell->IsHighlighted()) {
            cell->SetHighlighted(0, 0);
            InvalidateCell(i, 1);
        }
    }
    // Without notification just the highlights go and the current index stays; with it the value
    // becomes -1 too, before the action is sent.
    if (notify) {
        SetIntValue(-1);
        NotifyAction(0);
    }
}

void GSMatrix::ToggleCellSelection(std::int32_t index, std::int16_t add)
{
    GSCell* cell = GetCellAt(index);
    if (!cell)
        return;
    // With add set, a cell can only gain the highlight. Without it the highlight is flipped,
    // unless that would leave nothing selected where an empty selection isn't allowed. The current
    // index is left to SetCurrent.
    if (add) {
        if (cell->IsHighlighted())
            return;
        cell->SetHighlighted(1, 0);
    } else {
        if (cell->IsHighlighted() && !m_selection.AllowsEmptySelection()) {
            bool another = false;
            for (std::int32_t i = 0; i < GetCellCount() && !another; ++i) {
                GSCell* other = GetCellAt(i);
                another = i != index && other && other->IsHighlighted();
            }
            if (!another)
                return; // the last selected cell stays selected
        }
        cell->SetHighlighted(cell->IsHighlighted() ? 0 : 1, 0);
    }
    InvalidateCell(index, 1);
}

void GSMatrix::SetFocusCell(std::int32_t index)
{
    if (!(m_options & kFocusTracking))
        return;
    if (index >= GetCellCount())
        index = -1;
    if (index == m_focus)
        return;
    const std::int32_t old = m_focus;
    if (GSCell* cell = GetCellAt(old))
        cell->SetHover(0, 1);
    m_focus = index;
    if (GSCell* cell = GetCellAt(index)) {
        cell->SetHover(1, 0);
        if (IsAttached())
            InvalidateCell(index, 0);
    }
    // While a cell has the focus, the current cell gives up its highlight; when the focus goes to
    // -1, it gets it back. So during hovering the highlight flags don't show the current cell,
    // although m_current still names it.
    if (m_options & kSelectable) {
        if (GSCell* current = GetCellAt(m_current)) {
            if (m_focus < 0 && !current->IsHighlighted())
                current->SetHighlighted(1, 0);
            else if (m_focus >= 0 && current->IsHighlighted())
                current->SetHighlighted(0, 0);
            if (IsAttached())
                InvalidateCell(m_current, 0);
        }
    }
    // Told last, when both cells already carry their new marks.
    if (m_delegate)
        m_delegate->FocusCellChanged(this, old, index);
}

std::int32_t GSMatrix::GetPageCellCount()
{
    const GSFrame visible = GetVisibleContentRect();
    const std::int32_t columns = std::max(1, m_columns);
    if (m_cellSize.height < 0) {
        // Cells of their own heights: as many as fit below the current one, at least one.
        std::int32_t n = 0;
        std::int32_t filled = 0;
        // The current cell counts as the first of the page. With 100 visible and cells 40 high,
        // the sums are 40, 80 and 120, so the page is 2 cells. Even a cell higher than the view
        // makes a page of 1.
        for (std::int32_t i = std::max(0, m_current); i < GetCellCount(); ++i) {
            filled += OwnHeight(i);
            if (filled > visible.height)
                break;
            ++n;
        }
        return std::max(1, n);
    }
    const std::int32_t height = GetCellHeight();
    if (height <= 0)
        return columns; // cells of no height: a page is one row
    // Whole rows, at least one: 100 visible with cells 30 high and 4 columns gives 3 * 4 = 12
    // cells.
    return std::max(1, visible.height / height) * columns;
}

// ---- selection handler's delegate
// --------------------------------------------------------------------------------

void GSMatrix::DeselectAll(GSSelectionHandler&)
{
    DeselectAll(std::int16_t(0));
}

std::int16_t GSMatrix::IsSelected(GSSelectionHandler&, std::int64_t index)
{
    // The range is checked in 64 bits, before the index is narrowed.
    GSCell* cell = index >= 0 && index < GetCellCount() ? GetCellAt(std::int32_t(index)) : nullptr;
    return cell && cell->IsHighlighted() ? 1 : 0;
}

std::int64_t GSMatrix::SelectedCount(GSSelectionHandler&)
{
    std::int64_t n = 0;
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GSCell* cell = GetCellAt(i); cell && cell->IsHighlighted())
            ++n;
    }
    return n;
}

void GSMatrix::SetSelected(GSSelectionHandler&, std::int64_t index, std::int16_t add)
{
    ToggleCellSelection(std::int32_t(index), add);
}

// Moves just the current index. The highlight is changed through SetSelected, so the two
// operations together make up a click.
void GSMatrix::SetCurrent(GSSelectionHandler&, std::int64_t index, std::int16_t notify)
{
    m_current = std::int32_t(index);
    if (notify)
        NotifyAction(0);
}

std::int64_t GSMatrix::GetCurrent(GSSelectionHandler&)
{
    return m_current;
}

void GSMatrix::SelectOnly(GSSelectionHandler& handler, std::int64_t index, std::int16_t notify)
{
    handler.SetAnchor(index);
    if (notify)
        SelectCellAndNotify(std::int32_t(index));
    else
        SetIntValue(std::int32_t(index));
}

void GSMatrix::RestoreCurrent(GSSelectionHandler& handler, std::int64_t index)
{
    handler.SetAnchor(index);
    // In single selection, an unchanged index needs nothing. In multiple selection the call goes
    // through regardless, to take the highlight off the other cells.
    if (handler.AllowsMultipleSelection() || m_current != index)
        SetCurrentIndex(std::int32_t(index), 1, 1);
}

std::int16_t GSMatrix::MayDragItem(GSSelectionHandler&, std::int64_t index)
{
    return MayDragCell(GetCellAt(std::int32_t(index)), std::int32_t(index));
}

void GSMatrix::DragItem(GSSelectionHandler&, std::int64_t index, platform::Point press)
{
    DragCell(std::int32_t(index), press);
}

// ---- drag reorder
// ------------------------------------------------------------------------------------------------

GSWindowIntPoint GSMatrix::ContentPointOfScreen(platform::Point screen)
{
    const platform::Point client = platform::ScreenToClient(GetSafeHwnd(), screen);
    return ConvertWindowPointToContent(GSWindowIntPoint{client.x, client.y});
}

// Here "to" is the cell's final index, counted after it has been taken out. Moving 1 to 3 turns a
// b c d e into a c d b e.
void GSMatrix::MoveCell(std::int32_t from, std::int32_t to)
{
    GSCell* cell = GetCellAt(from);
    if (!cell || from == to || to < 0 || to >= GetCellCount())
        return;
    // Between leaving the array and going back in, the cell would otherwise be held by nobody and
    // could be freed.
    cell->Retain();
    (void)m_cells.RemoveAt(from);
    (void)m_cells.Insert(to, cell);
    cell->Release();
    // Every index between the two places shifts by one towards the old place.
    const auto follow = [&](std::int64_t index) -> std::int64_t {
        // For a move from 1 to 3, old index 1 becomes 3, while 2 and 3 become 1 and 2. For one
        // from 3 to 1, indices 1 and 2 become 2 and 3. An index of -1 matches no case and stays.
        if (index == from)
            return to;
        if (from < to && index > from && index <= to)
            return index - 1;
        if (to < from && index >= to && index < from)
            return index + 1;
        return index;
    };
    m_current = std::int32_t(follow(m_current));
    m_selection.SetAnchor(follow(m_selection.GetAnchor()));
    m_focus = std::int32_t(follow(m_focus));
    if (m_flow)
        m_flow->Reset();
    SetLayoutDirty(1);
}

// Runs a whole drag of one cell with an event loop of its own and returns when the button is
// released or the drag is cancelled. While it runs, m_marker shows the last place the owner
// allowed, and target holds the index used at the release.
void GSMatrix::DragCell(std::int32_t i, platform::Point press)
{
    GSCell* cell = GetCellAt(i);
    if (!cell)
        return;
    // Held for the whole loop, because the callbacks made from it may remove the cell.
    cell->Retain();
    const std::int16_t cursor = GetCursorShape();
    GSAutoScroller scroller(this);
    if (GetSafeHwnd() != platform::kNoWindow)
        (void)platform::SetFocus(GetSafeHwnd());
    GSWindowIntPoint last = ContentPointOfScreen(press);
    const GSIntRect start = GetCellRect(i);
    m_markerPoint = {start.x, start.y};
    m_options |= kDragTracking | kDragInProgress;
    m_marker = kNoMarker;
    DragWillBegin();
    // Starting from the cell's own index means that a release before some place was allowed leaves
    // the order as it is.
    std::int32_t target = i;
    // Follows the pointer: the insertion index under it becomes the marker when the owner allows it.
    const auto track = [&](const GSEvent& e, bool scrolled) {
        GSWindowIntPoint p = ContentPointOfScreen(platform::Point{e.x, e.y});
        // Outside the window, or where another window covers it, the point is pulled to the
        // nearest visible content. In a view 300 wide starting at 0, x 350 counts as 299.
        if (!IsTopmostAtPoint(platform::Point{e.x, e.y})) {
            const GSFrame visible = GetVisibleContentRect();
            p.x = std::clamp(p.x, visible.x, visible.x + std::max(0, visible.width - 1));
            p.y = std::clamp(p.y, visible.y, visible.y + std::max(0, visible.height - 1));
        }
        const bool modifiersChanged = (e.kind & ModifiersChanged) != 0;
        // Scrolling counts as movement, since the content slides under a pointer that stands
        // still. Changed modifier keys count even at the same point, as the owner may answer
        // differently for them.
        if (!((((e.kind & (kEventLeftDrag | kEventMove)) || scrolled) && p != last) || modifiersChanged))
            return;
        last = p;
        std::int16_t flag = 0;
        const std::int32_t to = GetInsertIndexAtPoint(i, p, &flag);
        if (to == target && !flag && !modifiersChanged)
            return;
        const std::int16_t m = MayMoveCell(cell, 0, i, to);
        // A refused place keeps the previous marker and target, so a release there still uses the
        // last place that was allowed.
        if (m == 0)
            return;
        // The old marker's area has to be marked for repaint while m_marker still holds its index.
        InvalidateInsertMarker(m_marker);
        if (m == 2 && HasNativeWindow())
            InvalidateAll(false);
        m_marker = to;
        m_markerPoint = p;
        InvalidateInsertMarker(to);
        target = to;
    };
    // The move that started the drag already counts: the marker shows where the pointer is.
    const GSEvent& startEvent = m_selection.GetDragStartEvent();
    if (startEvent.kind & kEventLeftDrag)
        track(startEvent, false);
    bool cancelled = false;
    BeginInputCapture(this);
    for (;;) {
        GSEvent e;
        if (IsInputQuitting() || !GetNextInputEvent(e, true)) {
            cancelled = true;
            break;
        }
        if (IsCancelInputEvent(e)) {
            cancelled = true;
            break;
        }
        // A drag event without the left button down means that the release went unseen; it ends
        // the drag like a release.
        if ((e.kind & kEventLeftRelease) || ((e.kind & kEventLeftDrag) && !(e.buttons & kButtonLeft)))
            break;
        // The scroller gets the event first, so that track reads the pointer against the content
        // as it stands after scrolling.
        track(e, scroller.HandleEvent(e) != 0);
    }
    EndInputCapture();
    // The marker goes before the owner is asked for the last time, so a repaint caused by the
    // answer doesn't show it.
    InvalidateInsertMarker(m_marker);
    m_marker = kNoMarker;
    m_options &= ~kDragTracking;
    if (!cancelled) {
        const std::int16_t m = MayMoveCell(cell, 1, i, target);
        if (m == 0) {
            platform::SystemBeep();
        } else if (m == 1) {
            // The target was counted with the cell still in the array, but MoveCell wants the
            // index after its removal. Cell 1 dropped in front of 4 therefore goes to 3. CellMoved
            // is told the uncorrected target.
            MoveCell(i, i < target ? target - 1 : target);
            CellMoved(cell, i, target);
            if (HasNativeWindow())
                InvalidateAll(false);
        } else if (HasNativeWindow()) {
            InvalidateAll(false);
        }
    }
    SetCursorShape(cursor, true);
    if (!m_selection.AllowsMultipleSelection() && m_current >= 0) {
        // The current cell is shown selected again and the owner told.
        if (GSCell* current = GetCellAt(m_current); current && !current->IsHighlighted()) {
            current->SetHighlighted(1, 0);
            InvalidateCell(m_current, 1);
        }
        NotifyAction(0);
    }
    m_options &= ~kDragInProgress;
    cell->Release();
}

// ---- context clicks and help
// ---------------------------------------------------------------------------------------

bool GSMatrix::HandleContextClick(platform::Point screen)
{
    const std::int32_t h = HitTestCell(screen);
    m_options |= kInContextClick;
    bool handled = false;
    // Where the option is on, the clicked cell is selected before a menu is asked for, so the menu
    // applies to it. The modifiers are cleared in a copy of the event, which makes the click count
    // as a plain one.
    if ((m_options & kSelectable) && (m_options & kContextClickSelects) && h >= 0) {
        GSEvent plain;
        if (const GSEvent* state = GetCurrentEventState())
            plain = *state;
        plain.modifiers = 0;
        (void)m_selection.SelectWithModifiers(plain, h, 1, (m_options & kContextSelectNotifies) ? 1 : 0);
    }
    // The delegate comes first, then the cell under the pointer. A cell counts as having handled
    // the click whatever it answers, so the window's own handling is reached just when no cell was
    // hit.
    if (ContextClick(screen)) {
        handled = true;
    } else if (GSCell* cell = GetCellAt(h)) {
        BeginCellEvent();
        cell->Retain();
        (void)cell->ShowContextMenu(GetCellRect(h), screen);
        cell->Release();
        EndCellEvent();
        handled = true;
    }
    m_options &= ~kInContextClick;
    return handled || GSUserWindow::HandleContextClick(screen);
}

GSString GSMatrix::GetHelpTextAt(platform::Point screen)
{
    if (GSCell* cell = GetCellAt(HitTestCell(screen))) {
        GSString text = cell->GetHelpText();
        if (text.Length() > 0)
            return text;
    }
    return GSUserWindow::GetHelpTextAt(screen);
}

// ---- setters
// ---------------------------------------------------------------------------------------------------------

void GSMatrix::SetCellSize(GSTSize<std::int32_t> size, std::int16_t scale)
{
    if (scale) {
        const float factor = GetUIScale();
        // Adding 0.49 rounds to the nearest number but sends an exact half down: at a scale of
        // 1.5, a width of 17 gives 25.5 and becomes 25.
        size.width = std::int32_t(std::floor(factor * float(size.width) + 0.49f));
        size.height = std::int32_t(std::floor(factor * float(size.height) + 0.49f));
    }
    // Compared with the nominal size, because stretching may have changed m_cellSize. Setting the
    // same nominal size again thus doesn't undo the stretching.
    if (size == m_nominalSize)
        return;
    m_nominalSize = size;
    if (size != m_cellSize)
        ApplyCellSize(size, true);
}

// Leaves the nominal size alone, and with it the size that stretching starts from.
void GSMatrix::SetCellSizeUnscaled(GSTSize<std::int32_t> size)
{
    if (size != m_cellSize)
        ApplyCellSize(size, true);
}

void GSMatrix::ApplyCellSize(GSTSize<std::int32_t> size, bool redraw)
{
    // The steps are taken from the column and row counts of the old layout, so this must come
    // before they are reset below. A single column or row scrolls by 16, others by one cell; a
    // size below 1 leaves the step as it was.
    if (m_columns == 1)
        m_lineStepX = 16;
    else if (size.width >= 1)
        m_lineStepX = size.width;
    if (m_rows == 1)
        m_lineStepY = 16;
    else if (size.height >= 1)
        m_lineStepY = size.height;
    m_cellSize = size;
    // A count of 0 means that the layout has yet to work it out. Code that divides by the count
    // must guard against it until then.
    m_columns = size.width == 0 ? 1 : 0;
    m_rows = size.height == 0 ? 1 : 0;
    // LayoutForFrame passes false here, as it is in the middle of the layout that this update
    // would ask for.
    if (redraw && IsAttached()) {
        UpdateScrollBars(true);
        if (HasNativeWindow())
            InvalidateAll(false);
    }
}

void GSMatrix::SetSpacing(GSTSize<std::int32_t> spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    SetLayoutDirty(1);
}

void GSMatrix::SetWrapping(std::int16_t on, std::int32_t columns, std::int32_t rows)
{
    SetOption(kWrapOwnWidths, on != 0);
    // Turning wrapping off leaves the counts in place; the next layout replaces them.
    if (on) {
        m_columns = columns;
        m_rows = rows;
    }
}

void GSMatrix::SetScrollVertical(std::int16_t vertical)
{
    SetOption(kScrollsVertically, vertical != 0);
    SetOption(kScrollsHorizontally, vertical == 0);
    UpdateScrollBars(true);
}

void GSMatrix::SetLayoutDirty(std::int16_t on)
{
    if (m_cellSize.width != 0 || m_cellSize.height != 0)
        SetOption(kLayoutDirty, on != 0);
}

void GSMatrix::SetDragReorder(std::int16_t on, std::uint32_t modifiers)
{
    SetOption(kDragReorder, on != 0);
    m_dragModifiers = modifiers;
}

void GSMatrix::SetEditOnDoubleClick(std::int16_t off)
{
    // Zero doesn't mean "on" but "follow the stored setting"; a non-zero argument forces editing
    // off. Cells pick the mode up when they are inserted, so those already present keep theirs.
    const std::int32_t value = off ? 0 : (GetEditOnDoubleClickSetting() ? 1 : 0);
    m_options = (m_options & ~kDoubleClickModeMask) | (std::uint32_t(value) << kDoubleClickModeShift);
    // With editing on, the selection handler waits to see whether a second click follows. When the
    // argument is 0 and the stored setting is off, neither branch runs and the handler keeps its
    // behaviour.
    if (value != 0) {
        m_selection.SetWaitForDoubleClick(1);
        m_options &= ~(kContextSelectNotifies | kDoubleClickSelectNotifies);
    } else if (off) {
        m_selection.SetWaitForDoubleClick(0);
        m_options &= ~kContextSelectNotifies;
    }
}

void GSMatrix::StoreEditOnDoubleClick(std::int16_t value)
{
    ListEditOnDoubleClick().Set(value ? 1 : 0);
}

std::int16_t GSMatrix::GetEditOnDoubleClickSetting()
{
    return ListEditOnDoubleClick().Get() ? 1 : 0;
}

void GSMatrix::SetPrototypeCell(GSCell* cell)
{
    // The new cell is retained before the old one is released, so setting the same cell again
    // can't free it in between.
    if (cell)
        cell->Retain();
    if (m_prototype)
        m_prototype->Release();
    m_prototype = cell;
}

void GSMatrix::SetBackgroundColor(const GSColor& color)
{
    m_background = color;
    if (HasNativeWindow())
        InvalidateAll(false);
}

void GSMatrix::SetSelectionColors(const GSColor& first, const GSColor& second)
{
    m_rowSelection = first;
    m_rowSelection2 = second;
    if (HasNativeWindow())
        InvalidateAll(false);
}

void GSMatrix::SetColumnSelectionColors(const GSColor& first, const GSColor& second)
{
    m_columnSelection = first;
    m_columnSelection2 = second;
    if (HasNativeWindow())
        InvalidateAll(false);
}

// ---- flowing layouts
// ---------------------------------------------------------------------------------------------------

void GSMatrix::SetLayoutKind(std::int32_t kind)
{
    if (kind == m_layoutKind)
        return;
    m_layoutKind = kind;
    // Kind 0 has no flow object, and much of the code tests m_flow to tell the layouts apart.
    // Changing between two other kinds keeps the object and resets it.
    if (kind == 0)
        m_flow.reset();
    else if (m_flow)
        m_flow->Reset();
    else
        m_flow = std::make_unique<GSMatrixFlowLayout>(this);
    if (HasNativeWindow())
        InvalidateAll(false);
}

std::int32_t GSMatrix::GetFlowWidth()
{
    const GSFrame frame = GetContentFrameRect();
    // Until the frame has a width, the content's own width serves.
    return frame.width > 0 ? frame.width : GetContentSize().width;
}

std::pair<std::int32_t, std::int32_t> GSMatrix::GetLineRange(std::int32_t index)
{
    return m_flow ? m_flow->GetLineRange(index) : std::pair<std::int32_t, std::int32_t>{-1, 0};
}

GSIntRect GSMatrix::GetLineRect(std::int32_t index)
{
    return m_flow ? m_flow->GetLineRect(index) : GSIntRect{};
}

// ---- layout
// ------------------------------------------------------------------------------------------------------------

std::int32_t GSMatrix::OwnWidth(std::int32_t index) const
{
    GSCell* cell = GetCellAt(index);
    return cell ? cell->GetSize().width : 0;
}

std::int32_t GSMatrix::OwnHeight(std::int32_t index) const
{
    GSCell* cell = GetCellAt(index);
    return cell ? cell->GetSize().height : 0;
}

std::int32_t GSMatrix::GetCellWidth()
{
    // A negative size is handed back as it is; it means that the cells have widths of their own,
    // so callers test for it before calculating with it.
    if (m_cellSize.width != 0)
        return m_cellSize.width;
    const GSFrame bounds = GetBounds();
    // One spacing is added to the bounds because the last column has none behind it. For bounds of
    // 320, 3 columns and a spacing of 4: 324 / 3 - 4 = 104, and 3 * 104 + 2 * 4 is 320 again.
    return (m_spacing.width + bounds.width) / std::max(m_columns, 1) - m_spacing.width;
}

std::int32_t GSMatrix::GetCellHeight()
{
    if (m_cellSize.height != 0)
        return m_cellSize.height;
    const GSFrame bounds = GetBounds();
    return (m_spacing.height + bounds.height) / std::max(m_rows, 1) - m_spacing.height;
}

GSWindowIntPoint GSMatrix::GetGridOrigin()
{
    const GSFrame bounds = GetBounds();
    GSWindowIntPoint origin{0, 0};
    // Centres what the division left over. With bounds of 322 in the example of GetCellWidth, the
    // cells still take 320 and the grid starts at 1.
    if (m_cellSize.width == 0)
        origin.x = (bounds.width - GetContentWidth()) / 2;
    if (m_cellSize.height == 0)
        origin.y = (bounds.height - GetContentHeight()) / 2;
    return origin;
}

std::int32_t GSMatrix::GetContentWidth()
{
    const std::int32_t count = GetCellCount();
    if (m_cellSize.width < 0) {
        std::int32_t n = count;
        // When the cells wrap, the first m_columns cells alone decide the width.
        if ((m_options & kWrapOwnWidths) && m_columns < count)
            n = m_columns;
        std::int32_t sum = 0;
        for (std::int32_t i = 0; i < n; ++i)
            sum += OwnWidth(i);
        return sum + (n - 1) * m_spacing.width;
    }
    return (GetCellWidth() + m_spacing.width) * m_columns - m_spacing.width;
}

std::int32_t GSMatrix::GetContentHeight()
{
    // The flow layout has to place the cells to know its height, so this can cost more than
    // reading a value.
    if (m_flow)
        return m_flow->PlaceAll().height;
    const std::int32_t count = GetCellCount();
    if (m_cellSize.height < 0) {
        std::int32_t sum = 0;
        for (std::int32_t i = 0; i < count; ++i)
            sum += OwnHeight(i);
        return sum + (count - 1) * m_spacing.height;
    }
    return (GetCellHeight() + m_spacing.height) * m_rows - m_spacing.height;
}

GSIntRect GSMatrix::GetContentRect()
{
    const GSWindowIntPoint origin = GetGridOrigin();
    return GSIntRect{origin.x, origin.y, GetContentWidth(), GetContentHeight()};
}

// Applies a waiting layout first, so the rectangle fits the present cells. With own widths or
// heights, a place without a cell gives an empty rectangle, and each call adds up the cells before
// it.
GSIntRect GSMatrix::GetCellRect(std::int32_t index)
{
    (void)ApplyPendingLayout(GSIntRect{});
    if (m_flow)
        return m_flow->GetRect(index);
    const std::int32_t count = GetCellCount();
    const GSFrame bounds = GetBounds();
    if (m_cellSize.width < 0) {
        std::int32_t y = 0;
        // When wrapped, the index is split into row and column, and the column's size comes from
        // the first row: with 3 columns, cell 7 stands in row 2, column 1, and takes the size of
        // cell 1.
        if ((m_options & kWrapOwnWidths) && m_columns > 0) {
            y += (index / m_columns) * (GetCellHeight() + m_spacing.height);
            index %= m_columns;
        }
        if (index < 0 || index >= count)
            return GSIntRect{};
        std::int32_t x = 0;
        for (std::int32_t i = 0; i < index; ++i)
            x += OwnWidth(i);
        GSTSize<std::int32_t> size = GetCellAt(index)->GetSize();
        if (size.height == 0) {
            size.height = m_cellSize.height != 0
                              ? m_cellSize.height
                              : (m_spacing.height + bounds.height) / std::max(m_rows, 1) - m_spacing.height;
        }
        return GSIntRect{x, y, size.width, size.height};
    }
    if (m_cellSize.height < 0) {
        if (index < 0 || index >= count)
            return GSIntRect{};
        std::int32_t y = 0;
        for (std::int32_t i = 0; i < index; ++i)
            y += OwnHeight(i);
        GSTSize<std::int32_t> size = GetCellAt(index)->GetSize();
        if (size.width == 0)
            size.width = GetCellWidth();
        return GSIntRect{0, y, size.width, size.height};
    }
    // The index isn't checked against the count here. Callers use this for places without a cell,
    // such as the end of the list on appending or the empty rest of a last row under a selection
    // band.
    const GSWindowIntPoint origin = GetGridOrigin();
    GSIntRect r{origin.x, origin.y, GetCellWidth(), GetCellHeight()};
    // A fixed width with a height of 0 makes one row that runs on to the right, so the index alone
    // gives the offset.
    if (m_cellSize.height == 0 && m_cellSize.width != 0) {
        r.x += index * (r.width + m_spacing.width);
    } else if (m_columns != 0) {
        r.x += (index % m_columns) * (r.width + m_spacing.width);
        r.y += (index / m_columns) * (r.height + m_spacing.height);
    }
    return r;
}

std::int32_t GSMatrix::ColumnAtOffset(std::int32_t x)
{
    if (m_cellSize.height < 0)
        return 0;
    if (m_cellSize.width >= 0) {
        // A window-filling grid in a window narrower than its columns has cells of no width.
        const std::int32_t pitch = GetCellWidth() + m_spacing.width;
        // The spacing counts with the cell before it: with 104 wide cells and a spacing of 4, x
        // 105 still gives column 0. HitTestContent sorts such points out by the cell's rectangle.
        return pitch > 0 ? x / pitch : 0;
    }
    // Behind the last cell this returns the number of cells, which is no valid index; the caller
    // has to check.
    std::int32_t column = 0;
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        const std::int32_t w = OwnWidth(i);
        if (x < w)
            break;
        x -= w;
        ++column;
    }
    return column;
}

std::int32_t GSMatrix::RowAtOffset(std::int32_t y)
{
    if (m_cellSize.width < 0 && !(m_options & kWrapOwnWidths))
        return 0;
    // Walks down the cells' own heights, and returns the number of cells for a point below the
    // last one.
    if (m_cellSize.height < 0) {
        std::int32_t row = 0;
        for (std::int32_t i = 0; i < GetCellCount(); ++i) {
            const std::int32_t h = OwnHeight(i);
            if (y < h)
                break;
            y -= h;
            ++row;
        }
        return row;
    }
    const std::int32_t pitch = GetCellHeight() + m_spacing.height;
    return pitch > 0 ? y / pitch : 0;
}

void GSMatrix::ContentAreaChanged(const GSFrame& inner, std::int32_t barWidth, std::int32_t barHeight)
{
    // Gathers the values the layout is calculated from. If LayoutForFrame comes to depend on
    // something further, it must be added here, or a change of it alone won't lead to a new
    // layout.
    LayoutInputs inputs;
    inputs.frame = inner;
    inputs.verticalBar = barWidth;
    inputs.horizontalBar = barHeight;
    inputs.count = GetCellCount();
    inputs.kind = m_layoutKind;
    inputs.cellSize = m_cellSize;
    inputs.spacing = m_spacing;
    inputs.nominal = m_nominalSize;
    inputs.options = m_options & (kScrollsHorizontally | kScrollsVertically | kStretchCells |
                                  kStretchKeepsSquare | kWrapOwnWidths);
    inputs.verticalShown = IsBarShown(kVerticalBar);
    inputs.horizontalShown = IsBarShown(kHorizontalBar);
    // Scrolling asks again with the same frame: the layout stands, and the view is not pulled
    // back to the selection.
    if (m_layoutKnown && inputs == m_lastLayout)
        return;
    // Recorded before the layout runs, so a call that comes back here meanwhile with the same
    // inputs returns at once.
    m_lastLayout = inputs;
    m_layoutKnown = true;
    LayoutForFrame(inner, barWidth, barHeight);
}

void GSMatrix::LayoutForFrame(const GSFrame& frame, std::int32_t vw, std::int32_t hh)
{
    // Called before anything is read, so what the delegate sets on the matrix in response already
    // counts in this layout.
    if (m_delegate)
        m_delegate->FrameChanged(this, frame, vw, hh);
    if (frame.width <= 0 || frame.height <= 0 || m_layoutKind == 1) {
        m_options &= ~kLayoutDirty;
        return;
    }
    const std::int32_t count = GetCellCount();
    const std::int32_t sx = m_spacing.width, sy = m_spacing.height;
    // Widens the cells until a row fills the frame. For a frame of 330, a bar of 16, a spacing of
    // 4 and a nominal width of 100: room is 318, n is 3, and the 6 left over add 2 to each cell.
    // The bar is deducted whether it shows or not, so its appearance doesn't change the size. With
    // fewer cells than fit in one row, nothing is stretched.
    if (m_nominalSize.width != 0 && (m_options & kStretchCells)) {
        const std::int32_t room = sx + frame.width - vw;
        const std::int32_t n = room / (m_nominalSize.width + sx);
        if (n != 0 && count >= n) {
            GSTSize<std::int32_t> size{m_nominalSize.width + (room - n * (m_nominalSize.width + sx)) / n,
                                       m_nominalSize.height};
            if ((m_options & kStretchKeepsSquare) && m_nominalSize.width == m_nominalSize.height)
                size.height = size.width;
            if (size != m_cellSize)
                ApplyCellSize(size, false);
        }
    }
    const std::int32_t w = m_cellSize.width, h = m_cellSize.height;
    // A grid that fills its window keeps the columns and rows it was given.
    if (w == 0 && h == 0) {
        m_options &= ~kLayoutDirty;
        return;
    }
    // From here on g and hgt gather the content's width and height for SetSize. Each case below
    // also settles the columns and rows that its kind of layout needs.
    std::int32_t g = frame.width, hgt = frame.height;
    if (w < 0) {
        if (m_options & kWrapOwnWidths) {
            if (m_columns == 0)
                m_columns = 1;
            m_rows = std::max(1, count / m_columns);
            hgt = GetContentHeight();
        } else {
            m_rows = 1;
            m_columns = count;
        }
        if (GetContentWidth() > frame.width && (m_options & kScrollsHorizontally))
            hgt -= hh;
        g = GetContentWidth();
    } else if (h < 0) {
        m_columns = 1;
        m_rows = count;
        if (GetContentHeight() > frame.height && (m_options & kScrollsVertically))
            g = frame.width - vw;
        hgt = GetContentHeight();
    } else if (m_options & kWrapOwnWidths) {
        g = GetContentWidth();
        hgt = GetContentHeight();
    } else if (m_layoutKind == 2) {
        // Measured at the full width first. If that comes out too high, a vertical bar will take
        // its share, and the narrower lines may break differently, so it is measured again.
        GSTSize<std::int32_t> extent = MeasureFlowLayout(frame.width);
        if ((m_options & kScrollsVertically) && extent.height > frame.height)
            extent = MeasureFlowLayout(frame.width - vw);
        g = extent.width;
        hgt = extent.height;
    } else {
        // As the last column has no spacing behind it, one is added to the frame: 320 with cells
        // of 100 and a spacing of 4 gives 324 / 104 = 3 columns.
        std::int32_t columns = w != 0 ? (frame.width + sx) / (w + sx) : 1;
        std::int32_t rows = h != 0 ? (frame.height + sy) / (h + sy) : 1;
        bool rowsFixed = false;
        // Not everything fits, so room for a scroll bar is deducted and the count along that edge
        // taken again. Vertical scrolling is tried before horizontal.
        if (std::int64_t(columns) * rows < count) {
            if ((m_options & kScrollsVertically) && h != 0) {
                if (w != 0)
                    columns = (frame.width - vw + sx) / (w + sx);
                g = frame.width - vw;
            } else if (m_options & kScrollsHorizontally) {
                if (h != 0) {
                    rows = (frame.height - hh + sy) / (h + sy);
                    rowsFixed = true;
                }
                hgt = frame.height - hh;
            }
        }
        columns = std::max(columns, 1);
        rows = std::max(rows, 1);
        // One count is fixed by the frame, the other follows from the number of cells: 10 cells in
        // 3 fixed rows need 4 columns, and 10 cells in 4 columns need 3 rows.
        if (h == 0 || rowsFixed)
            columns = std::max(1, CeilDiv(count, rows));
        else
            rows = std::max(1, CeilDiv(count, columns));
        m_columns = columns;
        m_rows = rows;
        if (w != 0)
            g = GetContentWidth();
        if (h != 0)
            hgt = GetContentHeight();
    }
    // The content is made at least as large as the frame, less the bar that is showing, so that
    // smaller content doesn't leave a part of the view uncovered.
    if (g >= frame.width) {
        hgt = std::max(hgt, frame.height);
        if (g > frame.width && (m_options & kScrollsHorizontally) && IsBarShown(kHorizontalBar))
            hgt -= hh;
    } else if (hgt > frame.height && (m_options & kScrollsVertically) && IsBarShown(kVerticalBar)) {
        g = frame.width - vw;
    } else {
        g = frame.width;
        hgt = std::max(hgt, frame.height);
    }
    SetSize({g, hgt});
    if (m_flow)
        m_flow->Reset();
    m_options &= ~kLayoutDirty;
    // Scrolls just when something is selected and none of it is fully in view. It must follow
    // SetSize, because the scroll range depends on the new size.
    if (!IsSelectionVisible())
        ScrollCellIntoView(m_current);
}

// Carries out a layout put off by an earlier change and scrolls to the rectangle if one is given.
// The answer is 0 when a layout was waiting, 1 when not.
std::int16_t GSMatrix::ApplyPendingLayout(const GSIntRect& rect)
{
    if (m_options & kLayoutDirty) {
        // The flag is cleared before the work starts: the work itself asks for cell rectangles,
        // which leads back here and would otherwise begin again without end.
        m_options &= ~kLayoutDirty;
        m_layoutKnown = false; // something the inputs do not show changed (a cell's own size)
        if (HasNativeWindow())
            UpdateScrollBars(true);
        if (HasNativeWindow())
            (void)ScrollToMakeVisibleInt(IsEmptyIntRect(rect) ? GetVisibleContentRect() : rect, false);
        return 0;
    }
    if (!IsEmptyIntRect(rect) && HasNativeWindow())
        (void)ScrollToMakeVisibleInt(rect, false);
    return 1;
}

std::int16_t GSMatrix::IsSelectionVisible()
{
    const GSFrame visible = GetVisibleContentRect();
    bool any = false;
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        GSCell* cell = GetCellAt(i);
        if (!cell || !cell->IsHighlighted())
            continue;
        any = true;
        if (ContainsRect(visible, GetCellRect(i)))
            return 1;
    }
    // With nothing selected the answer is yes, which keeps LayoutForFrame from scrolling.
    return any ? 0 : 1;
}

void GSMatrix::ScrollCellIntoView(std::int32_t index)
{
    if (index >= 0 && HasNativeWindow())
        (void)ScrollToMakeVisibleInt(GetCellRect(index), false);
}

std::int32_t GSMatrix::ClampIndex(std::int32_t index) const
{
    // Limits the upper end alone. A negative index passes through, and an empty matrix gives -1.
    return index < GetCellCount() ? index : GetCellCount() - 1;
}

GSIntRect GSMatrix::GetRowBandRect(std::int32_t index)
{
    const GSIntRect r = GetCellRect(index);
    const GSFrame bounds = GetBounds();
    return GSIntRect{0, r.y, bounds.width, bounds.y + bounds.height - r.y};
}

GSIntRect GSMatrix::GetSelectionRect()
{
    if (m_current < 0)
        return GSIntRect{};
    // Multiple selection gives one rectangle around the highlighted cells, which may also cover
    // unselected ones between them.
    if (!m_selection.AllowsMultipleSelection())
        return GetCellRect(m_current);
    GSIntRect out{};
    for (std::int32_t i : GetSelectedIndices())
        out = UnionIntRect(out, GetCellRect(i));
    return out;
}

// ---- hit testing
// -------------------------------------------------------------------------------------------------------

std::int32_t GSMatrix::HitTestCell(platform::Point screen)
{
    if (!IsTopmostAtPoint(screen))
        return -1;
    const platform::Point client = platform::ScreenToClient(GetSafeHwnd(), screen);
    return HitTestContent(ConvertWindowPointToContent(GSWindowIntPoint{client.x, client.y}));
}

std::int32_t GSMatrix::HitTestContent(GSWindowIntPoint p)
{
    (void)ApplyPendingLayout(GSIntRect{});
    if (m_flow)
        return m_flow->HitTest(p);
    const GSWindowIntPoint origin = GetGridOrigin();
    // A point to the right of the last column gives an index in the next row: with 3 columns,
    // column 3 of row 0 is index 3. The rectangle check below rejects it, as it does points in the
    // spacing and before the first cell.
    const std::int64_t index =
        std::int64_t(ColumnAtOffset(p.x - origin.x)) + std::int64_t(RowAtOffset(p.y - origin.y)) * m_columns;
    if (index < 0 || index >= GetCellCount())
        return -1;
    const GSIntRect r = GetCellRect(std::int32_t(index));
    if (p.x < r.x || p.y < r.y || p.x >= r.x + r.width || p.y >= r.y + r.height)
        return -1;
    return std::int32_t(index);
}

// Answers from 0 to the count, where the count means behind the last cell. The flag stays 0 here;
// DragCell reads a non-zero one as a wish to renew the marker although the index is unchanged.
std::int32_t GSMatrix::GetInsertIndexAtPoint(std::int32_t, GSWindowIntPoint p, std::int16_t* flag)
{
    if (flag)
        *flag = 0;
    const std::int32_t count = GetCellCount();
    if (m_layoutKind != 0)
        return m_flow ? m_flow->InsertIndexAt(p) : count;
    std::int32_t r = RowAtOffset(p.y);
    std::int32_t c = ColumnAtOffset(p.x);
    const std::int64_t b = std::int64_t(c) + std::int64_t(r) * m_columns;
    if (b < 0)
        return 0;
    if (b < count) {
        const GSIntRect rect = GetCellRect(std::int32_t(b));
        // Past the middle of a cell the place behind it is meant. In one column, a cell at y 40
        // with height 20 gives its own index up to 50 and the next from 51 on. With several
        // columns, the middle of the width decides.
        if (m_columns == 1) {
            if (p.y > rect.y + rect.height / 2)
                ++r;
        } else if (m_columns > 1 && rect.y < p.y) {
            if (p.x > rect.x + rect.width / 2)
                ++c;
        }
        const std::int64_t result = std::int64_t(c) + std::int64_t(m_columns) * r;
        if (result <= count)
            return std::int32_t(result);
    }
    return count;
}

void GSMatrix::GetInsertMarkerLine(std::int32_t index, std::int32_t indent, GSWindowIntPoint* start,
                                   GSWindowIntPoint* end)
{
    const std::int32_t count = GetCellCount();
    // There is no cell at the end position, so the line is put at the far edge of the last cell
    // instead of at the near edge of the next.
    const bool after = index >= count;
    const GSIntRect r0 = GetCellRect(after ? count - 1 : index);
    const GSWindowIntPoint p{r0.x, after ? r0.y + r0.height - 1 : r0.y};
    const GSFrame bounds = GetBounds();
    GSTreeCellInterface* tree =
        m_layoutKind == 2 ? GetTreeCellInterface(GetCellAt(after ? count - 1 : index)) : nullptr;
    const bool groupRow = tree && tree->IsTreeRow();
    // The line stands upright where cells follow each other sideways and lies flat where they are
    // stacked. In a flow layout, tree rows get the flat line, as they begin a line of their own.
    // The indent shortens just the lines that run to the edge of the bounds.
    if (m_layoutKind == 2 && m_flow && !groupRow && m_cellSize.width != 0) {
        const std::int32_t x = after ? r0.x + r0.width - 1 : r0.x;
        *start = {x, r0.y};
        *end = {x, r0.y + r0.height - 1};
    } else if (m_columns == 1 || m_layoutKind == 2) {
        *start = {p.x + indent, p.y};
        *end = {bounds.x + bounds.width - 1, p.y};
    } else if (m_rows == 1) {
        *start = {p.x, p.y + indent};
        *end = {p.x, bounds.y + bounds.height - 1};
    } else {
        const std::int32_t x = after ? r0.x + r0.width : r0.x;
        *start = {x, r0.y};
        *end = {x, r0.y + r0.height - 1};
    }
}

void GSMatrix::InvalidateInsertMarker(std::int32_t index)
{
    if (index == kNoMarker)
        return;
    GSWindowIntPoint a{}, b{};
    GetInsertMarkerLine(index, 0, &a, &b);
    // The margin of 4 covers the band of DrawInsertMarker, which reaches 3 beyond the line, with
    // one to spare: an upright line at x 10 repaints 6 to 14.
    const std::int32_t x0 = std::min(a.x, b.x) - 4, y0 = std::min(a.y, b.y) - 4;
    InvalidateContent(GSIntRect{x0, y0, std::abs(b.x - a.x) + 9, std::abs(b.y - a.y) + 9});
}

void GSMatrix::DrawInsertMarker(GSDrawing* drawing, std::int32_t index)
{
    GSWindowIntPoint a{}, b{};
    GetInsertMarkerLine(index, 0, &a, &b);
    // A line is drawn as the rectangle around it: 7 pixels of white under 5 of the highlight.
    const auto band = [&](std::int32_t half) {
        const std::int32_t x0 = std::min(a.x, b.x) - half, y0 = std::min(a.y, b.y) - half;
        return GSIntRect{x0, y0, std::abs(b.x - a.x) + 2 * half + 1, std::abs(b.y - a.y) + 2 * half + 1};
    };
    drawing->SetFillColor(GSColor::RGBWhite);
    drawing->FillIntRect(band(3));
    // A clear row colour would leave nothing but the white band, so a fixed colour stands in for
    // it.
    drawing->SetFillColor(IsClear(m_rowSelection) ? GSColor(GSColor::kRGB, 0x33, 0x66, 0xCC, 0xFF, 0)
                                                  : m_rowSelection);
    drawing->FillIntRect(band(2));
}

void GSMatrix::InvalidateContent(const GSIntRect& rect)
{
    if (!HasNativeWindow() || IsEmptyIntRect(rect))
        return;
    const GSWindowFloatRect r{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    SetNeedsDisplayInRect(&r, false);
}

void GSMatrix::InvalidateCell(std::int32_t index, std::int16_t bands)
{
    if (!IsAttached())
        return;
    GSIntRect r = GetCellRect(index);
    // A changed highlight can switch the band of a whole row or column on or off, so the cell's
    // own rectangle isn't enough. For cell 7 with 3 columns, the row is 6 to 8 and the column 1,
    // 4, 7 and so on.
    if (bands && m_layoutKind == 0 && m_columns > 0) {
        const bool rowBand = !IsClear(m_rowSelection), columnBand = !IsClear(m_columnSelection);
        if (rowBand || columnBand) {
            GSIntRect out{};
            const std::int32_t count = GetCellCount();
            if (rowBand) {
                const std::int32_t first = (index / m_columns) * m_columns;
                for (std::int32_t i = first; i < first + m_columns; ++i)
                    out = UnionIntRect(out, GetCellRect(i));
            }
            if (columnBand) {
                for (std::int32_t i = index % m_columns; i < count; i += m_columns)
                    out = UnionIntRect(out, GetCellRect(i));
            }
            r = out;
        }
    }
    InvalidateContent(r);
}

// ---- drawing
// --------------------------------------------------------------------------------------------------------------

void GSMatrix::DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect)
{
    (void)ApplyPendingLayout(GSIntRect{});
    // Rounded outwards, so partly touched pixels are included: 10.4 to 20.2 becomes 10 to 21.
    const std::int32_t left = std::int32_t(std::floor(rect.x)), top = std::int32_t(std::floor(rect.y));
    const GSIntRect dirty{left, top, std::int32_t(std::ceil(rect.x + rect.width)) - left,
                          std::int32_t(std::ceil(rect.y + rect.height)) - top};
    drawing->SetDrawMode(1);
    DrawBackground(drawing, dirty);
    const std::int32_t count = GetCellCount();
    const std::int32_t columns = std::max(1, m_columns);
    const bool grid = m_cellSize.width >= 0 && m_cellSize.height >= 0;
    // The rows (and columns) that meet the dirty rectangle; every place in a grid is found by
    // arithmetic, so a long list draws only what shows.
    std::int32_t firstRow = 0, lastRow = std::max(0, m_rows - 1);
    std::int32_t firstColumn = 0, lastColumn = columns - 1;
    if (grid) {
        const GSWindowIntPoint origin = GetGridOrigin();
        // The first row is limited by the full count before lastRow is narrowed, and lastRow then
        // can't fall below it. At least one row and one column therefore remain, even when the
        // dirty area lies in the margin.
        firstRow = std::clamp(RowAtOffset(std::max(0, dirty.y - origin.y)), 0, lastRow);
        lastRow = std::clamp(RowAtOffset(std::max(0, dirty.y + dirty.height - origin.y)), firstRow, lastRow);
        firstColumn = std::clamp(ColumnAtOffset(std::max(0, dirty.x - origin.x)), 0, lastColumn);
        lastColumn = std::clamp(ColumnAtOffset(std::max(0, dirty.x + dirty.width - origin.x)), firstColumn,
                                lastColumn);
    }
    const bool active = !GetControlParent() || GetControlParent()->IsActive();
    // Bands are painted before the cells, so that the cells draw on top of them. Column bands come
    // after row bands and cover them where they cross.
    if (m_layoutKind == 0 && grid && !IsClear(m_rowSelection)) {
        drawing->SetFillColor(active ? m_rowSelection : Greyed(m_rowSelection));
        for (std::int32_t row = firstRow; row <= lastRow; ++row) {
            bool selected = false;
            // Searches the whole row and not just the dirty columns, since the highlighted cell
            // that calls for the band may lie outside the area being drawn.
            for (std::int32_t i = row * columns; i < std::min(count, (row + 1) * columns) && !selected; ++i)
                selected = GetCellAt(i)->IsHighlighted();
            if (!selected)
                continue;
            // Runs over the full width of the row, so the band also covers places behind the last
            // cell.
            for (std::int32_t c = 0; c < columns; ++c) {
                const GSIntRect r = GetCellRect(row * columns + c);
                if (Overlaps(r, dirty))
                    drawing->FillIntRect(r);
            }
        }
    }
    if (m_layoutKind == 0 && grid && !IsClear(m_columnSelection)) {
        drawing->SetFillColor(active ? m_columnSelection : Greyed(m_columnSelection));
        for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
            bool selected = false;
            for (std::int32_t i = c; i < count && !selected; i += columns)
                selected = GetCellAt(i)->IsHighlighted();
            if (!selected)
                continue;
            for (std::int32_t row = 0; row < std::max(1, m_rows); ++row) {
                const GSIntRect r = GetCellRect(row * columns + c);
                if (Overlaps(r, dirty))
                    drawing->FillIntRect(r);
            }
        }
    }
    const std::int32_t mode = GetDisplayMode();
    const auto drawCell = [&](std::int32_t i) {
        GSCell* cell = GetCellAt(i);
        const GSIntRect r = GetCellRect(i);
        if (!cell || !Overlaps(r, dirty))
            return;
        // Keeps the cell alive should its own drawing code lead to its removal.
        cell->Retain();
        cell->DrawInLayout(drawing, mode, r, nullptr);
        cell->Release();
    };
    if (m_flow) {
        for (std::int32_t i = 0; i < count; ++i) {
            const GSIntRect r = m_flow->GetRect(i);
            // Stopping here relies on the flow layout placing cells from top to bottom in index
            // order.
            if (r.y >= dirty.y + dirty.height)
                break;
            if (GSCell* cell = GetCellAt(i); cell && Overlaps(r, dirty)) {
                cell->Retain();
                cell->DrawInLayout(drawing, mode, r, nullptr);
                cell->Release();
            }
        }
    } else if (grid) {
        for (std::int32_t row = firstRow; row <= lastRow; ++row) {
            for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
                const std::int64_t i = std::int64_t(row) * columns + c;
                if (i < count)
                    drawCell(std::int32_t(i));
            }
        }
    } else {
        // With own widths or heights the position can't be calculated from the index, so the cells
        // are gone through one by one and drawCell drops those outside the dirty area.
        for (std::int32_t i = 0; i < count; ++i)
            drawCell(i);
    }
    // Drawn last, so that it lies over the cells.
    if (m_marker != kNoMarker)
        DrawInsertMarker(drawing, m_marker);
}

// ---- events
// -----------------------------------------------------------------------------------------------------------------

std::int16_t GSMatrix::HandleNavigationKey(GSEvent& event)
{
    const std::int32_t count = GetCellCount();
    // Movement starts from the focus cell when there is one, otherwise from the current cell. With
    // cells but none current, the start is -1, so Right leads to cell 0.
    std::int32_t d = (m_focus >= 0 && m_focus < count) ? m_focus : m_current;
    if (d < 0 && count == 0)
        return 0;
    const std::int32_t columns = std::max(1, m_columns);
    switch (event.key) {
    case kKeyCodeReturn:
    case kKeyCodeEnter:
        // A matrix with list keyboard leaves Return and Enter to others, and so does one without a
        // current cell.
        if ((m_options & kListKeyboard) || d < 0)
            return 0;
        NotifyAction(0);
        break;
    case kKeyCodeUp:
        d -= columns;
        break;
    case kKeyCodeDown:
        d += columns;
        break;
    case kKeyCodeLeft:
        d -= 1;
        break;
    case kKeyCodeRight:
        d += 1;
        break;
    case kKeyCodeHome:
        d = 0;
        break;
    case kKeyCodeEnd:
        d = count - 1;
        break;
    case kKeyCodePageUp:
        d -= GetPageCellCount();
        break;
    case kKeyCodePageDown:
        d += GetPageCellCount();
        break;
    default:
        return 0;
    }
    // Moves beyond the ends stop at the last or first cell: with 10 cells in 4 columns, Down from
    // 7 gives 11 and ends at 9. The key counts as taken even when nothing moves.
    d = std::clamp(d, 0, std::max(0, count - 1));
    if (d != m_current) {
        // With list keyboard the selection handler gets the event, modifiers included, and decides
        // on the selection. Otherwise the cell becomes the value directly, and the action goes out
        // with 1 instead of 0.
        if (m_options & kListKeyboard) {
            (void)m_selection.SelectWithModifiers(event, d, 0, 1);
            if (m_options & kSelectable)
                ScrollCellIntoView(d);
        } else {
            SetIntValue(d);
            NotifyAction(1);
        }
    }
    return 1;
}

std::int16_t GSMatrix::PreHandleEventOf(GSEvent& event)
{
    const bool keyEvent = (event.kind & (kEventKeyDown | KeyUp)) != 0;
    // A key event belongs to no point, so it goes to the current cell instead of the one under the
    // pointer.
    const std::int32_t hit = keyEvent ? -1 : HitTestCell(platform::Point{event.x, event.y});
    m_options |= kInEvent;
    if (m_toolTipCell >= 0 && hit >= 0 && hit != m_toolTipCell)
        m_toolTipCell = -1; // the tip of another cell is asked for afresh
    std::int16_t handled = 0;
    // Navigation comes before the cell, so the current cell doesn't get to see the keys that
    // navigation takes.
    if ((event.kind & kEventKeyDown) && !(event.kind & CharacterFlag) && HandleNavigationKey(event)) {
        m_options &= ~kInEvent;
        return 1;
    }
    const std::int32_t c = keyEvent ? m_current : hit;
    const std::int32_t count = GetCellCount();
    if (event.kind & kEventMove) {
        if (c != m_hover) {
            if (GSCell* old = GetCellAt(m_hover)) {
                const GSIntRect r = GetCellRect(m_hover);
                // The real point may still lie inside the old cell, as when another window covers
                // the matrix, and the cell wouldn't notice that it was left. When another cell was
                // hit, the real event is already outside the old one.
                if (c < 0) {
                    // The cell sees the pointer leave: one pixel left of its top left corner.
                    GSEvent left = event;
                    const GSWindowIntPoint client =
                        ConvertContentPointToWindow(GSWindowIntPoint{r.x - 1, r.y});
                    const platform::Point screen =
                        platform::ClientToScreen(GetSafeHwnd(), {client.x, client.y});
                    left.x = screen.x;
                    left.y = screen.y;
                    (void)old->HandleMouse(r, left);
                } else {
                    (void)old->HandleMouse(r, event);
                }
            }
            // Called while m_hover still holds the old index, so an override can compare the two.
            HoverCellChanged(c);
            m_hover = c;
            if (m_options & kFocusTracking) {
                GSCell* cell = GetCellAt(c);
                // A disabled cell doesn't take the focus; hovering over it clears the focus, as
                // hovering over no cell does.
                SetFocusCell(cell && cell->GetDisabledState() == GSCell::kEnabled ? c : -1);
            }
        }
    }
    GSCell* cell = c >= 0 && c < count ? GetCellAt(c) : nullptr;
    if (cell && cell->GetDisabledState() != GSCell::kInvisible) {
        BeginCellEvent();
        cell->Retain();
        const bool enabled = cell->GetDisabledState() == GSCell::kEnabled;
        const bool press = (event.kind & kEventLeftPress) != 0;
        if (press)
            NoteInputEvent(event); // the button counts as held until a release is read
        // A cell that edits on a double click or acts on the press may take the event itself, and
        // then the selection handler below isn't reached. Such a cell is selected here first.
        if (press && event.clickCount >= 2 && enabled && !cell->IsHighlighted() &&
            (cell->GetFlags() & (GSCell::kFlagDoubleClickEdits | GSCell::kFlagActOnPress))) {
            if (m_options & kDoubleClickSelectNotifies)
                SelectCellAndNotify(c);
            else
                SetIntValue(c);
        }
        handled = cell->HandleMouse(GetCellRect(c), event);
        // A press the cell declined is a selection click or, from the second click on, a double
        // click for the delegate. It counts as taken even when the matrix isn't selectable, so it
        // goes no further.
        if (!handled && press && enabled) {
            if (event.clickCount <= 1) {
                if (m_options & kSelectable)
                    (void)m_selection.HandleClick(event, c, m_dragModifiers);
            } else {
                CellDoubleClicked(c);
            }
            handled = 1;
        }
        cell->Release();
        EndCellEvent();
    }
    // The delegate gets what neither the cell nor the selection took, and the window's own
    // handling comes last.
    if (!handled && m_delegate)
        handled = m_delegate->HandleEvent(this, event);
    m_options &= ~kInEvent;
    if (handled)
        return 1;
    return GSUserWindow::PreHandleEventOf(event);
}
