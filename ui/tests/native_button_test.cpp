// Native buttons on the headless window system with injected input on the virtual clock: clicks,
// checks of every kind, radio groups, the keyboard, focus traversal, the toolkit control that
// adopts them (values, mixed state, double clicks, radio focus, pictures), and screenshots of
// every kind in the light and dark interface.

#include "colour/theme/GSUITheme.h"
#include "platform/system/SystemColors.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/native/Button.h"
#include "ui/native/GSButton.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"
#include "ui/window/GSFocusTraversal.h"

#include <algorithm>

using namespace platform;

namespace {

// A dialog-like parent that records the buttons' notifications and routes them to the live
// toolkit buttons, as the dialog code does, and erases its background in the interface's window
// colour (light or dark) as dialogs do, for the buttons to paint over.
class ButtonParent : public TestBaseWindow
{
public:
    // Two messages are handled here, the background erase and the button command. The rest goes to
    // the base class, as does an erase that arrives without a paint context in wParam.
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message == msg::EraseBackground && wParam) {
            // The window colour may be held in another colour model, so a copy is converted to RGB
            // before components 0 to 2 are read as red, green and blue.
            const GSColor rgb = GetUIWindowBackgroundColor(nullptr).ConvertedCopy(GSColor::kRGB, false);
            auto byte = [&](int i) {
                // Clamping comes before scaling so that a component slightly out of range cannot
                // spill into the neighbouring channel. Adding 0.5 rounds to nearest: 0.5 becomes
                // 127.5 + 0.5 = 128.
                return std::uint32_t(std::clamp(rgb.GetComponent(i), 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            FillRect(*reinterpret_cast<PaintContext*>(wParam), GetClientRect(),
                     0xFF000000u | byte(0) << 16 | byte(1) << 8 | byte(2));
            return 1;
        }
        if (message == msg::Command) {
            // The notification code sits above bit 16 of wParam and the button's id in the low 16
            // bits, so id 40 with code 2 would arrive as 0x00020028. lParam carries the button's
            // window handle.
            const std::int32_t code = std::int32_t(wParam >> 16);
            // The note is stored before the routing, because the handler reached through the
            // routing may destroy its toolkit button.
            notes.push_back({std::uint64_t(wParam & 0xFFFF), code});
            routed.push_back(GSButton::HandleButtonNotification(code, WindowHandle(lParam)));
            return 0;
        }
        return TestBaseWindow::WindowProc(message, wParam, lParam);
    }
    struct Note
    {
        std::uint64_t id;
        std::int32_t code;
    };
    std::vector<Note> notes;
    // Results of HandleButtonNotification in order of arrival. The tests expect 1 when a live
    // toolkit button took the click and 0 for a native button that no GSButton has adopted.
    std::vector<std::int16_t> routed;
    // Counts over the whole life of the parent, which is one test, so the expectations are running
    // totals and not counts since the last check.
    int Clicks(std::uint64_t id) const
    {
        int n = 0;
        for (const Note& note : notes)
            n += note.id == id && note.code == kButtonClicked;
        return n;
    }
};

// Each test gets a fresh parent window. The fixture owns the parent, so toolkit buttons that are
// local to a test body are destroyed before it.
class NativeButtonTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The class has to be registered before Make can create a window of it. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(RegisterButtonClass());
        // The parent sits at the screen origin, which lets the picture test read the buttons from
        // the top left corner of a screenshot without an offset.
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 220), kStylePopup));
    }
    // Creates a visible child that is also a tab stop; the style argument adds the button type
    // and, where wanted, the group bit. The frame is in the parent's client coordinates.
    WindowHandle Make(std::uint64_t id, std::uint32_t style, const Rect& frame, const char16_t* title)
    {
        CreateParams params;
        params.className = kButtonClassName;
        params.text = title;
        params.style = kStyleChild | kStyleVisible | kStyleTabStop | style;
        params.frame = frame;
        params.parent = parent.GetSafeHwnd();
        params.id = id;
        const WindowHandle h = CreateWindow(params);
        // A non-fatal check, since the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_NE(h, kNoWindow);
        return h;
    }
    std::uint32_t Check(WindowHandle h) { return std::uint32_t(SendWindowMessage(h, kButtonGetCheck, 0, 0)); }
    std::uint32_t State(WindowHandle h) { return std::uint32_t(SendWindowMessage(h, kButtonGetState, 0, 0)); }
    // The key goes to whichever window has the focus, so the caller must have focused the button
    // first. Press and release are both queued before the pump.
    void Space()
    {
        InjectKey(' ', true, 0, false, u' ');
        InjectKey(' ', false);
        Pump();
    }

    ButtonParent parent;
};

TEST_F(NativeButtonTest, APushButtonClicksOnlyWhenReleasedOverIt)
{
    const WindowHandle push = Make(1, kButtonPush, Rect::FromSize(10, 10, 80, 24), u"OK");
    // The centre of the 80 by 24 button. Injected mouse input takes screen coordinates, hence the
    // conversion.
    const Point inside = ClientToScreen(push, {40, 12});
    InjectMouseButton(MouseButton::Left, true, inside);
    Pump();
    EXPECT_TRUE(State(push) & kButtonStatePushed);
    EXPECT_EQ(GetFocus(), push);
    // Out and back in follows the pointer; released outside: no click.
    InjectMouseMove(ClientToScreen(push, {200, 12}));
    Pump();
    // x = 200 is past the button's width of 80, so the pushed look is gone although the mouse
    // button is still down.
    EXPECT_FALSE(State(push) & kButtonStatePushed);
    InjectMouseButton(MouseButton::Left, false, ClientToScreen(push, {200, 12}));
    Pump();
    EXPECT_EQ(parent.Clicks(1), 0);
    // The release outside still has to end the capture, or later mouse input would keep going to
    // this button.
    EXPECT_EQ(GetCapture(), kNoWindow);

    Click(push, {40, 12});
    EXPECT_EQ(parent.Clicks(1), 1);
    EXPECT_FALSE(State(push) & kButtonStatePushed);
    EXPECT_EQ(Check(push), 0u) << "push buttons have no check";

    // Space pressed and released while focused is a click; a disabled button takes no click.
    Space();
    // The second click on the running total; it relies on the focus the mouse click left on the
    // button.
    EXPECT_EQ(parent.Clicks(1), 2);
    (void)EnableWindow(push, false);
    Click(push, {40, 12});
    (void)SendWindowMessage(push, kButtonClick, 0, 0);
    // Neither the mouse nor the click message gets through to a disabled button, so the total
    // stays at 2.
    EXPECT_EQ(parent.Clicks(1), 2);
}

TEST_F(NativeButtonTest, ChecksOfEveryKind)
{
    struct Case
    {
        std::uint32_t type;
        // The check expected after the first, second and third click. An automatic three-state box
        // starts at 0 and goes 1, 2, 0, while an automatic radio button stays at 1 once checked.
        std::uint32_t afterClicks[3];
    };
    const Case cases[] = {
        {kButtonCheckBox, {0, 0, 0}}, // not automatic: the owner checks it
        {kButtonAutoCheckBox, {1, 0, 1}},   {kButtonThreeState, {0, 0, 0}},
        {kButtonAutoThreeState, {1, 2, 0}}, {kButtonAutoRadio, {1, 1, 1}},
    };
    std::uint64_t id = 10;
    for (const Case& c : cases) {
        // The group bit makes each button a group of its own. All of them use the same frame,
        // which works because each is destroyed before the next is made.
        const WindowHandle h = Make(id, c.type | kStyleGroup, Rect::FromSize(10, 40, 120, 20), u"Box");
        for (int i = 0; i < 3; ++i) {
            (void)SendWindowMessage(h, kButtonClick, 0, 0);
            EXPECT_EQ(Check(h), c.afterClicks[i]) << "type " << c.type << " click " << i;
        }
        EXPECT_EQ(parent.Clicks(id), 3) << "every click is told, type " << c.type;
        (void)DestroyWindow(h);
        // A new id for each kind keeps Clicks from counting the clicks of the kinds before it.
        ++id;
    }
    // The indeterminate check only for three-state kinds.
    const WindowHandle two = Make(20, kButtonCheckBox, Rect::FromSize(10, 40, 120, 20), u"Two");
    (void)SendWindowMessage(two, kButtonSetCheck, kButtonIndeterminate, 0);
    // A two-state box takes the indeterminate value as plain checked.
    EXPECT_EQ(Check(two), 1u);
    const WindowHandle three = Make(21, kButtonThreeState, Rect::FromSize(10, 70, 120, 20), u"Three");
    (void)SendWindowMessage(three, kButtonSetCheck, kButtonIndeterminate, 0);
    EXPECT_EQ(Check(three), 2u);
    // The low two bits of the state hold the check; the mask drops the other bits, such as focus
    // and pushed.
    EXPECT_EQ(State(three) & 3u, 2u);
}

TEST_F(NativeButtonTest, RadioGroupsAndFocusTraversal)
{
    // In tab order (the z-order, as focus traversal takes it): group 1 is a, b, c; group 2 starts at d.
    for (int i = 0; i < 4; ++i)
        (void)Make(31 + i, kButtonAutoRadio, Rect::FromSize(10, 10 + 20 * i, 100, 20), u"Radio");
    // The order is read back and not assumed from the order of creation, so a to d are in tab
    // order whichever way new children are stacked.
    const std::vector<WindowHandle> order = GetChildWindows(parent.GetSafeHwnd());
    ASSERT_EQ(order.size(), 4u);
    const WindowHandle a = order[0], b = order[1], c = order[2], d = order[3];
    // A group runs from a window with the group bit up to the next one that has it. The bits are
    // set only now because they depend on the order just read: a opens {a, b, c} and d opens {d}.
    ASSERT_TRUE(SetWindowStyle(a, GetWindowStyle(a) | kStyleGroup));
    ASSERT_TRUE(SetWindowStyle(d, GetWindowStyle(d) | kStyleGroup));
    (void)SendWindowMessage(d, kButtonSetCheck, 1, 0);
    Click(a, {5, 10});
    EXPECT_EQ(Check(a), 1u);
    Click(c, {5, 10});
    EXPECT_EQ(Check(a), 0u);
    EXPECT_EQ(Check(b), 0u);
    EXPECT_EQ(Check(c), 1u);
    EXPECT_EQ(Check(d), 1u) << "another group keeps its check";

    // Tab moves through the tab stops in order and around.
    (void)SetFocus(a);
    // The move starts from the window passed in, not from the current focus: the next call passes
    // d while b has the focus. Forward from d wraps to a, and backward from a wraps to d.
    EXPECT_EQ(MoveFocus(parent.GetSafeHwnd(), a, true), b);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(MoveFocus(parent.GetSafeHwnd(), d, true), a);
    EXPECT_EQ(MoveFocus(parent.GetSafeHwnd(), a, false), d);
    EXPECT_TRUE(State(d) & kButtonStateFocus);
    EXPECT_FALSE(State(a) & kButtonStateFocus);
}

TEST_F(NativeButtonTest, TheToolkitButtonMapsValuesAndMixedState)
{
    const WindowHandle h = Make(40, kButtonAutoCheckBox, Rect::FromSize(10, 10, 120, 20), u"Mixed");
    GSButton button(40);
    // The toolkit button creates no window here; it adopts the parent's child that has its id, 40.
    ASSERT_TRUE(button.SetWindow(&parent));
    EXPECT_EQ(button.GetNativeWindow()->GetSafeHwnd(), h);
    button.SetIntValue(5);
    // Without mixed values any non-zero value is reduced to 1, here 5.
    EXPECT_EQ(button.GetIntValue(), 1);
    // Back to 0 first, so that the 1 read below must come from the mixed value and not from the
    // earlier 5.
    button.SetIntValue(0);
    button.SetIntValue(GSButton::kMixedValue);
    EXPECT_EQ(button.GetIntValue(), 1) << "without mixed values the mixed value is an ordinary non-zero";
    EXPECT_EQ(Check(h), 1u);

    button.SetAllowsMixed(true);
    button.SetIntValue(GSButton::kMixedValue);
    // The native style and check must be looked at before GetIntValue, because reading the mixed
    // value also switches the native button back to its two-state type.
    EXPECT_EQ(GetWindowStyle(h) & kButtonTypeMask, kButtonAutoThreeState);
    EXPECT_EQ(Check(h), 2u);
    EXPECT_EQ(button.GetIntValue(), GSButton::kMixedValue);
    EXPECT_EQ(GetWindowStyle(h) & kButtonTypeMask, kButtonAutoCheckBox) << "read back, it is two-state again";
    (void)SendWindowMessage(h, kButtonClick, 0, 0);
    EXPECT_EQ(Check(h), 0u) << "the next click toggles between two states";

    // Without a window the value is kept (reduced unless mixed values are allowed).
    GSButton loose(41);
    loose.SetAllowsMixed(true);
    loose.SetIntValue(7);
    EXPECT_EQ(loose.GetIntValue(), 7);
    // The value is set again after the switch, since the reduction is expected of the setter: 7
    // was kept whole above and becomes 1 here.
    loose.SetAllowsMixed(false);
    loose.SetIntValue(7);
    EXPECT_EQ(loose.GetIntValue(), 1);
    EXPECT_FALSE(loose.SetWindow(&parent)) << "no child with id 41";
}

TEST_F(NativeButtonTest, NotificationsReachTheLiveButtonWithDoubleClicks)
{
    const WindowHandle h = Make(50, kButtonPush, Rect::FromSize(10, 10, 80, 24), u"Go");
    const WindowHandle stray = Make(51, kButtonPush, Rect::FromSize(10, 40, 80, 24), u"Stray");
    std::vector<std::pair<std::int32_t, bool>> actions;
    // Held by pointer so that the handler installed at the end of the test can destroy it.
    auto button = std::make_unique<GSButton>(50);
    ASSERT_TRUE(button->SetWindow(&parent));
    button->SetActionHandler([&](std::int32_t kind, GSButton* b) {
        // The double-click flag is taken during the call, as it describes the click being reported
        // and the next one may change it.
        actions.push_back({kind, b->WasDoubleClick()});
        return 0;
    });
    EXPECT_EQ(GSButton::FindButton(h), button.get());
    EXPECT_EQ(GSButton::FindButton(stray), nullptr);
    EXPECT_EQ(GSButton::HandleButtonNotification(kButtonClicked, stray), 0);

    Click(h, {40, 12});
    // The virtual clock sets the gap between clicks, so the outcome does not depend on the speed
    // of the machine. 100 falls within the double-click time, and the 2000 further down does not.
    backend.Virtual().Advance(100);
    Click(h, {40, 12});
    backend.Virtual().Advance(2000);
    Click(h, {40, 12});
    // Each press: the highlight notification (action 1), then the click (action 0).
    std::vector<std::pair<std::int32_t, bool>> finals;
    int presses = 0;
    for (const auto& a : actions) {
        if (a.first == 0)
            finals.push_back(a);
        else
            ++presses;
    }
    EXPECT_EQ(presses, 3);
    ASSERT_EQ(finals.size(), 3u);
    EXPECT_FALSE(finals[0].second);
    EXPECT_TRUE(finals[1].second) << "the second click within the double-click time";
    EXPECT_FALSE(finals[2].second);
    ASSERT_FALSE(parent.routed.empty());
    EXPECT_EQ(parent.routed.back(), 1);

    // A handler that destroys its button: the list forgets it, later notifications find none.
    button->SetActionHandler([&](std::int32_t kind, GSButton*) {
        // Only the click itself destroys the button; the highlight notification that comes first
        // must still find it alive.
        if (kind == 0)
            button.reset();
        return 0;
    });
    Click(h, {40, 12});
    EXPECT_EQ(button, nullptr);
    // The native window outlives its toolkit button. The last click therefore still reaches the
    // parent, whose lookup has to cope with finding nothing.
    EXPECT_EQ(GSButton::FindButton(h), nullptr);
    Click(h, {40, 12});
}

TEST_F(NativeButtonTest, ARadioButtonFocusedByKeyboardKeepsItsCheck)
{
    // Tab order (z-order): first, radio, other; the two radio buttons form a group.
    const WindowHandle made[3] = {Make(60, kButtonPush, Rect::FromSize(10, 10, 80, 24), u"First"),
                                  Make(61, kButtonAutoRadio, Rect::FromSize(10, 40, 100, 20), u"Radio"),
                                  Make(62, kButtonAutoRadio, Rect::FromSize(10, 60, 100, 20), u"Other")};
    const std::vector<WindowHandle> order = GetChildWindows(parent.GetSafeHwnd());
    ASSERT_EQ(order.size(), 3u);
    // The radio button under test is the middle child in either stacking order; only the two outer
    // ones trade places.
    const bool newestFirst = order[0] == made[2];
    const WindowHandle first = newestFirst ? made[2] : made[0], other = newestFirst ? made[0] : made[2];
    const WindowHandle radio = made[1];
    // With the newest child first, the window made as a radio button leads the tab order. The two
    // outer windows then exchange types, giving push, radio, radio in both cases.
    if (GetButtonType(first) != kButtonPush) {
        // The push button must come first in tab order: swap the roles of the styles.
        (void)SendWindowMessage(first, kButtonSetStyle, kButtonPush, 0);
        (void)SendWindowMessage(other, kButtonSetStyle, kButtonAutoRadio, 0);
    }
    ASSERT_TRUE(SetWindowStyle(first, GetWindowStyle(first) | kStyleGroup));
    // The first button gets a group of its own and the second group holds radio and other, so
    // checking one of these two clears the other.
    ASSERT_TRUE(SetWindowStyle(radio, GetWindowStyle(radio) | kStyleGroup));
    const std::uint64_t radioId = GetWindowId(radio);
    (void)SendWindowMessage(other, kButtonSetCheck, 1, 0);
    int clicks = 0;
    GSButton button(radioId);
    ASSERT_TRUE(button.SetWindow(&parent));
    button.SetActionHandler([&](std::int32_t kind, GSButton*) {
        // Adds 1 for the click kind only; highlight notifications pass uncounted.
        clicks += kind == 0;
        return 0;
    });
    (void)SetFocus(first);
    // The tab move gives radio the focus with no mouse capture, and that must leave the group's
    // check where it was.
    EXPECT_EQ(MoveFocus(parent.GetSafeHwnd(), first, true), radio);
    EXPECT_EQ(Check(radio), 0u) << "the focus alone does not check it";
    EXPECT_EQ(clicks, 0) << "nor is a click reported";
    EXPECT_EQ(Check(other), 1u) << "the group keeps its checked member";

    // A click (captured) checks it as usual.
    (void)SetFocus(first);
    Click(radio, {5, 10});
    EXPECT_EQ(Check(radio), 1u);
    EXPECT_EQ(Check(other), 0u);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.GetNativeButton().IsCaptured());
}

TEST_F(NativeButtonTest, LightGreyInButtonPicturesShowsTheFaceColour)
{
    const WindowHandle h = Make(70, kButtonPush, Rect::FromSize(10, 10, 40, 30), u"");
    GSButton button(70);
    ASSERT_TRUE(button.SetWindow(&parent));
    PIC picture;
    ASSERT_EQ(picture.Create(kPicTypeRGB, {4, 2}, 0, 0), 0);
    // Every channel becomes 192, the light grey that is replaced. The pixel at (1, 1) then gets
    // another colour to show that only the grey changes.
    ASSERT_EQ(picture.FillWithLevel(192), 0);
    std::uint8_t* p = picture.GetWritablePixelAddress({1, 1});
    p[0] = 10;
    p[1] = 20;
    p[2] = 30;
    button.SetImageAndTitle(picture, GSString::FromUtf8("Pic"));
    const PIC& shown = button.GetShownImage();
    ASSERT_FALSE(shown.IsEmpty());
    // The system colour has red in its lowest byte, so 0x00F0E0D0 would give the picture bytes D0,
    // E0, F0. The screenshot pixels further down have red in bits 16 to 23 instead.
    const std::uint32_t face = GetSystemColor(kColorButtonFace);
    const std::uint8_t* q = shown.GetPixelAddress({0, 0});
    EXPECT_EQ(q[0], std::uint8_t(face));
    EXPECT_EQ(q[1], std::uint8_t(face >> 8));
    EXPECT_EQ(q[2], std::uint8_t(face >> 16));
    const std::uint8_t* kept = shown.GetPixelAddress({1, 1});
    EXPECT_EQ(kept[0], 10);
    EXPECT_EQ(picture.GetPixelAddress({0, 0})[0], 192) << "the caller's picture is left alone";
    // The native button holds a pointer to the toolkit button's own picture, not a copy, so that
    // picture must stay in place until the native button lets go of it.
    EXPECT_EQ(reinterpret_cast<const PIC*>(SendWindowMessage(h, kButtonGetImage, 0, 0)), &shown);
    EXPECT_EQ(GetWindowText(h), u"Pic");
    button.FreeBitmap();
    // Freeing also takes the pointer out of the native button, so it is not left with a picture
    // that is gone.
    EXPECT_EQ(SendWindowMessage(h, kButtonGetImage, 0, 0), 0);
}

TEST_F(NativeButtonTest, PictureIdsNameThePictureTheButtonShows)
{
    const WindowHandle h = Make(71, kButtonPush, Rect::FromSize(10, 10, 40, 30), u"");
    GSButton button(71);
    EXPECT_FALSE(button.GetPictureID().IsSet());
    // An unset id still has style 2, and FreeBitmap has to bring back this same state at the end.
    EXPECT_EQ(button.GetPictureID().GetStyle(), 2);
    ASSERT_TRUE(button.SetWindow(&parent));

    // An id whose record holds a picture: light grey shows as the face colour.
    PIC picture;
    ASSERT_EQ(picture.Create(kPicTypeRGB, {3, 3}, 0, 0), 0);
    ASSERT_EQ(picture.FillWithLevel(192), 0);
    GSIconRecord record;
    record.SetPicture(picture);
    GSBitmapID id;
    id.SetIconRecord(record);
    button.SetImageAndTitle(id, GSString::FromUtf8("Id"));
    const PIC& shown = button.GetShownImage();
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_EQ(shown.GetPixelAddress({1, 1})[0], std::uint8_t(GetSystemColor(kColorButtonFace)));
    EXPECT_EQ(GetWindowText(h), u"Id");

    // Another picture in an id that otherwise compares equal replaces it.
    PIC dark;
    ASSERT_EQ(dark.Create(kPicTypeRGB, {3, 3}, 0, 0), 0);
    ASSERT_EQ(dark.FillWithLevel(7), 0);
    record.SetPicture(dark);
    id.SetIconRecord(record);
    button.SetImage(id);
    // Level 7 is not the light grey, so it comes through unchanged. A button that only compared
    // the ids would still be showing the first picture.
    ASSERT_FALSE(button.GetShownImage().IsEmpty());
    EXPECT_EQ(button.GetShownImage().GetPixelAddress({0, 0})[0], 7);

    // A number the program has no bitmap for shows nothing, and freeing resets the id.
    button.SetImage(GSBitmapID(-38298, 2));
    // The id is kept as given even though no picture was found for it; only the shown image and
    // the native button's image are empty.
    EXPECT_EQ(button.GetPictureID().GetIndex(), -38298);
    EXPECT_TRUE(button.GetShownImage().IsEmpty());
    EXPECT_EQ(SendWindowMessage(h, kButtonGetImage, 0, 0), 0);
    button.FreeBitmap();
    EXPECT_FALSE(button.GetPictureID().IsSet());
    EXPECT_EQ(button.GetPictureID().GetStyle(), 2);
}

// Every kind and state in the light and dark interface, drawn by the windows' own painting.
TEST_F(NativeButtonTest, SheetsInTheLightAndDarkInterface)
{
    struct Item
    {
        std::uint32_t style;
        const char16_t* title;
        std::uint32_t check;
        bool pushed, disabled;
    };
    // Twelve entries fill the sheet of four columns and three rows. Their order fixes each one's
    // place in the stored pictures, so moving an entry changes both sheets.
    const Item items[] = {
        {kButtonPush, u"Cancel", 0, false, false},
        {kButtonDefaultPush, u"OK", 0, false, false},
        {kButtonPush, u"Pressed", 0, true, false},
        {kButtonPush, u"Off", 0, false, true},
        {kButtonAutoCheckBox, u"Check", 1, false, false},
        {kButtonAutoThreeState, u"Mixed", 2, false, false},
        {kButtonAutoCheckBox, u"Unchecked", 0, false, false},
        {kButtonAutoCheckBox, u"Disabled", 1, false, true},
        {kButtonAutoRadio, u"Radio on", 1, false, false},
        {kButtonAutoRadio, u"Radio off", 0, false, false},
        {kButtonAutoCheckBox | kButtonPushLike, u"Like", 1, false, false},
        {kButtonGroupBox, u"Group", 0, false, false},
    };
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        std::vector<WindowHandle> made;
        for (std::size_t i = 0; i < std::size(items); ++i) {
            const Item& item = items[i];
            // Entry 6 goes to column 2 of row 1, with its corner at x = 4 + 2 * 74 = 152 and y = 4
            // + 30 = 34. Steps of 74 by 30 leave a gap of 4 between the 70 by 26 buttons.
            const std::int32_t column = std::int32_t(i % 4), row = std::int32_t(i / 4);
            const WindowHandle h =
                Make(100 + i, item.style, Rect::FromSize(4 + column * 74, 4 + row * 30, 70, 26), item.title);
            (void)SendWindowMessage(h, kButtonSetCheck, item.check, 0);
            (void)SendWindowMessage(h, kButtonSetState, item.pushed ? 1 : 0, 0);
            if (item.disabled)
                (void)EnableWindow(h, false);
            made.push_back(h);
        }
        (void)InvalidateRect(parent.GetSafeHwnd(), nullptr, true);
        Pump();
        (void)UpdateWindow(parent.GetSafeHwnd());
        Pump();
        const PixelSurface shot = backend.Screenshot(0xFFFFFFFFu);
        // The sheet is 300 by 94, the area of the grid with its margins and as wide as the parent.
        const std::int32_t w = 4 + 4 * 74, h = 4 + 3 * 30;
        PIC sheet;
        ASSERT_EQ(sheet.Create(kPicTypeRGB, {w, h}, 0, 0), 0);
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint32_t* in = shot.Row(y);
            std::uint8_t* out = sheet.GetWritablePixelAddress({0, y});
            for (std::int32_t x = 0; x < w; ++x) {
                // Unpacks 0xAARRGGBB into three bytes in the order red, green, blue; the alpha is
                // dropped.
                out[x * 3] = std::uint8_t(in[x] >> 16);
                out[x * 3 + 1] = std::uint8_t(in[x] >> 8);
                out[x * 3 + 2] = std::uint8_t(in[x]);
            }
        }
        ui_test::ExpectMatchesUIFixture(sheet, dark ? "native_buttons_dark" : "native_buttons_light", 24,
                                        0.5);
        // The buttons go before the next pass, which uses the same ids and places for the other
        // interface.
        for (WindowHandle made1 : made)
            (void)DestroyWindow(made1);
    }
}

} // namespace
