#pragma once
// Dialog windows: a modal run (DoModal) that disables the owner and raises its frame's modal state
// until EndDialog, pumping the one main loop meanwhile; and a modeless dialog (CreateModeless)
// that leaves its owner enabled. A dialog made from a numbered template (resources/dialogs) gets
// its size, caption, styles and items from it; the dialog manager runs its keyboard interface
// (Tab, arrows in groups, mnemonics, Return for the default button, Escape for Cancel).

#include "ui/framework/CWnd.h"

#include <string>

// The standard dialog results (the ids of the OK and Cancel buttons).
constexpr std::intptr_t kDialogOk = 1;
constexpr std::intptr_t kDialogCancel = 2;

class CDialog : public CWnd
{
public:
    CDialog(const std::u16string& title, const platform::Rect& frame, CWnd* owner)
        : m_title(title), m_frame(frame), m_owner(owner)
    {
    }
    // A dialog laid out by the template of the number, centred over its owner.
    CDialog(std::int32_t templateNumber, CWnd* owner) : m_owner(owner), m_templateNumber(templateNumber) {}

    // Creates the dialog over its owner (or the main window), disables the owner, and runs the
    // loop until EndDialog; the dialog's window is gone afterwards. The result given to EndDialog,
    // or -1 when the dialog could not be made or the program quits meanwhile.
    virtual std::intptr_t DoModal();
    // A dialog that runs alongside its owner.
    [[nodiscard]] bool CreateModeless();
    // Ends the modal run with a result (a modeless dialog is destroyed).
    void EndDialog(std::intptr_t result);
    bool IsModalRunning() const { return m_running; }
    std::int32_t GetTemplateNumber() const { return m_templateNumber; }
    // Why the last creation failed (an unknown template number, a window that could not be made).
    const std::string& GetCreateError() const { return m_createError; }

    // Called once the dialog's window exists, before it shows.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(kDialogOk); }
    virtual void OnCancel() { EndDialog(kDialogCancel); }

    bool PreTranslateMessage(const platform::LoopMessage& message) override;

protected:
    bool OnCommand(std::uint64_t wParam, std::int64_t lParam) override;
    void OnClose() override { OnCancel(); }

private:
    [[nodiscard]] bool CreateDialogWindow();
    platform::WindowHandle OwnerWindow() const;
    [[nodiscard]] bool CreateFromTemplate(CWnd* owner);

    std::u16string m_title;
    platform::Rect m_frame;
    CWnd* m_owner;
    std::intptr_t m_result = -1;
    bool m_running = false;
    bool m_modal = false;
    std::int32_t m_templateNumber = 0;
    std::string m_createError;
};
