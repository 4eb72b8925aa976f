#pragma once
// The cells a title bar is made of besides buttons and its background: a one-line string cell for
// the title, a tab bar that lists a window's sub panels, and the local cell host that places,
// draws and hit-tests a list of cells inside one window.

#include "fonts/value/GSFont.h"
#include "foundation/string/GSString.h"
#include "picture/core/PIC.h"
#include "ui/cell/GSCell.h"

#include <cstdint>
#include <vector>

class GSBaseWindow;
class GSTabBarCell;

// Style word bits of the title and tab cells: 0x400 lays them out for a vertical bar (text runs
// upwards along the bar); 0x800 and 0x1000 are the two horizontal variants a bar clears.
enum : std::uint32_t {
    kTitleStyleVertical = 0x400,
    kTitleStyleVariant1 = 0x800,
    kTitleStyleVariant2 = 0x1000,
};

// A cell showing one line of text, shortened with "..." when it does not fit.
class GSStringCell : public GSCell
{
public:
    GSStringCell() = default;
    GSString GetTitle() const override { return m_text; }
    void SetTitle(const GSString& text) override { m_text = text; }
    // Sets the text; with redraw the cell's frame is invalidated.
    void SetText(const GSString& text, std::int16_t redraw);
    void SetFont(const GSFont& font) { m_font = font; }
    GSFont& GetFont() { return m_font; }
    std::uint32_t GetStyle() const { return m_style; }
    void SetStyle(std::uint32_t style) { m_style = style; }
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;

private:
    GSString m_text;
    GSFont m_font;
    std::uint32_t m_style = 0;
};

// What a tab bar reports besides its selection action.
class GSTabBarDelegate
{
public:
    virtual ~GSTabBarDelegate() = default;
    virtual void TabDragged(GSTabBarCell* tabBar, std::int32_t tabIndex, const GSEvent& event) = 0;
    virtual void TabBarClicked(GSTabBarCell* tabBar, const GSEvent& event) = 0;
    // A context click on a tab; non-zero when it was handled.
    virtual std::int16_t TabContextMenu(GSTabBarCell* tabBar, std::int32_t tabIndex)
    {
        (void)tabBar;
        (void)tabIndex;
        return 0;
    }
};

// A row (or, with kTitleStyleVertical, a column) of tabs of equal length. Pressing a tab that is
// not selected selects it and sends the final action; dragging from a tab reports a tab drag; a
// click on the selected tab (or beside the tabs) reports a click on the bar.
class GSTabBarCell : public GSCell
{
public:
    struct Tab
    {
        GSString title;
        PIC icon;
    };
    explicit GSTabBarCell(std::int32_t style = 2) : m_barStyle(style) {}

    std::int32_t GetTabCount() const { return std::int32_t(m_tabs.size()); }
    const Tab& GetTab(std::int32_t index) const { return m_tabs.at(std::size_t(index)); }
    void AddTab(const GSString& title, const PIC& icon);
    void RemoveAllTabs();
    std::int32_t GetSelectedIndex() const { return m_selected; }
    // Selects the tab (-1: none); with redraw the bar is invalidated.
    void SelectTab(std::int32_t index, std::int16_t redraw);
    std::int32_t GetHoverIndex() const { return m_hover; }
    void SetHoverIndex(std::int32_t index, std::int16_t redraw);
    void SetFont(const GSFont& font) { m_font = font; }
    std::uint32_t GetStyle() const { return m_style; }
    void SetStyle(std::uint32_t style) { m_style = style; }
    std::int32_t GetBarStyle() const { return m_barStyle; }
    void SetTabDelegate(GSTabBarDelegate* delegate) { m_tabDelegate = delegate; }
    // Draw mode 1 draws only the selected tab, over whatever lies below it.
    void SetDrawMode(std::int32_t mode) { m_drawMode = mode; }

    // The tab under a point (window coordinates) of a bar drawn in the frame, or -1.
    std::int32_t HitTestTab(const GSIntRect& frame, platform::Point point) const;
    GSIntRect GetTabRect(const GSIntRect& frame, std::int32_t index) const;

    void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;

private:
    std::vector<Tab> m_tabs;
    std::int32_t m_selected = -1;
    std::int32_t m_hover = -1;
    std::int32_t m_barStyle;
    std::int32_t m_drawMode = 0;
    std::uint32_t m_style = 0;
    GSFont m_font;
    GSTabBarDelegate* m_tabDelegate = nullptr;
};
