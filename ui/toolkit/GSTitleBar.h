#pragma once
// The toolkit's own caption strip for windows without a native caption: an owner-drawn child
// window along the top (horizontal) or left (vertical) edge of its owner, made only of cells that
// it places, draws and hit-tests itself: a background, up to three caption buttons (close,
// maximise, collapse), the title, a tab bar of the owner's sub panels and extra cells added by the
// owner. What the user does goes to a GSTitleBarDelegate (normally the window decoration).

#include "foundation/object/GSNotificationCenter.h"
#include "ui/cell/GSButtonCell.h"
#include "ui/control/GSUserWindow.h"
#include "ui/list/GSLocalCellHandler.h"
#include "ui/toolkit/GSTitleBarCells.h"

#include <cstdint>
#include <vector>

class GSTitleBar;

class GSTitleBarDelegate
{
public:
    virtual ~GSTitleBarDelegate() = default;
    // A drag began on the background (tabIndex -1) or on a tab.
    virtual void BeginDrag(GSTitleBar* titleBar, std::int32_t tabIndex, const GSEvent& event) = 0;
    virtual void CloseClicked(GSTitleBar*, double, const GSEvent&) {}
    virtual void CollapseOn(GSTitleBar*, const GSEvent&) {}
    virtual void MaximizeOn(GSTitleBar*, const GSEvent&) {}
    // The maximise or collapse button was switched off.
    virtual void ButtonOff(GSTitleBar*, const GSEvent&) {}
    virtual void BackgroundClicked(GSTitleBar*, const GSEvent&) {}
    virtual void FillContextMenu(GSTitleBar*, const GSEvent&, std::int32_t, void* menu) { (void)menu; }
    // Non-zero asks the bar to redraw.
    virtual std::int16_t IdleUpdate(GSTitleBar*) { return 0; }
    virtual void ExtraCellAction(GSTitleBar*, std::int32_t, GSCell*) {}
};

// The sub panels a window shows as tabs, found with the window's "GSSubPanelControllerInterface".
class GSSubPanelController
{
public:
    virtual ~GSSubPanelController() = default;
    virtual std::int32_t GetSubPanelCount() = 0;
    virtual GSString GetSubPanelTitle(std::int32_t index) = 0;
    virtual PIC GetSubPanelIcon(std::int32_t) { return PIC(); }
    virtual std::int32_t GetCurrentSubPanel() = 0;
    virtual void SelectSubPanel(std::int32_t index) = 0;
    // 1: the first entry's title stands for the window's title.
    virtual std::int32_t GetMode() { return 0; }
};

// The popup menus of the menu layer, reached through hooks that it registers: a new empty menu,
// its entry count, showing it at a screen point and performing the chosen entry, and freeing it.
struct GSPopupMenuHooks
{
    void* (*create)() = nullptr;
    std::int32_t (*count)(void* menu) = nullptr;
    void (*trackAndExecute)(void* menu, platform::Point screen) = nullptr;
    void (*destroy)(void* menu) = nullptr;
};
void SetPopupMenuHooks(const GSPopupMenuHooks& hooks);
const GSPopupMenuHooks& GetPopupMenuHooks();

// Clears the hover of the tab bar that holds the process-wide tab hover, if any.
void ClearTabHover();

class GSTitleBar : public GSUserWindow,
                   public GSLocalCellHandler,
                   public GSBackgroundCell::Client,
                   public GSTabBarDelegate
{
public:
    enum Location : std::int32_t { kLocationStart = 0, kLocationEnd = 1, kLocationNone = 2 };
    // Kind flags.
    enum : std::uint32_t {
        kKindMask = 3,
        kKindFull = 1,
        kKindSimple = 2,
        kKindSmall = 4,
        kKindMaximize = 8,
        kKindWideButtons = 0x10,
        kKindNoClose = 0x20,
        kKindNoCollapse = 0x40,
    };
    // Layout flags.
    enum : std::uint32_t { kLayoutButtonsAtEnd = 1, kLayoutCollapseSlot = 2, kLayoutBorderInset = 4 };
    // Button images (the program's numbered icons).
    enum : std::int32_t {
        kImageClose = -190000,
        kImageCloseVertical = -189999,
        kImageMaximize = -190013,
        kImageMaximizeOn = -190014,
        kImageCollapse = -190010,
        kImageCollapseOn = -190011,
        kImageContextMenu = -100106,
    };

    explicit GSTitleBar(std::int32_t controlId);
    ~GSTitleBar() override;

    // The centre the bars hear "AppIsIdle" from (the application registers its own at start-up;
    // the default notification centre until then). Bars made later observe it.
    static void SetIdleNotificationCenter(GSNotificationCenter* centre);
    static GSNotificationCenter* GetIdleNotificationCenter();

    void SetKind(std::uint32_t kindFlags);
    std::uint32_t GetKind() const { return m_kindFlags; }
    void SetOrientation(std::int32_t orientation);
    std::int32_t GetOrientation() const { return m_orientation; }
    std::uint32_t GetLayoutFlags() const { return m_layoutFlags; }
    void SetLayoutFlag(std::uint32_t bit, bool on)
    {
        m_layoutFlags = on ? (m_layoutFlags | bit) : (m_layoutFlags & ~bit);
    }
    void SetDelegate(GSTitleBarDelegate* delegate) { m_delegate = delegate; }
    GSTitleBarDelegate* GetDelegate() const { return m_delegate; }
    void SetOwner(GSWindow* owner) { m_owner = owner; }
    GSWindow* GetOwner() const { return m_owner; }
    // An empty area lays the cells out in the bar's bounds.
    void SetCellArea(const GSIntRect& area) { m_cellArea = area; }

    void AddCell(GSCell* cell, Location location);
    void RemoveCellWithTag(std::int32_t tag);
    GSCell* FindCellWithTag(std::int32_t tag);

    void SetCloseButtonState(std::int16_t on);
    void SetMaximizeButtonState(std::int16_t on);
    void SetCollapseButtonState(std::int16_t on);

    // Brings title, tabs and selection up to date with the window (null: the owner); true when
    // something changed.
    bool Refresh(GSWindow* window = nullptr);
    std::int32_t HitTestTab(platform::Point point);
    bool ShowContextMenu(const GSEvent& event, std::int32_t tabIndex);

    GSButtonCell& GetCloseButton() { return m_closeButton; }
    GSButtonCell& GetMaximizeButton() { return m_maximizeButton; }
    GSButtonCell& GetCollapseButton() { return m_collapseButton; }
    GSStringCell& GetTitleCell() { return m_titleCell; }
    GSTabBarCell& GetTabBar() { return m_tabBar; }
    GSBackgroundCell& GetBackgroundCell() { return m_background; }
    // The cells in drawing order.
    const std::vector<GSCell*>& GetCells() const { return m_cells; }
    // The bar's thickness for the size class of the kind flags.
    static std::int32_t GetThickness(std::uint32_t kindFlags);

    // ---- the window --------------------------------------------------------------------------
    bool IsActive() const override;
    bool HandleContextClick(platform::Point point) override;
    std::int16_t PreHandleEventOf(GSEvent& event) override;
    GSString GetToolTipTitleAt(platform::Point point) override;
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override;
    void AttachToWindow(GSBaseWindow* window) override;

    // ---- the cell host -----------------------------------------------------------------------
    std::int32_t GetCellCount() override { return std::int32_t(m_cells.size()); }
    GSCell* GetCellAt(std::int32_t index) override;
    GSBaseWindow* GetHostWindow() override { return this; }
    GSIntRect GetCellRect(std::int32_t index, const GSIntRect& bounds) override;
    // The area the cells are laid out in.
    GSIntRect GetCellBounds();
    // The cell's rectangle in the current cell area.
    GSIntRect GetCellFrame(GSCell* cell) override;
    std::int32_t CellAction(std::int32_t kind, GSCell* cell) override;

    // ---- background and tab bar --------------------------------------------------------------
    void Dragged(GSBackgroundCell* cell, const GSEvent& event) override;
    void Clicked(GSBackgroundCell* cell, const GSEvent& press) override;
    void TabDragged(GSTabBarCell* tabBar, std::int32_t tabIndex, const GSEvent& event) override;
    void TabBarClicked(GSTabBarCell* tabBar, const GSEvent& event) override;
    std::int16_t TabContextMenu(GSTabBarCell* tabBar, std::int32_t tabIndex) override;

    // The screen point of the last left press on the bar (where a drag of the bar starts).
    platform::Point GetLastPressPoint() const { return m_lastPress; }

    // What the "AppIsIdle" notification does: delegate update, active state, refresh, hover.
    void IdleCheck();

private:
    // The location of the cell at an index: caption buttons, extra cells, or kLocationNone.
    std::int32_t LocationOf(const GSCell* cell) const;
    bool IsCaptionButton(const GSCell* cell) const;
    void ToggleCollapse(const GSEvent& event);
    void HandleIdle(const GSString& name, void* object, void* userInfo);
    GSFont GetTitleFont() const;

    GSButtonCell m_closeButton;
    GSButtonCell m_maximizeButton;
    GSButtonCell m_collapseButton;
    GSStringCell m_titleCell;
    GSTabBarCell m_tabBar{2};
    GSBackgroundCell m_background;
    std::vector<GSCell*> m_cells;
    std::vector<GSCell*> m_extraCells;
    std::vector<Location> m_extraLocations;
    std::uint32_t m_kindFlags = 0;
    std::uint32_t m_layoutFlags = 0;
    std::int32_t m_orientation = 1;
    GSTitleBarDelegate* m_delegate = nullptr;
    std::int16_t m_lastActive = 0;
    GSIntRect m_cellArea{};
    GSWindow* m_owner = nullptr;
    platform::Point m_lastPress{};
    GSNotificationCenter* m_idleCentre = nullptr;
    GSNotificationDelegateTemp<GSTitleBar> m_idleObserver;
};
