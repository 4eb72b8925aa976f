// Native buttons as toolkit controls.

#include "ui/native/GSButton.h"

#include "platform/system/SystemColors.h"

#include <algorithm>

using namespace platform;

namespace {

// The list is a function-local static, so it is built by the first GSButton constructor that needs
// it and outlives static buttons. It holds plain pointers and owns nothing: the constructor adds a
// button and the destructor takes it out.
std::vector<GSButton*>& LiveButtons()
{
    static std::vector<GSButton*> buttons = [] {
        std::vector<GSButton*> list;
        list.reserve(32);
        return list;
    }();
    return buttons;
}

} // namespace

// ---- the adopted native button --------------------------------------------------------------------------

CExtendedButton::CExtendedButton() = default;

// A refused window (null, of another class, or not subclassed) leaves the recorded style and both
// flags as they were.
bool CExtendedButton::Adopt(WindowHandle window)
{
    if (!window || GetWindowClassName(window) != kButtonClassName)
        return false;
    if (!SubclassWindow(window))
        return false;
    // This is a snapshot. Later style changes, such as the switch to three states, do not reach
    // it, so GSButton reads the window's current style instead.
    m_buttonStyle = GetWindowStyle(window);
    m_captured = 0;
    m_restoringCheck = 0;
    return true;
}

// The flag alone does not prove that the capture is still here. Asking GetCapture first keeps this
// from taking the capture away from another window that has got it since.
void CExtendedButton::ReleaseCaptureIfHeld()
{
    if (m_captured && GetCapture() == m_hWnd)
        ReleaseCapture();
    m_captured = 0;
}

void CExtendedButton::SetCheck(std::uint32_t check)
{
    ReleaseCaptureIfHeld();
    (void)SendMessage(kButtonSetCheck, check, 0);
}

void CExtendedButton::SetState(std::uint32_t pushed)
{
    ReleaseCaptureIfHeld();
    (void)SendMessage(kButtonSetState, pushed, 0);
}

// The native procedure runs inside most cases, with work before and after it. Handlers it calls
// may destroy the window, so the code after it tests a local copy of the handle first.
std::intptr_t CExtendedButton::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::LButtonDown:
    case msg::LButtonDblClk: { // the second press of a double click is a press as well
        // Set before the native procedure runs, so that a focus message arriving during the press
        // is not taken for keyboard focus.
        m_captured = 1;
        const WindowHandle self = m_hWnd;
        const std::intptr_t result = CWnd::WindowProc(message, wParam, lParam);
        // The press is told at once (the native button tells only the click, at release).
        if (IsWindow(self) && GetButtonType(self) != kButtonGroupBox) {
            // The command carries the control id in the low word and the notification in the high
            // word, as a native click does. HandleButtonNotification receives it as kButtonHilite
            // and reports action kind 1.
            if (const WindowHandle parent = GetParentWindow(self))
                (void)SendWindowMessage(parent, msg::Command,
                                        (GetWindowId(self) & 0xFFFF) | (std::uint64_t(kButtonHilite) << 16),
                                        std::int64_t(self));
        }
        return result;
    }
    case msg::LButtonUp:
        m_captured = 0;
        break;
    case msg::SetFocus: {
        // A radio button that gets the focus by keyboard checks itself natively (and unchecks its
        // group): keep the checks the group had, and let the click it reports pass unnoticed.
        std::vector<std::pair<WindowHandle, std::uint32_t>> noted;
        const std::uint32_t type = GetButtonType(m_hWnd);
        if (!m_captured && IsRadioButtonType(type)) {
            // The checks must be read before the native procedure runs, because that is where the
            // group changes.
            for (const WindowHandle member : GetRadioGroup(m_hWnd))
                noted.push_back({member, std::uint32_t(SendWindowMessage(member, kButtonGetCheck, 0, 0))});
            // While this is set, HandleButtonNotification drops clicks from this button. It stays
            // set until the old checks are back, so clicks reported during the restoring are
            // dropped too.
            m_restoringCheck = 1;
        } else {
            m_restoringCheck = 0;
        }
        const WindowHandle self = m_hWnd;
        const std::intptr_t result = CWnd::WindowProc(message, wParam, lParam);
        if (!IsWindow(self))
            return result;
        if (m_restoringCheck) {
            ReleaseCaptureIfHeld();
            // Each member is tested again, since a handler run by the focus change may have
            // destroyed some of them.
            for (const auto& [member, check] : noted)
                if (IsWindow(member))
                    (void)SendWindowMessage(member, kButtonSetCheck, check, 0);
            m_restoringCheck = 0;
        }
        return result;
    }
    case msg::EraseBackground:
        return 1;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the control ------------------------------------------------------------------------------------------

GSButton::GSButton(std::uint64_t controlId) : m_controlId(controlId)
{
    LiveButtons().push_back(this);
}

// The picture goes first, while the window is still attached, because the native button was given
// the address of m_shown, which dies with this object.
GSButton::~GSButton()
{
    FreeBitmap();
    auto& list = LiveButtons();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_button.GetSafeHwnd())
        (void)m_button.UnsubclassWindow();
}

CWnd* GSButton::GetNativeWindow() const
{
    return const_cast<CExtendedButton*>(&m_button);
}

// Letting go succeeds even when no window was held. The pictures stay in the members, so a window
// adopted later can show them.
bool GSButton::SetWindow(CWnd* parent)
{
    if (!parent) {
        if (m_button.GetSafeHwnd())
            (void)m_button.UnsubclassWindow();
        return true;
    }
    const WindowHandle item = GetChildWithId(parent->GetSafeHwnd(), m_controlId);
    if (!m_button.Adopt(item))
        return false;
    // A picture set before there was a window could not be sent then; this sends it.
    UpdateImage();
    return true;
}

// Reading can change the button: a mixed check is reported once as kMixedValue, and the read may
// also switch the native kind back to two states.
std::int32_t GSButton::GetIntValue()
{
    const WindowHandle native = m_button.GetSafeHwnd();
    // The stored value is reduced again here because SetAllowsMixed may have been turned off since
    // it was stored; a kept kMixedValue then reads as 1.
    if (!native)
        return m_allowsMixed ? m_value : (m_value != 0 ? 1 : 0);
    const std::uint32_t check = std::uint32_t(m_button.SendMessage(kButtonGetCheck));
    if (check == kButtonIndeterminate) {
        // Read once, the mixed state gives way: the box goes back to two states.
        if ((GetWindowStyle(native) & 0xFFFF) == kButtonAutoThreeState)
            (void)m_button.SendMessage(kButtonSetStyle,
                                       (GetWindowStyle(native) & 0xFFF0) | kButtonAutoCheckBox, 1);
        return kMixedValue;
    }
    return std::int32_t(check);
}

void GSButton::SetIntValue(std::int32_t value)
{
    const WindowHandle native = m_button.GetSafeHwnd();
    if (!native) {
        m_value = m_allowsMixed ? value : (value != 0 ? 1 : 0);
        return;
    }
    std::uint32_t check;
    // The three-state kind has to be set before the check. The mask keeps the low word without its
    // last four bits, which hold the button type: 0x50012345 gives 0x2340, and the new type is put
    // in.
    if (m_allowsMixed && value == kMixedValue) {
        (void)m_button.SendMessage(kButtonSetStyle, (GetWindowStyle(native) & 0xFFF0) | kButtonAutoThreeState,
                                   1);
        check = kButtonIndeterminate;
    } else {
        // Without mixed values, kMixedValue is just a nonzero number and checks the box, as 7 or
        // -1 would.
        check = value != 0 ? kButtonChecked : kButtonUnchecked;
    }
    m_button.SetCheck(check);
}

void GSButton::SetImage(const GSBitmapID& picture)
{
    // Ids that hold pictures differ when their pictures do, which the id comparison leaves out.
    const PIC& held = picture.GetIconRecord().GetHeldPicture();
    const bool same = picture == m_pictureID && held == m_pictureID.GetIconRecord().GetHeldPicture();
    if (!same) {
        FreeBitmap();
        // The id is stored after FreeBitmap, which resets it along with both pictures; the emptied
        // pictures make UpdateImage load anew.
        m_pictureID = picture;
    }
    UpdateImage();
}

void GSButton::SetImageAndTitle(const GSBitmapID& picture, const GSString& title)
{
    SetImage(picture);
    SetTitleText(title);
}

void GSButton::SetTitleText(const GSString& title)
{
    // An empty title leaves the present text alone. Without a window the title is dropped, not
    // kept for later.
    if (title.HasText() && m_button.GetSafeHwnd()) {
        const std::u16string text = title.ToBSTR();
        (void)m_button.SendMessage(msg::SetText, 0, std::int64_t(text.c_str()));
    }
}

void GSButton::SetImage(const PIC& picture)
{
    if (!(picture == m_picture)) {
        FreeBitmap();
        m_picture = picture;
    }
    UpdateImage();
}

void GSButton::SetImageAndTitle(const PIC& picture, const GSString& title)
{
    SetImage(picture);
    SetTitleText(title);
}

// The native button is told to drop the picture before m_shown is replaced, since it was given
// that member's address.
void GSButton::FreeBitmap()
{
    if (m_button.GetSafeHwnd() && !m_shown.IsEmpty())
        (void)m_button.SendMessage(kButtonSetImage, 0, 0);
    m_picture = PIC();
    m_shown = PIC();
    m_pictureID = GSBitmapID(0, GSBitmapID::kStyleCallerMode);
}

// Works in two cached stages: m_picture is the source and m_shown the copy to display. Each is
// filled when empty, so a new picture shows after FreeBitmap has cleared both.
void GSButton::UpdateImage()
{
    if (!m_button.GetSafeHwnd())
        return;
    if (m_picture.IsEmpty() && m_pictureID.IsSet()) {
        // The id's own picture, else the bitmap resource of its index; one-bit pictures are
        // not shown.
        PIC loaded = m_pictureID.GetIconRecord().GetHeldPicture();
        if (loaded.IsEmpty() && loaded.LoadBitmapResource(m_pictureID.GetIndex()) != 0)
            loaded = PIC();
        if (!loaded.IsEmpty() && loaded.GetType() != kPicTypeBitmap)
            m_picture = loaded;
    }
    // The recolouring is done on a copy, so m_picture keeps its own pixels and SetImage can still
    // compare it with a new picture.
    if (m_shown.IsEmpty() && !m_picture.IsEmpty()) {
        PIC shown;
        if (shown.CopyFrom(m_picture) == 0 && shown.GetType() == kPicTypeRGB) {
            // The light grey of old button pictures shows as the current face colour.
            const std::uint32_t face = GetSystemColor(kColorButtonFace);
            // The colour holds red in its lowest byte: 0x00F0E6DC gives red 0xDC, green 0xE6 and
            // blue 0xF0.
            const std::uint8_t fr = std::uint8_t(face), fg = std::uint8_t(face >> 8),
                               fb = std::uint8_t(face >> 16);
            const auto size = shown.GetSize();
            for (std::int32_t y = 0; y < size.y; ++y) {
                // The address is asked for on each row, so nothing is assumed about padding
                // between rows; within a row a pixel takes three bytes.
                std::uint8_t* p = shown.GetWritablePixelAddress({0, y});
                for (std::int32_t x = 0; x < size.x; ++x, p += 3)
                    if (p[0] == 192 && p[1] == 192 && p[2] == 192) {
                        p[0] = fr;
                        p[1] = fg;
                        p[2] = fb;
                    }
            }
        }
        m_shown = shown;
    }
    // Sent even when the copy was made earlier, because a newly adopted window has not been given
    // it yet.
    if (!m_shown.IsEmpty())
        (void)m_button.SendMessage(kButtonSetImage, 0, std::int64_t(&m_shown));
}

// With a double-click time of 500, clicks at 1000 and 1400 make a double click, and a third at
// 1800 counts as one again, because the last time moves with each click. m_haveClicked keeps the
// first click from being measured against 0.
void GSButton::RecordClick(std::uint64_t now)
{
    m_doubleClick = (m_haveClicked && now - m_lastClick < GetDoubleClickTime()) ? 1 : 0;
    m_lastClick = now;
    m_haveClicked = true;
}

// The reference is to the live list itself: creating or destroying a button during a walk over it
// invalidates the iterators.
const std::vector<GSButton*>& GSButton::GetButtonList()
{
    return LiveButtons();
}

GSButton* GSButton::FindButton(WindowHandle native)
{
    if (!native)
        return nullptr;
    const WindowHandle parent = GetParentWindow(native);
    const std::uint64_t id = GetWindowId(native);
    // The search runs in order of construction, so of two attached buttons with the same parent
    // and id the older one is found.
    for (GSButton* button : LiveButtons()) {
        const WindowHandle own = button->m_button.GetSafeHwnd();
        if (own && GetParentWindow(own) == parent && button->m_controlId == id)
            return button;
    }
    return nullptr;
}

std::int16_t GSButton::HandleButtonNotification(std::int32_t code, WindowHandle native)
{
    GSButton* button = FindButton(native);
    if (!button)
        return 0;
    // Read before the handler runs, because the button may be gone afterwards.
    const std::int16_t handled = button->HasActionHandler() ? 1 : 0;
    switch (code) {
    case kButtonClicked:
        if (!button->m_button.IsRestoringCheck()) {
            // Recorded before the handler is called, so WasDoubleClick already answers for this
            // click inside it.
            button->RecordClick(GetMessageTime());
            (void)button->NotifyAction(0); // the handler may destroy the button: nothing follows
        }
        break;
    case kButtonHilite:
    case kButtonUnhilite:
        (void)button->NotifyAction(1);
        break;
    default:
        break;
    }
    return handled;
}
