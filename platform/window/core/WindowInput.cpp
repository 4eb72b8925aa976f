// Input routing: hit testing, capture, click activation, double clicks, the keyboard state, keys
// and characters, wheel, pen and touch pointers, the input method, cursors; and the default
// handling of every message.

#include "platform/window/core/WindowSystem_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace windowing {

// Turns mouse, key, text, composition and pointer input into window messages, and supplies the
// default answers to messages. The injecting functions update the shared State first, such as the
// cursor position, the key table and the known pointers, then choose a target by capture, hit test
// or focus. Most input is posted to the loop, while questions whose answer is needed at once, such
// as hit tests and activation, are sent directly. A sent message can run code that destroys
// windows, which is why handles are looked up again after such calls. Default handling can feed
// back into injection: unhandled pointer messages become mouse input.
WindowHandle ActivateByClick(WindowHandle window);

void ResetInputState()
{
    State& state = GetState();
    std::fill(std::begin(state.keys), std::end(state.keys), std::uint8_t(0));
    state.lastClick = DoubleClickState{};
    // Written straight into the state; unlike SetCursor, this does not tell the backend.
    state.currentCursor = GetSystemCursor(SystemCursor::Arrow);
}

// Drops the references that the input state holds to a window that is going away. The window
// itself gets no message about the lost capture or focus; just the backend hears of the capture.
void WindowGoing(WindowHandle window)
{
    State& state = GetState();
    if (state.capture == window) {
        state.capture = kNoWindow;
        if (state.backend)
            state.backend->CaptureChanged(false);
    }
    if (state.focus == window)
        state.focus = kNoWindow;
    if (state.active == window)
        state.active = kNoWindow;
    if (state.hover == window)
        state.hover = kNoWindow;
    // Disarming is enough, because a double click needs an armed first press and the next press
    // overwrites the other fields.
    if (state.lastClick.window == window)
        state.lastClick.armed = false;
}

namespace {

// Bit 0x80 of a key table entry means held down. The flags therefore reflect the table at the time
// of the call, so callers update it first.
std::uint32_t MouseKeys()
{
    const State& state = GetState();
    std::uint32_t keys = 0;
    if (state.keys[kKeyLeftButton] & 0x80)
        keys |= kMouseKeyLeft;
    if (state.keys[kKeyRightButton] & 0x80)
        keys |= kMouseKeyRight;
    if (state.keys[kKeyMiddleButton] & 0x80)
        keys |= kMouseKeyMiddle;
    if (state.keys[kKeyExtraButton1] & 0x80)
        keys |= kMouseKeyExtra1;
    if (state.keys[kKeyExtraButton2] & 0x80)
        keys |= kMouseKeyExtra2;
    if (state.keys[kKeyShift] & 0x80)
        keys |= kMouseKeyShift;
    if (state.keys[kKeyControl] & 0x80)
        keys |= kMouseKeyControl;
    return keys;
}

bool Post(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
          std::uint64_t extra = 0, bool coalesce = false)
{
    State& state = GetState();
    if (!Find(window))
        return false;
    // The message carries the cursor position of this moment, so the injecting functions store a
    // new position before they post.
    LoopMessage posted;
    posted.kind = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.target = window;
    posted.time = state.loop->Now();
    posted.x = state.cursor.x;
    posted.y = state.cursor.y;
    posted.extra = extra;
    return coalesce ? state.loop->PostCoalesced(posted) : state.loop->Post(posted);
}

// The deepest child at a point in the window's client coordinates that takes the point.
WindowHandle DeepestAt(WindowRecord* record, Point client)
{
    // The list runs from front to back, so the first child that takes the point wins.
    for (WindowHandle child : record->children) {
        WindowRecord* c = Find(child);
        if (!c || !(c->style & kStyleVisible) || c->IsTransparent() || !c->frame.Contains(client))
            continue;
        // A disabled child still covers what lies behind it: the parent gets the point, not the
        // next sibling.
        if (c->style & kStyleDisabled)
            return record->handle;
        // Frames are in the parent's client coordinates. A point at x = 50 in a child with frame
        // left 20 and left inset 2 becomes 28. A point on the child's own border can come out
        // negative, such as 21 - 20 - 2 = -1.
        Point inner{client.x - c->frame.left - c->insets.left, client.y - c->frame.top - c->insets.top};
        return DeepestAt(c, inner);
    }
    return record->handle;
}

// The window and hit code for a screen point: windows that answer kHitTransparent pass the point
// on to their siblings below, then to their parent.
std::pair<WindowHandle, std::int32_t> HitTest(Point screen)
{
    State& state = GetState();
    // Walks a copy, because the hit-test messages sent below may create, destroy or reorder
    // top-level windows.
    for (WindowHandle top : std::vector<WindowHandle>(state.topLevels)) {
        WindowRecord* record = Find(top);
        if (!record || !IsVisibleChain(record) || !record->frame.Contains(screen) || record->IsTransparent())
            continue;
        if (record->style & kStyleDisabled)
            return {kNoWindow, kHitNowhere}; // a disabled window (the owner of a modal one) takes nothing
        Point client{screen.x - record->frame.left - record->insets.left,
                     screen.y - record->frame.top - record->insets.top};
        WindowHandle candidate = DeepestAt(record, client);
        // Ask the candidates from the deepest outwards.
        std::vector<WindowHandle> skipped;
        while (candidate != kNoWindow) {
            std::int32_t hit =
                std::int32_t(SendWindowMessage(candidate, msg::NcHitTest, 0, PackPoint(screen.x, screen.y)));
            if (hit != kHitTransparent)
                return {candidate, hit};
            // Looked up after the send, since the window procedure may have destroyed the
            // candidate.
            WindowRecord* c = Find(candidate);
            if (!c || !c->IsChild())
                break;
            // Try the siblings below it, then the parent.
            WindowRecord* parent = Find(c->parent);
            if (!parent)
                break;
            // The parent is the next one to ask unless a sibling further down the list takes the
            // point.
            WindowHandle next = parent->handle;
            auto it = std::find(parent->children.begin(), parent->children.end(), candidate);
            Point inParent = ScreenToClient(parent->handle, screen);
            for (++it; it != parent->children.end(); ++it) {
                WindowRecord* s = Find(*it);
                if (s && (s->style & kStyleVisible) && !s->IsTransparent() && !(s->style & kStyleDisabled) &&
                    s->frame.Contains(inParent)) {
                    // The sibling is searched down to its own deepest child, so a transparent
                    // answer there starts the same climb again from that level.
                    next = DeepestAt(s, Point{inParent.x - s->frame.left - s->insets.left,
                                              inParent.y - s->frame.top - s->insets.top});
                    break;
                }
            }
            candidate = next;
        }
        // The first enabled top-level window that contains the point settles the search; windows
        // behind it are not asked even when all its candidates were transparent.
        return {kNoWindow, kHitNowhere};
    }
    return {kNoWindow, kHitNowhere};
}

std::uint32_t ButtonKey(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return kKeyLeftButton;
    case MouseButton::Right:
        return kKeyRightButton;
    case MouseButton::Middle:
        return kKeyMiddleButton;
    case MouseButton::Extra1:
        return kKeyExtraButton1;
    case MouseButton::Extra2:
        return kKeyExtraButton2;
    }
    return kKeyLeftButton;
}

// Adding which relies on the down, up and double-click codes of a button being consecutive.
std::uint32_t ButtonMessage(MouseButton button, int which) // 0 down, 1 up, 2 double click
{
    switch (button) {
    case MouseButton::Left:
        return msg::LButtonDown + which;
    case MouseButton::Right:
        return msg::RButtonDown + which;
    case MouseButton::Middle:
        return msg::MButtonDown + which;
    case MouseButton::Extra1:
    case MouseButton::Extra2:
        return msg::XButtonDown + which;
    }
    return msg::LButtonDown;
}

std::uint32_t NonClientButtonMessage(MouseButton button, int which)
{
    switch (button) {
    case MouseButton::Left:
        return msg::NcLButtonDown + which;
    case MouseButton::Right:
        return msg::NcRButtonDown + which;
    case MouseButton::Middle:
        return msg::NcMButtonDown + which;
    default:
        // Zero stands for no such message, and PostMouse then posts nothing for an extra button
        // outside the client area.
        return 0;
    }
}

void SetCursorFor(WindowHandle window, std::int32_t hit, std::uint32_t message)
{
    if (window == kNoWindow)
        return;
    // The low word holds the hit code and the high word the mouse message. The 16-bit cast keeps a
    // negative code out of the high word: -1 becomes 0xFFFF, which the default handler reads back
    // as -1.
    SendWindowMessage(window, msg::SetCursor, window,
                      std::int64_t(std::uint32_t(std::uint16_t(hit)) | (message << 16)));
}

// Where a mouse message goes: the capture window (client coordinates, even outside), else the
// window under the pointer with its hit code.
std::pair<WindowHandle, std::int32_t> MouseTarget(Point screen)
{
    State& state = GetState();
    // A capture handle whose window no longer exists fails Find, and the pointer goes through the
    // normal hit test.
    if (state.capture != kNoWindow && Find(state.capture))
        return {state.capture, kHitClient};
    return HitTest(screen);
}

void PostMouse(WindowHandle target, std::int32_t hit, std::uint32_t clientMessage,
               std::uint32_t nonClientMessage, std::uint64_t extraKeys, Point screen, bool coalesce)
{
    // The two forms differ in content: client messages carry held keys and client coordinates,
    // non-client ones the hit code and screen coordinates. Capture forces the client form, so
    // coordinates may then be negative or beyond the client size.
    if (hit == kHitClient || GetState().capture == target) {
        Point client = ScreenToClient(target, screen);
        (void)Post(target, clientMessage, MouseKeys() | extraKeys, PackPoint(client.x, client.y), 0,
                   coalesce);
    } else if (nonClientMessage != 0) {
        (void)Post(target, nonClientMessage, std::uint64_t(std::uint32_t(hit)), PackPoint(screen.x, screen.y),
                   0, coalesce);
    }
}

std::uint32_t KeyLParam(std::uint32_t scanCode, bool extended, bool wasDown, bool released)
{
    // The low word is a repeat count of 1 and the scan code sits in bits 16 to 23: scan code 0x1E
    // gives 0x001E0001 before the flags are added.
    std::uint32_t value = 1 | ((scanCode & 0xFF) << 16);
    if (extended)
        value |= kKeyFlagExtended;
    if (GetState().keys[kKeyMenu] & 0x80)
        value |= kKeyFlagAltDown;
    if (wasDown)
        value |= kKeyFlagWasDown;
    if (released)
        value |= kKeyFlagReleased;
    return value;
}

// Keys go to the focus window, or to the active window when the focus is unset or stale. The
// result is kNoWindow when neither exists, and callers have to expect that.
WindowHandle KeyTarget()
{
    State& state = GetState();
    if (Find(state.focus))
        return state.focus;
    return Find(state.active) ? state.active : kNoWindow;
}

} // namespace

} // namespace windowing

using namespace windowing;

// ---- queries ----------------------------------------------------------------------------------------

WindowHandle WindowFromPoint(Point screen)
{
    return HitTest(screen).first;
}

WindowHandle ChildWindowFromPoint(WindowHandle parent, Point client, std::uint32_t skip)
{
    WindowRecord* record = Find(parent);
    if (!record)
        return kNoWindow;
    // Outside the parent's client area there is no answer at all, while a point inside it that no
    // child accepts yields the parent.
    if (!GetClientRect(parent).Contains(client))
        return kNoWindow;
    // Looks one level deep and sends no messages, unlike WindowFromPoint. Hidden, disabled and
    // transparent children count as hits unless the matching skip flag is given.
    for (WindowHandle child : record->children) {
        WindowRecord* c = Find(child);
        if (!c || !c->frame.Contains(client))
            continue;
        if ((skip & kSkipInvisible) && !(c->style & kStyleVisible))
            continue;
        if ((skip & kSkipDisabled) && (c->style & kStyleDisabled))
            continue;
        if ((skip & kSkipTransparent) && c->IsTransparent())
            continue;
        return child;
    }
    return parent;
}

Point GetCursorPosition()
{
    return GetState().cursor;
}

void SetCursorPosition(Point screen)
{
    State& state = GetState();
    if (state.backend)
        state.backend->WarpPointer(screen);
    // Runs the move at once, so position, hover and messages follow even when there is no backend.
    InjectMouseMove(screen);
}

std::uint16_t GetKeyState(std::uint32_t virtualKey)
{
    std::uint8_t value = GetState().keys[virtualKey & 0xFF];
    // Bit 0x80 moves up to 0x8000 and the toggle bit stays at 1: an entry of 0x81 gives 0x8001.
    return std::uint16_t(((value & 0x80) ? 0x8000 : 0) | (value & 1));
}

CursorHandle SetCursor(CursorHandle cursor)
{
    State& state = GetState();
    CursorHandle previous = state.currentCursor;
    // An unchanged cursor does not reach the backend, which matters because this can run on each
    // mouse move. A null cursor is stored as null, though the backend is shown the arrow.
    if (cursor != previous) {
        state.currentCursor = cursor;
        if (state.backend)
            state.backend->ShowCursor(cursor ? cursor : GetSystemCursor(SystemCursor::Arrow));
    }
    return previous;
}

CursorHandle GetCursor()
{
    return GetState().currentCursor;
}

bool GetPointerInfo(std::uint32_t pointerId, PointerInfo& out)
{
    const State& state = GetState();
    auto it = state.pointers.find(pointerId);
    if (it == state.pointers.end())
        return false;
    out = it->second;
    return true;
}

std::u16string GetCompositionString(WindowHandle window, std::uint32_t which)
{
    WindowRecord* record = Find(window);
    if (!record)
        return std::u16string();
    // Any value other than kCompositionResult returns the text still being composed.
    return which == kCompositionResult ? record->compositionResult : record->composition;
}

void SetTextInput(WindowHandle window, bool on, const Rect& caret)
{
    State& state = GetState();
    if (!state.backend || (window && !Find(window)))
        return;
    // The caret is in the window's client coordinates and is shifted to the screen for the
    // backend. Without a window it is taken as a screen rectangle already.
    Point origin = window ? ClientToScreen(window, Point{0, 0}) : Point{0, 0};
    state.backend->TextInput(on, caret.Offset(origin.x, origin.y));
}

// ---- injected input --------------------------------------------------------------------------------------

void InjectMouseMove(Point screen)
{
    State& state = GetState();
    if (!state.loop)
        return;
    state.cursor = screen;
    auto [target, hit] = MouseTarget(screen);
    if (target == kNoWindow) {
        SetCursor(GetSystemCursor(SystemCursor::Arrow));
        return;
    }
    // The window that the pointer left is told before hover moves on. Post ignores the message if
    // that window no longer exists.
    if (state.hover != kNoWindow && state.hover != target) {
        (void)Post(state.hover, msg::MouseLeave, 0, 0);
    }
    state.hover = target;
    // During a capture no cursor message is sent, so the capturing window keeps the cursor it
    // chose.
    if (state.capture == kNoWindow)
        SetCursorFor(target, hit, msg::MouseMove);
    // Moves are posted as coalescing, unlike presses and releases, each of which is posted as a
    // message of its own.
    PostMouse(target, hit, msg::MouseMove, msg::NcMouseMove, 0, screen, true);
}

void InjectMouseButton(MouseButton button, bool down, Point screen)
{
    State& state = GetState();
    if (!state.loop)
        return;
    state.cursor = screen;
    std::uint32_t key = ButtonKey(button);
    // The table changes before MouseKeys() reads it, so a press message shows its own button as
    // held and a release message does not. It also changes when no window is hit, so a release
    // over nothing does not leave the button held.
    if (down)
        state.keys[key] |= 0x80;
    else
        state.keys[key] &= std::uint8_t(~0x80);
    // Both extra buttons share one message; 1 or 2 in the high word tells them apart.
    std::uint64_t extra = button == MouseButton::Extra1   ? (1u << 16)
                          : button == MouseButton::Extra2 ? (2u << 16)
                                                          : 0;

    auto [target, hit] = MouseTarget(screen);
    if (target == kNoWindow)
        return;
    // A release skips activation, the cursor message and the double-click record, which belong to
    // presses.
    if (!down) {
        PostMouse(target, hit, ButtonMessage(button, 1), NonClientButtonMessage(button, 1), extra, screen,
                  false);
        return;
    }

    // Every press outside a capture asks the window how it wants to be activated (frames use it to
    // activate the child frame or view that was clicked); the top-level window becomes active when
    // it is not yet. The answer may eat the click.
    std::uint32_t downMessage = ButtonMessage(button, 0);
    WindowRecord* top = FindTopLevel(target);
    if (top && state.capture == kNoWindow && !(top->exStyle & kExStyleNoActivate)) {
        std::intptr_t answer =
            SendWindowMessage(target, msg::MouseActivate, top->handle,
                              std::int64_t(std::uint32_t(std::uint16_t(hit)) | (downMessage << 16)));
        if (answer == kMouseActivate || answer == kMouseActivateAndEat) {
            if (Find(top->handle) && top->handle != state.active)
                ActivateByClick(top->handle);
        }
        // An eaten press posts nothing and leaves lastClick alone, so it cannot become the first
        // half of a double click.
        if (answer == kMouseActivateAndEat || answer == kMouseNoActivateAndEat)
            return;
        if (!Find(target))
            return;
    }
    SetCursorFor(target, hit, downMessage);

    // Double clicks: the second press of the same button on the same window of a class that asks
    // for them, in the click series of the first press.
    bool doubleClick = false;
    // Fetched again, because the activation and cursor messages may have destroyed the target.
    WindowRecord* record = Find(target);
    const bool client = hit == kHitClient || state.capture == target;
    // Outside the client area double clicks need no class style; inside it the window class has to
    // ask for them.
    const bool wantsDouble =
        record && (!client || (record->windowClass && (record->windowClass->style & kClassDoubleClicks)));
    std::uint64_t now = state.loop->Now();
    DoubleClickState& last = state.lastClick;
    if (wantsDouble && last.armed && last.button == button && last.window == target &&
        IsInClickSeries(last.time, last.position, now, screen)) {
        doubleClick = true;
        // Three quick presses give down, double click, down: the second one disarms the series, so
        // the third starts a new one and arms it again.
        last.armed = false;
    } else {
        // Recorded for all other presses, so a different button, another window or a late press
        // becomes the new first press.
        last = DoubleClickState{button, target, now, screen, true};
    }
    PostMouse(target, hit, ButtonMessage(button, doubleClick ? 2 : 0),
              NonClientButtonMessage(button, doubleClick ? 2 : 0), extra, screen, false);
}

void InjectMouseWheel(std::int32_t delta, bool horizontal, Point screen)
{
    State& state = GetState();
    if (!state.loop || delta == 0)
        return;
    state.cursor = screen;
    auto [target, hit] = MouseTarget(screen);
    (void)hit;
    // With no window under the pointer the wheel goes to the keyboard target instead.
    if (target == kNoWindow)
        target = KeyTarget();
    if (target == kNoWindow)
        return;
    // The turn is stored as a signed 16-bit value in the high word: -120 becomes 0xFF88. The
    // position stays in screen coordinates, so the message can travel up through parents
    // unchanged.
    std::uint64_t wParam = MouseKeys() | (std::uint64_t(std::uint16_t(std::int16_t(delta))) << 16);
    (void)Post(target, horizontal ? msg::MouseHWheel : msg::MouseWheel, wParam,
               PackPoint(screen.x, screen.y));
}

void InjectKey(std::uint32_t virtualKey, bool down, std::uint32_t scanCode, bool extended, char16_t character)
{
    State& state = GetState();
    if (!state.loop)
        return;
    virtualKey &= 0xFF;
    // Read before the table is updated; it separates a first press from a repeat, both for the
    // message flag and for the toggle below.
    bool wasDown = (state.keys[virtualKey] & 0x80) != 0;
    if (down) {
        state.keys[virtualKey] |= 0x80;
        // Bit 0 is the lock state. Flipping it just on the first press keeps a held key from
        // switching it back and forth while it repeats.
        if (!wasDown && virtualKey == kKeyCapital)
            state.keys[virtualKey] ^= 1;
    } else {
        state.keys[virtualKey] &= std::uint8_t(~0x80);
    }
    WindowHandle target = KeyTarget();
    if (target == kNoWindow)
        return;
    // Taken after the table update, so pressing Alt itself already counts as Alt held.
    bool alt = (state.keys[kKeyMenu] & 0x80) != 0;
    bool control = (state.keys[kKeyControl] & 0x80) != 0;
    // Alt without Control, F10, and any key while no window has the focus are system keys.
    bool system = (alt && !control) || virtualKey == kKeyF10 || state.focus == kNoWindow;
    std::uint32_t message =
        down ? (system ? msg::SysKeyDown : msg::KeyDown) : (system ? msg::SysKeyUp : msg::KeyUp);
    (void)Post(target, message, virtualKey, KeyLParam(scanCode, extended, down ? wasDown : true, !down),
               character);
}

void InjectText(const std::u16string& text)
{
    WindowHandle target = KeyTarget();
    // Posts one message for each UTF-16 unit, so a character outside the basic plane arrives as
    // two messages, high surrogate first.
    for (char16_t unit : text)
        (void)Post(target, msg::Char, unit, 1);
}

void InjectComposition(const std::u16string& text, std::int32_t cursor, bool commit)
{
    WindowHandle target = KeyTarget();
    WindowRecord* record = Find(target);
    if (!record)
        return;
    // The start message is sent once per composition; composing stays set until a commit ends it.
    if (!record->composing) {
        record->composing = true;
        SendWindowMessage(target, msg::ImeStartComposition, 0, 0);
        // The handler may have destroyed the window, so the record pointer is renewed before it is
        // used again.
        if (!(record = Find(target)))
            return;
    }
    if (commit) {
        record->composition.clear();
        // Stored before the send, so the handler can fetch the text through GetCompositionString.
        // The default handler also reads it from here and posts it as characters.
        record->compositionResult = text;
        SendWindowMessage(target, msg::ImeComposition, text.empty() ? 0 : text[0], kCompositionResult);
        if (!(record = Find(target)))
            return;
        // The composition is closed and its result cleared before the end message, so a handler
        // that starts or queries one there sees a finished state.
        record->composing = false;
        record->compositionResult.clear();
        SendWindowMessage(target, msg::ImeEndComposition, 0, 0);
    } else {
        record->composition = text;
        record->compositionCursor = cursor;
        SendWindowMessage(target, msg::ImeComposition, 0, kCompositionString | kCompositionCursor);
    }
}

void InjectPointer(const PointerInfo& sample, bool leaving)
{
    State& state = GetState();
    if (!state.loop)
        return;
    PointerInfo info = sample;
    // Rounding down keeps pixels even across zero: -0.5 belongs to pixel -1, where a plain cast
    // would give 0.
    info.screen = Point{std::int32_t(std::floor(info.x)), std::int32_t(std::floor(info.y))};
    auto it = state.pointers.find(info.id);
    bool known = it != state.pointers.end();
    bool wasInContact = known && it->second.inContact;
    // The first button whose state changed; contact counts as the first button.
    const std::uint32_t before = known ? (it->second.buttons | (it->second.inContact ? 1u : 0u)) : 0u;
    // A leaving pointer counts as having released everything, so a button still held shows up as a
    // release.
    const std::uint32_t after = leaving ? 0u : (info.buttons | (info.inContact ? 1u : 0u));
    info.buttonChange = 0;
    // Presses get odd codes and releases even ones: button bit 1 gives 3 when pressed and 4 when
    // released. When several buttons change in one sample, just the lowest is reported.
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint32_t bit = 1u << k;
        if ((before ^ after) & bit) {
            info.buttonChange = (after & bit) ? 2 * k + 1 : 2 * k + 2;
            break;
        }
    }
    // Replaces the previous sample, so the comparisons with it above have to come first.
    state.pointers[info.id] = info;

    auto [target, hit] = MouseTarget(info.screen);
    (void)hit;
    // Each sample is marked as primary, which is what lets the default handler turn it into mouse
    // input.
    std::uint32_t flags = kPointerInRange | kPointerPrimary;
    if (!known)
        flags |= kPointerNew;
    if (info.inContact)
        flags |= kPointerInContact;
    if (info.buttons & 1)
        flags |= kPointerFirstButton;
    if (info.buttons & 2)
        flags |= kPointerSecondButton;
    // Leaving outranks the other cases. A pointer first seen in contact starts with PointerDown
    // and gets no PointerEnter.
    std::uint32_t message = msg::PointerUpdate;
    if (leaving)
        message = msg::PointerLeave;
    else if (!known)
        message = info.inContact ? msg::PointerDown : msg::PointerEnter;
    else if (info.inContact && !wasInContact)
        message = msg::PointerDown;
    else if (!info.inContact && wasInContact)
        message = msg::PointerUp;
    if (target != kNoWindow)
        (void)Post(target, message, PackWords(info.id, flags), PackPoint(info.screen.x, info.screen.y));
    // Forgetting the id makes its next sample count as a new pointer.
    if (leaving)
        state.pointers.erase(info.id);
}

void InjectApplicationActive(bool active, WindowHandle window)
{
    State& state = GetState();
    if (!state.loop)
        return;
    // When the application's state is unchanged the top-level windows are not told again; a named
    // window can still become the active one.
    if (active == state.applicationActive) {
        if (active && window && Find(window) && state.active != window)
            SetActiveWindow(window);
        return;
    }
    state.applicationActive = active;
    // Walks a copy, because the handlers may change the list of top-level windows.
    for (WindowHandle top : std::vector<WindowHandle>(state.topLevels))
        SendWindowMessage(top, msg::ActivateApp, active ? 1 : 0, 0);
    if (active) {
        if (window && Find(window))
            SetActiveWindow(window);
    } else {
        // Capture is given up before the active window is cleared, so mouse input does not stay
        // tied to a window of an inactive application.
        ReleaseCapture();
        SetActiveWindow(kNoWindow);
    }
}

void InjectCloseRequest(WindowHandle window)
{
    // Goes through SysCommand, so the window procedure can refuse. The default handler turns it
    // into Close, and Close into DestroyWindow.
    if (Find(window))
        (void)PostWindowMessage(window, msg::SysCommand, kSysCommandClose, -1);
}

void InjectSurfaceFrame(WindowHandle window, const Rect& frame)
{
    WindowRecord* record = Find(window);
    // A frame equal to the stored one stops here, so a report of a position the window already has
    // does not move it again.
    if (!record || record->IsChild() || record->frame == frame)
        return;
    (void)SetWindowPosition(window, kNoWindow, frame, kPosNoZOrder | kPosNoActivate);
}

// ---- default handling ------------------------------------------------------------------------------------

std::intptr_t DefaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                     std::int64_t lParam)
{
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    switch (message) {
    case msg::NcCreate:
        return 1;
    case msg::NcCalcSize: {
        auto* insets = reinterpret_cast<Insets*>(lParam);
        // A top-level window keeps the insets it was given; just children get computed ones.
        if (!insets || !record->IsChild())
            return 0;
        std::int32_t edge = 0;
        if (record->style & kStyleThickFrame)
            edge = 4;
        else if (record->style & (kStyleBorder | kStyleDialogFrame))
            edge = 1;
        // The client edge adds to the frame: thick frame and client edge give 4 + 2 = 6 on each
        // side, and a caption raises the top to 26.
        if (record->exStyle & kExStyleClientEdge)
            edge += 2;
        *insets = Insets{edge, edge, edge, edge};
        if ((record->style & kStyleCaption) == kStyleCaption)
            insets->top += 20;
        return 0;
    }
    case msg::NcPaint:
        DrawDefaultNonClient(record);
        return 0;
    case msg::Paint: {
        PaintContext context;
        if (BeginPaint(window, context))
            EndPaint(context);
        return 0;
    }
    case msg::EraseBackground: {
        auto* context = reinterpret_cast<PaintContext*>(wParam);
        // Zero tells the sender that the background was not erased.
        if (!context || !record->windowClass || !record->windowClass->background)
            return 0;
        FillRect(*context, GetClientRect(window), *record->windowClass->background);
        return 1;
    }
    case msg::SetText: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        record->text = text ? std::u16string(text) : std::u16string();
        State& state = GetState();
        if (!record->IsChild() && state.backend && record->surfaceCreated)
            state.backend->SurfaceTitle(window, record->text);
        // A window with a top inset may show its text there, so its frame is marked for
        // repainting.
        if (record->insets.top > 0)
            record->nonClientDirty = true;
        return 1;
    }
    case msg::GetText: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        // The zero test must come before wParam - 1, which would wrap round to a huge count.
        if (!buffer || wParam == 0)
            return 0;
        // One unit is kept for the terminator: a buffer of 5 takes at most 4 units, and the result
        // is 4.
        std::size_t count = std::min<std::size_t>(record->text.size(), wParam - 1);
        std::copy_n(record->text.data(), count, buffer);
        buffer[count] = 0;
        return std::intptr_t(count);
    }
    case msg::GetTextLength:
        return std::intptr_t(record->text.size());
    case msg::SetRedraw:
        (void)SetRedrawSuspended(window, wParam == 0);
        return 0;
    case msg::Close:
        (void)DestroyWindow(window);
        return 0;
    case msg::SysCommand:
        // The mask ignores the low four bits, so commands that differ just there are treated
        // alike.
        switch (wParam & 0xFFF0) {
        case kSysCommandClose:
            SendWindowMessage(window, msg::Close, 0, 0);
            return 0;
        case kSysCommandMinimize:
            ShowWindow(window, ShowCommand::Minimize);
            return 0;
        case kSysCommandMaximize:
            ShowWindow(window, ShowCommand::Maximize);
            return 0;
        case kSysCommandRestore:
            ShowWindow(window, ShowCommand::Restore);
            return 0;
        default:
            return 0;
        }
    case msg::NcHitTest: {
        Point screen = UnpackPoint(lParam);
        Rect windowRect = GetWindowRect(window);
        if (!windowRect.Contains(screen))
            return kHitNowhere;
        Point client = ScreenToClient(window, screen);
        if (GetClientRect(window).Contains(client))
            return kHitClient;
        // Caption parts are tried before the sizing edges, so a button that reaches into the edge
        // still gets its click.
        if (std::int32_t part = HitTestNonClientParts(window, screen))
            return part;
        std::int32_t x = screen.x - windowRect.left, y = screen.y - windowRect.top;
        std::int32_t edge = (record->style & kStyleThickFrame) ? 4 : 0;
        if (edge) {
            // With a width of 200 and an edge of 4, x from 0 to 3 is left and from 196 to 199 is
            // right. Corners are tested before sides, because a corner point satisfies both of its
            // sides.
            bool left = x < edge, right = x >= windowRect.Width() - edge;
            bool top = y < edge, bottom = y >= windowRect.Height() - edge;
            if (top && left)
                return kHitTopLeft;
            if (top && right)
                return kHitTopRight;
            if (bottom && left)
                return kHitBottomLeft;
            if (bottom && right)
                return kHitBottomRight;
            if (left)
                return kHitLeft;
            if (right)
                return kHitRight;
            if (top)
                return kHitTop;
            if (bottom)
                return kHitBottom;
        }
        if ((record->style & kStyleCaption) == kStyleCaption && y < record->insets.top)
            return kHitCaption;
        return kHitBorder;
    }
    case msg::NcLButtonDown: {
        // A press on a caption button asks for its command.
        std::uint64_t command = 0;
        switch (std::int32_t(wParam)) {
        case kHitClose:
            command = kSysCommandClose;
            break;
        case kHitMaxButton:
            // The same button maximizes and restores, depending on the current state.
            command = IsMaximized(window) ? kSysCommandRestore : kSysCommandMaximize;
            break;
        case kHitMinButton:
            command = kSysCommandMinimize;
            break;
        default:
            return 0;
        }
        (void)PostWindowMessage(window, msg::SysCommand, command, -1);
        return 0;
    }
    case msg::MouseActivate:
        if (record->IsChild()) {
            // The parent is asked first, and its own default handling asks further up. Any answer
            // other than zero wins over the plain activation below.
            std::intptr_t answer = SendWindowMessage(record->parent, msg::MouseActivate, wParam, lParam);
            if (answer != 0)
                return answer;
        }
        return kMouseActivate;
    case msg::SetCursor: {
        if (record->IsChild()) {
            // A parent that sets the cursor itself returns nonzero, and the child then leaves it
            // alone.
            if (SendWindowMessage(record->parent, msg::SetCursor, wParam, lParam) != 0)
                return 1;
        }
        std::int32_t hit = std::int16_t(lParam & 0xFFFF);
        switch (hit) {
        case kHitLeft:
        case kHitRight:
            SetCursor(GetSystemCursor(SystemCursor::SizeWE));
            return 1;
        case kHitTop:
        case kHitBottom:
            SetCursor(GetSystemCursor(SystemCursor::SizeNS));
            return 1;
        case kHitTopLeft:
        case kHitBottomRight:
            SetCursor(GetSystemCursor(SystemCursor::SizeNWSE));
            return 1;
        case kHitTopRight:
        case kHitBottomLeft:
            SetCursor(GetSystemCursor(SystemCursor::SizeNESW));
            return 1;
        case kHitClient:
            // wParam names the window under the pointer. A parent asked on behalf of a child does
            // not match it and so does not put its own class cursor over the child's.
            if (std::uint64_t(window) == wParam) {
                CursorHandle cursor = record->windowClass ? record->windowClass->cursor : nullptr;
                SetCursor(cursor ? cursor : GetSystemCursor(SystemCursor::Arrow));
            }
            return 0;
        default:
            SetCursor(GetSystemCursor(SystemCursor::Arrow));
            return 0;
        }
    }
    case msg::Activate:
        // The window takes the focus when it becomes active and nothing inside it holds it.
        if (LowWord(wParam) != kInactive && !record->minimized) {
            State& state = GetState();
            // A focus already inside the window is kept, so reactivating it does not pull the
            // focus from a child.
            if (state.focus == kNoWindow || !IsDescendant(state.focus, window))
                SetFocus(window);
        }
        return 0;
    case msg::MouseWheel:
    case msg::MouseHWheel:
        // Unhandled wheel turns travel to the parent.
        if (record->IsChild())
            return SendWindowMessage(record->parent, message, wParam, lParam);
        return 0;
    case msg::ContextMenu:
        // The message climbs from child to parent with its screen coordinates until a window
        // handles it or the top level is reached.
        if (record->IsChild())
            return SendWindowMessage(record->parent, message, wParam, lParam);
        return 0;
    case msg::RButtonUp: {
        Point client = UnpackPoint(lParam);
        // The release arrives in client coordinates, but the context menu message carries screen
        // coordinates, which stay valid while it climbs.
        Point screen = ClientToScreen(window, client);
        SendWindowMessage(window, msg::ContextMenu, window, PackPoint(screen.x, screen.y));
        return 0;
    }
    case msg::ImeComposition:
        // A result becomes characters.
        if (lParam & kCompositionResult)
            for (char16_t unit : record->compositionResult)
                (void)PostWindowMessage(window, msg::Char, unit, 1);
        return 0;
    case msg::PointerDown:
    case msg::PointerUp:
    case msg::PointerUpdate: {
        // The primary pointer drives the mouse when the window does not handle pointers itself.
        if (!(HighWord(wParam) & kPointerPrimary))
            return 0;
        // Pointer messages already carry screen coordinates. The injected mouse input runs its own
        // target search, so capture, activation and double clicks work as for a real mouse.
        Point screen = UnpackPoint(lParam);
        if (message == msg::PointerDown)
            InjectMouseButton(MouseButton::Left, true, screen);
        else if (message == msg::PointerUp)
            InjectMouseButton(MouseButton::Left, false, screen);
        else
            InjectMouseMove(screen);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace platform
