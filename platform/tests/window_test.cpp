// The window system on the headless back end: regions, scrolling, clipping and painting order,
// redraw suspension, timers on the virtual clock, activation and capture, double clicks, keys and
// characters, destruction with re-entrant dispatch, posting from other threads, screenshots.

#include "platform/tests/TestFolder.h"
#include "platform/tests/WindowTestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using namespace platform;
using namespace windowtest;

namespace {

// Gives a region's rectangles as a vector, so that a test can compare them in order with a braced
// list. The order counts: the same rectangles listed differently would fail.
std::vector<Rect> RectsOf(const Region& region)
{
    return region.Rects();
}

// Unites the rectangles one at a time in the order given, starting from an empty region. Overlaps
// count once, and the caller's order decides which intermediate lists the region passes through on
// its way to the final one.
Region RegionOf(std::initializer_list<Rect> rects)
{
    Region region;
    for (const Rect& r : rects)
        region.Unite(r);
    return region;
}

// Colours are 0xAARRGGBB with full alpha. They differ from each other and from the 0xFF000000
// backdrop given to the screenshots, so a pixel's value tells which window painted it last.
constexpr std::uint32_t kGrey = 0xFF202020u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Puts x in the lowest byte and y in the next one, so each pixel of a 100 by 100 window has a
// value of its own and a moved pixel shows where it came from. Pattern(3, 20) is 0xFF001403.
// Coordinates 256 apart would give the same value.
std::uint32_t Pattern(std::int32_t x, std::int32_t y)
{
    return 0xFF000000u | std::uint32_t(x & 0xFF) | (std::uint32_t(y & 0xFF) << 8);
}

// Reads a one by one rectangle at a client point. The pixel starts as 0, so if the read fails and
// leaves it alone the caller gets a value with no alpha, which matches none of the opaque colours
// here, and the failed expectation is reported as well.
std::uint32_t PixelAt(WindowHandle window, Point client)
{
    std::uint32_t pixel = 0;
    EXPECT_TRUE(
        ReadWindowPixels(window, Rect::FromSize(client.x, client.y, 1, 1), PixelBuffer{&pixel, 1, 1, 1}));
    return pixel;
}

} // namespace

// ---- regions ----------------------------------------------------------------------------------------------

TEST(Region, OperationsGiveTheCanonicalBandedList)
{
    // The expected lists follow one form: bands run from top to bottom, the spans in a band from
    // left to right, touching spans are joined, and adjacent bands with equal spans become one
    // band.
    enum class Op { Unite, Subtract, Intersect };
    struct Case
    {
        const char* name;
        Rect a, b;
        Op op;
        std::vector<Rect> expected;
    };
    // In the first row the edges cut the rows at 0, 5, 10 and 15. Rows 0 to 5 hold 0..10, rows 5
    // to 10 hold 0..10 and 5..15 joined to 0..15, and rows 10 to 15 hold 5..15, which makes three
    // rectangles. The empty operand in the last row has no width, since left and right are both 3,
    // and must leave no trace in the list.
    const Case cases[] = {
        {"overlapping union",
         {0, 0, 10, 10},
         {5, 5, 15, 15},
         Op::Unite,
         {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {"stacked bands merge", {0, 0, 10, 5}, {0, 5, 10, 10}, Op::Unite, {{0, 0, 10, 10}}},
        {"touching spans merge", {0, 0, 5, 10}, {5, 0, 10, 10}, Op::Unite, {{0, 0, 10, 10}}},
        {"hole",
         {0, 0, 10, 10},
         {3, 3, 7, 7},
         Op::Subtract,
         {{0, 0, 10, 3}, {0, 3, 3, 7}, {7, 3, 10, 7}, {0, 7, 10, 10}}},
        {"subtract everything", {2, 2, 4, 4}, {0, 0, 10, 10}, Op::Subtract, {}},
        {"intersection", {0, 0, 10, 10}, {5, 5, 15, 15}, Op::Intersect, {{5, 5, 10, 10}}},
        {"disjoint intersection", {0, 0, 5, 5}, {6, 6, 9, 9}, Op::Intersect, {}},
        {"empty operand", {0, 0, 5, 5}, {3, 3, 3, 9}, Op::Unite, {{0, 0, 5, 5}}},
    };
    for (const Case& c : cases) {
        // The operations change the region in place, so each row starts from a fresh region made
        // of its first rectangle.
        Region region(c.a);
        switch (c.op) {
        case Op::Unite:
            region.Unite(c.b);
            break;
        case Op::Subtract:
            region.Subtract(c.b);
            break;
        case Op::Intersect:
            region.Intersect(c.b);
            break;
        }
        EXPECT_EQ(RectsOf(region), c.expected) << c.name;
    }
    // The same pixels built in another order give the same list.
    Region one = RegionOf({{0, 0, 10, 10}, {10, 0, 20, 10}});
    // The right half arrives in two pieces with the left half between them. After two steps rows 0
    // to 5 hold 0..20 and rows 5 to 10 hold 0..10. The last piece makes both bands equal, and they
    // have to merge into one for the comparison with the other region to hold.
    Region other = RegionOf({{10, 0, 20, 5}, {0, 0, 10, 10}, {10, 5, 20, 10}});
    EXPECT_EQ(one, other);
    EXPECT_EQ(one.Area(), 200);
}

// Regions of more rectangles than a region holds in itself: copies, moves and combinations with
// itself keep every rectangle, whichever side holds a grown buffer.
TEST(Region, LargeRegionsSurviveCopiesMovesAndSelfCombination)
{
    // A comb of 20 teeth: 20 rectangles in one band.
    Region comb;
    // Each tooth is 5 wide and starts 10 after the previous one, so a gap of 5 keeps the spans
    // from joining. The last tooth starts at 190 and ends at 195, which is where the filled
    // rectangle at the end of this test gets its right edge.
    for (std::int32_t i = 0; i < 20; ++i)
        comb.Unite(Rect{i * 10, 0, i * 10 + 5, 50});
    ASSERT_EQ(comb.Rects().size(), 20u);
    ASSERT_EQ(comb.Area(), 20 * 5 * 50);
    const Region small(Rect{0, 0, 3, 3});

    Region copied = comb;
    EXPECT_EQ(copied, comb);
    Region assigned = small;
    assigned = comb; // grows
    EXPECT_EQ(assigned, comb);
    assigned = small; // shrinks within its buffer
    EXPECT_EQ(assigned, small);

    // After a move the source is not looked at again; the checks read the receiving region alone.
    Region source = comb;
    Region moved = std::move(source);
    EXPECT_EQ(moved, comb);
    Region target = small;
    Region source2 = comb;
    target = std::move(source2); // takes the grown buffer
    EXPECT_EQ(target, comb);
    Region grown = comb;
    Region source3 = small;
    grown = std::move(source3); // keeps its buffer, copies the few
    EXPECT_EQ(grown, small);
    // The small square of 3 by 3 lies inside the first tooth, which covers 0..5 by 0..50, so the
    // union has the comb's area of 5000. It also makes the region grow again after it had taken on
    // a small content.
    grown.Unite(comb);
    EXPECT_EQ(grown.Area(), comb.Area());

    Region self = comb;
    // Operand and target are the same object here. An operation that overwrote its own list before
    // it had finished reading the operand would lose rectangles. Subtraction comes last because it
    // leaves nothing to go on with.
    self.Unite(self);
    EXPECT_EQ(self, comb);
    self.Intersect(self);
    EXPECT_EQ(self, comb);
    self.Subtract(self);
    EXPECT_TRUE(self.IsEmpty());

    // Filling the gaps joins the teeth into one rectangle.
    Region filled = comb;
    filled.Unite(Rect{0, 0, 195, 50});
    EXPECT_EQ(RectsOf(filled), (std::vector<Rect>{{0, 0, 195, 50}}));
}

// ---- scrolling -------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, ScrollingMovesPixelsAndAnswersTheUncoveredRegion)
{
    // One scroll per row. An absent scroll or clip rectangle is passed as a null pointer, and the
    // exposed list is in client coordinates. A probe with a negative x means that no pixel
    // survives the scroll, so none is compared.
    struct Case
    {
        const char* name;
        std::int32_t dx, dy;
        std::optional<Rect> scroll, clip;
        std::optional<Rect> alreadyInvalid;
        std::vector<Rect> exposed;
        Point probe; // a client point whose pixel came from probe - (dx, dy)
    };
    // A scroll by 10 down leaves rows 0 to 10 without a source. Where rows 40 to 50 were already
    // invalid, their pixels are not worth moving, so the place they would land on, rows 50 to 60,
    // is exposed too. The probe at (70, 65) takes its pixel from (70, 55), which was valid. A
    // distance of 150 in a window of 100 leaves no source at all.
    const Case cases[] = {
        {"down", 0, 10, {}, {}, {}, {{0, 0, 100, 10}}, {3, 30}},
        {"left", -20, 0, {}, {}, {}, {{80, 0, 100, 100}}, {10, 50}},
        {"diagonal", 5, 5, {}, {}, {}, {{0, 0, 100, 5}, {0, 5, 5, 100}}, {50, 50}},
        {"part of the window", 0, -10, Rect{10, 10, 60, 60}, {}, {}, {{10, 50, 60, 60}}, {20, 20}},
        {"clipped", 0, 10, {}, Rect{0, 0, 100, 50}, {}, {{0, 0, 100, 10}}, {40, 45}},
        {"invalid pixels are no source",
         0,
         10,
         {},
         {},
         Rect{0, 40, 100, 50},
         {{0, 0, 100, 10}, {0, 50, 100, 60}},
         {70, 65}},
        {"beyond the window", 0, 150, {}, {}, {}, {{0, 0, 100, 100}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        WindowHandle window = Make("W", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
        ASSERT_NE(window, kNoWindow);
        // The window's first painting has to be done before the pattern is drawn. Otherwise the
        // window would still be invalid, and invalid pixels do not count as a source for the
        // scroll.
        Pump();
        std::vector<std::uint32_t> pattern(100 * 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                pattern[std::size_t(y * 100 + x)] = Pattern(x, y);
        // The pattern is drawn straight into the window, outside a paint message, so no update is
        // left pending by it. The context is released before the scroll starts.
        PaintContext context;
        ASSERT_TRUE(GetDrawingContext(window, context));
        BlitPixels(context, Rect{0, 0, 100, 100}, ConstPixelBuffer{pattern.data(), 100, 100, 100},
                   Rect{0, 0, 100, 100});
        ReleaseContext(context);
        if (c.alreadyInvalid) {
            ASSERT_TRUE(InvalidateRect(window, &*c.alreadyInvalid, false));
        }

        // With no flags the exposed region is returned but not added to the window's update
        // region. This is why the later check can expect nothing there except the earlier invalid
        // rectangle: rows 40 to 50 become rows 50 to 60, without rows 0 to 10.
        Region exposed = ScrollWindowPixels(window, c.dx, c.dy, c.scroll ? &*c.scroll : nullptr,
                                            c.clip ? &*c.clip : nullptr, 0);
        EXPECT_EQ(RectsOf(exposed), c.exposed) << c.name;
        if (c.probe.x >= 0) {
            // The probe is where a pixel landed, and subtracting the distance gives its origin.
            // For the first row (3, 30) must show Pattern(3, 20).
            EXPECT_EQ(PixelAt(window, c.probe), Pattern(c.probe.x - c.dx, c.probe.y - c.dy)) << c.name;
        }
        if (c.alreadyInvalid) { // the pending update moved with the pixels
            EXPECT_EQ(GetUpdateRegion(window), Region(c.alreadyInvalid->Offset(c.dx, c.dy))) << c.name;
        }
        if (c.clip) { // nothing outside the clip changed
            // The clip ends at row 50, so the point in row 80 must still hold its own pattern
            // value.
            EXPECT_EQ(PixelAt(window, Point{40, 80}), Pattern(40, 80)) << c.name;
        }
        // Each row gets its own window, so neither pixels nor a pending update carry over to the
        // next row.
        ASSERT_TRUE(DestroyWindow(window));
    }
}

TEST_F(WindowSystemTest, ScrollingUnderACoveringSiblingExposesWhatWasHidden)
{
    WindowHandle top = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 200, 200});
    WindowHandle scrolled = Make("C", kStyleChild | kStyleVisible, Rect{0, 0, 100, 100}, top);
    Make("S", kStyleChild | kStyleVisible, Rect{50, 0, 100, 100}, top); // above C, over its right half
    // Painting everything first empties the update regions. The comparison at the end would
    // otherwise also see what was left over from creating the windows.
    Pump();
    Region exposed = ScrollWindowPixels(scrolled, 0, 10, nullptr, nullptr, kScrollInvalidate);
    // Only the left half shows; the pixels under the sibling were never there to move.
    EXPECT_EQ(RectsOf(exposed), (std::vector<Rect>{{0, 0, 50, 10}}));
    // kScrollInvalidate makes the scroll put the region it returns into the window's update region
    // as well, unlike a call with no flags.
    EXPECT_EQ(GetUpdateRegion(scrolled), exposed);
}

// ---- clipping and painting order --------------------------------------------------------------------------

TEST_F(WindowSystemTest, OverlappingChildrenAndAGroupBoxPaintInOrder)
{
    for (bool clipChildren : {true, false}) {
        SCOPED_TRACE(clipChildren ? "clip children" : "no clip children");
        WindowHandle parent =
            Make("P", kStylePopup | kStyleVisible | (clipChildren ? std::uint32_t(kStyleClipChildren) : 0u),
                 Rect{0, 0, 200, 120});
        Behaviours()[parent].fill = kGrey;
        // The children are created hidden, so their colours can be set before they are first
        // shown. Creation order is also stacking order: B lies above A where they overlap, in
        // 50..90 by 30..70.
        WindowHandle a = Make("A", kStyleChild, Rect{10, 10, 90, 70}, parent);
        WindowHandle b = Make("B", kStyleChild, Rect{50, 30, 130, 90}, parent);
        WindowHandle group = Make("G", kStyleChild, Rect{20, 50, 170, 110}, parent, kExStyleTransparent);
        // This window covers the whole parent and would paint white over all the probes. It is
        // left out of the loop that shows the others, so any white pixel would mean that a hidden
        // window had been painted.
        WindowHandle hidden = Make("H", kStyleChild, Rect{0, 0, 200, 120}, parent);
        Behaviours()[a].fill = kRed;
        Behaviours()[b].fill = kGreen;
        Behaviours()[group].fill = kBlue;
        Behaviours()[group].frameOnly = true;
        Behaviours()[hidden].fill = 0xFFFFFFFFu;
        for (WindowHandle w : {a, b, group})
            ShowWindow(w, ShowCommand::ShowNoActivate);
        // The fills were set after creation, so the whole tree is invalidated once more with
        // erasing, and the following pump paints it with the final colours.
        ASSERT_TRUE(RedrawWindow(parent, nullptr, kRedrawInvalidate | kRedrawAllChildren | kRedrawErase));
        Pump();

        struct Probe
        {
            Point at;
            std::uint32_t color;
        };
        // The group box spans 20..170 by 50..110 and paints just its frame, so points in row 50
        // lie on its top edge. (40, 60) is inside the box and inside A, but left of B, which
        // starts at 50. (150, 80) is inside the box and right of B, which ends at 130.
        const Probe probes[] = {
            {{15, 15}, kRed},   // A alone
            {{60, 40}, kGreen}, // A under B: B is above
            {{30, 50}, kBlue},  // the group box's frame, painted after its siblings, over A
            {{100, 50}, kBlue}, // ... and over B
            {{40, 60}, kRed},   // inside the group box: A shows through
            {{150, 80}, kGrey}, // inside the group box, no sibling: the parent
            {{190, 5}, kGrey},  // the parent; the hidden window painted nothing
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelAt(parent, probe.at), probe.color) << probe.at.x << "," << probe.at.y;

        // Repainting the parent alone keeps the children: clipped out, or repainted after it.
        Log().clear();
        ASSERT_TRUE(InvalidateRect(parent, nullptr, true));
        Pump();
        EXPECT_EQ(PixelAt(parent, Point{15, 15}), kRed);
        EXPECT_EQ(PixelAt(parent, Point{60, 40}), kGreen);
        // The parent accounts for one paint message, so more than one means that a child was
        // painted too. With clipped children the parent's fill leaves their pixels alone and none
        // has to be repainted. Without clipping the fill runs over them, and they must paint again
        // to keep their colours.
        bool childPainted = !Messages({msg::Paint}).empty() && Messages({msg::Paint}).size() > 1;
        EXPECT_EQ(childPainted, !clipChildren);
        ASSERT_TRUE(DestroyWindow(parent));
    }
}

TEST_F(WindowSystemTest, RedrawSuspensionNestsAndKeepsCollectingInvalidations)
{
    WindowHandle parent = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    WindowHandle child = Make("C", kStyleChild | kStyleVisible, Rect{10, 10, 60, 60}, parent);
    Behaviours()[child].fill = kRed;
    Pump();
    ASSERT_EQ(PixelAt(child, Point{5, 5}), kRed);

    // Two suspensions now cover the child: the parent's, set by a direct call, and its own, set by
    // the message with a zero parameter. Painting resumes after both have ended.
    ASSERT_TRUE(SetRedrawSuspended(parent, true));
    SendWindowMessage(child, msg::SetRedraw, 0, 0);
    EXPECT_TRUE(IsRedrawSuspended(child));
    EXPECT_TRUE(IsWindowVisible(child)); // not the visible bit
    // The colour changes while the old red pixels are still on the screen. From here on green can
    // appear only where a repaint really took place.
    Behaviours()[child].fill = kGreen;
    Rect part{0, 0, 20, 20};
    ASSERT_TRUE(InvalidateRect(child, &part, true));
    Log().clear();
    Pump();
    EXPECT_TRUE(Messages({msg::Paint}).empty());
    EXPECT_EQ(GetUpdateRegion(child), Region(part)); // still collected
    PaintContext context;
    ASSERT_TRUE(GetDrawingContext(child, context));
    EXPECT_TRUE(context.clip.IsEmpty()); // nothing may be drawn meanwhile
    ReleaseContext(context);

    // The inner suspension ends: the outer one still holds.
    SendWindowMessage(child, msg::SetRedraw, 1, 0);
    Pump();
    EXPECT_TRUE(Messages({msg::Paint}).empty());
    EXPECT_EQ(PixelAt(child, Point{5, 5}), kRed);

    ASSERT_TRUE(SetRedrawSuspended(parent, false));
    Pump();
    // The log writes a window's name, a colon and the message number in hexadecimal. The child
    // alone is painted, because nothing of the parent had been invalidated.
    EXPECT_EQ(Messages({msg::Paint}), (std::vector<std::string>{"C:000F"}));
    EXPECT_EQ(PixelAt(child, Point{5, 5}), kGreen);
    EXPECT_EQ(PixelAt(child, Point{30, 30}), kRed); // only the collected part was repainted
}

// ---- timers
// -------------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, WindowTimersFireInDueOrderOnTheVirtualClock)
{
    // Neither window is visible, so no painting mixes with the timers and the loop below can
    // insist that each message it gets is a timer.
    WindowHandle w = Make("W", kStylePopup, Rect{0, 0, 10, 10});
    WindowHandle v = Make("V", kStylePopup, Rect{0, 0, 10, 10});
    ASSERT_TRUE(SetWindowTimer(w, 1, 30));
    ASSERT_TRUE(SetWindowTimer(w, 2, 10));
    ASSERT_TRUE(SetWindowTimer(w, 3, 20));
    ASSERT_TRUE(SetWindowTimer(v, 1, 15)); // the same id on another window is another timer
    // The start is read after the timers are set, yet the firing times come out as exact multiples
    // of the intervals, because the virtual clock does not move on its own between the calls.
    const std::uint64_t start = loop.Now();
    struct Fired
    {
        std::string name;
        std::uint64_t id;
        std::uint64_t at;
        bool operator==(const Fired&) const = default;
    };
    std::vector<Fired> fired;
    Log().clear();
    LoopMessage message;
    // The count is tested before the loop is asked for more, so a ninth timer message is not taken
    // once eight have been recorded.
    while (fired.size() < 8 && loop.Get(message)) {
        ASSERT_EQ(message.kind, msg::Timer);
        fired.push_back(Fired{Names()[message.target], message.wParam, loop.Now() - start});
        DispatchMessage(message);
    }
    // Timers repeat at their interval. At 20 both W's timer 2 (second round) and timer 3 (first
    // round) are due, and at 30 three timers are due together. Timers due at the same moment are
    // expected in the order in which they were set: W's 1, 2 and 3, then V's 1.
    EXPECT_EQ(fired, (std::vector<Fired>{{"W", 2, 10},
                                         {"V", 1, 15},
                                         {"W", 2, 20},
                                         {"W", 3, 20},
                                         {"W", 1, 30},
                                         {"W", 2, 30},
                                         {"V", 1, 30},
                                         {"W", 2, 40}}));
    EXPECT_EQ(Messages({msg::Timer}).size(), 8u);

    // Killing W's timer 1 leaves V's; destroying V ends its timers.
    ASSERT_TRUE(KillWindowTimer(w, 1));
    EXPECT_FALSE(KillWindowTimer(w, 1));
    EXPECT_TRUE(loop.HasTimer(v, 1));
    ASSERT_TRUE(DestroyWindow(v));
    EXPECT_FALSE(loop.HasTimer(v, 1));
    EXPECT_FALSE(SetWindowTimer(v, 1, 10));
}

// ---- activation and capture
// ---------------------------------------------------------------------------------

TEST_F(WindowSystemTest, ClickActivationFollowsTheMouseActivateAnswer)
{
    struct Case
    {
        std::intptr_t answer;
        std::vector<std::string> expected;
    };
    // The window under the mouse is asked first. The old active window B is then deactivated and
    // loses the focus before A is activated and receives it.
    const std::vector<std::string> activation{"A:0021", "B:0086", "B:0006", "B:0008",
                                              "A:0086", "A:0006", "A:0007"};
    // The base list is taken by value, so adding the button messages for one row leaves the shared
    // activation list as it was for the next.
    auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
        v.insert(v.end(), more);
        return v;
    };
    // An answer that eats the click removes the press, 0201, but the release, 0202, still arrives.
    // An answer that refuses activation leaves out everything between the question and the button
    // messages.
    const Case cases[] = {
        {kMouseActivate, with(activation, {"A:0201", "A:0202"})},
        {kMouseActivateAndEat, with(activation, {"A:0202"})},
        {kMouseNoActivate, {"A:0021", "A:0201", "A:0202"}},
        {kMouseNoActivateAndEat, {"A:0021", "A:0202"}},
    };
    for (const Case& c : cases) {
        WindowHandle a = Make("A", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
        WindowHandle b = Make("B", kStylePopup | kStyleVisible, Rect{200, 0, 300, 100});
        // The window shown last is the active one. The click on A therefore has a real change of
        // activation to cause or to refuse.
        ASSERT_EQ(GetActiveWindow(), b);
        Behaviours()[a].mouseActivate = c.answer;
        Pump();
        Log().clear();
        InjectMouseButton(MouseButton::Left, true, Point{50, 50});
        InjectMouseButton(MouseButton::Left, false, Point{50, 50});
        Pump();
        EXPECT_EQ(Messages({msg::MouseActivate, msg::NcActivate, msg::Activate, msg::SetFocus, msg::KillFocus,
                            msg::LButtonDown, msg::LButtonUp}),
                  c.expected)
            << "answer " << c.answer;
        bool activates = c.answer == kMouseActivate || c.answer == kMouseActivateAndEat;
        EXPECT_EQ(GetActiveWindow(), activates ? a : b);
        EXPECT_TRUE(DestroyWindow(a));
        EXPECT_TRUE(DestroyWindow(b));
    }
}

TEST_F(WindowSystemTest, CaptureHoldsTheMouseAcrossTopLevelWindows)
{
    WindowHandle a = Make("A", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    WindowHandle b = Make("B", kStylePopup | kStyleVisible, Rect{200, 0, 300, 100});
    WindowHandle child = Make("C", kStyleChild | kStyleVisible, Rect{10, 10, 50, 50}, a);
    Pump();
    // The child covers 10..50 of A, so the press lands on it and the capture is taken while the
    // button is down, as in a drag.
    InjectMouseButton(MouseButton::Left, true, Point{20, 20}); // on the child
    SetCapture(child);
    EXPECT_TRUE(backend.Captured());
    Log().clear();
    InjectMouseMove(Point{250, 50}); // over B
    InjectMouseButton(MouseButton::Left, false, Point{260, 60});
    Pump();
    // Both events happen over B but go to the capturing child. The last entry is the release at
    // screen (260, 60); less the child's origin of (10, 10) this gives the client point (250, 50)
    // expected next.
    ASSERT_EQ(Messages({msg::MouseMove, msg::LButtonUp}), (std::vector<std::string>{"C:0200", "C:0202"}));
    // Client coordinates of the capturing window, far outside it.
    EXPECT_EQ(UnpackPoint(Log().back().lParam), (Point{250, 50}));
    // The release message already reports the state after the event, so the left button is no
    // longer among the held ones.
    EXPECT_EQ(Log().back().wParam & kMouseKeyLeft, 0u);

    // Handing the capture on tells the window that loses it; releasing it tells the back end.
    Log().clear();
    SetCapture(b);
    ASSERT_EQ(Messages({msg::CaptureChanged}), (std::vector<std::string>{"C:0215"}));
    // The losing window is told in lParam which window holds the capture now.
    EXPECT_EQ(WindowHandle(Log().back().lParam), b);
    ReleaseCapture();
    EXPECT_FALSE(backend.Captured());
    // The child ends before 50, as right and bottom edges are exclusive. The point (50, 50) is
    // thus just outside it and belongs to A once the capture is gone.
    InjectMouseMove(Point{50, 50});
    Pump();
    EXPECT_EQ(Messages({msg::MouseMove}).back(), "A:0200");
}

TEST_F(WindowSystemTest, HitTestingFindsTheDeepestVisibleEnabledWindow)
{
    // The panel's origin is (110, 110) on the screen, so the button covers 120..160 both ways, the
    // disabled child starts at (170, 120), the transparent one at (120, 170) and the passing one
    // at (170, 170). Each of the first four probes lies 5 pixels inside one of them.
    WindowHandle top = Make("P", kStylePopup | kStyleVisible, Rect{100, 100, 200, 200});
    WindowHandle panel = Make("Q", kStyleChild | kStyleVisible, Rect{10, 10, 150, 150}, top);
    WindowHandle button = Make("B", kStyleChild | kStyleVisible, Rect{10, 10, 50, 50}, panel);
    WindowHandle disabled =
        Make("D", kStyleChild | kStyleVisible | kStyleDisabled, Rect{60, 10, 100, 50}, panel);
    Make("T", kStyleChild | kStyleVisible, Rect{10, 60, 50, 100}, panel, kExStyleTransparent);
    WindowHandle passing = Make("X", kStyleChild | kStyleVisible, Rect{60, 60, 100, 100}, panel);
    // A hook that returns true has handled the message, and its answer is used. Returning false
    // leaves the message to the usual handling, so here just the hit test is changed.
    Behaviours()[passing].hook = [](WindowHandle, std::uint32_t m, std::uint64_t, std::int64_t,
                                    std::intptr_t& answer) {
        if (m != msg::NcHitTest)
            return false;
        answer = kHitTransparent;
        return true;
    };
    (void)disabled;
    struct Case
    {
        Point screen;
        WindowHandle expected;
    };
    const Case cases[] = {
        {{125, 125}, button}, {{175, 125}, panel}, // a disabled child gives the point to its parent
        {{125, 175}, panel},                       // transparent windows are skipped
        {{175, 175}, panel},                       // kHitTransparent passes the point on
        {{105, 105}, top},    {{400, 400}, kNoWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
    // A disabled top-level window (the owner of a modal one) takes no clicks.
    EnableWindow(top, false);
    // The same point found the button before. Disabling the top-level window takes its whole tree
    // out of the search, even though the button itself is still enabled.
    EXPECT_EQ(WindowFromPoint(Point{125, 125}), kNoWindow);
}

// ---- double clicks
// ---------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, DoubleClicksFollowTimeDistanceButtonAndClass)
{
    struct Click
    {
        std::uint64_t after; // milliseconds since the previous click
        Point at;
        MouseButton button = MouseButton::Left;
    };
    struct Case
    {
        const char* name;
        const char* className;
        std::vector<Click> clicks;
        std::vector<std::uint32_t> expected;
    };
    const Point p{50, 50};
    // The limits are tested from both sides. A gap of 499 ms still makes a pair and 500 does not;
    // an offset of 2 in both directions is accepted and 3 in one direction is not. A double click
    // uses up both presses, so a third quick press counts as a new first one.
    const Case cases[] = {
        {"quick pair", "RecordingDouble", {{0, p}, {100, p}}, {msg::LButtonDown, msg::LButtonDblClk}},
        {"just in time", "RecordingDouble", {{0, p}, {499, p}}, {msg::LButtonDown, msg::LButtonDblClk}},
        {"too slow", "RecordingDouble", {{0, p}, {500, p}}, {msg::LButtonDown, msg::LButtonDown}},
        {"within the square",
         "RecordingDouble",
         {{0, p}, {50, {52, 48}}},
         {msg::LButtonDown, msg::LButtonDblClk}},
        {"outside the square",
         "RecordingDouble",
         {{0, p}, {50, {53, 50}}},
         {msg::LButtonDown, msg::LButtonDown}},
        {"third click starts again",
         "RecordingDouble",
         {{0, p}, {50, p}, {50, p}},
         {msg::LButtonDown, msg::LButtonDblClk, msg::LButtonDown}},
        {"other button",
         "RecordingDouble",
         {{0, p, MouseButton::Right}, {50, p}},
         {msg::RButtonDown, msg::LButtonDown}},
        {"right pair",
         "RecordingDouble",
         {{0, p, MouseButton::Right}, {50, p, MouseButton::Right}},
         {msg::RButtonDown, msg::RButtonDblClk}},
        {"class without double clicks", "Recording", {{0, p}, {50, p}}, {msg::LButtonDown, msg::LButtonDown}},
    };
    for (const Case& c : cases) {
        WindowHandle window =
            Make("W", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100}, kNoWindow, 0, c.className);
        Pump();
        Log().clear();
        // The clock moves before each press, and press and release share the same moment. The
        // messages are pumped after the last click, so the gap that counts is the one between the
        // injections, not the time at which the messages are handled.
        for (const Click& click : c.clicks) {
            backend.Virtual().Advance(click.after);
            InjectMouseButton(click.button, true, click.at);
            InjectMouseButton(click.button, false, click.at);
        }
        Pump();
        std::vector<std::uint32_t> downs;
        for (const Received& r : Log())
            if (r.message == msg::LButtonDown || r.message == msg::LButtonDblClk ||
                r.message == msg::RButtonDown || r.message == msg::RButtonDblClk)
                downs.push_back(r.message);
        EXPECT_EQ(downs, c.expected) << c.name;
        ASSERT_TRUE(DestroyWindow(window));
        // The next row begins with no delay and often at the same point. A full second, twice the
        // limit of 500 ms, keeps its first press from pairing with the last one of this row.
        backend.Virtual().Advance(1000);
    }
}

// ---- keys and characters
// ----------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, KeysBecomeKeyAndCharacterMessages)
{
    // A character of 0 means that the key brings no text with it, as with the releases and the
    // control keys below.
    struct Stroke
    {
        std::uint32_t key;
        bool down;
        char16_t character = 0;
    };
    struct Expected
    {
        std::uint32_t message;
        std::uint64_t wParam;
        bool operator==(const Expected&) const = default;
    };
    struct Case
    {
        const char* name;
        std::vector<Stroke> strokes;
        std::vector<Expected> expected;
    };
    // Backspace, tab, return and escape give the characters 8, 9, 13 and 27 although the stroke
    // supplies none. Control turns a letter into its place in the alphabet, so c becomes 3, while
    // a digit held with Control gives no character. With Alt held the system forms of the messages
    // are used instead.
    const Case cases[] = {
        {"letter",
         {{kKeyA, true, u'a'}, {kKeyA, false}},
         {{msg::KeyDown, kKeyA}, {msg::Char, u'a'}, {msg::KeyUp, kKeyA}}},
        {"backspace", {{kKeyBack, true}}, {{msg::KeyDown, kKeyBack}, {msg::Char, 8}}},
        {"tab", {{kKeyTab, true}}, {{msg::KeyDown, kKeyTab}, {msg::Char, 9}}},
        {"return", {{kKeyReturn, true}}, {{msg::KeyDown, kKeyReturn}, {msg::Char, 13}}},
        {"escape", {{kKeyEscape, true}}, {{msg::KeyDown, kKeyEscape}, {msg::Char, 27}}},
        {"control with a letter",
         {{kKeyControl, true}, {0x43, true, u'c'}},
         {{msg::KeyDown, kKeyControl}, {msg::KeyDown, 0x43}, {msg::Char, 3}}},
        {"control with a digit types nothing",
         {{kKeyControl, true}, {0x31, true, u'1'}},
         {{msg::KeyDown, kKeyControl}, {msg::KeyDown, 0x31}}},
        {"alt with a letter",
         {{kKeyMenu, true}, {0x46, true, u'f'}},
         {{msg::SysKeyDown, kKeyMenu}, {msg::SysKeyDown, 0x46}, {msg::SysChar, u'f'}}},
        {"F10 is a system key",
         {{kKeyF10, true}, {kKeyF10, false}},
         {{msg::SysKeyDown, kKeyF10}, {msg::SysKeyUp, kKeyF10}}},
        {"arrow types nothing", {{kKeyLeft, true}}, {{msg::KeyDown, kKeyLeft}}},
    };
    WindowHandle window = Make("W", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    Pump();
    // Keys go to the window that has the focus. Without this the rows below would fail for a
    // reason that has nothing to do with keys.
    ASSERT_EQ(GetFocus(), window);
    for (const Case& c : cases) {
        Log().clear();
        for (const Stroke& s : c.strokes)
            InjectKey(s.key, s.down, 0, false, s.character);
        Pump();
        std::vector<Expected> got;
        // The test on the range relies on the key and character messages having numbers next to
        // each other, from KeyDown up to SysChar.
        for (const Received& r : Log())
            if (r.message >= msg::KeyDown && r.message <= msg::SysChar)
                got.push_back(Expected{r.message, r.wParam});
        EXPECT_EQ(got, c.expected) << c.name;
        // A Control or Alt key left down would change what the next row's keys mean. The pump that
        // follows delivers these extra releases now, so the next row's clearing of the log removes
        // them.
        for (const Stroke& s : c.strokes) // let go of everything
            InjectKey(s.key, false);
        Pump();
    }

    // Key flags: auto-repeat sets bit 30, a release bit 31, Alt bit 29.
    Log().clear();
    InjectKey(kKeyA, true);
    // The five strokes give five flag sets. The first press has none, and the repeated press finds
    // the key already down. Alt's own press counts as Alt held, and so does the release of A that
    // follows. When Alt itself is released it is no longer held, so its release lacks that flag.
    InjectKey(kKeyA, true);
    InjectKey(kKeyMenu, true);
    InjectKey(kKeyA, false);
    InjectKey(kKeyMenu, false);
    Pump();
    std::vector<std::int64_t> flags;
    // Char lies between KeyDown and SysKeyUp in number, so it has to be left out by name for just
    // the presses and releases to remain.
    for (const Received& r : Log())
        if (r.message != msg::Char && r.message != msg::SysChar && r.message >= msg::KeyDown &&
            r.message <= msg::SysKeyUp)
            flags.push_back(r.lParam & (kKeyFlagWasDown | kKeyFlagReleased | kKeyFlagAltDown));
    EXPECT_EQ(flags,
              (std::vector<std::int64_t>{0, kKeyFlagWasDown, kKeyFlagAltDown,
                                         std::int64_t(kKeyFlagWasDown | kKeyFlagReleased | kKeyFlagAltDown),
                                         std::int64_t(kKeyFlagWasDown | kKeyFlagReleased)}));
}

TEST_F(WindowSystemTest, InputMethodCompositionEndsInCharacters)
{
    WindowHandle window = Make("W", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    Pump();
    Log().clear();
    InjectComposition(u"ni", 2, false);
    // The composition text can be read as soon as it is injected, before the queued messages are
    // pumped.
    EXPECT_EQ(GetCompositionString(window, kCompositionString), u"ni");
    // The last argument ends the composition. The uncommitted text and the final one each cause a
    // composition message, hence 010F twice, and the final character then arrives as an ordinary
    // character message.
    InjectComposition(u"\u4F60", 1, true);
    Pump();
    EXPECT_EQ(Messages({msg::ImeStartComposition, msg::ImeComposition, msg::ImeEndComposition, msg::Char}),
              (std::vector<std::string>{"W:010D", "W:010F", "W:010F", "W:010E", "W:0102"}));
    EXPECT_EQ(Log().back().wParam, 0x4F60u);
}

TEST_F(WindowSystemTest, PenSamplesCarryPressureAndTiltAndDriveTheMouse)
{
    Make("W", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    Pump();
    Log().clear();
    PointerInfo pen;
    // The id is the key under which the sample can be looked up again. The valid flags say that
    // pressure and tilt were really measured and are not just zero.
    pen.id = 7;
    pen.kind = PointerKind::Pen;
    pen.x = 20.5f;
    pen.y = 30.25f;
    pen.pressure = 512;
    pen.pressureValid = true;
    pen.tiltX = 30;
    pen.tiltValid = true;
    pen.inContact = true;
    InjectPointer(pen);
    PointerInfo info;
    ASSERT_TRUE(GetPointerInfo(7, info));
    EXPECT_EQ(info.pressure, 512u);
    // The sample lies at (20.5, 30.25), and the integer screen point drops the fractions.
    EXPECT_EQ(info.screen, (Point{20, 30}));
    // The same pen, no longer in contact, makes the second sample a release. Contact also drives
    // the left mouse button, so two samples cause two pointer messages and two mouse messages.
    pen.inContact = false;
    InjectPointer(pen);
    Pump();
    EXPECT_EQ(Messages({msg::PointerDown, msg::PointerUp, msg::LButtonDown, msg::LButtonUp}),
              (std::vector<std::string>{"W:0246", "W:0247", "W:0201", "W:0202"}));
    // The extra argument takes the pointer away altogether, after which its id can no longer be
    // looked up.
    InjectPointer(pen, true);
    EXPECT_FALSE(GetPointerInfo(7, info));
}

// ---- destruction
// ---------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, DestructionGoesToParentsFirstAndEndsWithTheChildren)
{
    WindowHandle parent = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    WindowHandle first = Make("C1", kStyleChild | kStyleVisible, Rect{0, 0, 50, 50}, parent);
    Make("G", kStyleChild | kStyleVisible, Rect{0, 0, 10, 10}, first);
    Make("C2", kStyleChild | kStyleVisible, Rect{50, 0, 100, 50}, parent);
    Make("O", kStylePopup | kStyleVisible, Rect{300, 0, 350, 50}, parent); // owned
    Pump();
    Log().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // The owned window goes first, completely. Then Destroy runs from the parent downwards, with
    // the later and therefore upper sibling C2 before C1. NcDestroy runs the other way within each
    // branch: G before C1, and the parent last of all.
    EXPECT_EQ(Messages({msg::Destroy, msg::NcDestroy}),
              (std::vector<std::string>{"O:0002", "O:0082", "P:0002", "C2:0002", "C1:0002", "G:0002",
                                        "C2:0082", "G:0082", "C1:0082", "P:0082"}));
    EXPECT_TRUE(GetTopLevelWindows().empty());
    // The handle is dead by now, so a second call answers false.
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowSystemTest, AWindowMayDestroyItsParentFromInsideItsProcedure)
{
    WindowHandle parent = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    WindowHandle child = Make("C", kStyleChild | kStyleVisible, Rect{0, 0, 50, 50}, parent);
    bool afterwards = false;
    // Starts as true, so that the false expected later can only come from the send to the window
    // that is gone.
    bool delivered = true;
    // The hook refers to locals of this test. That holds because it runs inside the pump below,
    // while those locals still exist. Destroying the parent takes the child with it, although the
    // child's own procedure is still running.
    Behaviours()[child].hook = [&](WindowHandle self, std::uint32_t m, std::uint64_t, std::int64_t,
                                   std::intptr_t&) {
        if (m != msg::LButtonDown)
            return false;
        EXPECT_TRUE(DestroyWindow(parent));
        // Still inside the destroyed window's procedure: every question answers "no window".
        afterwards = GetWindowText(self).empty() && !IsWindow(self) && GetParentWindow(self) == kNoWindow;
        SendWindowMessage(self, msg::User, 0, 0, &delivered);
        EXPECT_FALSE(PostWindowMessage(self, msg::User));
        return true;
    };
    // A window that destroys itself while it is being destroyed.
    Behaviours()[parent].hook = [](WindowHandle self, std::uint32_t m, std::uint64_t, std::int64_t,
                                   std::intptr_t&) {
        if (m == msg::Destroy) {
            EXPECT_TRUE(DestroyWindow(self)); // already under way: nothing more happens
        }
        return false;
    };
    Pump();
    InjectMouseButton(MouseButton::Left, true, Point{10, 10});
    // The press was injected first, so its handler destroys the window while this message still
    // waits in the queue. Posting succeeds because the window exists at this moment.
    EXPECT_TRUE(PostWindowMessage(child, msg::User + 1)); // queued before the window goes
    Log().clear();
    Pump();
    EXPECT_TRUE(afterwards);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(Messages({msg::User + 1}).empty()); // dropped with its window
    // One for the parent and one for the child: neither the nested call in the parent's hook nor
    // the destruction from inside a procedure ends a window twice.
    EXPECT_EQ(Messages({msg::NcDestroy}).size(), 2u);

    // A later window in the same slot is never reached through the old handle.
    WindowHandle later = Make("L", kStylePopup, Rect{0, 0, 10, 10});
    WindowHandle again = Make("M", kStylePopup, Rect{0, 0, 10, 10});
    EXPECT_NE(later, parent);
    EXPECT_NE(again, child);
    EXPECT_FALSE(IsWindow(parent));
    SendWindowMessage(child, msg::User, 0, 0, &delivered);
    EXPECT_FALSE(delivered);
    // A message built by hand stands for one that was already taken from the queue when its window
    // went. Dispatching it must report that there was nobody to receive it.
    LoopMessage stale;
    stale.kind = msg::User;
    stale.target = parent;
    EXPECT_FALSE(DispatchMessage(stale));
}

// ---- threads
// ----------------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, OtherThreadsPostAndSendSafely)
{
    WindowHandle window = Make("W", kStylePopup, Rect{0, 0, 10, 10});
    // Answers the one message with twice its parameter, so that the value the other thread gets
    // back proves that the procedure ran: 21 has to come back as 42.
    Behaviours()[window].hook = [](WindowHandle, std::uint32_t m, std::uint64_t w, std::int64_t,
                                   std::intptr_t& answer) {
        if (m != msg::User + 1)
            return false;
        answer = std::intptr_t(w * 2);
        return true;
    };
    std::atomic<bool> done{false};
    // Plain variables are enough for these two, because they are written by the worker and read
    // here after the join. The flag that both threads use while running is atomic.
    std::intptr_t sent = 0;
    bool stalePost = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(PostWindowMessage(window, msg::User, std::uint64_t(i)));
        // This call blocks the worker until the window's own thread has run the procedure. The
        // main thread therefore has to keep serving its loop and must not join first, or both
        // would wait for each other.
        sent = SendWindowMessage(window, msg::User + 1, 21);
        stalePost = PostWindowMessage(window + 1, msg::User);
        // The flag is set before the wake-up. In the other order the main thread could wake, find
        // the flag still false and go back to waiting with nobody left to wake it.
        done = true;
        loop.WakeUp();
    });
    LoopMessage message;
    while (!done) {
        if (loop.Peek(message, true))
            DispatchMessage(message);
        else
            loop.Wait();
    }
    // After the join the worker can post nothing more, so this last pump empties whatever is still
    // queued before the log is counted.
    worker.join();
    Pump();
    EXPECT_EQ(sent, 42);
    EXPECT_FALSE(stalePost);
    std::vector<std::uint64_t> order;
    for (const Received& r : Log())
        if (r.message == msg::User)
            order.push_back(r.wParam);
    // The parameters count upwards from 0 to 99. All hundred arriving in ascending order means
    // that posts from one thread are neither lost nor reordered.
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    // A window that goes while another thread waits for its answer: the wait ends with nothing.
    WindowHandle going = Make("G", kStylePopup, Rect{0, 0, 10, 10});
    // Both results start with values other than the expected ones, so an untouched variable cannot
    // pass for an answer.
    bool delivered = true;
    std::intptr_t answer = -1;
    std::atomic<bool> sending{false};
    std::thread sender([&] {
        sending = true;
        answer = SendWindowMessage(going, msg::User + 1, 1, 0, &delivered);
    });
    while (!sending)
        std::this_thread::yield();
    // The flag goes up just before the call, so the short sleep gives the sender time to get into
    // its wait. This thread does not serve its loop meanwhile, which leaves the call unanswered
    // until the window is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(DestroyWindow(going));
    sender.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(delivered);
    Pump(); // the call that nobody answered is dropped
}

// ---- screenshots
// ----------------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, ScreenshotsComposeTheTopLevelWindowsWithTheirOpacity)
{
    WindowHandle below = Make("A", kStylePopup | kStyleVisible, Rect{0, 0, 100, 100});
    WindowHandle above = Make("B", kStylePopup | kStyleVisible, Rect{50, 50, 150, 150});
    Behaviours()[below].fill = kRed;
    Behaviours()[above].fill = kBlue;
    // kRedrawUpdateNow paints within the call, so no pump is needed before the screenshot.
    ASSERT_TRUE(RedrawWindow(below, nullptr, kRedrawInvalidate | kRedrawUpdateNow));
    ASSERT_TRUE(RedrawWindow(above, nullptr, kRedrawInvalidate | kRedrawUpdateNow));
    ASSERT_TRUE(SetWindowOpacity(above, 0.5f));
    PixelSurface shot = backend.Screenshot(0xFF000000u);
    EXPECT_EQ(shot.Pixel(10, 10), kRed);
    // Half of 0xFF is 127.5, which comes out as 0x7F for blue. Over the red window the rest of the
    // weight goes to red as 0x80, so the point (75, 75), which lies in both windows, shows 0x80
    // red and 0x7F blue.
    EXPECT_EQ(shot.Pixel(120, 120), 0xFF00007Fu); // half blue over black
    EXPECT_EQ(shot.Pixel(75, 75), 0xFF80007Fu);   // half blue over red
    EXPECT_EQ(shot.Pixel(300, 300), 0xFF000000u);

    TestFolder folder;
    std::string path = folder / "shot.png";
    ASSERT_TRUE(SavePixelSurfacePng(shot, path));
    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // The letters PNG are bytes 1 to 3 of the signature that starts every PNG file; byte 0 is
    // skipped.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // A folder that does not exist: a failure, and nothing left behind.
    EXPECT_FALSE(SavePixelSurfacePng(shot, folder / "missing/shot.png"));
    EXPECT_EQ(folder.Listing(), "shot.png ");
}

// ---- the non-client painter
// ------------------------------------------------------------------------------------------

namespace {

// The painter callbacks are free functions and have nothing of their own to keep data in, so they
// share this record with the test. The test sets the close button's place before use and reads the
// paints afterwards.
struct PainterRecord
{
    std::vector<std::pair<WindowHandle, bool>> paints; // window, active
    Rect closeButton;                                  // window coordinates
} g_painter;

// Notes the call before it tries to draw, so an attempt without a context is recorded too. The
// fill covers the whole window from its own top left corner, yet the client part must still show
// its own colour when the redraw is over.
bool FillNonClientBlue(WindowHandle window, bool active)
{
    g_painter.paints.push_back({window, active});
    PaintContext context;
    if (!GetDrawingContext(window, context, false))
        return false;
    FillRect(context, Rect::FromSize(0, 0, GetWindowRect(window).Width(), GetWindowRect(window).Height()),
             kBlue);
    ReleaseContext(context);
    return true;
}

// The point comes in screen coordinates and the button is kept in window coordinates, so the
// window's corner is subtracted first. An answer of 0 claims nothing, and the built-in hit test
// then decides, as the caption check in the test expects.
std::int32_t HitCloseButton(WindowHandle window, Point screen)
{
    const Rect whole = GetWindowRect(window);
    return g_painter.closeButton.Contains(Point{screen.x - whole.left, screen.y - whole.top}) ? kHitClose : 0;
}

} // namespace

TEST_F(WindowSystemTest, CaptionedChildrenTakeTheRegisteredFramePainterOrAPlainFrame)
{
    const std::uint32_t captioned =
        kStyleChild | kStyleVisible | kStyleCaption | kStyleSysMenu | kStyleThickFrame;
    WindowHandle top = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 300, 200});
    Behaviours()[top].fill = kGreen;
    WindowHandle child = Make("C", captioned, Rect{20, 20, 220, 160}, top);
    Behaviours()[child].fill = kRed;
    WindowHandle other = Make("O", kStylePopup | kStyleVisible, Rect{400, 0, 500, 100});
    const Insets insets = GetNonClientInsets(child);
    // The top inset holds the border and the caption, while the bottom one holds the border alone.
    // The caption band thus runs from insets.bottom to insets.top, and the sample points and the
    // close button below are placed by that.
    ASSERT_GT(insets.top, insets.bottom);
    // Repaints the whole tree and then the child with its frame once more, so the child is the
    // last window painted. A failed ASSERT inside a lambda leaves just the lambda, and the test
    // goes on after it.
    auto redraw = [&] {
        ASSERT_TRUE(RedrawWindow(top, nullptr,
                                 kRedrawInvalidate | kRedrawAllChildren | kRedrawFrame | kRedrawUpdateNow));
        ASSERT_TRUE(RedrawWindow(child, nullptr, kRedrawInvalidate | kRedrawFrame | kRedrawUpdateNow));
    };

    // Nothing registered: a plain frame covers the whole non-client part, its caption band set
    // off from the border and showing whether the window is active.
    ASSERT_FALSE(GetNonClientPainter().paint);
    // Indexed by the flag of the loop below: element 1 holds the active caption's colour and
    // element 0 the inactive one's.
    std::uint32_t bands[2] = {};
    for (bool active : {true, false}) {
        (void)SetActiveWindow(active ? top : other);
        ASSERT_EQ(GetActiveWindow(), active ? top : other);
        redraw();
        PixelSurface shot = backend.Screenshot(0xFF000000u);
        // Counts wrong pixels over the child's 200 by 140 area, so a broken frame gives one
        // failure instead of thousands. A client pixel must be the child's red. A frame pixel must
        // be neither the backdrop nor the parent's green nor the child's red, as each of these
        // would mean that the frame had left it out.
        std::int32_t unpainted = 0;
        for (std::int32_t y = 20; y < 160; ++y)
            for (std::int32_t x = 20; x < 220; ++x) {
                const bool client = x >= 20 + insets.left && x < 220 - insets.right && y >= 20 + insets.top &&
                                    y < 160 - insets.bottom;
                const std::uint32_t pixel = shot.Pixel(x, y);
                unpainted +=
                    client ? pixel != kRed : (pixel == 0xFF000000u || pixel == kGreen || pixel == kRed);
            }
        EXPECT_EQ(unpainted, 0) << (active ? "active" : "inactive");
        // The sample lies 2 pixels below the top border, inside the caption band. The pixel it is
        // compared with lies 2 pixels in from the left edge at mid-height, in the border.
        bands[active] = shot.Pixel(20 + insets.left + 5, 20 + insets.bottom + 2);
        EXPECT_NE(bands[active], shot.Pixel(20 + 2, 20 + 80)) << "the band stands out from the border";
    }
    EXPECT_NE(bands[0], bands[1]) << "active and inactive captions look alike";

    // A registered painter paints the frame instead, told whether the caption is active, and its
    // hit test finds the close button, whose press closes the window.
    NonClientPainter painter;
    painter.paint = &FillNonClientBlue;
    painter.hitTest = &HitCloseButton;
    SetNonClientPainter(painter);
    // Resetting replaces the whole record, the button's rectangle included, so it has to come
    // before the rectangle is set. The child is 200 wide, and the button takes the last 16 pixels
    // of the caption before the right border.
    g_painter = PainterRecord{};
    g_painter.closeButton = Rect{200 - insets.right - 16, insets.bottom, 200 - insets.right, insets.top};
    (void)SetActiveWindow(top);
    redraw();
    PixelSurface shot = backend.Screenshot(0xFF000000u);
    EXPECT_EQ(shot.Pixel(20 + 2, 20 + 80), kBlue);
    EXPECT_EQ(shot.Pixel(20 + insets.left + 5, 20 + insets.bottom + 2), kBlue);
    EXPECT_EQ(shot.Pixel(120, 100), kRed);
    ASSERT_FALSE(g_painter.paints.empty());
    // The last entry belongs to the child because the redraw ends with it. It counts as active
    // although it is a child, since its top-level window is the active one.
    EXPECT_EQ(g_painter.paints.back(), std::make_pair(child, true));
    // The child's corner is at (20, 20) on the screen, and 4 more pixels lead into the button from
    // its top left corner.
    const Point onClose{20 + g_painter.closeButton.left + 4, 20 + g_painter.closeButton.top + 4};
    EXPECT_EQ(SendWindowMessage(child, msg::NcHitTest, 0, PackPoint(onClose.x, onClose.y)), kHitClose);
    EXPECT_EQ(SendWindowMessage(child, msg::NcHitTest, 0, PackPoint(60, 25)), kHitCaption);
    InjectMouseButton(MouseButton::Left, true, onClose);
    InjectMouseButton(MouseButton::Left, false, onClose);
    Pump();
    EXPECT_FALSE(IsWindow(child)) << "the close button closes the window";
    // The registration outlasts this test's windows. Left in place, it would break the check above
    // that no painter is registered when the test starts.
    SetNonClientPainter(NonClientPainter{});
}

// ---- cursors and display
// ------------------------------------------------------------------------------------

TEST_F(WindowSystemTest, ThePointerTakesTheCursorOfTheWindowItIsOver)
{
    WindowClass beam;
    beam.name = "Beam";
    beam.procedure = &RecordingProcedure;
    beam.cursor = GetSystemCursor(SystemCursor::IBeam);
    // The class may already be registered, for instance when the test is repeated in one process,
    // so it is looked up first.
    if (!FindWindowClass(beam.name)) {
        ASSERT_TRUE(RegisterWindowClass(beam));
    }
    WindowHandle top = Make("P", kStylePopup | kStyleVisible, Rect{0, 0, 200, 200});
    Make("T", kStyleChild | kStyleVisible, Rect{10, 10, 110, 110}, top, 0, "Beam");
    Make("F", kStyleChild | kStyleVisible | kStyleThickFrame, Rect{120, 10, 190, 190}, top);
    struct Case
    {
        Point at;
        SystemCursor expected;
    };
    // The framed child covers 120..190 by 10..190. (121, 100) is one pixel inside its left edge
    // and (150, 11) one inside its top edge. (189, 189) is its very last pixel, because the right
    // and bottom edges are exclusive, and so lies in the corner.
    const Case cases[] = {
        {{50, 50}, SystemCursor::IBeam},      {{5, 5}, SystemCursor::Arrow},
        {{121, 100}, SystemCursor::SizeWE},   {{150, 11}, SystemCursor::SizeNS},
        {{189, 189}, SystemCursor::SizeNWSE},
    };
    for (const Case& c : cases) {
        // The cursor is chosen while the move is injected; the checks read it without pumping
        // first.
        InjectMouseMove(c.at);
        ASSERT_TRUE(backend.Cursor());
        EXPECT_EQ(backend.Cursor()->system, c.expected) << c.at.x << "," << c.at.y;
    }
    // Colour cursors: pixels and sizes must agree; the hot spot stays inside.
    EXPECT_EQ(CreateColorCursor(std::vector<std::uint32_t>(15), 4, 4, Point{0, 0}), nullptr);
    // A 4 by 4 cursor needs 16 pixels. The hot spot (9, -1) lies outside it and is brought to the
    // nearest pixel within 0..3, which is (3, 0).
    CursorHandle colour = CreateColorCursor(std::vector<std::uint32_t>(16, 0xFF0000FFu), 4, 4, Point{9, -1});
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->hotSpot, (Point{3, 0}));
    SetCursor(colour);
    EXPECT_EQ(backend.Cursor(), colour);
}

TEST_F(WindowSystemTest, DisplayMetricsFollowTheDesktopScaleAndMonitors)
{
    EXPECT_EQ(GetScreenBitsPerPixel(), 32);
    EXPECT_EQ(GetLogicalDpi(), 96);
    backend.SetScale(1.5f);
    // The logical resolution is the base of 96 times the desktop scale: 96 * 1.5 = 144.
    EXPECT_EQ(GetLogicalDpi(), 144);
    EXPECT_EQ(GetScrollBarThickness(), 26);
    backend.SetMonitors({MonitorInfo{Rect{0, 0, 800, 600}, Rect{0, 0, 800, 560}, 1.0f, true},
                         MonitorInfo{Rect{800, 0, 2720, 1080}, Rect{800, 0, 2720, 1080}, 1.5f, false}});
    // The rectangle spans 700..1000, so 100 of its columns lie on the first monitor and 200 on the
    // second. The next rectangle touches neither monitor; the first is 400 away from it and the
    // second 1200.
    EXPECT_EQ(GetMonitorForRect(Rect{700, 100, 1000, 200}).bounds.left, 800); // most of it
    EXPECT_EQ(GetMonitorForRect(Rect{-500, 100, -400, 200}).bounds.left, 0);  // the nearest
    // A maximised window fills its monitor's work area.
    WindowHandle window = Make("W", kStylePopup | kStyleVisible, Rect{100, 100, 300, 300});
    ShowWindow(window, ShowCommand::Maximize);
    // The work area ends at 560 although the monitor reaches 600. The earlier place is remembered,
    // and restoring brings it back exactly.
    EXPECT_EQ(GetWindowRect(window), (Rect{0, 0, 800, 560}));
    ShowWindow(window, ShowCommand::Restore);
    EXPECT_EQ(GetWindowRect(window), (Rect{100, 100, 300, 300}));
}

TEST_F(WindowSystemTest, ScrollingChildrenAlongRepaintsThemWhereTheyLand)
{
    WindowHandle top = Make("P", kStylePopup | kStyleVisible | kStyleClipChildren, Rect{0, 0, 200, 200});
    WindowHandle child = Make("C", kStyleChild | kStyleVisible, Rect{50, 50, 100, 100}, top);
    Behaviours()[child].fill = kRed;
    Pump();
    (void)ScrollWindowPixels(top, 0, -20, nullptr, nullptr, kScrollInvalidate | kScrollChildren);
    Pump();
    // kScrollChildren moves the child window itself, not just its pixels, so its top goes from 50
    // to 30.
    EXPECT_EQ(GetWindowRect(child), (Rect{50, 30, 100, 80}));
    // Row 35 lies in the child's new place but above its old top of 50, so red here shows that the
    // child appears where it landed.
    EXPECT_EQ(PixelAt(top, Point{60, 35}), kRed);
}
