// Tree row cells: indentation and expander geometry in every tree style, expansion requests from
// the mouse, connecting lines (also with the children listed in reverse), watching the node, and
// sheets of tree rows in the light and dark interface.

#include "colour/theme/GSUITheme.h"
#include "drawing/tests/PaintTestDrawing.h"
#include "fonts/system/GSScreenMetrics.h"
#include "foundation/containers/GSTree.h"
#include "ui/list/GSTreeCell.h"
#include "ui/tests/UIPictureFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Rectangles in failure messages.
static void PrintTo(const GSIntRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

// A reference-counted tree node with a name, the data behind the test rows. The tree keeps its
// children alive, so the pointers handed out by Add are borrowed and last as long as the tree
// holds the nodes.
class NamedNode : public GSRetainingTree
{
public:
    explicit NamedNode(const char* text) : name(GSString::FromUtf8(text)) {}
    NamedNode* Add(const char* text)
    {
        auto* child = new NamedNode(text);
        // Position -1 appends, so children stand in the order they were added. The line tests
        // depend on this, since they need to know which child is last.
        GSRetainingTree::InsertChild(this, child, -1);
        return child;
    }
    GSString name;
};

// A text row: the node's name after the tree parts.
class TextTreeCell : public GSTreeCell
{
    GS_DECLARE_RUNTIME_CLASS(TextTreeCell)

public:
    TextTreeCell() { SetFlagBit(kFlagDragSource, false); }
    // The cast is unchecked and the name is read at once, so the cell may only be given NamedNode
    // objects, and this must not be reached with a null node. The counter lets the tests see which
    // calls and notifications led to an update.
    std::int16_t UpdateFromNode(GSRetainingTree* node) override
    {
        ++updates;
        title = static_cast<NamedNode*>(node)->name;
        return 1;
    }
    void DrawContent(GSDrawing* drawing, const GSIntRect& content, void*) override
    {
        GSFont font = GSFont::GetStandardFont();
        // The text starts 3 pixels in and the width shrinks by the same 3, so the right edge stays
        // where it was.
        DrawHighlightedTitle(drawing, GSIntRect{content.x + 3, content.y, content.width - 3, content.height},
                             title, font);
    }
    GSString title;
    int updates = 0;
};

GS_IMPLEMENT_RUNTIME_CLASS(TextTreeCell, GSTreeCell)

class ActionLog : public GSCellDelegate
{
public:
    // Records what the cell asks of its host and does nothing about it, so a test sees the request
    // without any toggling.
    std::int32_t CellAction(std::int32_t kind, GSCell*) override
    {
        kinds.push_back(kind);
        return 0;
    }
    std::vector<std::int32_t> kinds;
};

// root > a > (a1, a2 > a2x), b > b1
struct SampleTree
{
    SampleTree()
    {
        // The root has no parent to hold it, so the sample takes its own reference here and gives
        // it up in the destructor.
        root->Retain();
        a = root->Add("Layers");
        a1 = a->Add("Background");
        a2 = a->Add("Group");
        a2x = a2->Add("Shape");
        b = root->Add("Channels");
        b1 = b->Add("Red");
    }
    ~SampleTree() { root->Release(); }
    // This initializer runs before the constructor's body, so the root exists when the first child
    // is added.
    NamedNode* root = new NamedNode("root");
    NamedNode *a, *a1, *a2, *a2x, *b, *b1;
};

GSEvent EventAt(std::uint32_t kind, platform::Point point)
{
    GSEvent e;
    e.kind = kind;
    e.screen = point; // no host window: window and screen coordinates agree
    // Only a left press carries a click count; the middle release is sent with 0.
    e.clickCount = kind == kEventLeftPress ? 1 : 0;
    return e;
}

// Counts a pixel as drawn when all three components are below 160, which needs dark lines on a
// light ground and three bytes per pixel. The position is not checked against the picture's size.
bool IsInk(const PIC& picture, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* p = picture.GetRow(y) + 3 * x;
    return p[0] < 160 && p[1] < 160 && p[2] < 160;
}

} // namespace

TEST(TreeCells, IndentationAndExpanderSquares)
{
    // The expected rectangles are in unscaled pixels, so they hold only at a scale of 1.
    ASSERT_EQ(GetUIScaleFactor(), 1.0f);
    SampleTree tree;
    // With indent 16 at depth 2 the content starts at 2 × 16 = 32 and the expander is centred in
    // the column before it, from 16 to 32. A triangle is 16 wide, or as small as the row is high:
    // in a row of 10 it starts at 16 + (16 - 10) / 2 = 19. A box is 9 wide, and its odd half pixel
    // goes up across and down vertically: 16 + 3.5 gives 20, and 5.5 gives 5.
    struct Case
    {
        const char* name;
        std::int16_t style;
        std::uint32_t indent;
        std::int16_t expanderMode;
        GSRetainingTree* node;
        GSIntRect frame;
        GSIntRect expander, content;
        // Kept apart from the rectangle, because a leaf still gets the square it would have: the
        // geometry does not depend on having children.
        std::int16_t hasExpander;
    } cases[] = {
        {"triangle at depth 2", 1, 16, 2, tree.a2, {0, 0, 200, 20}, {16, 2, 16, 16}, {32, 0, 168, 20}, 1},
        {"triangle in a low row", 1, 16, 2, tree.a2, {0, 0, 200, 10}, {19, 0, 10, 10}, {32, 0, 168, 10}, 1},
        {"box at depth 2", 0, 16, 2, tree.a2, {0, 0, 200, 20}, {20, 5, 9, 9}, {32, 0, 168, 20}, 1},
        {"box at depth 1", 2, 20, 2, tree.b, {10, 4, 200, 20}, {16, 9, 9, 9}, {30, 4, 180, 20}, 1},
        {"a leaf has none", 1, 16, 2, tree.a1, {0, 0, 200, 20}, {16, 2, 16, 16}, {32, 0, 168, 20}, 0},
        {"expander mode 1: every row, 16 pixels",
         1,
         30,
         1,
         tree.a1,
         {0, 0, 200, 20},
         {16, 2, 16, 16},
         {32, 0, 168, 20},
         1},
        {"a row without node stands at depth 1",
         1,
         16,
         2,
         nullptr,
         {0, 0, 200, 20},
         {0, 2, 16, 16},
         {16, 0, 184, 20},
         0},
    };
    for (const Case& c : cases) {
        TextTreeCell cell;
        cell.SetTreeStyle(c.style);
        cell.SetIndentWidthUnscaled(c.indent);
        cell.SetExpanderMode(c.expanderMode);
        (void)cell.SetNode(c.node);
        EXPECT_EQ(cell.GetExpanderRect(c.frame), c.expander) << c.name;
        EXPECT_EQ(cell.GetTreeContentRect(c.frame), c.content) << c.name;
        EXPECT_EQ(cell.HasExpander(), c.hasExpander) << c.name;
        GSTreeCellInterface* part = GetTreeCellInterface(&cell);
        ASSERT_NE(part, nullptr);
        // Expander mode 1 overrides the set indent of 30 with 16, which is also why that case has
        // its content at 32.
        EXPECT_EQ(part->GetIndentWidth(), c.expanderMode == 1 ? 16 : std::int32_t(c.indent)) << c.name;
    }
    // Indent 0: no indentation.
    TextTreeCell flat;
    (void)flat.SetNode(tree.a2x);
    // The node is at depth 3, yet without an indent the content keeps the full frame.
    EXPECT_EQ(flat.GetTreeContentRect({0, 0, 100, 20}), (GSIntRect{0, 0, 100, 20}));
    // A null drawing is allowed: the call still returns the content rectangle.
    EXPECT_EQ(flat.DrawTreeDecoration(nullptr, {0, 0, 100, 20}), (GSIntRect{0, 0, 100, 20}));
    EXPECT_EQ(flat.GetDepth(), 3);
}

TEST(TreeCells, OtherCellsHaveNoTreePart)
{
    class Plain : public GSCell
    {
    public:
        void Draw(GSDrawing*, const GSIntRect&, void*) override {}
    } plain;
    // Callers must be ready for null, since a cell that is not a tree row has no such part.
    EXPECT_EQ(GetTreeCellInterface(&plain), nullptr);
    TextTreeCell cell;
    EXPECT_EQ(GetTreeCellInterface(&cell)->IsTreeRow(), 1);
    EXPECT_TRUE(cell.IsKindOfClass(&GSTreeCell::s_runtimeClass));
    EXPECT_EQ(GSTreeCell::s_runtimeClass.GetName().ToUtf8(), "GSTreeCell");
}

TEST(TreeCells, PressesOnTheExpanderAskTheHostToToggle)
{
    SampleTree tree;
    const GSIntRect frame{0, 0, 200, 20}; // expander of a depth-2 triangle row: (16, 2) to (31, 17)
    // A result of 1 means the press was used up by the expander, 0 that it goes on to ordinary
    // handling such as selecting. Action 2 is the request to toggle. The two are independent: a
    // press beside the expander of a collapsed row that click-expands sends the request and still
    // answers 0.
    struct Case
    {
        const char* name;
        std::uint32_t indent;
        // Click-expanding works only towards opening: on an already expanded row a press beside
        // the expander sends nothing.
        std::int16_t expanded, clickExpands;
        GSRetainingTree* node;
        std::uint32_t kind;
        platform::Point point;
        std::int16_t result;
        std::vector<std::int32_t> actions;
    } cases[] = {
        {"on the expander of an expanded row", 16, 1, 0, tree.a2, kEventLeftPress, {20, 10}, 1, {2}},
        {"on the expander of a collapsed row", 16, 0, 0, tree.a2, kEventLeftPress, {20, 10}, 1, {2}},
        {"right of the expander selects", 16, 1, 0, tree.a2, kEventLeftPress, {60, 10}, 0, {}},
        {"right of it on an expanded row that click-expands",
         16,
         1,
         1,
         tree.a2,
         kEventLeftPress,
         {60, 10},
         0,
         {}},
        {"anywhere on a collapsed row that click-expands",
         16,
         0,
         1,
         tree.a2,
         kEventLeftPress,
         {60, 10},
         0,
         {2}},
        {"a middle release anywhere", 16, 1, 0, tree.a2, kEventMiddleRelease, {150, 10}, 1, {2}},
        {"a leaf has no expander", 16, 0, 1, tree.a1, kEventLeftPress, {20, 10}, 0, {}},
        {"indent 0 toggles nothing", 0, 0, 1, tree.a2, kEventLeftPress, {0, 10}, 0, {}},
        {"indent 0 and a middle release", 0, 0, 0, tree.a2, kEventMiddleRelease, {0, 10}, 0, {}},
    };
    for (const Case& c : cases) {
        TextTreeCell cell;
        ActionLog log;
        // The log is new for each case, so it holds the requests of that one event. The host
        // itself may be null; the delegate is enough to receive them.
        cell.SetHost(nullptr, &log);
        cell.SetTreeStyle(1);
        cell.SetIndentWidthUnscaled(c.indent);
        cell.SetClickExpands(c.clickExpands);
        (void)cell.SetNode(c.node);
        cell.SetExpanded(c.expanded, 0);
        EXPECT_EQ(cell.HandleMouse(frame, EventAt(c.kind, c.point)), c.result) << c.name;
        EXPECT_EQ(log.kinds, c.actions) << c.name;
    }
}

TEST(TreeCells, TheCellWatchesAndKeepsItsNode)
{
    SampleTree tree;
    // Switched on at the root alone, and the changes told by nodes further down still reach the
    // cell.
    tree.root->SetNotificationSwitch(1);
    auto* cell = new TextTreeCell();
    // The cell is held by its reference count, so the Release near the end destroys it and its
    // watching can be checked afterwards.
    cell->Retain();
    EXPECT_EQ(cell->SetNode(tree.a1), 1);
    EXPECT_EQ(cell->title.ToUtf8(), "Background");
    // One reference is the tree's and the other the cell's, so the node outlives its removal from
    // the tree while a cell shows it.
    EXPECT_EQ(tree.a1->RetainCount(), 2);
    EXPECT_EQ(cell->SetNode(tree.a1), 0); // the same node: nothing
    EXPECT_EQ(cell->updates, 1);

    tree.a1->name = GSString::FromUtf8("Paper");
    tree.a1->NotifyChange(GSRetainingTree::kChangeContent);
    EXPECT_EQ(cell->title.ToUtf8(), "Paper");
    EXPECT_EQ(cell->updates, 2);
    // Only a content change of the cell's own node leads to an update, so neither of these two
    // calls raises the counter.
    tree.a1->NotifyChange(GSRetainingTree::kChangeInserted); // the matrix's business
    tree.a2->NotifyChange(GSRetainingTree::kChangeContent);  // another node
    EXPECT_EQ(cell->updates, 2);

    // A copy takes the style settings, not the node.
    cell->SetTreeStyle(3);
    cell->SetReversedOrder(1);
    cell->SetClickExpands(1);
    // The copy is deleted directly by the unique_ptr; the test takes no reference on it.
    std::unique_ptr<GSCell> copy(cell->CopyCell());
    auto* tc = dynamic_cast<TextTreeCell*>(copy.get());
    ASSERT_NE(tc, nullptr);
    EXPECT_EQ(tc->GetTreeStyle(), 3);
    EXPECT_EQ(tc->GetNode(), nullptr);

    (void)cell->SetNode(tree.b);
    // Switching nodes gives back the reference to the old one and stops watching it.
    EXPECT_EQ(tree.a1->RetainCount(), 1);
    tree.a1->NotifyChange(GSRetainingTree::kChangeContent); // no longer watched
    // Three updates in all: the first node, its new name and the switch to b. The change just told
    // by a1 adds none.
    EXPECT_EQ(cell->updates, 3);
    cell->Release();
    EXPECT_EQ(tree.b->RetainCount(), 1);
    // Were the cell still registered with b, this call would reach a destroyed object.
    tree.b->NotifyChange(GSRetainingTree::kChangeContent); // the cell is gone: nobody is told
}

// Lines: in the expander column of the parent a row's line runs down to the middle when it is
// the last child shown, else through the row; ancestors' columns carry a line while the ancestor
// has siblings below it.
TEST(TreeCells, ConnectingLinesEndAtTheLastChildShown)
{
    // IsInk looks for dark pixels, so the lines have to be drawn for the light interface.
    ui_test::DarkInterfaceScope light(false);
    SampleTree tree;
    const std::int32_t h = 20;
    struct Probe
    {
        std::int32_t x, y;
        bool ink;
    };
    // With indent 16 the columns have their middles at x = 8 and x = 24, and the row's middle is y
    // = 10. Probes near y = 2 and y = 18 tell a line that runs through from one that stops
    // halfway, and those near x = 12 hit the branch towards the row. For a2x column 8 is empty
    // because its parent a2 has no sibling below.
    struct Case
    {
        const char* name;
        GSRetainingTree* node;
        std::int16_t reversed;
        std::vector<Probe> probes;
    } cases[] = {
        {"a child with a sibling below",
         tree.a1,
         0,
         {{8, 2, true}, {8, 18, true}, {12, 10, true}, {23, 10, true}}},
        {"the last child", tree.a2, 0, {{8, 2, true}, {8, 16, false}, {14, 10, true}}},
        {"a grandchild under a last child",
         tree.a2x,
         0,
         {{8, 5, false}, {8, 15, false}, {24, 3, true}, {24, 16, false}}},
        {"reversed: the first child ends in the middle", tree.a1, 1, {{8, 2, true}, {8, 16, false}}},
        {"reversed: the last child runs on", tree.a2, 1, {{8, 2, true}, {8, 18, true}}},
        {"a top-level row has no lines", tree.a, 0, {{8, 2, false}, {8, 18, false}}},
    };
    for (const Case& c : cases) {
        auto drawing = drawing_test::MakePaintDrawing(100, h, true);
        TextTreeCell cell;
        cell.SetTreeStyle(GSTreeCell::kStyleLines); // plus/minus boxes with lines
        cell.SetIndentWidthUnscaled(16);
        // With the children listed in reverse the first one stands lowest, so a1 and a2 swap
        // roles: the line now stops at a1.
        cell.SetReversedOrder(c.reversed);
        (void)cell.SetNode(c.node);
        (void)cell.DrawTreeDecoration(drawing.get(), GSIntRect{0, 0, 100, h});
        for (const Probe& p : c.probes)
            EXPECT_EQ(IsInk(drawing->picture, p.x, p.y), p.ink) << c.name << " at " << p.x << "," << p.y;
    }
    // Without the lines bit nothing but the expander is drawn.
    auto drawing = drawing_test::MakePaintDrawing(100, h, true);
    TextTreeCell cell;
    cell.SetTreeStyle(0);
    cell.SetIndentWidthUnscaled(16);
    (void)cell.SetNode(tree.a1);
    (void)cell.DrawTreeDecoration(drawing.get(), GSIntRect{0, 0, 100, h});
    // Column 8 is where this same row has its line in the style with lines, so the full height is
    // checked there.
    for (std::int32_t y = 0; y < h; ++y)
        EXPECT_FALSE(IsInk(drawing->picture, 8, y));
}

TEST(TreeCells, BoxedExpandersShowPlusWhenCollapsedAndMinusWhenExpanded)
{
    ui_test::DarkInterfaceScope light(false);
    SampleTree tree;
    // Both states use the same node, so the two pictures should differ in the plus's upright bar.
    for (std::int16_t expanded : {0, 1}) {
        auto drawing = drawing_test::MakePaintDrawing(40, 20, true);
        TextTreeCell cell;
        cell.SetTreeStyle(0);
        cell.SetIndentWidthUnscaled(16);
        (void)cell.SetNode(tree.b); // depth 1: the box is (4, 5) to (12, 13)
        cell.SetExpanded(expanded, 0);
        (void)cell.DrawTreeDecoration(drawing.get(), GSIntRect{0, 0, 40, 20});
        EXPECT_TRUE(IsInk(drawing->picture, 4, 5)) << "frame";
        // The box's centre is (8, 9). The point (7, 9) lies on the level bar only and (8, 7) on
        // the upright only, so the second one has ink just in the collapsed state.
        EXPECT_TRUE(IsInk(drawing->picture, 7, 9)) << "minus bar";
        EXPECT_EQ(IsInk(drawing->picture, 8, 7), !expanded) << "plus bar";
        EXPECT_EQ(cell.IsExpanded(), expanded);
    }
    // A row without expander loses a stale expanded mark.
    TextTreeCell leaf;
    leaf.SetIndentWidthUnscaled(16);
    (void)leaf.SetNode(tree.a1);
    leaf.SetExpanded(1, 0);
    (void)leaf.DrawTreeDecoration(nullptr, GSIntRect{0, 0, 40, 20});
    // A pass without a drawing is enough: the leaf reads as collapsed afterwards although nothing
    // could be painted.
    EXPECT_EQ(leaf.IsExpanded(), 0);
}

// Rows of a small tree in each of the four tree styles, in the light and dark interface.
TEST(TreeCells, TreeRowSheetsInBothInterfaces)
{
    SampleTree tree;
    struct Row
    {
        GSRetainingTree* node;
        std::int16_t expanded, highlighted;
    };
    // The rows as a list would show them with a and a2 open. The child of b is left out because b
    // is collapsed.
    const Row rows[] = {{tree.a, 1, 0}, {tree.a1, 0, 1}, {tree.a2, 1, 0}, {tree.a2x, 0, 0}, {tree.b, 0, 0}};
    const std::int32_t rowHeight = 20, columnWidth = 150;
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        const std::int32_t w = 4 * columnWidth, h = std::int32_t(std::size(rows)) * rowHeight;
        auto drawing = drawing_test::MakePaintDrawing(w, h, true);
        // The background is read inside the scope, so it matches the interface being drawn.
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, w, h});
        // One column of 150 pixels for each style, which makes the sheet 600 × 100 with its five
        // rows of 20. Each cell is drawn 4 pixels narrower, leaving a gap to the next column.
        for (std::int16_t style = 0; style < 4; ++style)
            for (std::size_t i = 0; i < std::size(rows); ++i) {
                TextTreeCell cell;
                cell.SetTreeStyle(style);
                cell.SetIndentWidthUnscaled(16);
                (void)cell.SetNode(rows[i].node);
                cell.SetExpanded(rows[i].expanded, 0);
                cell.SetHighlighted(rows[i].highlighted, 0);
                cell.Draw(
                    drawing.get(),
                    GSIntRect{style * columnWidth, std::int32_t(i) * rowHeight, columnWidth - 4, rowHeight},
                    nullptr);
            }
        // Each interface has a reference picture of its own, so a change in how rows are drawn
        // usually concerns both.
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "tree_rows_dark" : "tree_rows_light", 24,
                                        0.5);
    }
}
