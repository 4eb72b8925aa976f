// Window decoration: title bar and resize strip of undecorated windows, moving by the title bar,
// collapsing to the bar, edge resizing, and the four-edge resizer.

#include "ui/toolkit/GSWindowDecoration.h"

#include "colour/theme/GSUITheme.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>

namespace {

// Adding 0.49 before the cut rounds a positive size to the nearest pixel, with exact halves going
// down. At a scale of 1.25, 4.0 gives 5.49 and so 5; at 1.5, 1.0 gives 1.99 and so 1.
std::int32_t Px(float v)
{
    return std::int32_t(v * GetUIScale() + 0.49f);
}

bool SameFrame(const GSFrame& a, const GSFrame& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Takes the events of a left-button drag until the release, handing each drag to follow; answers
// true when Escape or the right button cancelled the drag.
template <class Follow> bool RunLeftDragLoop(Follow&& follow)
{
    // Events other than drag, release and cancel are taken from the queue and dropped while the
    // loop runs. When no further event can be had, the loop ends as if the button had been
    // released, so the caller keeps the frame reached so far.
    GSEvent e;
    while (GetNextInputEvent(e, true)) {
        if (e.kind == kEventLeftRelease)
            return false;
        if (IsCancelInputEvent(e))
            return true;
        if (e.kind == kEventLeftDrag)
            follow(e);
    }
    return false;
}

// Takes the capture for a loop unless someone holds it already; gives it back at the end.
class CaptureScope
{
public:
    // Whether the capture was free is decided once, here. A nested scope, or one opened while
    // another window holds the capture, therefore leaves it alone at both ends.
    explicit CaptureScope(GSWindow* window) : m_taken(GetCaptureWindow() == nullptr)
    {
        if (m_taken)
            BeginInputCapture(window);
    }
    ~CaptureScope()
    {
        if (m_taken)
            EndInputCapture();
    }
    // A copy would carry m_taken along and end the same capture twice.
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    bool m_taken;
};

} // namespace

bool GetStackingPanelsWithControls()
{
    return gsStackingPanelsWithControls.Get() != 0;
}

// CreateFurniture reads this setting while it builds a title bar, so a change here does not by
// itself alter a bar that already exists.
void SetStackingPanelsWithControls(bool on)
{
    gsStackingPanelsWithControls.Set(on ? 1 : 0);
}

// ---- resize strip ------------------------------------------------------------------------------------

GSResizeField::GSResizeField(std::int32_t controlId, GSResizeFieldDelegate* delegate)
    : GSUserWindow(controlId), m_fieldDelegate(delegate)
{
}

// Orientation 0 puts the strip along the right edge, any other value along the bottom. With R =
// (0, 0, 200, 100) and a resizer size of 6 the results are (194, 0, 6, 100) and (0, 94, 200, 6).
GSFrame GSResizeField::FrameFor(const GSFrame& R, std::int32_t orientation)
{
    const std::int32_t t = GetResizerSize();
    if (orientation == 0)
        return GSFrame{R.x + R.width - t, R.y, t, R.height};
    return GSFrame{R.x, R.y + R.height - t, R.width, t};
}

// Makes the strip as a native child of the window and gives it the edges it can drag. The caller
// owns the result and must delete it. Null means that the window has no native handle yet, or that
// memory or the native strip could not be had.
GSResizeField* GSResizeField::CreateFor(GSWindow* window, GSResizeFieldDelegate* delegate,
                                        std::int32_t orientation)
{
    if (!window || !window->HasNativeWindow())
        return nullptr;
    auto* field = new (std::nothrow) GSResizeField(0, delegate);
    if (!field)
        return nullptr;
    const std::int32_t t = GetResizerSize();
    // The window first grows by the strip's thickness, so the strip takes new room instead of
    // covering content. FrameFor must come after SetFrame because it works from the enlarged
    // content frame.
    GSFrame frame = window->GetWindowFrame(false);
    if (orientation == 0) {
        frame.width += t;
        field->SetEdge(kEdgeRight);
        field->SetEdgeKinds(kEdgeRight | kEdgeTop | kEdgeBottom, 16);
        field->SetVertical(true);
    } else {
        frame.height += t;
        field->SetEdge(kEdgeBottom);
        field->SetEdgeKinds(kEdgeBottom | kEdgeLeft | kEdgeRight, 16);
    }
    window->SetFrame(frame, false, nullptr);
    const GSFrame f = FrameFor(window->GetContentFrame(false), orientation);
    if (!field->CreateNativeWindow(window, platform::Rect::FromSize(f.x, f.y, f.width, f.height), false,
                                   platform::kNoWindow)) {
        delete field;
        return nullptr;
    }
    return field;
}

// Tells which edges a press at this client point moves: the strip's own edge, plus a neighbouring
// one near either end if m_kinds allows it. On a vertical right-hand strip 100 high with a corner
// length of 16, y = 10 gives right and top, y = 50 gives right, and y = 84 gives right and bottom.
std::int32_t GSResizeField::EdgesAt(platform::Point point)
{
    const GSFrame size = GetClientFrame(false);
    const std::int32_t along = m_vertical ? point.y : point.x;
    const std::int32_t length = m_vertical ? size.height : size.width;
    std::int32_t edges = m_edge;
    const std::int32_t before = m_vertical ? kEdgeTop : kEdgeLeft;
    const std::int32_t after = m_vertical ? kEdgeBottom : kEdgeRight;
    // The start of the strip is tested first, so on a strip shorter than two corner lengths the
    // overlapping part belongs to the top or left corner.
    if (along < m_cornerLength && (m_kinds & before))
        edges |= before;
    else if (along >= length - m_cornerLength && (m_kinds & after))
        edges |= after;
    return edges;
}

// Runs the whole drag inside this call and reports 0 when the frame changed, 1 when the drag was
// refused or cancelled, and 2 when the window ended where it began. The delegate supplies the
// window, may adjust or refuse each frame, and hears of each change.
std::int16_t GSResizeField::TrackResize(const GSEvent& press)
{
    GSResizeFieldDelegate* delegate = m_fieldDelegate;
    GSWindow* target = delegate ? delegate->GetResizeTarget(this) : nullptr;
    if (!target || GetState() != kEnabled)
        return 1;
    NoteInputEvent(press);
    // The edges are fixed by the press point and stay the same for the whole drag, even when the
    // pointer leaves the corner.
    const std::int32_t edges = EdgesAt(platform::ScreenToClient(GetNativeHandle(), press.screen));
    const GSFrame start = target->GetWindowFrame(true);
    GSFrame current = start;
    bool cancelled = false;
    {
        // The inner block gives the capture back before a cancelled frame is restored and before
        // the delegate hears that the resize has ended.
        CaptureScope capture(this);
        cancelled = RunLeftDragLoop([&](const GSEvent& e) {
            const std::int32_t dx = e.screen.x - press.screen.x;
            const std::int32_t dy = e.screen.y - press.screen.y;
            // Each event is measured from the press and applied to the starting frame, not to the
            // current one. Steps stopped by the minimum size therefore add up to no drift when the
            // pointer comes back.
            GSFrame f = start;
            // Each moved edge follows the pointer; the opposite edge stays where it was, even when
            // the smallest size stops the moved one.
            if (edges & kEdgeLeft) {
                // The width is limited first and the left side derived from it, which keeps the
                // right side still. From x = 50 and width 200 with a minimum of 120, a drag of 100
                // to the right gives width 120 and x = 130; the right side stays at 250.
                f.width = std::max(m_minimum.width, start.width - dx);
                f.x = start.x + start.width - f.width;
            } else if (edges & kEdgeRight) {
                f.width = std::max(m_minimum.width, start.width + dx);
            }
            if (edges & kEdgeTop) {
                f.height = std::max(m_minimum.height, start.height - dy);
                f.y = start.y + start.height - f.height;
            } else if (edges & kEdgeBottom) {
                f.height = std::max(m_minimum.height, start.height + dy);
            }
            // The delegate may change f through the reference. If it refuses, the window keeps the
            // last accepted frame and does not jump back to the start.
            if (!delegate->ConstrainFrame(this, edges, f) || SameFrame(f, current))
                return;
            const GSFrame old = current;
            target->SetFrame(f, true, nullptr);
            // The frame is read back because the window may settle on a different one from that
            // requested; the delegate and the later comparisons need the real one.
            current = target->GetWindowFrame(true);
            delegate->FrameChanged(this, old, current);
        });
    }
    // The starting frame is restored without asking ConstrainFrame, but it is still announced, so
    // that whatever follows the window's frame returns with it.
    if (cancelled && !SameFrame(current, start)) {
        const GSFrame old = current;
        target->SetFrame(start, true, nullptr);
        current = start;
        delegate->FrameChanged(this, old, start);
    }
    delegate->ResizeEnded(this, cancelled ? 1 : 0);
    if (cancelled)
        return 1;
    return SameFrame(current, start) ? 2 : 0;
}

// A left press is used up here, and the call comes back only when the drag is over. All other
// events take the base class's path.
std::int16_t GSResizeField::PreHandleEventOf(GSEvent& event)
{
    if (event.kind == kEventLeftPress) {
        (void)TrackResize(event); // the outcome shows in the window's frame
        return 1;
    }
    return GSUserWindow::PreHandleEventOf(event);
}

void GSResizeField::DrawContent(GSDrawing* drawing, const GSWindowFloatRect&)
{
    const GSFrame b = GetClientFrame(false);
    // The border alone also needs the background fill, since its line is drawn on top of it along
    // the strip's inner side.
    if (m_drawBackground || m_drawBorder) {
        drawing->SetFillColor(GetUIPanelColor(this));
        drawing->FillRect(GSFloatRect{0, 0, float(b.width), float(b.height)});
    }
    const GSColor& line = GetUIDimmedTextColor(this);
    drawing->SetFillColor(line);
    if (m_drawBorder) {
        if (m_vertical)
            drawing->FillRect(GSFloatRect{0, 0, 1, float(b.height)});
        else
            drawing->FillRect(GSFloatRect{0, 0, float(b.width), 1});
    }
    // The dots sit three dot widths apart, and floor puts them on whole pixels. On a vertical
    // strip 6 wide and 100 high with d = 1, they land at x = 2 and y = 46, 49 and 52.
    if (m_drawGrips && GetState() == kEnabled) {
        // Three dots in the middle of the strip.
        const float d = float(std::max(1, Px(1.0f)));
        const float cx = float(b.width) / 2, cy = float(b.height) / 2;
        for (int i = -1; i <= 1; ++i) {
            const float o = float(i) * 3 * d;
            const float x = m_vertical ? cx - d / 2 : cx + o - d / 2;
            const float y = m_vertical ? cy + o - d / 2 : cy - d / 2;
            drawing->FillRect(GSFloatRect{std::floor(x), std::floor(y), d, d});
        }
    }
}

// ---- decoration --------------------------------------------------------------------------------------

GSWindowDecoration::GSWindowDecoration(GSWindow* window) : m_window(window) {}

// The menu button has to leave the bar before the bar is deleted, because the decoration holds its
// own reference to that cell and gives it up only afterwards. The bar and the strip are owned
// outright; the window is not.
GSWindowDecoration::~GSWindowDecoration()
{
    delete m_resizeField;
    if (m_titleBar && m_menuButton)
        m_titleBar->RemoveCellWithTag(kMenuButtonTag);
    delete m_titleBar;
    if (m_menuButton)
        m_menuButton->Release();
    m_hiddenWindows.clear();
}

// Setting the host also tries to add the menu button. That does nothing if there is no bar yet or
// the button is already on it.
void GSWindowDecoration::SetHost(GSSubDialogDelegate* host)
{
    m_host = host;
    AddContextMenuButton();
}

// Builds the bar and the strip from m_decorationFlags, replacing any earlier ones. With no flags
// or no window nothing is made. A new bar starts without the menu button, which
// AddContextMenuButton or a later IdleUpdate puts on.
void GSWindowDecoration::CreateFurniture(std::int16_t resizable)
{
    if (m_decorationFlags == 0 || !m_window)
        return;
    // Only the full kind of bar has a border inset. Collapse also uses this value to choose which
    // children it hides.
    m_borderInset = (m_decorationFlags & GSTitleBar::kKindMask) == GSTitleBar::kKindFull ? Px(4.0f) : 0;
    // The low byte of the decoration flags is the bar's kind; the higher bits, such as
    // kResizeField and kMenuButton, stay with the decoration.
    std::uint32_t flags = std::uint32_t(m_decorationFlags) & 0xFF;
    // A bar with neither maximise nor wide buttons loses its close and collapse buttons, unless
    // the setting for stacking panels with controls is on.
    if (!(flags & (GSTitleBar::kKindMaximize | GSTitleBar::kKindWideButtons)) &&
        !GetStackingPanelsWithControls())
        flags |= GSTitleBar::kKindNoClose | GSTitleBar::kKindNoCollapse;
    GSTitleBar* bar = GSWindow::CreateTitleBar(m_window, this, flags, m_orientation);
    if (m_titleBar && m_menuButton)
        m_titleBar->RemoveCellWithTag(kMenuButtonTag);
    delete m_titleBar;
    m_titleBar = bar;
    if (m_titleBar && m_borderInset > 0)
        m_titleBar->SetLayoutFlag(GSTitleBar::kLayoutBorderInset, true);
    if (m_decorationFlags & kResizeField) {
        GSResizeField* field = GSResizeField::CreateFor(m_window, this, m_orientation);
        delete m_resizeField;
        m_resizeField = field;
        // A window that cannot be resized still gets its strip, so layout and insets are the same
        // in both cases; only the strip's state and look differ.
        if (m_resizeField && !resizable) {
            m_resizeField->SetState(1);
            m_resizeField->SetDrawBorder(true);
        }
    }
    if (m_appearance != 2)
        ApplyAppearance();
}

// The pointers are cleared because the other methods test them to see what furniture exists. The
// menu button cell survives under the decoration's own reference and can go on the next bar.
void GSWindowDecoration::DestroyFurniture()
{
    if (m_titleBar && m_menuButton)
        m_titleBar->RemoveCellWithTag(kMenuButtonTag);
    delete m_titleBar;
    m_titleBar = nullptr;
    delete m_resizeField;
    m_resizeField = nullptr;
}

// Places the bar at the left (orientation 0) or the top, and the strip at the opposite side. Call
// it after anything that changes the window's size or orientation.
void GSWindowDecoration::LayoutFurniture()
{
    if (!m_window)
        return;
    GSFrame R = m_window->GetContentFrame(false);
    // If the window reports edge insets, the furniture goes inside them. A content frame of (0, 0,
    // 300, 200) with 6 on each side becomes (6, 6, 288, 188), and a top bar 20 thick is then (6,
    // 6, 288, 20).
    if (auto* edges =
            static_cast<GSWindowEdgeInterface*>(m_window->QueryInterface("GSWindowEdgeInterface"))) {
        std::int32_t l = 0, r = 0, t = 0, b = 0;
        edges->GetEdgeInsets(&l, &r, &t, &b);
        R = GSFrame{R.x + l, R.y + t, R.width - l - r, R.height - t - b};
    }
    if (m_titleBar) {
        GSFrame barFrame = R;
        const std::int32_t thickness = GSTitleBar::GetThickness(m_titleBar->GetKind());
        if (m_orientation == 0)
            barFrame.width = thickness;
        else
            barFrame.height = thickness;
        m_titleBar->SetFrame(barFrame, false, nullptr);
    }
    // A collapsed window leaves its strip where it was and updates the saved frame instead, so
    // that a change of width under a top bar survives until Expand.
    if (IsCollapsed()) {
        // The free dimension follows the window while it is collapsed.
        const GSFrame now = m_window->GetWindowFrame(false);
        if (m_orientation == 1)
            m_restoreFrame.width = now.width;
        else
            m_restoreFrame.height = now.height;
    } else if (m_resizeField) {
        m_resizeField->SetFrame(GSResizeField::FrameFor(R, m_orientation), false, nullptr);
    }
}

// Reports the room taken by the bar and the strip, on the axis given by the orientation. A missing
// piece counts as zero through the empty frame. All four pointers are written without a test, so
// none may be null.
void GSWindowDecoration::GetFurnitureInsets(std::int32_t* left, std::int32_t* right, std::int32_t* top,
                                            std::int32_t* bottom)
{
    *left = *right = *top = *bottom = 0;
    const GSFrame bar = m_titleBar ? m_titleBar->GetWindowFrame(false) : GSFrame{};
    const GSFrame field = m_resizeField ? m_resizeField->GetWindowFrame(false) : GSFrame{};
    if (m_orientation == 1) {
        *top = bar.height;
        *bottom = field.height;
    } else {
        *left = bar.width;
        *right = field.width;
    }
}

// Shrinks the window to its bar, after saving the full frame and hiding what would otherwise show.
// Expand undoes it; a second call while collapsed does nothing.
void GSWindowDecoration::Collapse()
{
    if (!m_window || IsCollapsed())
        return;
    m_restoreFrame = m_window->GetWindowFrame(false);
    GSFrame frame = m_restoreFrame;
    if (m_titleBar) {
        m_titleBar->SetCollapseButtonState(1);
        const std::int32_t across = GSTitleBar::GetThickness(m_titleBar->GetKind()) + m_borderInset;
        if (m_orientation == 0)
            frame.width = across;
        else
            frame.height = across;
    } else {
        frame.height = 0;
    }
    std::vector<platform::WindowHandle> hide;
    // Without a border inset only the strip has to go. With one, all visible native children
    // except the bar are hidden.
    if (m_borderInset < 1) {
        if (m_resizeField && IsNativeVisible(m_resizeField->GetNativeHandle(), false))
            hide.push_back(m_resizeField->GetNativeHandle());
    } else {
        const platform::WindowHandle barHandle =
            m_titleBar ? m_titleBar->GetNativeHandle() : platform::kNoWindow;
        for (platform::WindowHandle child : platform::GetChildWindows(m_window->GetNativeHandle())) {
            // Only children visible now are recorded, so Expand does not bring up a child that was
            // already hidden before the collapse.
            if (child != barHandle && IsNativeVisible(child, false))
                hide.push_back(child);
        }
    }
    ShowAllNativeWindows(hide, false);
    m_hiddenWindows = std::move(hide);
    m_window->SetFrame(frame, false, nullptr);
}

// The recorded children are shown before the test for collapse, so they come back even if the
// window no longer counts as collapsed.
void GSWindowDecoration::Expand()
{
    ShowAllNativeWindows(m_hiddenWindows, true);
    m_hiddenWindows.clear();
    if (!IsCollapsed() || !m_window)
        return;
    if (m_titleBar)
        m_titleBar->SetCollapseButtonState(0);
    // Only the collapsed dimension comes from the saved frame; position and the other dimension
    // are the current ones. A 300 by 200 window with a top bar that was widened to 350 while
    // collapsed expands to 350 by 200 where it now stands.
    GSFrame frame = m_window->GetWindowFrame(false);
    if (m_orientation == 0)
        frame.width = m_restoreFrame.width;
    else
        frame.height = m_restoreFrame.height;
    m_restoreFrame = GSFrame{};
    m_window->SetFrame(frame, false, nullptr);
}

// While collapsed, the window's own frame is only as thick as the bar, so the saved frame is the
// one to store or compare.
GSFrame GSWindowDecoration::GetRestoreFrame() const
{
    if (IsCollapsed() || !m_window)
        return m_restoreFrame;
    return m_window->GetWindowFrame(true);
}

// Without a bar or a window the answer is true. Otherwise the focus must be on the window itself
// or on one of its descendants; no focus at all counts as inactive.
bool GSWindowDecoration::IsActive() const
{
    if (!m_titleBar || !m_window)
        return true;
    const platform::WindowHandle focus = platform::GetFocus();
    const platform::WindowHandle own = m_window->GetNativeHandle();
    return focus != platform::kNoWindow && (focus == own || IsDescendantOf(focus, own));
}

// Turns the furniture by a quarter and moves its room from one axis to the other, so the content
// area keeps its size. Without a bar or a strip only the orientation is recorded.
void GSWindowDecoration::SetOrientation(std::int32_t orientation)
{
    if (orientation == m_orientation || !m_window)
        return;
    m_orientation = orientation;
    std::int32_t t = 0;
    if (m_titleBar) {
        m_titleBar->SetOrientation(orientation);
        t = GSTitleBar::GetThickness(m_titleBar->GetKind());
    }
    if (!m_titleBar && !m_resizeField)
        return;
    std::int32_t rw = 0, rh = 0;
    if (m_resizeField) {
        const bool vertical = orientation == 0;
        m_resizeField->SetVertical(vertical);
        m_resizeField->SetEdge(vertical ? kEdgeRight : kEdgeBottom);
        m_resizeField->SetEdgeKinds(
            vertical ? (kEdgeRight | kEdgeTop | kEdgeBottom) : (kEdgeBottom | kEdgeLeft | kEdgeRight), 16);
        rw = rh = GetResizerSize();
    }
    // The bar's room moves to the other axis.
    GSFrame frame = m_window->GetWindowFrame(false);
    // The children shift by the bar's thickness alone, as the strip lies on their far side, while
    // the frame changes by both. With a bar of 20 and a strip of 6, a 300 by 226 window becomes
    // 326 by 200 and its content moves by (20, -20).
    if (orientation == 0) {
        m_window->MoveChildrenBy(platform::Point{t, -t});
        frame.width += t + rw;
        frame.height -= t + rw;
        // The saved frame gets the same change, or Expand would bring back a size that belongs to
        // the old orientation.
        if (IsCollapsed()) {
            m_restoreFrame.width += t + rw;
            m_restoreFrame.height -= t + rw;
        }
    } else {
        m_window->MoveChildrenBy(platform::Point{-t, t});
        frame.width -= t + rh;
        frame.height += t + rh;
        if (IsCollapsed()) {
            m_restoreFrame.width -= t + rh;
            m_restoreFrame.height += t + rh;
        }
    }
    m_window->SetFrame(frame, false, nullptr);
    LayoutFurniture();
}

// The decoration keeps no copy of the title, so text set while there is no bar is lost.
void GSWindowDecoration::SetTitle(const GSString& text)
{
    if (!m_titleBar)
        return;
    m_titleBar->GetTitleCell().SetText(text, 0);
    m_titleBar->Invalidate(nullptr, false);
}

void GSWindowDecoration::SetAppearance(std::int16_t value)
{
    // The value 2 is stored without a repaint, here as in CreateFurniture.
    m_appearance = value;
    if (value != 2)
        ApplyAppearance();
}

void GSWindowDecoration::ApplyAppearance()
{
    // The style value is a look of the native frame; the bar and strip draw themselves, so they
    // only repaint.
    if (m_titleBar)
        m_titleBar->Invalidate(nullptr, false);
    if (m_resizeField)
        m_resizeField->Invalidate(nullptr, false);
}

void* GSWindowDecoration::QueryTitleBar(const char* name)
{
    // The pointer becomes void* straight from m_titleBar, so the caller must cast it back to
    // exactly that type. A null name is allowed and finds nothing.
    return (name && std::string_view(name) == "GSTitleBarInterface") ? m_titleBar : nullptr;
}

std::int32_t GSWindowDecoration::HitTestTab(platform::Point point)
{
    return m_titleBar ? m_titleBar->HitTestTab(point) : -1;
}

// ---- context-menu button -----------------------------------------------------------------------------

GSContextMenuProvider* GSWindowDecoration::ContextMenuOf() const
{
    // The cast from void* is correct only if the window answers this name with a pointer already
    // converted to GSContextMenuProvider.
    return m_window ? static_cast<GSContextMenuProvider*>(m_window->QueryInterface("GSContextMenuInterface"))
                    : nullptr;
}

// Puts the menu button at the end of the bar if the flags ask for it and it is not there yet. Safe
// to repeat: the tag lookup prevents a second button.
void GSWindowDecoration::AddContextMenuButton()
{
    if (!(m_decorationFlags & kMenuButton) || !m_titleBar || m_titleBar->FindCellWithTag(kMenuButtonTag))
        return;
    GSContextMenuProvider* provider = ContextMenuOf();
    const bool available = provider && provider->IsContextMenuAvailable();
    // A window with no provider may still get a disabled button, if the flags want one. A provider
    // that exists but has no menu available gets no button at all.
    if (!available && (provider || !(m_decorationFlags & kShowDisabledMenuButton)))
        return;
    // The cell is made once and used again for each later bar, which is why its state is set anew
    // below at every addition.
    if (!m_menuButton) {
        m_menuButton = new GSButtonCell();
        m_menuButton->Retain(); // the decoration's reference
        m_menuButton->SetTag(kMenuButtonTag);
        m_menuButton->SetMode(GSButtonCell::kModeTool);
        m_menuButton->SetMomentary(true);
        m_menuButton->SetFlagBit(GSCell::kFlagHoverTracking, true);
        m_menuButton->SetTitle(GSString("\xE2\x80\xA6")); // shown when the icon is missing
        PIC icon;
        if (icon.LoadBitmapResource(GSTitleBar::kImageContextMenu) == 0)
            m_menuButton->SetImage(icon, GSButtonCell::kPictureNormal);
    }
    m_menuButton->SetDisabledState(available ? GSCell::kEnabled : GSCell::kDisabled, 0);
    m_titleBar->AddCell(m_menuButton, GSTitleBar::kLocationEnd);
}

// Brings the button into line with the window's present menu and answers 1 when the bar was
// changed, 0 when it already matched. The button is added, enabled, disabled or removed as the
// provider appears, changes or goes.
std::int16_t GSWindowDecoration::IdleUpdate(GSTitleBar*)
{
    if (!m_titleBar || !(m_decorationFlags & kMenuButton))
        return 0;
    GSContextMenuProvider* provider = ContextMenuOf();
    GSCell* button = m_titleBar->FindCellWithTag(kMenuButtonTag);
    if (provider && provider->IsContextMenuAvailable()) {
        if (!button) {
            AddContextMenuButton();
            return 1;
        }
        const std::int32_t state = provider->IsContextMenuEnabled() ? GSCell::kEnabled : GSCell::kDisabled;
        if (button->GetDisabledState() == state)
            return 0;
        button->SetDisabledState(state, 0);
        return 1;
    }
    // A window without a menu keeps the disabled button that the flags ask for.
    if (!provider && (m_decorationFlags & kShowDisabledMenuButton)) {
        if (!button) {
            AddContextMenuButton();
            return 1;
        }
        return 0;
    }
    if (!button)
        return 0;
    // Removal takes the cell off the bar only; the decoration's reference keeps it for the next
    // time a menu is available.
    m_titleBar->RemoveCellWithTag(kMenuButtonTag);
    return 1;
}

// For the decoration's own button this opens the window's menu before the action goes on to the
// host. Actions of other cells go straight to the host.
void GSWindowDecoration::ExtraCellAction(GSTitleBar* titleBar, std::int32_t kind, GSCell* cell)
{
    if (cell && cell == m_menuButton && (kind == kCellActionFinal || kind == kCellActionIntermediate)) {
        // A chosen command may delete this decoration while the menu is up. The extra reference
        // and the local pointer keep the button usable after that, when m_menuButton can no longer
        // be read.
        m_menuButton->Retain();
        GSButtonCell* button = m_menuButton;
        bool deleted = false;
        {
            GSDeletionGuard guard(*this);
            GSContextMenuProvider* provider = ContextMenuOf();
            const GSPopupMenuHooks& hooks = GetPopupMenuHooks();
            // The menu needs all four hooks; if one is unset, the press opens nothing and only the
            // highlight is reset.
            if (provider && provider->IsContextMenuAvailable() && hooks.create && hooks.count &&
                hooks.trackAndExecute && hooks.destroy && m_titleBar) {
                // The menu opens at the lower left corner of the button, converted from the bar's
                // client area to the screen.
                const GSIntRect r = m_titleBar->GetCellFrame(button);
                const platform::Point at = platform::ClientToScreen(m_titleBar->GetNativeHandle(),
                                                                    platform::Point{r.x, r.y + r.height});
                if (void* menu = hooks.create()) {
                    provider->FillContextMenu(menu, at);
                    // A menu left empty by the provider is not shown, but it is still destroyed.
                    if (hooks.count(menu) > 0)
                        hooks.trackAndExecute(menu, at);
                    hooks.destroy(menu);
                }
                provider->ContextMenuClosed();
                if (!guard.Deleted())
                    button->SetActionResult(1); // the press is used up: no second action at release
            }
            deleted = guard.Deleted();
        }
        if (!deleted)
            button->SetHighlighted(0, 1);
        button->Release();
        // Once the decoration is gone, m_host and m_window must not be read, so the host is not
        // told in that case.
        if (deleted)
            return;
    }
    if (m_host)
        m_host->ExtraCellAction(m_window, kind, cell);
    (void)titleBar;
}

// ---- the title bar's requests ------------------------------------------------------------------------

GSWindow* GSWindowDecoration::WindowForButtons()
{
    // A bar with the maximise kind passes null as the window, so the host must work from the title
    // bar argument in CollapseOn and ButtonOff.
    return (m_titleBar && (m_titleBar->GetKind() & GSTitleBar::kKindMaximize)) ? nullptr : m_window;
}

// Moves a window by its title bar until the button is released. The result goes to
// m_lastMoveResult: 0 for moved, 1 for cancelled, 2 for no move, which is also the value for each
// early return.
void GSWindowDecoration::BeginDrag(GSTitleBar* titleBar, std::int32_t tabIndex, const GSEvent& event)
{
    m_lastMoveResult = 2;
    GSWindow* target = m_window;
    GSSubDialogDelegate* observer = nullptr;
    // The host may name another window to move, for example depending on the tab pressed, and may
    // supply an observer. A null target refuses the move.
    if (m_host)
        target = m_host->GetMoveTarget(m_window, tabIndex, &observer);
    if (!target)
        return;
    CaptureScope capture(target);
    // If the call comes with the drag already under way, its event is past the press, so the bar's
    // remembered press point serves as the origin.
    platform::Point press = titleBar ? titleBar->GetLastPressPoint() : event.screen;
    GSEvent drag = event;
    if (event.kind == kEventLeftPress) {
        press = event.screen;
        // A press that does not turn into a drag is a plain click: nothing moves, and the observer
        // is released before leaving.
        if (!WaitForDrag(true, &drag, true, 0) || drag.kind != kEventLeftDrag) {
            if (observer)
                observer->ReleaseMoveObserver();
            return;
        }
    }
    const GSFrame start = target->GetWindowFrame(true);
    GSFrame current = start;
    auto follow = [&](const GSEvent& e) {
        // The offset from the press is added to the starting frame each time, so corrections made
        // by the observer do not build up.
        GSFrame proposed = start;
        proposed.x += e.screen.x - press.x;
        proposed.y += e.screen.y - press.y;
        if (observer && !observer->ConstrainFrame(0, target, proposed))
            proposed = start; // refused: the window goes back to where it started
        if (SameFrame(proposed, current))
            return;
        const GSFrame old = current;
        target->SetFrame(proposed, true, nullptr);
        current = target->GetWindowFrame(true);
        if (observer)
            observer->FrameChanged(target, old, current);
    };
    // The drag event that ended the wait, or that came with the call, has already left the queue.
    // It is applied here or its movement would be missing until the next one.
    if (drag.kind == kEventLeftDrag)
        follow(drag);
    const bool cancelled = RunLeftDragLoop(follow);
    if (cancelled && !SameFrame(current, start)) {
        const GSFrame old = current;
        target->SetFrame(start, true, nullptr);
        current = start;
        if (observer)
            observer->FrameChanged(target, old, start);
    }
    // The observer is released after its last FrameChanged and must not be used beyond this point.
    if (observer)
        observer->ReleaseMoveObserver();
    m_lastMoveResult = cancelled ? 1 : (SameFrame(current, start) ? 2 : 0);
}

void GSWindowDecoration::CloseClicked(GSTitleBar*, double value, const GSEvent& event)
{
    // The decoration does not close the window itself; without a host the click has no effect.
    if (m_host)
        m_host->Close(m_window, value, event);
}

void GSWindowDecoration::CollapseOn(GSTitleBar* titleBar, const GSEvent& event)
{
    if (m_host)
        m_host->CollapseOn(WindowForButtons(), titleBar, event);
}

void GSWindowDecoration::MaximizeOn(GSTitleBar* titleBar, const GSEvent& event)
{
    // The host gets no window here, only the title bar.
    if (m_host)
        m_host->MaximizeOn(nullptr, titleBar, event);
}

void GSWindowDecoration::ButtonOff(GSTitleBar* titleBar, const GSEvent& event)
{
    if (m_host)
        m_host->ButtonOff(WindowForButtons(), titleBar, event);
}

void GSWindowDecoration::BackgroundClicked(GSTitleBar*, const GSEvent& event)
{
    if (m_host) {
        // With a host, a click on the bar's background is left entirely to it; otherwise the
        // window is shown and takes the focus.
        m_host->Clicked(m_window, m_host, event);
    } else if (m_window) {
        m_window->Show(true);
        m_window->SetFocus();
    }
}

void GSWindowDecoration::FillContextMenu(GSTitleBar*, const GSEvent& event, std::int32_t tabIndex, void* menu)
{
    if (m_host)
        m_host->FillContextMenu(m_window, 0, event, tabIndex, menu);
}

// ---- the resize strip ----------------------------------------------------------------------------------

GSWindow* GSWindowDecoration::GetResizeTarget(GSResizeField*)
{
    // Asking for the target also tells the host that a resize begins, so it should be asked once
    // per drag. TrackResize does so before it reads the starting frame.
    if (m_host)
        m_host->ResizeBegins(m_window);
    return m_window;
}

std::int16_t GSWindowDecoration::ConstrainFrame(GSResizeField*, std::int32_t edges, GSFrame& frame)
{
    // Without a host each proposed frame is accepted unchanged.
    return m_host ? m_host->ConstrainFrame(edges, m_window, frame) : 1;
}

void GSWindowDecoration::FrameChanged(GSResizeField*, const GSFrame& oldFrame, const GSFrame& newFrame)
{
    // The bar and the strip are fitted to the new size first, so the host sees the furniture
    // already in place.
    LayoutFurniture();
    if (m_host)
        m_host->FrameChanged(m_window, oldFrame, newFrame);
}

void GSWindowDecoration::ResizeEnded(GSResizeField*, std::int16_t)
{
    // The host is not told whether the resize was cancelled; by then a cancelled one has already
    // been undone and announced through FrameChanged.
    if (m_host)
        m_host->ResizeEnded(m_window);
}

// ---- four-edge resizer ---------------------------------------------------------------------------------

GSWindowResizer::GSWindowResizer(GSWindow* window)
    : m_window(window), m_left(0, this), m_top(0, this), m_right(0, this), m_bottom(0, this)
{
    // The four strips are members that hold this object as their delegate, so the resizer has to
    // stay at one address while they exist.
    ResetKinds();
}

GSWindowResizer::~GSWindowResizer() = default;

// Each strip can drag its own edge and both neighbours near its ends, so a corner resizes both
// ways whichever of the two strips there is pressed.
void GSWindowResizer::ResetKinds()
{
    m_left.SetEdgeKinds(kEdgeLeft | kEdgeTop | kEdgeBottom, 16);
    m_top.SetEdgeKinds(kEdgeLeft | kEdgeRight | kEdgeTop, 16);
    m_right.SetEdgeKinds(kEdgeRight | kEdgeTop | kEdgeBottom, 16);
    m_bottom.SetEdgeKinds(kEdgeLeft | kEdgeRight | kEdgeBottom, 16);
}

// Creates whichever native strips are still missing and lays them out. A null window keeps the
// earlier one, and a repeated call leaves existing strips as they are.
void GSWindowResizer::AttachToWindow(GSWindow* window)
{
    if (window)
        m_window = window;
    if (!m_window || !m_window->HasNativeWindow())
        return;
    m_left.SetEdge(kEdgeLeft);
    m_top.SetEdge(kEdgeTop);
    m_right.SetEdge(kEdgeRight);
    m_bottom.SetEdge(kEdgeBottom);
    m_left.SetVertical(true);
    m_right.SetVertical(true);
    const std::int32_t e = GetResizerSize();
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom}) {
        // The size given here is only a placeholder; Layout sets the real frames once all four
        // have been tried.
        if (!field->HasNativeWindow() &&
            !field->CreateNativeWindow(m_window, platform::Rect::FromSize(0, 0, e, e), false,
                                       platform::kNoWindow))
            field->SetState(GSControl::kHidden); // a strip that could not be made takes no room
    }
    Layout();
}

// Only the native windows go. The strips, their settings and m_window remain, so
// AttachToWindow(nullptr) can build them again.
void GSWindowResizer::Detach()
{
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
        field->DestroyNativeWindow();
}

// The top and bottom strips span the full width, corners included, and the side strips fit between
// them. For a 300 by 200 frame and a size of 6, the top is 300 by 6 and the left is 6 by 188,
// starting at y = 6. A hidden strip is not moved, and its neighbours take its room.
void GSWindowResizer::Layout()
{
    if (!m_window)
        return;
    const GSFrame F = m_window->GetContentFrame(false);
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    GetEdgeInsets(&left, &right, &top, &bottom);
    if (top)
        m_top.SetFrame(GSFrame{F.x, F.y, F.width, top}, false, nullptr);
    if (bottom)
        m_bottom.SetFrame(GSFrame{F.x, F.y + F.height - bottom, F.width, bottom}, false, nullptr);
    if (left)
        m_left.SetFrame(GSFrame{F.x, F.y + top, left, F.height - top - bottom}, false, nullptr);
    if (right)
        m_right.SetFrame(GSFrame{F.x + F.width - right, F.y + top, right, F.height - top - bottom}, false,
                         nullptr);
}

void GSWindowResizer::GetEdgeInsets(std::int32_t* left, std::int32_t* right, std::int32_t* top,
                                    std::int32_t* bottom)
{
    // The insets depend on the strips' states alone, so they are valid even before the native
    // strips exist.
    const std::int32_t e = GetResizerSize();
    *left = m_left.GetState() != GSControl::kHidden ? e : 0;
    *right = m_right.GetState() != GSControl::kHidden ? e : 0;
    *top = m_top.GetState() != GSControl::kHidden ? e : 0;
    *bottom = m_bottom.GetState() != GSControl::kHidden ? e : 0;
}

GSWindow* GSWindowResizer::GetResizeTarget(GSResizeField*)
{
    // Null until a window is attached, which makes TrackResize refuse the press.
    return m_window;
}

// Hiding or showing the strips changes the insets, but nothing is moved here; call Layout
// afterwards.
void GSWindowResizer::SetState(std::int32_t state)
{
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
        field->SetState(state);
}

void GSWindowResizer::SetDrawGrips(bool on)
{
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
        field->SetDrawGrips(on);
}

void GSWindowResizer::SetDrawBackground(bool on)
{
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
        field->SetDrawBackground(on);
}

void GSWindowResizer::SetAppearance(std::int16_t value)
{
    if (value == m_appearance)
        return;
    // The value is kept even when it is 2, which alone causes no repaint.
    m_appearance = value;
    if (value != 2) {
        for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
            field->Invalidate(nullptr, false);
    }
}

// Null puts the resizer itself back, so the strips keep a delegate. A replacement must supply the
// window to resize through GetResizeTarget, since the resizer's own answer is then no longer asked
// for.
void GSWindowResizer::SetFieldDelegate(GSResizeFieldDelegate* delegate)
{
    for (GSResizeField* field : {&m_left, &m_right, &m_top, &m_bottom})
        field->SetFieldDelegate(delegate ? delegate : this);
}
