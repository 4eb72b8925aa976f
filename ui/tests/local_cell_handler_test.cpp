// Cells hosted inside one window without windows of their own: hit testing, forwarding of mouse,
// drag, drop, context-menu and tool-tip requests to the cell under the pointer, drawing, moving
// in-place editing on with the Tab key, the grid layout of the growing handler and the column
// layout of table rows.

#include "ui/list/GSColumnLayout.h"
#include "ui/list/GSEditableTextCell.h"
#include "ui/list/GSLocalCellHandler.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/tests/WindowTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

// Rectangles in failure messages.
static void PrintTo(const GSIntRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

struct Call
{
    std::int32_t cell;
    std::string what;
    std::int32_t phase;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << "{" << c.cell << ", " << c.what << ", " << c.phase << "}";
}

// A cell that records what reaches it in a shared log.
class RecordingCell : public GSCell
{
public:
    RecordingCell(std::int32_t id, std::vector<Call>* log) : id(id), log(log)
    {
        SetFlagBit(kFlagDragSource, false);
    }
    void Draw(GSDrawing*, const GSIntRect& rect, void*) override
    {
        log->push_back({id, "draw", GetEffectiveDrawState()});
        drawnAt = rect;
    }
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override
    {
        log->push_back({id, event.kind == kEventMove ? "move" : "mouse", 0});
        if (onMouse) {
            onMouse();
            return 0; // this cell is gone
        }
        frames.push_back(frame);
        return handles;
    }
    std::int16_t DragOver(const GSIntRect&, std::int32_t phase, Point, void*, std::int32_t*) override
    {
        log->push_back({id, "drag", phase});
        return acceptsDrag;
    }
    std::int16_t DragLeave(const GSIntRect&, Point, void*) override
    {
        log->push_back({id, "leave", 0});
        return 0;
    }
    std::int16_t PerformDrop(const GSIntRect&, Point, void*, std::int32_t*) override
    {
        log->push_back({id, "drop", 0});
        return 1;
    }
    std::int16_t ShowContextMenu(const GSIntRect&, Point) override
    {
        log->push_back({id, "menu", 0});
        return showsMenu;
    }
    GSString GetTitle() const override { return title; }

    std::int32_t id;
    std::vector<Call>* log;
    std::int16_t handles = 0;
    std::int16_t acceptsDrag = 1;
    std::int16_t showsMenu = 0;
    GSString title;
    GSIntRect drawnAt{};
    std::vector<GSIntRect> frames;
    std::function<void()> onMouse;
};

// A text cell that can be edited in place: starting an edit is logged; an edit may end at once
// with a key, as a user typing Tab in the editor would.
class EditCell : public RecordingCell, public GSEditableTextCellInterface
{
public:
    using RecordingCell::RecordingCell;
    void* GetInterface(const GSString& name) override
    {
        if (name.Compare(GSString(kEditableTextCellInterfaceName)) == 0)
            return static_cast<GSEditableTextCellInterface*>(this);
        return GSCell::GetInterface(name);
    }
    std::int16_t IsClickToEdit() const override { return clickToEdit; }
    std::int16_t IsEditableInPlace() const override { return 1; }
    GSIntRect GetTextRect(const GSIntRect& frame) override
    {
        return GSIntRect{frame.x + 5, frame.y, frame.width - 5, frame.height};
    }
    void SetKeyFilter(GSTabKeyFilter* f) override { filter = f; }
    std::int16_t BeginEditing() override
    {
        log->push_back({id, "edit", 0});
        if (onEdit) {
            onEdit();
            return 1; // this cell is gone
        }
        if (endsWithTab > 0 && filter) {
            --endsWithTab;
            (void)filter->NoteEndKey(kKeyCodeTab, 0);
            (void)SendAction(3);
            log->push_back({id, "edit ended", 0});
        }
        return 1;
    }
    void BeginEditingLater(GSObject* owner) override
    {
        log->push_back({id, "edit later", 0});
        deferredOwner = owner;
    }
    std::int16_t clickToEdit = 1;
    std::int32_t endsWithTab = 0;
    GSTabKeyFilter* filter = nullptr;
    GSObject* deferredOwner = nullptr;
    std::function<void()> onEdit;
};

// A host of cells at fixed rectangles.
class TestHost : public GSLocalCellHandler
{
public:
    GSBaseWindow* GetHostWindow() override { return window; }
    std::int32_t GetCellCount() override { return std::int32_t(cells.size()); }
    GSCell* GetCellAt(std::int32_t index) override
    {
        return index >= 0 && index < GetCellCount() ? cells[std::size_t(index)].get() : nullptr;
    }
    GSIntRect GetCellRect(std::int32_t index, const GSIntRect& host) override
    {
        const GSIntRect& r = rects[std::size_t(index)];
        return GSIntRect{host.x + r.x, host.y + r.y, r.width, r.height};
    }
    GSString GetToolTipTextAt(std::int32_t index) override
    {
        return index == hostTipIndex ? GSString::FromUtf8("from the host") : GSString();
    }
    RecordingCell& Add(const GSIntRect& rect, bool editable = false)
    {
        const std::int32_t id = std::int32_t(cells.size());
        cells.push_back(editable ? std::make_unique<EditCell>(id, &log)
                                 : std::make_unique<RecordingCell>(id, &log));
        rects.push_back(rect);
        return *cells.back();
    }
    EditCell& Edit(std::int32_t index) { return static_cast<EditCell&>(*cells[std::size_t(index)]); }

    GSBaseWindow* window = nullptr;
    std::vector<std::unique_ptr<RecordingCell>> cells;
    std::vector<GSIntRect> rects;
    std::vector<Call> log;
    std::int32_t hostTipIndex = -1;
};

GSEvent EventAt(std::uint32_t kind, Point screen)
{
    GSEvent e;
    e.kind = kind;
    e.screen = screen;
    e.x = screen.x;
    e.y = screen.y;
    e.clickCount = kind == kEventLeftPress ? 1 : 0;
    return e;
}

const GSIntRect kHost{10, 10, 200, 40};

class LocalCellHandlerTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(window.CreateAt(nullptr, Rect::FromSize(100, 50, 300, 200), kStylePopup));
        host.window = &window;
    }
    // A screen point for a point of the host window.
    Point Screen(Point client) const { return ClientToScreen(window.GetSafeHwnd(), client); }

    TestBaseWindow window;
    TestHost host;
};

} // namespace

TEST_F(LocalCellHandlerTest, AHostWithoutCellsDoesNothing)
{
    std::int32_t effect = 0;
    host.DrawCells(nullptr, kHost, nullptr, -1);
    EXPECT_EQ(host.HandleMouse(kHost, EventAt(kEventLeftPress, Screen({20, 20}))), 0);
    EXPECT_EQ(host.HandleMouse(kHost, EventAt(kEventKeyDown, Screen({20, 20}))), 0);
    EXPECT_EQ(host.TrackDrag(kHost, 0, {20, 20}, nullptr, &effect), 0);
    EXPECT_EQ(host.AcceptDrop(kHost, {20, 20}, nullptr, &effect), 0);
    EXPECT_EQ(host.DragExited(kHost), 0);
    EXPECT_EQ(host.ShowContextMenu(kHost, Screen({20, 20})), 0);
    EXPECT_FALSE(host.GetToolTip(kHost, EventAt(kEventMove, Screen({20, 20}))).HasText());
    EXPECT_EQ(host.BeginEditingAt(-1, nullptr), 0);
    EXPECT_EQ(host.FindNextEditableCell(0, 1), -1);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(LocalCellHandlerTest, TheTopmostCellUnderAPointIsHit)
{
    host.Add({0, 0, 50, 20});                                          // 0
    host.Add({40, 0, 50, 20});                                         // 1 overlaps 0 at x 40-49
    host.Add({0, 20, 50, 20});                                         // 2
    host.Add({0, 20, 50, 20}).SetDisabledState(GSCell::kInvisible, 0); // 3, hidden over 2
    struct Case
    {
        Point point; // relative to the host rectangle
        std::int32_t index;
    } cases[] = {
        {{10, 10}, 0},       {{45, 10}, 1}, {{49, 29}, 2},
        {{10, 30}, 2},       {{60, 10}, 1}, {{10 + 90, 10}, -1}, // the right edge lies outside
        {{10, 10 + 40}, -1},                                     // the bottom edge lies outside
        {{-1, 10}, -1},
    };
    for (const Case& c : cases) {
        GSIntRect rect{};
        const Point point{c.point.x + kHost.x, c.point.y + kHost.y}; // the rectangles are host-relative
        EXPECT_EQ(host.CellIndexAtPoint(point, kHost, &rect), c.index) << c.point.x << "," << c.point.y;
        if (c.index >= 0) {
            EXPECT_TRUE(IntRectContains(rect, point));
        }
    }
    // Only the first cells when asked.
    EXPECT_EQ(host.CellIndexAtPoint({55, 15}, kHost, nullptr, 1), 0);
}

TEST_F(LocalCellHandlerTest, PressesGoToTheTopmostCellThatTakesThem)
{
    struct Case
    {
        std::int16_t topHandles, lowerHandles;
        std::vector<Call> calls;
        std::int16_t result;
    } cases[] = {
        {1, 1, {{1, "mouse", 0}}, 1},
        {0, 1, {{1, "mouse", 0}, {0, "mouse", 0}}, 1},
        {0, 0, {{1, "mouse", 0}, {0, "mouse", 0}}, 0},
    };
    for (const Case& c : cases) {
        TestHost h;
        h.window = &window;
        h.Add({0, 0, 50, 20}).handles = c.lowerHandles;
        h.Add({40, 0, 50, 20}).handles = c.topHandles;
        h.Add({100, 0, 50, 20}).handles = 1; // elsewhere: never asked
        EXPECT_EQ(h.HandleMouse(kHost, EventAt(kEventLeftPress, Screen({55, 15}))), c.result);
        EXPECT_EQ(h.log, c.calls);
        // The cell gets its frame in the host window's coordinates.
        EXPECT_EQ(h.cells[1]->frames.front().x, 50);
    }
}

TEST_F(LocalCellHandlerTest, MovesReachEveryCellAndTheOneUnderThePointerLast)
{
    host.Add({0, 0, 50, 20});
    host.Add({60, 0, 50, 20});
    host.Add({120, 0, 50, 20});
    EXPECT_EQ(host.HandleMouse(kHost, EventAt(kEventMove, Screen({75, 15}))), 0);
    const std::vector<Call> expected{{0, "move", 0}, {2, "move", 0}, {1, "move", 0}};
    EXPECT_EQ(host.log, expected);
}

TEST_F(LocalCellHandlerTest, AKeyNobodyTakesGoesToTheLastEditableTextCell)
{
    host.Add({0, 0, 50, 20}, true);
    host.Add({60, 0, 50, 20}, true);
    host.Add({120, 0, 50, 20});
    host.Edit(1).handles = 1;
    EXPECT_EQ(host.HandleMouse(kHost, EventAt(kEventKeyDown, Screen({300, 300}))), 1);
    const std::vector<Call> expected{{1, "mouse", 0}};
    EXPECT_EQ(host.log, expected);
}

TEST_F(LocalCellHandlerTest, AttachingMakesTheHandlerTheDelegateAndNumbersTheCells)
{
    host.Add({0, 0, 50, 20}).SetTag(40);
    host.Add({60, 0, 50, 20}, true).SetTag(41);
    host.AttachCells();
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(host.cells[std::size_t(i)]->GetDelegate(), &host);
        EXPECT_EQ(host.cells[std::size_t(i)]->GetWindow(), &window);
        EXPECT_EQ(host.cells[std::size_t(i)]->GetTag(), i);
    }
    EXPECT_EQ(host.Edit(1).filter, &host.GetKeyFilter());
    // Once attached, tags given later stay; hosts that keep their own tags switch numbering off.
    host.cells[0]->SetTag(7);
    host.AttachCells();
    EXPECT_EQ(host.cells[0]->GetTag(), 7);
    TestHost own;
    own.SetAssignsTags(0);
    own.Add({0, 0, 5, 5}).SetTag(9);
    own.AttachCells();
    EXPECT_EQ(own.cells[0]->GetTag(), 9);
    // The frame a cell asks for follows the last host rectangle.
    host.DrawCells(nullptr, GSIntRect{30, 40, 200, 40}, nullptr, -1);
    EXPECT_EQ(host.cells[1]->GetFrame().x, 90);
    EXPECT_EQ(host.cells[1]->GetFrame().y, 40);
    RecordingCell stranger(9, &host.log);
    EXPECT_EQ(host.GetCellFrame(&stranger).width, 0);
}

TEST_F(LocalCellHandlerTest, DrawingGivesEveryVisibleCellItsRectangleAndTheDrawState)
{
    host.Add({0, 0, 50, 20});
    host.Add({60, 0, 50, 20}).SetDisabledState(GSCell::kInvisible, 0);
    host.Add({120, 0, 50, 20});
    host.DrawCells(nullptr, kHost, nullptr, 0x0B);
    const std::vector<Call> expected{{0, "draw", 0x0B}, {2, "draw", 0x0B}};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(host.cells[2]->drawnAt.x, 130);
    // The override goes after drawing.
    EXPECT_EQ(host.cells[0]->GetEffectiveDrawState(), host.cells[0]->GetDrawState());
}

TEST_F(LocalCellHandlerTest, DragsEnterMoveWithinAndLeaveTheCellsUnderThem)
{
    for (std::int32_t i = 0; i < 6; ++i)
        host.Add({i * 30, 0, 30, 20});
    struct Step
    {
        std::int32_t phase;
        std::int32_t x;
        std::vector<Call> calls;
    } steps[] = {
        {0, 10 + 95, {{3, "drag", 0}}},
        {0, 10 + 100, {{3, "drag", 2}}},
        {0, 10 + 155, {{3, "drag", 1}, {3, "leave", 0}, {5, "drag", 0}}},
        {3, 10 + 160, {{5, "drag", 3}}},
        {1, 0, {{5, "drag", 1}, {5, "leave", 0}}},
        {0, 10 + 400, {}}, // outside every cell
    };
    std::int32_t effect = 0;
    for (const Step& s : steps) {
        host.log.clear();
        (void)host.TrackDrag(kHost, s.phase, {s.x, 20}, nullptr, &effect);
        EXPECT_EQ(host.log, s.calls) << "phase " << s.phase << " at " << s.x;
    }
    EXPECT_EQ(host.GetDragTargetIndex(), -1);
}

TEST_F(LocalCellHandlerTest, TheDropTargetIsMarkedAndADragAfterAnExitEntersAgain)
{
    host.Add({0, 0, 30, 20});
    host.Add({30, 0, 30, 20}).acceptsDrag = 0;
    std::int32_t effect = 0;
    EXPECT_EQ(host.TrackDrag(kHost, 0, {15, 15}, nullptr, &effect), 1);
    EXPECT_TRUE(host.cells[0]->IsHovered());
    EXPECT_EQ(host.DragExited(kHost), 1);
    EXPECT_FALSE(host.cells[0]->IsHovered());
    // The next drag into the same cell is an entry, so the cell is marked again.
    host.log.clear();
    EXPECT_EQ(host.TrackDrag(kHost, 0, {15, 15}, nullptr, &effect), 1);
    EXPECT_EQ(host.log, (std::vector<Call>{{0, "drag", 0}}));
    EXPECT_TRUE(host.cells[0]->IsHovered());
    // A drop where the cell refuses the drag is not performed; where it accepts, the cell drops.
    host.log.clear();
    EXPECT_EQ(host.AcceptDrop(kHost, {45, 15}, nullptr, &effect), 0);
    EXPECT_EQ(host.AcceptDrop(kHost, {15, 15}, nullptr, &effect), 1);
    EXPECT_EQ(host.log, (std::vector<Call>{{1, "drag", 3}, {0, "drag", 3}, {0, "drop", 0}}));
}

TEST_F(LocalCellHandlerTest, ContextMenusAndToolTipsComeFromTheCellsUnderThePointer)
{
    host.Add({0, 0, 50, 20}).showsMenu = 1;
    host.Add({40, 0, 50, 20});
    host.cells[0]->title = GSString::FromUtf8("lower");
    host.cells[1]->title = GSString::FromUtf8("upper");
    EXPECT_EQ(host.ShowContextMenu(kHost, Screen({55, 15})), 1);
    EXPECT_EQ(host.log, (std::vector<Call>{{1, "menu", 0}, {0, "menu", 0}}));
    EXPECT_EQ(host.ShowContextMenu(kHost, Screen({300, 15})), 0);

    struct Case
    {
        std::int32_t x, hostTip;
        const char* text;
        std::int32_t index;
    } cases[] = {
        {55, -1, "upper", 1},
        {20, -1, "lower", 0},
        {55, 1, "from the host", 1},
        {300, -1, "", -1},
    };
    for (const Case& c : cases) {
        TestHost h;
        h.window = &window;
        h.Add({0, 0, 50, 20}).title = GSString::FromUtf8("lower");
        h.Add({40, 0, 50, 20}).title = GSString::FromUtf8("upper");
        h.hostTipIndex = c.hostTip;
        EXPECT_EQ(h.GetToolTip(kHost, EventAt(kEventMove, Screen({c.x, 15}))).ToUtf8(), c.text) << c.x;
        EXPECT_EQ(h.GetToolTipIndex(), c.index);
    }
    // A cell with an empty tip lets the one below speak.
    host.cells[1]->title = GSString();
    EXPECT_EQ(host.GetToolTip(kHost, EventAt(kEventMove, Screen({55, 15}))).ToUtf8(), "lower");
    EXPECT_EQ(host.GetToolTipIndex(), 0);
    // The pointer moving over another cell forgets the tip given out.
    (void)host.HandleMouse(kHost, EventAt(kEventMove, Screen({80, 15})));
    EXPECT_EQ(host.GetToolTipIndex(), -1);
}

TEST_F(LocalCellHandlerTest, TabMovesEditingToTheNextEditableTextCell)
{
    // Cells: editable, plain, editable, editable that is not click-to-edit, editable.
    struct Case
    {
        const char* name;
        std::vector<int> layout; // 1 editable, 0 plain, 2 editable but not click-to-edit
        std::int32_t from;
        std::int32_t kind, key;
        std::uint32_t modifiers;
        std::int32_t edited; // -1: none
    } cases[] = {
        {"forwards past a plain cell", {1, 0, 1, 2, 1}, 0, 3, kKeyCodeTab, 0, 2},
        {"skips a cell that is not click-to-edit", {1, 0, 1, 2, 1}, 2, 0, kKeyCodeTab, 0, 4},
        {"the last wraps to the first", {1, 0, 1, 2, 1}, 4, 3, kKeyCodeTab, 0, 0},
        {"Shift+Tab in the first wraps to the last", {1, 0, 1, 2, 1}, 0, 3, kKeyCodeTab, kModifierShift, 4},
        {"a single editable cell stays", {0, 1, 0}, 1, 3, kKeyCodeTab, 0, -1},
        {"Return does not move", {1, 1}, 0, 3, kKeyCodeReturn, 0, -1},
        {"a cancelled edit does not move", {1, 1}, 0, 4, kKeyCodeTab, 0, -1},
        {"other actions do not move", {1, 1}, 0, 1, kKeyCodeTab, 0, -1},
    };
    for (const Case& c : cases) {
        TestHost h;
        h.window = &window;
        for (std::size_t i = 0; i < c.layout.size(); ++i) {
            RecordingCell& cell = h.Add({std::int32_t(i) * 30, 0, 30, 20}, c.layout[i] != 0);
            if (c.layout[i] == 2)
                static_cast<EditCell&>(cell).clickToEdit = 0;
        }
        h.AttachCells();
        (void)h.GetKeyFilter().NoteEndKey(c.key, c.modifiers);
        (void)h.cells[std::size_t(c.from)]->SendAction(c.kind);
        std::vector<Call> expected;
        if (c.edited >= 0)
            expected.push_back({c.edited, "edit", 0});
        EXPECT_EQ(h.log, expected) << c.name;
    }
    // An action of a cell that is not the host's is ignored.
    host.Add({0, 0, 30, 20}, true);
    host.Add({30, 0, 30, 20}, true);
    host.AttachCells();
    (void)host.GetKeyFilter().NoteEndKey(kKeyCodeTab, 0);
    EditCell stranger(9, &host.log);
    EXPECT_EQ(host.CellAction(3, &stranger), 0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(LocalCellHandlerTest, ATabEndingTheEditThatTabStartedStepsOnceMoreWithoutNesting)
{
    for (std::int32_t i = 0; i < 4; ++i)
        host.Add({i * 30, 0, 30, 20}, true);
    host.AttachCells();
    host.Edit(1).endsWithTab = 1; // the user tabs out of cell 1 at once
    (void)host.GetKeyFilter().NoteEndKey(kKeyCodeTab, 0);
    (void)host.cells[0]->SendAction(3);
    // Cell 1's edit ends inside the running navigation, which then starts cell 2 itself: cell 2
    // is begun after cell 1's edit has returned, not from inside it.
    const std::vector<Call> expected{{1, "edit", 0}, {1, "edit ended", 0}, {2, "edit", 0}};
    EXPECT_EQ(host.log, expected);
}

// Over the text of a selected editable cell the pointer shows the text cursor; elsewhere the
// window's own shape comes back.
TEST_F(LocalCellHandlerTest, TheTextCursorShowsOverTheTextOfASelectedEditableCell)
{
    ToolkitTestWindow view(nullptr, Rect::FromSize(100, 300, 300, 100));
    ASSERT_TRUE(view.created);
    struct Selector : TestHost
    {
        std::int16_t IsCellSelectedAt(std::int32_t index) override { return index == selected; }
        std::int32_t selected = -1;
    };
    struct Case
    {
        const char* name;
        bool highlighted;
        std::int32_t hostSelected;
        std::int32_t disabled;
        std::int32_t x; // from the cell's left edge; its text starts at 5
        std::int16_t shape;
    } cases[] = {
        {"highlighted, over the text", true, -1, 0, 20, 1},
        {"selected by the host", false, 0, 0, 20, 1},
        {"not selected", false, -1, 0, 20, 4},
        {"left of the text", true, -1, 0, 2, 4},
        {"disabled", true, -1, 1, 20, 4},
        {"over no cell", true, -1, 0, 150, 4},
    };
    for (const Case& c : cases) {
        Selector h;
        h.window = &view;
        h.selected = c.hostSelected;
        h.Add({0, 0, 60, 20}, true);
        h.cells[0]->SetHighlighted(c.highlighted, 0);
        h.cells[0]->SetDisabledState(c.disabled, 0);
        view.SetCursorShape(4, false);
        const Point screen = ClientToScreen(view.GetSafeHwnd(), {kHost.x + c.x, kHost.y + 10});
        (void)h.HandleMouse(kHost, EventAt(kEventMove, screen));
        EXPECT_EQ(view.GetCursorShape(), c.shape) << c.name;
        // Moving away gives the window its shape back.
        (void)h.HandleMouse(kHost, EventAt(kEventMove, ClientToScreen(view.GetSafeHwnd(), {250, 90})));
        EXPECT_EQ(view.GetCursorShape(), 4) << c.name;
    }
}

// A panel may close while one of its cells runs an edit or tracks a press: the host and its cells
// are gone when the cell returns, and the handler must not touch itself again.
TEST_F(LocalCellHandlerTest, AHostClosedByItsCellsEditOrPressIsNotTouchedAgain)
{
    std::vector<Call> log;
    {
        auto* closing = new TestHost();
        closing->window = &window;
        for (std::int32_t i = 0; i < 3; ++i)
            closing->Add({i * 30, 0, 30, 20}, true);
        closing->AttachCells();
        closing->Edit(1).onEdit = [closing, &log] {
            log = closing->log;
            delete closing;
        };
        (void)closing->GetKeyFilter().NoteEndKey(kKeyCodeTab, 0);
        (void)closing->cells[0]->SendAction(3);
        EXPECT_EQ(log, (std::vector<Call>{{1, "edit", 0}}));
    }
    {
        auto* closing = new TestHost();
        closing->window = &window;
        closing->Add({0, 0, 50, 20});
        closing->Add({0, 0, 50, 20}).onMouse = [closing, &log] {
            log = closing->log;
            delete closing;
        };
        EXPECT_EQ(closing->HandleMouse(kHost, EventAt(kEventLeftPress, Screen({20, 15}))), 1);
        EXPECT_EQ(log, (std::vector<Call>{{1, "mouse", 0}}));
    }
}

TEST_F(LocalCellHandlerTest, EditingStartsAtOnceOrLaterForALiveOwner)
{
    host.Add({0, 0, 30, 20});
    host.Add({30, 0, 30, 20}, true);
    host.Add({60, 0, 30, 20}, true);
    EXPECT_EQ(host.BeginEditingAt(-1, nullptr), 1); // the first editable cell
    EXPECT_EQ(host.BeginEditingAt(0, nullptr), 0);  // not an editable cell
    EXPECT_EQ(host.BeginEditingAt(7, nullptr), 0);  // no such cell
    EXPECT_EQ(host.log, (std::vector<Call>{{1, "edit", 0}}));
    EXPECT_EQ(host.cells[1]->GetWindow(), &window);

    host.log.clear();
    GSObject* owner = new GSObject();
    owner->Retain();
    EXPECT_EQ(host.BeginEditingAt(2, owner), 0);
    EXPECT_EQ(host.Edit(2).deferredOwner, owner);
    owner->Release();
    GSObject unowned; // a count of 0: the owner is going, so the edit runs now
    EXPECT_EQ(host.BeginEditingAt(2, &unowned), 1);
    EXPECT_EQ(host.log, (std::vector<Call>{{2, "edit later", 0}, {2, "edit", 0}}));
}

TEST_F(LocalCellHandlerTest, LookUpsAndSettingsOverAllCells)
{
    for (std::int32_t i = 0; i < 4; ++i)
        host.Add({i * 30, 0, 30, 20}, i == 2);
    host.NumberCells();
    host.cells[1]->SetTag(20);
    host.cells[3]->SetTag(20);
    EXPECT_EQ(host.FindCellByTag(20), host.cells[3].get());
    EXPECT_EQ(host.FindCellByTag(5), nullptr);
    host.SetRadioTag(20, 1);
    EXPECT_EQ(host.FindNextHighlightedCell(-1), 1);
    EXPECT_EQ(host.FindNextHighlightedCell(1), 3);
    EXPECT_EQ(host.FindNextHighlightedCell(3), -1);
    EXPECT_EQ(host.IndexOfCell(host.cells[2].get()), 2);
    EXPECT_EQ(host.EditableCellSelectedAt(2, 1), 1);
    EXPECT_EQ(host.EditableCellSelectedAt(1, 1), 0);
    host.SetCellsDisabledState(GSCell::kDisabled);
    EXPECT_EQ(host.cells[0]->GetDisabledState(), GSCell::kDisabled);
    host.SetCellsFillHighlight(0);
    EXPECT_FALSE(host.cells[0]->GetOptions() & GSCell::kOptionFillWhenHovered);
}

// ---- the growing handler -------------------------------------------------------------------------

namespace {

class PlainCell : public GSCell
{
public:
    void Draw(GSDrawing*, const GSIntRect&, void*) override {}
};

} // namespace

TEST(GrowingLocalCellHandler, LaysItsCellsOutAsAGrid)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        GSTSize<std::int32_t> cell;
        GSIntRect host;
        std::int32_t index;
        GSIntRect expected;
    } cases[] = {
        {"row by row", 0x4, {20, 20}, {5, 7, 100, 100}, 6, {25, 27, 20, 20}},
        {"row by row from the right", 0x6, {20, 20}, {5, 7, 100, 100}, 6, {65, 27, 20, 20}},
        {"rows from the bottom", 0x8, {20, 20}, {0, 0, 100, 100}, 6, {20, 60, 20, 20}},
        {"column by column", 0x0, {20, 10}, {0, 0, 100, 30}, 4, {20, 10, 20, 10}},
        {"column by column from the right", 0x2, {20, 10}, {0, 0, 100, 30}, 4, {60, 10, 20, 10}},
        // A host narrower or lower than one cell lays out one cell per line.
        {"narrower than a cell", 0x4, {20, 20}, {0, 0, 10, 100}, 3, {0, 60, 20, 20}},
        {"no width at all", 0x4, {20, 20}, {0, 0, 0, 100}, 2, {0, 40, 20, 20}},
        {"lower than a cell", 0x0, {20, 20}, {0, 0, 100, 5}, 3, {60, 0, 20, 20}},
        {"a negative extent", 0x0, {20, 20}, {0, 0, 100, -40}, 1, {20, 0, 20, 20}},
        // Cells without a size all stand at the origin, one per line, and take no room.
        {"no cell size", 0x4, {0, 0}, {3, 4, 100, 100}, 5, {3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        GSGrowingLocalCellHandler handler(c.flags);
        handler.SetCellSize(c.cell);
        EXPECT_EQ(handler.GetCellRect(c.index, c.host), c.expected) << c.name;
    }
}

TEST(GrowingLocalCellHandler, ContentRectanglesAndLineCounts)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        GSIntRect host;
        std::int32_t cells;
        GSIntRect expected;
        std::int32_t perRow, perColumn;
    } cases[] = {
        {"row by row", 0x4, {5, 5, 100, 200}, 7, {5, 5, 100, 40}, 5, 10},
        {"rows from the bottom", 0x8, {0, 0, 100, 200}, 7, {0, 160, 100, 40}, 5, 10},
        {"column by column", 0x0, {0, 0, 100, 50}, 7, {0, 0, 80, 50}, 5, 2},
        {"columns from the right", 0x2, {0, 0, 100, 50}, 7, {20, 0, 80, 50}, 5, 2},
        {"narrower than a cell", 0x4, {0, 0, 15, 50}, 3, {0, 0, 15, 60}, 1, 2},
        {"lower than a cell", 0x0, {0, 0, 100, 15}, 3, {0, 0, 60, 15}, 5, 1},
        {"no cells", 0x4, {0, 0, 100, 50}, 0, {0, 0, 100, 0}, 5, 2},
    };
    for (const Case& c : cases) {
        GSGrowingLocalCellHandler handler(c.flags);
        handler.SetCellSize({20, 20});
        for (std::int32_t i = 0; i < c.cells; ++i)
            handler.AddCell(new PlainCell());
        EXPECT_EQ(handler.GetContentRect(c.host), c.expected) << c.name;
        EXPECT_EQ(handler.CellsPerRow(c.host), c.perRow) << c.name;
        EXPECT_EQ(handler.CellsPerColumn(c.host), c.perColumn) << c.name;
    }
    GSGrowingLocalCellHandler handler(0x4);
    for (std::int32_t i = 0; i < 7; ++i)
        handler.AddCell(new PlainCell());
    EXPECT_EQ(handler.LinesNeeded(5), 2);
    EXPECT_EQ(handler.LinesNeeded(0), 7);
    EXPECT_EQ(handler.LinesNeeded(-3), 7);
}

TEST(GrowingLocalCellHandler, OwnsItsCellsAndPassesActionsOn)
{
    struct Delegate : TestHost
    {
        std::int32_t CellAction(std::int32_t kind, GSCell*) override
        {
            kinds.push_back(kind);
            return 0;
        }
        std::vector<std::int32_t> kinds;
    } delegate;
    TestBaseWindow* none = nullptr;
    delegate.window = none;
    GSGrowingLocalCellHandler handler(0x4);
    handler.SetDelegate(&delegate);
    auto* cell = new PlainCell();
    cell->Retain(); // the test's own reference
    handler.AddCell(cell);
    EXPECT_EQ(cell->RetainCount(), 2);
    EXPECT_EQ(cell->GetDelegate(), &handler);
    (void)cell->SendAction(7);
    EXPECT_EQ(delegate.kinds, std::vector<std::int32_t>{7});

    auto* other = new PlainCell();
    other->SetTag(2);
    cell->SetTag(0);
    GSCellArray cells;
    ASSERT_EQ(cells.Add(other), 0);
    ASSERT_EQ(cells.Add(cell), 0);
    handler.SetCells(cells);
    EXPECT_EQ(handler.GetCellCount(), 2);
    EXPECT_EQ(other->GetDelegate(), &handler);
    std::vector<GSCell*> byTag;
    other->SetTag(9); // beyond the highest tag: left out rather than written past the end
    handler.CopyCellsByTag(2, byTag);
    EXPECT_EQ(byTag, (std::vector<GSCell*>{cell, nullptr, nullptr}));
    cells.RemoveAll();
    EXPECT_EQ(cell->RetainCount(), 2);
    cell->Release();
}

// ---- column layout -------------------------------------------------------------------------------------

TEST(ColumnLayout, ColumnsFromPixelAndShareWidths)
{
    struct Case
    {
        const char* name;
        std::vector<float> widths;
        std::vector<std::int32_t> maximums;
        std::int32_t column;
        std::uint32_t flags;
        float verticalInset;
        GSIntRect expected;
    } cases[] = {
        {"a share first", {0.5f, 120, 0.5f}, {}, 0, 0, 0, {10, 5, 100, 30}},
        {"a pixel column between shares", {0.5f, 120, 0.5f}, {}, 1, 0, 0, {110, 5, 120, 30}},
        {"the last share", {0.5f, 120, 0.5f}, {}, 2, 0, 0, {230, 5, 100, 30}},
        {"a capped share", {0.5f, 0.5f}, {60, 0}, 0, 0, 0, {10, 5, 60, 30}},
        {"the rest after a capped share", {0.5f, 0.5f}, {60, 0}, 1, 0, 0, {70, 5, 260, 30}},
        {"a maximum that is not reached", {0.5f, 0.5f}, {200, 0}, 1, 0, 0, {170, 5, 160, 30}},
        {"the vertical inset moves the top", {1.0f}, {}, 0, 0, 3, {10, 8, 320, 30}},
        {"and with flag 1 takes the bottom too", {1.0f}, {}, 0, 0x1, 3, {10, 8, 320, 24}},
        {"an inset first column", {0.5f, 0.5f}, {}, 0, 0x4, 0, {12, 5, 156, 30}},
        {"an inset last column", {0.5f, 0.5f}, {}, 1, 0x8, 0, {172, 5, 156, 30}},
        {"a pixel column grows by its insets", {40, 1.0f}, {}, 1, 0x4, 0, {54, 5, 276, 30}},
        {"a column outside the table", {0.5f, 0.5f}, {}, 2, 0, 0, {0, 0, 0, 0}},
        {"a negative column", {0.5f, 0.5f}, {}, -1, 0, 0, {0, 0, 0, 0}},
    };
    const GSIntRect row{10, 5, 320, 30};
    for (const Case& c : cases)
        EXPECT_EQ(GetColumnRect(row, c.column, c.widths, c.maximums, c.verticalInset, c.flags), c.expected)
            << c.name;
    EXPECT_EQ(GetRemainingColumnWidth(320, std::vector<float>{0.5f, 120, 0.5f}), 200);
}

TEST(ColumnLayout, FractionTablesEndWhereTheirSharesReachOne)
{
    struct Case
    {
        std::vector<float> widths;
        std::int32_t count;
    } cases[] = {
        {{0.25f, 0.25f, 0.5f, 0.3f}, 3},
        {{0.3333333f, 0.3333333f, 0.3333334f, 0.2f}, 3},
        {{0.7f, 0.7f, 0.1f}, 2},
        // Shares that never reach one: the whole table, never past its end.
        {{0.2f, 0.2f}, 2},
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountFractionColumns(c.widths), c.count);
    const std::vector<float> widths{0.25f, 0.25f, 0.5f, 0.3f};
    EXPECT_EQ(GetColumnRectFromFractions({0, 0, 400, 20}, 2, widths, 0, 0), (GSIntRect{200, 0, 200, 20}));
    EXPECT_EQ(GetColumnRectFromFractions({0, 0, 400, 20}, 3, widths, 0, 0), (GSIntRect{}));
}
