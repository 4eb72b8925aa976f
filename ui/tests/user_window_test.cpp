// User windows: a control hosted in a dialog item, its focus and keys, the look-ups and the shared
// observer, painting, and the focus return after a change.

#include "ui/control/GSUserWindow.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/events/GSEventQueue.h"
#include "ui/framework/CDialog.h"
#include "ui/native/Button.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

// The return handler is installed as a plain function pointer and gets no context, so its count
// has to live at namespace scope. SetUp zeroes it before each test, and a test may zero it again
// to count from a later point.
int gFocusReturns = 0;
void CountFocusReturn()
{
    ++gFocusReturns;
}

// A stepper: Up and Down change its value by one and notify; it draws a bar as long as its value.
class StepperWindow : public GSUserWindow
{
public:
    explicit StepperWindow(std::int32_t id) : GSUserWindow(id) {}
    std::int32_t GetValue() override { return value; }
    void SetValue(std::int32_t v) override { value = v; }
    // Presses are only recorded and then fall through to the base handler, so the base class still
    // sees the click. Arrow keys end here with 1, meaning used. Every other event gets the base
    // class's answer.
    std::int16_t PreHandleEventOf(GSEvent& event) override
    {
        if (event.kind & kEventLeftPress) {
            ++presses;
            lastClicks = event.clickCount;
        }
        // Key releases and character events are left out, so one press and release of an arrow key
        // makes exactly one step.
        if ((event.kind & KeyDown) && !(event.kind & CharacterFlag) &&
            (event.key == kKeyCodeUp || event.key == kKeyCodeDown)) {
            SetValue(value + (event.key == kKeyCodeUp ? 1 : -1));
            // Notify only after the value is set, so that a delegate reading it back gets the new
            // number.
            NotifyAction(0);
            return 1;
        }
        return GSUserWindow::PreHandleEventOf(event);
    }
    // The answer comes from two fields that a test can flip at any time, which lets it refuse
    // gaining and losing the focus separately.
    std::int16_t FocusWillChange(std::int16_t gaining) override
    {
        ++focusQuestions;
        return gaining ? acceptsGaining : acceptsLosing;
    }
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect&) override
    {
        drawing->SetFillColor(GSColor(GSColor::kRGB, 0, 0, 255, 255, 0));
        // Four units per step: a value of 5 gives a bar 20 wide and 10 high, which the painting
        // test relies on when it picks its sample points.
        drawing->FillRect(GSFloatRect{0, 0, float(4 * value), 10});
    }
    // Names are compared by content, not by pointer, and name must not be null because a
    // string_view is built from it. The result is a GSControl pointer passed as void, so a reader
    // must cast it back to that same type.
    const void* GetAttribute(const char* name) override
    {
        if (std::string_view(name) == "GSControlSubControl")
            return companion;
        if (std::string_view(name) == "GSControlSubControl2")
            return next;
        return nullptr;
    }
    GSControl* companion = nullptr;
    GSControl* next = nullptr;
    std::int32_t value = 0;
    int presses = 0;
    int lastClicks = 0;
    int focusQuestions = 0;
    std::int16_t acceptsGaining = 1;
    std::int16_t acceptsLosing = 1;
};

// Keeps the kinds in the order they arrive, so a test can check both how many notifications came
// and their sequence.
struct Recorder : GSControlDelegate
{
    void ControlAction(std::int32_t kind, GSControl*) override { kinds.push_back(kind); }
    std::vector<std::int32_t> kinds;
};

} // namespace

// Each test gets a fresh dialog with two button children: item, with id 1500, which a user window
// of the same id takes over, and other, with id 1501, a place to move the focus to.
class UserWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents(); // no click of an earlier test counts towards a double click
        gFocusReturns = 0;
        SetReturnFocusToDocumentHandler(&CountFocusReturn);
        ASSERT_TRUE(dialog.CreateAt(nullptr, Rect{100, 100, 400, 300}));
        // The class must be registered before the two CreateWindow calls below, since both items
        // are made from it.
        ASSERT_TRUE(RegisterButtonClass());
        // The dialog item the user window takes over, and a plain button after it.
        item = CreateWindow(ItemParams(1500, Rect{10, 10, 110, 40}));
        other = CreateWindow(ItemParams(1501, Rect{10, 60, 110, 90}));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use both handles without checking them.
        ASSERT_NE(item, kNoWindow);
        ASSERT_NE(other, kNoWindow);
    }
    void TearDown() override
    {
        // The handler is global state, so it is taken out here and cannot be called for tests of
        // other fixtures.
        SetReturnFocusToDocumentHandler(nullptr);
        WindowTest::TearDown();
    }
    // Reads the dialog's handle, so it may be called only after the dialog has been created. The
    // id is what later ties a user window to the item.
    CreateParams ItemParams(std::uint64_t id, Rect frame)
    {
        CreateParams p;
        p.className = kButtonClassName;
        p.style = kStyleChild | kStyleVisible | kStyleTabStop;
        p.frame = frame;
        p.parent = dialog.GetSafeHwnd();
        p.id = id;
        return p;
    }
    // Queues the press and the release, then pumps, so the handlers have run by the time this
    // returns and the caller can check results at once.
    void Key(std::uint32_t virtualKey)
    {
        InjectKey(virtualKey, true);
        InjectKey(virtualKey, false);
        Pump();
    }
    // Builds a message without queueing it. Its address is passed as the parameter of a dialog
    // code query, so the caller must keep it alive during that call.
    LoopMessage KeyMessage(std::uint32_t virtualKey, WindowHandle target)
    {
        LoopMessage m;
        m.kind = msg::KeyDown;
        m.wParam = virtualKey;
        m.target = target;
        return m;
    }
    TestBaseWindow dialog;
    WindowHandle item = kNoWindow;
    WindowHandle other = kNoWindow;
};

TEST_F(UserWindowTest, HostsAControlInADialogItem)
{
    StepperWindow stepper(1500);
    Recorder recorder;
    stepper.GSControl::SetDelegate(&recorder, false);
    stepper.AttachToWindow(&dialog);
    // Attaching creates nothing: the user window finds the existing item by its id, 1500, and
    // binds to it. The look-ups below reach the same object by id, by handle and by window object.
    EXPECT_EQ(stepper.GetSafeHwnd(), item);
    EXPECT_EQ(stepper.GetNativeWindow(), &stepper);
    EXPECT_EQ(FindUserWindow(dialog.GetSafeHwnd(), 1500), &stepper);
    EXPECT_EQ(FindControl(dialog.GetSafeHwnd(), 1500), &stepper);
    EXPECT_EQ(FindUserWindowByHandle(item), &stepper);
    EXPECT_EQ(FindUserWindowByNativeWindow(&stepper), &stepper);
    EXPECT_EQ(QueryUserWindow(&stepper), &stepper);
    EXPECT_EQ(stepper.GetWindow(), &stepper);
    // Taking over the item also changes its button type bits to the owner-drawn style, so that the
    // control paints it.
    EXPECT_EQ(GetWindowStyle(item) & kButtonTypeMask, GSUserWindow::kOwnerDrawStyle);

    // Focus by a click, then keys: Up and Down reach the control, which notifies its delegate.
    Click(item, {20, 10});
    EXPECT_EQ(platform::GetFocus(), item);
    // The focus flag reads -1 when set, not 1, so compare it with 0 rather than with 1.
    EXPECT_EQ(stepper.HasFocus(), -1);
    EXPECT_EQ(stepper.presses, 1);
    // The mask covers bits 2, 3 and 4 (0x04 + 0x08 + 0x10). All three are set for an enabled
    // control with the focus, and all three are clear once it is disabled below.
    EXPECT_EQ(stepper.GetDrawState() & 0x1C, 0x1C);
    EXPECT_EQ(GetFocusedUserWindow(), &stepper);
    Key(kKeyUp);
    Key(kKeyUp);
    Key(kKeyDown);
    // Two steps up and one down: 0 + 1 + 1 - 1 = 1. Each step sent its own notification of kind 0.
    EXPECT_EQ(stepper.value, 1);
    EXPECT_EQ(recorder.kinds, (std::vector<std::int32_t>{0, 0, 0}));

    // Hidden through its own window, then shown again.
    stepper.SetState(GSControl::kHidden);
    EXPECT_FALSE(IsWindowVisible(item));
    EXPECT_FALSE(IsWindowEnabled(item));
    stepper.SetState(GSControl::kEnabled);
    EXPECT_TRUE(IsWindowVisible(item));

    // Disabled: its state reaches the native window and its draw state.
    stepper.SetState(GSControl::kDisabled);
    EXPECT_FALSE(IsWindowEnabled(item));
    EXPECT_EQ(stepper.GetDrawState() & 0x1C, 0);

    // Detached: the dialog item is given back and the focus flag cleared.
    stepper.AttachToWindow(nullptr);
    EXPECT_EQ(stepper.GetSafeHwnd(), kNoWindow);
    EXPECT_EQ(stepper.HasFocus(), 0);
    EXPECT_EQ(stepper.GetNativeWindow(), nullptr);
    EXPECT_TRUE(IsWindow(item));
    EXPECT_EQ(FindUserWindow(dialog.GetSafeHwnd(), 1500), nullptr);
    // The value the keys left, 1, can still be read as the saved value after the window is gone.
    EXPECT_EQ(stepper.GetSavedValue(), 1);
}

TEST_F(UserWindowTest, DialogCodeAnswersWhetherTheToolkitUsedTheKey)
{
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);
    const LoopMessage up = KeyMessage(kKeyUp, item);
    const LoopMessage tab = KeyMessage(kKeyTab, item);
    LoopMessage tabChar;
    tabChar.kind = msg::Char;
    tabChar.wParam = 9;
    tabChar.target = item;
    EXPECT_EQ(stepper.SendMessage(msg::GetDlgCode, kKeyUp, reinterpret_cast<std::int64_t>(&up)), 4);
    // The query itself runs the key through the control: no key was pumped, yet the value went
    // from 0 to 1. The answer 4 says the key was used, 0x80 that it was not.
    EXPECT_EQ(stepper.value, 1);
    EXPECT_EQ(stepper.SendMessage(msg::GetDlgCode, kKeyTab, reinterpret_cast<std::int64_t>(&tab)), 0x80);
    EXPECT_EQ(stepper.SendMessage(msg::GetDlgCode, 9, reinterpret_cast<std::int64_t>(&tabChar)), 0x80);
    EXPECT_EQ(stepper.SendMessage(msg::GetDlgCode, 0, 0), 0x80); // no current message
    EXPECT_EQ(stepper.SendMessage(msg::EraseBackground), 1);
}

TEST_F(UserWindowTest, EscapeReturnsTheFocusToTheDocument)
{
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);
    Click(item, {20, 10});
    // Zeroed after the click, so the count below belongs to Escape alone.
    gFocusReturns = 0;
    Key(kKeyEscape);
    EXPECT_EQ(gFocusReturns, 1);
    const LoopMessage escape = KeyMessage(kKeyEscape, item);
    // Escape counts as a used key as well, so the query answers 4 although the stepper's own
    // handler does not take it.
    EXPECT_EQ(stepper.SendMessage(msg::GetDlgCode, kKeyEscape, reinterpret_cast<std::int64_t>(&escape)), 4);
}

TEST_F(UserWindowTest, FocusFlagFollowsTheWindowAndItsAnswers)
{
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);
    stepper.acceptsGaining = 0;
    (void)platform::SetFocus(item);
    EXPECT_EQ(stepper.HasFocus(), 0); // refused
    // The native focus already sits on the item after the refused attempt. It has to go to the
    // other button and come back before the control is asked again.
    stepper.acceptsGaining = 1;
    (void)platform::SetFocus(other);
    (void)platform::SetFocus(item);
    EXPECT_EQ(stepper.HasFocus(), -1);
    stepper.acceptsLosing = 0;
    (void)platform::SetFocus(other);
    EXPECT_EQ(stepper.HasFocus(), -1); // the flag stays when losing is refused
    // A refused change is reported as 0 and leaves the flag alone. Once losing is accepted, the
    // call below returns 1 and clears it.
    EXPECT_EQ(stepper.SetHasFocus(false, false), 0);
    stepper.acceptsLosing = 1;
    EXPECT_EQ(stepper.SetHasFocus(false, true), 1);
    EXPECT_EQ(stepper.HasFocus(), 0);

    // Without bit 0 it never takes the flag.
    stepper.SetTakesFocus(false);
    // The control would accept here, since acceptsGaining is still 1, so the refusal comes from
    // SetTakesFocus(false).
    EXPECT_EQ(stepper.SetHasFocus(true, false), 0);
    (void)platform::SetFocus(item);
    EXPECT_EQ(stepper.HasFocus(), 0);

    stepper.SetFocusHighlight(true);
    // The cast compares the bits: a 16-bit -1 would be promoted to the int -1 and would not equal
    // 0xFFFF.
    EXPECT_EQ(static_cast<std::uint16_t>(stepper.GetFocusHighlight()), 0xFFFF);
    // The highlight sets bit 4 without the focus, while bit 2 stays clear.
    EXPECT_EQ(stepper.GetDrawState() & 0x14, 0x10);
}

TEST_F(UserWindowTest, ASingleClickOnANonFocusWindowFocusesTheMainWindow)
{
    TestBaseWindow mainWindow;
    ASSERT_TRUE(mainWindow.CreateAt(nullptr, Rect{500, 100, 700, 300}));
    // The application keeps a raw pointer to this local window, so it is cleared at the end of the
    // test before the window is destroyed.
    app.m_pMainWnd = &mainWindow;
    StepperWindow stepper(1500);
    stepper.SetTakesFocus(false);
    stepper.AttachToWindow(&dialog);
    backend.Virtual().Advance(10000); // well past the clicks of earlier tests: a single click
    Click(item, {20, 10});
    EXPECT_EQ(platform::GetFocus(), mainWindow.GetSafeHwnd());
    EXPECT_EQ(stepper.lastClicks, 1);
    EXPECT_EQ(stepper.HasFocus(), 0);

    // With mode 0 a click no longer moves the focus to the main window, so it stays on the other
    // button.
    stepper.SetFocusReturnMode(0);
    (void)platform::SetFocus(other);
    // The second click lands on the same spot, so time must pass or it could count as a double
    // click.
    backend.Virtual().Advance(10000);
    Click(item, {20, 10});
    EXPECT_EQ(platform::GetFocus(), other);
    app.m_pMainWnd = nullptr;
}

TEST_F(UserWindowTest, FinalChangesReturnTheFocusByMode)
{
    TestBaseWindow otherDialog;
    ASSERT_TRUE(otherDialog.CreateAt(nullptr, Rect{500, 100, 700, 300}));
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);

    // Takes the focus itself: only when the document keeps the focus.
    const std::int16_t kept = gsDocumentKeepsFocus.Get();
    gsDocumentKeepsFocus.Set(0);
    stepper.NotifyAction(0);
    // The counter is never reset in this test, so each expectation is a running total: an
    // unchanged number means that the last notification returned no focus.
    EXPECT_EQ(gFocusReturns, 0);
    gsDocumentKeepsFocus.Set(1);
    stepper.NotifyAction(0);
    EXPECT_EQ(gFocusReturns, 1);
    stepper.NotifyAction(1); // not a final change
    EXPECT_EQ(gFocusReturns, 1);
    stepper.MuteNotifications(true); // muting keeps the focus return
    stepper.NotifyAction(0);
    EXPECT_EQ(gFocusReturns, 2);
    stepper.MuteNotifications(false);

    // Does not take it: the focus in another dialog returns, in the same dialog only when kept.
    gsDocumentKeepsFocus.Set(0);
    stepper.SetTakesFocus(false);
    (void)platform::SetFocus(otherDialog.GetSafeHwnd());
    stepper.NotifyAction(0);
    // The document does not keep the focus here, yet it returns, because it was in a dialog other
    // than the stepper's. With the focus on a button of the same dialog the total stays at 3.
    EXPECT_EQ(gFocusReturns, 3);
    (void)platform::SetFocus(other);
    stepper.NotifyAction(0);
    EXPECT_EQ(gFocusReturns, 3);

    // Mode 0 switches off even the case that returned the focus above, with the focus in another
    // dialog.
    stepper.SetFocusReturnMode(0);
    (void)platform::SetFocus(otherDialog.GetSafeHwnd());
    stepper.NotifyAction(0);
    EXPECT_EQ(gFocusReturns, 3);
    gsDocumentKeepsFocus.Set(kept);
}

TEST_F(UserWindowTest, CreatesItsOwnWindow)
{
    // Id 0 asks for a generated id, which starts at 20000 or above, and the empty rectangle below
    // makes the window fill the dialog's client area.
    StepperWindow filling(0);
    ASSERT_TRUE(filling.CreateNativeWindow(&dialog, Rect{0, 0, 0, 0}, false, kNoWindow));
    EXPECT_GE(filling.GetControlId(), 20000);
    EXPECT_EQ(GetWindowId(filling.GetSafeHwnd()), static_cast<std::uint64_t>(filling.GetControlId()));
    const Rect client = GetClientRect(dialog.GetSafeHwnd());
    const Rect frame = GetClientRect(filling.GetSafeHwnd());
    EXPECT_EQ(frame.Width(), client.Width());
    EXPECT_EQ(frame.Height(), client.Height());
    EXPECT_TRUE(filling.IsAttached());
    EXPECT_TRUE(IsWindowVisible(filling.GetSafeHwnd()));
    EXPECT_EQ(FindUserWindow(dialog.GetSafeHwnd(), filling.GetControlId()), &filling);
    // A second window is refused while the first still exists.
    EXPECT_FALSE(filling.CreateNativeWindow(&dialog, Rect{0, 0, 10, 10}, false, kNoWindow)); // has one

    // An id other than 0 is kept as given, and a real rectangle is used as it stands: 55 - 5 = 50
    // wide.
    StepperWindow placed(777);
    ASSERT_TRUE(placed.CreateNativeWindow(&dialog, Rect{5, 5, 55, 25}, false, kNoWindow));
    EXPECT_EQ(placed.GetControlId(), 777);
    EXPECT_EQ(GetClientRect(placed.GetSafeHwnd()).Width(), 50);
    // Remember the handle first, because after the destruction the object only reports kNoWindow.
    const WindowHandle placedWindow = placed.GetSafeHwnd();
    placed.DestroyNativeWindow();
    EXPECT_FALSE(IsWindow(placedWindow));
    EXPECT_EQ(placed.GetSafeHwnd(), kNoWindow);
    placed.AttachToWindow(nullptr);
    filling.DestroyNativeWindow();
    filling.AttachToWindow(nullptr);
}

TEST_F(UserWindowTest, SwappedControlsTakeTheLayoutReference)
{
    StepperWindow percent(1500);
    percent.AttachToWindow(&dialog);
    percent.SetLayoutParent(&dialog, nullptr);
    StepperWindow length(0);
    length.value = 3;
    // The replacement is never attached or created by the test. ReplaceBy detaches the old control
    // and gives the new one both its control parent and its layout parent.
    percent.ReplaceBy(&length);
    EXPECT_FALSE(percent.IsAttached());
    EXPECT_EQ(percent.GetSafeHwnd(), kNoWindow);
    EXPECT_EQ(length.GetControlParent(), &dialog);
    EXPECT_EQ(length.GetLayoutParent(), &dialog); // resizes with the panel

    StepperWindow placed(0);
    ASSERT_TRUE(placed.CreateNativeWindow(&dialog, Rect{5, 5, 55, 25}, false, kNoWindow));
    StepperWindow previous(1501);
    previous.AttachToWindow(&dialog);
    previous.SetLayoutParent(&dialog, nullptr);
    // Companions that name each other in a ring end.
    StepperWindow ringA(0), ringB(0);
    // From placed the links lead to ringA, then ringB, then back to ringA, through both
    // attributes. A walk that did not notice the repeat would never return from
    // AdoptLayoutReference.
    ringA.companion = &ringB;
    ringB.companion = &ringA;
    ringA.next = &ringB;
    ringB.next = &ringA;
    placed.companion = &ringA;
    placed.AdoptLayoutReference(&previous);
    EXPECT_EQ(placed.GetLayoutParent(), &dialog);
    placed.DestroyNativeWindow();
    placed.AttachToWindow(nullptr);
    previous.AttachToWindow(nullptr);
}

TEST_F(UserWindowTest, AWindowOfItsOwnGoesWithTheObject)
{
    // Declared outside the block so that the handle can still be tested after the object is gone.
    WindowHandle made = kNoWindow;
    {
        StepperWindow own(0);
        ASSERT_TRUE(own.CreateNativeWindow(&dialog, Rect{5, 5, 55, 25}, false, kNoWindow));
        made = own.GetSafeHwnd();
        own.AttachToWindow(nullptr); // detached, but the window stays its own
        EXPECT_EQ(own.GetSafeHwnd(), made);
    }
    EXPECT_FALSE(IsWindow(made));
    {
        StepperWindow hosted(1500);
        hosted.AttachToWindow(&dialog);
    }
    EXPECT_TRUE(IsWindow(item)); // a dialog item is given back, not destroyed
    // The surviving item must no longer map to a window object, or later messages would reach the
    // destroyed user window.
    EXPECT_EQ(CWnd::FromHandle(item), nullptr);
}

TEST_F(UserWindowTest, PaintsThroughTheToolkitWindow)
{
    // Pins the light interface, since the brightness limits below assume a light background.
    ui_test::DarkInterfaceScope light(false);
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);
    // Written straight to the field, which repaints nothing, hence the Redraw below. The focus is
    // set as well so that the ring is drawn.
    stepper.value = 5;
    (void)platform::SetFocus(item);
    stepper.Redraw();
    Pump();
    const PIC shot = ui_test::WindowPicture(item, 100, 30);
    const std::uint8_t* bar = shot.GetRow(5);
    // A row holds three bytes a pixel, so 3 * 10 is the red of pixel 10 and 3 * 10 + 2 its blue.
    // The bar is 4 * 5 = 20 wide: pixel 10 lies inside it, pixel 40 outside.
    EXPECT_LT(bar[3 * 10], 40);      // red of the blue bar
    EXPECT_GT(bar[3 * 10 + 2], 200); // blue
    EXPECT_GT(bar[3 * 40], 150);     // background beyond the bar
    // The dotted focus ring two pixels in.
    const std::uint8_t* ring = shot.GetRow(27);
    int dots = 0;
    // Row 27 of rows 0 to 29 is two in from the bottom edge, and the loop covers the 96 columns
    // from 2 to 97. With every second pixel dark that gives about 48 dots, between the limits of
    // 30 and 60.
    for (int x = 2; x < 98; ++x)
        dots += ring[3 * x] < 100;
    EXPECT_GT(dots, 30);
    EXPECT_LT(dots, 60);
    ui_test::ExpectMatchesUIFixture(shot, "user_window_stepper", 24, 0.5);
}

TEST(UserWindowList, SharedObserverLivesWithTheWindows)
{
    // The window list is shared by the whole process, so this test only makes sense if no user
    // window is alive when it starts.
    ASSERT_EQ(GetUserWindowArray().GetCount(), 0);
    EXPECT_FALSE(IsUserWindowObserverRegistered());
    {
        GSUserWindow first(1);
        EXPECT_TRUE(IsUserWindowObserverRegistered());
        {
            GSUserWindow second(2);
            EXPECT_EQ(GetUserWindowArray().GetCount(), 2);
            // Two windows on one native window object: the later one is found.
            second.SetNativeWindow(&first);
            EXPECT_EQ(FindUserWindowByNativeWindow(&first), &second);
            second.SetNativeWindow(nullptr);
        }
        // Losing one of two windows keeps the observer. It goes with the last window, and the next
        // window made registers it again.
        EXPECT_TRUE(IsUserWindowObserverRegistered());
    }
    EXPECT_FALSE(IsUserWindowObserverRegistered());
    GSUserWindow again(3);
    EXPECT_TRUE(IsUserWindowObserverRegistered());
}

TEST(UserWindowList, GroupRepaintsPickWindowsByStateBits)
{
    struct Counting : GSUserWindow
    {
        explicit Counting(std::uint32_t bits) : GSUserWindow(0)
        {
            // The bits are added to the flags the constructor set, so the defaults stay in force.
            SetWindowStateFlags(GetWindowStateFlags() | bits);
        }
        void Redraw() override { ++redraws; }
        int redraws = 0;
    };
    Counting colour(0x1), document(0x4), layer(0x8); // bits 0-4 follow the colour transform
    RedrawLayerDependentUserWindows();
    EXPECT_EQ(layer.redraws, 1);
    // The counters only go up, so a sum of 0 proves that both are 0.
    EXPECT_EQ(document.redraws + colour.redraws, 0);
    // The document group also takes in windows with the layer bit: layer goes from 1 to 2 while
    // document gets its first repaint.
    RedrawDocumentDependentUserWindows();
    EXPECT_EQ(layer.redraws, 2);
    EXPECT_EQ(document.redraws, 1);
    // The notification travels through the shared observer, which is registered because user
    // windows are alive, and repaints all three.
    GetDefaultNotificationCenter()->Post("DefaultICCTransformDidChangeNotification", nullptr, nullptr);
    EXPECT_EQ(colour.redraws, 1);
    EXPECT_EQ(document.redraws, 2);
    EXPECT_EQ(layer.redraws, 3);
    RedrawAllUserWindows();
    EXPECT_EQ(document.redraws, 3);
}

TEST(UserWindowTexts, ToolTipTitleAndHelp)
{
    GSUserWindow window(0);
    // The text is split at line breaks: the first line becomes the tool tip and the second its
    // title.
    window.SetUIString("Sets the amount\nAmount\n&Amount");
    EXPECT_STREQ(window.GetToolTipText().CString(), "Sets the amount");
    EXPECT_STREQ(window.GetToolTipTitleAt({0, 0}).CString(), "Amount");
    window.SetHelpText("Help");
    EXPECT_STREQ(window.GetHelpTextAt({0, 0}).CString(), "Help");
    EXPECT_EQ(window.GetValue(), 0);
    // The base class stores no value, so setting 9 still reads back 0. A control with a value must
    // override both methods, as the stepper does.
    window.SetValue(9);
    EXPECT_EQ(window.GetValue(), 0);
}

TEST(UserWindowTexts, MenuRoutingNeedsAFocusedUserWindow)
{
    // Starts at an unlikely number so that any write to it would show. Without a focused user
    // window the call returns false and leaves it alone.
    std::int32_t state = -5;
    EXPECT_FALSE(ValidateMenuEntryForFocus(nullptr, &state));
    EXPECT_EQ(state, -5);
    EXPECT_FALSE(PerformMenuEntryForFocus(nullptr));
}

namespace {

// A modeless dialog with one dialog item (1500) that a user window takes over, and a button.
class StepperDialog : public CDialog, public GSBaseWindow
{
public:
    StepperDialog() : CDialog(u"Amount", Rect{100, 100, 400, 300}, nullptr) {}
    using CWnd::Invalidate;
    using GSBaseWindow::Invalidate;
    CWnd* GetNativeWindow() const override { return const_cast<StepperDialog*>(this); }
    // Creates the item during initialisation, so it exists once CreateModeless has returned and a
    // user window can attach to it.
    bool OnInitDialog() override
    {
        if (!RegisterButtonClass())
            return false;
        CreateParams p;
        p.className = kButtonClassName;
        p.style = kStyleChild | kStyleVisible | kStyleTabStop;
        p.parent = GetSafeHwnd();
        p.frame = Rect{10, 10, 110, 40};
        p.id = 1500;
        return CreateWindow(p) != kNoWindow;
    }
    // Counts first and then lets the base class close the dialog, so a test can see both the call
    // and its effect.
    void OnOK() override
    {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        ++cancels;
        CDialog::OnCancel();
    }
    int oks = 0;
    int cancels = 0;
};

} // namespace

TEST_F(UserWindowTest, KeysTheControlUsesStayWithItTheRestReachTheDialog)
{
    StepperDialog panel;
    ASSERT_TRUE(panel.CreateModeless());
    StepperWindow stepper(1500);
    Recorder recorder;
    stepper.GSControl::SetDelegate(&recorder, false);
    stepper.AttachToWindow(&panel);
    ASSERT_NE(stepper.GetSafeHwnd(), kNoWindow);
    backend.Virtual().Advance(10000);
    Click(stepper.GetSafeHwnd(), {20, 10});
    ASSERT_EQ(platform::GetFocus(), stepper.GetSafeHwnd());

    Key(kKeyUp);
    Key(kKeyUp);
    EXPECT_EQ(stepper.value, 2);
    EXPECT_EQ(recorder.kinds.size(), 2u);
    Key(kKeyEscape); // the user window sends the focus back to the document; the dialog stays
    // Nothing has reset the counter since SetUp, so a total of 1 also shows that neither the click
    // nor the two steps sent the focus back.
    EXPECT_EQ(gFocusReturns, 1);
    EXPECT_EQ(panel.cancels, 0);
    EXPECT_TRUE(panel.IsBound());

    Key(kKeyReturn); // not the control's: the dialog's default action, which closes it
    EXPECT_EQ(panel.oks, 1);
    EXPECT_EQ(stepper.value, 2);
    EXPECT_FALSE(panel.IsBound());
    EXPECT_EQ(stepper.GetSafeHwnd(), kNoWindow); // its window went with the dialog
    EXPECT_EQ(stepper.GetNativeWindow(), nullptr);
    stepper.AttachToWindow(nullptr);
}

namespace {

// A value field that takes its keys, wheel steps and drags through the value modifier.
class DragField : public StepperWindow
{
public:
    explicit DragField(std::int32_t id) : StepperWindow(id) {}
    // The value modifier gets each event first. What it leaves goes directly to GSUserWindow,
    // bypassing the stepper's handler, so presses are not counted and the stepper's own arrow
    // steps do not run.
    std::int16_t PreHandleEventOf(GSEvent& event) override
    {
        const Rect r = GetWindowRect();
        // The frame is in screen coordinates and takes a width and a height, not the right and
        // bottom edges.
        if (HandleValueModifierEvent(event, GSFrame{r.left, r.top, r.Width(), r.Height()}))
            return 1;
        return GSUserWindow::PreHandleEventOf(event);
    }
};

} // namespace

TEST_F(UserWindowTest, ValueDragsFollowThePointerAndEndWithAFinalChange)
{
    struct Case
    {
        std::int32_t dragMode;
        std::vector<std::int32_t> kinds;
    };
    // Drag mode 0 reports a change while dragging (1) and then the final one (0). Mode 1 reports
    // only the final one.
    const Case cases[] = {{0, {1, 0}}, {1, {0}}};
    for (const Case& c : cases) {
        DragField field(1500);
        Recorder recorder;
        field.GSControl::SetDelegate(&recorder, false);
        field.AttachToWindow(&dialog);
        field.SetDragMode(c.dragMode);
        backend.Virtual().Advance(10000);
        const Point start = ClientToScreen(item, {20, 10});
        InjectMouseMove(start);
        InjectMouseButton(MouseButton::Middle, true, start);
        InjectMouseMove({start.x + 6, start.y - 1});
        InjectMouseButton(MouseButton::Middle, false, {start.x + 6, start.y - 1});
        Pump();
        // The pointer ends 6 to the right and 1 higher, as y grows downwards: 6 + 1 = 7.
        EXPECT_EQ(field.value, 7) << c.dragMode; // 6 right and 1 up, one step each
        EXPECT_EQ(recorder.kinds, c.kinds) << c.dragMode;
        EXPECT_EQ(GetCaptureWindow(), nullptr);
        // Gives the item back, because the next case attaches a new field to the same id.
        field.AttachToWindow(nullptr);
    }

    // Ctrl over the field shows the value cursor; leaving takes it back.
    DragField field(1500);
    field.AttachToWindow(&dialog);
    const Rect r = field.GetWindowRect();
    GSEvent move;
    move.kind = MouseMoved;
    move.modifiers = kModifierControl;
    move.screen = {r.left + 5, r.top + 5};
    const GSFrame frame{r.left, r.top, r.Width(), r.Height()};
    // The event only changes the cursor and is not used up, so the call returns false.
    EXPECT_FALSE(field.HandleValueModifierEvent(move, frame));
    EXPECT_EQ(field.GetCursorShape(), 13);
    // Ctrl is still held, but the point lies 30 beyond the right edge, so the position alone
    // resets the cursor.
    move.screen = {r.right + 30, r.top + 5};
    EXPECT_FALSE(field.HandleValueModifierEvent(move, frame));
    EXPECT_EQ(field.GetCursorShape(), 0);
    field.AttachToWindow(nullptr);
}

TEST_F(UserWindowTest, InvalidatesWhatItCoversInItsParent)
{
    StepperWindow stepper(1500);
    stepper.AttachToWindow(&dialog);
    Pump(); // everything painted
    // The region must be empty beforehand, or older invalidations would widen the bounds checked
    // below.
    ASSERT_TRUE(GetUpdateRegion(dialog.GetSafeHwnd()).IsEmpty());
    stepper.InvalidateUnderneath();
    const Rect bounds = GetUpdateRegion(dialog.GetSafeHwnd()).Bounds();
    // The bounds match the item's frame from SetUp, {10, 10, 110, 40}, in the dialog's client
    // coordinates.
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 10);
    EXPECT_EQ(bounds.right, 110);
    EXPECT_EQ(bounds.bottom, 40);
    stepper.AttachToWindow(nullptr);

    // A drag feedback window made as a button for another window object.
    TestBaseWindow feedback;
    // Here 0 means success and 1 refusal, so the result must not be read as a bool. A window
    // object that already has a window is refused, and so is a null one.
    EXPECT_EQ(CreateButtonWindow(&feedback, &dialog, Rect{0, 0, 20, 20}, kStyleChild | kStyleVisible), 0);
    EXPECT_EQ(GetWindowClassName(feedback.GetSafeHwnd()), kButtonClassName);
    EXPECT_EQ(CreateButtonWindow(&feedback, &dialog, Rect{0, 0, 20, 20}, kStyleChild), 1); // has one
    EXPECT_EQ(CreateButtonWindow(nullptr, &dialog, Rect{0, 0, 20, 20}, kStyleChild), 1);
}

TEST_F(UserWindowTest, WheelStepsReachTheControl)
{
    DragField field(1500);
    field.AttachToWindow(&dialog);
    const Point p = ClientToScreen(item, {20, 10});
    // The pointer has to be over the field first, since the horizontal step looks for its window
    // there. The test never gives the field the focus.
    InjectMouseMove(p);
    InjectMouseWheel(120, false, p);
    Pump();
    EXPECT_EQ(field.value, 1);
    InjectMouseWheel(-240, false, p);
    Pump();
    EXPECT_EQ(field.value, 0);
    InjectMouseWheel(120, true, p); // a horizontal step finds the window under the pointer
    Pump();
    // Only a change is required, so the direction of a horizontal step is left open.
    EXPECT_NE(field.value, 0);
    field.AttachToWindow(nullptr);
}
