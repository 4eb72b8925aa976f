// The alert panel.

#include "ui/panel/GSAlertDialog.h"

#include "fonts/value/GSFont.h"
#include "ui/framework/CWnd.h"
#include "ui/native/GSDialogManager.h"
#include "ui/native/GSDialogResources.h"
#include "ui/window/GSAlertPanel.h"

#include <algorithm>
#include <cmath>

using namespace platform;

GSAlertDialog::GSAlertDialog(const GSString& heading, const GSString& message, const GSString texts[3])
    : GSFloatingPanel(kAlertDialogTemplate), m_message(message)
{
    for (int i = 0; i < 3; ++i)
        m_texts[i] = texts[i];
    if (heading.HasText())
        SetPlainTitle(heading);
    m_third.SetActionHandler([this](std::int32_t kind, GSButton*) {
        if (kind == 0)
            EndModal(2);
        return 1;
    });
}

void GSAlertDialog::AttachControls(GSDialogWindow* window)
{
    (void)m_third.SetWindow(window ? window->GetNativeWindow() : nullptr);
}

void GSAlertDialog::PanelDidOpen(GSDialogWindow* window)
{
    CWnd* native = window ? window->GetNativeWindow() : nullptr;
    if (!native || !native->IsBound())
        return;
    const WindowHandle dialog = native->GetSafeHwnd();
    (void)platform::SetWindowText(GetChildWithId(dialog, kAlertMessageItem), m_message.ToBSTR());

    // The row of buttons from the right edge of the template's row, first button rightmost,
    // each at least as wide as its place and its text. This runs after the dialog put OK left of
    // Cancel, so the order here is the one that shows.
    GSDialogTemplate layout;
    std::string error;
    if (!LoadDialogTemplate(kAlertDialogTemplate, layout, error))
        return;
    const GSDialogBaseUnits units = GetDialogBaseUnits(layout.fontFace, layout.fontPoints);
    std::int32_t right = 0, top = 0, width = 0, height = 0;
    for (const GSDialogTemplateItem& item : layout.items)
        if (item.id >= 1 && item.id <= 3) {
            const Rect frame = DialogUnitsToPixels(units, item.x, item.y, item.width, item.height);
            right = std::max(right, frame.right);
            top = frame.top;
            width = std::max(width, frame.Width());
            height = frame.Height();
        }
    const std::int32_t gap = DialogUnitsToPixels(units, 0, 0, 4, 0).Width();
    GSFont font = GSFont::GetStandardFont();
    std::int32_t x = right;
    for (int i = 0; i < 3; ++i) {
        const WindowHandle button = GetChildWithId(dialog, std::uint64_t(i + 1));
        if (!button)
            continue;
        if (!m_texts[i].HasText()) {
            (void)platform::ShowWindow(button, ShowCommand::Hide);
            continue;
        }
        (void)platform::SetWindowText(button, m_texts[i].ToBSTR());
        const std::int32_t textWidth = std::int32_t(std::ceil(font.MeasureText(m_texts[i]).x)) + 2 * gap;
        const std::int32_t w = std::max(width, textWidth);
        x -= w;
        (void)MoveWindow(button, Rect::FromSize(x, top, w, height));
        (void)platform::ShowWindow(button, ShowCommand::ShowNoActivate);
        x -= gap;
    }
}

void RegisterAlertDialog()
{
    SetAlertRunner([](const GSString& heading, const GSString& message, const GSString texts[3]) {
        GSAlertDialog panel(heading, message, texts);
        const std::int16_t result = panel.RunModal();
        // A panel that could not be shown answers the first button, as without a panel.
        return result < 0 || result > 2 ? std::int16_t(0) : result;
    });
}
