// Keyboard focus traversal: tab stops in depth-first order with wrap-round, skipped windows,
// toolkit text controls, edit selection, and the search by control id.

#include "ui/tests/WindowTestSupport.h"
#include "ui/window/GSFocusTraversal.h"

#include <memory>

using namespace platform;

namespace {

// A window of the class "Edit" that records the selection it was asked for.
std::intptr_t EditProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam)
{
    // The procedure has no object to write to, so it leaves its record in the window's own number:
    // 1001 when the selection runs to -1, the end of the text, and 1000 for any other end. The
    // tests read it with GetWindowId.
    if (message == kEditSetSelection) {
        (void)SetWindowId(window, 1000 + (lParam == -1 ? 1 : 0));
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// A toolkit text control without the tab-stop style.
class TextControlWindow : public TestBaseWindow, public GSTextControlInterface
{
public:
    void* QueryInterface(const char* name) override
    {
        // The cast matters because the class has two bases. The interface part may lie at another
        // address than the object, and a void pointer loses the type that would correct this.
        return std::string(name) == kTextControlInterfaceName ? static_cast<GSTextControlInterface*>(this)
                                                              : nullptr;
    }
    // The test drives this value: 0 lets the control take the focus, and 1 makes the traversal
    // pass over it.
    std::int32_t GetTextControlState() const override { return state; }
    void SelectAllText() override { ++selections; }
    std::int32_t state = 0;
    int selections = 0;
};

// A child window that says it is a dialog.
class DialogWindow : public TestBaseWindow
{
public:
    // Answers to this one name. In the search by control id, that makes the window a border which
    // is crossed only when the caller asks for it.
    void* QueryInterface(const char* name) override
    {
        return std::string(name) == "GSDialogWindowInterface" ? this : nullptr;
    }
};

class FocusTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WindowClass edit;
        edit.name = "EDIT";
        edit.procedure = &EditProcedure;
        // The class may still be registered from an earlier test, so it is added only when
        // missing.
        if (!FindWindowClass("EDIT")) {
            ASSERT_TRUE(RegisterWindowClass(edit));
        }
        ASSERT_TRUE(root.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
    }
    // The extra styles replace the default pair instead of adding to it. Passing the tab-stop
    // style alone therefore gives a hidden control.
    WindowHandle Edit(WindowHandle parent, std::uint32_t extra = kStyleVisible | kStyleTabStop)
    {
        CreateParams p;
        p.className = "EDIT";
        p.style = kStyleChild | extra;
        p.parent = parent;
        p.frame = Rect::FromSize(0, 0, 50, 20);
        return CreateWindow(p);
    }
    TestBaseWindow root;
};

TEST_F(FocusTest, TabStopsInDepthFirstOrderWrapRound)
{
    const WindowHandle r = root.GetSafeHwnd();
    const WindowHandle a = Edit(r), b = Edit(r), c = Edit(r);
    // Children are topmost first: the order is the z-order.
    std::vector<WindowHandle> order = GetChildWindows(r);
    ASSERT_EQ(order.size(), 3u);
    // Starting from the last child, the forward search wraps to the first.
    EXPECT_EQ(MoveFocus(r, order[2], true), order[0]);
    EXPECT_EQ(GetFocus(), order[0]);
    EXPECT_EQ(GetWindowId(order[0]), 1001u) << "the whole text is selected";
    EXPECT_EQ(MoveFocus(r, order[0], true), order[1]);
    EXPECT_EQ(MoveFocus(r, order[0], false), order[2]);
    // Without a current window the search begins at the matching end: the first stop going
    // forward, the last going backward.
    EXPECT_EQ(MoveFocus(r, kNoWindow, true), order[0]);
    EXPECT_EQ(MoveFocus(r, kNoWindow, false), order[2]);
    (void)a, (void)b, (void)c;
}

// New children go on top, so the last one made, the text control, comes first and the group last.
// The stops then run text, group, inner and back to text.
TEST_F(FocusTest, SkippedWindowsNestedGroupsAndTextControls)
{
    const WindowHandle r = root.GetSafeHwnd();
    TestBaseWindow group;
    ASSERT_TRUE(group.CreateAt(&root, Rect::FromSize(0, 0, 200, 100), kStyleTabStop));
    const WindowHandle inner = Edit(group.GetSafeHwnd());
    const WindowHandle disabled = Edit(r, kStyleVisible | kStyleTabStop | kStyleDisabled);
    const WindowHandle hidden = Edit(r, kStyleTabStop);
    TextControlWindow text;
    ASSERT_TRUE(text.CreateAt(&root, Rect::FromSize(0, 150, 100, 20)));
    std::vector<WindowHandle> order = GetChildWindows(r); // text, hidden, disabled, group
    ASSERT_EQ(order.back(), group.GetSafeHwnd());
    ASSERT_EQ(order.front(), text.GetSafeHwnd());

    EXPECT_EQ(MoveFocus(r, kNoWindow, true), text.GetSafeHwnd()) << "a text control without a tab stop";
    EXPECT_EQ(text.selections, 1);
    EXPECT_EQ(MoveFocus(r, text.GetSafeHwnd(), true), group.GetSafeHwnd()) << "disabled and hidden skipped";
    EXPECT_EQ(MoveFocus(r, group.GetSafeHwnd(), true), inner) << "the group's child right after the group";
    EXPECT_EQ(MoveFocus(r, inner, true), text.GetSafeHwnd());
    // From the inner control the next stop would be the text control, as just seen. With that one
    // disabled, the search goes on to the group.
    text.state = 1;
    EXPECT_EQ(MoveFocus(r, inner, true), group.GetSafeHwnd()) << "a disabled text control is skipped";
    (void)disabled, (void)hidden;
}

TEST_F(FocusTest, EditClassNamesAndControlIds)
{
    EXPECT_TRUE(IsEditWindow(Edit(root.GetSafeHwnd())));
    EXPECT_FALSE(IsEditWindow(root.GetSafeHwnd()));
    WindowClass longer;
    // Begins with the letters of the edit class, so a comparison of the first four letters alone
    // would wrongly accept it.
    longer.name = "EditBox";
    longer.procedure = &DefaultWindowProcedure;
    if (!FindWindowClass("EditBox")) {
        ASSERT_TRUE(RegisterWindowClass(longer));
    }
    CreateParams p;
    p.className = "EditBox";
    p.style = kStyleChild | kStyleVisible;
    p.parent = root.GetSafeHwnd();
    EXPECT_FALSE(IsEditWindow(CreateWindow(p)));

    TestBaseWindow plain;
    DialogWindow dialog;
    ASSERT_TRUE(plain.CreateAt(&root, Rect::FromSize(0, 0, 10, 10)));
    ASSERT_TRUE(dialog.CreateAt(&root, Rect::FromSize(0, 0, 10, 10)));
    const WindowHandle inPlain = Edit(plain.GetSafeHwnd());
    const WindowHandle inDialog = Edit(dialog.GetSafeHwnd());
    // The edit helper gives no number, so it is set afterwards. Number 42 lies in an ordinary
    // child and is found at once, while 43 lies inside a dialog and turns up only when the last
    // argument is true.
    ASSERT_TRUE(SetWindowId(inPlain, 42));
    ASSERT_TRUE(SetWindowId(inDialog, 43));
    EXPECT_EQ(FindDescendantByControlId(root.GetSafeHwnd(), 42, false), inPlain);
    EXPECT_EQ(FindDescendantByControlId(root.GetSafeHwnd(), 43, false), kNoWindow);
    EXPECT_EQ(FindDescendantByControlId(root.GetSafeHwnd(), 43, true), inDialog);
}

} // namespace
