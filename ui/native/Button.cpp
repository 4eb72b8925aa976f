// The native button window class.

#include "ui/native/Button.h"

#include "colour/theme/GSUITheme.h"
#include "fonts/system/GSScreenMetrics.h"
#include "ui/cell/GSButtonCell.h"
#include "ui/cell/GSCellText.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSTabsAndGroups.h"
#include "ui/frame/GSToolbarItems.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace platform;

namespace {

// A cell for the marks of check boxes and radio buttons.
class MarkCell : public GSCell
{
public:
    // DrawButton puts one of these on the stack to call DrawRadioMark and DrawCheckBoxArea, which
    // are reached through a cell object. Its own Draw stays empty because the mark and the title
    // are drawn by direct calls there.
    void Draw(GSDrawing*, const GSIntRect&, void*) override {}
};

// Holds what the window itself does not keep: the kind comes from the style bits and the title
// from the window text. The captured and spaceDown flags tell which input pressed the button,
// while pushed is the look and also decides whether a release counts as a click.
struct ButtonState
{
    std::uint32_t check = kButtonUnchecked;
    bool pushed = false;
    bool focus = false;
    bool hot = false;
    bool captured = false; // the left button went down on it
    bool spaceDown = false;
    // A borrowed pointer, which nothing here deletes. The picture must stay alive until
    // kButtonSetImage replaces it, since each paint of a push-like button reads it.
    const PIC* image = nullptr;
};

std::map<WindowHandle, ButtonState>& States()
{
    static std::map<WindowHandle, ButtonState> states;
    return states;
}

// A handle without an entry gets a default one, so a button that may have been destroyed has to be
// tested with IsWindow first. References stay valid when other entries are added, as std::map
// guarantees, and Click relies on that while its siblings are looked up.
ButtonState& StateOf(WindowHandle button)
{
    return States()[button];
}

void Redraw(WindowHandle button)
{
    (void)InvalidateRect(button, nullptr, false);
}

bool IsPushLike(WindowHandle button)
{
    const std::uint32_t type = GetButtonType(button);
    return type == kButtonPush || type == kButtonDefaultPush ||
           (GetWindowStyle(button) & kButtonPushLike) != 0;
}

// The title without its mnemonic markers ("&&" stays one "&").
GSString TitleOf(WindowHandle button)
{
    const std::u16string text = GetWindowText(button);
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the marker and copies the unit behind it, whatever that is: "&Open" gives
        // "Open" and "A && B" gives "A & B". A "&" at the very end has nothing behind it and is
        // kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.push_back(text[i]);
    }
    return GSString(shown.data(), std::int64_t(shown.size()));
}

void Notify(WindowHandle button, std::int32_t code)
{
    const WindowHandle parent = GetParentWindow(button);
    if (!parent)
        return;
    // The control id fills the low word and the code the next one: id 0x65 with code 2 gives
    // 0x00020065. Going through a 16-bit type keeps the sign bits of a negative code out of the
    // upper half.
    const std::uint64_t wParam = (GetWindowId(button) & 0xFFFF) | (std::uint64_t(std::uint16_t(code)) << 16);
    (void)SendWindowMessage(parent, msg::Command, wParam, std::int64_t(button));
}

// Clears the other automatic radio buttons of the group without telling the parent about them.
// Plain radio buttons in the same group keep their check, since their owner sets it.
void UncheckGroupSiblings(WindowHandle button)
{
    for (const WindowHandle other : GetRadioGroup(button)) {
        if (other == button || GetButtonType(other) != kButtonAutoRadio)
            continue;
        ButtonState& state = StateOf(other);
        if (state.check != kButtonUnchecked) {
            state.check = kButtonUnchecked;
            Redraw(other);
        }
    }
}

// Common end of the mouse, the space key, focus arrival and kButtonClick. The check changes before
// the parent is told, so a parent that asks for it while handling the click gets the new value.
// The kinds that are not automatic reach the default case and keep their check until
// kButtonSetCheck changes it.
void Click(WindowHandle button)
{
    ButtonState& state = StateOf(button);
    switch (GetButtonType(button)) {
    case kButtonAutoCheckBox:
        state.check = state.check == kButtonUnchecked ? kButtonChecked : kButtonUnchecked;
        break;
    case kButtonAutoThreeState:
        // Runs through unchecked, checked and indeterminate and back: 0, 1, 2, 0.
        state.check = (state.check + 1) % 3;
        break;
    case kButtonAutoRadio:
        state.check = kButtonChecked;
        UncheckGroupSiblings(button);
        break;
    default:
        break;
    }
    Redraw(button);
    Notify(button, kButtonClicked); // the parent may destroy the button: nothing follows
}

void DrawButton(GSDrawing* drawing, WindowHandle button)
{
    const ButtonState& state = StateOf(button);
    const Rect client = GetClientRect(button);
    const GSIntRect rect{0, 0, client.Width(), client.Height()};
    const std::uint32_t type = GetButtonType(button);
    const bool enabled = IsWindowEnabled(button);
    const GSString title = TitleOf(button);
    GSFont font = GSFont::GetStandardFont();

    if (type == kButtonGroupBox) {
        const std::int32_t th = std::int32_t(std::floor(font.GetTextHeight() + 0.49f));
        GSIntRect frame = rect;
        drawing->SetLineColor(GetUIFrameColorDefault());
        drawing->SetSolidLineWidth(1.0f);
        if (title.HasText()) {
            const std::int32_t tw = std::int32_t(std::floor(font.MeasureText(title).x + 0.49f));
            // Lets the top edge run through the middle of the title: with a text height of 13 the
            // frame starts 6 pixels lower and is 6 pixels less tall, which leaves the bottom edge
            // in place.
            frame.y += th / 2;
            frame.height -= th / 2;
            const std::int32_t pad = ScaleForUI(4);
            // The break in the top edge is the title's width plus the padding on both sides: a
            // title 50 wide with a padding of 4 gives 58. The title is then drawn one padding
            // inside the break.
            const GSGroupGap gap{float(rect.x + 4), float(tw + 2 * pad)};
            (void)DrawGroupFrame(drawing, frame, &gap, 0);
            (void)DrawCellText(drawing, GSIntRect{rect.x + 4 + pad, 0, tw + 1, th}, GSColor::Clear,
                               GetUITextColor(nullptr), font, kCellTextLeft, title, nullptr, enabled ? 1 : 0,
                               0, nullptr);
        } else {
            (void)DrawGroupFrame(drawing, frame, nullptr, 0);
        }
        return;
    }
    if (IsPushLike(button)) {
        GSButtonCell cell(title);
        if (state.image)
            cell.SetImage(*state.image, GSButtonCell::kPictureNormal);
        cell.SetPictureWithTitle(true);
        cell.SetMode(GSButtonCell::kModePush);
        cell.SetMomentary(true);
        cell.SetDefaultButton(type == kButtonDefaultPush);
        // A push-like check box or radio button has no mark, so it stays highlighted as long as
        // its check is not 0. Real push buttons are highlighted just while they are pushed.
        if (state.pushed ||
            (type != kButtonPush && type != kButtonDefaultPush && state.check != kButtonUnchecked))
            cell.SetHighlighted(1, 0);
        if (state.hot)
            cell.SetHover(1, 0);
        if (!enabled)
            cell.SetDisabledState(GSCell::kDisabled, 0);
        cell.Draw(drawing, rect, nullptr);
        return;
    }
    // Check boxes and radio buttons: the mark at the left, the title beside it.
    MarkCell cell;
    cell.SetOptionBit(GSCell::kOptionBlendBackground, true);
    cell.SetHover(state.hot ? 1 : 0, 0);
    if (!enabled)
        cell.SetDisabledState(GSCell::kDisabled, 0);
    const GSIntRect text = IsRadioButtonType(type)
                               ? cell.DrawRadioMark(drawing, rect, font, state.check != 0)
                               : cell.DrawCheckBoxArea(drawing, rect, font, std::int16_t(state.check));
    (void)DrawCellText(drawing, text, GSColor::Clear, GetUITextColor(nullptr), font, kCellTextLeft, title,
                       nullptr, enabled ? 1 : 0, kCellTextTruncateEnd, nullptr);
    if (state.focus && title.HasText()) {
        // The focus mark: a dotted line under the title.
        const std::int32_t tw = std::min(text.width, std::int32_t(font.MeasureText(title).x));
        drawing->SetLineColor(GetUITextColor(nullptr));
        drawing->SetSolidLineWidth(1.0f);
        const float y = float(rect.y + rect.height) - 0.5f;
        for (std::int32_t x = text.x; x < text.x + tw; x += 2)
            drawing->FillRect(GSFloatRect{float(x), y - 0.5f, 1.0f, 1.0f});
    }
}

void Paint(WindowHandle button)
{
    PaintWithScreenDrawing(button, [button](GSDrawing* drawing) { DrawButton(drawing, button); });
}

bool Inside(WindowHandle button, std::int64_t lParam)
{
    return GetClientRect(button).Contains(UnpackPoint(lParam));
}

// Cases that break out of the switch go on to the default procedure. Where a case calls Click,
// that is its last action before returning, because the parent may destroy the button in answer
// and the state reference would then dangle.
std::intptr_t ButtonProcedure(WindowHandle button, std::uint32_t message, std::uint64_t wParam,
                              std::int64_t lParam)
{
    const bool group = GetButtonType(button) == kButtonGroupBox;
    switch (message) {
    case msg::NcCreate:
        // Starts from a fresh state even if the handle was in use before.
        States()[button] = ButtonState{};
        break;
    case msg::NcDestroy:
        States().erase(button);
        break;
    case msg::Paint:
        Paint(button);
        return 0;
    case msg::EraseBackground:
        return 1;
    case msg::NcHitTest:
        // A group box lies around other controls; answering transparent passes the mouse on to
        // what is beneath it.
        if (group)
            return kHitTransparent;
        break;
    case msg::LButtonDown:
    case msg::LButtonDblClk: {
        if (group)
            return 0;
        // Has to be set before SetFocus: the focus handler clicks an unchecked automatic radio
        // button unless it sees captured. Set later, such a button would be checked on the press
        // instead of on the release.
        StateOf(button).captured = true;
        (void)SetFocus(button);
        if (!IsWindow(button))
            return 0; // the focus change closed it
        (void)SetCapture(button);
        if (!StateOf(button).pushed) {
            StateOf(button).pushed = true;
            Redraw(button);
        }
        return 0;
    }
    case msg::MouseMove: {
        ButtonState& state = StateOf(button);
        const bool inside = Inside(button, lParam);
        bool changed = false;
        // While the button holds the capture, the pushed look follows the pointer: dragging off
        // lifts it, dragging back presses it again, and a release outside is no click.
        if (state.captured && GetCapture() == button && state.pushed != inside) {
            state.pushed = inside;
            changed = true;
        }
        if (!state.hot && inside && !group) {
            state.hot = true;
            changed = true;
        }
        if (changed)
            Redraw(button);
        return 0;
    }
    case msg::MouseLeave: {
        ButtonState& state = StateOf(button);
        if (state.hot) {
            state.hot = false;
            Redraw(button);
        }
        return 0;
    }
    case msg::LButtonUp: {
        ButtonState& state = StateOf(button);
        const bool wasCaptured = state.captured;
        // Decided before the capture is released and the flags are cleared. With captured already
        // false, a CaptureChanged message caused by ReleaseCapture finds nothing to cancel.
        const bool click = state.captured && state.pushed && Inside(button, lParam);
        state.captured = false;
        if (GetCapture() == button)
            ReleaseCapture();
        if (!wasCaptured)
            return 0;
        if (StateOf(button).pushed) {
            StateOf(button).pushed = false;
            Redraw(button);
        }
        if (click)
            Click(button);
        return 0;
    }
    case msg::CaptureChanged: {
        ButtonState& state = StateOf(button);
        // Another window took the mouse in the middle of a press: the press is dropped without a
        // click.
        if (state.captured && WindowHandle(lParam) != button) {
            state.captured = false;
            state.pushed = false;
            Redraw(button);
        }
        return 0;
    }
    case msg::KeyDown:
        if (wParam == ' ' && !group) {
            ButtonState& state = StateOf(button);
            // A held key repeats KeyDown; the flag makes the repeats do nothing.
            if (!state.spaceDown) {
                state.spaceDown = true;
                state.pushed = true;
                Redraw(button);
            }
            return 0;
        }
        break;
    case msg::KeyUp:
        if (wParam == ' ') {
            ButtonState& state = StateOf(button);
            // The click comes on the release and needs a press that is still standing. KillFocus
            // clears both flags, so moving the focus away with the space key down cancels it.
            const bool click = state.spaceDown && state.pushed;
            state.spaceDown = false;
            state.pushed = false;
            Redraw(button);
            if (click)
                Click(button);
            return 0;
        }
        break;
    case msg::SetFocus: {
        ButtonState& state = StateOf(button);
        state.focus = true;
        Redraw(button);
        // Arriving by keyboard on an automatic radio button checks it, as a click would.
        if (GetButtonType(button) == kButtonAutoRadio && !state.captured && state.check == kButtonUnchecked)
            Click(button);
        return 0;
    }
    case msg::KillFocus: {
        ButtonState& state = StateOf(button);
        state.focus = false;
        if (state.spaceDown) {
            state.spaceDown = false;
            state.pushed = false;
        }
        Redraw(button);
        return 0;
    }
    case msg::Enable:
        Redraw(button);
        return 0;
    case msg::SetText: {
        // The default procedure stores the text first, because the drawing reads the title back
        // from the window.
        const std::intptr_t result = DefaultWindowProcedure(button, message, wParam, lParam);
        Redraw(button);
        return result;
    }
    case kButtonGetCheck:
        return IsCheckableButtonType(GetButtonType(button)) ? StateOf(button).check : 0;
    case kButtonSetCheck: {
        const std::uint32_t type = GetButtonType(button);
        if (!IsCheckableButtonType(type))
            return 0;
        std::uint32_t check = std::uint32_t(wParam);
        // Indeterminate exists for the two three-state kinds alone; elsewhere it becomes checked,
        // as does a value above 2. A wParam of 7 therefore stores 1.
        if (check == kButtonIndeterminate && type != kButtonThreeState && type != kButtonAutoThreeState)
            check = kButtonChecked;
        if (check > kButtonIndeterminate)
            check = kButtonChecked;
        if (StateOf(button).check != check) {
            StateOf(button).check = check;
            Redraw(button);
        }
        return 0;
    }
    case kButtonGetState: {
        const ButtonState& state = StateOf(button);
        return std::intptr_t(state.check | (state.pushed ? kButtonStatePushed : 0) |
                             (state.focus ? kButtonStateFocus : 0) | (state.hot ? kButtonStateHot : 0));
    }
    case kButtonSetState:
        if (StateOf(button).pushed != (wParam != 0)) {
            StateOf(button).pushed = wParam != 0;
            Redraw(button);
        }
        return 0;
    case kButtonSetStyle: {
        // The upper 16 bits, which hold the general window style, are kept: 0x50010003 with a
        // wParam of 0 becomes 0x50010000, turning an automatic check box into a push button.
        const std::uint32_t style = (GetWindowStyle(button) & ~0xFFFFu) | (std::uint32_t(wParam) & 0xFFFFu);
        (void)SetWindowStyle(button, style); // a live window: it is the one being handled
        if (lParam)
            Redraw(button);
        return 0;
    }
    case kButtonClick:
        if (!group && IsWindowEnabled(button))
            Click(button);
        return 0;
    case kButtonGetImage:
        return std::intptr_t(StateOf(button).image);
    case kButtonSetImage: {
        ButtonState& state = StateOf(button);
        const PIC* old = state.image;
        state.image = reinterpret_cast<const PIC*>(lParam);
        Redraw(button);
        return std::intptr_t(old);
    }
    default:
        break;
    }
    return DefaultWindowProcedure(button, message, wParam, lParam);
}

} // namespace

std::vector<WindowHandle> GetRadioGroup(WindowHandle button)
{
    std::vector<WindowHandle> group;
    const WindowHandle parent = GetParentWindow(button);
    if (!parent)
        return group;
    // The tab order: the z-order, topmost first, as keyboard focus traversal takes it. A group
    // runs from a window with the group style to the next one.
    const std::vector<WindowHandle> children = GetChildWindows(parent);
    std::size_t at = 0;
    while (at < children.size() && children[at] != button)
        ++at;
    if (at == children.size())
        return group;
    // Walks back to the nearest window with the group style, the button itself included, or to the
    // first child if there is none. With children A (group), B, C, D (group), asking for C starts
    // at A and the loop below stops before D.
    std::size_t first = at;
    while (first > 0 && !(GetWindowStyle(children[first]) & kStyleGroup))
        --first;
    for (std::size_t i = first; i < children.size(); ++i) {
        if (i > first && (GetWindowStyle(children[i]) & kStyleGroup))
            break;
        // Controls of other classes or kinds inside the group are left out but do not end it.
        if (GetWindowClassName(children[i]) == kButtonClassName &&
            IsRadioButtonType(GetButtonType(children[i])))
            group.push_back(children[i]);
    }
    return group;
}

std::uint32_t GetButtonType(WindowHandle button)
{
    return GetWindowStyle(button) & kButtonTypeMask;
}

bool IsCheckableButtonType(std::uint32_t type)
{
    return type == kButtonCheckBox || type == kButtonAutoCheckBox || type == kButtonRadio ||
           type == kButtonThreeState || type == kButtonAutoThreeState || type == kButtonAutoRadio;
}

bool IsRadioButtonType(std::uint32_t type)
{
    return type == kButtonRadio || type == kButtonAutoRadio;
}

bool RegisterButtonClass()
{
    if (FindWindowClass(kButtonClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = kButtonClassName;
    // With double clicks enabled the second press of a fast pair arrives as LButtonDblClk, which
    // the procedure handles like a first press, so fast clicking loses no click. The redraw styles
    // repaint the whole button when its size changes.
    windowClass.style = kClassDoubleClicks | kClassHorizontalRedraw | kClassVerticalRedraw;
    windowClass.procedure = &ButtonProcedure;
    return RegisterWindowClass(windowClass);
}
