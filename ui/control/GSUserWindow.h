#pragma once
// The owner-drawn child window of a dialog that hosts a toolkit control: one object that is at the
// same time a native button window (owner-drawn), a toolkit window and a control. Controls that
// draw themselves derive from it. It turns the native window's messages into toolkit input
// events, paints through the toolkit window, manages the keyboard focus inside panels and its
// focus ring, and keeps a process-wide list of all user windows so that they can be found by
// native handle and repainted together.
//
// Keys: a dialog asks its focused control which keys it wants (msg::GetDlgCode, lParam the loop
// message being processed or 0). The user window translates the key at that moment and answers
// "all keys" (4) when the toolkit used it, else "characters" (0x80), so that unused keys (Tab,
// Return, Escape) go on to the dialog. The user window asks itself this before a key message is
// dispatched (PreTranslateMessage), as a dialog manager would.

#include "foundation/containers/PointerArray.h"
#include "platform/loop/MessageLoop.h"
#include "ui/control/GSControl.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSWindow.h"

#include <cstdint>

class GSUserWindow : public CWnd, public GSWindow, public GSControl
{
public:
    // Flag word bits.
    enum : std::uint32_t {
        kTakesFocus = 1u << 0,
        kFocusModeShift = 1,
        kFocusModeMask = 7u << 1,
        kKeysToView = 1u << 4,
        kHasFocus = 1u << 5,
        kHighlighted = 1u << 6,
    };
    // Answers to msg::GetDlgCode.
    enum : std::intptr_t { kWantsAllKeys = 4, kWantsChars = 0x80 };
    // Style of an owner-drawn button.
    static constexpr std::uint32_t kOwnerDrawStyle = 11;

    explicit GSUserWindow(std::int32_t controlId);
    // Leaves the list. The owner detaches (and destroys a window it created) before; a window it
    // created and left is destroyed here, a dialog item is given back.
    ~GSUserWindow() override;

    using CWnd::Invalidate;
    using GSBaseWindow::Invalidate;
    using GSControl::GetState;
    using GSControl::SetState;
    using GSControl::SetWindowText;

    // ---- the window ---------------------------------------------------------------------------------
    void* QueryInterface(const char* name) override;
    std::int16_t PreHandleEventOf(GSEvent& event) override;
    GSString GetToolTipText() override;
    GSString GetToolTipTitleAt(platform::Point point) override;
    GSString GetHelpTextAt(platform::Point point) override;

    // ---- added operations -----------------------------------------------------------------------------
    // 1 accepts gaining or losing the focus; a subclass answers 0 to refuse.
    virtual std::int16_t FocusWillChange(std::int16_t gaining);
    // 128: not handled.
    virtual std::int32_t ValidateMenuEntry(void* entry);
    virtual void PerformMenuEntry(void* entry);
    virtual void Redraw();

    // ---- the control ------------------------------------------------------------------------------------
    void SetModifierCursor(std::int32_t cursor) override;
    void AttachToWindow(GSBaseWindow* window) override;
    std::int32_t GetValue() override { return 0; }
    void SetValue(std::int32_t value) override { (void)value; }
    GSWindow* GetWindow() override { return this; }

    // ---- native window ----------------------------------------------------------------------------------
    // Creates the native window itself (class "button") in the parent; a zero rectangle fills the
    // parent's client area; control id 0 takes a free dialog item number. False on failure.
    [[nodiscard]] bool CreateNativeWindow(GSBaseWindow* parent, const platform::Rect& rect, bool keepZOrder,
                                          platform::WindowHandle insertAfter);
    void DestroyNativeWindow();
    // Subclasses the dialog item as this window's native window; false when there is none.
    [[nodiscard]] bool AttachDialogItem(CWnd* parent, std::int32_t id);
    void DetachNativeWindow();

    // ---- focus ------------------------------------------------------------------------------------------
    // Answers FocusWillChange's answer, or 1 when it was not asked (0 when gaining without bit 0).
    std::int16_t SetHasFocus(bool focused, bool redraw);
    std::int16_t HasFocus() const { return (m_userFlags & kHasFocus) ? -1 : 0; }
    std::int16_t GetFocusHighlight() const;
    void SetFocusHighlight(bool on);
    // Bit 0 checked, bit 3 enabled, bit 4 focused or highlighted, bit 2 focused.
    std::int32_t GetDrawState();
    void DrawFocusRing(GSDrawing* drawing);
    void TakeFocusModeFromDialog(GSBaseWindow* window);
    std::int32_t GetFocusReturnMode() const
    {
        return static_cast<std::int32_t>((m_userFlags & kFocusModeMask) >> 1);
    }
    void SetFocusReturnMode(std::int32_t mode);
    void SetTakesFocus(bool on);
    bool TakesFocus() const { return (m_userFlags & kTakesFocus) != 0; }
    void SetKeysToView(bool on);
    std::uint32_t GetUserFlags() const { return m_userFlags; }

    void InvalidateUnderneath();

    // ---- painting ---------------------------------------------------------------------------------------
    // Over the content: the focus ring.
    void DrawOverlay(GSDrawing* drawing, const GSWindowFloatRect& rect) override;

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    bool PreTranslateMessage(const platform::LoopMessage& message) override;
    void OnPaint() override;
    void PostNcDestroy() override;

private:
    // The message as a toolkit input event to this window (or, without a target, to the window
    // under the pointer); non-zero when it was handled.
    std::int16_t Forward(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam, bool toThis);
    std::intptr_t AnswerDialogCode(const platform::LoopMessage* message);

    std::uint32_t m_userFlags;
    std::int16_t m_lastPressClicks = 0;
    bool m_createdNative = false; // the native window is ours (CreateNativeWindow), not a dialog item
};

// ---- the list of user windows ------------------------------------------------------------------------

PointerArray& GetUserWindowArray();
GSUserWindow* FindUserWindowByHandle(platform::WindowHandle handle);
// Searched from the last created.
GSUserWindow* FindUserWindowByNativeWindow(const CWnd* native);
GSUserWindow* FindUserWindow(platform::WindowHandle parent, std::int32_t controlId);
// The user window of the toolkit window of the native window that has the focus, or null.
GSUserWindow* GetFocusedUserWindow();
GSUserWindow* QueryUserWindow(GSWindow* window);
// Repaint groups: windows whose state flags have bits 2 or 3 (document), bit 3 (layer), or all.
void RedrawDocumentDependentUserWindows();
void RedrawLayerDependentUserWindows();
void RedrawAllUserWindows();
// Whether the shared observer of "DefaultICCTransformDidChangeNotification" is registered.
bool IsUserWindowObserverRegistered();

// Menu commands go to the focused user window first: true when it answered (the state in out).
bool ValidateMenuEntryForFocus(void* entry, std::int32_t* state);
bool PerformMenuEntryForFocus(void* entry);

// Creates a native window of class "button" with the style for another window object; 0 on
// success, 1 on failure.
std::int16_t CreateButtonWindow(CWnd* window, CWnd* parent, const platform::Rect& rect, std::uint32_t style);
