// The button field: one button cell in a control window.

#include "ui/cell/GSButtonField.h"

GSButtonField::GSButtonField(std::uint64_t controlId) : GSCellUserWindow(controlId)
{
    SetCell(&m_buttonCell, 0);
    SetFrameKind(32);
    m_buttonCell.SetFlagBit(GSCell::kFlagHoverTracking, true);
}

GSButtonField::~GSButtonField()
{
    // The cell goes before the window part: nothing may reach it through the host any more.
    m_cell = nullptr;
}

std::int32_t GSButtonField::GetIntValue() const
{
    return m_buttonCell.IsHighlighted() ? 1 : 0;
}

void GSButtonField::SetIntValue(std::int32_t value)
{
    m_value = value;
    m_buttonCell.SetHighlighted(value != 0 ? 1 : 0, 1);
}

void GSButtonField::SetText(const GSString& text)
{
    m_buttonCell.SetTitle(text);
    if (IsBound())
        GSBaseWindow::Invalidate(nullptr, false);
}

void GSButtonField::SetImage(const PIC& picture, std::int16_t redraw)
{
    m_buttonCell.SetImage(picture, GSButtonCell::kPictureNormal);
    m_drawOption = 1;
    if (redraw && IsBound())
        GSBaseWindow::Invalidate(nullptr, false);
}

void GSButtonField::MakePushButton(const PIC& picture, const GSString& text)
{
    m_buttonCell.MakePushButton(picture);
    m_buttonCell.SetTitle(text);
}

void GSButtonField::MakeToggleButton(const PIC& onPicture, const PIC& offPicture, const GSString& text)
{
    m_buttonCell.MakeToggleButton(onPicture, offPicture);
    m_buttonCell.SetTitle(text);
}
