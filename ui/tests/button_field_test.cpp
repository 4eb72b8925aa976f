// Button cells with pictures and titles, background cells and button fields: the picture each
// state shows, clicks and drags on a background, push and toggle fields with injected input, and
// titled buttons of every mode in the light and dark interface.

#include "drawing/tests/PaintTestDrawing.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "ui/cell/GSButtonCell.h"
#include "ui/cell/GSButtonField.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/tests/WindowTestSupport.h"

#include <memory>

using namespace platform;

namespace {

// A small RGB picture of one grey level: the level tells the pictures apart.
PIC Level(std::int32_t level)
{
    // EXPECT_* is used because ASSERT_* returns from the function without a value and so only
    // compiles where the return type is void. A failed Create is reported, and the picture is
    // still returned to the caller.
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeRGB, {6, 6}, 0, 0), 0);
    EXPECT_EQ(picture.FillWithLevel(level), 0);
    return picture;
}

// One sample is enough because Level fills the whole picture evenly. The -1 for an empty picture
// cannot be mistaken for a level, since samples run from 0 to 255.
std::int32_t LevelOf(const PIC& picture)
{
    return picture.IsEmpty() ? -1 : picture.GetPixelAddress({0, 0})[0];
}

TEST(ButtonCellPictures, EachStateShowsItsPicture)
{
    struct Case
    {
        const char* what;
        bool hasDisabled, hasOn, hasPressed, hasHover;
        bool highlighted, hover, mouseDown, inverted;
        std::int16_t enabled;
        std::int32_t level; // of the picture chosen (slot i has level 10 * (i + 1))
        std::int16_t drawnEnabled;
    };
    // Each row pins one step of the choice. A state without its own picture falls back: pressed
    // and highlighted gives 40 with a pressed picture, but 30, the on picture, without one. A
    // press that is not highlighted stays at 10 unless the cell is inverted, which gives 30. A
    // disabled cell with its own picture reports 1 as the drawn state; where the normal picture
    // stands in, it reports 0.
    const Case cases[] = {
        {"normal", true, true, true, true, false, false, false, false, 1, 10, 1},
        {"highlighted", false, true, false, false, true, false, false, false, 1, 30, 1},
        {"highlighted without on", false, false, false, false, true, false, false, false, 1, 10, 1},
        {"pressed", false, true, true, false, true, false, true, false, 1, 40, 1},
        {"pressed without picture", false, true, false, false, true, false, true, false, 1, 30, 1},
        {"pressed, not highlighted", false, true, false, false, false, false, true, false, 1, 10, 1},
        {"pressed, inverted", false, true, false, false, false, false, true, true, 1, 30, 1},
        {"hover", false, false, false, true, false, true, false, false, 1, 50, 1},
        {"hover without picture", false, false, false, false, false, true, false, false, 1, 10, 1},
        {"disabled with picture", true, false, false, false, false, false, false, false, 0, 20, 1},
        {"disabled without picture", false, false, false, false, false, false, false, false, 0, 10, 0},
    };
    for (const Case& c : cases) {
        // A new cell for each row keeps pictures and states of earlier rows out of the result. The
        // constructor fills the normal slot, so every row has a picture to fall back on.
        GSButtonCell cell(Level(10), GSString());
        if (c.hasDisabled)
            cell.SetImage(Level(20), GSButtonCell::kPictureDisabled);
        if (c.hasOn)
            cell.SetImage(Level(30), GSButtonCell::kPictureOn);
        if (c.hasPressed)
            cell.SetImage(Level(40), GSButtonCell::kPicturePressed);
        if (c.hasHover)
            cell.SetImage(Level(50), GSButtonCell::kPictureHover);
        cell.SetHighlighted(c.highlighted, 0);
        cell.SetHover(c.hover, 0);
        cell.SetMouseDown(c.mouseDown, 0);
        cell.SetPressedPictureInverted(c.inverted);
        // Neither expected value is -1, so a SelectImage that left the output unwritten would fail
        // the second check.
        std::int16_t drawn = -1;
        EXPECT_EQ(LevelOf(cell.SelectImage(c.enabled, &drawn)), c.level) << c.what;
        EXPECT_EQ(drawn, c.drawnEnabled) << c.what;
    }
    // Slots past the last mean the normal one; an empty picture empties the slot.
    GSButtonCell cell;
    cell.SetImage(Level(70), 9);
    EXPECT_EQ(LevelOf(cell.GetImage(0)), 70);
    EXPECT_EQ(LevelOf(cell.GetImage(7)), 70);
    cell.SetImage(PIC(), 0);
    EXPECT_TRUE(cell.GetImage(0).IsEmpty());
    // The slot was emptied just above. Without filling it again, the check after the reset would
    // pass even if ResetButton did nothing.
    cell.SetImage(Level(70), 0);
    cell.ResetButton();
    EXPECT_TRUE(cell.GetImage(0).IsEmpty()) << "a reset deletes the normal picture";
}

// Darkest sample of a rectangle of an RGB picture.
int Darkest(const PIC& picture, const GSIntRect& r)
{
    // 255 is the highest sample, so it is also the answer for a rectangle without pixels. Only the
    // first channel is compared, and coordinates are not clipped, so the rectangle must lie inside
    // the picture.
    int darkest = 255;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
        for (std::int32_t x = r.x; x < r.x + r.width; ++x)
            darkest = std::min<int>(darkest, picture.GetPixelAddress({x, y})[0]);
    return darkest;
}

TEST(ButtonCellPictures, SlotsHoldPictureIdsAndShowThem)
{
    // An image list entry of 8 x 8 in dark red, shown by a label cell in a 20 x 20 rectangle.
    auto* list = new GSImageList();
    // The test keeps its own reference to the list while the id and the cell work with it, and
    // gives it back with the Release at the end.
    list->Retain();
    PIC red;
    ASSERT_EQ(red.Create(kPicTypeRGB, {8, 8}, 0, 0), 0);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) {
            // Red gets 150 and the other channels 0. The search further down knows the picture's
            // pixels by that 150 in the first channel, which the white target, filled with 255,
            // does not have.
            std::uint8_t* p = red.GetWritablePixelAddress({x, y});
            p[0] = 150;
            p[1] = p[2] = 0;
        }
    ASSERT_EQ(list->AddPicture(red, nullptr), 0);
    GSBitmapID id(list, 0);

    GSButtonCell cell(id, GSString());
    EXPECT_TRUE(cell.HasImage(GSButtonCell::kPictureNormal));
    EXPECT_TRUE(cell.GetImageID(GSButtonCell::kPictureNormal) == id);
    id.Clear();
    EXPECT_TRUE(cell.GetImageID(0).IsSet()) << "the slot holds its own copy";
    cell.MakeLabel();

    PIC target = drawing_test::FilledPicture(kPicTypeRGB, 20, 20, 255);
    {
        // The inner scope ends the drawing and destroys it before the target's pixels are read
        // below.
        auto drawing = drawing_test::MakePictureDrawing(&target, nullptr);
        cell.Draw(drawing.get(), {0, 0, 20, 20}, nullptr);
        drawing->DoEnd();
    }
    // 99 lies outside the 20 x 20 target, so the first matching pixel replaces it. If nothing was
    // drawn, it stays and the checks on left and top fail too.
    std::int32_t inked = 0, left = 99, top = 99;
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            if (target.GetPixelAddress({x, y})[0] == 150) {
                ++inked;
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // All 8 * 8 = 64 pixels must arrive unscaled and uncut. Centred in 20 x 20, the picture starts
    // at (20 - 8) / 2 = 6 in both directions.
    EXPECT_EQ(inked, 64);
    EXPECT_EQ(left, 6);
    EXPECT_EQ(top, 6);

    // An id that is not set empties the slot; one made from a number is kept as it is.
    cell.SetImage(GSBitmapID(), GSButtonCell::kPictureNormal);
    EXPECT_FALSE(cell.HasImage(GSButtonCell::kPictureNormal));
    EXPECT_FALSE(cell.GetImageID(GSButtonCell::kPictureNormal).IsSet());
    // Slot 12 is past the last one, so the id lands in the normal slot, which the next check reads
    // as slot 0.
    cell.SetImage(GSBitmapID(-38298, 2), 12);
    EXPECT_EQ(cell.GetImageID(0).GetIndex(), -38298);
    EXPECT_TRUE(cell.GetImage(0).IsEmpty()) << "the program has no picture of that number";
    list->Release();
}

TEST(ButtonCellPictures, ACopyIsOfTheSameClassWithTheSettings)
{
    GSButtonCell cell(GSString::FromUtf8("Original"));
    cell.SetFrameKind(32);
    cell.SetFlagBit(GSCell::kFlagHoverTracking, true);
    // The original is highlighted on purpose: only then does an unhighlighted copy show that the
    // state was left behind.
    cell.SetHighlighted(1, 0);
    // The caller owns the cell that CopyCell returns, hence the unique_ptr. It comes back as the
    // base class, so the dynamic_cast below is what proves the class was kept.
    std::unique_ptr<GSCell> copy(cell.CopyCell());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(dynamic_cast<GSButtonCell*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetFrameKind(), 32);
    EXPECT_TRUE(copy->GetFlags() & GSCell::kFlagHoverTracking);
    EXPECT_FALSE(copy->IsHighlighted()) << "settings, not state";
    EXPECT_EQ(copy->GetWindow(), nullptr);
}

TEST(ButtonCellPictures, AToolBezelWithAnOnPictureShowsThePictureNotTheOnState)
{
    // Mode 2 with normal and on pictures and no hover picture: the bezel without its on bit, the
    // on picture while highlighted; with a hover picture no bezel at all.
    auto with = drawing_test::MakePaintDrawing(40, 30, true);
    auto plain = drawing_test::MakePaintDrawing(40, 30, true);
    GSButtonCell cell;
    // The first picture is the one for on and the second the one for off: highlighted, the cell
    // shows level 0, otherwise level 200.
    cell.MakeToggleButton(Level(0), Level(200));
    cell.SetHighlighted(1, 0);
    // The 6 x 6 picture is centred in the cell, at x = 5 + (30 - 6) / 2 = 17 and y = 5 + (20 - 6)
    // / 2 = 12, which is the rectangle examined below.
    cell.Draw(with.get(), GSIntRect{5, 5, 30, 20}, nullptr);
    // Pictures are painted into the recording drawing's grey target.
    EXPECT_EQ(Darkest(with->target, {17, 12, 6, 6}), 0) << "the on picture in the middle";
    GSButtonCell bare;
    bare.MakeToggleButton(Level(0), Level(200));
    bare.Draw(plain.get(), GSIntRect{5, 5, 30, 20}, nullptr);
    EXPECT_EQ(Darkest(plain->target, {17, 12, 6, 6}), 200) << "the off picture";
    // The bezel's edge looks the same highlighted or not: the on state is the picture's.
    EXPECT_EQ(Darkest(with->picture, {5, 5, 30, 2}), Darkest(plain->picture, {5, 5, 30, 2}));

    auto hovered = drawing_test::MakePaintDrawing(40, 30, true);
    GSButtonCell noBezel;
    noBezel.MakeToggleButton(Level(0), Level(200));
    // Filling the hover slot is enough to drop the bezel; the cell is not hovered here. The check
    // reads the recorded picture, where 255 means that nothing was drawn along the top edge.
    noBezel.SetImage(Level(100), GSButtonCell::kPictureHover);
    noBezel.Draw(hovered.get(), GSIntRect{5, 5, 30, 20}, nullptr);
    EXPECT_EQ(Darkest(hovered->picture, {5, 5, 30, 3}), 255) << "no bezel with a hover picture";
}

// Gives each test a 100 x 24 button field in a pop-up parent window and collects in actions the
// kinds its handler receives, in order of arrival.
class ButtonFieldTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // parent and the field without checking them again.
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
        field = std::make_unique<GSButtonField>(3);
        ASSERT_TRUE(field->CreateInParent(&parent, Rect::FromSize(20, 20, 100, 24)));
        field->SetActionHandler([this](std::int32_t kind, GSCellUserWindow*) {
            actions.push_back(kind);
            return 0;
        });
    }
    void TearDown() override
    {
        // The field must go first. Members are destroyed in reverse order, so actions would die
        // before the field, whose handler writes to it; the parent window also still exists at
        // this point.
        field.reset();
        WindowTest::TearDown();
    }

    TestBaseWindow parent;
    std::unique_ptr<GSButtonField> field;
    std::vector<std::int32_t> actions;
};

TEST_F(ButtonFieldTest, PushAndToggleFields)
{
    EXPECT_EQ(field->GetButtonCell().GetFrameKind(), 32);
    EXPECT_TRUE(field->GetButtonCell().GetFlags() & GSCell::kFlagHoverTracking);
    field->MakePushButton(PIC(), GSString::FromUtf8("Apply"));
    EXPECT_EQ(field->GetTitle().ByteView(), "Apply");
    // The point is the middle of the 100 x 24 field.
    Click(field->GetSafeHwnd(), {50, 12});
    // This must be an ASSERT, because back() on an empty vector is undefined. The handler may
    // receive other kinds as well, so the checks ask only that kind 0 comes last and exactly once.
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.back(), 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 0), 1);
    EXPECT_EQ(field->GetIntValue(), 0) << "a push button lets go";

    actions.clear();
    field->MakeToggleButton(Level(0), Level(200), GSString::FromUtf8("Lock"));
    // Each full click flips the value, 0 to 1 and back to 0, and each sends one action of kind 0,
    // which makes the two counted below.
    Click(field->GetSafeHwnd(), {50, 12});
    EXPECT_EQ(field->GetIntValue(), 1);
    Click(field->GetSafeHwnd(), {50, 12});
    EXPECT_EQ(field->GetIntValue(), 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 0), 2);
    // A toggle holds only on or off, so any value such as 4 reads back as 1.
    field->SetIntValue(4);
    EXPECT_EQ(field->GetIntValue(), 1);

    // Disabled: the window stays enabled, the cell refuses the click.
    actions.clear();
    field->SetState(1);
    EXPECT_TRUE(IsWindowEnabled(field->GetSafeHwnd()));
    Click(field->GetSafeHwnd(), {50, 12});
    EXPECT_TRUE(actions.empty());
}

TEST_F(ButtonFieldTest, TheFocusedFieldDrawsAFocusRing)
{
    field->MakePushButton(PIC(), GSString::FromUtf8("Ring"));
    // Each call paints the same field into a new drawing of its size, so two results differ only
    // by what changed in the field between the calls.
    auto draw = [&] {
        auto drawing = drawing_test::MakePaintDrawing(100, 24, true);
        field->Draw(drawing.get(), nullptr);
        return drawing;
    };
    (void)SetFocus(parent.GetSafeHwnd());
    auto unfocused = draw();
    (void)SetFocus(field->GetSafeHwnd());
    auto focused = draw();
    EXPECT_FALSE(drawing_test::SameRows(unfocused->picture, focused->picture));
    field->SetDrawsFocusRing(0);
    // The field still has the focus here, so matching the unfocused picture shows that the switch
    // alone removes the ring.
    EXPECT_TRUE(drawing_test::SameRows(unfocused->picture, draw()->picture)) << "no ring when switched off";
    field->SetDrawsFocusRing(1);
    field->SetState(1);
    EXPECT_FALSE(drawing_test::SameRows(focused->picture, draw()->picture)) << "a disabled cell has no ring";

    // Hover from where the pointer is now.
    GSButtonCell& cell = field->GetButtonCell();
    SetCursorPosition(ClientToScreen(field->GetSafeHwnd(), {10, 10}));
    cell.UpdateHoverFromCursor(0);
    EXPECT_TRUE(cell.IsHovered());
    // The field is 100 wide, so x = 300 lies well outside it, while the earlier point (10, 10) was
    // inside.
    SetCursorPosition(ClientToScreen(field->GetSafeHwnd(), {300, 10}));
    cell.UpdateHoverFromCursor(1);
    EXPECT_FALSE(cell.IsHovered());

    // The window's own frame style follows the cell.
    field->GetButtonCell().SetMode(GSButtonCell::kModePushVariant);
    field->SetOwnFrameStyle(1);
    EXPECT_EQ(field->GetDrawOption(), 17);
    EXPECT_EQ(field->GetBorderKind(), 0);
    field->GetButtonCell().SetMode(GSButtonCell::kModePush);
    // The style is applied again after the mode change because the draw option and border depend
    // on the mode at this call: 17 and 0 for the variant, 1 and 32 for the plain push mode.
    field->SetOwnFrameStyle(1);
    EXPECT_EQ(field->GetDrawOption(), 1);
    EXPECT_EQ(field->GetBorderKind(), 32);
    field->SetOwnFrameStyle(0);
    EXPECT_EQ(field->GetDrawOption(), 0);
}

// A client that records what reaches it and may destroy the cell.
struct BackgroundClient : GSBackgroundCell::Client
{
    void Dragged(GSBackgroundCell*, const GSEvent& event) override
    {
        ++drags;
        dragAt = event.screen;
    }
    void Clicked(GSBackgroundCell*, const GSEvent& press) override
    {
        // The count and the position are stored before onClick runs, because that callback may
        // delete the cell. Nothing after it may touch the cell.
        ++clicks;
        pressAt = press.screen;
        if (onClick)
            onClick();
    }
    int drags = 0, clicks = 0;
    Point dragAt, pressAt;
    std::function<void()> onClick;
};

TEST_F(ButtonFieldTest, ABackgroundCellReportsClicksAndDrags)
{
    auto host = std::make_unique<GSCellUserWindow>(4);
    ASSERT_TRUE(host->CreateInParent(&parent, Rect::FromSize(20, 60, 100, 40)));
    auto* cell = new GSBackgroundCell;
    BackgroundClient client;
    cell->SetClient(&client);
    cell->SetFlagBit(GSCell::kFlagDragSource, false);
    host->SetCell(cell, 0);
    // The handle is kept apart from host because the last click destroys host while the input is
    // still being handled.
    const WindowHandle h = host->GetSafeHwnd();

    Click(h, {30, 10});
    EXPECT_EQ(client.clicks, 1);
    EXPECT_EQ(client.drags, 0);
    EXPECT_EQ(client.pressAt, ClientToScreen(h, {30, 10}));

    // Pressing at (30, 10) and moving to (60, 20) before letting go must count as one drag. Pump
    // handles the injected input before the counters are read.
    InjectMouseButton(MouseButton::Left, true, ClientToScreen(h, {30, 10}));
    InjectMouseMove(ClientToScreen(h, {60, 20}));
    InjectMouseButton(MouseButton::Left, false, ClientToScreen(h, {60, 20}));
    Pump();
    EXPECT_EQ(client.drags, 1);
    EXPECT_EQ(client.clicks, 1) << "a drag is no click";

    // Without the pop-up part bit the cell takes no presses.
    cell->SetFlagBit(GSCell::kFlagHasPopupPart, false);
    Click(h, {30, 10});
    EXPECT_EQ(client.clicks, 1);

    // A client that destroys the cell and its host on a click.
    cell->SetFlagBit(GSCell::kFlagHasPopupPart, true);
    // The order matters: the cell is detached while host still exists, so host is not left
    // pointing at a deleted cell, and only then is the cell deleted and host destroyed. Everything
    // is captured by reference, so the test sees both pointers become null.
    client.onClick = [&] {
        host->SetCell(nullptr, 0);
        delete cell;
        cell = nullptr;
        host.reset();
    };
    // The cell and its window vanish in the middle of their own click handling. The client lives
    // on the test's stack, so its count can still be read afterwards.
    Click(h, {30, 10});
    EXPECT_EQ(client.clicks, 2);
    EXPECT_EQ(host, nullptr);
}

TEST(ButtonCellTitles, SheetsInTheLightAndDarkInterface)
{
    struct Item
    {
        std::int32_t mode;
        const char* title;
        bool highlighted, disabled, defaultButton;
        std::int32_t alignment, indicator;
    };
    // The order decides each item's place on the sheet, four to a row, so moving or inserting an
    // entry changes the pictures compared with the fixtures.
    const Item items[] = {
        {3, "Push", false, false, false, 2, 0},       {3, "Default", false, false, true, 2, 0},
        {3, "Pressed", true, false, false, 2, 0},     {3, "Disabled", false, true, false, 2, 0},
        {2, "Tool", false, false, false, 2, 0},       {2, "Tool on", true, false, false, 2, 0},
        {1, "Framed", true, false, false, 0, 0},      {5, "Menu", false, false, false, 0, 2},
        {0, "Plain left", false, false, false, 0, 0}, {0, "A long title cut", false, false, false, 2, 0},
        {5, "Corner", false, false, false, 1, 1},     {4, "Variant", false, false, false, 2, 0},
    };
    for (bool dark : {false, true}) {
        // The scope comes before the background colour is fetched and the cells are drawn, so that
        // both use the interface being tested.
        ui_test::DarkInterfaceScope scope(dark);
        // Cells of 70 x 24 stand at steps of 74 x 28, which leaves 4 pixels between them and
        // around the edge. Four columns and three rows give 300 x 88; a thirteenth item would need
        // another row here.
        const std::int32_t w = 4 + 4 * 74, h = 4 + 3 * 28;
        auto drawing = drawing_test::MakePaintDrawing(w, h, true);
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, w, h});
        for (std::size_t i = 0; i < std::size(items); ++i) {
            const Item& item = items[i];
            GSButtonCell cell(GSString::FromUtf8(item.title));
            cell.SetMode(item.mode);
            cell.SetHighlighted(item.highlighted, 0);
            cell.SetDefaultButton(item.defaultButton);
            cell.SetTitleAlignment(item.alignment);
            cell.SetIndicatorKind(item.indicator);
            if (item.disabled)
                cell.SetDisabledState(GSCell::kDisabled, 0);
            // Item 6, for example, falls in column 2 of row 1, so it is drawn at x = 4 + 2 * 74 =
            // 152 and y = 4 + 28 = 32.
            const std::int32_t column = std::int32_t(i % 4), row = std::int32_t(i / 4);
            cell.Draw(drawing.get(), GSIntRect{4 + column * 74, 4 + row * 28, 70, 24}, nullptr);
        }
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "button_titles_dark" : "button_titles_light",
                                        24, 0.5);
    }
}

} // namespace
