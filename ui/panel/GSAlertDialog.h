#pragma once
// The modal panel of RunAlertPanel (dialog template 157): the heading as the window title, the
// message above, up to three buttons in a row from the right, the first (the default, answered by
// Return) rightmost. The first button answers 0, the second 1 (also Escape and the close box),
// the third 2.

#include "foundation/string/GSString.h"
#include "ui/native/GSButton.h"
#include "ui/panel/GSFloatingPanel.h"

constexpr std::int32_t kAlertDialogTemplate = 157;
constexpr std::uint64_t kAlertMessageItem = 100;

class GSAlertDialog : public GSFloatingPanel
{
public:
    GSAlertDialog(const GSString& heading, const GSString& message, const GSString texts[3]);
    void AttachControls(GSDialogWindow* window) override;
    void PanelDidOpen(GSDialogWindow* window) override;

private:
    // The third button has no standard command: its toolkit button ends the run with 2.
    GSButton m_third{3};
    GSString m_message;
    GSString m_texts[3];
};

// Makes RunAlertPanel show this panel.
void RegisterAlertDialog();
