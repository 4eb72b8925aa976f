#pragma once
// The toolkit control for the native buttons of dialogs: push buttons, check boxes, radio buttons
// and group boxes. GSButton adopts the dialog's native button (subclassed into CExtendedButton),
// maps its value onto the check state (mixed values through the three-state kind), keeps its
// picture, and receives the native button's notifications through the global list of live
// buttons, which the dialog code searches by the notifying window.
//
// CExtendedButton fixes native behaviours: the press is told to the parent at once (highlight
// notification), a radio button that gets the focus by keyboard keeps the check it had, and the
// background is never erased.

#include "drawing/icons/GSBitmapID.h"
#include "foundation/string/GSString.h"
#include "picture/core/PIC.h"
#include "ui/framework/CWnd.h"
#include "ui/native/Button.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <functional>
#include <vector>

class CExtendedButton : public CWnd, public GSBaseWindow
{
public:
    CExtendedButton();
    CWnd* GetNativeWindow() const override { return const_cast<CExtendedButton*>(this); }

    // The native style, as it was when the window was adopted.
    std::uint32_t GetButtonStyle() const { return m_buttonStyle; }
    bool IsCaptured() const { return m_captured != 0; }
    bool IsRestoringCheck() const { return m_restoringCheck != 0; }
    void ReleaseCaptureIfHeld();
    void SetCheck(std::uint32_t check);
    void SetState(std::uint32_t pushed);
    [[nodiscard]] bool Adopt(platform::WindowHandle window);

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;

private:
    std::int16_t m_captured = 0;
    std::uint32_t m_buttonStyle = 0;
    std::int16_t m_restoringCheck = 0;
};

class GSButton : public GSBaseWindow
{
public:
    static constexpr std::int32_t kMixedValue = std::int32_t(0x80000000u);
    using ActionHandler = std::function<std::int32_t(std::int32_t kind, GSButton* button)>;

    explicit GSButton(std::uint64_t controlId);
    ~GSButton() override;
    GSButton(const GSButton&) = delete;
    GSButton& operator=(const GSButton&) = delete;

    CWnd* GetNativeWindow() const override;
    CExtendedButton& GetNativeButton() { return m_button; }
    std::uint64_t GetControlId() const { return m_controlId; }

    // With a parent: adopts the parent's child with the control id (false when there is none);
    // with null: lets the native window go.
    [[nodiscard]] bool SetWindow(CWnd* parent);
    std::int32_t GetIntValue();
    void SetIntValue(std::int32_t value);
    void SetAllowsMixed(bool on) { m_allowsMixed = on; }
    void SetActionHandler(ActionHandler handler) { m_handler = std::move(handler); }
    bool HasActionHandler() const { return static_cast<bool>(m_handler); }
    std::int32_t NotifyAction(std::int32_t kind) { return m_handler ? m_handler(kind, this) : 0; }

    // The picture the button shows (light grey 192, 192, 192 shows as the face colour): by picture
    // id, whose index names the bitmap resource unless its record holds a picture, or as a picture.
    void SetImage(const GSBitmapID& picture);
    void SetImage(const PIC& picture);
    void SetImageAndTitle(const GSBitmapID& picture, const GSString& title);
    void SetImageAndTitle(const PIC& picture, const GSString& title);
    const GSBitmapID& GetPictureID() const { return m_pictureID; }
    const PIC& GetShownImage() const { return m_shown; }
    void FreeBitmap();
    void RecordClick(std::uint64_t now);
    bool WasDoubleClick() const { return m_doubleClick != 0; }

    static const std::vector<GSButton*>& GetButtonList();
    // The live button whose native window is this window (same parent and control id).
    static GSButton* FindButton(platform::WindowHandle native);
    // A button's msg::Command notification: 1 when the button has an action handler, 0 otherwise
    // or when no live button is the window.
    static std::int16_t HandleButtonNotification(std::int32_t code, platform::WindowHandle native);

private:
    void UpdateImage();
    // The first text of the control, for a non-empty title.
    void SetTitleText(const GSString& title);

    std::uint64_t m_controlId;
    GSBitmapID m_pictureID{0, GSBitmapID::kStyleCallerMode};
    PIC m_picture;
    PIC m_shown;
    std::int16_t m_doubleClick = 0;
    std::uint64_t m_lastClick = 0;
    bool m_haveClicked = false;
    bool m_allowsMixed = false;
    std::int32_t m_value = 0;
    CExtendedButton m_button;
    ActionHandler m_handler;
};
