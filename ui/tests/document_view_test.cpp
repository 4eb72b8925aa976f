// Document views in an MDI frame on the headless window system: activation clicks, painting of
// update regions, input-method compositions, settings and invalidation batches.

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/thread/GSMainLoop.h"
#include "ui/events/GSEvent.h"
#include "ui/events/GSGestureHandler.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/view/GSView.h"
#include "ui/window/GSScrollerControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A document view that records the events it is handed and the content rectangles it paints.
class RecordingView : public GSView
{
public:
    std::int16_t PreHandleEventOf(GSEvent& event) override
    {
        events.push_back(event);
        return 1;
    }
    void DrawContent(GSDrawing*, const GSWindowFloatRect& rect) override { painted.push_back(rect); }
    void WillRestoreFrame(std::uint64_t) override { hooks += "restore "; }
    void WillMaximizeFrame(std::uint64_t) override { hooks += "maximize "; }
    void ChangeComposedInputCounter(std::int32_t delta) override
    {
        composing += delta;
        maxComposing = std::max(maxComposing, composing);
    }
    std::vector<GSEvent> Presses() const
    {
        std::vector<GSEvent> out;
        for (const GSEvent& e : events)
            if (e.kind == kEventLeftPress || e.kind == kEventRightPress)
                out.push_back(e);
        return out;
    }
    // The typed keys: characters as themselves, special keys with an "S" when shifted.
    std::string Typed() const
    {
        std::string out;
        for (const GSEvent& e : events) {
            if (!(e.kind & KeyDown))
                continue;
            if (e.key == kKeyCodeLeft)
                out += (e.modifiers & 3) ? "<S" : "<";
            else if (e.kind & CharacterFlag)
                out += char(e.key);
        }
        return out;
    }

    std::vector<GSEvent> events;
    std::vector<GSWindowFloatRect> painted;
    std::int32_t composing = 0;
    std::int32_t maxComposing = 0;
    std::string hooks;
};

class DocumentViewTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        frame = new CMDIFrameWnd;
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 900, 700}));
        frame->ShowWindow(ShowCommand::Show);
        app.m_pMainWnd = frame;
        for (int i = 0; i < 2; ++i) {
            auto* child = new CMDIChildWnd;
            ASSERT_TRUE(child->CreateChild(u"Doc", Rect::FromSize(20 + 380 * i, 10, 360, 300), *frame));
            auto* view = new RecordingView;
            ASSERT_TRUE(view->CreateView(*child));
            view->SetChildFrame(child);
            view->SetSize({2000, 2000});
            view->OnInitialUpdate();
            views.push_back(view);
        }
        Pump();
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        if (frame->IsBound())
            (void)frame->DestroyWindow();
        WindowTest::TearDown();
    }

    CMDIFrameWnd* frame = nullptr;
    std::vector<RecordingView*> views;
};

} // namespace

TEST_F(DocumentViewTest, TheClickThatActivatesADocumentWindowDoesNotReachItsContent)
{
    RecordingView* back = views[0];
    RecordingView* front = views[1];
    ASSERT_EQ(GetActiveGSView(), front);
    EXPECT_EQ(back->QueryInterface("GSViewInterface"), back);
    EXPECT_EQ(back->QueryInterface("GSUserWindowInterface"), nullptr);

    // Into the content of the inactive view: it comes to the front, the click is eaten.
    Click(back->GetSafeHwnd(), Point{50, 50});
    EXPECT_EQ(GetActiveGSView(), back);
    EXPECT_TRUE(back->Presses().empty());
    // The next click reaches the tools.
    Click(back->GetSafeHwnd(), Point{50, 50});
    ASSERT_EQ(back->Presses().size(), 1u);

    // The other view's scroll bar (a control beside the view): the view comes to the front, the
    // bar scrolls it and no press reaches its content.
    ASSERT_GT(front->GetScrollBarState(GSBaseWindow::kVerticalBar, nullptr, nullptr, nullptr), 0);
    GSScrollerControl* bar = front->GetOwnScrollBar(GSBaseWindow::kVerticalBar);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetNativeWindow(), nullptr);
    const Rect barRect = bar->GetNativeWindow()->GetWindowRect();
    // Below the thumb: a page down.
    const Point screen{(barRect.left + barRect.right) / 2, barRect.bottom - 40};
    InjectMouseButton(MouseButton::Left, true, screen);
    InjectMouseButton(MouseButton::Left, false, screen);
    Pump();
    EXPECT_EQ(GetActiveGSView(), front);
    EXPECT_TRUE(front->Presses().empty());
    EXPECT_GT(front->GetScrollOffset().y, 0); // the page down reached the view
}

TEST_F(DocumentViewTest, UpdateRegionsOfUpToEightPiecesArePaintedOneByOne)
{
    RecordingView* view = views[1];
    struct Case
    {
        const char* name;
        std::int32_t pieces;
        std::size_t paints;
    };
    const Case cases[] = {{"five separate squares", 5, 5}, {"forty squares", 40, 1}, {"nine squares", 9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view->UpdateWindow());
        view->painted.clear();
        for (std::int32_t i = 0; i < c.pieces; ++i) {
            // Squares on a grid with wide gaps, so that no two are merged.
            const Rect r = Rect::FromSize(10 + (i % 8) * 36, 10 + (i / 8) * 36, 4, 4);
            ASSERT_TRUE(InvalidateRect(view->GetSafeHwnd(), &r, false));
        }
        ASSERT_TRUE(view->UpdateWindow());
        EXPECT_EQ(view->painted.size(), c.paints);
        if (c.paints == std::size_t(c.pieces)) {
            for (const GSWindowFloatRect& r : view->painted)
                EXPECT_LE(r.width, 12.0f); // each square on its own
        }
    }
}

TEST_F(DocumentViewTest, CompositionsAreTypedAsOneRunAndLeftSelected)
{
    RecordingView* view = views[1];
    (void)view->SetFocus();
    Pump();
    constexpr std::int64_t kInProgress = kCompositionString | 0x2000 | 0x4000;
    struct Case
    {
        const char* name;
        std::u16string text;
        bool commit;
        std::int64_t bits;
        std::string typed;
    };
    const Case cases[] = {
        // Three characters in progress: typed, then three shifted left keys select them.
        {"in progress", u"abc", false, kInProgress, "abc<S<S<S"},
        {"result", u"xyz", true, kCompositionResult, "xyz"},
        // An emptied composition types nothing (no shifted left key that would select the
        // user's own text for the next composition to replace).
        {"emptied", u"", false, kInProgress, ""},
        {"emptied result", u"", true, kCompositionResult, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->events.clear();
        if (c.commit) {
            InjectComposition(c.text, 0, true); // the platform's own message, result bit
        } else {
            InjectComposition(c.text, 0, false); // stores the text; its message leaves it to the default
            EXPECT_EQ(view->Typed(), "");
            view->SendMessage(msg::ImeComposition, 0, c.bits);
        }
        Pump();
        EXPECT_EQ(view->Typed(), c.typed);
        EXPECT_EQ(view->composing, 0);
    }
    EXPECT_EQ(view->maxComposing, 1);
}

TEST_F(DocumentViewTest, BackingScaleSettingIsUsedOnlyWithinUsableBounds)
{
    RecordingView* view = views[0];
    const float base = view->GSWindow::GetBackingScale();
    struct Case
    {
        float setting;
        float expected;
    };
    const Case cases[] = {{2.0f, 2.0f}, {1.0f, 1.0f}, {0.0f, -1}, {0.5f, -1}, {-3.0f, -1}, {16.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SetBackingScale(c.setting);
        EXPECT_EQ(view->GetBackingScale(), c.expected < 0 ? base : c.expected);
    }
    SetBackingScale(0.0f);
}

TEST_F(DocumentViewTest, TheScrollBarSettingReachesEveryOpenViewAndLeavesTheStoreAtTheDefault)
{
    for (RecordingView* view : views)
        EXPECT_NE(view->GetBehaviourFlags() &
                      (GSWindow::kMayShowHorizontalBar | GSWindow::kMayShowVerticalBar),
                  0u);
    SetViewScrollBars(0);
    EXPECT_EQ(GetViewScrollBars(), 0);
    for (RecordingView* view : views)
        EXPECT_EQ(view->GetBehaviourFlags() &
                      (GSWindow::kMayShowHorizontalBar | GSWindow::kMayShowVerticalBar),
                  0u);
    SetViewScrollBars(1);
    for (RecordingView* view : views)
        EXPECT_NE(view->GetBehaviourFlags() &
                      (GSWindow::kMayShowHorizontalBar | GSWindow::kMayShowVerticalBar),
                  0u);
}

TEST_F(DocumentViewTest, AnInvalidationBatchInvalidatesOnceAtItsEnd)
{
    RecordingView* view = views[1];
    ASSERT_TRUE(view->UpdateWindow());
    const GSWindowFloatRect a{10, 10, 5, 5}, b{40, 30, 5, 5};

    view->BeginInvalidationBatch();
    view->SetNeedsDisplayInRect(&a, false);
    view->SetNeedsDisplayInRect(&b, false);
    EXPECT_TRUE(GetUpdateRegion(view->GetSafeHwnd()).IsEmpty());
    view->EndInvalidationBatch();
    const Rect united = GetUpdateRegion(view->GetSafeHwnd()).Bounds();
    EXPECT_LE(united.left, 10);
    EXPECT_GE(united.right, 45);
    EXPECT_LE(united.top, 10);
    EXPECT_GE(united.bottom, 35);
    EXPECT_LT(united.Width(), 60); // the union, not the whole window
    ASSERT_TRUE(view->UpdateWindow());

    // Any whole-window request makes the batch's one invalidation the whole window.
    view->BeginInvalidationBatch();
    view->SetNeedsDisplayInRect(&a, false);
    view->SetNeedsDisplayInRect(nullptr, false);
    EXPECT_TRUE(GetUpdateRegion(view->GetSafeHwnd()).IsEmpty());
    view->EndInvalidationBatch();
    EXPECT_GT(GetUpdateRegion(view->GetSafeHwnd()).Bounds().Width(), 200);
}

TEST_F(DocumentViewTest, ARightClickJustAfterATouchEndsProducesNoEvents)
{
    RecordingView* view = views[1];
    GSGestureHandler* gestures = GetGestureHandler();
    ASSERT_NE(gestures, nullptr);
    const Point screen = ClientToScreen(view->GetSafeHwnd(), Point{60, 60});
    auto rightClick = [&] {
        InjectMouseButton(MouseButton::Right, true, screen);
        InjectMouseButton(MouseButton::Right, false, screen);
        Pump();
    };
    auto rightEvents = [&] {
        std::size_t n = 0;
        for (const GSEvent& e : view->events)
            n += (e.kind == kEventRightPress || e.kind == RightMouseUp);
        return n;
    };
    // A tap of one finger that ends now (the platform's right click follows a long press).
    gestures->SetWindow(view);
    const std::uint64_t now = GetMainMessageLoop().Now();
    gestures->AddTouch(0, 7, GSTPoint<float>{float(screen.x), float(screen.y)}, now, 1);
    gestures->AddTouch(1, 7, GSTPoint<float>{float(screen.x), float(screen.y)}, now, 1);
    Pump();
    ASSERT_EQ(gestures->GetFingerCount(), 0);
    view->events.clear();

    backend.Virtual().Advance(200);
    rightClick();
    EXPECT_EQ(rightEvents(), 0u); // neither the press nor its release

    backend.Virtual().Advance(600);
    rightClick();
    EXPECT_EQ(rightEvents(), 2u); // a mouse's right click
}

namespace {

// A printer whose settings are 120 bytes; it records what it was asked.
class FakePrinter : public GSPrinterDriver
{
public:
    bool OpenPrinter(const std::u16string& name, std::uint64_t& handle) override
    {
        if (name != u"Office")
            return false;
        handle = 42;
        ++opened;
        return true;
    }
    void ClosePrinter(std::uint64_t handle) override { closed += handle == 42; }
    std::int32_t GetDeviceSettingsSize(std::uint64_t) override { return 120; }
    bool ReadDeviceSettings(std::uint64_t, std::uint8_t* block, std::size_t size) override
    {
        if (failRead)
            return false;
        std::fill(block, block + size, std::uint8_t(0x11));
        block[kDeviceSettingsFieldsOffset] = 1; // orientation given
        block[kDeviceSettingsFieldsOffset + 1] = block[kDeviceSettingsFieldsOffset + 2] =
            block[kDeviceSettingsFieldsOffset + 3] = 0;
        block[kDeviceSettingsOrientationOffset] = 1;
        block[kDeviceSettingsOrientationOffset + 1] = 0;
        return true;
    }
    bool CompleteDeviceSettings(std::uint64_t, CWnd*, std::uint8_t* block, std::size_t size) override
    {
        seen.assign(block, block + size);
        return !failComplete;
    }

    int opened = 0, closed = 0;
    bool failRead = false, failComplete = false;
    std::vector<std::uint8_t> seen;
};

} // namespace

TEST(PrinterDeviceMode, SettingsArePreparedInANewZeroFilledBlockAndThePrinterIsAlwaysClosed)
{
    FakePrinter printer;
    SetPrinterDriver(&printer);
    std::vector<std::uint8_t> out;

    // The printer's current settings, flipped to landscape.
    ASSERT_TRUE(PreparePrinterDeviceMode(nullptr, nullptr, u"Office", true, out));
    ASSERT_EQ(out.size(), 120u);
    EXPECT_EQ(out[kDeviceSettingsOrientationOffset], kOrientationLandscape);
    EXPECT_EQ(out[0], 0x11);

    // A smaller given block: copied, the rest of the driver's record is zero (not left-over
    // memory) when the driver checks it.
    std::vector<std::uint8_t> given(40, 0xAB);
    ASSERT_TRUE(PreparePrinterDeviceMode(&given, nullptr, u"Office", false, out));
    ASSERT_EQ(printer.seen.size(), 120u);
    EXPECT_EQ(printer.seen[39], 0xAB);
    for (std::size_t i = 40; i < 120; ++i)
        ASSERT_EQ(printer.seen[i], 0) << i;

    // A larger given block is cut to the driver's size; without the orientation field the flip
    // changes nothing.
    std::vector<std::uint8_t> large(300, 0);
    large[kDeviceSettingsOrientationOffset] = kOrientationPortrait;
    ASSERT_TRUE(PreparePrinterDeviceMode(&large, nullptr, u"Office", true, out));
    EXPECT_EQ(out.size(), 120u);
    EXPECT_EQ(out[kDeviceSettingsOrientationOffset], kOrientationPortrait);

    // Failures: nothing comes back, and an opened printer is closed again.
    struct Case
    {
        const char* name;
        const char16_t* printerName;
        bool failRead, failComplete;
        int opens;
    };
    const Case failures[] = {{"unknown printer", u"Nowhere", false, false, 0},
                             {"settings unreadable", u"Office", true, false, 1},
                             {"driver refuses", u"Office", false, true, 1}};
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        printer.opened = printer.closed = 0;
        printer.failRead = c.failRead;
        printer.failComplete = c.failComplete;
        out.assign(3, 1);
        EXPECT_FALSE(PreparePrinterDeviceMode(nullptr, nullptr, c.printerName, false, out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(printer.opened, c.opens);
        EXPECT_EQ(printer.closed, c.opens);
    }
    SetPrinterDriver(nullptr);
    EXPECT_FALSE(PreparePrinterDeviceMode(nullptr, nullptr, u"Office", false, out));
}

TEST_F(DocumentViewTest, PointerMovesReachOnlyTheActiveViewAndForwardedKeysGoToIt)
{
    RecordingView* back = views[0];
    RecordingView* front = views[1];
    auto moves = [](const RecordingView* view) {
        std::size_t n = 0;
        for (const GSEvent& e : view->events)
            n += e.kind == kEventMove;
        return n;
    };
    InjectMouseMove(ClientToScreen(back->GetSafeHwnd(), Point{30, 30}));
    InjectMouseMove(ClientToScreen(back->GetSafeHwnd(), Point{40, 35}));
    Pump();
    EXPECT_EQ(moves(back), 0u);
    InjectMouseMove(ClientToScreen(front->GetSafeHwnd(), Point{30, 30}));
    InjectMouseMove(ClientToScreen(front->GetSafeHwnd(), Point{40, 35}));
    Pump();
    EXPECT_GT(moves(front), 0u);

    // A window that forwards keys it does not use hands them to the active document view.
    ToolkitTestWindow panel(nullptr, Rect::FromSize(600, 500, 120, 80));
    panel.handles = 0;
    panel.SetEventForwardMask(KeyDown);
    front->events.clear();
    GSEvent key;
    key.kind = KeyDown | CharacterFlag;
    key.key = 'q';
    EXPECT_NE(panel.HandleEvent(key), 0);
    ASSERT_EQ(front->events.size(), 1u);
    EXPECT_EQ(front->events[0].key, 'q');
}

TEST_F(DocumentViewTest, TheViewStateIsSavedAndRestoredOnce)
{
    RecordingView* view = views[1];
    EXPECT_EQ(view->GetSavedViewState().zoom, -1.0f); // nothing saved
    view->RestoreViewState(true);                     // and nothing to restore
    view->SetZoom(2.0f);
    view->ScrollBy(120, 80);
    const GSWindowIntPoint offset = view->GetScrollOffset();
    view->SaveViewState();

    view->SetZoom(0.5f);
    view->ScrollBy(-1000, -1000);
    view->RestoreViewState(true);
    EXPECT_EQ(view->GetZoom(), 2.0f);
    EXPECT_NEAR(view->GetScrollOffset().x, offset.x, 1);
    EXPECT_NEAR(view->GetScrollOffset().y, offset.y, 1);
    EXPECT_EQ(view->GetSavedViewState().zoom, -1.0f); // forgotten

    // The record of document code keeps the visible part (not the zoom).
    SavedViewState kept(view);
    view->ScrollBy(-1000, -1000);
    kept.Restore();
    EXPECT_NEAR(view->GetScrollOffset().x, offset.x, 1);
}

TEST_F(DocumentViewTest, MaximiseAndRestoreActOnTheChildFrame)
{
    RecordingView* view = views[1];
    EXPECT_FALSE(view->IsMaximized());
    view->Maximize();
    EXPECT_TRUE(view->IsMaximized());
    EXPECT_TRUE(IsMaximized(view->GetChildFrame()->GetSafeHwnd()));
    view->Restore();
    EXPECT_FALSE(view->IsMaximized());
    // The view's own system commands call its hooks first.
    view->SendMessage(msg::SysCommand, kSysCommandMaximize, -1);
    view->SendMessage(msg::SysCommand, kSysCommandRestore, -1);
    EXPECT_EQ(view->hooks, "maximize restore ");
    EXPECT_EQ(view->IsFrameVisible(), 1);
    view->HideFrame();
    EXPECT_EQ(view->IsFrameVisible(), 0);
}

namespace {

// Records the window notifications of the views, in order.
class WindowNotes : public GSNotificationDelegate
{
public:
    WindowNotes()
    {
        for (const char* name :
             {"GSWindowDidOpen", "GSWindowDidTop", "GSWindowWillUntop", "GSWindowWillClose"})
            Observe(GetDefaultNotificationCenter(), name, nullptr);
    }
    ~WindowNotes() override
    {
        for (const char* name :
             {"GSWindowDidOpen", "GSWindowDidTop", "GSWindowWillUntop", "GSWindowWillClose"})
            StopObserving(GetDefaultNotificationCenter(), name, nullptr);
    }
    void HandleNotification(const GSString& name, void* object, void*) override
    {
        std::string who = "?";
        for (std::size_t i = 0; i < views.size(); ++i)
            if (object == static_cast<GSWindow*>(views[i]))
                who = std::to_string(i);
        log += std::string(name.CString()) + ":" + who + " ";
    }
    std::vector<RecordingView*> views;
    std::string log;
};

} // namespace

TEST_F(DocumentViewTest, ActivationAndClosingAreAnnouncedForTheRightViews)
{
    WindowNotes notes;
    notes.views = views;
    // Bringing the back window to the front: the front view leaves the top first.
    views[0]->GetChildFrame()->MDIActivate();
    EXPECT_EQ(notes.log, "GSWindowWillUntop:1 GSWindowDidTop:0 ");
    EXPECT_TRUE(GSView::GetActivationMark()); // until the next paint
    Pump();
    EXPECT_FALSE(GSView::GetActivationMark());

    notes.log.clear();
    views[1]->OnInitialUpdate();
    ASSERT_TRUE(views[1]->GetChildFrame()->DestroyWindow()); // the view goes with its frame
    views.pop_back();
    EXPECT_EQ(notes.log.substr(0, 38), "GSWindowDidOpen:1 GSWindowWillClose:1 ") << notes.log;
}

TEST_F(DocumentViewTest, TheViewAndItsBarsShareTheFrameAfterTheFrameIsResized)
{
    RecordingView* view = views[1];
    CMDIChildWnd* child = view->GetChildFrame();
    for (const Rect& frameRect : {Rect::FromSize(20, 10, 500, 400), Rect::FromSize(30, 20, 300, 250)}) {
        ASSERT_TRUE(child->MoveWindow(frameRect));
        Pump();
        const Rect client = child->GetClientRect();
        const Rect viewRect = view->GetWindowRect();
        const Point origin = ClientToScreen(child->GetSafeHwnd(), Point{0, 0});
        GSScrollerControl* vertical = view->GetOwnScrollBar(GSBaseWindow::kVerticalBar);
        GSScrollerControl* horizontal = view->GetOwnScrollBar(GSBaseWindow::kHorizontalBar);
        ASSERT_TRUE(vertical && horizontal && vertical->GetNativeWindow() && horizontal->GetNativeWindow());
        const Rect v = vertical->GetNativeWindow()->GetWindowRect();
        const Rect h = horizontal->GetNativeWindow()->GetWindowRect();
        // The view at the top left, the vertical bar right of it, the horizontal bar below it.
        EXPECT_EQ(viewRect.left, origin.x);
        EXPECT_EQ(viewRect.top, origin.y);
        EXPECT_EQ(v.left, viewRect.right);
        EXPECT_EQ(v.right, origin.x + client.Width());
        EXPECT_EQ(h.top, viewRect.bottom);
        EXPECT_EQ(h.bottom, origin.y + client.Height());
    }
}
