// The checkable string cell: a check box or radio mark before a text, toggled by a click.

#include "ui/cell/GSCheckableStringCell.h"

#include "fonts/system/GSScreenMetrics.h"
#include "fonts/value/GSFont.h"
#include "foundation/string/GSStringTree.h"
#include "ui/cell/GSCellText.h"
#include "ui/window/GSBaseWindow.h"

#include <algorithm>

// Draws a check box or radio mark, an optional picture and a text in one row, and flips the
// checked value when the left button is released over the row's hit area. Draw and HitArea both
// start from GetCheckBoxRect after the tree indent, so a change to the layout has to be made in
// both. A cell filled by TakeFromTreeNode stays tied to its node and writes each toggle back to
// it. HandleMouse updates the cell and node before it sends the toggled action.
GS_IMPLEMENT_RUNTIME_CLASS(GSCheckableStringCell, GSCell)

namespace {

// The space between the picture and the text.
constexpr std::int32_t kPictureSpacing = 2;

const PIC& EmptyPicture()
{
    // One shared object lets GetPicture answer a reference even when the cell has no picture.
    static const PIC empty;
    return empty;
}

} // namespace

GSCheckableStringCell::GSCheckableStringCell() = default;

GSCheckableStringCell::GSCheckableStringCell(const GSString& text) : m_text(text) {}

GSCheckableStringCell::GSCheckableStringCell(const GSString& text, std::int16_t checked)
    : m_text(text), m_checked(checked)
{
}

GSCheckableStringCell::~GSCheckableStringCell() = default;

// ---- settings -------------------------------------------------------------------------------------------

void GSCheckableStringCell::SetChecked(std::int16_t checked, std::int16_t redraw)
{
    // Setting the value from code also ends a press shown in progress, even when the value stays
    // the same.
    SetMouseDown(0, 0);
    if (checked != m_checked)
        m_checked = checked;
    if (redraw)
        SetNeedsDisplay(nullptr);
}

void GSCheckableStringCell::SetShowCheckBox(std::int16_t on)
{
    // At most one of the two marks is on: turning one on turns the other off, but turning one off
    // does not bring the other back.
    m_checkBox = on ? 1 : 0;
    if (on)
        m_radioMark = 0;
}

void GSCheckableStringCell::SetShowRadioMark(std::int16_t on)
{
    m_radioMark = on ? 1 : 0;
    if (on)
        m_checkBox = 0;
}

void GSCheckableStringCell::SetPicture(const PIC* picture)
{
    // Dropped before the checks, so a null, empty or uncopied picture leaves the cell with none.
    // The argument must therefore not be the cell's own picture.
    m_picture.reset();
    if (!picture || picture->IsEmpty())
        return;
    auto copy = std::make_unique<PIC>();
    if (copy->CopyFrom(*picture) != 0)
        return; // without memory the cell shows no picture
    m_picture = std::move(copy);
}

const PIC& GSCheckableStringCell::GetPicture() const
{
    return m_picture ? *m_picture : EmptyPicture();
}

void GSCheckableStringCell::ResetOptions()
{
    // Only the marks and their behaviour go back to defaults; text, picture, tree indent and node
    // stay.
    m_checked = 0;
    m_checkBox = 1;
    m_radioMark = 0;
    m_selectWhenChecked = 0;
    m_reserveMarkSpace = 0;
    m_textToggles = 1;
}

void GSCheckableStringCell::CopySettingsTo(GSCheckableStringCell& cell, bool deep) const
{
    // The tree node is not among the copied settings: a fresh copy shows the same state, but
    // toggling it does not write to the node.
    CopyCellSettings(0, cell);
    cell.m_text = m_text;
    cell.m_treeIndent = m_treeIndent;
    cell.m_checked = m_checked;
    cell.m_checkBox = m_checkBox;
    cell.m_radioMark = m_radioMark;
    cell.m_option = m_option;
    cell.m_reserveMarkSpace = m_reserveMarkSpace;
    cell.m_textToggles = m_textToggles;
    cell.m_selectWhenChecked = m_selectWhenChecked;
    if (m_picture && !m_picture->IsEmpty()) {
        if (deep)
            cell.SetPicture(m_picture.get());
        else
            cell.m_picture = std::make_unique<PIC>(*m_picture); // shares the pixels until written
    } else {
        cell.m_picture.reset();
    }
}

GSCell* GSCheckableStringCell::CopyCell() const
{
    auto* copy = new GSCheckableStringCell();
    CopySettingsTo(*copy, true);
    return copy;
}

GSStatus GSCheckableStringCell::CopyTo(GSObject* other)
{
    // The classes must be equal, so even a subclass is refused with 1; this is what makes the cast
    // below valid.
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    CopySettingsTo(*static_cast<GSCheckableStringCell*>(other), true);
    return 0;
}

void GSCheckableStringCell::TakeFromTreeNode(GSCheckableStringTree* node)
{
    // Kept as a plain pointer for HandleMouse, so the node has to outlive the cell or be released
    // by passing null, which leaves the text and state as they are.
    m_node = node;
    if (!node)
        return;
    m_text = node->GetString();
    m_checked = static_cast<std::int16_t>(node->GetCheckState());
    // A node without the flag does not switch the box off; the marks stay as they were.
    if (node->GetCheckBoxFlag())
        SetShowCheckBox(1);
    m_option = static_cast<std::int16_t>(node->GetDisplayFlag());
    m_reserveMarkSpace = static_cast<std::int16_t>(node->GetLinkFlag());
    SetMouseDown(0, 0);
}

// ---- geometry
// ----------------------------------------------------------------------------------------------

GSIntRect GSCheckableStringCell::GetContentRect(const GSIntRect& frame)
{
    // With no mark and no reserved space the text has the whole frame, and the tree indent is not
    // applied.
    if (!HasMark() && !m_reserveMarkSpace)
        return frame;
    GSFont font = GSFont::GetStandardFont();
    GSIntRect rect = frame;
    rect.x += m_treeIndent;
    rect.width = std::max(0, rect.width - m_treeIndent);
    const GSIntRect square = GetCheckBoxRect(rect, font);
    // Adding 0.49 before the cut rounds nearly to nearest: a space 3.6 wide becomes 4, one 3.4
    // wide becomes 3.
    const std::int32_t left =
        square.x + square.width + ScaleForUI(static_cast<std::int32_t>(font.MeasureText(" ").x + 0.49f));
    // The width is measured back from the frame's right edge: a frame at x 10, 100 wide, with left
    // at 30 leaves 80. A left beyond the edge gives 0.
    return GSIntRect{left, frame.y, std::max(0, frame.x + frame.width - left), frame.height};
}

GSIntRect GSCheckableStringCell::HitArea(const GSIntRect& frame, GSFont& font) const
{
    GSIntRect rect = frame;
    rect.x += m_treeIndent;
    rect.width = std::max(0, rect.width - m_treeIndent);
    GSIntRect area = GetCheckBoxRect(rect, font);
    // Otherwise only the mark itself takes the click. The right edge is summed in drawing order:
    // mark, a space, picture with its gap, text.
    if (m_textToggles) {
        std::int32_t right =
            area.x + area.width + ScaleForUI(static_cast<std::int32_t>(font.MeasureText(" ").x + 0.49f));
        if (m_picture && !m_picture->IsEmpty())
            right += area.height + ScaleForUI(kPictureSpacing);
        right += static_cast<std::int32_t>(font.MeasureText(m_text).x + 0.49f);
        // Cut at the frame, as the drawn text is: with the area at x 10, a right edge of 150 and a
        // frame ending at 120, the width is 110.
        area.width = std::min(right, frame.x + frame.width) - area.x;
        area.y = frame.y;
        area.height = frame.height;
    }
    return area;
}

// ---- drawing
// --------------------------------------------------------------------------------------------------

void GSCheckableStringCell::Draw(GSDrawing* drawing, const GSIntRect& frame, void* context)
{
    (void)context;
    // State 2 is hidden, so nothing is drawn; state 1 goes on and the text is drawn dimmed.
    if (IsDrawnDisabled(0) == 2 || !drawing)
        return;
    GSFont font = GSFont::GetStandardFont();
    GSIntRect rect = frame;
    if (HasMark()) {
        rect.x += m_treeIndent;
        rect.width = std::max(0, rect.width - m_treeIndent);
        if (m_checkBox) {
            rect = DrawCheckBoxArea(drawing, rect, font, m_checked);
            if (m_picture && !m_picture->IsEmpty()) {
                // The picture is no taller than the check box and is centred in the row: a side of
                // 13 in a height of 20 starts 3 below the top.
                const std::int32_t side = std::min(rect.height, GetCheckBoxRect(frame, font).height);
                const GSIntRect box{rect.x, rect.y + (rect.height - side) / 2, side, side};
                drawing->DrawPictureIntRect(*m_picture, nullptr, box, nullptr, 1.0f);
                const std::int32_t used = side + ScaleForUI(kPictureSpacing);
                rect.x += used;
                rect.width = std::max(0, rect.width - used);
            }
        } else {
            rect = DrawRadioMark(drawing, rect, font, m_checked);
        }
    } else if (m_reserveMarkSpace) {
        // Lines the text up with that of cells that do have a mark.
        rect = GetContentRect(frame);
    }
    (void)DrawCellText(drawing, rect, GSColor::Clear, GetTextColor(), font, kCellTextLeft, m_text, nullptr,
                       IsDrawnDisabled(0) ? 0 : 1, kCellTextTruncateEnd, nullptr);
}

// ---- mouse
// --------------------------------------------------------------------------------------------------------

std::int16_t GSCheckableStringCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    if (GetDisabledState() != 0)
        return 0;
    if (!HasMark() || (event.kind != kEventLeftPress && event.kind != kEventLeftRelease))
        return 0;
    GSFont font = GSFont::GetStandardFont();
    const GSIntRect area = HitArea(frame, font);
    if (!IntRectContains(area, ScreenToWindow(event.screen)))
        return 0;
    if (event.kind == kEventLeftRelease) {
        SetMouseDown(0, 0);
        // Any nonzero state goes to 0, so a value of 2 is cleared, not stepped.
        m_checked = m_checked ? 0 : 1;
        // Set up before the first action, because its receiver may delete this cell; once deleted,
        // no member may be touched and the event is just reported as taken.
        GSDeletionGuard guard(*this);
        if (m_selectWhenChecked && m_checked) {
            SetHighlighted(1, 0);
            SendAction(kCellActionFinal);
            if (guard.Deleted())
                return 1;
        }
        SetNeedsDisplay(nullptr);
        // Written before the action is sent, so a handler that reads the node finds the new state.
        // Nothing of the cell is used after that action.
        if (m_node)
            m_node->SetCheckState(static_cast<std::uint16_t>(m_checked));
        SendAction(kActionToggled);
        return 1;
    }
    // The second press of a double click is not claimed; toggling depends on the release alone.
    if (event.clickCount != 1)
        return 0;
    GSBaseWindow* host = GetWindow();
    // Answering 0 leaves the press to the matrix; elsewhere the cell claims it without changing
    // anything yet.
    if (host && host->QueryInterface("MatrixInterface"))
        return 0; // the matrix takes presses itself
    return 1;
}
