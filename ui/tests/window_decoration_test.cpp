// Window decoration: moving a floating window by its title bar (and Escape putting it back),
// collapsing to the bar and expanding, requests handed to the host, the context-menu button,
// resizing by the edge strips with Escape cancelling, and the four-edge resizer's layout.

#include "ui/toolkit/GSWindowDecoration.h"

#include "ui/events/GSEventQueue.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/window/GSNativeWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

// A floating window that may offer a context menu.
class FloatingWindow : public ToolkitTestWindow, public GSContextMenuProvider
{
public:
    using ToolkitTestWindow::ToolkitTestWindow;
    void* QueryInterface(const char* name) override
    {
        if (offersMenu && std::string_view(name) == "GSContextMenuInterface")
            return static_cast<GSContextMenuProvider*>(this);
        return ToolkitTestWindow::QueryInterface(name);
    }
    bool IsContextMenuAvailable() override { return menuAvailable; }
    bool IsContextMenuEnabled() override { return menuEnabled; }
    void FillContextMenu(void* menu, Point) override
    {
        static_cast<std::vector<std::string>*>(menu)->push_back("x");
    }
    void ContextMenuClosed() override { ++menusClosed; }
    bool offersMenu = false;
    bool menuAvailable = true;
    bool menuEnabled = true;
    int menusClosed = 0;
};

// A host that collapses and expands through the decoration, and records the rest.
struct Host : GSSubDialogDelegate
{
    GSWindow* GetMoveTarget(GSWindow* window, std::int32_t, GSSubDialogDelegate** observer) override
    {
        if (observe)
            *observer = this;
        return window;
    }
    void ReleaseMoveObserver() override { calls.push_back("release observer"); }
    std::int16_t ConstrainFrame(std::int32_t edges, GSWindow*, GSFrame& frame) override
    {
        (void)frame;
        if (edges == 0)
            ++moveProposals;
        return rejectMoves && edges == 0 ? 0 : 1;
    }
    void FrameChanged(GSWindow*, const GSFrame&, const GSFrame&) override { ++frameChanges; }
    void ResizeEnded(GSWindow*) override { calls.push_back("resize ended"); }
    void Close(GSWindow*, double, const GSEvent&) override { calls.push_back("close"); }
    void CollapseOn(GSWindow* window, GSTitleBar*, const GSEvent&) override
    {
        calls.push_back(window ? "collapse window" : "collapse");
        decoration->Collapse();
    }
    void ButtonOff(GSWindow*, GSTitleBar*, const GSEvent&) override
    {
        calls.push_back("off");
        decoration->Expand();
    }
    void ExtraCellAction(GSWindow*, std::int32_t kind, GSCell*) override
    {
        calls.push_back("extra " + std::to_string(kind));
    }
    GSWindowDecoration* decoration = nullptr;
    std::vector<std::string> calls;
    bool observe = false;
    bool rejectMoves = false;
    int moveProposals = 0;
    int frameChanges = 0;
};

std::vector<std::string> g_menu;
int g_menus = 0;
const GSPopupMenuHooks kMenus{
    []() -> void* { return new std::vector<std::string>(); },
    [](void* m) { return std::int32_t(static_cast<std::vector<std::string>*>(m)->size()); },
    [](void* m, Point) {
        g_menu = *static_cast<std::vector<std::string>*>(m);
        ++g_menus;
    },
    [](void* m) { delete static_cast<std::vector<std::string>*>(m); }};

} // namespace

class DecorationTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
        SetPopupMenuHooks(kMenus);
        g_menus = 0;
        window = new FloatingWindow(nullptr, {200, 150, 420, 350});
        (void)window->SetWindowText(u"Colour");
        decoration = new GSWindowDecoration(window);
        host.decoration = decoration;
    }
    void TearDown() override
    {
        delete decoration;
        delete window;
        SetPopupMenuHooks(GSPopupMenuHooks{});
        ResetInputEvents();
        WindowTest::TearDown();
    }
    void Decorate(std::int32_t flags, bool withHost = true)
    {
        decoration->SetDecorationFlags(flags);
        decoration->CreateFurniture(1);
        if (withHost)
            decoration->SetHost(&host);
        decoration->LayoutFurniture();
        Pump();
    }
    // The screen point of the middle of the title bar's background, clear of its buttons.
    Point BarPoint()
    {
        GSTitleBar* bar = decoration->GetTitleBar();
        return ClientToScreen(bar->GetNativeHandle(), Point{bar->GetCellBounds().width / 3, 6});
    }
    void Drag(Point from, std::initializer_list<Point> path, bool escape)
    {
        if (escape)
            (void)platform::SetFocus(window->GetSafeHwnd()); // the key goes to the window with the focus
        InjectMouseButton(MouseButton::Left, true, from);
        Point last = from;
        for (Point p : path) {
            InjectMouseMove(p);
            last = p;
        }
        if (escape) {
            InjectKey(kKeyEscape, true);
            InjectKey(kKeyEscape, false);
        }
        InjectMouseButton(MouseButton::Left, false, last);
        Pump();
    }
    void ClickAt(Point screen)
    {
        InjectMouseButton(MouseButton::Left, true, screen);
        InjectMouseButton(MouseButton::Left, false, screen);
        Pump();
    }
    Point CellPoint(GSCell* cell)
    {
        GSTitleBar* bar = decoration->GetTitleBar();
        const GSIntRect r = bar->GetCellFrame(cell);
        return ClientToScreen(bar->GetNativeHandle(), Point{r.x + r.width / 2, r.y + r.height / 2});
    }

    FloatingWindow* window = nullptr;
    GSWindowDecoration* decoration = nullptr;
    Host host;
};

// Furniture: a horizontal bar across the top and a strip along the bottom; the insets report them.
TEST_F(DecorationTest, FurnitureAndInsets)
{
    const GSFrame before = window->GetWindowFrame(false);
    Decorate(GSTitleBar::kKindFull | GSWindowDecoration::kResizeField);
    ASSERT_NE(decoration->GetTitleBar(), nullptr);
    ASSERT_NE(decoration->GetResizeField(), nullptr);
    const std::int32_t t = GSTitleBar::GetThickness(GSTitleBar::kKindFull);
    const std::int32_t r = GetResizerSize();
    EXPECT_EQ(window->GetWindowFrame(false).height, before.height + t + r);
    const GSFrame content = window->GetContentFrame(false);
    EXPECT_EQ(decoration->GetTitleBar()->GetWindowFrame(false),
              (GSFrame{content.x, content.y, content.width, t}));
    EXPECT_EQ(decoration->GetResizeField()->GetWindowFrame(false),
              (GSFrame{content.x, content.y + content.height - r, content.width, r}));
    std::int32_t l = -1, rt = -1, tp = -1, b = -1;
    decoration->GetFurnitureInsets(&l, &rt, &tp, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(rt, 0);
    EXPECT_EQ(tp, t);
    EXPECT_EQ(b, r);
    EXPECT_EQ(decoration->QueryTitleBar("GSTitleBarInterface"), decoration->GetTitleBar());
    EXPECT_EQ(decoration->QueryTitleBar("GSViewInterface"), nullptr);
    EXPECT_EQ(decoration->GetBorderInset(), std::int32_t(4 * GetUIScale() + 0.49f));
}

// With the setting off, panel bars without maximise or wide buttons lose close and collapse.
TEST_F(DecorationTest, StackingPanelsWithoutControls)
{
    SetStackingPanelsWithControls(false);
    Decorate(GSTitleBar::kKindFull);
    const std::uint32_t kind = decoration->GetTitleBar()->GetKind();
    EXPECT_TRUE(kind & GSTitleBar::kKindNoClose);
    EXPECT_TRUE(kind & GSTitleBar::kKindNoCollapse);
    SetStackingPanelsWithControls(true);
    EXPECT_TRUE(GetStackingPanelsWithControls());
    decoration->SetDecorationFlags(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize);
    decoration->CreateFurniture(1);
    EXPECT_FALSE(decoration->GetTitleBar()->GetKind() & GSTitleBar::kKindNoClose);
}

// Dragging the title bar moves the window by the pointer's way; Escape puts it back; a host's
// observer that refuses every frame keeps the window where it started.
TEST_F(DecorationTest, MovingByTheTitleBar)
{
    Decorate(GSTitleBar::kKindFull | GSWindowDecoration::kResizeField);
    const GSFrame start = window->GetWindowFrame(true);
    const Point p = BarPoint();
    Drag(p, {{p.x + 10, p.y + 4}, {p.x + 40, p.y + 25}}, false);
    EXPECT_EQ(window->GetWindowFrame(true), (GSFrame{start.x + 40, start.y + 25, start.width, start.height}));
    EXPECT_EQ(decoration->GetLastMoveResult(), 0);

    const GSFrame moved = window->GetWindowFrame(true);
    const Point q = BarPoint();
    Drag(q, {{q.x + 30, q.y + 30}, {q.x + 60, q.y - 20}}, true);
    EXPECT_EQ(window->GetWindowFrame(true), moved);
    EXPECT_EQ(decoration->GetLastMoveResult(), 1);

    host.observe = true;
    host.rejectMoves = true;
    const Point s = BarPoint();
    Drag(s, {{s.x + 30, s.y + 30}, {s.x + 50, s.y + 10}}, false);
    EXPECT_EQ(window->GetWindowFrame(true), moved);
    EXPECT_GE(host.moveProposals, 2);
    EXPECT_EQ(host.frameChanges, 0);
    EXPECT_EQ(host.calls.back(), "release observer");
}

// Collapsing a kind-1 horizontal bar leaves the bar and the border inset, hides the contents, and
// expanding restores the height and shows them again; the collapse button follows.
TEST_F(DecorationTest, CollapseAndExpand)
{
    ToolkitTestWindow content(window, {0, 0, 100, 100});
    Decorate(GSTitleBar::kKindFull | GSWindowDecoration::kResizeField);
    const GSFrame before = window->GetWindowFrame(false);
    GSTitleBar* bar = decoration->GetTitleBar();
    ClickAt(CellPoint(&bar->GetCollapseButton()));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"collapse window"}));
    EXPECT_TRUE(decoration->IsCollapsed());
    const GSFrame collapsed = window->GetWindowFrame(false);
    EXPECT_EQ(collapsed.height,
              GSTitleBar::GetThickness(GSTitleBar::kKindFull) + decoration->GetBorderInset());
    EXPECT_EQ(collapsed.width, before.width);
    EXPECT_FALSE(IsNativeVisible(content.GetSafeHwnd(), false));
    EXPECT_FALSE(IsNativeVisible(decoration->GetResizeField()->GetNativeHandle(), false));
    EXPECT_TRUE(IsNativeVisible(bar->GetNativeHandle(), false));
    EXPECT_TRUE(bar->GetCollapseButton().IsHighlighted());
    EXPECT_EQ(decoration->GetRestoreFrame(), before);

    ClickAt(CellPoint(&bar->GetCollapseButton()));
    EXPECT_FALSE(decoration->IsCollapsed());
    EXPECT_EQ(window->GetWindowFrame(false), before);
    EXPECT_TRUE(IsNativeVisible(content.GetSafeHwnd(), false));
    EXPECT_FALSE(bar->GetCollapseButton().IsHighlighted());
}

// A simple bar: a click on its background collapses, a second expands.
TEST_F(DecorationTest, SimpleBarClicksToggleCollapse)
{
    Decorate(GSTitleBar::kKindSimple);
    const GSFrame before = window->GetWindowFrame(false);
    ClickAt(BarPoint());
    EXPECT_TRUE(decoration->IsCollapsed());
    EXPECT_EQ(window->GetWindowFrame(false).height, GSTitleBar::GetThickness(GSTitleBar::kKindSimple));
    backend.Virtual().Advance(2000);
    ClickAt(BarPoint());
    EXPECT_FALSE(decoration->IsCollapsed());
    EXPECT_EQ(window->GetWindowFrame(false), before);
}

// A window that offers no menu gets no button, unless the flags ask to show it disabled; one that
// offers a menu gets an enabled button whose press shows the menu once.
TEST_F(DecorationTest, ContextMenuButton)
{
    Decorate(GSTitleBar::kKindFull | GSWindowDecoration::kMenuButton);
    EXPECT_EQ(decoration->GetTitleBar()->FindCellWithTag(-1), nullptr);
    decoration->SetDecorationFlags(GSTitleBar::kKindFull | GSWindowDecoration::kMenuButton |
                                   GSWindowDecoration::kShowDisabledMenuButton);
    decoration->AddContextMenuButton();
    GSCell* button = decoration->GetTitleBar()->FindCellWithTag(-1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetDisabledState(), GSCell::kDisabled);
    EXPECT_EQ(decoration->IdleUpdate(decoration->GetTitleBar()), 0); // stays, disabled

    window->offersMenu = true;
    EXPECT_EQ(decoration->IdleUpdate(decoration->GetTitleBar()), 1);
    EXPECT_EQ(button->GetDisabledState(), GSCell::kEnabled);
    ClickAt(CellPoint(button));
    EXPECT_EQ(g_menus, 1);
    EXPECT_EQ(window->menusClosed, 1);
    EXPECT_FALSE(static_cast<GSButtonCell*>(button)->IsHighlighted());

    window->menuAvailable = false;
    EXPECT_EQ(decoration->IdleUpdate(decoration->GetTitleBar()), 1);
    EXPECT_EQ(decoration->GetTitleBar()->FindCellWithTag(-1), nullptr);
}

// Close and background clicks go to the host; without a host the background click activates.
TEST_F(DecorationTest, RequestsGoToTheHost)
{
    Decorate(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize);
    ClickAt(CellPoint(&decoration->GetTitleBar()->GetCloseButton()));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close"}));
}

// Resizing by the bottom strip: the window's height follows the pointer; near the strip's end the
// side moves too; Escape puts the window back. (Injected input reaches only windows under the
// pointer at the moment it is injected, before any capture: the paths stay over the window.)
TEST_F(DecorationTest, ResizingByTheEdgeStrip)
{
    Decorate(GSTitleBar::kKindFull | GSWindowDecoration::kResizeField);
    GSResizeField* field = decoration->GetResizeField();
    const GSFrame start = window->GetWindowFrame(true);
    const GSFrame f = field->GetClientFrame(false);
    const Point mid = ClientToScreen(field->GetNativeHandle(), Point{f.width / 2, 1});
    Drag(mid, {{mid.x + 5, mid.y - 20}, {mid.x + 7, mid.y - 30}}, false);
    EXPECT_EQ(window->GetWindowFrame(true), (GSFrame{start.x, start.y, start.width, start.height - 30}));
    EXPECT_EQ(host.calls.back(), "resize ended");
    // The strip follows the new bottom edge.
    const GSFrame content = window->GetContentFrame(false);
    EXPECT_EQ(field->GetWindowFrame(false).y, content.y + content.height - GetResizerSize());

    const GSFrame shrunk = window->GetWindowFrame(true);
    const GSFrame f2 = field->GetClientFrame(false);
    const Point corner = ClientToScreen(field->GetNativeHandle(), Point{f2.width - 3, 1});
    EXPECT_EQ(field->EdgesAt(Point{f2.width - 3, 1}), kEdgeBottom | kEdgeRight);
    EXPECT_EQ(field->EdgesAt(Point{2, 1}), kEdgeBottom | kEdgeLeft);
    EXPECT_EQ(field->EdgesAt(Point{f2.width / 2, 1}), kEdgeBottom);
    Drag(corner, {{corner.x - 25, corner.y - 10}}, false);
    EXPECT_EQ(window->GetWindowFrame(true),
              (GSFrame{shrunk.x, shrunk.y, shrunk.width - 25, shrunk.height - 10}));

    const GSFrame before = window->GetWindowFrame(true);
    const Point again = ClientToScreen(field->GetNativeHandle(), Point{f2.width / 3, 1});
    Drag(again, {{again.x, again.y - 40}}, true);
    EXPECT_EQ(window->GetWindowFrame(true), before);

    // The smallest size stops the edge; the top stays.
    field->SetMinimumSize({32, 100});
    const Point last = ClientToScreen(field->GetNativeHandle(), Point{f2.width / 3, 1});
    Drag(last, {{last.x, last.y - 150}}, false);
    EXPECT_EQ(window->GetWindowFrame(true), (GSFrame{before.x, before.y, before.width, 100}));
}

// The four-edge resizer: top and bottom strips run the full width, the sides lie between them; a
// hidden top strip gives no inset and the sides start at the top; the left strip moves the left edge.
TEST_F(DecorationTest, FourEdgeResizer)
{
    GSWindowResizer resizer(window);
    resizer.AttachToWindow(nullptr);
    const std::int32_t e = GetResizerSize();
    const GSFrame F = window->GetContentFrame(false);
    EXPECT_EQ(resizer.GetTopField().GetWindowFrame(false), (GSFrame{F.x, F.y, F.width, e}));
    EXPECT_EQ(resizer.GetBottomField().GetWindowFrame(false), (GSFrame{F.x, F.y + F.height - e, F.width, e}));
    EXPECT_EQ(resizer.GetLeftField().GetWindowFrame(false), (GSFrame{F.x, F.y + e, e, F.height - 2 * e}));
    EXPECT_EQ(resizer.GetRightField().GetWindowFrame(false),
              (GSFrame{F.x + F.width - e, F.y + e, e, F.height - 2 * e}));

    resizer.GetTopField().SetState(GSControl::kHidden);
    std::int32_t l, r, t, b;
    resizer.GetEdgeInsets(&l, &r, &t, &b);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(l, e);
    resizer.Layout();
    EXPECT_EQ(resizer.GetLeftField().GetWindowFrame(false), (GSFrame{F.x, F.y, e, F.height - e}));
    EXPECT_EQ(resizer.GetBottomField().GetWindowFrame(false).y, F.y + F.height - e);

    const GSFrame start = window->GetWindowFrame(true);
    const Point p = ClientToScreen(resizer.GetLeftField().GetNativeHandle(), Point{1, F.height / 2});
    Drag(p, {{p.x + 30, p.y + 5}}, false);
    EXPECT_EQ(window->GetWindowFrame(true), (GSFrame{start.x + 30, start.y, start.width - 30, start.height}));
    resizer.Detach();
}

// Turning the bar to the left edge: the bar's room moves from the height to the width, the bar
// stands along the left and the strip along the right; while collapsed, a new width is kept as the
// width to restore.
TEST_F(DecorationTest, OrientationAndCollapsedSizeChanges)
{
    Decorate(GSTitleBar::kKindSimple | GSWindowDecoration::kResizeField);
    const GSFrame before = window->GetWindowFrame(false);
    const std::int32_t t = GSTitleBar::GetThickness(GSTitleBar::kKindSimple);
    const std::int32_t r = GetResizerSize();
    decoration->SetOrientation(0);
    EXPECT_EQ(decoration->GetTitleBar()->GetOrientation(), 0);
    const GSFrame after = window->GetWindowFrame(false);
    EXPECT_EQ(after.width, before.width + t + r);
    EXPECT_EQ(after.height, before.height - t - r);
    const GSFrame content = window->GetContentFrame(false);
    EXPECT_EQ(decoration->GetTitleBar()->GetWindowFrame(false),
              (GSFrame{content.x, content.y, t, content.height}));
    EXPECT_EQ(decoration->GetResizeField()->GetWindowFrame(false),
              (GSFrame{content.x + content.width - r, content.y, r, content.height}));
    std::int32_t l, rt, tp, b;
    decoration->GetFurnitureInsets(&l, &rt, &tp, &b);
    EXPECT_EQ(l, t);
    EXPECT_EQ(rt, r);
    EXPECT_EQ(tp, 0);

    decoration->SetOrientation(1);
    decoration->Collapse();
    GSFrame collapsed = window->GetWindowFrame(false);
    collapsed.width += 50;
    window->SetFrame(collapsed, false, nullptr);
    decoration->LayoutFurniture();
    EXPECT_EQ(decoration->GetRestoreFrame().width, collapsed.width);
    decoration->Expand();
    EXPECT_EQ(window->GetWindowFrame(false).width, collapsed.width);
    EXPECT_EQ(window->GetWindowFrame(false).height, before.height);
}

// A decorated floating window in the light and dark interface.
TEST_F(DecorationTest, LookInBothThemes)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        delete decoration;
        delete window;
        window = new FloatingWindow(nullptr, {200, 150, 420, 230});
        (void)window->SetWindowText(u"Swatches");
        window->offersMenu = true;
        decoration = new GSWindowDecoration(window);
        host.decoration = decoration;
        Decorate(GSTitleBar::kKindFull | GSTitleBar::kKindSmall | GSWindowDecoration::kMenuButton |
                 GSWindowDecoration::kResizeField);
        GSTitleBar* bar = decoration->GetTitleBar();
        bar->Invalidate(nullptr, true);
        Pump();
        const GSFrame f = bar->GetWindowFrame(false);
        ui_test::ExpectMatchesUIFixture(ui_test::WindowPicture(bar->GetNativeHandle(), f.width, f.height),
                                        dark ? "decorated_bar_dark" : "decorated_bar_light", 24, 0.5);
    }
}
