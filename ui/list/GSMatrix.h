#pragma once
// The toolkit's list-and-grid window: one owner-drawn user window that shows any number of cells
// in rows and columns (fixed sizes, sizes that share the window among the columns or rows, or
// each cell's own size along one axis). It keeps the cells in a retaining cell array, its value
// is the index of the current cell (-1 none), and it hosts the cells: it draws them, hit-tests
// the pointer, passes clicks on, selects with the click rules of GSSelectionHandler, moves the
// current cell with the keyboard and reports to an owner through GSMatrixDelegate.
//
// Coordinates are integer content coordinates of the window: origin at the top left of the
// content, y downwards.

#include "ui/control/GSUserWindow.h"
#include "ui/list/GSCellArray.h"
#include "ui/list/GSMatrixFlowLayout.h"
#include "ui/list/GSMatrixInterface.h"
#include "ui/list/GSSelectionHandler.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class GSMatrix;

// The owner's callbacks; every operation has a default answer.
class GSMatrixDelegate
{
public:
    virtual ~GSMatrixDelegate();
    virtual std::int16_t MayDragCell(GSMatrix* matrix, GSCell* cell, std::int32_t index);
    // 0 refuses, 1 accepts (the matrix moves the cell), 2 accepts without moving.
    virtual std::int16_t MayMoveCell(GSMatrix* matrix, GSCell* cell, std::int32_t from, std::int32_t to);
    virtual void CellMoved(GSMatrix* matrix, GSCell* cell, std::int32_t from, std::int32_t to);
    virtual void CellDoubleClicked(GSMatrix* matrix, GSCell* cell, std::int32_t index);
    virtual std::int16_t ContextClick(GSMatrix* matrix, platform::Point point);
    virtual void CellAction(std::int32_t kind, GSCell* cell);
    // Events that no cell took; non-zero when handled.
    virtual std::int16_t HandleEvent(GSMatrix* matrix, GSEvent& event);
    virtual std::int16_t MayChange(GSMatrix* matrix, std::int32_t operation, std::int32_t index,
                                   GSCell* cell);
    virtual void DidChange(GSMatrix* matrix, std::int32_t operation, std::int32_t index);
    virtual void FrameChanged(GSMatrix* matrix, const GSFrame& frame, std::int32_t verticalBarWidth,
                              std::int32_t horizontalBarHeight);
    virtual void* GetInterface(GSMatrix* matrix, const char* name);
    virtual void FocusCellChanged(GSMatrix* matrix, std::int32_t oldIndex, std::int32_t newIndex);
};

class GSMatrix : public GSUserWindow,
                 public GSCellDelegate,
                 public GSMatrixInterface,
                 public GSSelectionHandler::Delegate
{
public:
    // Options word.
    enum : std::uint32_t {
        kRemoveCellsOnDetach = 0x1,
        kDragReorder = 0x2,
        kScrollsHorizontally = 0x4,
        kScrollsVertically = 0x8,
        kSelectable = 0x10,
        kFocusTracking = 0x20,
        kContextClickSelects = 0x40,
        kContextSelectNotifies = 0x80,
        kDoubleClickSelectNotifies = 0x100,
        kStretchCells = 0x200,
        kStretchKeepsSquare = 0x400,
        kLayoutDirty = 0x800,
        kDragTracking = 0x1000,
        kDragInProgress = 0x2000,
        kInContextClick = 0x4000,
        kDoubleClickModeShift = 15,
        kDoubleClickModeMask = 7u << 15,
        kWrapOwnWidths = 0x40000,
        kDropsCreateCells = 0x80000,
        kDropOperationShift = 20,
        kDropOperationMask = 0xFu << 20,
        kListKeyboard = 0x1000000,
        kCellToolTips = 0x2000000,
        kInEvent = 0x4000000,
    };
    static constexpr std::uint32_t kDefaultOptions = 0x031105DC;
    // Change operations of MayChange and DidChange.
    enum : std::int32_t {
        kInsertOne = 0,
        kDeleteOne = 1,
        kCellChanged = 2,
        kAddNew = 3,
        kDeleteSelection = 4
    };
    // The insert marker index that means none.
    static constexpr std::int32_t kNoMarker = std::int32_t(0x80000000u);

    // Cells of the size (scaled by the UI scale when scale is set).
    GSMatrix(GSTSize<std::int32_t> cellSize, std::int16_t scale, std::int32_t controlId);
    // A fixed grid whose cells share the window.
    GSMatrix(std::int32_t columns, std::int32_t rows, std::int32_t controlId);
    ~GSMatrix() override;

    using GSUserWindow::Invalidate;

    // ---- own virtual operations -------------------------------------------------------------------------
    virtual void HandleCellRequest(GSCell* cell);
    virtual void SelectCellAndNotify(std::int32_t index);
    virtual void InsertCell(std::int32_t index, GSCell* cell);
    virtual void RemoveCell(std::int32_t index);
    virtual void BeginCellEvent();
    virtual void EndCellEvent();
    virtual std::int32_t GetInsertIndexAtPoint(std::int32_t ignored, GSWindowIntPoint point,
                                               std::int16_t* flag);
    virtual void DragWillBegin();
    virtual std::int16_t MayDragCell(GSCell* cell, std::int32_t index);
    virtual std::int16_t MayMoveCell(GSCell* cell, std::int32_t phase, std::int32_t from, std::int32_t to);
    virtual void CellMoved(GSCell* cell, std::int32_t from, std::int32_t to);
    virtual void CellDoubleClicked(std::int32_t index);
    // Reorders by dragging the cell from a press (screen point): an insertion marker follows the
    // pointer, the view scrolls beyond the edges, Escape or the right button cancels, and the
    // release moves the cell where MayMoveCell allows it.
    virtual void DragCell(std::int32_t index, platform::Point press);
    // Index -1: the end. 1.
    virtual std::int16_t InsertCellAt(std::int32_t index, GSCell* cell);
    virtual void RemoveCellAt(std::int32_t index);
    virtual void HoverCellChanged(std::int32_t index);
    virtual std::int16_t MayChange(std::int32_t operation, std::int32_t index, GSCell* cell);
    virtual void DidChange(std::int32_t operation, std::int32_t index);
    virtual std::int16_t ContextClick(platform::Point point);
    virtual void DrawBackground(GSDrawing* drawing, const GSIntRect& rect);

    // ---- window and control -----------------------------------------------------------------------------
    void* QueryInterface(const char* name) override;
    std::int16_t PreHandleEventOf(GSEvent& event) override;
    // A context click at a screen point: the cell under it is selected first (keeping a selection
    // that holds it), then the delegate and else the cell may show a menu.
    bool HandleContextClick(platform::Point screen) override;
    // The cell's help text under the point, else the window's.
    GSString GetHelpTextAt(platform::Point screen) override;
    void ContentAreaChanged(const GSFrame& inner, std::int32_t barWidth, std::int32_t barHeight) override;
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override;
    GSColor GetBackgroundColor() override { return m_background; }
    void AttachToWindow(GSBaseWindow* window) override;
    std::int32_t GetValue() override { return m_current; }
    void SetValue(std::int32_t index) override { SetIntValue(index); }
    std::int32_t GetIntValue() const { return m_current; }
    void SetIntValue(std::int32_t index) { SetValue(index, 1); }

    // ---- cell delegate ------------------------------------------------------------------------------------
    std::int32_t CellAction(std::int32_t kind, GSCell* cell) override;
    GSIntRect GetCellFrame(GSCell* cell) override;
    std::int16_t IsCellSelected(GSCell* cell) override { return cell && cell->IsHighlighted() ? 1 : 0; }
    std::int32_t GetDisplayMode() const { return std::int32_t(std::int8_t(m_displayOptions & 0xFF)); }

    // ---- matrix interface ---------------------------------------------------------------------------------
    std::int32_t GetColumnCount() const override { return m_columns; }
    std::int32_t GetRowCount() const override { return m_rows; }
    std::int32_t GetCellCount() const override { return std::int32_t(m_cells.GetCount()); }
    std::int32_t IndexOfCell(const GSCell* cell) const override;
    GSCell* GetCellAt(std::int32_t index) const override { return m_cells.CellAt(index); }
    std::int16_t IsDragReorderEnabled() const override { return (m_options & kDragReorder) ? 1 : 0; }

    // ---- selection handler's delegate ---------------------------------------------------------------------
    void DeselectAll(GSSelectionHandler& handler) override;
    std::int16_t IsSelected(GSSelectionHandler& handler, std::int64_t index) override;
    std::int64_t SelectedCount(GSSelectionHandler& handler) override;
    void SetSelected(GSSelectionHandler& handler, std::int64_t index, std::int16_t add) override;
    void SetCurrent(GSSelectionHandler& handler, std::int64_t index, std::int16_t notify) override;
    std::int64_t GetCurrent(GSSelectionHandler& handler) override;
    void SelectOnly(GSSelectionHandler& handler, std::int64_t index, std::int16_t notify) override;
    void RestoreCurrent(GSSelectionHandler& handler, std::int64_t index) override;
    std::int16_t MayDragItem(GSSelectionHandler& handler, std::int64_t index) override;
    void DragItem(GSSelectionHandler& handler, std::int64_t index, platform::Point press) override;

    // ---- cells
    // ----------------------------------------------------------------------------------------------
    void SetDelegate(GSMatrixDelegate* delegate) { m_delegate = delegate; }
    GSMatrixDelegate* GetDelegate() const { return m_delegate; }
    void AddCell(GSCell* cell) { InsertCell(-1, cell); }
    // Asks MayChange first; DidChange after. 1 when done.
    std::int16_t InsertCellChecked(std::int32_t index, GSCell* cell);
    std::int16_t RemoveCellChecked(std::int32_t index);
    void RemoveAllCells();
    void RemoveCellRange(std::int32_t first, std::int32_t count);
    void RemoveCellObject(GSCell* cell);
    // Table editing: a column (row) of new cells of the class, or its removal. The insertions
    // answer the index of the first new cell, -1 when the place is outside the table or a cell
    // could not be made (nothing changes then).
    std::int32_t InsertColumn(std::int32_t index, const GSRuntimeClass* cellClass);
    std::int32_t InsertRow(std::int32_t index, const GSRuntimeClass* cellClass);
    void RemoveColumn(std::int32_t index);
    void RemoveRow(std::int32_t index);
    std::int32_t FindCellByTag(std::int32_t tag) const;
    std::int32_t GetCurrentTag() const;
    void SetValueToCell(GSCell* cell) { SetIntValue(IndexOfCell(cell)); }
    const GSCellArray& GetCells() const { return m_cells; }

    // ---- current cell and selection
    // --------------------------------------------------------------------------
    void SetValue(std::int32_t index, std::int16_t scroll);
    void SetCurrentIndex(std::int32_t index, std::int16_t exclusive, std::int16_t redraw);
    std::vector<std::int32_t> GetSelectedIndices() const;
    // Every index must be a cell index.
    void SelectIndices(const std::vector<std::int32_t>& indices, std::int16_t notify);
    void DeselectAll(std::int16_t notify);
    void ToggleCellSelection(std::int32_t index, std::int16_t add);
    void SetMultipleSelection(std::int16_t on) { m_selection.SetMultipleSelection(on); }
    void SetEmptySelectionAllowed(std::int16_t on) { m_selection.SetEmptySelectionAllowed(on); }
    GSSelectionHandler& GetSelectionHandler() { return m_selection; }
    void SetFocusCell(std::int32_t index);
    std::int32_t GetFocusCell() const { return m_focus; }
    std::int32_t GetHoverCell() const { return m_hover; }
    // The cells a page key moves by: the visible rows times the columns, at least one row.
    std::int32_t GetPageCellCount();

    // ---- setters
    // ----------------------------------------------------------------------------------------------
    void SetCellSize(GSTSize<std::int32_t> size, std::int16_t scale);
    void SetCellSizeUnscaled(GSTSize<std::int32_t> size);
    GSTSize<std::int32_t> GetCellSize() const { return m_cellSize; }
    GSTSize<std::int32_t> GetNominalCellSize() const { return m_nominalSize; }
    void SetSpacing(GSTSize<std::int32_t> spacing);
    GSTSize<std::int32_t> GetSpacing() const { return m_spacing; }
    void SetSharedCellBorders(std::int16_t on)
    {
        SetSpacing(on ? GSTSize<std::int32_t>{-1, -1} : GSTSize<std::int32_t>{0, 0});
    }
    void SetDefaultCellSize(GSTSize<std::int32_t> size) { m_defaultSize = size; }
    void SetWrapping(std::int16_t on, std::int32_t columns, std::int32_t rows);
    void SetScrollVertical(std::int16_t vertical);
    void SetLayoutDirty(std::int16_t on);
    void SetDragReorder(std::int16_t on, std::uint32_t modifiers);
    // Cells edit their text on a double click unless off is set or the user's setting
    // "ListEditOnDoubleClick" is off; a click then waits for a possible second click.
    void SetEditOnDoubleClick(std::int16_t off);
    // Stores the user's setting (removed again when it is the default, on).
    static void StoreEditOnDoubleClick(std::int16_t value);
    static std::int16_t GetEditOnDoubleClickSetting();
    void SetPrototypeCell(GSCell* cell);
    GSCell* GetPrototypeCell() const { return m_prototype; }
    void SetBackgroundColor(const GSColor& color);
    void SetSelectionColors(const GSColor& first, const GSColor& second);
    void SetColumnSelectionColors(const GSColor& first, const GSColor& second);
    std::uint32_t GetOptions() const { return m_options; }
    void SetOptions(std::uint32_t options) { m_options = options; }
    void SetOption(std::uint32_t bit, bool on) { m_options = on ? (m_options | bit) : (m_options & ~bit); }
    std::int32_t GetInsertMarker() const { return m_marker; }
    void SetInsertMarker(std::int32_t index) { m_marker = index; }

    // ---- flowing layouts --------------------------------------------------------------------------------
    // 0 grid, 1 flowing lines, 2 flowing lines under group rows.
    void SetLayoutKind(std::int32_t kind);
    std::int32_t GetLayoutKind() const { return m_layoutKind; }
    // The width lines flow in: the window frame's, else the content's.
    std::int32_t GetFlowWidth();
    GSTSize<std::int32_t> MeasureFlowLayout(std::int32_t width)
    {
        return GSMatrixFlowLayout::Measure(this, width);
    }
    std::pair<std::int32_t, std::int32_t> GetLineRange(std::int32_t index);
    GSIntRect GetLineRect(std::int32_t index);
    GSMatrixFlowLayout* GetFlowLayout() const { return m_flow.get(); }

    // ---- layout and hit testing
    // ---------------------------------------------------------------------------------
    GSIntRect GetCellRect(std::int32_t index);
    GSWindowIntPoint GetGridOrigin();
    std::int32_t GetCellWidth();
    std::int32_t GetCellHeight();
    std::int32_t ColumnAtOffset(std::int32_t x);
    std::int32_t RowAtOffset(std::int32_t y);
    std::int32_t GetContentWidth();
    std::int32_t GetContentHeight();
    GSIntRect GetContentRect();
    GSIntRect GetRowBandRect(std::int32_t index);
    GSIntRect GetSelectionRect();
    // Lays out for a frame (content area) with the room a vertical and a horizontal scroller take.
    void LayoutForFrame(const GSFrame& frame, std::int32_t verticalBarWidth,
                        std::int32_t horizontalBarHeight);
    // When the layout is dirty, recomputes it and scrolls the rectangle (empty: the visible
    // content) into view, answering 0; otherwise scrolls a non-empty rectangle into view, 1.
    std::int16_t ApplyPendingLayout(const GSIntRect& rect);
    // The cell at a screen point; -1 unless the window is topmost there.
    std::int32_t HitTestCell(platform::Point screen);
    std::int32_t HitTestContent(GSWindowIntPoint point);
    void GetInsertMarkerLine(std::int32_t index, std::int32_t indent, GSWindowIntPoint* start,
                             GSWindowIntPoint* end);
    void InvalidateInsertMarker(std::int32_t index);
    void DrawInsertMarker(GSDrawing* drawing, std::int32_t index);
    static constexpr std::int32_t GetInsertMarkerWidth() { return 7; }
    void InvalidateCell(std::int32_t index, std::int16_t bands);
    void ScrollCellIntoView(std::int32_t index);
    std::int16_t IsSelectionVisible();
    std::int32_t ClampIndex(std::int32_t index) const;

private:
    void Init();
    void InvalidateContent(const GSIntRect& rect);
    bool IsDrawingSuspended() const { return GetRedrawSuspensionCount() > 0; }
    std::int32_t OwnWidth(std::int32_t index) const;
    std::int32_t OwnHeight(std::int32_t index) const;
    GSWindowIntPoint ContentPointOfScreen(platform::Point screen);
    // Moves the cell from one index to another, the current cell, anchor and focus following it.
    void MoveCell(std::int32_t from, std::int32_t to);
    std::int16_t HandleNavigationKey(GSEvent& event);
    void ApplyCellSize(GSTSize<std::int32_t> size, bool redraw);

    // What the last layout was made from; the same inputs need no new layout (scrolling updates
    // the scroll bars, which ask for one).
    struct LayoutInputs
    {
        GSFrame frame{};
        std::int32_t verticalBar = 0, horizontalBar = 0, count = 0, kind = 0;
        GSTSize<std::int32_t> cellSize{}, spacing{}, nominal{};
        std::uint32_t options = 0;
        bool verticalShown = false, horizontalShown = false;
        bool operator==(const LayoutInputs&) const = default;
    };
    LayoutInputs m_lastLayout;
    bool m_layoutKnown = false;

    GSCellArray m_cells;
    GSMatrixDelegate* m_delegate = nullptr;
    GSTSize<std::int32_t> m_nominalSize{0, 0};
    GSTSize<std::int32_t> m_cellSize{0, 0};
    GSTSize<std::int32_t> m_spacing{-1, -1};
    GSTSize<std::int32_t> m_savedSpacing{-1, -1};
    GSTSize<std::int32_t> m_defaultSize{-1, -1};
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_cellEventNesting = 0;
    GSColor m_background = GSColor::Clear;
    GSColor m_rowSelection = GSColor::Clear;
    GSColor m_rowSelection2 = GSColor::Clear;
    GSColor m_columnSelection = GSColor::Clear;
    GSColor m_columnSelection2 = GSColor::Clear;
    std::int32_t m_layoutKind = 0;
    std::unique_ptr<GSMatrixFlowLayout> m_flow; // while the layout kind is not 0
    std::uint32_t m_options = kDefaultOptions;
    std::uint32_t m_displayOptions = 1;
    GSCell* m_prototype = nullptr;
    GSSelectionHandler m_selection;
    std::uint32_t m_dragModifiers = 0;
    std::int32_t m_toolTipCell = -1;
    std::int32_t m_hover = -1;
    std::int32_t m_marker = kNoMarker;
    GSWindowIntPoint m_markerPoint{};
    std::int32_t m_focus = -1;
    std::int32_t m_current = -1;
};
