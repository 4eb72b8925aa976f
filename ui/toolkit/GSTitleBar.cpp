// Title bars: cells, layout, actions, tabs of sub panels, context menus and idle refresh.

#include "ui/toolkit/GSTitleBar.h"

#include "colour/theme/GSUITheme.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"
#include "ui/frame/GSToolbarItems.h"
#include "ui/framework/CWinApp.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>
#include <string_view>

namespace {

// Builds, lays out and refreshes a title bar made of cells: background, caption buttons, a title
// or tabs, and the caller's extra cells. SetKind fills m_cells, and GetCellRect derives positions
// from the order of that list, so drawing and tool tips agree. Refresh copies titles, icons and
// the selection from the owner window or its sub panels; drawing, tab hit tests and idle
// notifications call it. Clicks arrive in CellAction and the background and tab callbacks, which
// mostly pass them to the delegate. The hover holder, menu hooks and idle centre are shared by all
// bars.
GSNotificationCenter* g_idleCentre = nullptr;
// The one bar whose tab HitTestTab lit last. It is not owned; the destructor resets it when that
// bar goes, so it never points to a destroyed one.
GSTitleBar* g_tabHoverHolder = nullptr;
GSPopupMenuHooks g_menuHooks;

// Scales a length by the interface scale and rounds to whole pixels, an exact half going down: 5
// at scale 1.5 gives 7.5 + 0.49 = 7.99, cut to 7. Meant for lengths that are not negative, as the
// cast cuts towards zero.
std::int32_t Px(float v)
{
    return std::int32_t(v * GetUIScale() + 0.49f);
}

// Compares the characters up to the terminating zero; a null C string counts as empty, so a
// missing title equals an empty one and causes no refresh.
bool SameText(const GSString& a, const GSString& b)
{
    const char* x = a.CString();
    const char* y = b.CString();
    return std::string_view(x ? x : "") == std::string_view(y ? y : "");
}

PIC LoadIcon(std::int32_t number)
{
    PIC picture;
    if (picture.LoadBitmapResource(number) != 0)
        return PIC(); // no icon of that number: the bar draws the button's sign itself
    return picture;
}

// Null when there is no window or it does not offer the interface; Refresh and CellAction then
// carry on without sub panels. The cast relies on the window answering this name with a
// GSSubPanelController pointer.
GSSubPanelController* SubPanelControllerOf(GSWindow* window)
{
    return window
               ? static_cast<GSSubPanelController*>(window->QueryInterface("GSSubPanelControllerInterface"))
               : nullptr;
}

// Draws the sign of a caption button whose icon is missing: a cross, a square (two when on), a
// bar (a plus when on).
class CaptionSigns : public GSButtonCellDrawDelegate
{
public:
    enum Sign { kClose, kMaximize, kCollapse };
    explicit CaptionSigns(Sign sign) : m_sign(sign) {}
    void DrawButtonCell(GSDrawing* drawing, GSButtonCell* cell, const GSIntRect& rect, void*) override
    {
        // A button with a picture draws itself, so a sign appears only where LoadIcon came back
        // empty.
        if (cell->HasImage(GSButtonCell::kPictureNormal))
            return;
        // The cast gives null when the cell's window is not a GSWindow, and the colours are then
        // asked for without a window.
        const GSWindow* window = dynamic_cast<const GSWindow*>(cell->GetWindow());
        GSColor colour = cell->GetDisabledState() == GSCell::kEnabled ? GetUITextColor(window)
                                                                      : GetUIDimmedTextColor(window);
        const std::int32_t sign = m_sign == kClose      ? kCaptionSignClose
                                  : m_sign == kMaximize ? kCaptionSignMaximize
                                                        : kCaptionSignMinimize;
        DrawCaptionSign(drawing, rect, sign, cell->IsHighlighted() != 0, colour);
    }

private:
    Sign m_sign;
};

// One delegate per sign serves all bars. That works because the sign is fixed at construction and
// the rest is read from the cell being drawn, so no state of a bar is kept here.
CaptionSigns g_closeSign(CaptionSigns::kClose);
CaptionSigns g_maximizeSign(CaptionSigns::kMaximize);
CaptionSigns g_collapseSign(CaptionSigns::kCollapse);

} // namespace

// Copies the set of hooks and replaces the previous one whole. ShowContextMenu shows nothing until
// all four functions it uses are set.
void SetPopupMenuHooks(const GSPopupMenuHooks& hooks)
{
    g_menuHooks = hooks;
}

const GSPopupMenuHooks& GetPopupMenuHooks()
{
    return g_menuHooks;
}

// Takes the hover off whichever bar holds it, which need not be the caller's, and leaves no
// holder. Without a holder it does nothing.
void ClearTabHover()
{
    if (g_tabHoverHolder)
        g_tabHoverHolder->GetTabBar().SetHoverIndex(-1, 1);
    g_tabHoverHolder = nullptr;
}

// ---- construction ------------------------------------------------------------------------------------

void GSTitleBar::SetIdleNotificationCenter(GSNotificationCenter* centre)
{
    // Bars pick up the centre in their constructor, so this affects only bars created afterwards;
    // existing ones keep observing the centre they stored.
    g_idleCentre = centre;
}

GSNotificationCenter* GSTitleBar::GetIdleNotificationCenter()
{
    return g_idleCentre ? g_idleCentre : GetDefaultNotificationCenter();
}

GSTitleBar::GSTitleBar(std::int32_t controlId)
    : GSUserWindow(controlId), m_idleObserver(this, &GSTitleBar::HandleIdle)
{
    SetAssignsTags(0); // the cells' tags are the caller's
    // The embedded cells are retained once, so that a release by whoever hosts them never frees them.
    for (GSCell* cell : std::initializer_list<GSCell*>{&m_closeButton, &m_maximizeButton, &m_collapseButton,
                                                       &m_titleCell, &m_tabBar, &m_background})
        cell->Retain();
    // With the bar as host, the buttons' actions come back to CellAction.
    for (GSButtonCell* button : {&m_closeButton, &m_maximizeButton, &m_collapseButton}) {
        button->SetHost(this, this);
        button->SetMode(GSButtonCell::kModeTool);
        button->SetFlagBit(GSCell::kFlagHoverTracking, true);
    }
    m_closeButton.SetImage(LoadIcon(kImageClose), GSButtonCell::kPictureNormal);
    m_closeButton.SetMomentary(true);
    m_closeButton.SetDrawDelegate(&g_closeSign);
    // Maximize and collapse are toggles, unlike the momentary close button: their highlight is the
    // lasting on state that CellAction, Clicked and ToggleCollapse read.
    m_maximizeButton.MakeToggleButton(LoadIcon(kImageMaximizeOn), LoadIcon(kImageMaximize));
    m_maximizeButton.SetDrawDelegate(&g_maximizeSign);
    m_collapseButton.MakeToggleButton(LoadIcon(kImageCollapseOn), LoadIcon(kImageCollapse));
    m_collapseButton.SetDrawDelegate(&g_collapseSign);
    m_titleCell.SetHost(this, this);
    m_tabBar.SetHost(this, this);
    m_tabBar.SetTabDelegate(this);
    // The tabs start hidden and the title takes their place until Refresh finds sub panels in a
    // bar of the full kind.
    m_tabBar.SetDisabledState(GSCell::kInvisible, 0);
    m_background.SetHost(this, this);
    m_background.SetClient(this);
    m_background.SetStyle(1);
    SetKind(0);
    // The centre is remembered because the global one may be replaced later, and the destructor
    // has to stop observing at the same centre.
    m_idleCentre = GetIdleNotificationCenter();
    m_idleObserver.Observe(m_idleCentre, "AppIsIdle", nullptr);
}

GSTitleBar::~GSTitleBar()
{
    m_idleObserver.StopObservingAll(m_idleCentre);
    if (g_tabHoverHolder == this)
        g_tabHoverHolder = nullptr;
    // Extra cells belong to the caller and may outlive the bar, so they are only detached from it,
    // not released.
    for (GSCell* cell : m_extraCells)
        cell->SetHost(nullptr, nullptr);
}

std::int32_t GSTitleBar::GetThickness(std::uint32_t kindFlags)
{
    return GetTitleBarHeight((kindFlags & kKindSmall) != 0);
}

GSFont GSTitleBar::GetTitleFont() const
{
    return GetTitleBarFont((m_kindFlags & kKindSmall) != 0);
}

// Orientation 0 puts the bar at the left as a strip of width t; otherwise it lies across the top
// with height t. For t = 20 and a frame of 300 x 200, a top bar makes the frame 300 x 220 and
// moves the children down by 20. Returns null when the owner has no native window or the bar
// cannot be created.
GSTitleBar* GSWindow::CreateTitleBar(GSWindow* owner, GSTitleBarDelegate* delegate, std::uint32_t kindFlags,
                                     std::int32_t orientation)
{
    if (!owner || !owner->HasNativeWindow())
        return nullptr;
    auto* bar = new (std::nothrow) GSTitleBar(0);
    if (!bar)
        return nullptr;
    const std::int32_t t = GSTitleBar::GetThickness(kindFlags);
    // Room for the bar: the owner grows by its thickness and its children move out of its way.
    GSFrame frame = owner->GetWindowFrame(false);
    if (orientation == 0) {
        frame.width += t;
        owner->MoveChildrenBy(platform::Point{t, 0});
    } else {
        frame.height += t;
        owner->MoveChildrenBy(platform::Point{0, t});
    }
    owner->SetFrame(frame, false, nullptr);
    // Read after SetFrame, so that the bar spans the content of the enlarged owner.
    const GSFrame content = owner->GetContentFrame(false);
    const platform::Rect rect = orientation == 0
                                    ? platform::Rect::FromSize(content.x, content.y, t, content.height)
                                    : platform::Rect::FromSize(content.x, content.y, content.width, t);
    bar->SetOwner(owner);
    bar->SetOrientation(orientation);
    if (!bar->CreateNativeWindow(owner, rect, false, platform::kNoWindow)) {
        delete bar;
        return nullptr;
    }
    // This follows SetOwner and SetOrientation on purpose: SetKind picks the close icon by
    // orientation, and its Refresh needs the owner to read the title or tabs from.
    bar->SetKind(kindFlags & 0x7F);
    bar->SetDelegate(delegate);
    return bar;
}

// ---- kind, orientation, cells ------------------------------------------------------------------------

void GSTitleBar::SetKind(std::uint32_t kindFlags)
{
    m_kindFlags = kindFlags;
    m_cells.clear();
    const bool small = (kindFlags & kKindSmall) != 0;
    switch (kindFlags & kKindMask) {
    case kKindFull:
        m_layoutFlags |= kLayoutButtonsAtEnd | kLayoutCollapseSlot;
        m_background.SetFlagBit(GSCell::kFlagHasPopupPart, true);
        m_cells.push_back(&m_background);
        if (!(kindFlags & kKindNoClose))
            m_cells.push_back(&m_closeButton);
        if (kindFlags & kKindMaximize)
            m_cells.push_back(&m_maximizeButton);
        if (!(kindFlags & kKindNoCollapse))
            m_cells.push_back(&m_collapseButton);
        m_cells.push_back(&m_titleCell);
        m_cells.push_back(&m_tabBar);
        m_tabBar.SetFlagBit(0x10, true);
        m_titleCell.SetFont(GetTitleBarFont(small));
        m_tabBar.SetFont(GetTitleBarFont(small));
        // Only a vertical bar of normal size takes the vertical close icon, so the orientation has
        // to be set before the kind.
        if (m_orientation == 0 && !small) {
            const PIC icon = LoadIcon(kImageCloseVertical);
            m_closeButton.SetImage(icon, GSButtonCell::kPictureNormal);
        }
        break;
    case kKindSimple:
        // The simple kind has neither close and maximize buttons nor tabs. With the buttons-at-end
        // bit cleared, the collapse button moves to the start of the bar.
        m_layoutFlags = (m_layoutFlags | kLayoutCollapseSlot) & ~std::uint32_t(kLayoutButtonsAtEnd);
        m_background.SetFlagBit(GSCell::kFlagHasPopupPart, true);
        m_cells.push_back(&m_background);
        if (!(kindFlags & kKindNoCollapse))
            m_cells.push_back(&m_collapseButton);
        m_cells.push_back(&m_titleCell);
        m_titleCell.SetFont(GetTitleBarFont(small));
        break;
    default:
        // Any other kind has no built-in cells, not even a background; only the extra cells below
        // remain.
        m_layoutFlags &= ~std::uint32_t(kLayoutButtonsAtEnd | kLayoutCollapseSlot);
        break;
    }
    // Extra cells are kept in their own list, which is why they survive the clear above and a
    // change of kind.
    for (GSCell* cell : m_extraCells)
        m_cells.push_back(cell);
    (void)Refresh(nullptr);
}

// Replaces only the vertical and variant bits of the two styles and keeps the others. Any
// orientation but 1 counts as vertical here. The close icon is not chosen again; that happens in
// SetKind.
void GSTitleBar::SetOrientation(std::int32_t orientation)
{
    m_orientation = orientation;
    const std::uint32_t all = kTitleStyleVertical | kTitleStyleVariant1 | kTitleStyleVariant2;
    const std::uint32_t bits = orientation == 1 ? 0u : std::uint32_t(kTitleStyleVertical);
    m_titleCell.SetStyle((m_titleCell.GetStyle() & ~all) | bits);
    m_tabBar.SetStyle((m_tabBar.GetStyle() & ~all) | bits);
}

// Registers the cell in three lists: m_extraCells and m_extraLocations, which must stay parallel
// because LocationOf uses one index for both, and m_cells for drawing and layout. No reference is
// taken here, so the caller keeps the cell alive while it is in the bar. Null is ignored.
void GSTitleBar::AddCell(GSCell* cell, Location location)
{
    if (!cell)
        return;
    if (m_extraCells.empty())
        m_extraCells.reserve(8);
    m_extraCells.push_back(cell);
    m_extraLocations.push_back(location);
    cell->SetHost(this, this);
    m_cells.push_back(cell);
    Invalidate(nullptr, false);
}

// Searches from the back, so of several cells with the same tag the one added last goes, and only
// that one. It has to leave all three lists, or the layout would go on reserving a slot for it.
void GSTitleBar::RemoveCellWithTag(std::int32_t tag)
{
    for (std::size_t i = m_extraCells.size(); i-- > 0;) {
        GSCell* cell = m_extraCells[i];
        if (cell->GetTag() != tag)
            continue;
        m_extraCells.erase(m_extraCells.begin() + std::ptrdiff_t(i));
        m_extraLocations.erase(m_extraLocations.begin() + std::ptrdiff_t(i));
        for (std::size_t j = m_cells.size(); j-- > 0;) {
            if (m_cells[j] == cell) {
                m_cells.erase(m_cells.begin() + std::ptrdiff_t(j));
                break;
            }
        }
        Invalidate(nullptr, false);
        return;
    }
}

// Searches only the extra cells, the last added first, as RemoveCellWithTag does; both therefore
// pick the same cell when a tag occurs twice. Null when there is none.
GSCell* GSTitleBar::FindCellWithTag(std::int32_t tag)
{
    for (std::size_t i = m_extraCells.size(); i-- > 0;) {
        if (m_extraCells[i]->GetTag() == tag)
            return m_extraCells[i];
    }
    return nullptr;
}

void GSTitleBar::SetCloseButtonState(std::int16_t on)
{
    m_closeButton.SetHighlighted(on ? 1 : 0, 1);
}

void GSTitleBar::SetMaximizeButtonState(std::int16_t on)
{
    m_maximizeButton.SetHighlighted(on ? 1 : 0, 1);
}

// Records whether the panel is collapsed. Besides the button's look, this decides what
// ToggleCollapse asks for next, the size of the tab bar and whether DrawContent paints the
// selected tab again.
void GSTitleBar::SetCollapseButtonState(std::int16_t on)
{
    m_collapseButton.SetHighlighted(on ? 1 : 0, 1);
}

GSCell* GSTitleBar::GetCellAt(std::int32_t index)
{
    if (index < 0 || index >= GetCellCount())
        return nullptr;
    return m_cells[std::size_t(index)];
}

bool GSTitleBar::IsCaptionButton(const GSCell* cell) const
{
    return cell == &m_closeButton || cell == &m_maximizeButton || cell == &m_collapseButton;
}

// Tells at which end a cell takes up a slot. Background, title and tabs get kLocationNone, so the
// counts in GetCellRect skip them.
std::int32_t GSTitleBar::LocationOf(const GSCell* cell) const
{
    // A vertical bar has its caption buttons at the start whatever the flags say. Otherwise the
    // masked flag itself serves as the location, so its value has to agree with the Location
    // constants.
    if (IsCaptionButton(cell))
        return m_orientation == 0 ? kLocationStart : std::int32_t(m_layoutFlags & kLayoutButtonsAtEnd);
    for (std::size_t i = 0; i < m_extraCells.size(); ++i) {
        if (m_extraCells[i] == cell)
            return m_extraLocations[i];
    }
    return kLocationNone;
}

// ---- layout ------------------------------------------------------------------------------------------

GSIntRect GSTitleBar::GetCellBounds()
{
    if (m_cellArea.width > 0 && m_cellArea.height > 0)
        return m_cellArea;
    const GSFrame b = GetBounds();
    return GSIntRect{b.x, b.y, b.width, b.height};
}

GSIntRect GSTitleBar::GetCellFrame(GSCell* cell)
{
    const std::int32_t index = IndexOfCell(cell);
    return index >= 0 ? GetCellRect(index, GetCellBounds()) : GSIntRect{};
}

// Computes one cell's rectangle from scratch, so nothing needs updating when cells come or go.
// Buttons are packed from both ends and the title or the tabs take the space between, at least 1
// pixel long even when the bar is too short. An index out of range gives an empty rectangle.
GSIntRect GSTitleBar::GetCellRect(std::int32_t index, const GSIntRect& B)
{
    const GSCell* cell = GetCellAt(index);
    if (!cell)
        return GSIntRect{};
    if (cell == &m_background)
        return B;
    const std::int32_t u = Px(1.0f);
    const GSTSize<std::int32_t> button = GetTitleBarButtonSize((m_kindFlags & kKindSmall) != 0);
    const std::int32_t bw = button.width, bh = button.height;
    const bool isTitle = cell == &m_titleCell;
    const bool isTabs = cell == &m_tabBar;
    const bool caption = IsCaptionButton(cell);
    const std::int32_t location = LocationOf(cell);
    // Cells at each end, and the position of this one among the cells before it at its end.
    std::int32_t atStart = 0, atEnd = 0, captionsAtStart = 0, captionsAtEnd = 0;
    for (const GSCell* c : m_cells) {
        const std::int32_t l = LocationOf(c);
        if (l == kLocationStart) {
            ++atStart;
            captionsAtStart += IsCaptionButton(c) ? 1 : 0;
        } else if (l == kLocationEnd) {
            ++atEnd;
            captionsAtEnd += IsCaptionButton(c) ? 1 : 0;
        }
    }
    // The gap beside the title grows with its font: size 12 gives 4.8 + 0.49, cut to 5 pixels.
    const std::int32_t titleGap = std::int32_t(0.4f * GetTitleFont().GetSize() + 0.49f);
    // In this state the tab bar gives up one pixel on the side across the bar. DrawContent tests
    // the same two values before it paints the selected tab again.
    const bool collapsedLook = m_collapseButton.IsHighlighted() && !(m_layoutFlags & kLayoutBorderInset);

    if (m_orientation == 0) {
        // The number of slots a vertical bar must hold comes from two layout bits and one kind
        // bit, not from the cells listed.
        const std::int32_t n = std::int32_t(m_layoutFlags & 1) + std::int32_t((m_layoutFlags >> 1) & 1) +
                               std::int32_t((m_kindFlags >> 3) & 1);
        std::int32_t size = bw, sizeH = bh, margin = u;
        // Too short for n full buttons: they shrink to squares that share the height less 6 u.
        // With n = 3, bw = 20, u = 1 and height 50, 50 < 60 gives (50 - 6) / 3 = 14 and a margin
        // of 3. The test for n > 0 also guards the division.
        if (n > 0 && B.height < n * bw) {
            size = sizeH = std::max(1, (B.height - 6 * u) / n);
            margin = 3 * u;
        }
        if (isTitle || isTabs) {
            const std::int32_t G = (isTitle && atStart > 0) ? titleGap : u;
            // For a height of 200, u = 1, margin 1, two buttons of 16 at the start, none at the
            // end and a title gap of 5: top is 1 + 5 + 32 = 38 and the height 200 - 38 - 5 - 1 =
            // 156.
            const std::int32_t top = B.y + margin + G + atStart * size;
            std::int32_t height = B.y + B.height - atEnd * size - top - G - u;
            height = std::max(1, height);
            if (isTitle)
                return GSIntRect{B.x, top, B.width, height};
            const std::int32_t width = B.width - (collapsedLook ? 1 : 0);
            // Tabs keep half a button free at both ends, which the title does not.
            const std::int32_t inset = size / 2;
            return GSIntRect{B.x, top + inset, width, std::max(1, height - 2 * inset)};
        }
        // The slot number is the count of earlier cells at the same end, so slot 0 lies at the
        // outer edge. Cells at the end count backwards from there.
        std::int32_t k = 0;
        for (const GSCell* c : m_cells) {
            if (c == cell)
                break;
            k += LocationOf(c) == location ? 1 : 0;
        }
        const std::int32_t extra = caption ? 0 : u;
        std::int32_t y = B.y + margin;
        if (location == kLocationStart)
            y = B.y + margin + k * size + extra;
        else if (location == kLocationEnd)
            y = B.y + B.height - u - size - k * size - extra;
        return GSIntRect{B.x + (B.width - size) / 2, y, size, sizeH};
    }

    const std::int32_t e = Px(5.0f);
    const std::int32_t s = atStart, r = atEnd, s0 = captionsAtStart, r0 = captionsAtEnd;
    std::int32_t cbw = bw, cbh = bh, margin = e;
    // Too narrow for all buttons: they share what is left after the margins. With width 60, bw =
    // 20, three cells, e = 5 and u = 1, 60 < 65 gives (60 - 2 - 3) / 3 = 18 and a margin of 3.
    if (s + r > 0 && B.width < e + bw * (s + r)) {
        cbw = cbh = std::max(1, (B.width - 2 * u - (e + 1) / 2) / (s + r));
        // Wide caption buttons are used only if each caption button can have a second bw. For two
        // of them with bw = 20 and e = 5 that takes 5 + 4 * 20 = 85, so a bar of 100 gets buttons
        // of 40.
        margin = (e + 1) / 2;
    } else if ((m_kindFlags & kKindWideButtons) && e + bw * (s + r + s0 + r0) < B.width) {
        cbw = 2 * bw;
    }
    if (isTitle || isTabs) {
        const std::int32_t G = (isTitle && s > 0) ? titleGap : u;
        // Caption buttons may be wider than extra cells, so the two sorts are counted apart. Width
        // 300, e = 5, u = 1, no cells at the start and two caption buttons of 20 at the end give
        // left 6 and width 300 - 40 - 6 - 1 - 1 = 252.
        const std::int32_t left = B.x + margin + G + s0 * cbw + (s - s0) * bw;
        std::int32_t width = B.x + B.width - (r - r0) * bw - r0 * cbw - left - G - u;
        width = std::max(1, width);
        if (isTitle)
            return GSIntRect{left, B.y, width, B.height};
        const std::int32_t height = B.height - (collapsedLook ? 1 : 0);
        const std::int32_t inset = cbw / 2;
        return GSIntRect{left + inset, B.y, std::max(1, width - 2 * inset), height};
    }
    const std::int32_t w = caption ? cbw : bw;
    const std::int32_t h = caption ? cbh : bh;
    // Offset from the outer edge: the widths of the earlier cells at this end plus u for each. In
    // a bar of 300 with buttons of 20 and u = 1, the first at the end lies at 300 - 1 - 20 = 279,
    // the second at 279 - 21 = 258.
    std::int32_t D = caption ? 0 : u;
    for (const GSCell* c : m_cells) {
        if (c == cell)
            break;
        if (LocationOf(c) == location)
            D += (IsCaptionButton(c) ? cbw : bw) + u;
    }
    std::int32_t x = B.x + margin;
    if (location == kLocationStart)
        x = B.x + margin + D;
    else if (location == kLocationEnd)
        x = B.x + B.width - u - w - D;
    return GSIntRect{x, B.y + (B.height - h) / 2, w, h};
}

// ---- refresh -----------------------------------------------------------------------------------------

bool GSTitleBar::Refresh(GSWindow* window)
{
    GSWindow* w = window ? window : m_owner;
    if (!w)
        return false;
    bool changed = false;
    // Writes a state only if it differs, so a bar already up to date reports no change and idle
    // time causes no redraw.
    auto setState = [&changed](GSCell& cell, std::int32_t state) {
        if (cell.GetDisabledState() != state) {
            cell.SetDisabledState(state, 0);
            changed = true;
        }
    };
    GSSubPanelController* controller = SubPanelControllerOf(w);
    const std::int32_t count = controller ? controller->GetSubPanelCount() : 0;
    if ((m_kindFlags & kKindMask) == kKindFull && count > 0) {
        setState(m_tabBar, GSCell::kEnabled);
        setState(m_titleCell, GSCell::kInvisible);
        // The tabs are rebuilt only if their number, a title or an icon differs. Icons are
        // compared by content, as each call may hand out another picture object.
        bool same = m_tabBar.GetTabCount() == count;
        for (std::int32_t i = 0; same && i < count; ++i) {
            const GSTabBarCell::Tab& tab = m_tabBar.GetTab(i);
            const PIC icon = controller->GetSubPanelIcon(i);
            same =
                SameText(tab.title, controller->GetSubPanelTitle(i)) && PIC::IsSameContent(&tab.icon, &icon);
        }
        if (!same) {
            m_tabBar.RemoveAllTabs();
            m_tabBar.SetFont(GetTitleFont());
            for (std::int32_t i = 0; i < count; ++i)
                m_tabBar.AddTab(controller->GetSubPanelTitle(i), controller->GetSubPanelIcon(i));
            Invalidate(nullptr, false);
            changed = true;
        }
        // Done after a rebuild, since that replaces the tabs, and also without one, as the current
        // panel may change while the tabs stay the same.
        const std::int32_t current = controller->GetCurrentSubPanel();
        if (m_tabBar.GetSelectedIndex() != current) {
            m_tabBar.SelectTab(current, 0);
            changed = true;
        }
        return changed;
    }
    if (m_tabBar.GetTabCount() > 0) {
        m_tabBar.RemoveAllTabs();
        changed = true;
    }
    setState(m_tabBar, GSCell::kInvisible);
    setState(m_titleCell, GSCell::kEnabled);
    // Reached without sub panels or in a kind that shows no tabs. The first panel's title stands
    // in for the window's only when the controller is in mode 1.
    const GSString title = (controller && count > 0 && controller->GetMode() == 1)
                               ? controller->GetSubPanelTitle(0)
                               : w->GetTitle();
    if (!SameText(title, m_titleCell.GetTitle())) {
        m_titleCell.SetText(title, 0);
        changed = true;
    }
    return changed;
}

// ---- actions -----------------------------------------------------------------------------------------

std::int32_t GSTitleBar::CellAction(std::int32_t kind, GSCell* cell)
{
    if (kind == kCellActionRedraw) {
        Invalidate(nullptr, false);
        return 0;
    }
    if (cell == &m_tabBar) {
        if ((m_kindFlags & kKindMask) == kKindFull) {
            if (GSSubPanelController* controller = SubPanelControllerOf(m_owner))
                controller->SelectSubPanel(m_tabBar.GetSelectedIndex());
        }
        return 0;
    }
    if (!m_delegate)
        return 0;
    GSEvent event;
    GetCurrentInputEvent(event);
    if (!IsCaptionButton(cell)) {
        if (LocationOf(cell) != kLocationNone)
            m_delegate->ExtraCellAction(this, kind, cell);
        return 0;
    }
    if (kind != kCellActionFinal)
        return 0;
    if (cell == &m_closeButton) {
        m_delegate->CloseClicked(this, 0.0, event);
    } else if (cell == &m_maximizeButton) {
        // The highlight is read here as the state the click has produced: on asks for the
        // maximized state, off for the normal one. Clicked and ToggleCollapse read it the other
        // way round, because there the button itself was not pressed.
        if (m_maximizeButton.IsHighlighted())
            m_delegate->MaximizeOn(this, event);
        else
            m_delegate->ButtonOff(this, event);
    } else if (m_collapseButton.IsHighlighted()) {
        m_delegate->CollapseOn(this, event);
    } else {
        m_delegate->ButtonOff(this, event);
    }
    return 0;
}

// Asks the delegate for the opposite of the collapse button's present state. The highlight is not
// changed here; SetCollapseButtonState does that.
void GSTitleBar::ToggleCollapse(const GSEvent& event)
{
    if (!m_delegate)
        return;
    if (m_collapseButton.IsHighlighted())
        m_delegate->ButtonOff(this, event);
    else
        m_delegate->CollapseOn(this, event);
}

void GSTitleBar::Dragged(GSBackgroundCell*, const GSEvent& event)
{
    // Index -1 stands for the bar as a whole; TabDragged passes the number of the tab instead.
    if (m_delegate)
        m_delegate->BeginDrag(this, -1, event);
}

void GSTitleBar::Clicked(GSBackgroundCell*, const GSEvent& press)
{
    if (!m_delegate)
        return;
    // Without a maximize button any click on the background collapses or expands. With one, a
    // double click switches the maximized state and other clicks are left to the delegate.
    if (!(m_kindFlags & kKindMaximize)) {
        ToggleCollapse(press);
        return;
    }
    if (press.clickCount == 2) {
        if (m_maximizeButton.IsHighlighted())
            m_delegate->ButtonOff(this, press);
        else
            m_delegate->MaximizeOn(this, press);
        return;
    }
    m_delegate->BackgroundClicked(this, press);
}

void GSTitleBar::TabDragged(GSTabBarCell*, std::int32_t tabIndex, const GSEvent&)
{
    if (!m_delegate)
        return;
    GSEvent current;
    GetCurrentInputEvent(current);
    m_delegate->BeginDrag(this, tabIndex, current);
}

void GSTitleBar::TabBarClicked(GSTabBarCell*, const GSEvent& event)
{
    // Unlike Clicked, this toggles the collapse even if the bar has a maximize button.
    ToggleCollapse(event);
}

std::int16_t GSTitleBar::TabContextMenu(GSTabBarCell*, std::int32_t tabIndex)
{
    GSEvent current;
    GetCurrentInputEvent(current);
    return ShowContextMenu(current, tabIndex) ? 1 : 0;
}

// ---- tabs and menus ----------------------------------------------------------------------------------

std::int32_t GSTitleBar::HitTestTab(platform::Point point)
{
    // Refreshed first, so that the index refers to the present sub panels and not to tabs drawn
    // earlier.
    if (Refresh(nullptr))
        Invalidate(nullptr, false);
    if (m_tabBar.GetDisabledState() == GSCell::kInvisible || m_tabBar.GetTabCount() == 0)
        return -1;
    const GSIntRect bounds = GetCellBounds();
    GSIntRect frame{};
    for (std::int32_t i = 0; i < GetCellCount(); ++i) {
        if (GetCellAt(i) == &m_tabBar)
            frame = GetCellRect(i, bounds);
    }
    const std::int32_t index = m_tabBar.HitTestTab(frame, point);
    if (index >= 0) {
        // The previous holder must lose its hover before the pointer is overwritten; afterwards
        // nothing would lead back to it and its tab would stay lit.
        if (g_tabHoverHolder != this)
            ClearTabHover();
        g_tabHoverHolder = this;
        m_tabBar.SetHoverIndex(index, 1);
    }
    return index;
}

// Lets the delegate fill a fresh menu and runs it at the event's screen position. False while a
// modal state is active, without a complete set of hooks or when the menu stays empty. Once
// created, the menu is destroyed whether it was shown or not.
bool GSTitleBar::ShowContextMenu(const GSEvent& event, std::int32_t tabIndex)
{
    if (CWinApp* app = CWinApp::GetApp(); app && app->IsModalStateActive())
        return false;
    const GSPopupMenuHooks& hooks = g_menuHooks;
    if (!hooks.create || !hooks.count || !hooks.trackAndExecute || !hooks.destroy)
        return false;
    void* menu = hooks.create();
    if (!menu)
        return false;
    if (m_delegate)
        m_delegate->FillContextMenu(this, event, tabIndex, menu);
    const bool shown = hooks.count(menu) > 0;
    if (shown)
        hooks.trackAndExecute(menu, event.screen);
    hooks.destroy(menu);
    return shown;
}

// ---- the window --------------------------------------------------------------------------------------

bool GSTitleBar::IsActive() const
{
    return m_owner ? m_owner->IsActive() : false;
}

bool GSTitleBar::HandleContextClick(platform::Point screen)
{
    std::int32_t tab = -1;
    // The tab under the pointer can be found only with a native window, which the conversion to
    // client coordinates needs; otherwise the menu is for the whole bar.
    if (m_tabBar.GetDisabledState() != GSCell::kInvisible && HasNativeWindow())
        tab = HitTestTab(platform::ScreenToClient(GetNativeHandle(), screen));
    GSEvent event;
    GetCurrentInputEvent(event);
    event.screen = screen;
    // The plain coordinates receive the screen position too, not client coordinates.
    event.x = screen.x;
    event.y = screen.y;
    return ShowContextMenu(event, std::max(-1, tab));
}

// Presses of the left and right button go to the cells first; a return of 1 means one of them used
// it. Everything else falls through to the base class.
std::int16_t GSTitleBar::PreHandleEventOf(GSEvent& event)
{
    if (event.kind & (kEventLeftPress | kEventRightPress)) {
        // Stored before the cells see the press, so that code they call already finds the new
        // position.
        if (event.kind & kEventLeftPress)
            m_lastPress = event.screen;
        if (HandleMouse(GetCellBounds(), event))
            return 1;
    }
    return GSUserWindow::PreHandleEventOf(event);
}

GSString GSTitleBar::GetToolTipTitleAt(platform::Point point)
{
    const std::int32_t index = CellIndexAtPoint(point, GetCellBounds(), nullptr);
    if (index < 0)
        return GSString();
    GSCell* cell = GetCellAt(index);
    if (cell == &m_tabBar) {
        const GSIntRect frame = GetCellRect(index, GetCellBounds());
        // Asks the tab cell directly and not the bar's own HitTestTab, so a tool tip neither
        // refreshes the tabs nor moves the hover. Between tabs the text is empty.
        const std::int32_t tab = m_tabBar.HitTestTab(frame, point);
        return tab >= 0 ? m_tabBar.GetTab(tab).title : GSString();
    }
    if (cell == &m_titleCell)
        return m_titleCell.GetTitle();
    return cell->GetTitle();
}

void GSTitleBar::DrawContent(GSDrawing* drawing, const GSWindowFloatRect&)
{
    (void)Refresh(nullptr);
    const GSIntRect bounds = GetCellBounds();
    DrawCells(drawing, bounds, nullptr, -1);
    if (m_tabBar.GetDisabledState() != GSCell::kInvisible &&
        ((m_layoutFlags & kLayoutBorderInset) || !m_collapseButton.IsHighlighted())) {
        // The selected tab once more over the rest, so that it joins the panel below.
        for (std::int32_t i = 0; i < GetCellCount(); ++i) {
            if (GetCellAt(i) != &m_tabBar)
                continue;
            // The drawing is the caller's, so its quality is put back afterwards. The draw mode
            // returns to 0 as well, or the next DrawCells would find the tab bar still in the mode
            // for this extra pass.
            const std::int32_t quality = drawing->GetQuality();
            drawing->SetQuality(-1);
            m_tabBar.SetDrawMode(1);
            m_tabBar.Draw(drawing, GetCellRect(i, bounds), nullptr);
            m_tabBar.SetDrawMode(0);
            drawing->SetQuality(quality);
        }
    }
}

void GSTitleBar::AttachToWindow(GSBaseWindow* window)
{
    // Passes the window explicitly and does so before the base attaches, so the refresh does not
    // depend on m_owner being set. If the window is not a GSWindow, the cast gives null and
    // Refresh falls back to the owner.
    if (window)
        (void)Refresh(dynamic_cast<GSWindow*>(window));
    GSUserWindow::AttachToWindow(window);
}

void GSTitleBar::HandleIdle(const GSString&, void*, void*)
{
    IdleCheck();
}

// Gathers the reasons for a redraw and invalidates once at the end: the delegate asks for it, the
// owner became active or inactive, Refresh changed something, or a hover has to go.
void GSTitleBar::IdleCheck()
{
    bool redraw = m_delegate && m_delegate->IdleUpdate(this) != 0;
    const std::int16_t active = IsActive() ? 1 : 0;
    if (active != m_lastActive) {
        m_lastActive = active;
        redraw = true;
    }
    if (Refresh(nullptr))
        redraw = true;
    // HitTestTab sets the hover but nothing tells the bar that the pointer has left, so idle time
    // ends it; only the bar holding it does so.
    if (g_tabHoverHolder == this) {
        ClearTabHover();
        redraw = true;
    }
    if (redraw)
        Invalidate(nullptr, false);
}
