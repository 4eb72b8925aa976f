// Painting a toolkit window (and a document view of the MDI frame) against pixman on the same pixels, one
// thread each: a 1920 × 1080 toolkit window whose content is a 4096 × 4096 picture, drawn at the window's
// zoom and scroll.
//
//   FullRepaint: the whole window is invalidated and painted. Ours goes the whole toolkit road
//     (invalidation, the native paint, the update rectangle in content units, the screen drawing
//     and the picture drawn into the backing store); pixman composites the same view with the
//     source operator (scaled by the zoom through its transform).
//   ScrollStep: the view moves 40 pixels down: the window's pixels move up and only the uncovered
//     strip is painted. Ours: GSWindow::ScrollBy; pixman: pixman_blt of the kept rows and a
//     composite of the strip.
//
// Before timing, both sides show the same view after the same steps and their pixels are compared.
// The third variant of each paints through the window's off-screen buffer (the content drawn into
// the cached buffer, then copied to the screen). Steady painting should allocate nothing: the "allocs"
// counter is the number of operator new calls per iteration of our side.

#include "bench/NoisePicture.h"
#include "bench/PairTiming.h"
#include "drawing/core/GSDrawing.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "picture/core/PIC.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/framework/CWinApp.h"
#include "ui/framework/CWnd.h"
#include "ui/tests/CountingAllocator.h"
#include "ui/tests/PictureContent.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/view/GSView.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::int32_t kPicture = 4096;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kStep = 40;

std::vector<std::uint32_t>& Pixels()
{
    static std::vector<std::uint32_t> pixels = MakeNoisePixels(kPicture, kPicture);
    return pixels;
}

// The same pixels as an RGB picture.
PIC& Picture()
{
    static PIC picture = [] {
        PIC p(kPicTypeRGB, {kPicture, kPicture}, false);
        for (std::int32_t y = 0; y < kPicture; ++y) {
            std::uint8_t* row = p.GetWritableRow(y);
            const std::uint32_t* source = Pixels().data() + std::size_t(y) * kPicture;
            for (std::int32_t x = 0; x < kPicture; ++x) {
                row[3 * x] = std::uint8_t(source[x] >> 16);
                row[3 * x + 1] = std::uint8_t(source[x] >> 8);
                row[3 * x + 2] = std::uint8_t(source[x]);
            }
        }
        return p;
    }();
    return picture;
}

// One scroll step of 40 pixels down, back to the top at the end.
void ScrollWindowStep(GSWindow* window)
{
    const GSFrame frame = window->GetContentFrameRect();
    if (window->GetScrollOffset().y + frame.height + kStep > window->GetDeviceSize().height)
        window->ScrollBy(0, -window->GetScrollOffset().y);
    else
        window->ScrollBy(0, kStep);
}

// A toolkit window whose content is the picture.
class PictureWindow : public CWnd, public GSWindow
{
public:
    PictureWindow()
    {
        created = Create("", u"", platform::kStylePopup | platform::kStyleVisible,
                         platform::Rect{0, 0, kWidth, kHeight}, nullptr, 0);
        InitWithNativeWindow(this);
        SetScrollBars(0);
        HandleNativeSize(false);
        SetSize({kPicture, kPicture});
    }
    ~PictureWindow() override
    {
        SetNativeWindow(nullptr);
        if (GetSafeHwnd() != platform::kNoWindow)
            (void)CWnd::DestroyWindow(); // the window goes with the object
    }
    void OnPaint() override { (void)OnNativePaint(this, false, true); }
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        DrawPictureContent(drawing, Picture(), rect);
    }
    const std::uint32_t* BackingPixels() const { return platform::GetBackingStore(GetSafeHwnd())->Row(0); }

    bool created = false;
};

struct OurSide
{
    platform::HeadlessBackend backend{kWidth, kHeight};
    CWinApp app;
    PictureWindow* window = nullptr;

    OurSide(float zoom, std::uint32_t paintOptions)
    {
        if (!app.StartWindows(backend) || InitScreenDrawing() != 0) {
            std::fprintf(stderr, "ui_window_paint: no window system\n");
            std::exit(1);
        }
        window = new PictureWindow();
        if (!window->created)
            std::exit(1);
        window->SetZoom(zoom);
        window->SetPaintOptions(paintOptions);
        Repaint();
    }
    ~OurSide()
    {
        delete window;
        ShutdownScreenDrawing();
        app.StopWindows();
    }
    void Repaint() { window->SetNeedsDisplayInRect(nullptr, true); }
    void ScrollStep() { ScrollWindowStep(window); }
};

// A document view whose content is the picture.
class PictureView : public GSView
{
public:
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        DrawPictureContent(drawing, Picture(), rect);
    }
};

// The same picture in a 1920 × 1080 document view of a child frame in the MDI frame.
struct ViewSide
{
    platform::HeadlessBackend backend{kWidth + 200, kHeight + 200};
    CWinApp app;
    CMDIFrameWnd* frame = nullptr;
    PictureView* view = nullptr;

    ViewSide(float zoom, std::uint32_t paintOptions)
    {
        if (!app.StartWindows(backend) || InitScreenDrawing() != 0) {
            std::fprintf(stderr, "ui_document_view: no window system\n");
            std::exit(1);
        }
        frame = new CMDIFrameWnd;
        if (!frame->CreateFrame(u"Main", platform::Rect{0, 0, kWidth + 200, kHeight + 200}))
            std::exit(1);
        frame->ShowWindow(platform::ShowCommand::Show);
        app.m_pMainWnd = frame;
        auto* child = new CMDIChildWnd;
        if (!child->CreateChild(u"Picture", platform::Rect{0, 0, kWidth, kHeight}, *frame))
            std::exit(1);
        // The child grows by its frame and caption so that its view has the full size.
        const platform::Rect outer = child->GetWindowRect(), inner = child->GetClientRect();
        if (!child->MoveWindow(platform::Rect::FromSize(0, 0, kWidth + outer.Width() - inner.Width(),
                                                        kHeight + outer.Height() - inner.Height())))
            std::exit(1);
        view = new PictureView;
        if (!view->CreateView(*child))
            std::exit(1);
        view->SetChildFrame(child);
        view->SetScrollBars(0);
        view->HandleNativeSize(false);
        view->SetSize({kPicture, kPicture});
        view->SetZoom(zoom);
        view->SetPaintOptions(paintOptions);
        if (view->GetClientRect().Width() != kWidth || view->GetClientRect().Height() != kHeight) {
            std::fprintf(stderr, "ui_document_view: the view is %d x %d\n", view->GetClientRect().Width(),
                         view->GetClientRect().Height());
            std::exit(1);
        }
        Repaint();
    }
    ~ViewSide()
    {
        app.m_pMainWnd = nullptr;
        (void)frame->DestroyWindow(); // the frame, its child and the view delete themselves
        ShutdownScreenDrawing();
        app.StopWindows();
    }
    void Repaint() { view->SetNeedsDisplayInRect(nullptr, true); }
    void ScrollStep() { ScrollWindowStep(view); }
};

struct PixmanSide
{
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight);
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kPicture, kPicture, Pixels().data(), kPicture * 4);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    std::int32_t viewY = 0;
    std::int32_t deviceHeight;

    explicit PixmanSide(float zoom) : deviceHeight(std::int32_t(std::floor(kPicture * zoom + 0.49f)))
    {
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / zoom),
                                    pixman_double_to_fixed(1.0 / zoom));
        pixman_image_set_transform(source, &t);
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        Repaint();
    }
    ~PixmanSide()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
    void Repaint()
    {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, viewY, 0, 0, 0, 0, kWidth,
                                 kHeight);
    }
    void ScrollStep()
    {
        if (viewY + kHeight + kStep > deviceHeight) {
            viewY = 0;
            Repaint();
            return;
        }
        viewY += kStep;
        pixman_blt(pixels.data(), pixels.data(), kWidth, kWidth, 32, 32, 0, kStep, 0, 0, kWidth,
                   kHeight - kStep);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, viewY + kHeight - kStep, 0, 0, 0,
                                 kHeight - kStep, kWidth, kStep);
    }
};

// Both sides show the same view after the same steps (zoom 1; the scaled views differ only in
// how the two sample between pixels).
void CheckAgreement()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    OurSide ours(1.0f, 0);
    PixmanSide theirs(1.0f);
    for (int i = 0; i < 5; ++i) {
        ours.ScrollStep();
        theirs.ScrollStep();
    }
    const std::uint32_t* a = ours.window->BackingPixels();
    for (std::size_t i = 0; i < theirs.pixels.size(); ++i) {
        if ((a[i] & 0xFFFFFFu) != (theirs.pixels[i] & 0xFFFFFFu)) {
            std::fprintf(stderr, "ui_window_paint: our window and pixman's differ at %zu: %08x %08x\n", i,
                         a[i], theirs.pixels[i]);
            std::exit(1);
        }
    }
}

template <class Side = OurSide, class Step> void Run(benchmark::State& state, Step step)
{
    CheckAgreement();
    const float zoom = float(state.range(0)) / 100.0f;
    Side ours(zoom, std::uint32_t(state.range(1)));
    PixmanSide theirs(zoom);
    // One round first, so that buffers that grow once have grown.
    step(ours, theirs, true);
    step(ours, theirs, false);
    const std::int64_t before = countingalloc::g_total.load();
    bench::RunPair(
        state, "pixman", [&] { step(ours, theirs, true); }, [&] { step(ours, theirs, false); });
    const std::int64_t allocations = countingalloc::g_total.load() - before;
    // pixman's side allocates nothing per step either; what is counted is ours.
    state.counters["allocs"] =
        state.iterations() > 0 ? double(allocations) / double(state.iterations()) : 0.0;
}

// One side's step and the peer's, timed in turn.
template <class Side> void ScrollStepOf(benchmark::State& state)
{
    Run<Side>(state, [](Side& ours, PixmanSide& theirs, bool oursTurn) {
        if (oursTurn)
            ours.ScrollStep();
        else
            theirs.ScrollStep();
    });
}

template <class Side> void FullRepaintOf(benchmark::State& state)
{
    Run<Side>(state, [](Side& ours, PixmanSide& theirs, bool oursTurn) {
        if (oursTurn)
            ours.Repaint();
        else
            theirs.Repaint();
    });
}

void ScrollStep(benchmark::State& state)
{
    ScrollStepOf<OurSide>(state);
}
void FullRepaint(benchmark::State& state)
{
    FullRepaintOf<OurSide>(state);
}
void DocumentViewScrollStep(benchmark::State& state)
{
    ScrollStepOf<ViewSide>(state);
}
void DocumentViewFullRepaint(benchmark::State& state)
{
    FullRepaintOf<ViewSide>(state);
}

} // namespace

// Arguments: the zoom in percent and the window's paint options (1: through the off-screen buffer).
BENCHMARK(ScrollStep)
    ->Args({100, 0})
    ->Args({50, 0})
    ->Args({100, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FullRepaint)
    ->Args({100, 0})
    ->Args({50, 0})
    ->Args({100, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The same in a document view of the MDI frame (goals: 4 ms a scroll step, 12 ms a full repaint).
BENCHMARK(DocumentViewScrollStep)
    ->Args({100, 0})
    ->Args({50, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentViewFullRepaint)
    ->Args({100, 0})
    ->Args({50, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
