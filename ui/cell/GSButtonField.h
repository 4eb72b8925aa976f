#pragma once
// The simplest cell control: a cell host window holding one button cell of its own.

#include "ui/cell/GSButtonCell.h"
#include "ui/cell/GSCellUserWindow.h"

class GSButtonField : public GSCellUserWindow
{
public:
    explicit GSButtonField(std::uint64_t controlId);
    ~GSButtonField() override;

    GSButtonCell& GetButtonCell() { return m_buttonCell; }
    // The cell's highlighted bit.
    std::int32_t GetIntValue() const override;
    void SetIntValue(std::int32_t value) override;
    void SetText(const GSString& text);
    GSString GetTitle() const override { return m_buttonCell.GetTitle(); }
    void SetImage(const PIC& picture, std::int16_t redraw);
    void SetCellMode(std::int32_t mode) { m_buttonCell.SetMode(mode); }
    void MakePushButton(const PIC& picture, const GSString& text);
    void MakeToggleButton(const PIC& onPicture, const PIC& offPicture, const GSString& text);

private:
    GSButtonCell m_buttonCell;
};
