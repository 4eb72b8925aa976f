// The checkable string cell: toggling by mark and text, the tree node, settings and drawing.

#include "ui/cell/GSCheckableStringCell.h"

#include "ui/cell/GSCellUserWindow.h"

#include "drawing/tests/PaintTestDrawing.h"
#include "fonts/value/GSFont.h"
#include "foundation/string/GSStringTree.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Keeps the action kinds in the order they arrive, so a test can compare the whole sequence and
// notice an extra, lost or swapped report.
class ActionRecorder : public GSCellDelegate
{
public:
    std::int32_t CellAction(std::int32_t kind, GSCell*) override
    {
        // Redraw requests are dropped; otherwise the exact comparisons below would depend on how
        // often the cell asks to be painted.
        if (kind != kCellActionRedraw)
            kinds.push_back(kind);
        return 0;
    }
    std::vector<std::int32_t> kinds;
};

// A host without a native window: event points are taken as they are.
class MatrixHost : public TestBaseWindow
{
public:
    void* QueryInterface(const char* name) override
    {
        // The name is compared by content, not by pointer. A non-null answer is what makes the
        // cell leave presses to its host.
        return std::string(name) == "MatrixInterface" ? this : nullptr;
    }
};

// The frame starts at 0,0, so an event's x is also the distance from the cell's left edge.
const GSIntRect kFrame{0, 0, 200, 20};

// The y is fixed at 10, halfway down the 20-high kFrame, so tests vary x alone.
GSEvent Mouse(std::uint32_t kind, std::int32_t x, std::int16_t clicks = 1)
{
    GSEvent event;
    event.kind = kind;
    event.screen = {x, 10};
    event.clickCount = clicks;
    return event;
}

// A click (press and release) at x; answers whether both were handled.
bool Click(GSCheckableStringCell& cell, std::int32_t x)
{
    // Both results are stored before they are combined. Writing the two calls around && would skip
    // the release whenever the press is declined.
    const bool pressed = cell.HandleMouse(kFrame, Mouse(kEventLeftPress, x)) != 0;
    const bool released = cell.HandleMouse(kFrame, Mouse(kEventLeftRelease, x)) != 0;
    return pressed && released;
}

// Where the text lies: past the mark.
std::int32_t TextX(GSCheckableStringCell& cell)
{
    // Asked from the cell rather than fixed, because the content rect moves with the mark and the
    // tree indent.
    return cell.GetContentRect(kFrame).x + 3;
}

} // namespace

TEST(CheckableStringCell, ClickOnTheMarkTogglesAndUpdatesTheNode)
{
    GSCheckableStringCell cell(GSString("Layers"));
    ActionRecorder recorder;
    cell.SetHost(nullptr, &recorder);
    GSCheckableStringTree* node = new GSCheckableStringTree(GSString("Layers"), 0);
    // The test holds its own reference, so the node can still be read after the clicks, until the
    // Release at the end.
    node->Retain();
    cell.SetTreeNode(node);

    EXPECT_TRUE(Click(cell, 3));
    EXPECT_EQ(cell.IsChecked(), 1);
    EXPECT_EQ(node->GetCheckState(), 1);
    // The recorder is read before the second click; that click would add another entry and break
    // the exact comparison.
    EXPECT_EQ(recorder.kinds, std::vector<std::int32_t>{GSCheckableStringCell::kActionToggled});

    EXPECT_TRUE(Click(cell, 3));
    EXPECT_EQ(cell.IsChecked(), 0);
    EXPECT_EQ(node->GetCheckState(), 0);
    node->Release();
}

TEST(CheckableStringCell, WhatAClickReaches)
{
    // Each row gets a fresh, unchecked cell and one click, so toggles also gives the expected
    // check state: 1 if the click reached the cell, else 0.
    const struct
    {
        const char* what;
        std::int32_t disabled;
        std::int16_t textToggles;
        bool onText;
        bool radio;
        bool toggles;
    } cases[] = {
        {"mark", 0, 1, false, false, true},
        {"text with text toggles", 0, 1, true, false, true},
        {"text without text toggles", 0, 0, true, false, false},
        {"mark without text toggles", 0, 0, false, false, true},
        {"disabled mark", GSCell::kDisabled, 1, false, false, false},
        {"invisible mark", GSCell::kInvisible, 1, false, false, false},
        {"radio mark", 0, 1, false, true, true},
    };
    for (const auto& c : cases) {
        GSCheckableStringCell cell(GSString("Channels"));
        ActionRecorder recorder;
        cell.SetHost(nullptr, &recorder);
        cell.SetTextToggles(c.textToggles);
        if (c.radio)
            cell.SetShowRadioMark(1);
        if (c.disabled)
            cell.SetDisabledState(c.disabled, 0);
        const std::int32_t x = c.onText ? TextX(cell) : 3;
        // The result is ignored; the check state and the recorder decide the case.
        Click(cell, x);
        EXPECT_EQ(cell.IsChecked(), c.toggles ? 1 : 0) << c.what;
        // Covers both directions: a toggle must be reported, and a click without effect must stay
        // silent.
        EXPECT_EQ(recorder.kinds.empty(), !c.toggles) << c.what;
    }

    // Far right of the text, and a cell without any mark: nothing.
    GSCheckableStringCell cell(GSString("A"));
    // 190 is still inside the 200-wide frame but well past a one-letter title, so the clickable
    // text ends with the text and not with the cell.
    EXPECT_FALSE(Click(cell, 190));
    cell.SetShowCheckBox(0);
    EXPECT_FALSE(Click(cell, 3));
    EXPECT_EQ(cell.IsChecked(), 0);
}

TEST(CheckableStringCell, PressesAreTakenUnlessTheMatrixTakesThem)
{
    GSCheckableStringCell cell(GSString("Paths"));
    EXPECT_EQ(cell.HandleMouse(kFrame, Mouse(kEventLeftPress, 3)), 1);
    EXPECT_EQ(cell.HandleMouse(kFrame, Mouse(kEventLeftPress, 3, 2)), 0); // a double click
    EXPECT_EQ(cell.HandleMouse(kFrame, Mouse(kEventRightPress, 3)), 0);
    MatrixHost matrix;
    cell.SetHost(&matrix, nullptr);
    // The same press returned 1 above; the host is all that changed.
    EXPECT_EQ(cell.HandleMouse(kFrame, Mouse(kEventLeftPress, 3)), 0);
    EXPECT_EQ(cell.HandleMouse(kFrame, Mouse(kEventLeftRelease, 3)), 1); // the release still toggles
    // The presses above must leave the state alone: the one toggle belongs to the release.
    EXPECT_EQ(cell.IsChecked(), 1);
}

TEST(CheckableStringCell, SelectWhenCheckedHighlightsAndReportsFirst)
{
    GSCheckableStringCell cell(GSString("History"));
    ActionRecorder recorder;
    cell.SetHost(nullptr, &recorder);
    cell.SetSelectWhenChecked(1);
    Click(cell, 3);
    EXPECT_TRUE(cell.IsHighlighted());
    // Kind 0, the selection, comes before the toggle. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(recorder.kinds, (std::vector<std::int32_t>{0, GSCheckableStringCell::kActionToggled}));
    recorder.kinds.clear();
    Click(cell, 3); // unticking reports only the toggle
    EXPECT_EQ(recorder.kinds, std::vector<std::int32_t>{GSCheckableStringCell::kActionToggled});
}

TEST(CheckableStringCell, DeletedByItsSelectionActionTouchesNothing)
{
    struct Deleter : GSCellDelegate
    {
        std::int32_t CellAction(std::int32_t kind, GSCell* cell) override
        {
            // Kind 0 arrives before the toggle report, so the cell is destroyed while its
            // HandleMouse is still running.
            if (kind == 0)
                cell->Release();
            return 0;
        }
    } deleter;
    auto* cell = new GSCheckableStringCell(GSString("Gone"));
    // This is the reference the deleter drops. The cell must live on the heap, and the test must
    // not release it again.
    cell->Retain();
    cell->SetHost(nullptr, &deleter);
    cell->SetSelectWhenChecked(1);
    EXPECT_TRUE(Click(*cell, 3)); // must not touch the cell after it went (the sanitizer tells)
}

TEST(CheckableStringCell, SettingsMarksAndCopies)
{
    GSCheckableStringCell cell(GSString("Masks"), 1);
    // The two marks exclude each other: turning one on turns the other off, checked here in both
    // directions.
    cell.SetShowRadioMark(1);
    EXPECT_EQ(cell.ShowsCheckBox(), 0);
    cell.SetShowCheckBox(1);
    EXPECT_EQ(cell.ShowsCheckBox(), 1);
    EXPECT_EQ(cell.ShowsRadioMark(), 0);

    PIC picture(kPicTypeRGB, {8, 8}, true);
    cell.SetPicture(&picture);
    cell.SetOption(7);
    cell.SetTextToggles(0);
    EXPECT_FALSE(cell.GetPicture().IsEmpty());
    EXPECT_NE(cell.GetPicture().GetStore(), picture.GetStore()); // a copy of its own

    GSCheckableStringCell copy;
    EXPECT_EQ(cell.CopyTo(&copy), 0);
    EXPECT_EQ(copy.IsChecked(), 1);
    EXPECT_EQ(copy.GetOption(), 7);
    EXPECT_STREQ(copy.GetTitle().CString(), "Masks");
    EXPECT_FALSE(copy.GetPicture().IsEmpty());
    EXPECT_EQ(Click(copy, TextX(copy)), false); // text toggles 0 came along

    GSStringTree other;
    // CopyTo answers 0 on success and 1 when the target is another type of object.
    EXPECT_EQ(cell.CopyTo(&other), 1);

    GSCell* made = cell.CopyCell();
    ASSERT_NE(made, nullptr);
    made->Retain();
    EXPECT_EQ(static_cast<GSCheckableStringCell*>(made)->GetOption(), 7);
    made->Release();

    cell.SetPicture(nullptr);
    EXPECT_TRUE(cell.GetPicture().IsEmpty());
    // The check box was already showing, so the visible change here is the check state going from
    // 1 back to 0.
    cell.ResetOptions();
    EXPECT_EQ(cell.IsChecked(), 0);
    EXPECT_EQ(cell.ShowsCheckBox(), 1);
}

TEST(CheckableStringCell, TakesItsStateFromTheTreeNode)
{
    GSCheckableStringTree* node = new GSCheckableStringTree(GSString("Navigator"), 1);
    node->Retain();
    node->SetDisplayFlag(3);
    GSCheckableStringCell cell;
    // Set beforehand to show that taking a node's state replaces the radio mark with the check
    // box.
    cell.SetShowRadioMark(1);
    cell.TakeFromTreeNode(node);
    EXPECT_STREQ(cell.GetTitle().CString(), "Navigator");
    EXPECT_EQ(cell.IsChecked(), 1);
    EXPECT_EQ(cell.ShowsCheckBox(), 1);
    EXPECT_EQ(cell.ShowsRadioMark(), 0);
    // The option comes from the node's display flag, the 3 set above.
    EXPECT_EQ(cell.GetOption(), 3);
    node->Release();
}

TEST(CheckableStringCell, ContentRectLeavesRoomForTheMark)
{
    GSCheckableStringCell cell(GSString("Text"));
    const GSIntRect withMark = cell.GetContentRect(kFrame);
    EXPECT_GT(withMark.x, 0);
    // The mark takes its room from the left alone: if x were 18, the width would be 182 and the
    // right edge would stay at 200.
    EXPECT_EQ(withMark.x + withMark.width, kFrame.width);
    cell.SetTreeIndent(16);
    EXPECT_EQ(cell.GetContentRect(kFrame).x, withMark.x + 16);
    cell.SetTreeIndent(0);
    cell.SetShowCheckBox(0);
    EXPECT_EQ(cell.GetContentRect(kFrame).x, 0);
    // Without a mark the text would start at 0; reserving the space lines it up with rows that
    // have one.
    cell.SetReserveMarkSpace(1);
    EXPECT_EQ(cell.GetContentRect(kFrame).x, withMark.x);
}

TEST(CheckableStringCell, Drawing)
{
    // Must be in force before the background colour is read, so that the fill and the cells use
    // the same interface look.
    ui_test::DarkInterfaceScope light(false);
    auto drawing = drawing_test::MakePaintDrawing(160, 66, true);
    drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
    drawing->FillIntRect(GSIntRect{0, 0, 160, 66});
    GSCheckableStringCell on(GSString("Checked"), 1);
    on.Draw(drawing.get(), GSIntRect{2, 2, 156, 20}, nullptr);
    GSCheckableStringCell radio(GSString("Radio"), 1);
    radio.SetShowRadioMark(1);
    radio.SetTreeIndent(16);
    radio.Draw(drawing.get(), GSIntRect{2, 22, 156, 20}, nullptr);
    GSCheckableStringCell hidden(GSString("Hidden"), 1);
    hidden.SetDisabledState(GSCell::kInvisible, 0);
    hidden.Draw(drawing.get(), GSIntRect{2, 44, 156, 20}, nullptr);
    // The invisible row stays background.
    const std::uint8_t* row = drawing->picture.GetRow(54);
    for (int x = 2; x < 150; ++x)
        ASSERT_EQ(row[3 * x], row[3 * 2]) << x;
    // The marks and texts left ink.
    int ink = 0;
    // Rows 2 to 41 cover exactly the two visible cells, 2 to 21 and 22 to 41. A pixel counts as
    // ink when its first channel is below 128, which relies on a light background.
    for (int y = 2; y < 42; ++y) {
        const std::uint8_t* r = drawing->picture.GetRow(y);
        for (int x = 0; x < 160; ++x)
            ink += r[3 * x] < 128;
    }
    EXPECT_GT(ink, 40);
    ui_test::ExpectMatchesUIFixture(drawing->picture, "checkable_string_cells", 24, 0.5);
}

class CheckableCellWindowTest : public WindowTest
{
};

TEST_F(CheckableCellWindowTest, AClickInAHostWindowTogglesTheNode)
{
    TestBaseWindow dialog;
    ASSERT_TRUE(dialog.CreateAt(nullptr, platform::Rect{100, 100, 400, 300}));
    GSCellUserWindow host(1200);
    ASSERT_TRUE(host.CreateInParent(&dialog, platform::Rect{10, 10, 210, 30}));
    auto* cell = new GSCheckableStringCell(GSString("Brushes"));
    cell->Retain();
    GSCheckableStringTree* node = new GSCheckableStringTree(GSString("Brushes"), 0);
    node->Retain();
    // This also ties the cell to the node: there is no SetTreeNode call here, yet the click below
    // must change the node.
    cell->TakeFromTreeNode(node);
    host.SetCell(cell, 0);
    std::vector<std::int32_t> kinds;
    host.SetActionHandler([&kinds](std::int32_t kind, GSCellUserWindow*) {
        kinds.push_back(kind);
        return 0;
    });
    const GSIntRect inner = host.GetInnerFrame();
    // This Click takes a window handle and a point, so the event goes through the host window
    // instead of straight into HandleMouse.
    Click(host.GetSafeHwnd(), {inner.x + 4, inner.y + inner.height / 2});
    EXPECT_EQ(cell->IsChecked(), 1);
    EXPECT_EQ(node->GetCheckState(), 1);
    EXPECT_EQ(kinds, std::vector<std::int32_t>{GSCheckableStringCell::kActionToggled});
    // The host lets go of the cell while the test's own reference still keeps it alive; the
    // Release calls follow.
    host.SetCell(nullptr, 0);
    cell->Release();
    node->Release();
}
