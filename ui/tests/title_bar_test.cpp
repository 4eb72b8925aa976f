// Title bars: layout of buttons, title and tabs; button, background and tab clicks as the delegate
// hears them; tabs following a window's sub panels; context menus; the look in both themes.

#include "ui/toolkit/GSTitleBar.h"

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

struct RecordingBarDelegate : GSTitleBarDelegate
{
    void BeginDrag(GSTitleBar*, std::int32_t tab, const GSEvent&) override
    {
        calls.push_back("drag " + std::to_string(tab));
    }
    void CloseClicked(GSTitleBar*, double, const GSEvent&) override { calls.push_back("close"); }
    void CollapseOn(GSTitleBar* bar, const GSEvent&) override
    {
        calls.push_back("collapse");
        bar->SetCollapseButtonState(1);
    }
    void MaximizeOn(GSTitleBar* bar, const GSEvent&) override
    {
        calls.push_back("maximize");
        bar->SetMaximizeButtonState(1);
    }
    void ButtonOff(GSTitleBar* bar, const GSEvent&) override
    {
        calls.push_back("off");
        bar->SetCollapseButtonState(0);
        bar->SetMaximizeButtonState(0);
    }
    void BackgroundClicked(GSTitleBar*, const GSEvent&) override { calls.push_back("background"); }
    void FillContextMenu(GSTitleBar*, const GSEvent&, std::int32_t tab, void* menu) override
    {
        calls.push_back("menu " + std::to_string(tab));
        if (fillsMenu)
            static_cast<std::vector<std::string>*>(menu)->push_back("entry");
    }
    void ExtraCellAction(GSTitleBar*, std::int32_t kind, GSCell* cell) override
    {
        if (kind == 0)
            calls.push_back("extra " + std::to_string(cell->GetTag()));
    }
    std::vector<std::string> calls;
    bool fillsMenu = true;
};

// A window listing sub panels.
class PanelWindow : public ToolkitTestWindow, public GSSubPanelController
{
public:
    using ToolkitTestWindow::ToolkitTestWindow;
    void* QueryInterface(const char* name) override
    {
        if (std::string_view(name) == "GSSubPanelControllerInterface")
            return static_cast<GSSubPanelController*>(this);
        return ToolkitTestWindow::QueryInterface(name);
    }
    std::int32_t GetSubPanelCount() override { return std::int32_t(panels.size()); }
    GSString GetSubPanelTitle(std::int32_t i) override
    {
        return GSString::FromUtf8(panels.at(std::size_t(i)));
    }
    std::int32_t GetCurrentSubPanel() override { return current; }
    void SelectSubPanel(std::int32_t i) override { current = i; }
    std::int32_t GetMode() override { return mode; }
    std::vector<std::string> panels;
    std::int32_t current = 0;
    std::int32_t mode = 0;
};

std::string Text(const GSString& s)
{
    return s.CString() ? s.CString() : "";
}

// Menus of the tests: a list of entry names.
std::vector<std::string> g_shownMenu;
int g_menusShown = 0;
const GSPopupMenuHooks kTestMenus{
    []() -> void* { return new std::vector<std::string>(); },
    [](void* m) { return std::int32_t(static_cast<std::vector<std::string>*>(m)->size()); },
    [](void* m, Point) {
        g_shownMenu = *static_cast<std::vector<std::string>*>(m);
        ++g_menusShown;
    },
    [](void* m) { delete static_cast<std::vector<std::string>*>(m); }};

} // namespace

class TitleBarTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
        SetPopupMenuHooks(kTestMenus);
        g_menusShown = 0;
        owner = new PanelWindow(nullptr, {100, 100, 400, 300});
        (void)owner->SetWindowText(u"Layers");
    }
    void TearDown() override
    {
        delete bar;
        delete owner;
        SetPopupMenuHooks(GSPopupMenuHooks{});
        ResetInputEvents();
        WindowTest::TearDown();
    }
    void Make(std::uint32_t kind, std::int32_t orientation)
    {
        bar = GSWindow::CreateTitleBar(owner, &delegate, kind, orientation);
        ASSERT_NE(bar, nullptr);
        Pump();
    }
    GSIntRect RectOf(const GSCell* cell)
    {
        for (std::int32_t i = 0; i < bar->GetCellCount(); ++i) {
            if (bar->GetCellAt(i) == cell)
                return bar->GetCellRect(i, bar->GetCellBounds());
        }
        return GSIntRect{-1, -1, 0, 0};
    }
    void ClickCell(const GSCell* cell)
    {
        const GSIntRect r = RectOf(cell);
        Click(bar->GetNativeHandle(), Point{r.x + r.width / 2, r.y + r.height / 2});
    }

    PanelWindow* owner = nullptr;
    GSTitleBar* bar = nullptr;
    RecordingBarDelegate delegate;
};

// Making room: the owner grows by the bar's thickness and its children move out of its way, for
// both orientations.
TEST_F(TitleBarTest, CreatingABarMakesRoomInTheOwner)
{
    ToolkitTestWindow child(owner, {10, 20, 60, 50});
    const GSFrame before = owner->GetWindowFrame(false);
    const std::int32_t t = GSTitleBar::GetThickness(GSTitleBar::kKindFull);
    Make(GSTitleBar::kKindFull, 1);
    const GSFrame after = owner->GetWindowFrame(false);
    EXPECT_EQ(after.height, before.height + t);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(child.GetWindowFrame(false).y, 20 + t);
    const GSFrame barFrame = bar->GetWindowFrame(false);
    EXPECT_EQ(barFrame.height, t);
    EXPECT_EQ(barFrame.width, owner->GetContentFrame(false).width);
    EXPECT_EQ(bar->GetOwner(), owner);

    GSTitleBar* side = GSWindow::CreateTitleBar(owner, &delegate, GSTitleBar::kKindSimple, 0);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(owner->GetWindowFrame(false).width, before.width + t);
    EXPECT_EQ(child.GetWindowFrame(false).x, 10 + t);
    EXPECT_EQ(side->GetWindowFrame(false).width, t);
    delete side;
}

// The cells a kind puts in the bar, in order.
TEST_F(TitleBarTest, KindsChooseTheCells)
{
    Make(0, 1);
    struct Case
    {
        std::uint32_t kind;
        std::vector<const GSCell*> cells;
    };
    const Case cases[] = {
        {GSTitleBar::kKindFull,
         {&bar->GetBackgroundCell(), &bar->GetCloseButton(), &bar->GetCollapseButton(), &bar->GetTitleCell(),
          &bar->GetTabBar()}},
        {GSTitleBar::kKindFull | GSTitleBar::kKindMaximize | GSTitleBar::kKindNoClose,
         {&bar->GetBackgroundCell(), &bar->GetMaximizeButton(), &bar->GetCollapseButton(),
          &bar->GetTitleCell(), &bar->GetTabBar()}},
        {GSTitleBar::kKindSimple | GSTitleBar::kKindMaximize,
         {&bar->GetBackgroundCell(), &bar->GetCollapseButton(), &bar->GetTitleCell()}},
        {GSTitleBar::kKindSimple | GSTitleBar::kKindNoCollapse,
         {&bar->GetBackgroundCell(), &bar->GetTitleCell()}},
        {0, {}},
    };
    for (const Case& c : cases) {
        bar->SetKind(c.kind);
        ASSERT_EQ(bar->GetCells().size(), c.cells.size()) << c.kind;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(bar->GetCells()[i], c.cells[i]) << c.kind << " cell " << i;
        }
    }
    // A simple bar keeps its collapse button at the start; a full one at the end.
    bar->SetKind(GSTitleBar::kKindSimple);
    EXPECT_EQ(bar->GetLayoutFlags() & 3u, 2u);
    bar->SetKind(GSTitleBar::kKindFull);
    EXPECT_EQ(bar->GetLayoutFlags() & 3u, 3u);
}

// Horizontal layout: buttons from the right end, close outermost, the title between; an extra cell
// at the end sits left of the group with a gap; a narrow bar shrinks the buttons to squares and
// never gives the title less than one pixel.
TEST_F(TitleBarTest, HorizontalLayout)
{
    Make(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize, 1);
    const GSIntRect B = bar->GetCellBounds();
    const std::int32_t u = std::int32_t(GetUIScale() + 0.49f);
    const GSTSize<std::int32_t> bs = GetTitleBarButtonSize(false);
    const GSIntRect close = RectOf(&bar->GetCloseButton());
    const GSIntRect maximize = RectOf(&bar->GetMaximizeButton());
    const GSIntRect collapse = RectOf(&bar->GetCollapseButton());
    EXPECT_EQ(close.x + close.width, B.x + B.width - u);
    EXPECT_EQ(maximize.x + maximize.width + u, close.x);
    EXPECT_EQ(collapse.x + collapse.width + u, maximize.x);
    EXPECT_EQ(close.width, bs.width);
    const GSIntRect title = RectOf(&bar->GetTitleCell());
    EXPECT_LE(title.x + title.width, collapse.x + u); // at most into the gap before the buttons
    EXPECT_GT(title.width, 100);
    EXPECT_EQ(RectOf(&bar->GetBackgroundCell()).width, B.width);

    GSButtonCell extra;
    extra.SetTag(7);
    bar->AddCell(&extra, GSTitleBar::kLocationEnd);
    const GSIntRect e = RectOf(&extra);
    // Three buttons and their gaps to the right of it, and one more gap of its own.
    EXPECT_EQ(e.x, B.x + B.width - u - bs.width - (3 * (bs.width + u) + u));
    EXPECT_LT(e.x + e.width, collapse.x);
    EXPECT_EQ(bar->FindCellWithTag(7), &extra);
    bar->RemoveCellWithTag(7);
    EXPECT_EQ(bar->FindCellWithTag(7), nullptr);
    EXPECT_EQ(bar->GetCells().size(), 6u);

    bar->SetCellArea(GSIntRect{0, 0, 30, B.height});
    const GSIntRect small = RectOf(&bar->GetCloseButton());
    EXPECT_EQ(small.width, small.height);
    EXPECT_LT(small.width, bs.width);
    EXPECT_GE(small.x, 0);
    EXPECT_EQ(RectOf(&bar->GetTitleCell()).width, 1);
}

// Vertical layout: the buttons stack from the top, the title fills the strip below them.
TEST_F(TitleBarTest, VerticalLayout)
{
    Make(GSTitleBar::kKindFull, 0);
    const GSIntRect B = bar->GetCellBounds();
    EXPECT_EQ(B.width, GSTitleBar::GetThickness(GSTitleBar::kKindFull));
    const GSIntRect close = RectOf(&bar->GetCloseButton());
    const GSIntRect collapse = RectOf(&bar->GetCollapseButton());
    EXPECT_EQ(collapse.y, close.y + close.height);
    EXPECT_EQ(close.x, B.x + (B.width - close.width) / 2);
    const GSIntRect title = RectOf(&bar->GetTitleCell());
    EXPECT_GT(title.y, collapse.y + collapse.height - 1);
    EXPECT_LT(title.y + title.height, B.y + B.height);
}

// Button clicks reach the delegate: close, collapse on and off, maximise on and off.
TEST_F(TitleBarTest, CaptionButtonsReportToTheDelegate)
{
    Make(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize, 1);
    ClickCell(&bar->GetCloseButton());
    ClickCell(&bar->GetCollapseButton());
    EXPECT_TRUE(bar->GetCollapseButton().IsHighlighted());
    ClickCell(&bar->GetCollapseButton());
    ClickCell(&bar->GetMaximizeButton());
    ClickCell(&bar->GetMaximizeButton());
    const std::vector<std::string> expected{"close", "collapse", "off", "maximize", "off"};
    EXPECT_EQ(delegate.calls, expected);
    EXPECT_FALSE(bar->GetCloseButton().IsHighlighted());
}

// Background clicks: without the maximise button each click toggles collapse; with it, a double
// click toggles maximise and a single click is a plain background click; a drag begins a move.
TEST_F(TitleBarTest, BackgroundClicksAndDrags)
{
    Make(GSTitleBar::kKindSimple, 1);
    const Point inside{bar->GetCellBounds().width / 2, 5};
    Click(bar->GetNativeHandle(), inside);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"collapse"}));
    backend.Virtual().Advance(2000);
    Click(bar->GetNativeHandle(), inside);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"collapse", "off"}));

    delegate.calls.clear();
    bar->SetKind(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize);
    backend.Virtual().Advance(2000);
    Click(bar->GetNativeHandle(), inside);
    Click(bar->GetNativeHandle(), inside);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"background", "maximize"}));

    delegate.calls.clear();
    backend.Virtual().Advance(2000);
    const Point s = ClientToScreen(bar->GetNativeHandle(), inside);
    InjectMouseButton(MouseButton::Left, true, s);
    InjectMouseMove(Point{s.x + 30, s.y + 10});
    InjectMouseButton(MouseButton::Left, false, Point{s.x + 30, s.y + 10});
    Pump();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"drag -1"}));
}

// Sub panels: two panels show as tabs in place of the title; when one goes the tabs are rebuilt;
// when none is left the window's title returns. Clicking a tab selects the panel.
TEST_F(TitleBarTest, TabsFollowTheSubPanels)
{
    owner->panels = {"Layers", "Channels"};
    Make(GSTitleBar::kKindFull, 1);
    EXPECT_EQ(bar->GetTitleCell().GetDisabledState(), GSCell::kInvisible);
    EXPECT_EQ(bar->GetTabBar().GetDisabledState(), GSCell::kEnabled);
    ASSERT_EQ(bar->GetTabBar().GetTabCount(), 2);
    EXPECT_EQ(Text(bar->GetTabBar().GetTab(1).title), "Channels");
    EXPECT_FALSE(bar->Refresh(nullptr)); // nothing changed since

    const GSIntRect tabs = RectOf(&bar->GetTabBar());
    const GSIntRect second = bar->GetTabBar().GetTabRect(tabs, 1);
    Click(bar->GetNativeHandle(), Point{second.x + second.width / 2, second.y + second.height / 2});
    EXPECT_EQ(owner->current, 1);
    EXPECT_EQ(bar->GetTabBar().GetSelectedIndex(), 1);
    EXPECT_TRUE(delegate.calls.empty());
    ASSERT_EQ(bar->HitTestTab(Point{second.x + 2, second.y + 2}), 1);
    EXPECT_EQ(bar->GetTabBar().GetHoverIndex(), 1);
    ClearTabHover();
    EXPECT_EQ(bar->GetTabBar().GetHoverIndex(), -1);

    // A drag from a tab begins a drag of that tab; a click on the selected tab toggles collapse.
    backend.Virtual().Advance(2000);
    const Point s = ClientToScreen(bar->GetNativeHandle(), Point{second.x + 4, second.y + second.height / 2});
    InjectMouseButton(MouseButton::Left, true, s);
    InjectMouseMove(Point{s.x + 12, s.y + 1});
    InjectMouseButton(MouseButton::Left, false, Point{s.x + 12, s.y + 1});
    Pump();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"drag 1"}));
    backend.Virtual().Advance(2000);
    Click(bar->GetNativeHandle(), Point{second.x + 4, second.y + second.height / 2});
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"drag 1", "collapse"}));

    owner->panels = {"Paths"};
    owner->current = 0;
    EXPECT_TRUE(bar->Refresh(nullptr));
    ASSERT_EQ(bar->GetTabBar().GetTabCount(), 1);
    EXPECT_EQ(Text(bar->GetTabBar().GetTab(0).title), "Paths");

    owner->panels.clear();
    EXPECT_TRUE(bar->Refresh(nullptr));
    EXPECT_EQ(bar->GetTabBar().GetDisabledState(), GSCell::kInvisible);
    EXPECT_EQ(bar->GetTitleCell().GetDisabledState(), GSCell::kEnabled);
    EXPECT_EQ(Text(bar->GetTitleCell().GetTitle()), "Layers");
    EXPECT_EQ(bar->GetTabBar().GetTabCount(), 0);
}

// Context menus: filled by the delegate and shown when they have entries; none while a modal
// dialog runs or when the delegate added nothing.
TEST_F(TitleBarTest, ContextMenus)
{
    Make(GSTitleBar::kKindFull, 1);
    const Point screen = ClientToScreen(bar->GetNativeHandle(), Point{20, 5});
    EXPECT_TRUE(bar->HandleContextClick(screen));
    EXPECT_EQ(g_menusShown, 1);
    EXPECT_EQ(g_shownMenu, (std::vector<std::string>{"entry"}));
    EXPECT_EQ(delegate.calls.back(), "menu -1");

    delegate.fillsMenu = false;
    EXPECT_FALSE(bar->HandleContextClick(screen));
    EXPECT_EQ(g_menusShown, 1);
}

// Extra cells report their actions to the delegate.
TEST_F(TitleBarTest, ExtraCellActions)
{
    Make(GSTitleBar::kKindFull, 1);
    GSButtonCell extra;
    extra.SetTag(-1);
    extra.SetMode(GSButtonCell::kModeTool);
    extra.SetMomentary(true);
    bar->AddCell(&extra, GSTitleBar::kLocationEnd);
    ClickCell(&extra);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"extra -1"}));
    bar->RemoveCellWithTag(-1);
}

// The idle check redraws a bar whose owner's title changed.
TEST_F(TitleBarTest, IdleRefreshTakesANewTitle)
{
    Make(GSTitleBar::kKindSimple, 1);
    (void)owner->SetWindowText(u"Brushes");
    GSTitleBar::GetIdleNotificationCenter()->Post("AppIsIdle", nullptr, nullptr);
    EXPECT_EQ(Text(bar->GetTitleCell().GetTitle()), "Brushes");
}

// The look of bars in the light and dark interface: a full bar with maximise and a tab bar, and a
// vertical bar.
TEST_F(TitleBarTest, LookInBothThemes)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        delete bar;
        bar = nullptr;
        delete owner;
        owner = new PanelWindow(nullptr, {100, 100, 340, 220});
        (void)owner->SetWindowText(u"Navigator");
        Make(GSTitleBar::kKindFull | GSTitleBar::kKindMaximize, 1);
        bar->SetCollapseButtonState(0);
        bar->SetMaximizeButtonState(1);
        bar->Invalidate(nullptr, true);
        Pump();
        const GSFrame f = bar->GetWindowFrame(false);
        ui_test::ExpectMatchesUIFixture(ui_test::WindowPicture(bar->GetNativeHandle(), f.width, f.height),
                                        dark ? "title_bar_dark" : "title_bar_light", 24, 0.5);
    }
}
