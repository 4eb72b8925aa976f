// Title and tab cells of title bars, and the local cell host.

#include "ui/toolkit/GSTitleBarCells.h"

#include "colour/theme/GSUITheme.h"
#include "ui/cell/GSCellText.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"
#include "ui/frame/GSToolbarItems.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/window/GSBaseWindow.h"

#include <algorithm>

namespace {

// Gives null when the cell has no window, or when its window is not a GSWindow. The drawing code
// hands that result straight to the theme colour getters.
const GSWindow* ToolkitWindowOf(const GSCell& cell)
{
    return dynamic_cast<const GSWindow*>(cell.GetWindow());
}

} // namespace

// ---- string cell -------------------------------------------------------------------------------------

void GSStringCell::SetText(const GSString& text, std::int16_t redraw)
{
    // The text is replaced even when it is equal to the old one. Without redraw the old text stays
    // on screen until something else repaints the cell, which suits a caller that changes several
    // cells and invalidates once.
    m_text = text;
    if (redraw)
        SetNeedsDisplay(nullptr);
}

std::int16_t GSStringCell::HandleMouse(const GSIntRect&, const GSEvent&)
{
    return 0; // a label: the press goes to what lies below
}

void GSStringCell::Draw(GSDrawing* drawing, const GSIntRect& rect, void*)
{
    // An empty frame is skipped before any colour is looked up, so a bar too small for its title
    // costs nothing here.
    if (GetDisabledState() == kInvisible || rect.width <= 0 || rect.height <= 0)
        return;
    const GSWindow* window = ToolkitWindowOf(*this);
    const GSColor& text = GetUITextColor(window);
    const GSColor& back = GetUIPanelColor(window);
    // In a vertical bar the title stands in the middle of the strip, shortened to its length.
    const std::int32_t alignment = (m_style & kTitleStyleVertical) ? kCellTextCentre : kCellTextLeft;
    (void)DrawCellText(drawing, rect, back, text, m_font, alignment, m_text, nullptr,
                       GetDisabledState() == kEnabled ? 1 : 0, kCellTextTruncateEnd, nullptr);
}

// ---- tab bar -----------------------------------------------------------------------------------------

void GSTabBarCell::AddTab(const GSString& title, const PIC& icon)
{
    // Neither redraws nor moves the selection. Because the tabs share the bar's length equally,
    // one more tab shifts the rectangles of the others, so a caller filling the bar should finish
    // with a redraw, for instance through SelectTab.
    m_tabs.push_back(Tab{title, icon});
}

void GSTabBarCell::RemoveAllTabs()
{
    // Both indexes refer to positions in m_tabs, so they are reset with it; a kept index would
    // mark whichever new tab landed on that position.
    m_tabs.clear();
    m_selected = -1;
    m_hover = -1;
}

void GSTabBarCell::SelectTab(std::int32_t index, std::int16_t redraw)
{
    // An index outside the list means no selection rather than an error: with three tabs, 3 and -5
    // both become -1. The tabs must therefore be added before one is selected.
    if (index < -1 || index >= GetTabCount())
        index = -1;
    m_selected = index;
    if (redraw)
        SetNeedsDisplay(nullptr);
}

void GSTabBarCell::SetHoverIndex(std::int32_t index, std::int16_t redraw)
{
    // Hover is reported again and again while the pointer moves, so an unchanged index returns
    // before it can invalidate the bar. The index is not checked against the tab count; one
    // without a tab simply matches nothing in Draw.
    if (m_hover == index)
        return;
    m_hover = index;
    if (redraw)
        SetNeedsDisplay(nullptr);
}

// Each edge is computed from the whole length instead of adding up a rounded tab width, so
// neighbours share an edge and the last tab ends exactly at the frame's end. A width of 100 with
// three tabs gives edges 0, 33, 66 and 100, hence widths 33, 33 and 34. The 64-bit product keeps
// length times index from overflowing.
GSIntRect GSTabBarCell::GetTabRect(const GSIntRect& frame, std::int32_t index) const
{
    const std::int32_t n = GetTabCount();
    if (n <= 0 || index < 0 || index >= n)
        return GSIntRect{};
    if (m_style & kTitleStyleVertical) {
        const std::int32_t y0 = frame.y + std::int32_t(std::int64_t(frame.height) * index / n);
        const std::int32_t y1 = frame.y + std::int32_t(std::int64_t(frame.height) * (index + 1) / n);
        return GSIntRect{frame.x, y0, frame.width, y1 - y0};
    }
    const std::int32_t x0 = frame.x + std::int32_t(std::int64_t(frame.width) * index / n);
    const std::int32_t x1 = frame.x + std::int32_t(std::int64_t(frame.width) * (index + 1) / n);
    return GSIntRect{x0, frame.y, x1 - x0, frame.height};
}

std::int32_t GSTabBarCell::HitTestTab(const GSIntRect& frame, platform::Point point) const
{
    // Uses the same rectangles as Draw, so what is hit is what is seen, provided that the caller
    // passes the frame the bar was drawn in.
    for (std::int32_t i = 0; i < GetTabCount(); ++i) {
        if (IntRectContains(GetTabRect(frame, i), point))
            return i;
    }
    return -1;
}

void GSTabBarCell::Draw(GSDrawing* drawing, const GSIntRect& rect, void*)
{
    if (GetDisabledState() == kInvisible)
        return;
    const GSWindow* window = ToolkitWindowOf(*this);
    const GSColor& text = GetUITextColor(window);
    const GSColor& panel = GetUIPanelColor(window);
    const GSColor& back = GetUIBackgroundColor(window);
    for (std::int32_t i = 0; i < GetTabCount(); ++i) {
        const bool selected = i == m_selected;
        // In this mode the other tabs are left out completely: no hover tint, separator or text.
        if (m_drawMode == 1 && !selected)
            continue;
        const GSIntRect r = GetTabRect(rect, i);
        // The selected tab takes the panel's colour, so that it reads as joined to the panel
        // below; a hovered tab is tinted.
        if (selected) {
            drawing->SetFillColor(panel);
            drawing->FillRect(GSFloatRect{float(r.x), float(r.y), float(r.width), float(r.height)});
        } else if (i == m_hover) {
            FillHoverHighlight(drawing, GetWindow(), r, 0);
        }
        // The separator lies on this tab's far edge. With tab 2 of four selected, only tab 0 draws
        // one: tab 1 borders on the selected tab, tab 2 is selected itself and tab 3 is the last.
        if (m_drawMode != 1 && !selected && i + 1 < GetTabCount() && i + 1 != m_selected) {
            // A separator between two unselected tabs.
            drawing->SetFillColor(back);
            if (m_style & kTitleStyleVertical)
                drawing->FillRect(
                    GSFloatRect{float(r.x + 2), float(r.y + r.height - 1), float(r.width - 4), 1});
            else
                drawing->FillRect(
                    GSFloatRect{float(r.x + r.width - 1), float(r.y + 2), 1, float(r.height - 4)});
        }
        // Three units stay free on either side of the text; a tab narrower than six units gets
        // width 0 instead of a negative one.
        const GSIntRect textRect{r.x + 3, r.y, std::max(0, r.width - 6), r.height};
        const Tab& tab = m_tabs[std::size_t(i)];
        (void)DrawCellText(drawing, textRect, selected ? panel : back, text, m_font, kCellTextCentre,
                           tab.title, tab.icon.IsEmpty() ? nullptr : &tab.icon,
                           GetDisabledState() == kEnabled ? 1 : 0, kCellTextTruncateEnd, nullptr);
    }
}

std::int16_t GSTabBarCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    if (GetDisabledState() != kEnabled)
        return 0;
    // The event carries a screen point, while the tab rectangles are in window coordinates.
    const platform::Point point = ScreenToWindow(event.screen);
    const std::int32_t index = HitTestTab(frame, point);
    // A right press beside the tabs, or one that the delegate does not handle, returns 0 so that
    // the caller can still act on it.
    if (event.kind == kEventRightPress) {
        if (!m_tabDelegate || index < 0)
            return 0;
        return m_tabDelegate->TabContextMenu(this, index) ? 1 : 0;
    }
    if (event.kind != kEventLeftPress)
        return 0;
    NoteInputEvent(event);
    GSTabBarDelegate* delegate = m_tabDelegate; // the delegate may delete this cell
    // Has to be noted before SelectTab changes m_selected. The release below would otherwise take
    // every press on a tab for a click on the already selected one.
    const bool wasSelected = index >= 0 && index == m_selected;
    if (index >= 0 && !wasSelected) {
        SelectTab(index, 1);
        // The action may end in the deletion of this cell. On false the method leaves at once
        // without touching a member; the press still counts as handled.
        if (!SendActionSurviving(kCellActionFinal))
            return 1;
    }
    if (!delegate)
        return 1;
    GSEvent e;
    // Follows the mouse until the press turns into a drag or a click. The first drag event
    // decides, without a minimum distance, and a drag that began beside the tabs is swallowed. A
    // release is reported only when the press did not select a new tab, since that was already
    // announced by the action. A right press or Escape gives up silently.
    while (GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftDrag) {
            if (index >= 0)
                delegate->TabDragged(this, index, e);
            return 1;
        }
        if (e.kind == kEventLeftRelease) {
            if (index < 0 || wasSelected)
                delegate->TabBarClicked(this, e);
            return 1;
        }
        if (e.kind == kEventRightPress || (e.kind == kEventKeyDown && e.key == kKeyCodeEscape))
            return 1;
    }
    return 1;
}
