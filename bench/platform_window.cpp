// Window painting against pixman on the same pixels, one thread each: a 1920 × 1080 window shows a
// part of a 4096 × 4096 premultiplied BGRA picture.
//
//   FullRepaint: the whole window is invalidated and painted from the picture. Ours goes the whole
//     way of the window system (invalidation, the paint context's clip, the copy into the backing
//     store); pixman composites the same rectangle with the source operator.
//   ScrollStep: the view moves 16 rows down the picture: the window's pixels move up by 16 rows
//     and the uncovered strip is painted from the picture. Ours: ScrollWindowPixels and the
//     repaint of what it uncovered; pixman: pixman_blt of the kept rows and a composite of the
//     strip.
//
// Before timing, both sides paint the same view and their pixels are compared.

#include "bench/NoisePicture.h"
#include "platform/window/core/WindowSystem.h"
#include "platform/window/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

constexpr std::int32_t kPicture = 4096;
constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr std::int32_t kStep = 16;

std::vector<std::uint32_t>& Picture()
{
    static std::vector<std::uint32_t> pixels = MakeNoisePixels(kPicture, kPicture);
    return pixels;
}

// The view's top row in the picture, moved by the scroll benchmarks.
std::int32_t g_viewY = 0;

std::intptr_t ViewProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam)
{
    if (message != msg::Paint)
        return DefaultWindowProcedure(window, message, wParam, lParam);
    PaintContext context;
    if (BeginPaint(window, context)) {
        // Each rectangle to paint is copied from the picture at the view's position.
        Rect area = context.paintRect;
        BlitPixels(context, area, ConstPixelBuffer{Picture().data(), kPicture, kPicture, kPicture},
                   area.Offset(0, g_viewY));
        EndPaint(context);
    }
    return 0;
}

struct OurWindow
{
    HeadlessBackend backend{kWidth, kHeight};
    MessageLoop loop;
    WindowHandle window = kNoWindow;

    OurWindow()
    {
        if (!StartWindowSystem(loop, backend)) {
            std::fprintf(stderr, "platform_window: no window system\n");
            std::exit(1);
        }
        WindowClass windowClass;
        windowClass.name = "BenchView";
        windowClass.procedure = &ViewProcedure;
        if (!FindWindowClass(windowClass.name) && !RegisterWindowClass(windowClass))
            std::exit(1);
        CreateParams params;
        params.className = "BenchView";
        params.style = kStylePopup | kStyleVisible;
        params.frame = Rect{0, 0, kWidth, kHeight};
        window = CreateWindow(params);
        if (window == kNoWindow || !UpdateWindow(window))
            std::exit(1);
    }
    ~OurWindow() { StopWindowSystem(); }

    void Repaint()
    {
        (void)InvalidateRect(window, nullptr, false);
        (void)UpdateWindow(window);
    }
    void ScrollStep()
    {
        g_viewY += kStep;
        if (g_viewY + kHeight > kPicture) {
            g_viewY = 0;
            Repaint();
            return;
        }
        (void)ScrollWindowPixels(window, 0, -kStep, nullptr, nullptr, kScrollInvalidate);
        (void)UpdateWindow(window);
    }
    const std::uint32_t* Pixels() const { return GetBackingStore(window)->Row(0); }
};

struct PixmanWindow
{
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight);
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kPicture, kPicture, Picture().data(), kPicture * 4);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, pixels.data(), kWidth * 4);
    std::int32_t viewY = 0;

    ~PixmanWindow()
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
        viewY += kStep;
        if (viewY + kHeight > kPicture) {
            viewY = 0;
            Repaint();
            return;
        }
        pixman_blt(reinterpret_cast<std::uint32_t*>(pixels.data()),
                   reinterpret_cast<std::uint32_t*>(pixels.data()), kWidth, kWidth, 32, 32, 0, kStep, 0, 0,
                   kWidth, kHeight - kStep);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, viewY + kHeight - kStep, 0, 0, 0,
                                 kHeight - kStep, kWidth, kStep);
    }
};

// Both sides show the same view after the same steps.
void CheckAgreement()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    g_viewY = 0;
    OurWindow ours;
    PixmanWindow theirs;
    theirs.Repaint();
    for (int i = 0; i < 5; ++i) {
        ours.ScrollStep();
        theirs.ScrollStep();
    }
    if (std::memcmp(ours.Pixels(), theirs.pixels.data(), theirs.pixels.size() * 4) != 0) {
        std::fprintf(stderr, "platform_window: our window and pixman's differ\n");
        std::exit(1);
    }
}

void FullRepaint_Ours(benchmark::State& state)
{
    CheckAgreement();
    g_viewY = 0;
    OurWindow ours;
    for (auto _ : state) {
        ours.Repaint();
        benchmark::DoNotOptimize(ours.Pixels());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}

void FullRepaint_Pixman(benchmark::State& state)
{
    CheckAgreement();
    PixmanWindow theirs;
    for (auto _ : state) {
        theirs.Repaint();
        benchmark::DoNotOptimize(theirs.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}

void ScrollStep_Ours(benchmark::State& state)
{
    CheckAgreement();
    g_viewY = 0;
    OurWindow ours;
    for (auto _ : state) {
        ours.ScrollStep();
        benchmark::DoNotOptimize(ours.Pixels());
    }
}

void ScrollStep_Pixman(benchmark::State& state)
{
    CheckAgreement();
    PixmanWindow theirs;
    theirs.Repaint();
    for (auto _ : state) {
        theirs.ScrollStep();
        benchmark::DoNotOptimize(theirs.pixels.data());
    }
}

} // namespace

BENCHMARK(FullRepaint_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(FullRepaint_Pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollStep_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollStep_Pixman)->Unit(benchmark::kMillisecond);
