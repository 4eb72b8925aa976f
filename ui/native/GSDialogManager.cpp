// The dialog manager: template items and the keyboard interface of dialogs.

#include "ui/native/GSDialogManager.h"

#include "fonts/value/GSFont.h"
#include "foundation/string/GSString.h"
#include "ui/native/Button.h"
#include "ui/native/StaticText.h"
#include "ui/window/GSFocusTraversal.h"

#include <cctype>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

using namespace platform;

namespace {

std::intptr_t PlaceholderProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                   std::int64_t lParam)
{
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// Finding the class already registered counts as success, so CreateDialogItems can ask for it on
// each call.
bool RegisterPlaceholderClass()
{
    if (FindWindowClass(kPlaceholderClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = kPlaceholderClassName;
    windowClass.procedure = PlaceholderProcedure;
    return RegisterWindowClass(windowClass);
}

// Rounds to the nearest whole number, halves away from zero: 7 * 6 / 4 is 10.5, computed as (42 +
// 2) / 4 = 11, and -7 gives -11. The product is taken in 64 bits so it cannot overflow. The
// denominator must be positive, as the 4 and 8 used here are.
std::int32_t MulDivRound(std::int32_t value, std::int32_t numerator, std::int32_t denominator)
{
    const std::int64_t product = std::int64_t(value) * numerator;
    const std::int64_t half = denominator / 2;
    return std::int32_t(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

bool IsPushButton(WindowHandle window)
{
    if (!IsWindowOfClass(window, kButtonClassName))
        return false;
    const std::uint32_t type = GetButtonType(window);
    return type == kButtonPush || type == kButtonDefaultPush;
}

bool CanTakeFocus(WindowHandle window)
{
    return IsWindowVisible(window) && IsWindowEnabled(window);
}

bool ShiftHeld()
{
    // The high bit of the key state means the key is down; the low bit is a toggle state and must
    // not count.
    return (GetKeyState(kKeyShift) & 0x8000) != 0;
}

bool ControlHeld()
{
    return (GetKeyState(kKeyControl) & 0x8000) != 0;
}

// The dialog's items in tab order (the z-order, topmost first).
std::vector<WindowHandle> ItemsOf(WindowHandle dialog)
{
    return GetChildWindows(dialog);
}

// Sends the dialog the command of a button (or of a number without button).
void SendButtonCommand(WindowHandle dialog, std::uint64_t id, WindowHandle button)
{
    (void)SendWindowMessage(dialog, msg::Command, (std::uint64_t(kButtonClicked) << 16) | (id & 0xFFFF),
                            std::int64_t(button));
}

void FocusItem(WindowHandle item)
{
    (void)SetFocus(item);
    SelectAllIfEdit(item);
}

// Walks the items in tab order and lets the first usable match act. An item that matches but
// cannot act is passed over, so a later item with the same letter still gets its chance. The key
// must be upper case, as GetMnemonic returns it.
bool HandleMnemonic(WindowHandle dialog, char16_t key)
{
    const std::vector<WindowHandle> items = ItemsOf(dialog);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const WindowHandle item = items[i];
        if (!IsWindowVisible(item) || GetMnemonic(GetWindowText(item)) != key)
            continue;
        if (IsWindowOfClass(item, kStaticClassName)) {
            // A label names the control after it.
            for (std::size_t k = i + 1; k < items.size(); ++k)
                if (CanTakeFocus(items[k]) && (GetWindowStyle(items[k]) & kStyleTabStop)) {
                    FocusItem(items[k]);
                    return true;
                }
            continue;
        }
        if (!IsWindowEnabled(item))
            continue;
        if (IsWindowOfClass(item, kButtonClassName)) {
            if (GetButtonType(item) == kButtonGroupBox)
                continue;
            // A push button is clicked without getting the focus; other buttons get it first. A
            // radio button found checked after that needs no click. One adopted by CExtendedButton
            // puts its old check back on focus, so if it was unchecked it still gets the click
            // below.
            if (!IsPushButton(item)) {
                (void)SetFocus(item);
                // An automatic radio button checks itself as it gets the focus.
                if (IsRadioButtonType(GetButtonType(item)) &&
                    SendWindowMessage(item, kButtonGetCheck) == kButtonChecked)
                    return true;
            }
            (void)SendWindowMessage(item, kButtonClick);
            return true;
        }
        FocusItem(item);
        return true;
    }
    return false;
}

} // namespace

// Measuring a font is done once for each face and size; later calls are answered from the cache,
// which lasts as long as the program.
GSDialogBaseUnits GetDialogBaseUnits(std::string_view face, std::int32_t points)
{
    static std::map<std::pair<std::string, std::int32_t>, GSDialogBaseUnits> cache;
    const auto key = std::make_pair(std::string(face), points);
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    // A point is 1/72 inch: 9 points at 96 dots per inch give 12 pixels.
    const float pixels = float(points) * float(GetLogicalDpi()) / 72.0f;
    GSFont font = face == kDialogInterfaceFace || face.empty()
                      ? GSFont(pixels)
                      : GSFont(GSString(std::string(face).c_str()), pixels, 400, 1.0f, 0);
    const GSString letters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const float width = font.MeasureText(letters).x;
    GSDialogBaseUnits units;
    // The horizontal unit is the average width of the 52 letters: 364 pixels give 7. The lower
    // limit of 1 keeps a failed or tiny measurement from collapsing all items to zero width.
    units.x = std::max<std::int32_t>(1, std::int32_t(std::lround(width / 52.0f)));
    units.y = std::max<std::int32_t>(1, std::int32_t(std::ceil(font.GetLineHeight())));
    cache.emplace(key, units);
    return units;
}

// A horizontal dialog unit is a quarter of units.x, a vertical one an eighth of units.y. With
// units of 7 and 16, x = 10 and width = 50 give left 18 and right 18 + 88 = 106. The size is
// rounded apart from the position, so items of equal width stay equal wherever they stand.
Rect DialogUnitsToPixels(const GSDialogBaseUnits& units, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height)
{
    const std::int32_t left = MulDivRound(x, units.x, 4);
    const std::int32_t top = MulDivRound(y, units.y, 8);
    return Rect{left, top, left + MulDivRound(width, units.x, 4), top + MulDivRound(height, units.y, 8)};
}

Rect GetTemplateClientRect(const GSDialogTemplate& dialogTemplate)
{
    return DialogUnitsToPixels(GetDialogBaseUnits(dialogTemplate.fontFace, dialogTemplate.fontPoints), 0, 0,
                               dialogTemplate.width, dialogTemplate.height);
}

bool RegisterDialogClasses()
{
    return RegisterButtonClass() && RegisterStaticClass() && RegisterPlaceholderClass();
}

// Stops at the first item that cannot be created and returns false; the items created before it
// stay in the dialog.
bool CreateDialogItems(WindowHandle dialog, const GSDialogTemplate& dialogTemplate)
{
    if (!IsWindow(dialog) || !RegisterDialogClasses())
        return false;
    const GSDialogBaseUnits units = GetDialogBaseUnits(dialogTemplate.fontFace, dialogTemplate.fontPoints);
    for (const GSDialogTemplateItem& item : dialogTemplate.items) {
        CreateParams params;
        params.className = item.className;
        params.text = GSString(item.text.c_str()).ToBSTR();
        // Items must live inside the dialog, so the child style is forced on and the popup style
        // off, whatever the template says.
        params.style = (item.style | kStyleChild) & ~kStylePopup;
        params.exStyle = item.exStyle;
        params.frame = DialogUnitsToPixels(units, item.x, item.y, item.width, item.height);
        params.parent = dialog;
        // Ids are cut to 16 bits because a command carries them in its low word; an id of -1
        // becomes 0xFFFF.
        params.id = std::uint64_t(std::int64_t(item.id)) & 0xFFFF;
        const WindowClass* known = FindWindowClass(item.className);
        if (!known) {
            // Unknown classes keep their place, number and text, hidden.
            params.className = kPlaceholderClassName;
            params.style &= ~kStyleVisible;
        }
        const WindowHandle window = CreateWindow(params);
        if (window == kNoWindow)
            return false;
        // Each item goes below the ones before it: the z-order (topmost first) is the tab order.
        (void)SetWindowPosition(window, kInsertBottom, Rect{},
                                kPosNoMove | kPosNoSize | kPosNoActivate | kPosNoRedraw);
    }
    return true;
}

// Class names compare without regard to case. The casts to unsigned char are needed because
// tolower is undefined for negative values.
bool IsWindowOfClass(WindowHandle window, std::string_view className)
{
    const std::string name = GetWindowClassName(window);
    if (name.size() != className.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) !=
            std::tolower(static_cast<unsigned char>(className[i])))
            return false;
    return true;
}

// Joins the control's own answer with bits derived from its class and button type, so buttons and
// labels are recognised even if they do not answer the message. A null message asks in general,
// not about a certain key.
std::intptr_t GetDialogCode(WindowHandle window, const LoopMessage* message)
{
    std::intptr_t code = SendWindowMessage(window, msg::GetDlgCode, message ? message->wParam : 0,
                                           reinterpret_cast<std::int64_t>(message));
    if (IsWindowOfClass(window, kButtonClassName)) {
        const std::uint32_t type = GetButtonType(window);
        code |= kDialogCodeButton;
        if (type == kButtonDefaultPush)
            code |= kDialogCodeDefaultPush;
        else if (type == kButtonPush)
            code |= kDialogCodeOtherPush;
        else if (IsRadioButtonType(type))
            code |= kDialogCodeRadio;
    } else if (IsWindowOfClass(window, kStaticClassName)) {
        code |= kDialogCodeStatic;
    }
    return code;
}

// Returns the character after the first single "&" in upper case, or 0 when there is none. "A &&
// &b" gives "B", and an "&" at the very end marks nothing because the loop stops one short.
char16_t GetMnemonic(const std::u16string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            // Steps over the second "&", which would otherwise be read as a marker for the
            // character after it.
            ++i; // "&&" shows one "&"
            continue;
        }
        return ToUpperCharacter(text[i + 1]);
    }
    return 0;
}

WindowHandle GetDefaultButton(WindowHandle dialog)
{
    for (WindowHandle item : ItemsOf(dialog))
        if (IsWindowOfClass(item, kButtonClassName) && GetButtonType(item) == kButtonDefaultPush)
            return item;
    return kNoWindow;
}

// Moves around the group as a ring, from the item's neighbour on, and never returns the item
// itself. The result is kNoWindow when the item is not in the dialog or no other member can take
// the focus.
WindowHandle GetNextGroupItem(WindowHandle dialog, WindowHandle item, bool forward)
{
    const std::vector<WindowHandle> items = ItemsOf(dialog);
    std::size_t at = items.size();
    // The focus may be on a window inside an item, in which case the item that contains it counts.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item || IsDescendant(item, items[i]))
            at = i;
    if (at == items.size())
        return kNoWindow;
    // The group: from the item with the group style at or before the item up to the next one.
    std::size_t first = at;
    // When no item up to here has the group style, the group starts at the dialog's first item.
    while (first > 0 && !(GetWindowStyle(items[first]) & kStyleGroup))
        --first;
    std::size_t end = at + 1;
    while (end < items.size() && !(GetWindowStyle(items[end]) & kStyleGroup))
        ++end;
    const std::size_t count = end - first;
    for (std::size_t step = 1; step < count; ++step) {
        // Adding count before subtracting keeps the unsigned value from going below zero: in a
        // group of three, one step back from offset 0 is (0 + 3 - 1) % 3 = 2.
        const std::size_t offset =
            forward ? (at - first + step) % count : (at - first + count - step) % count;
        const WindowHandle candidate = items[first + offset];
        if (CanTakeFocus(candidate) && !IsWindowOfClass(candidate, kStaticClassName) &&
            !(IsWindowOfClass(candidate, kButtonClassName) && GetButtonType(candidate) == kButtonGroupBox))
            return candidate;
    }
    return kNoWindow;
}

// True means the message is used up and false leaves it to normal handling. The focused control's
// dialog code is asked first, and the keys it claims are left to it.
bool HandleDialogMessage(WindowHandle dialog, const LoopMessage& message)
{
    if (!IsWindow(dialog) || (message.target != dialog && !IsDescendant(message.target, dialog)))
        return false;
    if (message.kind != msg::KeyDown && message.kind != msg::SysKeyDown && message.kind != msg::Char &&
        message.kind != msg::SysChar)
        return false;
    WindowHandle focus = GetFocus();
    // A focus outside the dialog counts as none: the code is then 0, so no control claims the key,
    // and the arrow keys do nothing.
    if (focus != dialog && !IsDescendant(focus, dialog))
        focus = kNoWindow;
    const std::intptr_t code = focus ? GetDialogCode(focus, &message) : 0;
    if (code & kDialogCodeWantAllKeys)
        return false;
    const std::uint32_t key = std::uint32_t(message.wParam);

    if (message.kind == msg::SysKeyDown) {
        // With Alt held, a letter or digit is a mnemonic even when the focused control takes
        // characters.
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
            return HandleMnemonic(dialog, char16_t(key));
        return false;
    }
    if (message.kind == msg::SysChar)
        return false;
    if (message.kind == msg::Char) {
        // The characters of the keys the manager uses (Tab, Return, Escape).
        if (key == '\t' || key == '\r' || key == 27)
            return !(code & (kDialogCodeWantChars | kDialogCodeWantTab));
        return false;
    }
    // A letter or digit without Alt is a mnemonic while the focused control takes no characters.
    if (((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) && !(code & kDialogCodeWantChars) &&
        !ControlHeld())
        return HandleMnemonic(dialog, char16_t(key));

    switch (key) {
    case kKeyTab: {
        if ((code & kDialogCodeWantTab) || ControlHeld())
            return false;
        (void)MoveFocus(dialog, focus, !ShiftHeld());
        return true;
    }
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown: {
        if ((code & kDialogCodeWantArrows) || !focus)
            return false;
        const WindowHandle next = GetNextGroupItem(dialog, focus, key == kKeyRight || key == kKeyDown);
        if (next != kNoWindow)
            FocusItem(next);
        // The arrow is used up even when the group has no other item to go to.
        return true;
    }
    case kKeyReturn: {
        // A focused push button takes Return ahead of the dialog's default button.
        WindowHandle button =
            (code & kDialogCodeOtherPush) || (code & kDialogCodeDefaultPush) ? focus : kNoWindow;
        if (!button)
            button = GetDefaultButton(dialog);
        if (button) {
            // A disabled button sends no command, yet the key is still used up and does not fall
            // through to the OK command below.
            if (IsWindowEnabled(button))
                SendButtonCommand(dialog, GetWindowId(button), button);
            return true;
        }
        // With no push button focused and no default button, the dialog gets the OK command,
        // whether or not it has a child with that id.
        SendButtonCommand(dialog, kDialogIdOk, GetChildWithId(dialog, kDialogIdOk));
        return true;
    }
    case kKeyEscape: {
        const WindowHandle cancel = GetChildWithId(dialog, kDialogIdCancel);
        // A disabled cancel button blocks Escape. A dialog without a cancel button still gets the
        // command.
        if (cancel && !IsWindowEnabled(cancel))
            return true;
        SendButtonCommand(dialog, kDialogIdCancel, cancel);
        return true;
    }
    default:
        return false;
    }
}
