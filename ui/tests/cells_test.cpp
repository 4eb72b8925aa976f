// Cells in a host window on the headless window system: draw states, toggling by click, drag and
// key, the host's mapping of state and value, button cells with momentary and auto-repeating
// presses, drag sources, and cells destroyed by their own actions.

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "drawing/tests/PaintTestDrawing.h"
#include "foundation/string/GSStringTable.h"
#include "ui/cell/GSButtonCell.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/list/GSMatrixInterface.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A cell that draws nothing and counts what reaches it.
class TestCell : public GSCell
{
public:
    // Nothing is painted, so a test that uses this cell sees its effects through the counters
    // below and through the cell's own state.
    void Draw(GSDrawing*, const GSIntRect&, void*) override {}
    std::int16_t StartDrag(const GSIntRect&, const GSEvent&, std::int16_t*) override
    {
        // The answer 1 tells the caller that the request was taken. The overrides for double
        // clicks and editing answer the same way, so a test can tell from the counters which of
        // them a press led to.
        ++drags;
        return 1;
    }
    std::int16_t HandleDoubleClick() override
    {
        ++doubleClicks;
        return 1;
    }
    std::int16_t BeginEditingAt(const GSIntRect&, Point) override
    {
        ++edits;
        return 1;
    }
    void ShowMenu(const GSIntRect&, Point) override { ++menus; }
    int drags = 0, doubleClicks = 0, edits = 0, menus = 0;
};

TEST(Cells, DrawStatesAndFrameKinds)
{
    TestCell cell;
    EXPECT_EQ(cell.GetDrawState(), 0x1C); // no host: active; enabled
    // Three setters raise three bits: 0x3F is 0x1C plus 0x23, and 0x23 has exactly three bits set.
    // The second argument is 0 throughout these tests.
    cell.SetHighlighted(1, 0);
    cell.SetHover(1, 0);
    cell.SetMouseDown(1, 0);
    EXPECT_EQ(cell.GetDrawState(), 0x3F);
    cell.SetDisabledState(GSCell::kDisabled, 0);
    EXPECT_FALSE(cell.IsHovered()) << "disabling clears the hover";
    // The forced value asks for all six bits, yet the disabled cell's effective state lacks 0x18:
    // 0x3F without 0x18 is 0x27. Forcing a state therefore does not make a disabled cell look
    // enabled.
    cell.SetForcedDrawState(0x3F);
    EXPECT_EQ(cell.GetEffectiveDrawState(), 0x27);

    // Without an explicit kind the answer is derived from the style bits: 0 gives 16, and 1 gives
    // 80, which is 16 with 0x40 added. A kind that was set explicitly wins over both and comes
    // back unchanged, even when it is negative.
    cell.SetStyleBits(0);
    EXPECT_EQ(cell.GetFrameKind(), 16);
    cell.SetStyleBits(1);
    EXPECT_EQ(cell.GetFrameKind(), 80);
    cell.SetFrameKind(-3);
    EXPECT_EQ(cell.GetFrameKind(), -3);
    cell.SetDoubleClickEdits(1);
    EXPECT_FALSE(cell.GetFlags() & GSCell::kFlagDoubleClickOpens);
    // One setter changes two separate words here, a bit among the flags and a bit among the
    // options, so code that copies or restores just one of them would leave the cell half changed.
    cell.SetFlag16(1);
    EXPECT_TRUE(cell.GetFlags() & GSCell::kFlagHoverTracking);
    EXPECT_TRUE(cell.GetOptions() & GSCell::kOptionFlat);
}

// The guard learns of the deletion of one particular cell. If copying carried that link along, the
// copy's destructor at the end of the inner block would mark the guard although the watched cell
// is still alive. The title and the picture, on the other hand, must arrive in the copy.
TEST(Cells, ACopyOfAWatchedCellIsNotWatched)
{
    GSButtonCell cell(GSString::FromUtf8("Watched"));
    PIC picture;
    ASSERT_EQ(picture.Create(kPicTypeRGB, {2, 2}, 0, 0), 0);
    cell.SetImage(picture, GSButtonCell::kPictureOn);
    GSDeletionGuard guard(cell);
    {
        GSButtonCell copy(cell);
        EXPECT_EQ(copy.GetTitle().ByteView(), "Watched");
        EXPECT_TRUE(copy.HasImage(GSButtonCell::kPictureOn));
    }
    EXPECT_FALSE(guard.Deleted()) << "the copy's end is not the watched cell's";
}

TEST(Cells, HelpTextIsTheHelpStringsTitleElseTheCellsTitle)
{
    // The table is global to the process, so it is kept and put back at the end. The checks in
    // between are EXPECTs, which do not leave the function on failure, so the restoring line is
    // still reached and later tests see their own strings.
    const GSNumericStringTable saved = GetGlobalNumericStringTable();
    GSNumericStringTable table;
    // A help string may hold several lines. With three lines the second, "Grid", is the title that
    // help text uses, while a string of one line such as 41002 is used whole.
    table.SetString(41001, GSString::FromUtf8("Shows the grid\nGrid\n&Grid"));
    table.SetString(41002, GSString::FromUtf8("Plain help"));
    SetGlobalNumericStringTable(table);
    GSButtonCell cell(GSString::FromUtf8("Title"));
    EXPECT_EQ(cell.GetHelpText().ByteView(), "Title");
    cell.SetHelpStringNumber(41001);
    EXPECT_EQ(cell.GetHelpText().ByteView(), "Grid");
    cell.SetHelpStringNumber(41002);
    EXPECT_EQ(cell.GetHelpText().ByteView(), "Plain help");
    SetGlobalNumericStringTable(saved);
}

namespace {

// A host window that answers a grid of cells in rows of `columns`.
class GridHost : public TestBaseWindow, public GSMatrixInterface
{
public:
    // The result travels as a void pointer, so it must already point at the GSMatrixInterface part
    // of the object. With two base classes that part may lie at another address than the window,
    // and returning plain this would hand a wrong pointer to whoever casts it back. Other names go
    // on to the window base.
    void* QueryInterface(const char* name) override
    {
        return std::strcmp(name, kMatrixInterfaceName) == 0 ? static_cast<GSMatrixInterface*>(this)
                                                            : TestBaseWindow::QueryInterface(name);
    }
    std::int32_t GetColumnCount() const override { return columns; }
    std::int32_t GetRowCount() const override
    {
        // Rounds up so that a short last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
        // rows. The test for zero columns keeps the division from being reached with a zero
        // divisor.
        return columns > 0 ? (GetCellCount() + columns - 1) / columns : 0;
    }
    std::int32_t GetCellCount() const override { return std::int32_t(cells.size()); }
    std::int32_t IndexOfCell(const GSCell* cell) const override
    {
        // Compares addresses, not contents. A cell that names this window as its host but is
        // missing from the vector gets -1, which is the "not in the grid" case below.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == cell)
                return std::int32_t(i);
        }
        return -1;
    }
    GSCell* GetCellAt(std::int32_t index) const override
    {
        // The range is checked while the index is still signed; a negative index converted to
        // std::size_t first would become a huge position.
        return index >= 0 && index < GetCellCount() ? cells[std::size_t(index)] : nullptr;
    }
    std::int16_t IsDragReorderEnabled() const override { return 0; }

    std::int32_t columns = 3;
    // Borrowed pointers in reading order, row after row. The host does not delete them, so the
    // test keeps the cells alive for as long as the grid is asked about them.
    std::vector<GSCell*> cells;
};

} // namespace

TEST(Cells, PlaceInTheHostsGrid)
{
    GridHost grid;
    TestBaseWindow plain;
    // The vector gets its full size at once and does not grow afterwards, because the grid stores
    // the addresses of its elements. Declared after the two windows, the cells are also destroyed
    // before the hosts they refer to.
    std::vector<TestCell> cells(7);
    for (TestCell& c : cells) {
        grid.cells.push_back(&c);
        c.SetHost(&grid, nullptr);
    }
    TestCell stranger;
    stranger.SetHost(&grid, nullptr);
    TestCell elsewhere;
    elsewhere.SetHost(&plain, nullptr);
    TestCell alone;

    struct Case
    {
        const char* what;
        std::int32_t columns;
        const GSCell* cell;
        std::int32_t index, column, row;
    };
    // Column and row are the remainder and the quotient of the index: index 4 in 3 columns is
    // column 1, row 1, and index 6 is column 0, row 2. Zero columns act like one, so index 5 lands
    // in row 5. A cell unknown to its grid keeps index -1 but still answers column 0 and row 0,
    // and a cell without a grid answers 0 for all three.
    const Case cases[] = {
        {"first", 3, &cells[0], 0, 0, 0},
        {"middle", 3, &cells[4], 4, 1, 1},
        {"last, short row", 3, &cells[6], 6, 0, 2},
        {"one column", 1, &cells[5], 5, 0, 5},
        {"no columns", 0, &cells[5], 5, 0, 5},
        {"not in the grid", 3, &stranger, -1, 0, 0},
        {"host without a grid", 3, &elsewhere, 0, 0, 0},
        {"no host", 3, &alone, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same grid serves all rows of the table, so the column count is set again before the
        // cell is asked.
        grid.columns = c.columns;
        EXPECT_EQ(c.cell->GetIndex(), c.index);
        EXPECT_EQ(c.cell->GetColumn(), c.column);
        EXPECT_EQ(c.cell->GetRow(), c.row);
    }
}

TEST(Cells, FitRectToAspect)
{
    struct Case
    {
        std::int16_t centre;
        float aspect;
        GSIntRect rect, expect;
    };
    // The aspect is width divided by height, and the result is the largest rectangle of that shape
    // inside the given one. Aspect 2 in 100 by 100 is 100 by 50, moved down by 25 when centred and
    // left at the top when not. Aspect 0.5 at x 10 is 50 wide, so it starts at 10 + 25 = 35.
    const Case cases[] = {
        {1, 2.0f, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {0, 2.0f, {0, 0, 100, 100}, {0, 0, 100, 50}},
        {1, 0.5f, {10, 10, 100, 100}, {35, 10, 50, 100}},
        {1, 1.0f, {0, 0, 30, 20}, {5, 0, 20, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GSCell::FitRectToAspect(c.centre, c.aspect, c.rect), c.expect) << c.aspect;
}

// A cell with a title and a picture aspect that accepts drags.
class TitledCell : public TestCell
{
public:
    GSString GetTitle() const override { return title; }
    float GetPictureAspect() const override { return aspect; }
    std::int16_t DragOver(const GSIntRect&, std::int32_t, Point, void*, std::int32_t*) override
    {
        // The test scripts the cell's answer through this one field, which also decides the answer
        // to a drop.
        return accept;
    }
    std::int16_t DragLeave(const GSIntRect&, Point, void*) override
    {
        ++leaves;
        return 0;
    }
    std::int16_t PerformDrop(const GSIntRect& frame, Point point, void*, std::int32_t*) override
    {
        // Keeps the frame and the point exactly as they arrive, so that a test can check the
        // coordinate system the host hands to its cells.
        dropFrame = frame;
        dropPoint = point;
        return accept;
    }
    GSIntRect dropFrame{};
    Point dropPoint;
    GSString title;
    float aspect = 1.0f;
    std::int16_t accept = 1;
    int leaves = 0;
};

TEST(Cells, PictureAndTitleLayout)
{
    TitledCell cell;
    GSFont small = GSFont::GetSmallFont();
    // The height of two lines of the small font as whole pixels: adding 0.49 before the floor
    // rounds to the nearest pixel, except that an exact half goes down.
    const std::int32_t lh = std::int32_t(std::floor(small.GetLineHeight() * 2.0f + 0.49f));
    // Kind 16: two title lines below the picture take two line heights and 5 pixels.
    cell.title = GSString::FromUtf8("one\ntwo");
    const GSIntRect below = cell.GetPictureRect(16, GSIntRect{0, 0, 200, 200});
    // The 190 is the 200 pixel frame less 5 at the top and 5 at the bottom. The title lines and
    // the 5 pixel gap come off that, and since the aspect is 1 here the picture is no higher than
    // it is wide.
    EXPECT_EQ(below.height, std::min(190 - lh - 5, below.width));
    EXPECT_EQ(below.y, 5 + (190 - lh - 5 - below.height) / 2) << "centred";
    EXPECT_GE(cell.GetTitleRect(16, GSIntRect{0, 0, 200, 200}).y, below.y + below.height + 5);
    cell.title = GSString();
    // Without a title the line height is no longer taken off, but the gap still is: 190 - 5 = 185.
    EXPECT_EQ(cell.GetPictureRect(16, GSIntRect{0, 0, 200, 200}).height, 185) << "no title: no line";

    // Kinds 2 and 4: a picture as wide as its aspect allows at the left, the title 5 pixels after.
    cell.aspect = 2.0f;
    struct Case
    {
        std::int32_t kind;
        GSIntRect rect, picture;
    };
    // Kind 2 insets by 1, so a 22 pixel frame leaves 20 for the height and aspect 2 makes that 40
    // wide. The kind 4 frame has just 28 pixels of width inside, too few for 40, so the picture
    // becomes 28 by 14. Kind 32 insets by 5 and keeps the whole 40 by 40 whatever the aspect.
    const Case cases[] = {
        {2, {0, 0, 100, 22}, {1, 1, 40, 20}},
        {4, {10, 10, 30, 22}, {11, 21 - 7, 28, 14}}, // too narrow: fitted to the aspect
        {32, {0, 0, 50, 50}, {5, 5, 40, 40}},
    };
    for (const Case& c : cases) {
        const GSIntRect r = cell.GetPictureRect(c.kind, c.rect);
        EXPECT_EQ(r.x, c.picture.x) << c.kind;
        EXPECT_EQ(r.width, c.picture.width) << c.kind;
        EXPECT_EQ(r.height, c.picture.height) << c.kind;
    }
    GSIntRect picture;
    // The third argument receives the picture rectangle that belongs to this title. The picture
    // covers x 1 to 41, so the title starts at 46, and it ends one pixel before the frame's right
    // edge at 100. Kind 32 has no title and answers an empty rectangle.
    const GSIntRect title = cell.GetTitleRect(2, GSIntRect{0, 0, 100, 22}, &picture);
    EXPECT_EQ(title.x, picture.x + picture.width + 5);
    EXPECT_EQ(title.x + title.width, 99);
    EXPECT_TRUE(IsEmptyIntRect(cell.GetTitleRect(32, GSIntRect{0, 0, 50, 50})));
}

TEST(Cells, DragsOverTheCellHoverIt)
{
    TitledCell cell;
    std::int32_t effect = 0;
    // The number after the frame is the phase of the drag: 0 while it is over the cell and 1 when
    // it leaves. The cell's own answer from DragOver comes back as the result and decides whether
    // the hover is set.
    EXPECT_EQ(cell.HandleDragEvent(GSIntRect{0, 0, 10, 10}, 0, Point{2, 2}, nullptr, &effect), 1);
    EXPECT_TRUE(cell.IsHovered());
    (void)cell.HandleDragEvent(GSIntRect{0, 0, 10, 10}, 1, Point{20, 2}, nullptr, &effect);
    EXPECT_FALSE(cell.IsHovered());
    EXPECT_EQ(cell.leaves, 1);
    cell.accept = 0;
    EXPECT_EQ(cell.HandleDragEvent(GSIntRect{0, 0, 10, 10}, 0, Point{2, 2}, nullptr, &effect), 0);
    EXPECT_FALSE(cell.IsHovered()) << "a refused drag does not hover";
}

TEST(Cells, FocusRingsAndMarks)
{
    struct Case
    {
        bool hover, highlighted;
        std::int32_t frameKind;
        std::int16_t drawn;
    };
    // A highlight draws a ring with frame kind 0 but not with 6, 7 or 6 with 0x20 added, whereas a
    // hover does draw one with kind 6. With neither state there is no ring.
    const Case cases[] = {
        {false, false, 0, 0}, {true, false, 6, 1}, {false, true, 0, 1},
        {false, true, 6, 0},  {false, true, 7, 0}, {false, true, 6 | 0x20, 0},
    };
    for (const Case& c : cases) {
        TitledCell cell;
        cell.SetHover(c.hover, 0);
        cell.SetHighlighted(c.highlighted, 0);
        cell.SetFrameKind(c.frameKind);
        auto drawing = drawing_test::MakePaintDrawing(20, 20, true);
        // An opacity other than 1 makes the check below meaningful: a ring that set its own
        // opacity and then put back 1 would fail with 0.3 expected.
        drawing->SetOpacity(0.3f);
        EXPECT_EQ(cell.DrawFocusRing(drawing.get(), GSIntRect{2, 2, 10, 10}, 0), c.drawn) << c.frameKind;
        EXPECT_FLOAT_EQ(drawing->GetOpacity(), 0.3f) << "the opacity comes back";
    }
    // Check box and radio areas start a space after the square; the square is centred on request.
    TitledCell cell;
    GSFont font = GSFont::GetStandardFont();
    auto drawing = drawing_test::MakePaintDrawing(120, 30, true);
    // The square is measured first, in its default place, because the comparisons below need its
    // width. The content area starts to its right and still reaches the right edge at 120, and a
    // radio mark leaves the same area as a check box.
    const GSIntRect square = cell.GetCheckBoxRect(GSIntRect{0, 0, 120, 30}, font);
    const GSIntRect area = cell.DrawCheckBoxArea(drawing.get(), GSIntRect{0, 0, 120, 30}, font, 1);
    EXPECT_GT(area.x, square.x + square.width);
    EXPECT_EQ(area.x + area.width, 120);
    EXPECT_EQ(cell.DrawRadioMark(drawing.get(), GSIntRect{0, 0, 120, 30}, font, 1).x, area.x);
    // The flag moves the square itself, so its left edge is half of what remains of the 120
    // pixels. It is set after the two area checks, which expect the square at its default place.
    cell.SetFlagBit(GSCell::kFlagCentreCheckBox, true);
    EXPECT_EQ(cell.GetCheckBoxRect(GSIntRect{0, 0, 120, 30}, font).x, (120 - square.width) / 2);
    // The separator line takes the bottom row.
    cell.SetFlagBit(GSCell::kFlagSeparatorLine, true);
    // The returned rectangle is what is left for the content: 30 rows less the one that the line
    // takes.
    EXPECT_EQ(cell.DrawSeparatorLine(drawing.get(), GSIntRect{0, 0, 120, 30}).height, 29);
    // The field frame only for kind 16.
    cell.SetFrameKind(16);
    // The last argument chooses the direction: 1 moves the rectangle in by a pixel, from x 10 to
    // 11, and 0 moves it out to 9. With kind 32 the rectangle comes back as it was.
    EXPECT_EQ(cell.DrawFieldFrame(drawing.get(), GSIntRect{10, 10, 20, 10}, 1).x, 11);
    EXPECT_EQ(cell.DrawFieldFrame(drawing.get(), GSIntRect{10, 10, 20, 10}, 0).x, 9);
    cell.SetFrameKind(32);
    EXPECT_EQ(cell.DrawFieldFrame(drawing.get(), GSIntRect{10, 10, 20, 10}, 1).x, 10);
}

TEST(Cells, PopupCellsDrawTheirArrowPartAndLeaveItOutOfTheContent)
{
    const GSIntRect frame{0, 0, 120, 24};
    // Draws the bezel on a fresh picture and hands back both results, the content rectangle
    // through the pointer and the pixels as the return value. The picture is moved out because the
    // drawing that holds it ends with the call.
    auto draw = [&](TitledCell& cell, GSIntRect* content) {
        auto drawing = drawing_test::MakePaintDrawing(frame.width, frame.height, true);
        *content = cell.DrawBezel(drawing.get(), frame, 1);
        return std::move(drawing->picture);
    };
    // The part's pixels with the arrow part shown and hidden, and the content beside it.
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::int32_t disabled;
        bool partDrawn;
    };
    const Case cases[] = {
        {"arrow inside the frame", GSCell::kFlagPopupBezel, GSCell::kEnabled, true},
        {"separate arrow button", GSCell::kFlagPopupBezel | GSCell::kFlagPopupStyle16, GSCell::kEnabled,
         true},
        {"arrow at the leading side", GSCell::kFlagPopupBezel | GSCell::kFlagIndicatorLeading,
         GSCell::kEnabled, true},
        {"disabled", GSCell::kFlagPopupBezel, GSCell::kDisabled, true},
        {"invisible: no part", GSCell::kFlagPopupBezel, GSCell::kInvisible, false},
        {"no pop-up", 0, GSCell::kEnabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitledCell cell;
        cell.SetFrameKind(16);
        // The pop-up bit is cleared before the case's flags are added, so the "no pop-up" row is
        // certain to run without it whatever the flags held before, and the remaining bits stay as
        // they were.
        cell.SetFlags((cell.GetFlags() & ~std::uint32_t(GSCell::kFlagPopupBezel)) | c.flags);
        cell.SetDisabledState(c.disabled, 0);
        GSIntRect content{};
        const PIC with = draw(cell, &content);
        EXPECT_EQ(content, cell.GetContentRect(frame)) << "drawn and computed content agree";

        // The same frame kind without the pop-up flag draws no part.
        TitledCell plain;
        // For pop-up cases this is 16 + 0x40 = 80, the kind that style bit 1 yields in the first
        // test, given here as a plain number. Both cells then share a frame and a state, so a
        // difference in the pixels can be put down to the arrow part.
        plain.SetFrameKind(16 + ((c.flags & GSCell::kFlagPopupBezel) ? 0x40 : 0));
        plain.SetDisabledState(c.disabled, 0);
        GSIntRect plainContent{};
        const PIC without = draw(plain, &plainContent);
        // Compared where the part goes when one is drawn, else everywhere.
        const GSIntRect area = c.partDrawn ? cell.GetPopupPartRect(frame) : frame;
        // An empty area would compare no bytes and look like "no difference", so the test stops
        // here instead of judging from it.
        ASSERT_GT(area.width, 0);
        bool differs = false;
        for (std::int32_t y = area.y; y < area.y + area.height && !differs; ++y) {
            // Pixels are three bytes wide, so both the start and the length of the compared
            // stretch are multiplied by 3. The loop ends at the first row that differs.
            differs = std::memcmp(with.GetRow(y) + area.x * 3, without.GetRow(y) + area.x * 3,
                                  std::size_t(area.width) * 3) != 0;
        }
        EXPECT_EQ(differs, c.partDrawn);
        if (c.partDrawn) {
            EXPECT_LT(content.width, plainContent.width) << "the part is left out of the content";
        } else {
            EXPECT_EQ(content, plainContent);
        }
    }
    // No drawing: the content is still computed.
    TitledCell cell;
    cell.SetFrameKind(16);
    // The pop-up part is switched on here as well, so the computed content must leave it out even
    // though there is nothing to draw on.
    cell.SetFlag16(1);
    EXPECT_EQ(cell.DrawBezel(nullptr, frame, 1), cell.GetContentRect(frame));
}

// A cell whose picture is a filled square of the interface's text colour.
class SquareCell : public TitledCell
{
public:
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void*) override
    {
        // The colour is asked for at drawing time, after the test has set highlight and hover, so
        // the square follows the state of the cell.
        drawing->SetFillColor(GetTextColor());
        drawing->FillIntRect(rect);
    }
};

// Cells laid out with their titles beside and below their pictures, a picture with a title strip,
// separators and highlighted titles, in the light and dark interface.
TEST(Cells, LayoutSheetsInTheLightAndDarkInterface)
{
    for (bool dark : {false, true}) {
        // The scope lasts for one round of the loop, so the colours read inside it, the background
        // included, belong to the interface named by dark.
        ui_test::DarkInterfaceScope scope(dark);
        // Four columns of 80 pixels and two rows of 60, with 4 pixels before and after every one
        // of them: 4 + 4 * 84 = 340 wide and 4 + 2 * 64 = 132 high. The fixed positions below
        // follow the same steps.
        const std::int32_t w = 4 + 4 * 84, h = 4 + 2 * 64;
        auto drawing = drawing_test::MakePaintDrawing(w, h, true);
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, w, h});
        struct Item
        {
            std::int32_t kind;
            const char* title;
            bool highlighted, separator;
        };
        const Item items[] = {
            {2, "Beside", false, true},
            {4, "Control", true, false},
            {16, "Below\ntwo lines", false, false},
            {16, "Picked", true, false},
        };
        for (std::size_t i = 0; i < std::size(items); ++i) {
            // A new cell for each item, so no flag or highlight of one item shows up in the next.
            SquareCell cell;
            cell.title = GSString::FromUtf8(items[i].title);
            cell.SetHighlighted(items[i].highlighted, 0);
            cell.SetFlagBit(GSCell::kFlagSeparatorLine, items[i].separator);
            // Kind 16 puts its title below the picture and needs the full row height; the kinds
            // with the title at the side take a single low line.
            const std::int32_t height = items[i].kind == 16 ? 60 : 24;
            cell.DrawInLayout(drawing.get(), items[i].kind,
                              GSIntRect{4 + std::int32_t(i) * 84, 4, 80, height}, nullptr);
        }
        // A picture with its title strip, plain and highlighted; a highlighted title.
        PIC picture;
        ASSERT_EQ(picture.Create(kPicTypeRGB, {30, 20}, 0, 0), 0);
        ASSERT_EQ(picture.FillWithLevel(90), 0);
        for (int i = 0; i < 2; ++i) {
            SquareCell cell;
            cell.SetFrameKind(1);
            cell.SetHighlighted(i == 1, 0);
            // The second row starts at 4 + 64 = 68. These two take its first two columns, and the
            // title and the marks below continue at 4 + 2 * 84 = 172 and 4 + 3 * 84 = 256.
            cell.DrawPictureWithTitle(drawing.get(), GSIntRect{4 + i * 84, 68, 80, 60}, picture, 0.0f,
                                      GSString::FromUtf8(i ? "Picked picture" : "Picture"), 14, 0, nullptr);
        }
        SquareCell titled;
        titled.SetHover(1, 0);
        GSFont font = GSFont::GetStandardFont();
        titled.DrawHighlightedTitle(drawing.get(), GSIntRect{172, 72, 80, 20}, GSString::FromUtf8("Hovered"),
                                    font);
        SquareCell radio;
        (void)radio.DrawRadioMark(drawing.get(), GSIntRect{256, 72, 80, 20}, font, 1);
        (void)radio.DrawCheckBoxArea(drawing.get(), GSIntRect{256, 100, 80, 20}, font, 1);
        // The sheet is compared once, after everything is drawn, so moving an item or changing a
        // colour above means that both stored pictures need renewing.
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "cell_layouts_dark" : "cell_layouts_light",
                                        24, 0.5);
    }
}

// The colour that most pixels of a rectangle have.
std::uint32_t MostCommonColour(const PIC& picture, const GSIntRect& r)
{
    // The map is ordered by colour value, and the search below replaces its choice only for a
    // larger count. Of two colours with the same count the numerically smaller one therefore wins,
    // which keeps the result repeatable.
    std::map<std::uint32_t, int> counts;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
        for (std::int32_t x = r.x; x < r.x + r.width; ++x) {
            // Rows hold three bytes for each pixel. The first byte goes into the highest place,
            // the same order that PackedColour uses, so the two results can be compared directly.
            const std::uint8_t* p = picture.GetRow(y) + 3 * x;
            const std::uint32_t c = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            ++counts[c];
        }
    std::uint32_t best = 0;
    // Starting below zero lets the first entry win. For an empty rectangle the map has no entries
    // and the function answers 0, which reads like black, so the caller rules that case out first.
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

// Turns a colour's first three components into one number, clamping each to 0 to 1 and rounding it
// to a byte: 1.0, 0.5 and 0.0 become 255, 128 and 0, packed as 0xFF8000. Values outside the range
// would otherwise spill into the neighbouring byte.
std::uint32_t PackedColour(const GSColor& colour)
{
    std::uint32_t packed = 0;
    for (int i = 0; i < 3; ++i)
        packed =
            (packed << 8) | std::uint32_t(std::lround(std::clamp(colour.GetComponent(i), 0.0f, 1.0f) * 255));
    return packed;
}

// Compares byte by byte and keeps the largest distance: 0xFF8000 against 0xF07010 gives 15, 16 and
// 16, hence 16. The bytes become signed before the subtraction, since an unsigned difference below
// zero would wrap round.
std::int32_t LargestChannelDifference(std::uint32_t a, std::uint32_t b)
{
    std::int32_t largest = 0;
    for (int shift : {0, 8, 16})
        largest = std::max(largest,
                           std::abs(std::int32_t((a >> shift) & 0xFF) - std::int32_t((b >> shift) & 0xFF)));
    return largest;
}

// A selected or hovered cell's title is drawn in the selected-text colour: whatever lies behind
// its letters must be a colour they stand out from, in both interfaces, in every layout with a
// title.
TEST(Cells, SelectedTitlesStandOutFromWhatIsBehindThem)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        for (std::int32_t kind : {2, 4, 16})
            for (const char* state : {"highlighted", "hovered", "plain"}) {
                auto drawing = drawing_test::MakePaintDrawing(120, 80, true);
                {
                    // Lists and panels draw their cells on the window background.
                    drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
                    drawing->FillIntRect(GSIntRect{0, 0, 120, 80});
                    SquareCell cell;
                    cell.title = GSString::FromUtf8("Selected");
                    cell.SetHighlighted(state[0] == 'h', 0);
                    cell.SetHover(state[1] == 'o', 0);
                    // Within the 120 by 80 picture the frame leaves at least 4 pixels of
                    // background around it, ending at x 116 and, for kind 16, at y 76.
                    const GSIntRect frame{4, 4, 112, kind == 16 ? 72 : 24};
                    cell.DrawInLayout(drawing.get(), kind, frame, nullptr);
                    // Asked after the highlight and the hover are set, because the colour depends
                    // on them; this is the colour the title was just drawn in.
                    const std::uint32_t text = PackedColour(cell.GetTextColor());
                    // The letters: the pixels near the text colour in the title rectangle.
                    const GSIntRect title = cell.GetTitleRect(kind, frame, nullptr);
                    // An inside-out box: the first matching pixel pulls all four edges to itself,
                    // and later ones widen it. The start value 1000 lies beyond the 120 by 80
                    // picture.
                    std::int32_t left = 1000, top = 1000, right = -1, bottom = -1;
                    for (std::int32_t y = title.y; y < title.y + title.height; ++y)
                        for (std::int32_t x = title.x; x < title.x + title.width; ++x) {
                            const std::uint8_t* p = drawing->picture.GetRow(y) + 3 * x;
                            const std::uint32_t c =
                                (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
                            // Letter edges are blended with the background, so a small tolerance
                            // picks the solid parts of the letters and leaves most blends out.
                            if (LargestChannelDifference(c, text) <= 8) {
                                left = std::min(left, x);
                                right = std::max(right, x);
                                top = std::min(top, y);
                                bottom = std::max(bottom, y);
                            }
                        }
                    const std::string what = std::string(dark ? "dark" : "light") + ", kind " +
                                             std::to_string(kind) + ", " + state;
                    // With no match left is still 1000 and right still -1. Stopping here keeps
                    // that inside-out box from reaching MostCommonColour, which would answer 0 for
                    // it.
                    ASSERT_GE(right, left) << what << ": no letters in the text colour";
                    // Behind them: the colour that most pixels around the letters have.
                    const std::uint32_t behind = MostCommonColour(
                        drawing->picture, GSIntRect{left, top, right - left + 1, bottom - top + 1});
                    // The box holds the letters as well as what is behind them, and the check
                    // relies on the background covering more of it than the letters do. If the
                    // title vanished into its background, both colours would be nearly the same
                    // and the difference would stay near 0.
                    EXPECT_GE(LargestChannelDifference(text, behind), 100)
                        << what << ": text " << std::hex << text << " on " << behind << std::dec << " in "
                        << left << "," << top << " - " << right << "," << bottom;
                }
            }
    }
}

class CellHostTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
        host = std::make_unique<GSCellUserWindow>(7);
        ASSERT_TRUE(host->CreateInParent(&parent, Rect::FromSize(20, 20, 100, 20)));
        // A press on a drag source waits to see whether a drag begins, so that is switched off and
        // the toggling is switched on. Tests about dragging reverse both flags themselves.
        cell.SetFlagBit(GSCell::kFlagDragSource, false);
        cell.SetFlagBit(GSCell::kFlagToggle, true);
        // The host refers to a cell that the fixture owns. Cells given this way are not deleted by
        // the control.
        host->SetCell(&cell, 0);
        // Records the kind of each action in order, which is what most tests compare. Kind 0 is
        // the final action of a completed press and kind 1 reports a step while the press is still
        // going on.
        host->SetActionHandler([this](std::int32_t kind, GSCellUserWindow*) {
            actions.push_back(kind);
            return 0;
        });
    }
    void TearDown() override
    {
        // The control goes first, while its cell, its parent and the window system still exist.
        // Leaving it to the member destructors would be too late for ButtonTest, whose button is a
        // member of the derived class and dies before this fixture's members.
        host.reset();
        WindowTest::TearDown();
    }
    // Injected mouse input is given in screen coordinates, while the tests think in positions
    // inside the control.
    Point Screen(Point client) const { return ClientToScreen(host->GetSafeHwnd(), client); }

    TestBaseWindow parent;
    TestCell cell;
    std::unique_ptr<GSCellUserWindow> host;
    std::vector<std::int32_t> actions;
};

TEST_F(CellHostTest, AClickTogglesAndSendsOneFinalAction)
{
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_TRUE(cell.IsHighlighted());
    EXPECT_EQ(actions, (std::vector<std::int32_t>{0}));
    // The control's value follows the highlight of its toggle cell: 1 after the first click.
    EXPECT_EQ(host->GetIntValue(), 1);
    backend.Virtual().Advance(1000); // not a double click
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_FALSE(cell.IsHighlighted());
    EXPECT_EQ(actions, (std::vector<std::int32_t>{0, 0}));
}

TEST_F(CellHostTest, DraggingOutAndReleasingOutsideRestoresWithoutAFinalAction)
{
    // The control is 100 by 20, so y 60 and x 150 are outside and y 12 is a move of just 2 pixels.
    // The button stays down through all the moves, and the release comes while the pointer is
    // outside.
    InjectMouseButton(MouseButton::Left, true, Screen({50, 10}));
    InjectMouseMove(Screen({50, 12}));  // inside the drag threshold
    InjectMouseMove(Screen({50, 60}));  // out, beyond the threshold
    InjectMouseMove(Screen({52, 10}));  // back in
    InjectMouseMove(Screen({150, 10})); // out again
    InjectMouseButton(MouseButton::Left, false, Screen({150, 10}));
    Pump();
    EXPECT_FALSE(cell.IsHighlighted());
    // Action 1 when the drag began, then on each change of state.
    EXPECT_EQ(actions, (std::vector<std::int32_t>{1, 1, 1, 1}));
}

TEST_F(CellHostTest, TheSpaceKeyTogglesKeyboardOperableToggleCellsOnly)
{
    (void)SetFocus(host->GetSafeHwnd());
    InjectKey(' ', true, 0, false, u' ');
    InjectKey(' ', false);
    Pump();
    EXPECT_FALSE(cell.IsHighlighted());
    // The first press of the key went to the same focused control and changed nothing, so this
    // flag alone makes the difference. The single entry in actions confirms that the first attempt
    // sent nothing either.
    cell.SetFlagBit(GSCell::kFlagKeyboardOperable, true);
    InjectKey(' ', true, 0, false, u' ');
    InjectKey(' ', false);
    Pump();
    EXPECT_TRUE(cell.IsHighlighted());
    EXPECT_EQ(actions, (std::vector<std::int32_t>{0}));
}

TEST_F(CellHostTest, HostMapsFramesStatesAndRequests)
{
    host->SetInset(3);
    // The inset comes off on both sides: 100 - 6 = 94 and 20 - 6 = 14, starting at 3, 3.
    EXPECT_EQ(host->GetCellFrame(&cell), (GSIntRect{3, 3, 94, 14}));
    EXPECT_EQ(host->CellAction(100, &cell), 0);
    EXPECT_EQ(host->CellAction(150, &cell), 50);
    EXPECT_TRUE(actions.empty()) << "host requests never reach the control's handler";

    // State 1 disables the cell but leaves the control's own state at 0 and its window enabled.
    // The window thus goes on receiving input and the cell does the refusing, which is what lets a
    // disabled cell still be dragged from.
    host->SetState(1);
    EXPECT_EQ(host->GetState(), 1);
    EXPECT_EQ(host->GetControlBaseState(), 0);
    EXPECT_TRUE(IsWindowEnabled(host->GetSafeHwnd()));
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_FALSE(cell.IsHighlighted()) << "a disabled cell refuses clicks";
    EXPECT_TRUE(actions.empty());
    // State 2 does reach the control itself and hides its window, unlike state 1.
    host->SetState(2);
    EXPECT_EQ(host->GetControlBaseState(), 2);
    EXPECT_FALSE(IsWindowVisible(host->GetSafeHwnd()));

    // Values: mixed only where allowed; a non-toggle cell answers 0.
    host->SetState(0);
    host->SetIntValue(GSCellUserWindow::kMixedValue);
    EXPECT_NE(host->GetIntValue(), GSCellUserWindow::kMixedValue);
    host->SetAllowsMixed(1);
    host->SetIntValue(GSCellUserWindow::kMixedValue);
    EXPECT_EQ(host->GetIntValue(), GSCellUserWindow::kMixedValue);
    host->SetIntValue(1);
    EXPECT_EQ(host->GetIntValue(), 1);
    // The highlight left by the value 1 is still there, but a cell that does not toggle has no
    // value to report, so the control answers 0.
    cell.SetFlagBit(GSCell::kFlagToggle, false);
    EXPECT_EQ(host->GetIntValue(), 0);
}

TEST_F(CellHostTest, DragsAndDropsReachTheCellInWindowCoordinates)
{
    TitledCell titled;
    host->SetInset(3);
    host->SetCell(&titled, 0);
    std::int32_t effect = 0;
    EXPECT_EQ(host->HandleDragOver(0, Screen({10, 10}), nullptr, &effect), 1);
    EXPECT_TRUE(titled.IsHovered());
    // Phase 1 is the drag leaving, and the point lies outside the 100 pixel control. The host
    // passes it on to the cell, which counts it as a leave and loses its hover.
    EXPECT_EQ(host->HandleDragOver(1, Screen({200, 10}), nullptr, &effect), 1);
    EXPECT_FALSE(titled.IsHovered());
    EXPECT_EQ(titled.leaves, 1);
    EXPECT_EQ(host->HandleDrop(Screen({12, 7}), nullptr, &effect), 1);
    // The drop point keeps its position in the window, 12, 7, and is not made relative to the
    // inset frame. The frame is passed along in the same coordinates, so the cell can subtract one
    // from the other.
    EXPECT_EQ(titled.dropPoint, (Point{12, 7}));
    EXPECT_EQ(titled.dropFrame.x, 3);
    EXPECT_EQ(titled.dropFrame.width, 94) << "the frame inset on every side";
    // The local cell ends with this test, before TearDown destroys the control, so the control
    // must be pointed back at the fixture's cell first.
    host->SetCell(&cell, 0);
}

TEST_F(CellHostTest, DoubleClicksAndDragSources)
{
    cell.SetFlagBit(GSCell::kFlagToggle, false);
    cell.SetFlagBit(GSCell::kFlagDragSource, true);
    // A press that is released without moving starts no drag (and never spins).
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_EQ(cell.drags, 0);
    // Moves the virtual clock on so that the next press is not paired with the one before as a
    // double click. No real time passes.
    backend.Virtual().Advance(1000);
    // A press dragged beyond the threshold starts one drag.
    InjectMouseButton(MouseButton::Left, true, Screen({50, 10}));
    InjectMouseMove(Screen({80, 10}));
    // A second move past the threshold checks that the drag is started once for the press and not
    // again for each move.
    InjectMouseMove(Screen({90, 10}));
    InjectMouseButton(MouseButton::Left, false, Screen({90, 10}));
    Pump();
    EXPECT_EQ(cell.drags, 1);

    cell.SetFlagBit(GSCell::kFlagDragSource, false);
    backend.Virtual().Advance(1000);
    Click(host->GetSafeHwnd(), Point{50, 10});
    Click(host->GetSafeHwnd(), Point{50, 10}); // the second press is a double click
    EXPECT_EQ(cell.doubleClicks, 1);
    // From here the same double click is led to BeginEditingAt, counted in edits, instead of to
    // HandleDoubleClick.
    cell.SetDoubleClickEdits(1);
    backend.Virtual().Advance(1000);
    Click(host->GetSafeHwnd(), Point{50, 10});
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_EQ(cell.edits, 1);
}

TEST_F(CellHostTest, ADisabledCellStillStartsDragsButTakesNoClicks)
{
    // A disabled cell leaves out its pop-up part, hover and double clicks, and a click does not
    // change its value, but it can still be dragged from; an invisible cell takes no input.
    struct Case
    {
        std::int32_t state;
        int drags;
    };
    for (const Case c : {Case{GSCell::kDisabled, 1}, Case{GSCell::kInvisible, 0}}) {
        // Both rounds use the fixture's cell, so the counters and the recorded actions start again
        // from zero and the second round is not judged by what the first left behind.
        cell.drags = cell.doubleClicks = cell.edits = cell.menus = 0;
        actions.clear();
        cell.SetDisabledState(c.state, 0);
        cell.SetFlagBit(GSCell::kFlagToggle, false);
        cell.SetFlagBit(GSCell::kFlagDragSource, true);
        backend.Virtual().Advance(1000);
        // First the drag: the flags above make the cell a drag source that does not toggle, as in
        // DoubleClicksAndDragSources. A disabled cell starts one drag and an invisible one none.
        InjectMouseButton(MouseButton::Left, true, Screen({50, 10}));
        InjectMouseMove(Screen({80, 10}));
        InjectMouseMove(Screen({90, 10}));
        InjectMouseButton(MouseButton::Left, false, Screen({90, 10}));
        Pump();
        EXPECT_EQ(cell.drags, c.drags) << c.state;

        // Now the cell is made a toggle that is not a drag source, the setting in which an enabled
        // cell would change on a click and on the space key. Neither may change it here.
        cell.SetFlagBit(GSCell::kFlagDragSource, false);
        cell.SetFlagBit(GSCell::kFlagToggle, true);
        backend.Virtual().Advance(1000);
        Click(host->GetSafeHwnd(), Point{50, 10});
        EXPECT_FALSE(cell.IsHighlighted()) << c.state;
        cell.SetFlagBit(GSCell::kFlagKeyboardOperable, true);
        (void)SetFocus(host->GetSafeHwnd());
        InjectKey(' ', true, 0, false, u' ');
        InjectKey(' ', false);
        Pump();
        EXPECT_FALSE(cell.IsHighlighted()) << c.state;
        // Without toggling, two quick clicks would count as a double click on an enabled cell.
        // That no action was recorded is checked at the end, so it covers the drag, the clicks and
        // the key together.
        cell.SetFlagBit(GSCell::kFlagToggle, false);
        backend.Virtual().Advance(1000);
        Click(host->GetSafeHwnd(), Point{50, 10});
        Click(host->GetSafeHwnd(), Point{50, 10});
        EXPECT_EQ(cell.doubleClicks, 0) << c.state;
        EXPECT_EQ(cell.menus, 0) << c.state;
        EXPECT_TRUE(actions.empty()) << c.state;
    }
}

TEST_F(CellHostTest, ACellDestroyedByItsOwnActionIsNotTouchedAgain)
{
    // The control and its cell are deleted by the action of the click; the address sanitizer
    // reports any later use.
    auto* ownHost = new GSCellUserWindow(8);
    auto* ownCell = new TestCell;
    ownCell->SetFlagBit(GSCell::kFlagDragSource, false);
    ownCell->SetFlagBit(GSCell::kFlagToggle, true);
    ASSERT_TRUE(ownHost->CreateInParent(&parent, Rect::FromSize(20, 60, 100, 20)));
    ownHost->SetCell(ownCell, 0);
    int finals = 0;
    ownHost->SetActionHandler([&](std::int32_t kind, GSCellUserWindow* control) {
        if (kind == 0) {
            ++finals;
            // The cell is reached through the control, so it has to go first. The count is taken
            // before the deletions and nothing captured is read after them, so the handler does
            // not depend on outliving its control.
            delete control->GetCell();
            delete control;
        }
        return 0;
    });
    // The handle is read while the control exists. After the click ownHost points to freed memory,
    // and the plain handle is what remains to ask whether the window is gone.
    const WindowHandle h = ownHost->GetSafeHwnd();
    Click(h, Point{50, 10});
    EXPECT_EQ(finals, 1);
    EXPECT_FALSE(IsWindow(h));
}

// A button cell host for the button tests.
class ButtonTest : public CellHostTest
{
protected:
    void SetUp() override
    {
        CellHostTest::SetUp();
        // Replaces the plain cell with a button while keeping the control, its parent and the
        // recording handler of the base fixture.
        host->SetCell(&button, 0);
    }
    // Destroyed before the members of CellHostTest, hence after TearDown has already removed the
    // control that refers to it.
    GSButtonCell button{GSString("OK")};
};

TEST_F(ButtonTest, APushButtonClickSendsItsActionAndLetsGo)
{
    button.MakePushButton();
    Click(host->GetSafeHwnd(), Point{50, 10});
    // Kind 1 reports the press and kind 0 the completed click. The plain toggle cell sent just the
    // 0 for a click, so a button's handler has to tell the two kinds apart.
    EXPECT_EQ(actions, (std::vector<std::int32_t>{1, 0}));
    EXPECT_FALSE(button.IsHighlighted()) << "momentary";
    EXPECT_FALSE(button.GetFlags() & GSCell::kFlagMouseDown);

    // Released outside: the press is withdrawn without a final action.
    actions.clear();
    InjectMouseButton(MouseButton::Left, true, Screen({50, 10}));
    InjectMouseMove(Screen({50, 80}));
    InjectMouseButton(MouseButton::Left, false, Screen({50, 80}));
    Pump();
    // The first 1 is the press and the second its withdrawal when the pointer left; the release
    // outside adds nothing.
    EXPECT_EQ(actions, (std::vector<std::int32_t>{1, 1}));
}

TEST_F(ButtonTest, AutoRepeatActsAfterTheDelayThenAtTheInterval)
{
    button.SetAutoRepeat(500, 125);
    std::vector<std::uint64_t> times;
    // Times are counted from here on the virtual clock, so they come out exact and do not depend
    // on the speed of the machine.
    const std::uint64_t start = backend.Virtual().Now();
    host->SetActionHandler([&](std::int32_t kind, GSCellUserWindow*) {
        actions.push_back(kind);
        times.push_back(backend.Virtual().Now() - start);
        // The release is sent from inside the fourth action, because the press is still being
        // tracked within Pump at that moment. Without it the button would go on repeating.
        if (times.size() == 4)
            InjectMouseButton(MouseButton::Left, false, Screen({50, 10}));
        return 0;
    });
    InjectMouseButton(MouseButton::Left, true, Screen({50, 10}));
    Pump();
    EXPECT_EQ(actions, (std::vector<std::int32_t>{0, 0, 0, 0}));
    // The first action comes with the press, the second after the 500 delay, and the next ones 125
    // apart: 625 and 750. The release adds no fifth entry, so a repeating button has no separate
    // final action.
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 500, 625, 750}));
    EXPECT_FALSE(button.GetFlags() & GSCell::kFlagMouseDown);
}

TEST_F(ButtonTest, AnActionResultEndsTheTrackingWithoutAFinalAction)
{
    host->SetActionHandler([&](std::int32_t kind, GSCellUserWindow*) {
        actions.push_back(kind);
        // Set during the first action, the one for the press. The tracking sees the result when
        // the handler returns and ends there, so the release that Click sends later brings no 0.
        button.SetActionResult(5);
        return 0;
    });
    Click(host->GetSafeHwnd(), Point{50, 10});
    EXPECT_EQ(actions, (std::vector<std::int32_t>{1}));
}

TEST_F(ButtonTest, AnAutoRepeatingButtonDeletedByItsActionStopsItsTimer)
{
    auto* ownHost = new GSCellUserWindow(9);
    auto* ownButton = new GSButtonCell(GSString("+"));
    ownButton->SetAutoRepeat(500, 125);
    ASSERT_TRUE(ownHost->CreateInParent(&parent, Rect::FromSize(20, 60, 100, 20)));
    ownHost->SetCell(ownButton, 0);
    int calls = 0;
    ownHost->SetActionHandler([&](std::int32_t, GSCellUserWindow* control) {
        // The first call comes with the press and the second from the repeat after the delay, so
        // the button is deleted in the middle of its own tracking with a timer running.
        if (++calls == 2) {
            delete control->GetCell();
            delete control;
        }
        return 0;
    });
    // Just the press is sent before Pump. The tracking has to end by itself once the button is
    // gone, since no release is waiting that could end it.
    InjectMouseButton(MouseButton::Left, true, ClientToScreen(ownHost->GetSafeHwnd(), Point{50, 10}));
    Pump();
    EXPECT_EQ(calls, 2);
    // A static question, because there is no cell left to ask.
    EXPECT_TRUE(GSButtonCell::LastActionDestroyedCell());
    // The point is where the control used to be: its corner at 20, 60 plus 50, 10. The release now
    // meets the parent instead.
    InjectMouseButton(MouseButton::Left, false, Point{70, 70});
    // Far longer than the 500 delay and the 125 interval, so a timer that survived would have
    // fired and raised the count.
    backend.Virtual().Advance(2000);
    Pump();
    EXPECT_EQ(calls, 2) << "no timer left behind";
}

// Buttons of modes 1-6 in columns, normal, highlighted and disabled in rows, on the window
// background (6 x 34 + 4 by 3 x 24 + 4 pixels).
void DrawButtonSheet(GSDrawing* drawing)
{
    drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
    drawing->FillIntRect(GSIntRect{0, 0, 6 * 34 + 4, 3 * 24 + 4});
    const std::int32_t modes[] = {1, 2, 3, 4, 5, 6};
    // Buttons of 30 by 20 stand at steps of 34 and 24, which leaves 4 pixels between them. A new
    // cell for each place keeps one state from carrying over to the next.
    for (int m = 0; m < 6; ++m)
        for (int s = 0; s < 3; ++s) {
            GSButtonCell cell;
            cell.SetMode(modes[m]);
            if (s == 1)
                cell.SetHighlighted(1, 0);
            if (s == 2)
                cell.SetDisabledState(GSCell::kDisabled, 0);
            cell.Draw(drawing, GSIntRect{4 + m * 34, 4 + s * 24, 30, 20}, nullptr);
        }
}

// Buttons of every mode and state, in the light and dark interface.
TEST(ButtonCells, SheetsInTheLightAndDarkInterface)
{
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        auto drawing = drawing_test::MakePaintDrawing(6 * 34 + 4, 3 * 24 + 4, true);
        DrawButtonSheet(drawing.get());
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "buttons_dark" : "buttons_light", 24, 0.5);
    }
}

// The same sheet of buttons painted through the screen drawing into a window's backing store
// matches the sheet drawn into a picture.
TEST_F(WindowTest, AButtonSheetPaintedThroughTheScreenDrawing)
{
    // The same size as the sheet drawn into a picture, since both are compared with the same
    // stored pictures.
    constexpr std::int32_t kWidth = 6 * 34 + 4, kHeight = 3 * 24 + 4;
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        TestBaseWindow sheet;
        ASSERT_TRUE(sheet.CreateAt(nullptr, Rect::FromSize(0, 0, kWidth, kHeight), kStylePopup));
        // Lets the messages of the new window run first, so that a paint of its own does not fall
        // over the buttons later.
        Pump();
        GSScreenWindow target;
        target.handle = sheet.GetSafeHwnd();
        target.contentFrame = {0, 0, kWidth, kHeight};
        GSDrawing* drawing = BeginScreenWindowDrawing(target);
        ASSERT_NE(drawing, nullptr);
        DrawButtonSheet(drawing);
        // The drawing is ended before the window's pixels are read, so that what was painted has
        // reached the backing store.
        EndWindowDrawing(drawing);
        ui_test::ExpectMatchesUIFixture(ui_test::WindowPicture(sheet.GetSafeHwnd(), kWidth, kHeight),
                                        dark ? "buttons_dark" : "buttons_light", 24, 0.5);
    }
}

// Control windows paint their cells through the screen drawing when the window system asks.
TEST_F(ButtonTest, AControlPaintsItsCellWhenAsked)
{
    button.MakePushButton();
    const WindowHandle window = host->GetSafeHwnd();
    PaintContext context;
    ASSERT_TRUE(GetDrawingContext(window, context));
    // Fills the control with magenta as a marker. Pixels still exactly 255, 0, 255 after the paint
    // were not touched by the button.
    FillRect(context, Rect::FromSize(0, 0, 100, 20), 0xFFFF00FFu);
    ReleaseContext(context);
    // The qualified name calls the base window's Invalidate directly, passing by an override in a
    // derived class. The painting itself then happens in Pump, when the window system asks for it.
    host->GSBaseWindow::Invalidate(nullptr, false);
    Pump();
    PIC shot = ui_test::WindowPicture(window, 100, 20);
    int painted = 0;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 100; ++x) {
            const std::uint8_t* p = shot.GetRow(y) + 3 * x;
            // Adds 1 for each pixel that is no longer magenta. More than 1000 of the 2000 have to
            // change, which leaves room for corners the button does not cover.
            painted += !(p[0] == 255 && p[1] == 0 && p[2] == 255);
        }
    EXPECT_GT(painted, 100 * 20 / 2) << "the button covers most of its control";
}

} // namespace

namespace {

// A plain cell with a title (the base cell's mouse handling, no button tracking).
class EditableCell : public TestCell
{
public:
    explicit EditableCell(const GSString& title) : m_title(title) {}
    GSString GetTitle() const override { return m_title; }
    // Editing stores a confirmed change through this setter, so the tests can read the outcome
    // from GetTitle.
    void SetTitle(const GSString& title) override { m_title = title; }

private:
    GSString m_title;
};

// A host that answers as a user window, and lays titles out for in-place editing.
class EditingHost : public TestBaseWindow, public GSCellDelegate
{
public:
    void* QueryInterface(const char* name) override
    {
        // With userWindow off the name goes on to the base window, which is how a test presents a
        // host that does not count as a user window. The cell then does not open its editor.
        if (userWindow && std::strcmp(name, "GSUserWindowInterface") == 0)
            return this;
        return TestBaseWindow::QueryInterface(name);
    }
    std::int32_t CellAction(std::int32_t, GSCell*) override { return 0; }
    // The tests measure with GetTitleRect(2, frame) and depend on this number: both have to name
    // the same layout for the click points and the editor's rectangle to agree.
    std::int32_t GetTitleLayoutKind() override { return 2; }
    bool userWindow = true;
};

// Stands in for the editing panel: answers a scripted end and text, or deletes the cell.
class ScriptedEditor : public GSCellTextEditor
{
public:
    std::int32_t Run(GSBaseWindow*, const GSIntRect& screenRect, std::int16_t select, GSRange selection,
                     const GSFont&, std::int32_t, std::int32_t, GSString& text) override
    {
        // The arguments are recorded before the cell is deleted, so the checks work in that case
        // too.
        ++runs;
        lastRect = screenRect;
        lastSelect = select;
        lastSelection = selection;
        // The pointer is cleared after the delete, so another run of the same editor does not
        // delete the cell twice.
        if (deleteCell) {
            delete deleteCell;
            deleteCell = nullptr;
        }
        // Written even when the cell has just been deleted, so the string must belong to the
        // caller and not to the cell.
        text = GSString::FromUtf8(answer);
        return end;
    }
    int runs = 0;
    // The scripted way the edit ends: 0 confirms the text and 1 cancels it.
    std::int32_t end = 0;
    const char* answer = "New";
    GSCell* deleteCell = nullptr;
    GSIntRect lastRect{};
    std::int16_t lastSelect = 0;
    GSRange lastSelection;
};

class TitleEditingTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Queued input is shared by the whole process, so it is emptied before and after each
        // test. A press left over from another test would otherwise be taken for the one that
        // follows a click.
        ResetInputEvents();
        ASSERT_TRUE(host.CreateAt(nullptr, Rect::FromSize(50, 40, 300, 200), kStylePopup));
        SetCellTextEditor(&editor);
    }
    void TearDown() override
    {
        // The registered editor is a member of this fixture, so it is withdrawn before the fixture
        // goes and leaves a dangling pointer behind.
        SetCellTextEditor(nullptr);
        ResetInputEvents();
        WindowTest::TearDown();
    }
    static void SetUpCell(EditableCell& cell, EditingHost& h)
    {
        // As a drag source the cell would treat a press as a possible drag. The option allows
        // editing the title, and the highlight is needed because a click on a cell that is not
        // highlighted does not start an edit.
        cell.SetFlagBit(GSCell::kFlagDragSource, false);
        cell.SetOptionBit(GSCell::kOptionEditTitle, true);
        // The window serves as both the host and the delegate, and the delegate supplies the
        // layout kind that places the title.
        cell.SetHost(&h, &h);
        cell.SetHighlighted(1, 0);
    }
    static GSEvent Event(std::uint32_t kind, Point screen, std::int16_t clicks = 0)
    {
        GSEvent e;
        InitEventOfKind(e, kind);
        e.screen = screen;
        e.x = screen.x;
        e.y = screen.y;
        e.clickCount = clicks;
        return e;
    }
    static void Queue(GSEvent e)
    {
        // The flag is on just around the dispatch. The event is put in the queue for HandleMouse
        // to find later, and the flag is off again before the cell is called.
        SetWaitingForInputEvent(true);
        (void)DispatchEvent(nullptr, e, 0); // only queues while waiting
        SetWaitingForInputEvent(false);
    }

    EditingHost host;
    ScriptedEditor editor;
    const GSIntRect frame{10, 10, 120, 60};
};

} // namespace

TEST_F(TitleEditingTest, TheRenameKeyEditsTheTitleAndAChangeBecomesTheTitle)
{
    struct Case
    {
        const char* what;
        std::int32_t end;
        const char* answer;
        bool userWindow;
        std::int32_t keyCode;
        int runs;
        const char* title;
    };
    // A changed title needs three things together: the rename key, a host that answers as a user
    // window, and an edit that ends with 0. The cancelled row has the same "New" as the first, so
    // it shows that the end decides and not the text.
    const Case cases[] = {
        {"confirmed change", 0, "New", true, kKeyCodeF1 + 1, 1, "New"},
        {"cancelled", 1, "New", true, kKeyCodeF1 + 1, 1, "Old"},
        {"confirmed without change", 0, "Old", true, kKeyCodeF1 + 1, 1, "Old"},
        {"host is no user window", 0, "New", false, kKeyCodeF1 + 1, 0, "Old"},
        {"another key", 0, "New", true, kKeyCodeF1, 0, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new value resets the counters and the script but keeps the object's address,
        // which is the one registered in SetUp.
        editor = ScriptedEditor();
        editor.end = c.end;
        editor.answer = c.answer;
        host.userWindow = c.userWindow;
        EditableCell cell(GSString::FromUtf8("Old"));
        SetUpCell(cell, host);
        GSEvent key = Event(kEventKeyDown, {0, 0});
        key.keyCode = c.keyCode;
        const std::int16_t handled = cell.HandleMouse(frame, key);
        EXPECT_EQ(editor.runs, c.runs);
        EXPECT_EQ(cell.GetTitle().ByteView(), c.title);
        if (c.runs == 1) {
            EXPECT_EQ(handled, 1);
            // The whole title is selected, and the editor opens over the title in screen pixels.
            EXPECT_EQ(editor.lastSelect, 1);
            // The length of "Old", so the selection covers the whole title.
            EXPECT_EQ(editor.lastSelection.length, 3);
            const GSIntRect r = cell.GetTitleRect(2, frame);
            const Point origin = cell.WindowToScreen({r.x, r.y});
            EXPECT_EQ(editor.lastRect.x, origin.x);
            EXPECT_EQ(editor.lastRect.y, origin.y);
            EXPECT_EQ(editor.lastRect.width, r.width);
        }
    }
}

TEST_F(TitleEditingTest, ASlowSingleClickOnTheTitleEditsButADoubleClickOrADragDoesNot)
{
    // A cell set up like the ones under test, used to find where the title lies. The points can
    // then be computed once, before the loop.
    EditableCell probe(GSString::FromUtf8("Old"));
    SetUpCell(probe, host);
    const GSIntRect r = probe.GetTitleRect(2, frame);
    const Point inTitle = probe.WindowToScreen({r.x + r.width / 2, r.y + r.height / 2});
    // Five pixels below the bottom of the frame, at y 75 with this frame, and so clear of the
    // title as well.
    const Point outside = probe.WindowToScreen({frame.x + 1, frame.y + frame.height + 5});
    struct Case
    {
        const char* what;
        Point press;
        bool highlighted;
        int follow; // 0 release only, 1 release and a second press, 2 a drag far away
        int runs;
    };
    const Case cases[] = {
        {"slow single click", inTitle, true, 0, 1},
        {"double click", inTitle, true, 1, 0},
        {"drag", inTitle, true, 2, 0},
        {"outside the title", outside, true, 0, 0},
        {"cell not highlighted", inTitle, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetInputEvents();
        editor = ScriptedEditor();
        EditableCell cell(GSString::FromUtf8("Old"));
        SetUpCell(cell, host);
        if (!c.highlighted)
            cell.SetHighlighted(0, 0);
        const GSEvent press = Event(kEventLeftPress, c.press, 1);
        // What follows the press is queued before the press is handled, because HandleMouse
        // decides within that one call. A lone release with nothing after it makes a slow single
        // click, a second press with click count 2 makes a double click, and a drag 40 pixels away
        // rules out the click.
        if (c.follow == 2) {
            Queue(Event(kEventLeftDrag, {c.press.x + 40, c.press.y + 40}));
        } else {
            Queue(Event(kEventLeftRelease, c.press));
            if (c.follow == 1)
                Queue(Event(kEventLeftPress, c.press, 2));
        }
        // The cell reports the press as handled just in the row where it opened the editor; in the
        // others it answers 0 and the title stays "Old".
        EXPECT_EQ(cell.HandleMouse(frame, press), c.runs == 1 ? 1 : 0);
        EXPECT_EQ(editor.runs, c.runs);
        EXPECT_EQ(cell.GetTitle().ByteView(), c.runs ? "New" : "Old");
    }
}

TEST_F(TitleEditingTest, ACellDeletedDuringItsEditIsNotTouched)
{
    // Made with new because the editor deletes it during the call below, after which the pointer
    // must not be used.
    auto* cell = new EditableCell(GSString::FromUtf8("Old"));
    SetUpCell(*cell, host);
    editor.deleteCell = cell;
    GSString title = GSString::FromUtf8("Old");
    std::int32_t end = 0;
    // The editor itself answers end 0 and the text "New", yet the caller sees 0 as the result, 1
    // as the end and its own title unchanged. An edit whose cell has gone is thus reported like a
    // cancelled one, and the text is dropped.
    EXPECT_EQ(cell->EditTextInPlace(frame, 1, GSRange(0, 3), GSCell::GetUIFont(0), 0, 0, title, &end), 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(title.ByteView(), "Old");
}
