#pragma once
// The native window of every panel: a framework dialog built from the panel's numbered template
// that is at the same time the panel's GSDialogWindow. It forwards the dialog's life cycle to the
// dialog window (and so to the panel), puts OK left of Cancel when the template has Cancel
// entirely to the left of OK, offers Return and Escape to the panel, runs the dialog modally for
// it, and pre-translates keys: menu shortcuts (through the shortcut handler the application
// registers) for the keys no control took, except plain typing while a native edit control has
// the focus, then the dialog manager (Tab across the top dialog, arrows, mnemonics).

#include "ui/dialog/GSDialogWindow.h"
#include "ui/framework/CDialog.h"

#include <cstdint>
#include <functional>

class GSGenericDialog : public CDialog, public GSDialogWindow
{
public:
    GSGenericDialog(std::int32_t templateNumber, CWnd* parent);
    ~GSGenericDialog() override;

    using CDialog::DestroyWindow;
    using CDialog::EnableWindow;
    using CDialog::GetClientRect;
    using CDialog::GetParent;
    using CDialog::GetWindowText;
    using CDialog::Invalidate;
    using CDialog::PostMessage;
    using CDialog::SendMessage;
    using CDialog::SetFocus;
    using CDialog::SetWindowText;
    using CDialog::ShowWindow;
    using GSDialogWindow::Invalidate;

    // Creates the native window without a modal run (a floating panel's window).
    [[nodiscard]] bool Open();
    std::int16_t RunModal() override;
    void EndModal(std::int32_t code) override;
    void SetTransparencyMode(std::uint32_t mode) override;
    std::uint32_t GetTransparencyMode() const { return m_transparencyMode; }
    // Extra window styles the panel asks for (tool windows for floating panels).
    void SetExtraExStyle(std::uint32_t exStyle) { m_extraExStyle = exStyle; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(const platform::LoopMessage& message) override;

    // The application's menu shortcuts: given a virtual key and the modifiers (1 Shift, 2 Control,
    // 4 Alt), performs the command of the menu entry with that shortcut; true when one ran.
    using ShortcutHandler = std::function<bool(std::uint32_t key, std::uint32_t modifiers)>;
    static void SetShortcutHandler(ShortcutHandler handler);

protected:
    // Toolkit buttons with an action handler take their clicks first, then the framework dialog.
    bool OnCommand(std::uint64_t wParam, std::int64_t lParam) override;
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    void PostNcDestroy() override;

private:
    CWnd* m_parent;
    std::int16_t m_closeSeen = 0;
    std::uint32_t m_extraExStyle = 0;
};

// Puts the OK button (number 1) where the Cancel button (number 2) is and the other way round
// when Cancel lies entirely to the left of OK; true when they were exchanged.
bool ExchangeOkCancel(platform::WindowHandle dialog);
// Modal result mapping between the framework's dialog results and the toolkit's codes.
std::int16_t ToolkitResultOf(std::intptr_t dialogResult);
std::intptr_t DialogResultOf(std::int32_t toolkitCode);
