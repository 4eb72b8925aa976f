#pragma once
// Hosting several cells inside one window or cell without a window of their own each (the tabs of
// a tab bar, the parts of a spin slider, the value cells of a property row).
//
// GSLocalCellHandler is the mix-in such a host embeds: it is the delegate of the inner cells,
// finds the cell under the pointer (the cell with the highest index wins where cells overlap),
// forwards mouse, drag-and-drop, context-menu and tool-tip requests to it, draws every inner cell
// and moves in-place editing on from one editable text cell to the next with the Tab key. The host
// supplies the cells and their rectangles; every operation takes the host rectangle (in the host
// window's coordinates) and remembers it, so that GetCellFrame can answer later.
//
// GSGrowingLocalCellHandler owns its cells in an array and lays them out as a grid of equal cells.

#include "ui/cell/GSCell.h"
#include "ui/list/GSCellArray.h"
#include "ui/list/GSTabKeyFilter.h"

#include <cstdint>
#include <vector>

class GSBaseWindow;
class GSCheckableStringCell;
class GSEditableTextCellInterface;
class GSObject;

class GSLocalCellHandler : public GSCellDelegate
{
public:
    GSLocalCellHandler() = default;
    GSLocalCellHandler(const GSLocalCellHandler&) = delete;
    GSLocalCellHandler& operator=(const GSLocalCellHandler&) = delete;
    ~GSLocalCellHandler() override;

    // ---- the cell delegate ------------------------------------------------------------------------
    // Moves in-place editing on after an edit of one of the cells ended with Tab (Shift+Tab goes
    // backwards).
    std::int32_t CellAction(std::int32_t kind, GSCell* cell) override;
    // The cell's rectangle against the last host rectangle; empty for a cell that is not here.
    GSIntRect GetCellFrame(GSCell* cell) override;
    std::int16_t IsCellSelected(GSCell* cell) override;

    // ---- what the host supplies -------------------------------------------------------------------
    virtual GSBaseWindow* GetHostWindow() = 0;
    virtual std::int32_t GetCellCount() = 0;
    virtual GSCell* GetCellAt(std::int32_t index) = 0;
    // The rectangle of the cell at the index inside the host rectangle.
    virtual GSIntRect GetCellRect(std::int32_t index, const GSIntRect& hostRect) = 0;
    // A tool tip the host gives for an inner cell; empty by default (the cell's own then).
    virtual GSString GetToolTipTextAt(std::int32_t index);
    // Whether the cell at an index counts as selected; 0 by default.
    virtual std::int16_t IsCellSelectedAt(std::int32_t index);

    // ---- forwarding ---------------------------------------------------------------------------------
    // Until the first call (and again after AdoptCells) the handler becomes every cell's delegate,
    // numbers them when it assigns tags and hands editable text cells its key filter; every call
    // gives every cell the host window.
    void AttachCells();
    // Draws every cell that is not hidden in its rectangle with the draw-state override (-1: the
    // cells' own state).
    void DrawCells(GSDrawing* drawing, const GSIntRect& hostRect, void* drawInfo, std::int32_t drawState);
    // A mouse or key event of the host: moves reach every cell (the one under the pointer last),
    // other events the cells under the pointer from the top until one takes it; a key nobody took
    // goes to the last editable text cell. Non-zero when the event was taken.
    std::int16_t HandleMouse(const GSIntRect& hostRect, const GSEvent& event);
    std::int16_t SendMouseToCell(std::int32_t index, const GSIntRect& hostRect, const GSEvent& event);
    // Drag tracking at a point of the host window: phase 0 over the host, 1 left it, 3 drop check.
    // The cell under the point is told it was entered (0), is moved within (2) or left (1).
    std::int16_t TrackDrag(const GSIntRect& hostRect, std::int32_t phase, platform::Point point, void* data,
                           std::int32_t* effect);
    std::int16_t AcceptDrop(const GSIntRect& hostRect, platform::Point point, void* data,
                            std::int32_t* effect);
    // The drag left the host: the target cell loses its drop mark (1), 0 when there was none. The
    // next drag over the host enters its cell afresh.
    std::int16_t DragExited(const GSIntRect& hostRect);
    // A context-menu request at a screen point; non-zero when a cell showed a menu.
    std::int16_t ShowContextMenu(const GSIntRect& hostRect, platform::Point screen);
    // The tool tip under the event's point: the host's text for the cell, else the cell's own.
    GSString GetToolTip(const GSIntRect& hostRect, const GSEvent& event);
    // Starts editing an editable text cell (a negative index: the first one). With a live owner
    // the edit starts later (0 now); else at once, answering whether it ran.
    std::int16_t BeginEditingAt(std::int32_t index, GSObject* owner);

    // ---- look-ups -----------------------------------------------------------------------------------
    // The topmost cell whose rectangle holds the point (count < 0: all cells); -1 when none. Hidden
    // cells are not there.
    std::int32_t CellIndexAtPoint(platform::Point point, const GSIntRect& hostRect, GSIntRect* rect,
                                  std::int32_t count = -1);
    std::int32_t IndexOfCell(const GSCell* cell);
    // The next editable text cell from start in the direction (+1, -1), wrapping; -1 when the walk
    // comes back to the start.
    std::int32_t FindNextEditableCell(std::int32_t start, std::int32_t step);
    std::int32_t FindNextHighlightedCell(std::int32_t index);
    GSCell* FindCellByTag(std::int32_t tag);
    GSCheckableStringCell* CheckableCellAt(std::int32_t index);
    GSEditableTextCellInterface* EditableCellAt(std::int32_t index);
    std::int16_t EditableCellSelectedAt(std::int32_t index, std::int16_t hostSelected);

    // ---- settings over all cells --------------------------------------------------------------------
    // With highlight, every cell is highlighted exactly when its tag is the value; without it, every
    // cell shown with a radio mark is ticked exactly when its tag is the value.
    void SetRadioTag(std::int32_t tag, std::int16_t highlight);
    void SetRadioTag(GSCell* cell, std::int16_t highlight);
    void AdoptCells();
    void SetCellsDelegate(GSCellDelegate* delegate);
    void SetCellsWindow(GSBaseWindow* window);
    void NumberCells();
    void SetCellsFillHighlight(std::int16_t on);
    void SetCellsDisabledState(std::int32_t state);
    void RedrawCell(GSCell* cell);

    // ---- state --------------------------------------------------------------------------------------
    void SetNeedsAttach() { m_needsAttach = 1; }
    void SetAssignsTags(std::int16_t on) { m_assignTags = on; }
    std::int32_t GetDragTargetIndex() const { return m_dragTarget; }
    std::int32_t GetToolTipIndex() const { return m_toolTipIndex; }
    const GSIntRect& GetLastHostRect() const { return m_hostRect; }
    GSTabKeyFilter& GetKeyFilter() { return m_keyFilter; }

private:
    bool IsValidIndex(std::int32_t index) { return index >= 0 && index < GetCellCount(); }
    // The event's screen point in the host window's coordinates.
    platform::Point ToHost(platform::Point screen);
    void RestoreSavedCursor(GSCell* cell);

    std::int16_t m_needsAttach = 1;
    std::int32_t m_dragTarget = -1;
    std::int32_t m_toolTipIndex = -1;
    GSIntRect m_hostRect{};
    std::int16_t m_tabBusy = 0;
    std::int16_t m_tabAgain = 0;
    std::int16_t m_assignTags = 1;
    GSTabKeyFilter m_keyFilter;
};

// Layout flags of the growing handler.
enum : std::uint32_t {
    kGrowingFromRight = 0x2,  // columns counted from the right
    kGrowingRowByRow = 0x4,   // fill row by row (otherwise column by column)
    kGrowingFromBottom = 0x8, // fill row by row, rows counted from the bottom
};

class GSGrowingLocalCellHandler : public GSLocalCellHandler
{
public:
    explicit GSGrowingLocalCellHandler(std::uint32_t layoutFlags);
    ~GSGrowingLocalCellHandler() override;

    // Runs the Tab navigation, then hands the action to the delegate.
    std::int32_t CellAction(std::int32_t kind, GSCell* cell) override;
    // The window when set, else the delegate's host window, else null.
    GSBaseWindow* GetHostWindow() override;
    std::int32_t GetCellCount() override { return std::int32_t(m_cells.GetCount()); }
    GSCell* GetCellAt(std::int32_t index) override { return m_cells.CellAt(index); }
    // The grid place of the index. A cell size of 0 or a host narrower (or lower) than one cell in
    // the fill direction lays out one cell per line.
    GSIntRect GetCellRect(std::int32_t index, const GSIntRect& hostRect) override;

    // The handler that gets every action after this one (not retained; null: none).
    void SetDelegate(GSLocalCellHandler* delegate) { m_delegate = delegate; }
    void SetWindow(GSBaseWindow* window) { m_window = window; }
    // Appends the cell (retained) and becomes its delegate.
    void AddCell(GSCell* cell);
    // Replaces the cells by those of the array and becomes their delegate.
    void SetCells(const GSCellArray& cells);
    const GSCellArray& GetCells() const { return m_cells; }
    // highestTag + 1 entries, each the cell with that tag (null where none; cells whose tags lie
    // outside are left out).
    void CopyCellsByTag(std::int32_t highestTag, std::vector<GSCell*>& out);
    void SetCellSize(GSTSize<std::int32_t> size) { m_cellSize = size; }
    GSTSize<std::int32_t> GetCellSize() const { return m_cellSize; }
    std::uint32_t GetLayoutFlags() const { return m_flags; }
    // The rectangle the cells take: the host's width (row by row) or height (column by column)
    // and as many lines as the cells need, at the host's origin or at the counted-from edge.
    GSIntRect GetContentRect(const GSIntRect& hostRect);
    // Cells per row and per column in the host: at least 1.
    std::int32_t CellsPerRow(const GSIntRect& hostRect) const;
    std::int32_t CellsPerColumn(const GSIntRect& hostRect) const;
    // Lines needed for the cells with perLine cells a line (perLine below 1 counts as 1).
    std::int32_t LinesNeeded(std::int32_t perLine) const;

private:
    bool FillsRowByRow() const { return (m_flags & (kGrowingRowByRow | kGrowingFromBottom)) != 0; }

    GSLocalCellHandler* m_delegate = nullptr;
    GSBaseWindow* m_window = nullptr;
    GSCellArray m_cells;
    std::uint32_t m_flags = 0;
    GSTSize<std::int32_t> m_cellSize{};
};
