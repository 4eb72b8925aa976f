// Translation of the window system's input messages into toolkit events.

#include "ui/events/GSInputTranslation.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/settings/GSRegistryValue.h"
#include "foundation/thread/GSMainLoop.h"
#include "ui/events/GSGestureHandler.h"
#include "ui/events/GSShortcutKeys.h"
#include "ui/events/GSSystemFunctions.h"
#include "ui/framework/CWinApp.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSWindow.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// The pressure curve as text. GetPressureCurve parses it on first need and SetPressureCurve writes
// it back, so nothing else here touches the setting.
GSRegistryValueString gsPressureCurve("PressureCurve", "", GSString());
GSRegistryValueBool gsWinTab("WinTab", "", 0);

// Marks a distance or angle not yet measured. Zero or minus one would not do for angles, since a
// measured angle may be negative or zero.
constexpr float kUnset = -FLT_MAX;
constexpr std::uint32_t kPressKinds = LeftMouseDown | RightMouseDown | OtherMouseDown;

// What has to survive from one input message to the next. There is one instance, reached through
// T(), and the mouse, key, pen and gesture code below share it.
struct TranslationState
{
    // The last left press of a pen.
    bool penPressed = false;
    // Message time of that press. HandlePointerMessage compares it with the next left press to
    // tell a double tap.
    std::uint64_t penPressTime = 0;
    Point penPressPoint{};
    // Multi-click counting.
    std::int32_t multiClickCounter = 0;
    // The button whose double-click message opened the running series, or -1 when no series runs.
    std::int32_t doubleClickButton = -1;
    // Loop time of the last press of the series. It is stored again at each further press, so a
    // series may last as long as the single gaps stay short.
    std::uint64_t lastClickTick = 0;
    Point lastClickPoint{};
    // Click count of the last mouse press, handed on to its release by BuildRelease, which then
    // clears it.
    std::int16_t lastPressClickCount = 0;
    // Modifiers held at the last single press. A double-click message counts as one only if they
    // are still the same.
    std::uint32_t singlePressModifiers = 0;
    // The move filter.
    float moveX = -1, moveY = -1;
    // The last pointer position (set by the first pointer event).
    bool pointerKnown = false;
    // Screen position that events without a position of their own receive, such as key events.
    float pointerX = 0, pointerY = 0;
    // Pen buttons held, bit k for button k, kept up to date from the button changes in pointer
    // messages.
    std::uint16_t penButtons = 0;
    // Mouse buttons as the last mouse message's key flags gave them. Events that carry no key
    // flags of their own read them from here.
    std::uint16_t mouseButtons = 0;
    // Set by a key message for a keypad key and read by the character message that follows it,
    // which cannot tell the keypad from the main keys.
    bool keypad = false;
    // Gesture messages.
    float firstDistance = kUnset, lastDistance = kUnset;
    // Angles in radians. Messages after the first carry an angle relative to the start, so the
    // first one is added back before lastAngle is stored.
    float firstAngle = kUnset, lastAngle = kUnset;
    // Zoom and rotate messages since the gesture began, counted together.
    std::int32_t gestureCount = 0;
    // 0 while undecided, then the phase (zoom or rotate) whose events are let through for the rest
    // of the gesture.
    std::int32_t decided = 0;
    // Last pan position. (0, 0) stands for no position yet, so the first pan message only records
    // where it starts.
    Point lastPan{};
    // The pen.
    GSCurve curve{false};
    // False until the table matches the curve. SetPressureCurve clears it and the next pressure
    // sample rebuilds the table.
    bool tableBuilt = false;
    // The curve sampled at 256 points, so that a pen sample costs one interpolation rather than a
    // curve evaluation.
    float table[256] = {};
    // Target of recogniser events that were queued rather than delivered. FlushGestureWindow
    // delivers to it and clears it, and checks first that it is still alive.
    GSWindow* gestureWindow = nullptr;
};

TranslationState& T()
{
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which the files' static objects are set up.
    static TranslationState state;
    return state;
}

std::uint64_t Tick()
{
    return GetMainMessageLoop().Now();
}

// The side window (ruler, corner) under a screen point, else the window itself.
GSWindow* SubWindowAt(GSWindow* window, Point screen)
{
    return window ? window->SubWindowAtPoint(screen) : nullptr;
}

// The toolkit window of a native window, or null.
GSWindow* ToolkitWindowOf(WindowHandle native)
{
    // A native window may belong to no toolkit window, or to no window object at all. Both cases
    // give null, and callers have to expect it.
    CWnd* object = CWnd::FromHandle(native);
    return object ? FindGSWindow(object) : nullptr;
}

// While the recogniser follows fingers, the mouse and wheel translators answer 1 and do nothing.
// Otherwise a touch would be reported twice, once as a gesture and once as the mouse messages made
// from it. Lifted fingers count until the recogniser removes them.
bool TouchesTracked()
{
    return GetGestureHandler()->GetFingerCount() > 0;
}

bool ApplicationModal()
{
    CWinApp* app = CWinApp::GetApp();
    return app && app->IsModalStateActive();
}

bool InsideModalWindow(WindowHandle native)
{
    // Without an application, a modal window or a native window to test, the answer is false.
    CWinApp* app = CWinApp::GetApp();
    const WindowHandle modal = app ? app->GetModalWindow() : kNoWindow;
    return modal != kNoWindow && native != kNoWindow && (native == modal || IsDescendant(native, modal));
}

// A line step as a divisor: a window without one scrolls by pixels.
float LineStep(std::int32_t step)
{
    // Never zero or negative, so the pan code can divide by it. A pan of 40 pixels is 2 lines with
    // a step of 20, and 40 units in a window without a step.
    return step > 0 ? float(step) : 1.0f;
}

// Dispatches to the window, and while nobody handles it to the toolkit window of each native
// ancestor in turn.
std::int16_t DispatchOutward(GSWindow* target, WindowHandle start, GSEvent& event, std::uint32_t flags)
{
    // The start window matters only when the target is null or has no native window. The target,
    // or else start, is the place from which the walk through the parents begins.
    std::int16_t handled = DispatchEvent(target, event, flags);
    WindowHandle native = target && target->HasNativeWindow() ? target->GetNativeHandle() : start;
    while (!handled && native != kNoWindow) {
        // The walk moves up before it looks, so the window that already declined is not asked
        // again. Native parents without a toolkit window are passed over, and the walk ends at the
        // first handler or at the top.
        native = platform::GetParentWindow(native);
        if (native == kNoWindow)
            break;
        if (GSWindow* window = ToolkitWindowOf(native))
            handled = DispatchEvent(window, event, flags);
    }
    return handled;
}

// A dialog window gets the event straight into its own handling (queued while an operation waits).
std::int16_t DeliverToDialog(GSWindow* dialog, GSEvent& event)
{
    if (!dialog)
        return 0;
    // Checked ahead of the modal test: while an operation waits for input, the event goes to it
    // whichever dialog it was meant for.
    if (IsWaitingForInputEvent())
        return DispatchEvent(nullptr, event, 0);
    // During a modal state, events for a dialog outside the modal window are dropped. A dialog
    // without a native window counts as outside.
    const WindowHandle native = dialog->HasNativeWindow() ? dialog->GetNativeHandle() : kNoWindow;
    if (ApplicationModal() && !InsideModalWindow(native))
        return 0;
    // The dialog works on a copy, so the shared current record keeps the event as it was built.
    GSEvent copy = event;
    return dialog->PreHandleEventOf(copy);
}

std::int16_t DeliverPointerEvent(GSWindow* window, GSWindow* dialog, GSEvent& event)
{
    // A null window is passed on to DispatchEvent only while an operation waits. In other cases an
    // event without a window goes to the dialog, and with neither window nor dialog it counts as
    // not handled.
    if (window || IsWaitingForInputEvent())
        return DispatchEvent(window, event, 0);
    return DeliverToDialog(dialog, event);
}

// Clicks: a double-click message counts 2, and a quick single press after it 3, a double-click
// message after that 4, and so on. A press outside the click series of the last one starts over.
std::int16_t CountMultiClick(std::int32_t index, std::int16_t c, Point at)
{
    // Four quick left presses arrive as single, double, single and double messages. The first
    // returns 1, the second opens the series and returns 2, the third is close enough in time and
    // place and returns 3, and the fourth returns 4.
    TranslationState& t = T();
    const std::uint64_t now = Tick();
    if (t.multiClickCounter >= 2 && index == t.doubleClickButton) {
        // No time test is needed here: a double-click message follows a single press, and that
        // press has already ended the series if it came too late or too far away.
        if (c == 2) {
            c = 4;
        } else if (c == 1) {
            if (IsInClickSeries(t.lastClickTick, t.lastClickPoint, now, at))
                c = 3;
            else
                t.doubleClickButton = -1; // the series is over: the next double click counts 2 again
        }
        t.lastClickTick = now;
    } else if (c == 1) {
        // A single press of another button, or one with no series running, clears the series, so a
        // later press of the first button cannot continue it.
        t.doubleClickButton = -1;
    } else if (c == 2) {
        t.doubleClickButton = index;
        t.multiClickCounter = 2;
        t.lastClickTick = now;
    }
    // Stored for each press, counted or not, since the next press is measured against this point.
    t.lastClickPoint = at;
    return c;
}

// The click count of a press (a double-click message when doubleClick) at a screen point: a
// double-click message whose modifiers differ from the press before it starts over.
std::int16_t CountPress(std::int32_t button, bool doubleClick, Point at, std::uint32_t modifiers)
{
    TranslationState& t = T();
    if (!doubleClick) {
        // Remembered for the double-click message that may come next. Ctrl held for only one of
        // the two presses makes the second a plain click.
        t.singlePressModifiers = modifiers;
        return CountMultiClick(button, 1, at);
    }
    if (modifiers == t.singlePressModifiers)
        return CountMultiClick(button, 2, at);
    // The series state is left alone here. Only the point moves on, so that the next press is
    // measured from this one.
    t.lastClickPoint = at;
    return 1;
}

// The buttons held according to a mouse message's key flags.
std::uint16_t ButtonsOfKeyFlags(std::uint32_t keyFlags)
{
    std::uint16_t buttons = 0;
    if (keyFlags & kMouseKeyLeft)
        buttons |= kButtonLeft;
    if (keyFlags & kMouseKeyRight)
        buttons |= kButtonRight;
    if (keyFlags & kMouseKeyMiddle)
        buttons |= kButtonMiddle;
    if (keyFlags & kMouseKeyExtra1)
        buttons |= kButtonExtra1;
    if (keyFlags & kMouseKeyExtra2)
        buttons |= kButtonExtra2;
    return buttons;
}

bool IsInputKind(std::uint32_t kind)
{
    // The mouse messages form one unbroken range of numbers from the move to the horizontal wheel,
    // so two comparisons cover them. The key messages are listed singly.
    return (kind >= msg::MouseMove && kind <= msg::MouseHWheel) || kind == msg::KeyDown ||
           kind == msg::SysKeyDown || kind == msg::KeyUp || kind == msg::SysKeyUp || kind == msg::Char;
}

// The key code of a virtual key: special keys from 0xE000, the keypad's keys as their characters
// with the keypad bit, other keys as their lower-case character; 0 for keys that have none.
std::int32_t KeyCodeOf(std::uint32_t virtualKey, bool extended, std::uint32_t& modifiers)
{
    switch (virtualKey) {
    case kKeyBack:
        return kKeyCodeBackspace;
    case kKeyTab:
        return kKeyCodeTab;
    case kKeyReturn:
        // Both Return keys share one virtual key, and only the extended flag tells the keypad's
        // Enter from the main one.
        if (extended) {
            modifiers |= kModifierKeypad;
            return kKeyCodeEnter;
        }
        return kKeyCodeReturn;
    case kKeyEscape:
        return kKeyCodeEscape;
    case kKeySpace:
        return ' ';
    case kKeyDecimal:
        modifiers |= kModifierKeypad;
        return '.';
    default:
        break;
    }
    // The menu shortcuts' mapping, read without Shift so that letters stay lower-case.
    std::uint32_t unshifted = modifiers & ~std::uint32_t(kModifierShift);
    // The mapping may change the modifiers it is given, so it works on the copy.
    const std::int32_t code = ShortcutKeyFromVirtualKey(virtualKey, unshifted);
    // Only the keypad bit is carried back. The caller's Shift bit stays set, although the mapping
    // ran without it.
    modifiers |= unshifted & kModifierKeypad;
    return code;
}

std::uint32_t KeyFlagsNow()
{
    // Builds the key flags a mouse message would have carried, for callers that have only a
    // message number. The high bit of a key state means the key is down.
    std::uint32_t flags = 0;
    if (GetKeyState(kKeyControl) & 0x8000)
        flags |= kMouseKeyControl;
    if (GetKeyState(kKeyShift) & 0x8000)
        flags |= kMouseKeyShift;
    if (GetKeyState(kKeyLeftButton) & 0x8000)
        flags |= kMouseKeyLeft;
    if (GetKeyState(kKeyRightButton) & 0x8000)
        flags |= kMouseKeyRight;
    if (GetKeyState(kKeyMiddleButton) & 0x8000)
        flags |= kMouseKeyMiddle;
    return flags;
}

// The release event of a button (the capture level is the caller's).
std::int16_t BuildRelease(GSWindow* window, GSWindow* dialog, Point client, std::int32_t button,
                          std::uint32_t keyFlags)
{
    // The shared record is refilled first and the click count set afterwards, from the press that
    // this release ends.
    GSEvent& e = GetCurrentEventRecord();
    FillPointerEvent(e, window, client, keyFlags);
    e.kind = GetButtonUpKind(button);
    // The release of a double click reports 2 like its press. Clearing the count afterwards makes
    // a release without a press of its own report 0.
    e.clickCount = T().lastPressClickCount;
    T().lastPressClickCount = 0;
    return DeliverPointerEvent(window, dialog, e);
}

void BuildTable()
{
    TranslationState& t = T();
    (void)GetPressureCurve();
    // Relies on the GetPressureCurve call just before it, which loads t.curve if it has not been
    // read yet.
    t.curve.Evaluate(256, t.table);
    t.tableBuilt = true;
}

} // namespace

// ---- builders ------------------------------------------------------------------------------------

void FillEventCommonFields(GSEvent& out)
{
    TranslationState& t = T();
    // Until the first pointer event, the cursor is asked each time. pointerKnown is not set here,
    // so a position obtained this way is never taken for a tracked one.
    if (!t.pointerKnown)
        GetCursorPositionF(t.pointerX, t.pointerY);
    SetEventPositionF(out, t.pointerX, t.pointerY);
    // The two button sets are kept apart because pen buttons come from pointer messages and mouse
    // buttons from key flags. The current device decides which one applies.
    out.buttons = GetCurrentDeviceKind() != kDeviceMouse ? t.penButtons : t.mouseButtons;
    SetEventModifiers(out, GetModifierKeyState());
    out.sourceFlags = 0;
}

void FillPointerEvent(GSEvent& out, GSWindow* window, Point point, std::uint32_t keyFlags)
{
    TranslationState& t = T();
    Point p = point;
    // With a window the point is in client pixels and is moved by the client area's screen origin,
    // refreshed first in case the window has moved. Client (10, 5) in a window at (200, 100)
    // becomes (210, 105). Without a window the point is used as it stands.
    if (window) {
        window->RefreshClientRect();
        p.x += window->GetScreenClientRect().x;
        p.y += window->GetScreenClientRect().y;
    }
    // The window system keeps no finer move history: pens read at whole pixels like the mouse.
    SetEventPosition(out, p.x, p.y);
    // From here on, FillEventCommonFields uses this position instead of asking for the cursor.
    t.pointerKnown = true;
    t.pointerX = out.fx;
    t.pointerY = out.fy;
    // Pen buttons tracked from pointer messages are used only when a pen is current and WinTab is
    // not selected. In the other cases the key flags tell the buttons, and they are kept for later
    // events.
    if (GetCurrentDeviceKind() == kDeviceMouse || IsWinTabInputSelected()) {
        const std::uint16_t buttons = ButtonsOfKeyFlags(keyFlags);
        out.buttons = buttons;
        t.mouseButtons = buttons;
    } else {
        out.buttons = t.penButtons;
    }
    out.modifiers = 0;
    if (keyFlags & kMouseKeyShift)
        out.modifiers |= kModifierShift;
    if (keyFlags & kMouseKeyControl)
        out.modifiers |= kModifierControl;
    // A mouse message's key flags have no bit for Alt, so it is read from the keyboard.
    if (GetKeyState(kKeyMenu) & 0x8000)
        out.modifiers |= kModifierAlt;
    // The low bit of a key state is the toggle, here whether Caps Lock is on. The high bit would
    // only say that the key is being held.
    out.capsLock = (GetKeyState(kKeyCapital) & 1) ? 1 : 0;
    out.key = 0;
    out.spare1 = 0;
}

void MakeKeyCodeFromVirtualKey(std::uint32_t virtualKey, std::uint32_t keyFlags, GSEvent& out)
{
    std::uint32_t modifiers = GetEventModifiers(out);
    // Compared after the mapping to see whether the keypad bit came from this key or was already
    // set.
    const std::uint32_t before = modifiers;
    out.key = ShortcutKeyFromVirtualKey(virtualKey, modifiers);
    if ((modifiers & kModifierKeypad) && !(before & kModifierKeypad)) {
        out.modifiers |= kModifierKeypad;
        // Also kept outside the event, because MakeKeyEvent refreshes the event's modifiers
        // afterwards and a following character event needs the bit too.
        T().keypad = true;
    }
    // Set even when no key code was found. MakeKeyEvent clears the kind again in that case.
    out.kind = (keyFlags & kKeyFlagsReleased) ? KeyUp : KeyDown;
}

bool MakeKeyEvent(GSWindow* window, std::uint32_t virtualKey, std::uint32_t keyFlags,
                  std::uint32_t translateFlags, GSEvent& out)
{
    (void)window;
    TranslationState& t = T();
    // Read before anything is written to out: TranslateKeyMessage passes the current record itself
    // as out, so the old modifiers would be lost after the next few lines.
    const bool previousControl = (GetCurrentEventRecord().modifiers & kModifierControl) != 0;
    // Starts each key message afresh, so that a keypad key pressed earlier does not mark this key
    // or the character after it.
    t.keypad = false;
    out.kind = 0;
    out.key = 0;
    SetEventModifiers(out, GetModifierKeyState());
    // Backspace, Tab, Return and Escape also produce character messages. They become key events
    // here only when the caller says that no characters will follow, else one press would be
    // reported twice.
    const bool noCharacters = (translateFlags & kTranslateNoCharacters) != 0;
    const bool released = (keyFlags & kKeyFlagsReleased) != 0;
    // When set, the key code is looked up by MakeKeyCodeFromVirtualKey. Keys with a fixed code
    // fill out.key themselves and leave it false.
    bool map = false;
    switch (virtualKey) {
    case kKeyBack:
        if (noCharacters)
            out.key = kKeyCodeBackspace;
        break;
    case kKeyTab:
        if (noCharacters)
            out.key = kKeyCodeTab;
        break;
    case kKeyReturn:
        if (noCharacters)
            out.key = (keyFlags & kKeyFlagsExtended) ? kKeyCodeEnter : kKeyCodeReturn;
        break;
    case kKeyShift:
    case kKeyControl:
    case kKeyMenu:
        // A first press or a release, not an auto-repeat.
        if (((keyFlags & kKeyFlagsWasDown) != 0) == released)
            out.kind = ModifiersChanged;
        break;
    case kKeyEscape:
        if (noCharacters)
            out.key = kKeyCodeEscape;
        break;
    // From here to Delete the keys yield no character, so they are reported from the key message
    // whatever the flags say.
    case kKeyPrior:
        out.key = kKeyCodePageUp;
        break;
    case kKeyNext:
        out.key = kKeyCodePageDown;
        break;
    case kKeyEnd:
        out.key = kKeyCodeEnd;
        break;
    case kKeyHome:
        out.key = kKeyCodeHome;
        break;
    case kKeyLeft:
        out.key = kKeyCodeLeft;
        break;
    case kKeyUp:
        out.key = kKeyCodeUp;
        break;
    case kKeyRight:
        out.key = kKeyCodeRight;
        break;
    case kKeyDown:
        out.key = kKeyCodeDown;
        break;
    case kKeyInsert:
        out.key = kKeyCodeInsert;
        break;
    case kKeyDelete:
        out.key = kKeyCodeDelete;
        break;
    // Taken from the key message when Control was held in the record before this one, or when no
    // characters follow. Otherwise nothing is reported here and the character message is left to
    // do it.
    case 0xBD: // the main keyboard's minus key
        map = previousControl || noCharacters;
        break;
    default:
        if (virtualKey >= kKeyF1 && virtualKey <= kKeyF12) {
            map = true;
            break;
        }
        if ((virtualKey >= kKeyNumpad0 && virtualKey <= kKeyNumpad0 + 9) || virtualKey == kKeyMultiply ||
            virtualKey == kKeyAdd || virtualKey == kKeySubtract || virtualKey == kKeyDivide)
            t.keypad = true;
        // Ordinary keys report their release here, while their press is left to the character
        // message unless the caller asks for all keys. Pressing A without that flag makes no event
        // from this function.
        map = released || (translateFlags & kTranslateAllKeys) != 0;
        break;
    }
    if (map) {
        MakeKeyCodeFromVirtualKey(virtualKey, keyFlags, out);
        // A key without a code makes no event: a zero kind is what the test below turns into a
        // false answer.
        if (out.key == 0)
            out.kind = 0;
    } else if (out.key != 0) {
        out.kind = released ? KeyUp : KeyDown;
    }
    // On false, out has already been changed in its kind, key and modifiers, so a caller must not
    // use it as an event.
    if (out.kind == 0)
        return false;
    FillEventCommonFields(out);
    // Added after FillEventCommonFields, which sets the modifiers anew from the keyboard state and
    // knows nothing of the keypad.
    if (t.keypad)
        out.modifiers |= kModifierKeypad;
    out.keyCode = virtualKey;
    return true;
}

bool MakeCharacterEvent(GSWindow* window, std::int32_t character, std::uint32_t modifiers,
                        std::uint32_t flags, GSEvent& out)
{
    (void)window;
    out.kind = KeyDown | CharacterFlag;
    out.key = character;
    FillEventCommonFields(out);
    // Modifiers given by the caller replace those of the keyboard altogether, and the keypad mark
    // of the last key message is then not applied.
    if (flags & kCharacterGivenModifiers)
        SetEventModifiers(out, modifiers);
    else if (T().keypad)
        out.modifiers |= kModifierKeypad;
    return true;
}

std::int32_t MakeWheelEvent(GSEvent& out, Point screen, std::int32_t delta, std::uint32_t keyFlags,
                            bool horizontal)
{
    // A system setting of zero lines turns wheel scrolling off. The zero result tells the caller
    // that no event was made, and out is still untouched at that point.
    const std::int32_t lines = std::int32_t(GetWheelScrollLines());
    if (lines == 0)
        return 0;
    out.kind = ScrollWheel;
    out.clickCount = 0;
    // No window is passed because the point is already in screen pixels. This also updates the
    // remembered pointer position and mouse buttons.
    FillPointerEvent(out, nullptr, screen, keyFlags);
    // The horizontal wheel counts the opposite way round from deltaX, so its sign is turned.
    const float d = float(horizontal ? -delta : delta);
    // One wheel notch is 120 units. With 3 lines per notch and a scroll factor of 10, a notch
    // gives 120 * 3 * 10 / 1200 = 3; a device sending 40 units at a time gives 1 for each.
    const float amount = d * float(lines) * float(GetMouseScrollFactor()) / 1200.0f;
    const bool shift = (out.modifiers & kModifierShift) != 0;
    // Shift turns a vertical wheel into horizontal scrolling, except during a gesture, where the
    // direction already comes from the fingers.
    if (horizontal || (shift && !IsGestureActive())) {
        out.deltaX = amount;
        out.deltaY = 0;
    } else {
        out.deltaY = amount;
        out.deltaX = 0;
    }
    return lines;
}

bool MakeEventFromLoopMessage(const LoopMessage& message, GSEvent& out)
{
    // Built in a local event, so out stays as it was when the message turns out to make none.
    GSEvent e;
    SetEventPosition(e, message.x, message.y);
    e.time = message.time;
    e.window = WindowHandle(message.target);
    e.pressure = GetCurrentPressure();
    if (!IsInputKind(message.kind))
        return false;
    const bool keyMessage = message.kind == msg::KeyDown || message.kind == msg::SysKeyDown ||
                            message.kind == msg::KeyUp || message.kind == msg::SysKeyUp ||
                            message.kind == msg::Char;
    if (!keyMessage) {
        // The low word of a mouse message's parameter holds the key flags. For the wheel messages
        // the high word holds the turn, which is why only this half is read.
        const std::uint32_t keys = std::uint32_t(LowWord(message.wParam));
        if (keys & kMouseKeyShift)
            e.modifiers |= kModifierShift;
        if (keys & kMouseKeyControl)
            e.modifiers |= kModifierControl;
        e.buttons = ButtonsOfKeyFlags(keys);
    } else {
        e.modifiers = GetModifierKeyState();
        // Caps Lock is moved out of the modifiers into its own field, so that comparing modifiers
        // is not upset by the lock.
        e.capsLock = (e.modifiers & kModifierCapsLock) ? 1 : 0;
        e.modifiers &= ~kModifierCapsLock;
    }
    switch (message.kind) {
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        e.kind = kEventLeftPress;
        e.buttons |= kButtonLeft;
        // Counting changes the shared click series. Converting the same press twice, or both here
        // and in TranslateMouseDown, would count it as two presses.
        e.clickCount =
            CountPress(0, message.kind == msg::LButtonDblClk, Point{message.x, message.y}, e.modifiers);
        break;
    case msg::LButtonUp:
        e.kind = kEventLeftRelease;
        break;
    case msg::MouseMove:
        // The first match wins: with left and right both held, the move is a left drag. The extra
        // buttons drag as the middle one does.
        e.kind = (e.buttons & kButtonLeft)                                       ? kEventLeftDrag
                 : (e.buttons & kButtonRight)                                    ? kEventRightDrag
                 : (e.buttons & (kButtonMiddle | kButtonExtra1 | kButtonExtra2)) ? kEventMiddleDrag
                                                                                 : kEventMove;
        break;
    case msg::RButtonDown:
    case msg::RButtonDblClk:
        e.kind = kEventRightPress;
        e.buttons |= kButtonRight;
        e.clickCount =
            CountPress(1, message.kind == msg::RButtonDblClk, Point{message.x, message.y}, e.modifiers);
        break;
    case msg::RButtonUp:
        e.kind = kEventRightRelease;
        break;
    case msg::MButtonDown:
    case msg::MButtonDblClk:
    case msg::XButtonDown:
    case msg::XButtonDblClk:
        // The extra buttons are reported as middle presses. Double-click messages of these buttons
        // do not enter the click series and count 1.
        e.kind = kEventMiddlePress;
        e.clickCount = 1;
        break;
    case msg::MButtonUp:
    case msg::XButtonUp:
        e.kind = kEventMiddleRelease;
        break;
    case msg::MouseWheel:
    case msg::MouseHWheel: {
        // The amounts as the input translation makes them (Shift and the horizontal wheel included).
        GSEvent wheel;
        if (MakeWheelEvent(wheel, UnpackPoint(message.lParam), std::int16_t(HighWord(message.wParam)),
                           LowWord(message.wParam), message.kind == msg::MouseHWheel) == 0)
            return false;
        // Only the amounts are taken from the wheel event. Position, time, window and modifiers
        // stay those of the message.
        e.kind = ScrollWheel;
        e.deltaX = wheel.deltaX;
        e.deltaY = wheel.deltaY;
        break;
    }
    case msg::KeyDown:
    case msg::SysKeyDown:
    case msg::KeyUp:
    case msg::SysKeyUp: {
        const bool down = message.kind == msg::KeyDown || message.kind == msg::SysKeyDown;
        e.kind = down ? kEventKeyDown : KeyUp;
        e.keyCode = std::uint32_t(message.wParam);
        e.key = KeyCodeOf(e.keyCode, (std::uint64_t(message.lParam) & kKeyFlagExtended) != 0, e.modifiers);
        // The modifier keys carry both kinds at once: the key going down or up, and the change of
        // modifiers.
        if (e.keyCode == kKeyShift || e.keyCode == kKeyControl || e.keyCode == kKeyMenu)
            e.kind |= ModifiersChanged;
        break;
    }
    case msg::Char:
        e.kind = kEventKeyDown | CharacterFlag;
        e.key = std::int32_t(message.wParam);
        break;
    default:
        return false;
    }
    out = e;
    return true;
}
void MakeLeftDownEvent(GSEvent& out, GSWindow* window, Point client, std::uint32_t keyFlags)
{
    FillPointerEvent(out, window, client, keyFlags);
    out.kind = LeftMouseDown;
    out.clickCount = 1;
    // Sets the move filter to the press position, so that a move message at the same spot is not
    // taken for a drag.
    T().moveX = out.fx;
    T().moveY = out.fy;
}

// ---- mouse ---------------------------------------------------------------------------------------

std::int16_t TranslateMouseDown(GSWindow* window, GSWindow* dialogWindow, Point client, std::int32_t button,
                                std::int32_t clickCount, std::uint32_t keyFlags)
{
    if (TouchesTracked())
        return 1; // the recogniser reports the touch itself
    TranslationState& t = T();
    GSEvent& e = GetCurrentEventRecord();
    // Has to be read before the record is refilled, while it still holds the previous event. If
    // that was a press too, this press does not begin another capture.
    const bool raise = !(e.kind & kPressKinds);
    FillPointerEvent(e, window, client, keyFlags);
    e.kind = GetButtonDownKind(button);
    // The window system may send a move right after a press without any movement. With the filter
    // set here, TranslateMouseMove does not turn it into a drag.
    t.moveX = e.fx;
    t.moveY = e.fy;
    const std::int16_t count = CountPress(button, clickCount != 1, e.screen, GetEventModifiers(e));
    e.clickCount = count;
    t.lastPressClickCount = count;

    if (raise) {
        if (window) {
            // The capture begins before the event is dispatched, so a handler that tracks the drag
            // inside its own loop already has the mouse. It goes to the ruler or corner under the
            // pointer if there is one.
            BeginInputCapture(SubWindowAt(window, e.screen));
        } else {
            BeginInputCapture(nullptr);
            // Without a toolkit window, the dialog's native window is given the mouse, and only at
            // the outermost capture level, so that a nested press does not take it from its
            // holder.
            if (dialogWindow && dialogWindow->HasNativeWindow() && GetInputCaptureLevel() == 1)
                (void)SetCapture(dialogWindow->GetNativeHandle()); // the previous holder is not needed
        }
    }
    std::int16_t handled = 0;
    if (window)
        handled = DispatchEvent(window, e, 0);
    else
        handled = DeliverPointerEvent(nullptr, dialogWindow, e);
    // A press nobody took starts no drag, so the mouse is let go at once instead of at the
    // release.
    if (!handled)
        EndInputCapture();
    return handled;
}

std::int16_t TranslateMouseUp(GSWindow* window, GSWindow* dialogWindow, Point client, std::int32_t button,
                              std::uint32_t keyFlags)
{
    if (TouchesTracked())
        return 1;
    // Ends the capture before the release is delivered, so the handler is free to open a window or
    // a menu.
    EndInputCapture();
    return BuildRelease(window, dialogWindow, client, button, keyFlags);
}

std::int16_t TranslateMouseMove(GSWindow* window, GSWindow* dialogWindow, Point client,
                                std::uint32_t keyFlags)
{
    if (TouchesTracked())
        return 1;
    TranslationState& t = T();
    GSEvent& e = GetCurrentEventRecord();
    // Saved before FillPointerEvent overwrites the modifiers. The comparison below shows whether
    // one changed since the last event.
    const std::uint32_t remembered = GetEventModifiers(e);
    FillPointerEvent(e, window, client, keyFlags);
    e.kind = 0;
    e.clickCount = 0;
    GSWindow* target = window;
    // The window system also sends moves when the pointer has stayed in place, for instance after
    // a window opens under it. These leave the kind at 0 and end here unless a modifier changed.
    if (e.fx != t.moveX || e.fy != t.moveY) {
        // Several held buttons add their kinds together: left and right held give a record that is
        // both a left and a right drag.
        std::uint32_t kind = 0;
        if (e.buttons & kButtonLeft)
            kind |= LeftMouseDragged;
        if (e.buttons & kButtonRight)
            kind |= RightMouseDragged;
        if (e.buttons & (kButtonMiddle | kButtonExtra1 | kButtonExtra2))
            kind |= OtherMouseDragged;
        if (kind == 0) {
            // Only a free move is directed to the ruler or corner under the pointer. A drag stays
            // with the window it was sent to, even when it passes over one of those.
            kind = MouseMoved;
            if (window)
                target = SubWindowAt(window, e.screen);
        }
        e.kind = kind;
        t.moveX = e.fx;
        t.moveY = e.fy;
    }
    if (GetEventModifiers(e) != remembered)
        e.kind |= ModifiersChanged;
    // Neither the position nor a modifier has changed, so there is nothing to report.
    if (e.kind == 0)
        return 0;
    return DeliverPointerEvent(target, dialogWindow, e);
}

std::int16_t TranslateMouseMessageAtCursor(GSWindow* window, GSWindow* dialogWindow, std::uint32_t message)
{
    const Point cursor = GetCursorPosition();
    Point client = cursor;
    // The translators called below expect client pixels, so the cursor's screen position is turned
    // back here, relative to the window or else the dialog.
    if (GSWindow* base = window ? window : dialogWindow) {
        base->RefreshClientRect();
        client.x -= base->GetScreenClientRect().x;
        client.y -= base->GetScreenClientRect().y;
    }
    const std::uint32_t keyFlags = KeyFlagsNow();
    switch (message) {
    case msg::MouseMove:
    case msg::NcMouseMove:
        return TranslateMouseMove(window, dialogWindow, client, keyFlags);
    case msg::LButtonDown:
    case msg::NcLButtonDown:
        return TranslateMouseDown(window, dialogWindow, client, 0, 1, keyFlags);
    case msg::RButtonDown:
        return TranslateMouseDown(window, dialogWindow, client, 1, 1, keyFlags);
    case msg::MButtonDown:
        return TranslateMouseDown(window, dialogWindow, client, 2, 1, keyFlags);
    case msg::LButtonUp:
    case msg::NcLButtonUp:
    case msg::RButtonUp:
    case msg::MButtonUp: {
        // Tested here as well, because this path calls BuildRelease directly and does not pass
        // through TranslateMouseUp.
        if (TouchesTracked())
            return 1;
        EndInputCapture();
        const std::int32_t button = message == msg::RButtonUp ? 1 : message == msg::MButtonUp ? 2 : 0;
        // A right release first offers the context menu. If one was shown, the release is not
        // delivered as an event.
        if (button == 1 && window) {
            if (window->ShowContextMenuRouted(cursor))
                return 0;
        }
        return BuildRelease(window, dialogWindow, client, button, keyFlags);
    }
    default:
        return 0;
    }
}

std::int16_t TranslateWheelMessage(Point screen, std::int32_t delta, std::uint32_t keyFlags, bool horizontal)
{
    if (TouchesTracked())
        return 1;
    // The wheel goes to the window under the pointer, not to the one with the focus. If that
    // window does not scroll, its native ancestors are asked in turn.
    GSWindow* target = FindWindowAtPoint(screen);
    GSEvent& e = GetCurrentEventRecord();
    if (MakeWheelEvent(e, screen, delta, keyFlags, horizontal) == 0)
        return 0;
    return DispatchOutward(target, WindowFromPoint(screen), e, 0);
}

// ---- keys ----------------------------------------------------------------------------------------

std::int16_t TranslateKeyMessage(GSWindow* window, std::uint32_t virtualKey, std::uint32_t keyFlags,
                                 std::uint32_t translateFlags, std::uint32_t dispatchFlags)
{
    GSEvent& e = GetCurrentEventRecord();
    // MakeKeyEvent writes the new modifiers into the current record. The old ones are kept so that
    // they can be put back for the comparison in RefreshModifierAndHoverState.
    const std::uint32_t remembered = GetEventModifiers(e);
    if (!MakeKeyEvent(window, virtualKey, keyFlags, translateFlags, e))
        return 0;
    // An ordinary key goes to the window the caller names. A modifier key alone takes the path
    // below and is answered as not handled.
    if (e.kind != ModifiersChanged)
        return DispatchEvent(window, e, dispatchFlags);
    // A modifier key: the change goes to the window under the pointer, not to the focus.
    SetEventModifiers(e, remembered);
    // Finds the difference between the restored modifiers and the keyboard, then makes and sends
    // the event itself. Without the restoring it would see no change and send nothing.
    RefreshModifierAndHoverState();
    return 0;
}

std::int16_t TranslateCharacterMessage(GSWindow* window, std::int32_t character, std::uint32_t modifiers,
                                       std::uint32_t flags)
{
    // Characters arrive as Unicode here: the keyboard layout's code page plays no part.
    GSEvent& e = GetCurrentEventRecord();
    (void)MakeCharacterEvent(window, character, modifiers, flags, e);
    // The waiting state is switched on for this one dispatch so that the character is queued, then
    // put back to what it was, since an operation may really have been waiting.
    const bool wasWaiting = IsWaitingForInputEvent();
    if (flags & kCharacterQueueOnly)
        SetWaitingForInputEvent(true);
    const std::int16_t handled =
        DispatchEvent(window, e, flags & ~(kCharacterQueueOnly | kCharacterGivenModifiers));
    SetWaitingForInputEvent(wasWaiting);
    return handled;
}

void RefreshModifierAndHoverState()
{
    // Queued gesture events come first, as they are older than the change looked for here.
    FlushGestureWindow();
    GSEvent& current = GetCurrentEventRecord();
    // The new state is gathered in a copy, so the current record is still there to compare with
    // and stays unchanged if no modifier has changed.
    GSEvent copy = current;
    FillEventCommonFields(copy);
    const Point cursor = GetCursorPosition();
    if (GetEventModifiers(copy) != GetEventModifiers(current)) {
        copy.kind = ModifiersChanged;
        SetEventPosition(copy, cursor.x, cursor.y);
        current = copy;
        // While a modal window is open, a window outside it is not told of the change. The current
        // record is updated all the same, so the change is not found again at the next idle round.
        GSWindow* target = FindWindowAtPoint(cursor);
        if (target && !IsWindowInActiveApplication(target, kNoWindow))
            target = nullptr;
        if (target)
            (void)DispatchEvent(SubWindowAt(target, cursor), current, 0); // a notice: nobody needs to take it
    }
    // The pointer may leave a window without a move message reaching it. If the hover window is
    // alive but no longer under the cursor, a move is sent so that it can drop its highlight.
    GSWindow* hover = GetHoverWindow();
    if (hover && IsLiveWindow(hover) && hover->HitTest(cursor, 0) == 0) {
        current.kind = MouseMoved;
        SetEventPosition(current, cursor.x, cursor.y);
        (void)DispatchEvent(nullptr, current, 0); // the hover window receives its exit move
    }
}

void FlushGestureWindow()
{
    TranslationState& t = T();
    // Dispatching now would only queue again. The window stays remembered and a later call
    // delivers.
    if (IsWaitingForInputEvent())
        return;
    if (t.gestureWindow && HasQueuedInputEvents()) {
        GSEvent empty;
        // The window may have been closed since its events were queued. The queue is emptied even
        // so, with no window as the target.
        GSWindow* window = IsLiveWindow(t.gestureWindow) ? t.gestureWindow : nullptr;
        (void)DispatchEvent(window, empty, kDispatchGestureAtOnce); // delivers what is queued
    }
    t.gestureWindow = nullptr;
}

GSWindow* GetGestureWindow()
{
    return T().gestureWindow;
}

void AddInputIdleWork(CWinApp& app)
{
    // Modifiers can change, and windows move from under the pointer, without any message arriving.
    // Checking at idle time catches both.
    app.AddIdleHook(CWinApp::IdleStage::Input, [] { RefreshModifierAndHoverState(); });
}

// ---- pointers ------------------------------------------------------------------------------------

std::int16_t HandlePointerMessage(GSWindow* window, std::uint32_t message, std::uint64_t pointerParameter,
                                  std::int64_t positionParameter)
{
    TranslationState& t = T();
    // The low word of the pointer parameter is the pointer's number, which the queries below need.
    const std::uint32_t id = LowWord(pointerParameter);
    std::uint32_t type = 0;
    if (!GetPointerType(id, &type)) {
        // The window system forgets a pointer as it leaves: a pen that has gone leaves the mouse.
        if (message == msg::PointerLeave && GetCurrentDeviceKind() != kDeviceMouse) {
            SetCurrentDeviceKind(kDeviceMouse);
            T().penButtons = 0;
        }
        return 0;
    }
    std::int16_t device = kDeviceMouse;
    std::int16_t answer = 0;
    if (type == std::uint32_t(PointerKind::Pen)) {
        if (message == msg::PointerLeave) {
            SetCurrentDeviceKind(kDeviceMouse);
            return 0;
        }
        PointerPenRecord pen;
        // A pen whose record cannot be read is treated as gone: the mouse becomes the device
        // again, with full pressure and no tilt.
        if (!TakePenSample(id, &pen, &device)) {
            SetCurrentDeviceKind(kDeviceMouse);
            ResetPenState();
            return 0;
        }
        // The buttons before and after this message are compared below, and the event kinds follow
        // from the difference.
        const std::uint16_t before = t.penButtons;
        // When the capture is taken away, no button changes will follow. Clearing them all makes
        // the loop below report a release for each one that was held.
        if (message == msg::PointerCaptureChanged) {
            t.penButtons = 0;
        } else if (const std::uint32_t change = pen.pointer.buttonChange; change >= 1 && change <= 10) {
            // The changes are numbered in pairs, odd for down and even for up. Change 3 gives (3 -
            // 1) / 2 = 1 and sets bit 1; change 4 also gives 1 and clears it.
            const std::uint16_t bit = std::uint16_t(1u << ((change - 1) / 2));
            if (change & 1)
                t.penButtons |= bit;
            else
                t.penButtons &= std::uint16_t(~bit);
        }
        std::uint32_t kind = 0;
        bool pressed = false;
        // Each of the five buttons adds at most one kind. Pressing the second while the first is
        // held gives a press of one and a drag of the other in a single event.
        for (std::int32_t k = 0; k < 5; ++k) {
            const std::uint16_t bit = std::uint16_t(1u << k);
            const bool was = (before & bit) != 0, is = (t.penButtons & bit) != 0;
            if (!was && is) {
                kind |= GetButtonDownKind(k);
                pressed = true;
            } else if (was && !is) {
                kind |= GetButtonUpKind(k);
            } else if (was && is) {
                kind |= GetButtonDraggedKind(k);
            }
        }
        if (kind == 0)
            kind = MouseMoved;
        // The device kind is stored before the event is built, so that the dispatch reads it.
        if (device != GetCurrentDeviceKind())
            SetCurrentDeviceKind(device);
        GSEvent& e = GetCurrentEventRecord();
        const Point at = UnpackPoint(positionParameter);
        e.kind = kind;
        e.clickCount = pressed ? 1 : 0;
        const std::uint64_t time = GetMessageTime();
        // Each left press is compared only with the one before it, so a pen press counts 1 or 2
        // and never higher, unlike the mouse's series.
        if (kind & LeftMouseDown) {
            if (t.penPressed && IsInClickSeries(t.penPressTime, t.penPressPoint, time, at))
                e.clickCount = 2;
            t.penPressed = true;
            t.penPressTime = time;
            t.penPressPoint = at;
        }
        e.buttons = t.penButtons;
        SetEventPosition(e, at.x, at.y);
        // Done by hand because this path does not use FillPointerEvent. Key events that follow
        // then carry the pen's position.
        t.pointerKnown = true;
        t.pointerX = e.fx;
        t.pointerY = e.fy;
        SetEventModifiers(e, GetModifierKeyState());
        // A translated pen message is answered as handled, so that the window system does not
        // make mouse messages of it as well.
        answer = 1;
        // Only a plain right release offers the context menu. If another button is still held, the
        // kind holds more bits and the release is an ordinary event. A menu that was shown
        // replaces the event.
        if (window && !IsWaitingForInputEvent() && e.kind == RightMouseUp) {
            if (window->ShowContextMenuRouted(at))
                return 1;
            (void)DispatchEvent(window, e, 0);
        } else if (window && (e.kind & kPressKinds) && !IsInputCaptured()) {
            // Captured only when nobody holds the mouse yet. Unlike a mouse press, the capture
            // ends as soon as the dispatch returns, since the drag is tracked within it.
            BeginInputCapture(SubWindowAt(window, at));
            (void)DispatchEvent(window, e, 0); // a press handler tracks its whole drag inside
            EndInputCapture();
        } else {
            (void)DispatchEvent(window, e, 0);
        }
        return answer;
    }
    if (type == std::uint32_t(PointerKind::Touch) || type == std::uint32_t(PointerKind::Touchpad)) {
        PointerTouchRecord touch;
        (void)GetPointerTouchInfo(id, &touch); // read as the platform expects; nothing of it is used
    } else {
        PointerInfo info;
        (void)GetPointerInfo(id, &info); // likewise
    }
    // Touch and mouse have no pressure or tilt of their own, so the last pen values must not
    // linger. The answer stays 0, which leaves the message to the window system.
    ResetPenState();
    if (device != GetCurrentDeviceKind())
        SetCurrentDeviceKind(device);
    return answer;
}

bool TakePenSample(std::uint32_t pointerId, PointerPenRecord* out, std::int16_t* device)
{
    // Read into a local record, so out and device are written only when the query succeeds.
    PointerPenRecord pen;
    if (!GetPointerPenInfo(pointerId, &pen))
        return false;
    // A pen turned over and one with its eraser pressed both count as the eraser.
    if (device)
        *device = (pen.penFlags & (kPenFlagInverted | kPenFlagEraser)) ? kDeviceEraser : kDevicePen;
    // The mask tells which values the pen reports; without the pressure bit the previous pressure
    // stays. The platform's range ends at 1024, so a reading of 512 goes into the curve as 0.5.
    if (pen.penMask & kPenMaskPressure)
        (void)SetPressureFromCurve(float(pen.pressure) / 1024.0f);
    if ((pen.penMask & (kPenMaskTiltX | kPenMaskTiltY)) == (kPenMaskTiltX | kPenMaskTiltY)) {
        // Sines of the angles; y turned so that a pen leaning away from the user reads positive.
        const float toRadians = 3.14159265358979f / 180.0f;
        // Both angles must be reported, else the old tilt stays. A pen leaning 30 degrees in x
        // gives sin(30°) = 0.5, and an upright one gives 0.
        SetCurrentTilt(std::sin(float(pen.tiltX) * toRadians), std::sin(-float(pen.tiltY) * toRadians));
    }
    if (out)
        *out = pen;
    return true;
}

// ---- gestures ------------------------------------------------------------------------------------

std::int16_t TranslateGestureMessage(GSWindow* window, std::uint64_t parameter, std::uint64_t handle,
                                     const GestureInfoRecord* info)
{
    (void)parameter;
    TranslationState& t = T();
    // The caller may pass the gesture record itself. Only without one is it fetched through the
    // handle, and a failed query leaves the current event untouched.
    GestureInfoRecord record;
    if (info)
        record = *info;
    else if (!GetGestureInfo(handle, &record))
        return 0;
    GSEvent& e = GetCurrentEventRecord();
    e.kind = 0;
    GSWindow* target = window;
    const Point at = record.location;
    switch (record.id) {
    case 1: // begin
        e.kind = Gesture;
        e.deviceOrPhase = kGestureBegin;
        FillEventCommonFields(e);
        // Clears what the last gesture left behind, so that the first zoom, rotate or pan message
        // becomes a starting point again.
        t.firstDistance = t.lastDistance = kUnset;
        t.firstAngle = t.lastAngle = kUnset;
        t.gestureCount = 0;
        t.decided = 0;
        t.lastPan = Point{};
        break;
    case 2: // end
        e.kind = Gesture;
        e.deviceOrPhase = kGestureEnd;
        FillEventCommonFields(e);
        t.firstDistance = t.lastDistance = kUnset;
        t.firstAngle = t.lastAngle = kUnset;
        break;
    case 3: { // zoom: the argument is the distance between the fingers
        const float d = float(record.arguments);
        // Counted even when the message yields no event, as the first one does.
        ++t.gestureCount;
        if (t.firstDistance > 0 && t.lastDistance > 0 && d > 0) {
            e.kind = Gesture;
            e.deviceOrPhase = kGestureZoom;
            FillEventCommonFields(e);
            // The change relative to the previous message, not to the start: fingers going from
            // 100 to 110 apart give 0.1, and back to 99 give -0.1.
            e.deltaX = d / t.lastDistance - 1;
            e.deltaY = 0;
            t.lastDistance = d;
        } else if (d > 0) {
            // Fingers that touch give no distance to measure from: the first real one is the start.
            t.firstDistance = t.lastDistance = d;
        }
        break;
    }
    case 4: { // pan
        // The pan goes to the nearest window, from this one outwards, that asks to be scrolled by
        // pans. Without such a window the message is not handled.
        target = nullptr;
        GSWindowAncestorIterator it(window);
        while (GSWindow* w = it.Next()) {
            if (w->GetWindowStateFlags() & kWindowScrollsByPanGesture) {
                target = w;
                break;
            }
        }
        if (!target)
            return 0;
        if (t.lastPan.x != 0 || t.lastPan.y != 0) {
            e.kind = ScrollWheel;
            FillEventCommonFields(e);
            // Measured from the previous pan message and given in lines: moving from y 300 to 340
            // in a window with a line step of 20 gives 2.
            e.deltaY = float(at.y - t.lastPan.y) / LineStep(target->GetLineStepY());
            e.deltaX = float(at.x - t.lastPan.x) / LineStep(target->GetLineStepX());
        }
        t.lastPan = at;
        break;
    }
    case 5: { // rotate
        // The argument covers -2π to 2π in the range 0 to 65535, so a value near the middle,
        // 32768, means almost no rotation.
        float a = float(double(record.arguments) / 65535.0 * 4 * M_PI - 2 * M_PI);
        ++t.gestureCount;
        if (t.firstAngle != kUnset) {
            // Later messages give the rotation since the start. Adding the first angle makes them
            // comparable with lastAngle, which begins at that same angle.
            a += t.firstAngle;
            e.kind = Gesture;
            e.deviceOrPhase = kGestureRotate;
            FillEventCommonFields(e);
            // The step since the last message, in degrees: a change of π / 60 gives 3.
            e.deltaX = float((a - t.lastAngle) * 180.0 / M_PI);
            e.deltaY = 0;
            t.lastAngle = a;
        } else {
            t.firstAngle = t.lastAngle = a;
        }
        break;
    }
    default:
        return 0;
    }
    if (e.kind == 0)
        return 0;
    if ((e.kind & Gesture) && e.deviceOrPhase > 1) {
        // From the fifth zoom or rotate message on, the stronger of the two movements decides the
        // gesture (decided once).
        if (t.gestureCount >= 5 && t.decided == 0) {
            // Compares the relative change in distance with the turn as a share of half a circle.
            // Distances 100 to 130 give 0.3 and a turn of 45 degrees gives 0.25, so this is a
            // zoom. Without a measured distance it is a rotation, without an angle a zoom.
            const bool zoom =
                t.firstDistance > 0 &&
                (t.firstAngle == kUnset || std::fabs(t.lastDistance / t.firstDistance - 1) >
                                               std::fabs(t.lastAngle - t.firstAngle) / float(M_PI));
            t.decided = zoom ? kGestureZoom : kGestureRotate;
        }
        // While undecided, the stored phase is 0 and zoom and rotate events stop here. After the
        // decision the weaker movement is held back, so a zoom does not also turn the content.
        if (e.deviceOrPhase != t.decided) {
            e.kind = 0;
            return 0;
        }
    }
    return DispatchOutward(target, kNoWindow, e, 0);
}

std::int16_t TranslateFlick(GSWindow* window, std::uint32_t flickFlags, std::uint32_t pointWord)
{
    static const float kDirections[8][2] = {{1, 0},  {1, -1}, {0, -1}, {-1, -1},
                                            {-1, 0}, {-1, 1}, {0, 1},  {1, 1}};
    GSEvent& e = GetCurrentEventRecord();
    // Starts from an empty event, so that nothing of the previous one is left in the fields not
    // set here.
    e = GSEvent{};
    // Bits 5 to 7 hold the direction, counted in eighths of a turn from the right through up.
    // Flags of 0x40 give 2, the entry (0, -1), which is up because y grows downwards.
    const std::uint32_t direction = (flickFlags >> 5) & 7;
    e.deltaX = kDirections[direction][0];
    e.deltaY = kDirections[direction][1];
    e.deviceOrPhase = kGestureFlick;
    e.kind = Gesture;
    e.modifiers = ModifiersFromFlickFlags(flickFlags);
    e.capsLock = 0;
    // The halves are signed: a monitor left of or above the main one has negative coordinates. The
    // word 0xFFF60014 is x 20 and y -10.
    SetEventPosition(e, std::int16_t(pointWord & 0xFFFF), std::int16_t(pointWord >> 16));
    return DispatchEvent(window, e, kDispatchGestureAtOnce);
}

std::int16_t TranslateNavigateButton(GSWindow* window, std::uint32_t flagWord)
{
    GSEvent& e = GetCurrentEventRecord();
    if (flagWord & kMouseKeyExtra1)
        e.deltaX = 1;
    else if (flagWord & kMouseKeyExtra2)
        e.deltaX = -1;
    else if (HighWord(flagWord) == 1)
        e.deltaX = 1;
    else if (HighWord(flagWord) == 2)
        e.deltaX = -1;
    e.kind = Gesture;
    e.deviceOrPhase = kGestureNavigate;
    return DispatchEvent(window, e, 0);
}

namespace {

// An event of the recogniser: with kPostToGestureWindow it is only queued, for the gesture window.
std::int16_t DispatchRecognised(GSWindow* window, std::uint32_t flags, GSEvent& e,
                                std::uint32_t dispatchFlags)
{
    // Put back after the dispatch, so that posting one event does not leave the program in the
    // waiting state.
    const bool wasWaiting = IsWaitingForInputEvent();
    if (flags & kPostToGestureWindow) {
        // Remembered so that FlushGestureWindow, run at idle time, knows where to deliver what is
        // queued here.
        T().gestureWindow = window;
        SetWaitingForInputEvent(true);
    }
    const std::int16_t handled = DispatchEvent(window, e, dispatchFlags);
    SetWaitingForInputEvent(wasWaiting);
    return handled;
}

} // namespace

std::int16_t PostGestureEvent(GSWindow* window, std::uint32_t flags, std::int16_t phase,
                              GSTPoint<float> point, std::uint16_t buttons, float deltaX, float deltaY,
                              std::int16_t count)
{
    GSEvent& e = GetCurrentEventRecord();
    e.kind = Gesture;
    // Runs before the buttons and the position are set, since it fills both with the pointer's
    // last known values and would overwrite the finger's.
    FillEventCommonFields(e);
    e.buttons = buttons;
    e.deviceOrPhase = phase;
    if (phase == kGestureTap || phase == kGestureCounted)
        e.clickCount = count;
    SetEventPositionF(e, point.x, point.y);
    e.deltaX = deltaX;
    e.deltaY = deltaY;
    // Gesture events carry the flag for immediate delivery, whereas PostPointerEvent dispatches
    // its button, drag and scroll events without it.
    return DispatchRecognised(window, flags, e, kDispatchGestureAtOnce);
}

std::int16_t PostPointerEvent(GSWindow* window, std::uint32_t flags, std::uint32_t kind,
                              std::uint16_t buttons, GSTPoint<float> point, std::int16_t clickCount,
                              float deltaX, float deltaY)
{
    GSEvent& e = GetCurrentEventRecord();
    e.kind = kind;
    // As in PostGestureEvent, the common fields come first and the caller's buttons and position
    // then replace theirs.
    FillEventCommonFields(e);
    e.buttons = buttons;
    e.clickCount = clickCount;
    SetEventPositionF(e, point.x, point.y);
    e.deltaX = deltaX;
    e.deltaY = deltaY;
    e.spare2 = 0;
    e.spare3 = 0;
    e.sourceFlags = 0;
    return DispatchRecognised(window, flags, e, 0);
}

// ---- pen state -----------------------------------------------------------------------------------

const GSCurve& GetPressureCurve()
{
    TranslationState& t = T();
    // No points and not a table means that the curve has not been read yet. Once it holds a curve,
    // later calls return it without looking at the setting.
    if (t.curve.CountPoints() == 0 && t.curve.GetType() != GSCurve::CurveTable) {
        GSCurve read(false);
        if (read.FromText(gsPressureCurve.Get(), nullptr) != 0)
            read = GSCurve(); // the straight curve: pressure unchanged
        t.curve = read;
    }
    return t.curve;
}

void SetPressureCurve(const GSCurve& curve)
{
    TranslationState& t = T();
    (void)GetPressureCurve();
    // An unchanged curve writes nothing to the settings and keeps the built table. The stored
    // curve is loaded just before, so the comparison is with the real one.
    if (curve.IsEqual(t.curve))
        return;
    GSString text;
    curve.ToText(text);
    gsPressureCurve.Set(text);
    t.curve = curve;
    // The next pressure sample builds the table again. Without this, pens would go on using the
    // old curve.
    t.tableBuilt = false;
}

float SetPressureFromCurve(float raw)
{
    TranslationState& t = T();
    if (!t.tableBuilt)
        BuildTable();
    float value;
    if (!(raw > 0)) // also a raw value that is not a number
        value = t.table[0];
    else if (raw >= 1)
        value = t.table[255];
    else {
        // The table position of the pressure: 0.5 gives 127.5, so the result lies halfway between
        // entries 127 and 128.
        const float scaled = 255.0f * raw;
        // The limit of 254 keeps entry i + 1 inside the table, should the product round up to 255.
        const std::int32_t i = std::min(std::int32_t(std::floor(scaled)), 254);
        const float f = std::min(scaled - float(i), 1.0f);
        value = t.table[i] + f * (t.table[i + 1] - t.table[i]);
    }
    float tiltX = 0, tiltY = 0;
    // Pressure and tilt are stored together, so the present tilt is read and handed back
    // unchanged.
    GetCurrentPenTilt(tiltX, tiltY);
    SetCurrentPenState(value, tiltX, tiltY);
    return value;
}

void ResetPenState()
{
    (void)SetPressureFromCurve(1.0f);
    // With the pressure set just before from a raw value of 1, the state is that of an upright pen
    // pressed fully, which also serves the devices without a pen.
    SetCurrentTilt(0, 0);
}

void SetCurrentTilt(float tiltX, float tiltY)
{
    float x = 0, y = 0;
    GetCurrentPenTilt(x, y);
    // Stores only a real change, and passes the current pressure on so that setting the tilt does
    // not disturb it.
    if (x != tiltX || y != tiltY)
        SetCurrentPenState(GetCurrentPressure(), tiltX, tiltY);
}

void GetCurrentTilt(float& tiltX, float& tiltY)
{
    GetCurrentPenTilt(tiltX, tiltY);
}

void ApplyTabletSample(const GSEvent::Tablet& sample)
{
    (void)SetPressureFromCurve(sample.pressure);
    // The tilt is taken as the sample has it, while the pressure goes through the user's curve
    // like that of a pointer pen.
    SetCurrentTilt(sample.tiltX, sample.tiltY);
}

// ---- helpers -------------------------------------------------------------------------------------

bool IsTextCharacter(std::int32_t character)
{
    // Tab, line feed, carriage return and Escape are commands to a text field rather than text.
    // Other values pass.
    return character != 9 && character != 10 && character != 13 && character != 27;
}

bool IsWindowInActiveApplication(GSWindow* window, WindowHandle nativeWindow)
{
    if (!window && nativeWindow == kNoWindow)
        return false;
    // Without a modal state, each window counts as active. During one, a window with the user flag
    // set still does, wherever it lies.
    if (!ApplicationModal() || (window && window->GetUserFlag()))
        return true;
    // A native window given by the caller takes precedence; otherwise the toolkit window's own is
    // used. If neither exists, the test below answers false.
    WindowHandle native = nativeWindow;
    if (native == kNoWindow && window && window->HasNativeWindow())
        native = window->GetNativeHandle();
    return InsideModalWindow(native);
}

bool IsWinTabInputSelected()
{
    // Read once and kept for the life of the process, so a changed setting takes effect only after
    // a restart, and ResetInputTranslation does not reread it.
    static const bool selected = gsWinTab.Get() != 0;
    return selected;
}

void ResetInputTranslation()
{
    // Also forgets the pressure curve and its table, so the next use reads the curve from the
    // setting again. The pressure and tilt in force are not part of this state and stay.
    T() = TranslationState();
}
