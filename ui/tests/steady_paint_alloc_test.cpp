// Steady painting allocates nothing: once a window has painted a few times, a scroll step and a
// full repaint (of a plain toolkit window and of a document view in the MDI frame, drawn directly
// and through the off-screen buffer) make no heap allocation. This file gives the test program
// the counting operator new.

#include "drawing/screen/GSScreenDrawing.h"
#include "picture/core/PIC.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/tests/CountingAllocator.h"
#include "ui/tests/PictureContent.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/view/GSView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::int32_t kPicture = 1024;
constexpr std::int32_t kWidth = 480;
constexpr std::int32_t kHeight = 320;
constexpr std::int32_t kStep = 40;

// A picture with something on every row, so that every painted pixel goes through the drawing.
const PIC& Picture()
{
    static const PIC picture = [] {
        PIC p(kPicTypeRGB, {kPicture, kPicture}, false);
        for (std::int32_t y = 0; y < kPicture; ++y) {
            std::uint8_t* row = p.GetWritableRow(y);
            for (std::int32_t x = 0; x < kPicture * 3; ++x)
                row[x] = std::uint8_t(x * 7 + y * 3);
        }
        return p;
    }();
    return picture;
}

class PictureWindow : public ToolkitTestWindow
{
public:
    PictureWindow() : ToolkitTestWindow(nullptr, platform::Rect{0, 0, kWidth, kHeight}) {}
    void OnPaint() override { (void)OnNativePaint(this, false, true); }
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        DrawPictureContent(drawing, Picture(), rect);
    }
};

class PictureView : public GSView
{
public:
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        DrawPictureContent(drawing, Picture(), rect);
    }
};

enum class Step { Scroll, Repaint };

struct Case
{
    const char* name;
    bool documentView;
    Step step;
    std::uint32_t paintOptions; // 1: through the off-screen buffer
};

class SteadyPaintTest : public WindowTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(InitScreenDrawing(), 0);
        screenDrawing = true;
        if (GetParam().documentView) {
            frame = new CMDIFrameWnd;
            ASSERT_TRUE(frame->CreateFrame(u"Main", platform::Rect{0, 0, kWidth + 200, kHeight + 200}));
            frame->ShowWindow(platform::ShowCommand::Show);
            app.m_pMainWnd = frame;
            auto* child = new CMDIChildWnd;
            ASSERT_TRUE(child->CreateChild(u"Picture", platform::Rect{0, 0, kWidth, kHeight}, *frame));
            auto* view = new PictureView;
            ASSERT_TRUE(view->CreateView(*child));
            view->SetChildFrame(child);
            target = view;
        } else {
            window = new PictureWindow;
            ASSERT_TRUE(window->created);
            target = window;
        }
        target->SetScrollBars(0);
        target->HandleNativeSize(false);
        target->SetSize({kPicture, kPicture});
        target->SetPaintOptions(GetParam().paintOptions);
        Pump();
    }
    void TearDown() override
    {
        delete window;
        if (frame) {
            app.m_pMainWnd = nullptr;
            if (frame->IsBound())
                (void)frame->DestroyWindow(); // the frame, its child and the view delete themselves
        }
        if (screenDrawing)
            ShutdownScreenDrawing();
        WindowTest::TearDown();
    }
    void DoStep()
    {
        if (GetParam().step == Step::Scroll)
            target->ScrollBy(0, kStep);
        else
            target->SetNeedsDisplayInRect(nullptr, true);
    }

    bool screenDrawing = false;
    PictureWindow* window = nullptr;
    CMDIFrameWnd* frame = nullptr;
    GSWindow* target = nullptr;
};

TEST_P(SteadyPaintTest, AllocatesNothingAfterWarmUp)
{
    if (!QM_COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "the thread sanitizer's own operator new cannot be counted";
    // Warm-up: buffers that grow once grow here.
    for (int i = 0; i < 3; ++i)
        DoStep();
    const std::int32_t scrolledBefore = target->GetScrollOffset().y;
    countingalloc::t_counted = 0;
    countingalloc::t_counting = true;
    for (int i = 0; i < 5; ++i)
        DoStep();
    countingalloc::t_counting = false;
    EXPECT_EQ(countingalloc::t_counted, 0);
    // The steps did their work (the scroll moved the view and stayed within the content).
    if (GetParam().step == Step::Scroll) {
        EXPECT_EQ(target->GetScrollOffset().y, scrolledBefore + 5 * kStep);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SteadyPaintTest,
                         ::testing::Values(Case{"WindowScroll", false, Step::Scroll, 0},
                                           Case{"WindowRepaint", false, Step::Repaint, 0},
                                           Case{"BufferedWindowScroll", false, Step::Scroll, 1},
                                           Case{"BufferedWindowRepaint", false, Step::Repaint, 1},
                                           Case{"DocumentViewScroll", true, Step::Scroll, 0},
                                           Case{"DocumentViewRepaint", true, Step::Repaint, 0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
