// The cell grid window: layouts of grids, lists and cells of their own sizes, hit tests and
// insertion points, the current cell and the selection by click, Shift, Control and keys, and
// its drawing with selection bands.

#include "ui/list/GSMatrix.h"

#include "ui/events/GSEventQueue.h"
#include "ui/list/GSTreeCell.h"
#include "ui/native/Button.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

// Runs the cell grid control through layout, hit tests, changes of its cells, selection, dragging
// and painting, and compares the results with figures that can be worked out by hand. Layout tests
// need no window: they fill a matrix with bar cells, set its size, lay it out and read rectangles
// back. Input tests use the fixture, which opens a parent dialog, makes the matrix its child, lays
// it out at once and then sends input by injection or by a direct call. Small delegates record
// what the matrix asks and tells. Neighbouring cells overlap by one pixel unless
// SetSharedCellBorders(0) is called, so many expected positions use a pitch one less than the cell
// size.
static void PrintTo(const GSIntRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

// A cell of a given own size that paints a bar, lighter when highlighted.
class BarCell : public GSCell
{
public:
    // The default of (0, 0) suits layouts that give the size themselves; tests of own widths or
    // heights have to pass a real size.
    explicit BarCell(GSTSize<std::int32_t> size = {0, 0}) { SetSize(size, 0); }
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void*) override
    {
        const std::uint8_t level = IsHighlighted() ? 0xF0 : 0x80;
        drawing->SetFillColor(GSColor(GSColor::kRGB, level, level, 0x40, 0xFF, 0));
        // The bar starts 4 pixels in and takes half the width, so the top edge and right part of a
        // cell keep whatever the matrix painted there; the band test samples those places. The
        // lower bound of 1 keeps the bar from vanishing or turning negative in cells 8 pixels high
        // or less.
        drawing->FillIntRect(
            GSIntRect{rect.x + 4, rect.y + 4, std::max(1, rect.width / 2), std::max(1, rect.height - 8)});
    }
};

// A cell the table operations can make by its runtime class; it numbers the cells it makes.
class TableCell : public BarCell
{
    GS_DECLARE_RUNTIME_CLASS(TableCell)

public:
    // Tags start at 100, so cells made by the table operations stand apart from the hand-tagged 0
    // to 3, and their numbers show the order in which they were made.
    TableCell() { SetTag(100 + made++); }
    // Shared by all instances and kept between tests, so a test that expects exact tags must set
    // it back to 0 first.
    static inline std::int32_t made = 0;
};
// The macro names GSCell as the base although the C++ base is BarCell, because BarCell declares no
// runtime class of its own.
GS_IMPLEMENT_RUNTIME_CLASS(TableCell, GSCell)

// A row of a grouped list: a group row across the width, or an item of a depth.
class GroupedCell : public BarCell, public GSTreeCellInterface
{
public:
    GroupedCell(bool groupRow, std::int32_t depth, GSTSize<std::int32_t> size)
        : BarCell(size), row(groupRow), depth(depth)
    {
    }
    // The cast comes before the conversion to void*: with two base classes the interface part lies
    // at another address than the cell, and a caller that turns the void* back into the interface
    // would otherwise read the wrong object. Other names go on to GSCell.
    void* GetInterface(const GSString& name) override
    {
        if (name.Compare(GSString(kTreeCellInterfaceName)) == 0)
            return static_cast<GSTreeCellInterface*>(this);
        return GSCell::GetInterface(name);
    }
    std::int16_t IsTreeRow() override { return row ? 1 : 0; }
    std::int32_t GetIndentWidth() override { return 10; }
    std::int32_t GetDepth() override { return depth; }
    bool row;
    std::int32_t depth;
};

// Makes a cell 20 high that carries the group start option, which makes the flow layout treat it
// and the cells after it as a unit when it looks for a line break.
BarCell* GroupStart(std::int32_t width)
{
    auto* cell = new BarCell({width, 20});
    cell->SetOptionBit(GSCell::kOptionGroupStart, true);
    return cell;
}

// An owner that answers moves with a fixed answer and records what it is told.
struct Owner : GSMatrixDelegate
{
    // The drag test uses three answers: 0 refuses the move, 1 lets the matrix carry it out and
    // report it through CellMoved, and 2 leaves the order to the owner, so the matrix neither
    // moves the cell nor reports a move.
    std::int16_t MayMoveCell(GSMatrix*, GSCell*, std::int32_t, std::int32_t) override { return answer; }
    void CellMoved(GSMatrix*, GSCell*, std::int32_t from, std::int32_t to) override
    {
        moves.push_back({from, to});
    }
    void CellDoubleClicked(GSMatrix*, GSCell*, std::int32_t index) override { doubleClicks.push_back(index); }
    std::int16_t ContextClick(GSMatrix* matrix, Point) override
    {
        // The selection is copied during the call, not afterwards, so the test can prove that the
        // matrix had already changed it before it asked the owner.
        selectedAtContextClick = matrix->GetSelectedIndices();
        return 1;
    }
    std::int16_t answer = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> moves;
    std::vector<std::int32_t> doubleClicks;
    std::vector<std::int32_t> selectedAtContextClick;
};

// Collects the kinds of the control actions; the click test needs just the fact that some arrived.
struct Notes : GSControlDelegate
{
    void ControlAction(std::int32_t kind, GSControl*) override { kinds.push_back(kind); }
    std::vector<std::int32_t> kinds;
};

// The size matters where the matrix takes a dimension from its cells; elsewhere the layout
// overrides it and the default will do.
void Fill(GSMatrix& matrix, std::int32_t count, GSTSize<std::int32_t> size = {0, 0})
{
    for (std::int32_t i = 0; i < count; ++i)
        matrix.AddCell(new BarCell(size));
}

} // namespace

class MatrixTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the assertions are fatal, so a test body does not
        // run without its parent dialog.
        WindowTest::SetUp();
        ResetInputEvents();
        ASSERT_TRUE(RegisterButtonClass());
        ASSERT_TRUE(dialog.CreateAt(nullptr, Rect{100, 100, 500, 400}));
    }
    // A list of rows 20 high in a window of the client size (no border), laid out.
    void MakeList(GSMatrix& matrix, std::int32_t count, Rect frame = Rect{0, 0, 200, 100})
    {
        // Without a border the client area equals the frame, so the default frame shows exactly
        // 100 pixels of rows.
        matrix.SetBorderKind(0);
        Fill(matrix, count);
        // A fatal assertion in a helper leaves the helper alone: the calling test would go on with
        // a matrix that has no window.
        ASSERT_TRUE(matrix.CreateNativeWindow(&dialog, frame, false, kNoWindow));
        // Marking the layout dirty and applying it at once gives the cells their rectangles now,
        // so CellCentre can be used before any message is pumped.
        matrix.SetLayoutDirty(1);
        (void)matrix.ApplyPendingLayout(GSIntRect{});
    }
    Point CellCentre(GSMatrix& matrix, std::int32_t index)
    {
        // Cell rectangles are in content coordinates, while injected input needs screen
        // coordinates, so the centre passes through window coordinates on its way.
        const GSIntRect r = matrix.GetCellRect(index);
        const GSWindowIntPoint c =
            matrix.ConvertContentPointToWindow({r.x + r.width / 2, r.y + r.height / 2});
        return ClientToScreen(matrix.GetSafeHwnd(), Point{c.x, c.y});
    }
    // Holds the modifier down around the click and pumps once at the end; 0 means no modifier. The
    // cell must lie in the visible part of the window, since its centre becomes a real pointer
    // position.
    void ClickWith(GSMatrix& matrix, std::int32_t index, std::uint32_t modifierKey)
    {
        ResetInputEvents();
        if (modifierKey)
            InjectKey(modifierKey, true);
        Click(matrix.GetSafeHwnd(), ScreenToClient(matrix.GetSafeHwnd(), CellCentre(matrix, index)));
        if (modifierKey)
            InjectKey(modifierKey, false);
        Pump();
    }
    // The modifier goes down before the key and up after it, so the key press falls within it. The
    // window under test must have the focus, because injected keys carry no target.
    void Key(std::uint32_t key, std::uint32_t modifierKey = 0)
    {
        if (modifierKey)
            InjectKey(modifierKey, true);
        InjectKey(key, true);
        InjectKey(key, false);
        if (modifierKey)
            InjectKey(modifierKey, false);
        Pump();
    }
    // Parent of the matrices made in the tests. Tests destroy the native window of a matrix while
    // this dialog still exists.
    TestBaseWindow dialog;
};

// ---- layout -------------------------------------------------------------------------------------

TEST_F(MatrixTest, GridLayoutsFindColumnsRowsAndContentSize)
{
    struct Case
    {
        const char* name;
        // In a dimension, a positive number is a fixed size, 0 lets the cells fill the window, and
        // -1 takes the size from the cells themselves.
        GSTSize<std::int32_t> cell;
        std::int32_t count;
        GSFrame frame;
        // The room a vertical scroller takes from the width and a horizontal one from the height,
        // handed to LayoutForFrame.
        std::int32_t vw, hh;
        std::int32_t columns, rows, contentWidth, contentHeight;
    };
    // With shared borders, n cells of size s span n * s - (n - 1). In the first case 344 pixels
    // remain beside the scroller; three columns need 358, so two are used: 2 * 120 - 1 = 239 wide
    // and 10 * 20 - 9 = 191 high. Likewise the single row is 10 * 30 - 9 = 291 wide, and three own
    // heights of 20 give 58.
    const Case cases[] = {
        // 3 x 5 places hold only 15 of 20 cells: the columns are taken again without the
        // scroller's room, and the rows follow.
        {"fixed grid wraps", {120, 20}, 20, {0, 0, 360, 100}, 16, 16, 2, 10, 239, 191},
        {"list of fixed rows", {0, 20}, 8, {0, 0, 200, 100}, 16, 16, 1, 8, 200, 153},
        {"single row scrolls sideways", {30, 0}, 10, {0, 0, 100, 40}, 16, 16, 10, 1, 291, 40},
        {"fits without scrolling", {50, 50}, 4, {0, 0, 200, 200}, 16, 16, 4, 1, 197, 50},
        {"own heights stack", {0, -1}, 3, {0, 0, 100, 100}, 16, 16, 1, 3, 100, 58},
        {"own widths side by side", {-1, 0}, 3, {0, 0, 200, 30}, 16, 16, 3, 1, 58, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMatrix matrix(c.cell, 0, 0);
        // The 20 x 20 size shows up only in the cases with -1; the fixed sizes ignore it.
        Fill(matrix, c.count, {20, 20});
        matrix.SetSize({c.frame.width, c.frame.height});
        matrix.LayoutForFrame(c.frame, c.vw, c.hh);
        EXPECT_EQ(matrix.GetColumnCount(), c.columns);
        EXPECT_EQ(matrix.GetRowCount(), c.rows);
        EXPECT_EQ(matrix.GetContentWidth(), c.contentWidth);
        EXPECT_EQ(matrix.GetContentHeight(), c.contentHeight);
    }
}

TEST_F(MatrixTest, CellRectanglesOfGridsListsAndOwnSizes)
{
    struct Case
    {
        const char* name;
        GSTSize<std::int32_t> cell;
        std::int32_t columns, rows; // a fixed grid when cell is (0, 0)
        GSTSize<std::int32_t> window;
        std::int32_t index;
        GSIntRect rect;
    };
    // In the 3 x 2 grid of 100 x 50 a cell is (100 + 2) / 3 = 34 wide and (50 + 1) / 2 = 25 high,
    // with pitches of 33 and 24. Cell 4 is in row 1, column 1, hence (33, 24). The list row starts
    // at 3 * 19 = 57. The fixed grid gets three columns in 125 pixels, so its cell 4 lies one
    // pitch in each way, at (39, 29).
    const Case cases[] = {
        {"window-filling 3 x 2 grid", {0, 0}, 3, 2, {100, 50}, 4, {33, 24, 34, 25}},
        {"window-filling grid, first cell", {0, 0}, 3, 2, {100, 50}, 0, {0, 0, 34, 25}},
        {"empty place of the last row", {0, 0}, 3, 2, {100, 50}, 5, {66, 24, 34, 25}},
        {"list row", {0, 20}, 1, 0, {200, 400}, 3, {0, 57, 200, 20}},
        {"fixed grid", {40, 30}, 0, 0, {125, 300}, 4, {39, 29, 40, 30}},
        {"own heights", {0, -1}, 0, 0, {100, 100}, 2, {0, 40, 20, 20}},
        {"own widths", {-1, 0}, 0, 0, {200, 30}, 1, {20, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fixedGrid = c.cell.width == 0 && c.cell.height == 0;
        std::unique_ptr<GSMatrix> matrix = fixedGrid ? std::make_unique<GSMatrix>(c.columns, c.rows, 0)
                                                     : std::make_unique<GSMatrix>(c.cell, 0, 0);
        // Five cells leave the last place of the 3 x 2 grid empty; index 5 equals the cell count
        // and must still give the rectangle of that place.
        Fill(*matrix, 5, {20, 20});
        matrix->SetSize(c.window);
        // A grid of set counts is asked for its rectangles straight after SetSize, which shows
        // that it needs no layout pass to size its cells.
        if (!fixedGrid)
            matrix->LayoutForFrame({0, 0, c.window.width, c.window.height}, 16, 16);
        EXPECT_EQ(matrix->GetCellRect(c.index), c.rect);
    }
}

// Scrolling updates the scroll bars, which lay the content out for its frame again; the same
// frame must not bring the selection back into view.
TEST_F(MatrixTest, ScrollingAwayFromTheSelectionStays)
{
    GSMatrix matrix({0, 20}, 0, 0);
    MakeList(matrix, 30);
    // Row 1 spans 19 to 39, so the first scroll of 100 already takes it out of view.
    matrix.SetIntValue(1);
    // The steps add up to 340. The content is 30 * 19 + 1 = 571 high in a window of 100, so the
    // offset may reach 471 and no step is cut short, which would spoil the exact comparison below.
    for (const std::int32_t step : {100, 200, 40}) {
        const std::int32_t before = matrix.GetScrollOffset().y;
        matrix.ScrollBy(0, step);
        Pump();
        EXPECT_EQ(matrix.GetScrollOffset().y, before + step);
    }
    EXPECT_EQ(matrix.GetIntValue(), 1);
    // A new frame is laid out again and shows the selection.
    ASSERT_TRUE(MoveWindow(matrix.GetSafeHwnd(), Rect{0, 0, 150, 120}));
    Pump();
    EXPECT_TRUE(matrix.IsSelectionVisible());
    matrix.DestroyNativeWindow();
}

TEST_F(MatrixTest, StretchingSharesTheLeftoverWidthAmongTheColumns)
{
    struct Case
    {
        std::int32_t count, width;
    };
    // Three columns of 50 need 148 pixels. Of the 170 there are 154 left beside the scroller's 16,
    // and the spare 6 give each column 2 more: 52. Five cells also fill a row and get the same.
    // Two cells do not fill the three columns and keep their 50.
    for (const Case c : {Case{3, 52}, Case{5, 52}, Case{2, 50}}) {
        SCOPED_TRACE(c.count);
        GSMatrix matrix({50, 50}, 0, 0);
        matrix.SetOption(GSMatrix::kStretchCells, true);
        Fill(matrix, c.count);
        matrix.SetSize({170, 100});
        matrix.LayoutForFrame({0, 0, 170, 100}, 16, 16);
        EXPECT_EQ(matrix.GetCellSize().width, c.width);
        EXPECT_EQ(matrix.GetCellSize().height, c.width); // square cells stay square
    }
}

TEST_F(MatrixTest, FlowingLinesWrapAndGroupsMoveTogether)
{
    GSMatrix bar({-1, -1}, 0, 0);
    // Without shared borders the cells do not overlap, so positions are plain sums of the widths.
    bar.SetSharedCellBorders(0);
    bar.SetSize({100, 100});
    bar.SetLayoutKind(1);
    bar.AddCell(new BarCell({30, 20}));
    bar.AddCell(new BarCell({30, 20}));
    // The group needs 4 + 30 + 30 = 64 pixels and 40 are left. The start cell itself stays at the
    // end of the first line with an empty rectangle, and its items open the next line at x = 0.
    bar.AddCell(GroupStart(4)); // its group of 60 does not fit after 60 + 4
    bar.AddCell(new BarCell({30, 20}));
    bar.AddCell(new BarCell({30, 20}));
    bar.AddCell(new BarCell({50, 20})); // wraps: 60 + 50 > 100
    bar.AddCell(new BarCell({30, 20}));
    const GSIntRect expected[] = {{0, 0, 30, 20},   {30, 0, 30, 20}, {60, 0, 0, 0},   {0, 20, 30, 20},
                                  {30, 20, 30, 20}, {0, 40, 50, 20}, {50, 40, 30, 20}};
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(bar.GetCellRect(i), expected[i]) << i;
    // The pair is the first index and the number of cells, not the last index: cell 4 lies in a
    // line that starts at 3 and holds 2. The hidden group start counts as a member of the first
    // line.
    EXPECT_EQ(bar.GetLineRange(1), (std::pair<std::int32_t, std::int32_t>{0, 3}));
    EXPECT_EQ(bar.GetLineRange(4), (std::pair<std::int32_t, std::int32_t>{3, 2}));
    EXPECT_EQ(bar.GetLineRange(6), (std::pair<std::int32_t, std::int32_t>{5, 2}));
    EXPECT_EQ(bar.GetLineRect(4), (GSIntRect{0, 20, 60, 20}));
    // The widest line is the last, 50 + 30 = 80, and three lines of 20 make 60; the width asked
    // about is a limit, not the result.
    EXPECT_EQ(bar.MeasureFlowLayout(100), (GSTSize<std::int32_t>{80, 60}));
    struct Case
    {
        GSWindowIntPoint p;
        std::int32_t hit, insert;
    };
    // Cell 4 spans x 30 to 60 with its middle at 45, so 35 inserts before it and 50 after it. A
    // point right of a line hits no cell but inserts at that line's end: 3 comes after the hidden
    // group start and before the next line. Below the last line the answer is the cell count, 7.
    for (const Case& c : {Case{{5, 5}, 0, 0}, Case{{35, 25}, 4, 4}, Case{{50, 25}, 4, 5},
                          Case{{65, 5}, -1, 3}, Case{{90, 45}, -1, 7}, Case{{10, 90}, -1, 7}}) {
        EXPECT_EQ(bar.HitTestContent(c.p), c.hit) << c.p.x << ", " << c.p.y;
        EXPECT_EQ(bar.GetInsertIndexAtPoint(-1, c.p, nullptr), c.insert) << c.p.x << ", " << c.p.y;
    }
    // A cell inserted at the front lays everything out again.
    bar.InsertCell(0, new BarCell({50, 20}));
    // The new cell pushes the old first one to x = 50. Then 50 + 30 + 30 = 110 exceeds 100, so the
    // next one wraps to the second line.
    EXPECT_EQ(bar.GetCellRect(1), (GSIntRect{50, 0, 30, 20}));
    EXPECT_EQ(bar.GetCellRect(2), (GSIntRect{0, 20, 30, 20}));
}

TEST_F(MatrixTest, GroupRowsSpanTheWidthWithTheirItemsFlowingBelow)
{
    GSMatrix list({40, 30}, 0, 0);
    list.SetSharedCellBorders(0);
    list.SetSize({100, 100});
    list.SetLayoutKind(2);
    // Group rows have depth 1 and items depth 2. The expected rectangles of the items still start
    // at x = 0: the indent of 10 does not move them in this layout.
    list.AddCell(new GroupedCell(true, 1, {0, 20}));
    for (int i = 0; i < 3; ++i)
        list.AddCell(new GroupedCell(false, 2, {0, 0}));
    list.AddCell(new GroupedCell(true, 1, {0, 20}));
    list.AddCell(new GroupedCell(false, 2, {0, 0}));
    // Two items of 40 fit in 100, so the third wraps below them. The next group row starts a line
    // of its own at 20 + 30 + 30 = 80, although there was room beside the third item.
    const GSIntRect expected[] = {{0, 0, 100, 20}, {0, 20, 40, 30},  {40, 20, 40, 30},
                                  {0, 50, 40, 30}, {0, 80, 100, 20}, {0, 100, 40, 30}};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(list.GetCellRect(i), expected[i]) << i;
    EXPECT_EQ(list.MeasureFlowLayout(100), (GSTSize<std::int32_t>{100, 130}));
    // Below the middle of a group row the insertion point is after it.
    EXPECT_EQ(list.GetInsertIndexAtPoint(-1, {50, 5}, nullptr), 0);
    EXPECT_EQ(list.GetInsertIndexAtPoint(-1, {50, 15}, nullptr), 1);
    // The point is in the second item, which spans x 40 to 80. It lies left of the middle at 60,
    // so the insertion point is before index 2: among items the x coordinate decides, on group
    // rows the y coordinate.
    EXPECT_EQ(list.GetInsertIndexAtPoint(-1, {50, 30}, nullptr), 2);
}

// ---- hit tests and insertion points -------------------------------------------------------------

TEST_F(MatrixTest, HitTestsFindTheCellUnderAPoint)
{
    GSMatrix grid(3, 2, 0);
    Fill(grid, 5);
    grid.SetSize({100, 50});
    struct Case
    {
        GSWindowIntPoint p;
        std::int32_t index;
    };
    // The pitches are 33 and 24, so neighbours share the column at x = 33 and it goes to the later
    // cell. The second row covers y 24 to 48: 47 is a hit, and 49 is past it although the window
    // is 50 high.
    const Case cases[] = {
        {{0, 0}, 0},   {{32, 23}, 0},  {{33, 0}, 1},    // the right edge belongs to the next cell
        {{50, 30}, 4}, {{90, 30}, -1},                  // the empty place of the last row
        {{10, 47}, 3}, {{10, 49}, -1}, {{200, 10}, -1}, // below and right of every cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.HitTestContent(c.p), c.index) << c.p.x << ", " << c.p.y;

    GSMatrix own({0, -1}, 0, 0); // rows of their own heights
    own.AddCell(new BarCell({0, 10}));
    own.AddCell(new BarCell({0, 30}));
    own.AddCell(new BarCell({0, 5}));
    own.SetSize({100, 100});
    own.LayoutForFrame({0, 0, 100, 100}, 16, 16);
    // The rows cover 0 to 9, 10 to 39 and 40 to 44. Each boundary pixel belongs to the row that
    // starts there, and 45 is below the last one.
    for (const Case& c :
         {Case{{5, 9}, 0}, Case{{5, 10}, 1}, Case{{5, 39}, 1}, Case{{5, 40}, 2}, Case{{5, 45}, -1}})
        EXPECT_EQ(own.HitTestContent(c.p), c.index) << c.p.y;
}

// A grid whose cells share a window smaller than its column or row count has cells of no width
// or height: hit tests, insertion points and drawing must not divide by the pitch of 0.
TEST_F(MatrixTest, AWindowFillingGridSmallerThanItsCountsAnswersWithoutDividingByZero)
{
    struct Case
    {
        std::int32_t columns, rows;
        GSTSize<std::int32_t> window;
        GSTSize<std::int32_t> spacing;
    };
    // The first case reaches a pitch of 0 by another way than the others: with an overlap of 1 its
    // cells are (2 + 2) / 3 = 1 pixel wide, and 1 - 1 = 0. With no spacing, 5 / 10 and 1 / 4 give
    // cells of width 0 directly.
    for (const Case c :
         {Case{3, 2, {2, 1}, {-1, -1}}, Case{10, 10, {5, 5}, {0, 0}}, Case{4, 1, {1, 20}, {0, 0}}}) {
        // Puts both counts in one number, such as 302 for 3 columns and 2 rows.
        SCOPED_TRACE(c.columns * 100 + c.rows);
        GSMatrix matrix(c.columns, c.rows, 0);
        matrix.SetSpacing(c.spacing);
        Fill(matrix, c.columns * c.rows);
        matrix.SetSize(c.window);
        for (std::int32_t x = 0; x < 3; ++x) {
            for (std::int32_t y = 0; y < 3; ++y) {
                const std::int32_t hit = matrix.HitTestContent({x, y});
                // No hit is demanded, as a cell without width covers no point, but a reported hit
                // must really contain the point.
                if (hit >= 0) {
                    const GSIntRect r = matrix.GetCellRect(hit);
                    EXPECT_TRUE(x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                }
                // Starts at 1 so that the expected 0 proves the call wrote to it.
                std::int16_t flag = 1;
                const std::int32_t at = matrix.GetInsertIndexAtPoint(-1, {x, y}, &flag);
                EXPECT_GE(at, 0);
                EXPECT_LE(at, matrix.GetCellCount());
                EXPECT_EQ(flag, 0);
            }
        }
    }
}

TEST_F(MatrixTest, InsertionPointsFallBeforeOrAfterTheCellByItsMiddle)
{
    struct Case
    {
        const char* name;
        GSTSize<std::int32_t> cell;
        GSWindowIntPoint p;
        std::int32_t index;
    };
    // Without shared borders list row 2 spans 40 to 60. Its middle, 50, still inserts before it,
    // and 51 inserts after. In the grid four columns of 40 fill the 160 pixels, cell 1 spans 40 to
    // 80, and the second row holds just cells 4 and 5, so its empty place gives 6, the cell count.
    const Case cases[] = {
        {"list, upper half", {0, 20}, {10, 45}, 2},
        {"list, the middle", {0, 20}, {10, 50}, 2},
        {"list, lower half", {0, 20}, {10, 51}, 3},
        {"list, below the last row", {0, 20}, {10, 300}, 6},
        {"grid, left half", {40, 40}, {45, 10}, 1},
        {"grid, right half", {40, 40}, {70, 10}, 2},
        {"grid, right half of the last cell", {40, 40}, {70, 50}, 6},
        {"grid, the empty place", {40, 40}, {100, 50}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMatrix matrix(c.cell, 0, 0);
        matrix.SetSharedCellBorders(0);
        Fill(matrix, 6);
        matrix.SetSize({160, 200});
        matrix.LayoutForFrame({0, 0, 160, 200}, 16, 16);
        EXPECT_EQ(matrix.GetInsertIndexAtPoint(-1, c.p, nullptr), c.index);
    }
}

// ---- cells and the current cell -----------------------------------------------------------------

TEST_F(MatrixTest, InsertingAndRemovingKeepsTheCurrentCell)
{
    struct Case
    {
        const char* name;
        std::int32_t current;
        bool insert;
        std::int32_t at;
        std::int32_t expected;
    };
    // The current index follows the cell, not the position: an insertion before it turns 2 into 3,
    // a removal before it turns 2 into 1. When the current cell itself goes, its successor takes
    // over the index, or the new last cell if there is none.
    const Case cases[] = {
        {"insert before the current cell", 2, true, 0, 3},
        {"insert after it", 2, true, 3, 2},
        {"remove the current cell", 2, false, 2, 2},
        {"remove the current last cell", 3, false, 3, 2},
        {"remove before it", 2, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMatrix matrix({0, 20}, 0, 0);
        Fill(matrix, 4);
        matrix.SetIntValue(c.current);
        // Remembered by address, so the check below can tell that the same cell is current and not
        // merely the expected index.
        GSCell* current = matrix.GetCellAt(c.current);
        if (c.insert)
            matrix.InsertCell(c.at, new BarCell());
        else
            matrix.RemoveCell(c.at);
        EXPECT_EQ(matrix.GetIntValue(), c.expected);
        // Left out when the current cell was the one removed, because another cell then stands at
        // the expected index.
        if (c.at != c.current || c.insert) {
            EXPECT_EQ(matrix.GetCellAt(c.expected), current);
        }
        // The highlight is demanded after insertions; for removals the second operand makes this
        // pass.
        EXPECT_TRUE(matrix.GetCellAt(c.expected)->IsHighlighted() || !c.insert);
    }
    GSMatrix single({0, 20}, 0, 0);
    Fill(single, 1);
    single.SetIntValue(0);
    // With no cell left there is no current one, which is reported as -1.
    single.RemoveCell(0);
    EXPECT_EQ(single.GetIntValue(), -1);
}

TEST_F(MatrixTest, TablesGainAndLoseColumnsAndRows)
{
    // A 2 x 2 table with tags 0 1 / 2 3; the tags in array order after each step.
    GSMatrix table(2, 2, 0);
    for (std::int32_t i = 0; i < 4; ++i) {
        table.AddCell(new BarCell());
        table.GetCellAt(i)->SetTag(i);
    }
    // The counter keeps its value from earlier use, and the tags expected below start at exactly
    // 100.
    TableCell::made = 0;
    const auto tags = [&] {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < table.GetCellCount(); ++i)
            out.push_back(table.GetCellAt(i)->GetTag());
        return out;
    };
    // The result is the array index of the first new cell. Cells are stored row by row, so a new
    // column puts 100 into row 0 and 101 into row 1, and the cells behind them shift.
    EXPECT_EQ(table.InsertColumn(1, &TableCell::s_runtimeClass), 1);
    EXPECT_EQ(tags(), (std::vector<std::int32_t>{0, 100, 1, 2, 101, 3}));
    // The table now has three columns, so row 2 starts at index 2 * 3 = 6 and takes three new
    // cells, 102 to 104.
    EXPECT_EQ(table.InsertRow(2, &TableCell::s_runtimeClass), 6);
    EXPECT_EQ(tags(), (std::vector<std::int32_t>{0, 100, 1, 2, 101, 3, 102, 103, 104}));
    // Takes the first cell of each of the three rows, tags 0, 2 and 102.
    table.RemoveColumn(0);
    EXPECT_EQ(tags(), (std::vector<std::int32_t>{100, 1, 101, 3, 103, 104}));
    table.RemoveRow(0);
    EXPECT_EQ(tags(), (std::vector<std::int32_t>{101, 3, 103, 104}));
    EXPECT_EQ(table.GetColumnCount(), 2);
    EXPECT_EQ(table.GetRowCount(), 2);
    // Places outside the table and classes that make no cell change nothing.
    EXPECT_EQ(table.InsertColumn(3, &TableCell::s_runtimeClass), -1);
    EXPECT_EQ(table.InsertRow(-1, &TableCell::s_runtimeClass), -1);
    EXPECT_EQ(table.InsertRow(0, &GSCell::s_runtimeClass), -1); // abstract: no factory
    table.RemoveRow(2);
    EXPECT_EQ(tags(), (std::vector<std::int32_t>{101, 3, 103, 104}));
}

TEST_F(MatrixTest, EditingOnDoubleClickFollowsTheUsersSetting)
{
    struct Case
    {
        const char* name;
        std::int16_t setting, off;
        std::uint32_t mode;
        bool waits, editsOnDoubleClick;
    };
    const Case cases[] = {
        {"setting on", 1, 0, 1, true, true},
        {"switched off by the owner", 1, 1, 0, false, false},
        {"setting off", 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting belongs to the class, not to one matrix, so it is stored before the matrix
        // is made and has to be put back after the loop.
        GSMatrix::StoreEditOnDoubleClick(c.setting);
        GSMatrix matrix({0, 20}, 0, 0);
        // The argument works the other way round from the name: 1 switches editing off for this
        // matrix, and 0 leaves the stored setting in force.
        matrix.SetEditOnDoubleClick(c.off);
        EXPECT_EQ((matrix.GetOptions() & GSMatrix::kDoubleClickModeMask) >> GSMatrix::kDoubleClickModeShift,
                  c.mode);
        EXPECT_EQ(matrix.GetSelectionHandler().WaitsForDoubleClick() != 0, c.waits);
        // The cell is added after the mode is settled, so its flag shows what a cell takes over
        // from the matrix on being added.
        matrix.AddCell(new BarCell());
        EXPECT_EQ((matrix.GetCellAt(0)->GetFlags() & GSCell::kFlagDoubleClickEdits) != 0,
                  c.editsOnDoubleClick);
    }
    // Leaves the shared setting on for the tests that follow.
    GSMatrix::StoreEditOnDoubleClick(1);
    EXPECT_EQ(GSMatrix::GetEditOnDoubleClickSetting(), 1);
}

TEST_F(MatrixTest, ARefusedChangeLeavesTheCellsAndSendsNoNotice)
{
    struct Guard : GSMatrixDelegate
    {
        std::int16_t MayChange(GSMatrix*, std::int32_t operation, std::int32_t index, GSCell*) override
        {
            // Recorded before the answer, so refused requests are seen as well; told grows only
            // through DidChange.
            asked.push_back({operation, index});
            return allow;
        }
        void DidChange(GSMatrix*, std::int32_t operation, std::int32_t index) override
        {
            told.push_back({operation, index});
        }
        std::int16_t allow = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> asked, told;
    };
    for (const std::int16_t allow : {std::int16_t(0), std::int16_t(1)}) {
        SCOPED_TRACE(allow);
        GSMatrix matrix({0, 20}, 0, 0);
        Fill(matrix, 3);
        Guard guard;
        guard.allow = allow;
        matrix.SetDelegate(&guard);
        auto* cell = new BarCell();
        // The extra reference keeps the pointer valid whatever the matrix does with the cell,
        // since it is used again for IndexOfCell after a possible refusal. Release at the end of
        // the loop gives it back.
        cell->Retain();
        // An index of -1 appends, and the delegate is asked with the resolved index 3, not with
        // -1. Operation 0 is an insertion and 1 a removal.
        EXPECT_EQ(matrix.InsertCellChecked(-1, cell), allow);
        EXPECT_EQ(matrix.RemoveCellChecked(0), allow);
        // The count is 3 either way: refused, nothing happened; allowed, one cell came and one
        // went. The index of the new cell tells them apart: it was added at 3 and moved to 2 when
        // cell 0 left.
        EXPECT_EQ(matrix.GetCellCount(), 3);
        EXPECT_EQ(matrix.IndexOfCell(cell), allow ? 2 : -1);
        EXPECT_EQ(guard.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3}, {1, 0}}));
        EXPECT_EQ(guard.told.size(), allow ? 2u : 0u);
        cell->Release();
    }
}

TEST_F(MatrixTest, PointerMovesTrackTheHoverAndFocusCells)
{
    struct Focus : GSMatrixDelegate
    {
        void FocusCellChanged(GSMatrix*, std::int32_t from, std::int32_t to) override
        {
            changes.push_back({from, to});
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    };
    GSMatrix matrix({0, 20}, 0, 0);
    // With this option the focus cell follows the pointer; without a button pressed, the current
    // cell must stay what it is and merely lose its highlight for a while.
    matrix.SetOption(GSMatrix::kFocusTracking, true);
    MakeList(matrix, 4);
    Focus focus;
    matrix.SetDelegate(&focus);
    matrix.SetIntValue(0);
    InjectMouseMove(CellCentre(matrix, 2));
    Pump();
    EXPECT_EQ(matrix.GetHoverCell(), 2);
    EXPECT_EQ(matrix.GetFocusCell(), 2);
    EXPECT_TRUE(matrix.GetCellAt(2)->IsHovered());
    // The current cell's highlight gives way to the focus cell and comes back after it.
    EXPECT_FALSE(matrix.GetCellAt(0)->IsHighlighted());
    InjectMouseMove(CellCentre(matrix, 3));
    Pump();
    EXPECT_FALSE(matrix.GetCellAt(2)->IsHovered());
    // Four rows of pitch 19 end at 77, so y = 95 is inside the window but below the last row,
    // which clears both the hover and the focus cell.
    const Point below = ClientToScreen(matrix.GetSafeHwnd(), Point{10, 95});
    InjectMouseMove(below);
    Pump();
    EXPECT_EQ(matrix.GetHoverCell(), -1);
    EXPECT_EQ(matrix.GetFocusCell(), -1);
    EXPECT_TRUE(matrix.GetCellAt(0)->IsHighlighted());
    // Moves from one cell to the next arrive as a single change, 2 to 3, with no -1 between them.
    EXPECT_EQ(focus.changes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 2}, {2, 3}, {3, -1}}));
    matrix.DestroyNativeWindow();
}

// ---- selection by mouse and keys ----------------------------------------------------------------

TEST_F(MatrixTest, ClicksSelectWithShiftAndControl)
{
    GSMatrix matrix({0, 20}, 0, 0);
    // The taller frame keeps all eight rows (8 * 19 + 1 = 153) on screen, so each can be clicked
    // without scrolling.
    MakeList(matrix, 8, Rect{0, 0, 200, 200});
    matrix.SetMultipleSelection(1);
    Notes notes;
    // The call names the base class because SetDelegate of GSMatrix, which takes a matrix
    // delegate, hides the one for control delegates.
    matrix.GSControl::SetDelegate(&notes, false);
    struct Step
    {
        const char* name;
        std::int32_t index;
        std::uint32_t modifierKey;
        std::vector<std::int32_t> selected;
        std::int32_t current;
    };
    // The steps run on one matrix, so each starts from the selection the last one left. The first
    // click sets the anchor at 2. The second Shift click spans 0 to 2 from there, not from 5, and
    // drops 3 to 5.
    const Step steps[] = {
        {"click", 2, 0, {2}, 2},
        {"shift extends down", 5, kKeyShift, {2, 3, 4, 5}, 5},
        {"shift from the same anchor upwards", 0, kKeyShift, {0, 1, 2}, 0},
        {"control adds", 6, kKeyControl, {0, 1, 2, 6}, 6},
        {"control removes, the anchor stays current", 1, kKeyControl, {0, 2, 6}, 6},
        {"plain click selects one", 4, 0, {4}, 4},
        {"clicking the selected cell keeps it", 4, 0, {4}, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ClickWith(matrix, s.index, s.modifierKey);
        EXPECT_EQ(matrix.GetSelectedIndices(), s.selected);
        EXPECT_EQ(matrix.GetIntValue(), s.current);
    }
    EXPECT_FALSE(notes.kinds.empty());
    matrix.DestroyNativeWindow();
}

TEST_F(MatrixTest, SingleSelectionKeepsOneCellAndEscapeLeavesIt)
{
    GSMatrix matrix({0, 20}, 0, 0);
    MakeList(matrix, 5);
    // Shift and Control must act like plain clicks here. The last click is on index 0, which is
    // what Escape has to leave selected.
    for (const auto& [index, key] : {std::pair{1, 0u}, std::pair{3, std::uint32_t(kKeyShift)},
                                     std::pair{0, std::uint32_t(kKeyControl)}}) {
        ClickWith(matrix, index, key);
        EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{index});
    }
    SetFocus(matrix.GetSafeHwnd());
    Key(kKeyEscape);
    EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{0});
    EXPECT_EQ(matrix.GetIntValue(), 0);
    matrix.DestroyNativeWindow();
}

TEST_F(MatrixTest, KeysMoveTheCurrentCell)
{
    struct Case
    {
        const char* name;
        GSTSize<std::int32_t> cell;
        std::int32_t start;
        std::uint32_t key;
        std::int32_t expected;
    };
    // Lists of 30 rows of 20 in a window 100 high (five rows a page), a grid of 4 columns.
    const Case cases[] = {
        {"down", {0, 20}, 3, kKeyDown, 4},
        {"up at the top stays", {0, 20}, 0, kKeyUp, 0},
        {"end", {0, 20}, 3, kKeyEnd, 29},
        {"home", {0, 20}, 12, kKeyHome, 0},
        {"page down", {0, 20}, 3, kKeyNext, 8},
        {"page up", {0, 20}, 12, kKeyPrior, 7},
        {"page down near the end", {0, 20}, 27, kKeyNext, 29},
        {"grid down moves a row", {50, 20}, 1, kKeyDown, 5},
        {"grid right", {50, 20}, 1, kKeyRight, 2},
        {"grid page down", {50, 20}, 1, kKeyNext, 21},
        // Rows of their own heights: a page is the rows that fit, never a step backwards.
        {"own heights page down", {0, -1}, 3, kKeyNext, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMatrix matrix(c.cell, 0, 0);
        matrix.SetBorderKind(0);
        // The own height of 20 serves the last case, which would otherwise stack rows without
        // height.
        Fill(matrix, 30, {0, 20});
        ASSERT_TRUE(matrix.CreateNativeWindow(&dialog, Rect{0, 0, 216, 100}, false, kNoWindow));
        matrix.SetLayoutDirty(1);
        (void)matrix.ApplyPendingLayout(GSIntRect{});
        matrix.SetIntValue(c.start);
        // Injected keys go to the window with the focus, so the matrix needs it before Key is
        // called.
        SetFocus(matrix.GetSafeHwnd());
        Key(c.key);
        EXPECT_EQ(matrix.GetIntValue(), c.expected);
        EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{c.expected});
        matrix.DestroyNativeWindow();
    }
}

// Page keys in a grid whose cells share a window lower than its row count, where a row has no
// height: a page is one row, not a division by zero.
TEST_F(MatrixTest, PageKeysInAGridOfRowsWithoutHeight)
{
    GSMatrix matrix(1, 50, 0);
    // Needed for the premise: with shared borders the rows would be (30 + 49) / 50 = 1 pixel high,
    // while 30 / 50 gives 0.
    matrix.SetSharedCellBorders(0);
    matrix.SetBorderKind(0);
    Fill(matrix, 50);
    ASSERT_TRUE(matrix.CreateNativeWindow(&dialog, Rect{0, 0, 100, 30}, false, kNoWindow));
    // Fatal, because the page keys below would prove nothing if the rows had a height.
    ASSERT_EQ(matrix.GetCellHeight(), 0);
    matrix.SetIntValue(3);
    SetFocus(matrix.GetSafeHwnd());
    Key(kKeyNext);
    EXPECT_EQ(matrix.GetIntValue(), 4);
    Key(kKeyPrior);
    EXPECT_EQ(matrix.GetIntValue(), 3);
    matrix.DestroyNativeWindow();
}

TEST_F(MatrixTest, ShiftWithArrowKeysExtendsAMultipleSelection)
{
    GSMatrix matrix({0, 20}, 0, 0);
    MakeList(matrix, 10);
    matrix.SetMultipleSelection(1);
    matrix.SetIntValue(2);
    // Hands the matrix a ready-made key event with its modifiers instead of injecting keys, so
    // neither the focus nor the keyboard state plays a part. A result of 1 means the matrix took
    // the key.
    const auto down = [&](std::uint32_t modifiers) {
        GSEvent key;
        key.kind = kEventKeyDown;
        key.key = kKeyCodeDown;
        key.modifiers = modifiers;
        EXPECT_EQ(matrix.PreHandleEventOf(key), 1);
    };
    down(kModifierShift);
    down(kModifierShift);
    EXPECT_EQ(matrix.GetSelectedIndices(), (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(matrix.GetIntValue(), 4);
    // Without Shift the move starts from the current cell 4, not from the anchor 2, and the
    // selection shrinks to the new cell.
    down(0);
    EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{5});
    matrix.DestroyNativeWindow();
}

TEST_F(MatrixTest, DraggingACellReordersTheList)
{
    struct Case
    {
        const char* name;
        std::int32_t from;
        std::int32_t toRow;  // the row whose lower half the pointer is released over
        std::int16_t answer; // the owner's answer to the move
        bool escape;
        std::vector<std::int32_t> order; // the cells' first positions, in their new order
        std::int32_t current;
        bool reorderAfterFilling = false;
    };
    // Released over the lower half of row 2, cell 0 aims at insertion point 3; as it leaves a gap
    // in front, it ends at index 2. Cell 4 over the lower half of row 0 aims at 1 and ends there,
    // since its gap is behind. The current index follows the moved cell. In the other cases the
    // press alone has made cell 0 current.
    const Case cases[] = {
        {"down", 0, 2, 1, false, {1, 2, 0, 3, 4}, 2},
        {"up", 4, 0, 1, false, {0, 4, 1, 2, 3}, 1},
        {"refused", 0, 2, 0, false, {0, 1, 2, 3, 4}, 0},
        {"the owner reorders itself", 0, 2, 2, false, {0, 1, 2, 3, 4}, 0},
        {"cancelled with Escape", 0, 2, 1, true, {0, 1, 2, 3, 4}, 0},
        // Cells added before the reordering was switched on track their own presses to the
        // release: no drag starts, and nothing waits for a release that has come already.
        {"cells that track their presses", 0, 2, 1, false, {0, 1, 2, 3, 4}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSMatrix matrix({0, 20}, 0, 0);
        // Switched on before the cells are added, except in the last case, where the call further
        // down is the first one.
        if (!c.reorderAfterFilling)
            matrix.SetDragReorder(1, 0);
        MakeList(matrix, 5);
        // Tags record the first positions, so the new order can be read from the cells after the
        // drag.
        for (std::int32_t i = 0; i < 5; ++i)
            matrix.GetCellAt(i)->SetTag(i);
        matrix.SetDragReorder(1, 0);
        Owner owner;
        owner.answer = c.answer;
        matrix.SetDelegate(&owner);
        ResetInputEvents();
        const Point from = CellCentre(matrix, c.from);
        // Rows are 20 high, so 6 below the centre is safely in the lower half.
        const Point to{from.x, CellCentre(matrix, c.toRow).y + 6};
        InjectMouseMove(from);
        InjectMouseButton(MouseButton::Left, true, from);
        // The pointer reaches its target in two moves, the first 8 pixels towards it: down for 0
        // to 2, up for 4 to 0.
        InjectMouseMove({from.x, from.y + (to.y > from.y ? 8 : -8)});
        InjectMouseMove(to);
        // Escape has to come before the release, which would otherwise complete the move.
        if (c.escape) {
            InjectKey(kKeyEscape, true);
            InjectKey(kKeyEscape, false);
        }
        InjectMouseButton(MouseButton::Left, false, to);
        // The whole gesture, release included, is injected before this, so a drag that is tracked
        // while messages are handled finds its end waiting.
        Pump();
        std::vector<std::int32_t> order;
        for (std::int32_t i = 0; i < 5; ++i)
            order.push_back(matrix.GetCellAt(i)->GetTag());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(matrix.GetIntValue(), c.current);
        EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{c.current});
        // The insertion marker must be gone whatever the outcome: moved, refused, cancelled or
        // never started.
        EXPECT_EQ(matrix.GetInsertMarker(), GSMatrix::kNoMarker);
        EXPECT_EQ(owner.moves.size(), c.answer == 1 && !c.escape && !c.reorderAfterFilling ? 1u : 0u);
        matrix.DestroyNativeWindow();
    }
}

TEST_F(MatrixTest, ContextClicksSelectFirstAndDoubleClicksReachTheOwner)
{
    GSMatrix matrix({0, 20}, 0, 0);
    MakeList(matrix, 5);
    matrix.SetMultipleSelection(1);
    Owner owner;
    matrix.SetDelegate(&owner);
    // Two selected cells are needed to tell a kept selection from one reduced to the clicked cell.
    matrix.SelectIndices({1, 2}, 0);
    // A cell of the selection keeps the selection; another one becomes the only selection.
    EXPECT_TRUE(matrix.HandleContextClick(CellCentre(matrix, 2)));
    EXPECT_EQ(owner.selectedAtContextClick, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(matrix.HandleContextClick(CellCentre(matrix, 4)));
    EXPECT_EQ(owner.selectedAtContextClick, std::vector<std::int32_t>{4});

    ResetInputEvents();
    const Point p = CellCentre(matrix, 3);
    // Two quick presses at one point make a double click. The owner must hear of it once, although
    // the first press alone selects the cell.
    for (int i = 0; i < 2; ++i) {
        InjectMouseButton(MouseButton::Left, true, p);
        InjectMouseButton(MouseButton::Left, false, p);
    }
    Pump();
    EXPECT_EQ(owner.doubleClicks, std::vector<std::int32_t>{3});
    EXPECT_EQ(matrix.GetSelectedIndices(), std::vector<std::int32_t>{3});
    matrix.DestroyNativeWindow();
}

// ---- drawing ------------------------------------------------------------------------------------

TEST_F(MatrixTest, DrawsSelectionBandsInBothInterfaces)
{
    // Pictures are written only when this variable names a folder; unset or empty, the test checks
    // pixels and leaves no files.
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    for (const bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        // The blue part, 0xC0, differs from that of both backgrounds (0x30 and 0xF8) and of the
        // bars (0x40), so one component is enough to recognise the band.
        const GSColor band(GSColor::kRGB, 0x30, 0x60, 0xC0, 0xFF, 0);
        const GSColor background = dark ? GSColor(GSColor::kRGB, 0x30, 0x30, 0x30, 0xFF, 0)
                                        : GSColor(GSColor::kRGB, 0xF8, 0xF8, 0xF8, 0xFF, 0);
        GSMatrix list({0, 20}, 0, 0);
        list.SetBackgroundColor(background);
        list.SetSelectionColors(band, band);
        // This rectangle gives edges, not a size: 10 to 170 and 10 to 130 make the 160 x 120
        // picture taken below.
        MakeList(list, 12, Rect{10, 10, 170, 130});
        list.SetMultipleSelection(1);
        list.SelectIndices({1, 2, 4}, 0);
        GSMatrix grid({40, 30}, 0, 0);
        grid.SetBackgroundColor(background);
        grid.SetSelectionColors(band, band);
        MakeList(grid, 14, Rect{190, 10, 370, 130});
        grid.SetIntValue(5);
        // Makes the parent and then both children paint now, so the pictures show the finished
        // state.
        ASSERT_TRUE(UpdateWindow(dialog.GetSafeHwnd()));
        ASSERT_TRUE(UpdateWindow(list.GetSafeHwnd()));
        ASSERT_TRUE(UpdateWindow(grid.GetSafeHwnd()));
        const PIC listShot = ui_test::WindowPicture(list.GetSafeHwnd(), 160, 120);
        const PIC gridShot = ui_test::WindowPicture(grid.GetSafeHwnd(), 180, 120);
        // A selected row is filled with the band from edge to edge; an unselected one is not.
        const auto pixel = [](const PIC& shot, std::int32_t x, std::int32_t y) {
            const std::uint8_t* row = shot.GetRow(y);
            return GSColor(GSColor::kRGB, row[3 * x], row[3 * x + 1], row[3 * x + 2], 0xFF, 0)
                .GetComponentByte(2);
        };
        const GSIntRect selectedRow = list.GetCellRect(2);
        // Two pixels below the top of the row lies above the bar, which starts at 4, so the sample
        // shows the background of the row.
        EXPECT_EQ(pixel(listShot, 150, selectedRow.y + 2), 0xC0);
        const GSIntRect plainRow = list.GetCellRect(3);
        EXPECT_NE(pixel(listShot, 150, plainRow.y + 2), 0xC0);
        // The grid fills the whole row of its current cell.
        const GSIntRect rowMate = grid.GetCellRect(4);
        // Cell 4 is not selected itself but shares row 1 with the current cell 5. Three pixels
        // from its right edge is clear of its bar, so the sample must show the band.
        EXPECT_EQ(pixel(gridShot, rowMate.x + rowMate.width - 3, rowMate.y + 2), 0xC0);
        if (folder && folder[0]) {
            std::filesystem::create_directories(folder);
            const std::string theme = dark ? "dark" : "light";
            EXPECT_TRUE(
                drawing_test::WritePNGFile(listShot, std::string(folder) + "/matrix-list-" + theme + ".png"));
            EXPECT_TRUE(
                drawing_test::WritePNGFile(gridShot, std::string(folder) + "/matrix-grid-" + theme + ".png"));
        }
        list.DestroyNativeWindow();
        grid.DestroyNativeWindow();
    }
}
