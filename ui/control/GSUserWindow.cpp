// The user window: native messages into toolkit events, focus, keys, painting, and the list of all
// user windows.

#include "ui/control/GSUserWindow.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/control/GSCompoundString.h"
#include "ui/events/GSEventQueue.h"
#include "ui/framework/CWinApp.h"
#include "ui/native/Button.h"
#include "ui/window/GSFocusTraversal.h"

using namespace platform;

namespace {

// The shared observer listens for this name while the list holds windows: the constructor
// registers it when the list is empty, and the destructor withdraws it when the list has become
// empty again.
constexpr const char* kICCTransformNotification = "DefaultICCTransformDidChangeNotification";
// The display colour transform bits of a window's state flags.
constexpr std::uint32_t kColourTransformBits = 0x1F;

// Repaints the windows of the list, last to first, whose state flags share a bit with the mask
// (all with mask 0).
void RedrawUserWindows(std::uint32_t mask)
{
    PointerArray& list = GetUserWindowArray();
    // The test comes before the decrement, so three entries are visited as 2, 1, 0 and an empty
    // list is not entered at all. This needs a signed index.
    for (std::int64_t i = list.GetCount(); i-- > 0;) {
        auto* window = static_cast<GSUserWindow*>(list.GetItem(i));
        // One common bit is enough. With mask 0x1F, flags 0x24 repaint (0x24 & 0x1F is 4) and
        // flags 0x20 do not. Mask 0 has to be tested separately, because the bitwise test alone
        // would then match no window.
        if (window && (mask == 0 || (window->GetWindowStateFlags() & mask)))
            window->Redraw();
    }
}

class UserWindowNotificationDelegate : public GSNotificationDelegate
{
public:
    void HandleNotification(const GSString&, void*, void*) override
    {
        // The notification's arguments are not used: a change of the transform concerns each
        // listed window that has one of the low five state bits.
        RedrawUserWindows(kColourTransformBits);
    }
};

UserWindowNotificationDelegate& SharedObserver()
{
    // A function-local static is built on first use, so a user window created during static
    // initialisation still finds a finished observer. The list below is held the same way.
    static UserWindowNotificationDelegate observer;
    return observer;
}

bool IsDialogWindow(GSBaseWindow* window)
{
    return window && window->QueryInterface("GSDialogWindowInterface") != nullptr;
}

// The focus-return mode a dialog window gives its user windows. Dialog windows keep the default
// mode (return the focus) until they carry a mode of their own.
std::int32_t DialogFocusMode(GSBaseWindow* window)
{
    (void)window;
    return 2;
}

} // namespace

PointerArray& GetUserWindowArray()
{
    static PointerArray list(0, 16);
    return list;
}

bool IsUserWindowObserverRegistered()
{
    return SharedObserver().IsRegistered() != 0;
}

// ---- construction ---------------------------------------------------------------------------------------

GSUserWindow::GSUserWindow(std::int32_t controlId)
    : GSControl(controlId), m_userFlags(kTakesFocus | (2u << kFocusModeShift))
{
    SetEventForwardMask(KeyDown | ModifiersChanged | KeyUp);
    SetMiddleButtonScroll(true);
    PointerArray& list = GetUserWindowArray();
    // The count is read before this window is added, so zero means that it is the first one. After
    // the Add the test would no longer hold for the first window.
    if (list.GetCount() == 0)
        SharedObserver().Observe(GetDefaultNotificationCenter(), kICCTransformNotification, nullptr);
    (void)list.Add(this); // without room the window is not found by the look-ups; it works all the same
    InitWithNativeWindow(this);
}

// Subclass parts are already gone when this body runs, so virtual calls made from here, also
// through messages that destroying the window sends, reach this class's versions and not a
// subclass's overrides. A subclass that must react to losing its window has to be detached
// earlier.
GSUserWindow::~GSUserWindow()
{
    PointerArray& list = GetUserWindowArray();
    (void)list.Remove(this);
    // Here the count is read after the removal, the reverse of the constructor, so zero means that
    // the last window has just left.
    if (list.GetCount() == 0)
        SharedObserver().StopObserving(GetDefaultNotificationCenter(), kICCTransformNotification, nullptr);
    SetNativeWindow(nullptr);
    if (GetSafeHwnd() == kNoWindow)
        return;
    if (m_createdNative)
        (void)DestroyWindow(); // nobody else would ever destroy it
    else
        (void)UnsubclassWindow(); // the dialog item stays with its dialog
}

void GSUserWindow::PostNcDestroy()
{
    // The native window is gone by now. With the ownership flag cleared, the object can later take
    // over a dialog item, and the destructor will then give that item back instead of destroying
    // it.
    SetNativeWindow(nullptr);
    m_createdNative = false;
}

// ---- window answers --------------------------------------------------------------------------------------

void* GSUserWindow::QueryInterface(const char* name)
{
    // The pointer passes through void* and QueryUserWindow casts it straight back to
    // GSUserWindow*. With several base classes, the address of a base part can differ from that of
    // the whole object, so exactly this type must go in. A subclass that overrides this for
    // further names should pass the others on to this version.
    if (std::string_view(name) == "GSUserWindowInterface")
        return static_cast<GSUserWindow*>(this);
    return nullptr;
}

GSString GSUserWindow::GetToolTipText()
{
    return GetUIStringToolTip(GetUIString());
}

GSString GSUserWindow::GetToolTipTitleAt(Point point)
{
    (void)point;
    return GetUIStringTitle(GetUIString());
}

GSString GSUserWindow::GetHelpTextAt(Point point)
{
    // The control's own help text wins over whatever the toolkit window would answer for the
    // point.
    if (GetHelpText().HasText())
        return GetHelpText();
    return GSWindow::GetHelpTextAt(point);
}

std::int16_t GSUserWindow::FocusWillChange(std::int16_t gaining)
{
    (void)gaining;
    return 1;
}

std::int32_t GSUserWindow::ValidateMenuEntry(void* entry)
{
    (void)entry;
    return 128;
}

void GSUserWindow::PerformMenuEntry(void* entry)
{
    (void)entry;
}

void GSUserWindow::Redraw()
{
    SetNeedsDisplayInRect(nullptr, false);
}

void GSUserWindow::SetModifierCursor(std::int32_t cursor)
{
    SetCursorShape(static_cast<std::int16_t>(cursor), false);
}

// ---- toolkit events ---------------------------------------------------------------------------------------

std::int16_t GSUserWindow::PreHandleEventOf(GSEvent& event)
{
    // Only the key press itself counts, not the character event of the same key. While a modal
    // state is active, Escape is left unhandled with answer 0, so that it can still reach the
    // modal dialog. Without an application object no modal state is assumed.
    if ((event.kind & KeyDown) && !(event.kind & CharacterFlag) && event.key == kKeyCodeEscape) {
        CWinApp* app = CWinApp::GetApp();
        if (!app || !app->IsModalStateActive()) {
            ReturnFocusToDocument();
            return 1;
        }
    }
    return 0;
}

// ---- attaching
// -------------------------------------------------------------------------------------------------

void GSUserWindow::AttachToWindow(GSBaseWindow* window)
{
    if (window) {
        SetNativeWindow(this);
        TakeFocusModeFromDialog(window);
        CWnd* parentNative = window->GetNativeWindow();
        // Only a control with an id and without a native window looks for its dialog item. A
        // window that comes from CreateNativeWindow already has its handle here and skips the
        // search.
        if (parentNative && parentNative->IsBound() && GetControlId() != 0 && GetSafeHwnd() == kNoWindow) {
            if (AttachDialogItem(parentNative, GetControlId())) {
                // The link was set above, when this object had no handle yet. It is taken off and
                // set again now that the item is bound.
                SetNativeWindow(nullptr);
                SetNativeWindow(this);
            }
        }
        // The native window may have had the focus before it was attached, in which case no
        // SetFocus message will follow. The flag is therefore brought into line here, under the
        // same conditions as in WindowProc.
        if (GetSafeHwnd() != kNoWindow && platform::GetFocus() == GetSafeHwnd() &&
            !(m_userFlags & kHasFocus)) {
            if ((m_userFlags & kTakesFocus) && FocusWillChange(1))
                m_userFlags |= kHasFocus;
        }
        GSControl::AttachToWindow(window);
        return;
    }
    // Read before the base class detaches, since its call may change the answer. A repeated detach
    // ends after the base call and asks no focus question.
    const bool wasAttached = IsAttached();
    GSControl::AttachToWindow(nullptr);
    if (!wasAttached)
        return;
    // FocusWillChange is asked only when the focus flag is set; otherwise the first test already
    // decides.
    if (!(m_userFlags & kHasFocus) || FocusWillChange(0))
        m_userFlags &= ~kHasFocus;
    DetachNativeWindow();
    SetNativeWindow(nullptr);
}

bool GSUserWindow::AttachDialogItem(CWnd* parent, std::int32_t id)
{
    if (!parent || !parent->IsBound())
        return false;
    const WindowHandle item = GetChildWithId(parent->GetSafeHwnd(), static_cast<std::uint64_t>(id));
    // The style is changed only after subclassing has succeeded, so an item that could not be
    // taken over keeps its look. The button type is a number and not a set of bits, so the old
    // type must be masked out first: type 4 combined with 11 would give 15.
    if (item == kNoWindow || !SubclassWindow(item))
        return false;
    (void)SetWindowStyle(item, (GetWindowStyle(item) & ~kButtonTypeMask) | kOwnerDrawStyle); // the item stays
    HandleNativeSize(false);
    return true;
}

void GSUserWindow::DetachNativeWindow()
{
    // A window of our own stays bound until it is destroyed; a dialog item is given back.
    if (GetSafeHwnd() != kNoWindow && !m_createdNative)
        (void)UnsubclassWindow();
}

bool GSUserWindow::CreateNativeWindow(GSBaseWindow* parent, const Rect& rect, bool keepZOrder,
                                      WindowHandle insertAfter)
{
    // An object holds at most one native window, so a second call fails and leaves the first
    // window alone.
    if (!parent || GetSafeHwnd() != kNoWindow)
        return false;
    CWnd* parentNative = parent->GetNativeWindow();
    if (!parentNative || !parentNative->IsBound())
        return false;
    // The id is chosen before creation, but the window is created with id 0 and receives the real
    // one in the last step, after attaching.
    if (GetControlId() == 0)
        SetControlId(FindFreeControlId(parent));
    Rect frame = rect;
    // Both sides must be zero for the parent's client area to be used. A rectangle 0 wide and 20
    // high is taken as given.
    if (frame.Width() == 0 && frame.Height() == 0)
        frame = parentNative->GetClientRect();
    if (!RegisterButtonClass())
        return false;
    if (!Create(kButtonClassName, u"", kStyleChild | kOwnerDrawStyle, frame, parentNative, 0))
        return false;
    // Set as soon as the window exists, so that detaching leaves it bound and the destructor
    // destroys it rather than unsubclassing it.
    m_createdNative = true;
    HandleNativeSize(false);
    SetNativeWindow(this);
    // A given predecessor decides the order even when keepZOrder is set. Without one, the window
    // goes to the top unless keepZOrder leaves it where creation put it.
    if (insertAfter != kNoWindow)
        (void)SetWindowPosition(GetSafeHwnd(), insertAfter, {}, kPosNoMove | kPosNoSize | kPosNoActivate);
    else if (!keepZOrder)
        (void)SetWindowPosition(GetSafeHwnd(), kInsertTop, {}, kPosNoMove | kPosNoSize | kPosNoActivate);
    ShowWindow(ShowCommand::Show);
    AttachToWindow(parent);
    (void)SetWindowId(GetSafeHwnd(), static_cast<std::uint64_t>(GetControlId())); // a live window takes it
    return true;
}

void GSUserWindow::DestroyNativeWindow()
{
    // Call this while the control is still attached. Detaching leaves a window of our own bound,
    // and this method then does nothing, so the window stays until the destructor.
    if (!IsAttached() || GetSafeHwnd() == kNoWindow)
        return;
    SendMessage(msg::Close);
    if (GetSafeHwnd() != kNoWindow)
        (void)DestroyWindow(); // closing may have destroyed it already
}

// ---- focus
// -------------------------------------------------------------------------------------------------------

std::int16_t GSUserWindow::SetHasFocus(bool focused, bool redraw)
{
    std::int16_t answer = 1;
    if (!focused) {
        if (m_userFlags & kHasFocus) {
            answer = FocusWillChange(0);
            if (!answer)
                return 0;
        }
    } else {
        if (!(m_userFlags & kTakesFocus))
            return 0;
        if (!(m_userFlags & kHasFocus)) {
            answer = FocusWillChange(1);
            if (!answer)
                return 0;
        }
    }
    if (focused)
        m_userFlags |= kHasFocus;
    else
        m_userFlags &= ~kHasFocus;
    // Repaints even if the flag did not change. Windows that do not take the focus are left out,
    // since DrawFocusRing draws nothing for them.
    if (redraw && (m_userFlags & kTakesFocus))
        Redraw();
    return answer;
}

std::int16_t GSUserWindow::GetFocusHighlight() const
{
    // As a signed 16-bit number 0xFFFF is -1, so a highlighted window gives the same answer as a
    // focused one.
    if (m_userFlags & kHighlighted)
        return static_cast<std::int16_t>(0xFFFF);
    return (m_userFlags & kHasFocus) ? -1 : 0;
}

void GSUserWindow::SetFocusHighlight(bool on)
{
    m_userFlags = on ? (m_userFlags | kHighlighted) : (m_userFlags & ~kHighlighted);
}

std::int32_t GSUserWindow::GetDrawState()
{
    // A checked, enabled and focused control gives 1 + 8 + 0x10 + 4 = 0x1D; one that is enabled
    // and only highlighted gives 0x18. When the control is not enabled, only the check bit is
    // reported, even if it has the focus.
    std::int32_t state = GetCheckState() != 0 ? 1 : 0;
    if (GetState() == kEnabled) {
        state |= 8;
        if (m_userFlags & (kHasFocus | kHighlighted))
            state |= 0x10;
        if (m_userFlags & kHasFocus)
            state |= 4;
    }
    return state;
}

void GSUserWindow::DrawFocusRing(GSDrawing* drawing)
{
    if (!drawing || (m_userFlags & (kTakesFocus | kHasFocus)) != (kTakesFocus | kHasFocus))
        return;
    // The ring lies two pixels inside the bounds: 20 by 10 at (0, 0) becomes 16 by 6 at (2, 2). A
    // control four pixels wide or high shrinks to nothing and gets no ring.
    GSFrame bounds = GetBounds();
    if (bounds.width > 0 && bounds.height > 0) {
        bounds.x += 2;
        bounds.y += 2;
        bounds.width -= 4;
        bounds.height -= 4;
    }
    if (bounds.width <= 0 || bounds.height <= 0)
        return;
    // The dotted focus rectangle: one-pixel dots, every other pixel.
    drawing->SetFillColor(GSColor(GetUITextColor(nullptr)));
    // In that example the top and bottom rows, y 2 and 7, get dots at x 2, 4 and so on up to 16.
    // The left and right columns, x 2 and 17, get dots at y 2, 4 and 6. The last pixel of a side
    // is x + width - 1, because the end is exclusive.
    for (std::int32_t x = bounds.x; x < bounds.x + bounds.width; x += 2) {
        drawing->FillRect(GSFloatRect{float(x), float(bounds.y), 1, 1});
        drawing->FillRect(GSFloatRect{float(x), float(bounds.y + bounds.height - 1), 1, 1});
    }
    for (std::int32_t y = bounds.y; y < bounds.y + bounds.height; y += 2) {
        drawing->FillRect(GSFloatRect{float(bounds.x), float(y), 1, 1});
        drawing->FillRect(GSFloatRect{float(bounds.x + bounds.width - 1), float(y), 1, 1});
    }
}

void GSUserWindow::TakeFocusModeFromDialog(GSBaseWindow* window)
{
    // Only the default mode 2 gives way to the dialog's mode; one that was set to another value
    // before attaching is kept.
    if (GetFocusReturnMode() == 2 && IsDialogWindow(window))
        SetFocusReturnMode(DialogFocusMode(window));
}

void GSUserWindow::SetFocusReturnMode(std::int32_t mode)
{
    // Only the three mode bits are replaced. The constructor's flags are 1 | (2 << 1) = 5; mode 3
    // turns them into 1 | (3 << 1) = 7. Modes above 7 are cut to their low three bits, so 9 would
    // be stored as 1.
    m_userFlags =
        (m_userFlags & ~kFocusModeMask) | ((static_cast<std::uint32_t>(mode) & 7u) << kFocusModeShift);
}

void GSUserWindow::SetTakesFocus(bool on)
{
    m_userFlags = on ? (m_userFlags | kTakesFocus) : (m_userFlags & ~kTakesFocus);
}

void GSUserWindow::SetKeysToView(bool on)
{
    m_userFlags = on ? (m_userFlags | kKeysToView) : (m_userFlags & ~kKeysToView);
}

void GSUserWindow::InvalidateUnderneath()
{
    GSBaseWindow* parent = GetControlParent();
    if (GetSafeHwnd() == kNoWindow || !parent)
        return;
    CWnd* parentNative = parent->GetNativeWindow();
    if (!parentNative || !parentNative->IsBound())
        return;
    WindowHandle target = parentNative->GetSafeHwnd();
    // A parent whose window state has bit 11 is drawn by its native parent.
    const auto* parentWindow = dynamic_cast<const GSWindow*>(parent);
    // The area is then invalidated one level up, but only if that native parent exists; otherwise
    // the direct parent remains the target.
    if (parentWindow && (parentWindow->GetWindowStateFlags() & 0x800u) && platform::GetParentWindow(target))
        target = platform::GetParentWindow(target);
    const Rect client = GetClientRect();
    // The corner goes through screen coordinates because the target may be the parent or the
    // parent's parent. A 40 by 20 client area whose corner lies at (100, 50) in the target gives
    // the area (100, 50, 140, 70).
    const Point topLeft = ScreenToClient(target, ClientToScreen(GetSafeHwnd(), {client.left, client.top}));
    const Rect area{topLeft.x, topLeft.y, topLeft.x + client.Width(), topLeft.y + client.Height()};
    (void)InvalidateRect(target, &area, true); // a dead parent has nothing to repaint
}

// ---- native messages
// -----------------------------------------------------------------------------------------

std::int16_t GSUserWindow::Forward(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                   bool toThis)
{
    // The window procedure receives only the message and its two parameters, so the full loop
    // message that EventFromMessage reads is put together again here.
    LoopMessage loop;
    loop.kind = message;
    loop.wParam = wParam;
    loop.lParam = lParam;
    loop.target = GetSafeHwnd();
    loop.time = GetMessageTime();
    Point screen;
    // Wheel messages carry screen coordinates, button messages client coordinates. The wheel must
    // be tested first, since in the Windows numbering MouseWheel (0x20A) lies within the button
    // range 0x201 to 0x20D and would be converted a second time.
    if (message == msg::MouseWheel || message == msg::MouseHWheel) {
        screen = UnpackPoint(lParam);
    } else if (message >= msg::LButtonDown && message <= msg::XButtonDblClk) {
        screen = ClientToScreen(GetSafeHwnd(), UnpackPoint(lParam));
    } else {
        // Other messages, such as keys, use the current pointer position, with fractions cut off.
        float x = 0, y = 0;
        GetCursorPositionF(x, y);
        screen = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    }
    loop.x = screen.x;
    loop.y = screen.y;
    GSEvent event;
    if (!EventFromMessage(loop, event))
        return 0;
    // Kept for the release: LButtonUp gives the focus back only after a single click.
    if (event.kind == kEventLeftPress)
        m_lastPressClicks = event.clickCount;
    // Without a target the window under the pointer takes the event (this one when there is none).
    GSWindow* target = this;
    if (!toThis)
        if (GSWindow* under = FindWindowAtPoint(screen))
            target = under;
    return DispatchEvent(target, event, 0);
}

std::intptr_t GSUserWindow::AnswerDialogCode(const LoopMessage* message)
{
    // Without a message the question is a general one, so no key is translated and the answer is
    // plain characters.
    if (!message)
        return kWantsChars;
    std::int16_t handled = 0;
    if (message->kind == msg::KeyDown || message->kind == msg::SysKeyDown) {
        handled = Forward(message->kind, message->wParam, message->lParam, true);
    } else if (message->kind == msg::Char) {
        const std::uint64_t c = message->wParam;
        // Tab, line feed, Return and Escape are not forwarded as characters, so the dialog can
        // still use them. Their key-down message has already been offered to the toolkit above.
        if (!WantsAllKeys() && c != 9 && c != 10 && c != 13 && c != 27)
            handled = Forward(message->kind, message->wParam, message->lParam, true);
    }
    // While the window waits for an input event it claims the key even if nothing handled it, so
    // that the dialog does not act on it.
    return (handled || IsWaitingForInputEvent()) ? kWantsAllKeys : kWantsChars;
}

bool GSUserWindow::PreTranslateMessage(const LoopMessage& message)
{
    // The dialog manager's question to the focused control, asked before the key is dispatched:
    // keys the toolkit used end here, the rest go on to the dialog.
    if (message.target != GetSafeHwnd() || GetSafeHwnd() == kNoWindow)
        return false;
    if (message.kind != msg::KeyDown && message.kind != msg::SysKeyDown && message.kind != msg::Char)
        return false;
    // SendMessage returns only after AnswerDialogCode has run, so passing the address of the
    // message is valid for the whole call. True ends the message here and it is not dispatched.
    const std::intptr_t code =
        SendMessage(msg::GetDlgCode, message.wParam, reinterpret_cast<std::int64_t>(&message));
    return (code & kWantsAllKeys) != 0;
}

std::intptr_t GSUserWindow::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::LButtonDown: {
        // The focus moves before the press is forwarded, so the handler already runs with its
        // window focused.
        if (m_userFlags & kTakesFocus)
            (void)platform::SetFocus(GetSafeHwnd());
        (void)Forward(message, wParam, lParam, true);
        // The handler may have tracked the mouse itself and used up the release. If the button is
        // up but the capture is still held, no later message would end it.
        if (GetCaptureWindow() == this && !(GetMouseButtonState() & kButtonLeft))
            EndInputCapture();
        return 0;
    }
    case msg::LButtonDblClk:
    case msg::MButtonDown:
    case msg::MButtonUp:
    case msg::MouseMove:
        (void)Forward(message, wParam, lParam, true);
        return 0;
    case msg::LButtonUp: {
        (void)Forward(message, wParam, lParam, true);
        // A control that does not take the focus sends it back to the main window after a single
        // click, unless its mode is 0. The second release of a double click has count 2 and leaves
        // the focus alone. The release is forwarded first, so the control's action precedes the
        // change of focus.
        if (!(m_userFlags & kTakesFocus) && GetFocusReturnMode() != 0 && m_lastPressClicks == 1)
            if (CWinApp* app = CWinApp::GetApp())
                app->FocusMainWindow();
        return 0;
    }
    case msg::RButtonDown:
    case msg::RButtonDblClk:
    case msg::RButtonUp:
        // An unhandled right button goes on to the default processing, which on Windows turns the
        // release into the ContextMenu message handled below.
        if (Forward(message, wParam, lParam, true))
            return 0;
        break;
    case msg::MouseWheel:
        (void)Forward(message, wParam, lParam, true);
        return 0;
    // Goes to the toolkit window under the pointer, which need not be this one.
    case msg::MouseHWheel:
        (void)Forward(message, wParam, lParam, false);
        return 0;
    case msg::XButtonUp:
        (void)Forward(message, wParam, lParam, true);
        return 1;
    case msg::KeyDown:
    case msg::Char:
        // PreTranslateMessage has already offered these keys to the toolkit through GetDlgCode.
        // Forwarding them here as well would handle an unclaimed key twice.
        return 0; // keys are taken when the dialog asks which ones the window wants
    case msg::KeyUp:
        (void)Forward(message, wParam, lParam, true);
        return 0;
    case msg::SysKeyDown:
    case msg::SysKeyUp:
        // Otherwise system keys reach the default processing, which keeps Alt combinations such as
        // Alt+F4 working.
        if (WantsAllKeys()) {
            (void)Forward(message, wParam, lParam, true);
            return 0;
        }
        break;
    case msg::GetDlgCode:
        return AnswerDialogCode(reinterpret_cast<const LoopMessage*>(lParam));
    case msg::HScroll:
        (void)ScrollHorizontally(static_cast<std::int32_t>(LowWord(wParam)),
                                 static_cast<std::int16_t>(HighWord(wParam)));
        return 0;
    case msg::VScroll:
        (void)ScrollVertically(static_cast<std::int32_t>(LowWord(wParam)),
                               static_cast<std::int16_t>(HighWord(wParam)));
        return 0;
    case msg::Move: {
        // The base class handles the move first, and the scroll bars are updated afterwards; Size
        // below keeps the same order.
        const std::intptr_t r = CWnd::WindowProc(message, wParam, lParam);
        UpdateScrollBars(false);
        return r;
    }
    case msg::Size: {
        const std::intptr_t r = CWnd::WindowProc(message, wParam, lParam);
        HandleNativeResize();
        return r;
    }
    case msg::SetCursor:
        // The low word is the hit-test code, and 1 is the client area. Returning 1 stops further
        // cursor handling, which could replace the shape just applied. Borders and other areas
        // keep the system's cursors.
        if (LowWord(static_cast<std::uint64_t>(lParam)) == 1) {
            ApplyCursor();
            return 1;
        }
        break;
    case msg::ContextMenu:
        if (m_userFlags & kTakesFocus)
            (void)platform::SetFocus(GetSafeHwnd());
        (void)HandleContextClick(UnpackPoint(lParam));
        return 0;
    case msg::SetFocus:
        // If SetHasFocus or attaching has already set the flag, FocusWillChange is not asked a
        // second time. A refusal returns without the default processing and leaves the flag clear.
        if (!(m_userFlags & kHasFocus)) {
            if (!(m_userFlags & kTakesFocus) || !FocusWillChange(1))
                return 0;
            m_userFlags |= kHasFocus;
            Redraw();
        }
        break;
    case msg::KillFocus:
        // The counterpart of SetFocus: after a refusal the flag stays set and the base class does
        // not see the message.
        if (m_userFlags & kHasFocus) {
            if (!FocusWillChange(0))
                return 0;
            m_userFlags &= ~kHasFocus;
            if (m_userFlags & kTakesFocus)
                Redraw();
        }
        break;
    case msg::EraseBackground:
        // A non-zero answer tells the system that the background is done, which avoids flicker
        // before OnPaint fills the area.
        return 1;
    case msg::Gesture:
        (void)Forward(message, wParam, lParam, true);
        // Goes on to the default processing even when handled, since on Windows that is what
        // closes the gesture handle.
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- painting ---------------------------------------------------------------------------------------------

void GSUserWindow::OnPaint()
{
    // The toolkit window paints every pixel of the update region (the background never erases).
    SetPainting(true);
    (void)OnNativePaint(this, false, true); // nothing to paint is no failure
    SetPainting(false);
}

void GSUserWindow::DrawOverlay(GSDrawing* drawing, const GSWindowFloatRect& rect)
{
    // The base class draws first, so that the ring lies on top of its overlay.
    GSWindow::DrawOverlay(drawing, rect);
    DrawFocusRing(drawing);
}

// ---- the list
// ------------------------------------------------------------------------------------------------

GSUserWindow* FindUserWindowByHandle(WindowHandle handle)
{
    PointerArray& list = GetUserWindowArray();
    for (std::int64_t i = 0; i < list.GetCount(); ++i) {
        auto* window = static_cast<GSUserWindow*>(list.GetItem(i));
        // Windows without a native window would all match kNoWindow, so that handle never finds
        // anything. A window whose native link has been cleared is skipped as well.
        if (window && window->GetNativeWindow() && window->GetNativeHandle() == handle && handle != kNoWindow)
            return window;
    }
    return nullptr;
}

GSUserWindow* FindUserWindowByNativeWindow(const CWnd* native)
{
    PointerArray& list = GetUserWindowArray();
    for (std::int64_t i = list.GetCount(); i-- > 0;) {
        auto* window = static_cast<GSUserWindow*>(list.GetItem(i));
        if (window && native && window->GetNativeWindow() == native)
            return window;
    }
    return nullptr;
}

GSUserWindow* FindUserWindow(WindowHandle parent, std::int32_t controlId)
{
    PointerArray& list = GetUserWindowArray();
    for (std::int64_t i = 0; i < list.GetCount(); ++i) {
        auto* window = static_cast<GSUserWindow*>(list.GetItem(i));
        // A control id means something only within its parent, so unattached windows are passed
        // over and the parent's handle is compared too.
        if (!window || window->GetControlId() != controlId || !window->GetControlParent())
            continue;
        if (window->GetControlParent()->GetNativeHandle() == parent)
            return window;
    }
    return nullptr;
}

GSUserWindow* QueryUserWindow(GSWindow* window)
{
    return window ? static_cast<GSUserWindow*>(window->QueryInterface("GSUserWindowInterface")) : nullptr;
}

GSUserWindow* GetFocusedUserWindow()
{
    const WindowHandle focus = platform::GetFocus();
    if (focus == kNoWindow)
        return nullptr;
    // The focus may be in a native window that belongs to no user window, for instance a plain
    // edit field; the answer is then null.
    return QueryUserWindow(FindGSWindow(CWnd::FromHandle(focus)));
}

void RedrawDocumentDependentUserWindows()
{
    // The mask is 0xC. A window with only bit 0x4 is repainted here but not by the layer version
    // below; one with 0x8 is repainted by both.
    RedrawUserWindows(0x4 | 0x8);
}
void RedrawLayerDependentUserWindows()
{
    RedrawUserWindows(0x8);
}
void RedrawAllUserWindows()
{
    RedrawUserWindows(0);
}

bool ValidateMenuEntryForFocus(void* entry, std::int32_t* state)
{
    GSUserWindow* focused = GetFocusedUserWindow();
    if (!focused)
        return false;
    const std::int32_t answer = focused->ValidateMenuEntry(entry);
    // The state is written even when the answer is 128, but stays untouched when no user window
    // has the focus. Callers should look at the result before using it.
    if (state)
        *state = answer;
    return answer != 128;
}

bool PerformMenuEntryForFocus(void* entry)
{
    GSUserWindow* focused = GetFocusedUserWindow();
    if (!focused)
        return false;
    // The entry is validated again right before it runs, because the state may have changed since
    // the menu was shown. Bit 0 permits the command: answers 1 and 3 run it, while 0 and 2 return
    // false and perform nothing.
    const std::int32_t answer = focused->ValidateMenuEntry(entry);
    if (answer == 128 || !(answer & 1))
        return false;
    focused->PerformMenuEntry(entry);
    return true;
}

std::int16_t CreateButtonWindow(CWnd* window, CWnd* parent, const Rect& rect, std::uint32_t style)
{
    if (!window || !RegisterButtonClass())
        return 1;
    // Makes only the native window; the object is neither attached to a toolkit window nor added
    // to the list. The result turns Create's true into 0.
    return window->Create(kButtonClassName, u"", style, rect, parent, 0) ? 0 : 1;
}
