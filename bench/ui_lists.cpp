// A list of 100,000 rows of 20 pixels in a headless window of 400 x 600: the first paint (the
// layout of the whole list and the painting of the rows that show) and one scroll step of a row
// with the uncovered row painted. The goals are a first paint in under 50 ms and a scroll step in
// under 4 ms.

#include "platform/window/headless/HeadlessBackend.h"
#include "ui/framework/CWinApp.h"
#include "ui/list/GSMatrix.h"
#include "ui/native/Button.h"
#include "ui/window/GSBaseWindow.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Measures a long GSMatrix list in two ways, sharing one ListScene that holds the window system
// and the parent window. MakeList supplies a filled list with its layout still pending; the
// first-paint benchmark times layout and painting on a new list per iteration, while the scroll
// benchmark does both beforehand and times steps on one list. RowCell::Draw counts into gDrawn,
// which both benchmarks report and then set back to zero for the next run.
constexpr std::int32_t kRows = 100000;
std::int64_t gDrawn = 0; // rows drawn, reported per iteration

class RowCell : public GSCell
{
public:
    void Draw(GSDrawing* drawing, const GSIntRect& rect, void*) override
    {
        // Counting here shows how many rows a paint really reached; 600 / 20 = 30 full rows fit in
        // the window.
        ++gDrawn;
        const std::uint8_t level = IsHighlighted() ? 0xF0 : 0x80;
        drawing->SetFillColor(GSColor(GSColor::kRGB, level, level, 0x40, 0xFF, 0));
        drawing->FillIntRect(GSIntRect{rect.x + 4, rect.y + 4, rect.width / 2, rect.height - 8});
    }
};

class Parent : public CWnd, public GSBaseWindow
{
public:
    CWnd* GetNativeWindow() const override { return const_cast<Parent*>(this); }
};

struct ListScene
{
    ListScene()
    {
        // The steps depend on each other and stop at the first failure, leaving ready false.
        ready = app.StartWindows(backend) && RegisterButtonClass() &&
                parent.Create("", u"", platform::kStyleVisible | platform::kStyleOverlappedWindow,
                              platform::Rect{0, 0, 420, 640}, nullptr, 0);
    }
    // Runs before the members are destroyed, so the backend, the application and the parent still
    // exist while the windows stop.
    ~ListScene() { app.StopWindows(); }
    // A new list, filled and shown but not yet laid out or painted.
    std::unique_ptr<GSMatrix> MakeList()
    {
        auto list = std::make_unique<GSMatrix>(GSTSize<std::int32_t>{0, 20}, 0, 0);
        list->SetBorderKind(0);
        list->SetBackgroundColor(GSColor(GSColor::kRGB, 0xF8, 0xF8, 0xF8, 0xFF, 0));
        list->SetSelectionColors(GSColor(GSColor::kRGB, 0x30, 0x60, 0xC0, 0xFF, 0),
                                 GSColor(GSColor::kRGB, 0x30, 0x60, 0xC0, 0xFF, 0));
        list->BeginRedrawSuspension();
        for (std::int32_t i = 0; i < kRows; ++i)
            list->AddCell(new RowCell());
        list->EndRedrawSuspension(0);
        if (!list->CreateNativeWindow(&parent, platform::Rect{0, 0, 400, 600}, false, platform::kNoWindow))
            return nullptr;
        list->SetIntValue(3);
        list->SetLayoutDirty(1);
        return list;
    }

    platform::HeadlessBackend backend{1024, 768};
    CWinApp app;
    Parent parent;
    bool ready = false;
};

ListScene& Scene()
{
    // Built on the first call, before any timed loop, and kept until the program ends.
    static ListScene scene;
    return scene;
}

void BM_ListFirstPaint(benchmark::State& state)
{
    ListScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no window system");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<GSMatrix> list = scene.MakeList();
        state.ResumeTiming();
        (void)list->ApplyPendingLayout(GSIntRect{});
        list->InvalidateAll(false);
        benchmark::DoNotOptimize(platform::UpdateWindow(list->GetSafeHwnd()));
        state.PauseTiming();
        list->DestroyNativeWindow();
        // The list is freed while timing is paused; left to the end of the loop body, the
        // destruction would be timed.
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows drawn"] = benchmark::Counter(double(gDrawn), benchmark::Counter::kAvgIterations);
    gDrawn = 0;
}
BENCHMARK(BM_ListFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ListScrollStep(benchmark::State& state)
{
    ListScene& scene = Scene();
    if (!scene.ready) {
        state.SkipWithError("no window system");
        return;
    }
    std::unique_ptr<GSMatrix> list = scene.MakeList();
    (void)list->ApplyPendingLayout(GSIntRect{});
    (void)platform::UpdateWindow(list->GetSafeHwnd());
    // Drops the rows of the first paint, so the counter covers scrolling alone.
    gDrawn = 0;
    std::int32_t direction = 20;
    for (auto _ : state) {
        // Turns back past 20 x 99,900 = 1,998,000, short of the last offset, 2,000,000 - 600 =
        // 1,999,400, so no step is cut off at the end. Between the two limits the direction is
        // kept.
        if (list->GetScrollOffset().y > 20 * (kRows - 100))
            direction = -20;
        else if (list->GetScrollOffset().y <= 0)
            direction = 20;
        list->ScrollBy(0, direction);
        benchmark::DoNotOptimize(platform::UpdateWindow(list->GetSafeHwnd()));
    }
    state.counters["rows drawn"] = benchmark::Counter(double(gDrawn), benchmark::Counter::kAvgIterations);
    gDrawn = 0;
    list->DestroyNativeWindow();
}
BENCHMARK(BM_ListScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace
