#pragma once
// A text cell with a check mark in front of its text: a check box or a radio mark, optionally
// with a small picture, drawn at the cell's tree indent. It shows one node of a checkable string
// tree in a tree list; a click on the mark (or, by default, on its text) toggles the check state,
// updates the tree node and tells the cell's delegate (kind 5; kind 0 first when ticking also
// selects the cell).

#include "picture/core/PIC.h"
#include "ui/cell/GSCell.h"

#include <cstdint>
#include <memory>

class GSCheckableStringTree;
class GSFont;

class GSCheckableStringCell : public GSCell
{
    GS_DECLARE_RUNTIME_CLASS(GSCheckableStringCell)

public:
    // The action sent after every toggle.
    static constexpr std::int32_t kActionToggled = 5;

    GSCheckableStringCell();
    explicit GSCheckableStringCell(const GSString& text);
    GSCheckableStringCell(const GSString& text, std::int16_t checked);
    ~GSCheckableStringCell() override;

    // ---- cell operations ------------------------------------------------------------------------
    GSCell* CopyCell() const override;
    // Only to a cell of the same runtime class: 1 for another class (nothing copied), 0 on success.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void* context) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;
    GSIntRect GetContentRect(const GSIntRect& frame) override;
    GSString GetTitle() const override { return m_text; }
    void SetTitle(const GSString& text) override { m_text = text; }
    // The text, check state, check-box switch, option and reserve-mark-space switch of the node.
    void TakeFromTreeNode(GSCheckableStringTree* node);
    void SetTreeNode(GSCheckableStringTree* node) { m_node = node; }
    GSCheckableStringTree* GetTreeNode() const { return m_node; }

    // ---- settings ---------------------------------------------------------------------------------
    // Clears the pressed look, stores the value when it differs, and redraws when asked.
    void SetChecked(std::int16_t checked, std::int16_t redraw);
    std::int16_t IsChecked() const { return m_checked; }
    // The two marks exclude each other.
    void SetShowCheckBox(std::int16_t on);
    void SetShowRadioMark(std::int16_t on);
    std::int16_t ShowsCheckBox() const { return m_checkBox; }
    std::int16_t ShowsRadioMark() const { return m_radioMark; }
    void SetReserveMarkSpace(std::int16_t on) { m_reserveMarkSpace = on; }
    void SetTextToggles(std::int16_t on) { m_textToggles = on; }
    void SetSelectWhenChecked(std::int32_t on) { m_selectWhenChecked = on; }
    void SetOption(std::int16_t option) { m_option = option; }
    std::int16_t GetOption() const { return m_option; }
    void SetTreeIndent(std::int32_t pixels) { m_treeIndent = pixels; }
    // Keeps a deep copy of a picture that is not empty; an empty one drops the cell's picture.
    void SetPicture(const PIC* picture);
    // The picture, or an empty picture.
    const PIC& GetPicture() const;
    // Checked 0, check box shown, radio mark hidden, select-when-checked 0, reserve mark space 0,
    // text toggles 1.
    void ResetOptions();
    void CopySettingsTo(GSCheckableStringCell& cell, bool deep) const;

private:
    bool HasMark() const { return m_checkBox || m_radioMark; }
    // The mark, with text toggles extended over the text and picture.
    GSIntRect HitArea(const GSIntRect& frame, GSFont& font) const;

    GSString m_text;
    std::int32_t m_treeIndent = 0;
    GSCheckableStringTree* m_node = nullptr; // not retained
    std::int16_t m_checked = 0;
    std::int16_t m_checkBox = 1;
    std::int16_t m_radioMark = 0;
    std::int16_t m_option = 0;
    std::int16_t m_reserveMarkSpace = 0;
    std::int16_t m_textToggles = 1;
    std::int32_t m_selectWhenChecked = 0;
    std::unique_ptr<PIC> m_picture;
};
