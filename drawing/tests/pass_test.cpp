// Handing out begun drawings: the pass defaults, owned drawings deleted when they end or cannot
// begin, drawings into pictures that never share their pixels, and window requests declined while
// no screen back end is registered.

#include "TestDrawing.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/picture/GSPictureDrawing.h"

#include <gtest/gtest.h>

using namespace drawing_test;

namespace {

bool g_failBegin = false;
bool g_deleted = false;
TestDrawing* g_made = nullptr;

GSDrawing* MakePictureDrawing(PIC* picture, PIC*, GSICCProfile*)
{
    auto* drawing = new TestDrawing(picture->GetWidth(), picture->GetHeight());
    drawing->failBegin = g_failBegin;
    drawing->deleted = &g_deleted;
    g_made = drawing;
    return drawing;
}

std::vector<std::string> BusyLog;
void SetBusy(GSDrawing*, bool busy)
{
    BusyLog.push_back(busy ? "busy" : "idle");
}
bool EndShared(GSDrawing* drawing)
{
    BusyLog.push_back("endShared");
    return drawing->TestFlags(kDrawingOwned) == false;
}

class DrawingPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_failBegin = false;
        g_deleted = false;
        g_made = nullptr;
        BusyLog.clear();
    }
    void TearDown() override
    {
        SetOSPictureDrawingFactory(CreatePictureBackEndDrawing);
        SetScreenDrawingHooks({});
    }
};

// Changes every value a fresh pass sets.
void Disturb(TestDrawing& drawing)
{
    drawing.SetQuality(3);
    drawing.SetDrawMode(3);
    drawing.SetROPMode(12);
    drawing.SetFillRule(1);
    drawing.SetTextBaseline(1);
    GSFloatRect small{1, 1, 2, 2};
    drawing.SetClipRect(nullptr, &small);
}

void ExpectPassDefaults(TestDrawing& drawing)
{
    EXPECT_EQ(drawing.GetQuality(), -2);
    EXPECT_EQ(drawing.GetDrawMode(), 1);
    EXPECT_EQ(drawing.GetROPMode(), 1);
    EXPECT_EQ(drawing.GetFillRule(), 0);
    EXPECT_EQ(drawing.GetTextBaseline(), 0);
    GSIntRect clip;
    drawing.GetEffectiveClipRect(&clip);
    EXPECT_EQ(clip, (GSIntRect{0, 0, drawing.target.GetWidth(), drawing.target.GetHeight()}));
}

} // namespace

TEST_F(DrawingPass, StartSetsFlagsAndDefaultsAndDeletesOwnedDrawingsThatCannotBegin)
{
    TestDrawing drawing(20, 10);
    drawing.SetFlags(kDrawingDisplay);
    Disturb(drawing);
    ASSERT_EQ(StartDrawingPass(&drawing, false, false), &drawing);
    EXPECT_FALSE(drawing.TestFlags(kDrawingDisplay | kDrawingWindow | kDrawingOwned));
    EXPECT_TRUE(drawing.TestFlags(kDrawingBegun));
    EXPECT_EQ(drawing.calls.front().name, "Begin");
    ExpectPassDefaults(drawing);

    // Not owned: a failed begin leaves the drawing to its creator.
    drawing.failBegin = true;
    drawing.deleted = &g_deleted;
    EXPECT_EQ(StartDrawingPass(&drawing, false, false), nullptr);
    EXPECT_FALSE(g_deleted);
    drawing.deleted = nullptr;

    auto* owned = new TestDrawing(4, 4);
    owned->failBegin = true;
    owned->deleted = &g_deleted;
    EXPECT_EQ(StartDrawingPass(owned, false, true), nullptr);
    EXPECT_TRUE(g_deleted);
    EXPECT_EQ(StartDrawingPass(nullptr, false, true), nullptr);
}

TEST_F(DrawingPass, BeginOnAndEndWindowDrawing)
{
    EXPECT_EQ(BeginDrawingOn(nullptr, false, false), nullptr);
    EndWindowDrawing(nullptr);

    // A drawing that is not owned survives its end and can be begun again.
    TestDrawing kept(8, 8);
    ASSERT_EQ(BeginDrawingOn(&kept, false, false), &kept);
    kept.ClearCalls();
    EndWindowDrawing(&kept);
    EXPECT_EQ(kept.calls.size(), 0u); // the clip and the end are common-drawing state only
    GSIntRect clip;
    kept.GetEffectiveClipRect(&clip);
    EXPECT_EQ(clip.width * clip.height, 0);
    ASSERT_EQ(BeginDrawingOn(&kept, false, false), &kept);
    ExpectPassDefaults(kept);

    auto* owned = new TestDrawing(8, 8);
    owned->deleted = &g_deleted;
    ASSERT_EQ(BeginDrawingOn(owned, false, true), owned);
    EXPECT_TRUE(owned->TestFlags(kDrawingOwned));
    EndWindowDrawing(owned);
    EXPECT_TRUE(g_deleted);
}

TEST_F(DrawingPass, WindowRequestsNeedTheScreenBackEnd)
{
    TestDrawing screen(8, 8);
    // Without a screen back end a window pass is refused before anything begins.
    EXPECT_EQ(BeginDrawingOn(&screen, true, false), nullptr);
    EXPECT_EQ(screen.Count("Begin"), 0);

    SetScreenDrawingHooks({SetBusy, EndShared});
    ASSERT_EQ(BeginDrawingOn(&screen, true, false), &screen);
    EXPECT_TRUE(screen.TestFlags(kDrawingWindow));
    EndWindowDrawing(&screen);
    EXPECT_EQ(BusyLog, (std::vector<std::string>{"busy", "endShared"}));

    // A pass that cannot begin takes the busy mark back.
    BusyLog.clear();
    screen.failBegin = true;
    EXPECT_EQ(BeginDrawingOn(&screen, true, false), nullptr);
    EXPECT_EQ(BusyLog, (std::vector<std::string>{"busy", "idle"}));

    // An owned window drawing that the back end does not take back is ended and deleted here.
    BusyLog.clear();
    auto* own = new TestDrawing(8, 8);
    own->deleted = &g_deleted;
    ASSERT_EQ(BeginDrawingOn(own, true, true), own);
    EndWindowDrawing(own);
    EXPECT_TRUE(g_deleted);
}

TEST_F(DrawingPass, PictureDrawings)
{
    PIC picture;
    ASSERT_EQ(picture.Create(kPicTypeGrey, {16, 12}, 0, 0), 0);
    ASSERT_EQ(picture.FillWithLevel(7), 0);

    // No picture back end: nothing is handed out.
    SetOSPictureDrawingFactory(nullptr);
    EXPECT_EQ(CreateOSPictureDrawing(&picture, nullptr, nullptr), nullptr);

    SetOSPictureDrawingFactory(MakePictureDrawing);
    GSDrawing* unbegun = CreateOSPictureDrawingUnbegun(&picture, nullptr, nullptr);
    ASSERT_NE(unbegun, nullptr);
    EXPECT_EQ(g_made->Count("Begin"), 0);
    EXPECT_FALSE(unbegun->TestFlags(kDrawingBegun | kDrawingOwned));
    GSIntRect bounds;
    GSDrawingMatrix device;
    unbegun->DoGetDeviceMatrix(&device, &bounds);
    EXPECT_TRUE(device.IsEqual(GSDrawingMatrix::Identity()));
    EXPECT_EQ(bounds, (GSIntRect{0, 0, 16, 12}));
    ASSERT_EQ(BeginDrawingOn(unbegun, false, true), unbegun);
    EndWindowDrawing(unbegun);
    EXPECT_TRUE(g_deleted);

    // Pixels shared with another picture are separated before drawing; ending deletes the drawing
    // and leaves both pictures.
    g_deleted = false;
    PIC sharer = picture;
    ASSERT_EQ(sharer.GetStore(), picture.GetStore());
    GSDrawing* drawing = CreateOSPictureDrawing(&picture, nullptr, nullptr);
    ASSERT_NE(drawing, nullptr);
    EXPECT_NE(sharer.GetStore(), picture.GetStore());
    EXPECT_TRUE(drawing->TestFlags(kDrawingOwned));
    EXPECT_TRUE(drawing->TestFlags(kDrawingBegun));
    ExpectPassDefaults(*g_made);
    EndWindowDrawing(drawing);
    EXPECT_TRUE(g_deleted);
    EXPECT_EQ(picture.GetRow(3)[5], 7);
    EXPECT_EQ(sharer.GetRow(3)[5], 7);

    // A drawing that cannot begin is deleted and not handed out.
    g_deleted = false;
    g_failBegin = true;
    EXPECT_EQ(CreateOSPictureDrawing(&picture, nullptr, nullptr), nullptr);
    EXPECT_TRUE(g_deleted);
}
