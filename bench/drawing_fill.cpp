// Path fills and strokes into a 2048 x 2048 coverage picture, beside cairo (cairo_fill and
// cairo_stroke into an A8 surface, same path, same fill rule) and pixman triangles where the shape
// is made of triangles: a star, a circle as a 1024-gon, 20,000 small triangles, a self-intersecting
// polygon of 10,000 vertices and a dashed stroke of a curve of 2,000 segments.
//
// Each quality is paired with cairo's like one: our 16 x 16 quality with cairo's default
// antialiasing (exact-area coverage), our 4 x 4 screen quality with CAIRO_ANTIALIAS_FAST (cairo's
// 4 x 4 sampling). Ours runs on the calling thread and split into bands on the worker pool; the
// single-thread runs pair with cairo on one thread, the banded ones with cairo drawing the same
// bands (a surface and a context for each band's rows) on 16 threads of its own. Each pair is timed
// in turn in one run, through the picture drawing into a grey picture and through a stand-in back
// end. The counter "coverage" is our painted area in pixels, "difference" its relative difference
// from the paired peer's in per cent, "peer_difference" the peer's from cairo's exact area (0 for
// cairo's default itself), "bands" the bands of a banded pair.

#include "bench/PairTiming.h"
#include "drawing/core/GSCommonDrawing.h"
#include "drawing/core/GSOversampling.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kSize = 2048;

// ==== the shapes ========================================================================================

struct Shape
{
    const char* name = "";
    std::vector<std::vector<GSTPoint<float>>> figures; // closed polygons, or polylines to stroke
    std::int32_t fillRule = 1;                         // 1 non-zero, 0 even-odd
    bool stroke = false;
    std::vector<GSTPoint<float>> triangles; // the same area as triangles, for pixman (empty: none)
};

std::vector<GSTPoint<float>> Star(std::vector<GSTPoint<float>>* triangles)
{
    std::vector<GSTPoint<float>> star;
    const double R = 1000.0;
    for (int k = 0; k < 5; ++k) {
        double a = std::numbers::pi / 2 + (k * 2 % 5) * 2 * std::numbers::pi / 5;
        star.push_back(
            {static_cast<float>(1024 + R * std::cos(a)), static_cast<float>(1024 - R * std::sin(a))});
    }
    // The filled star (non-zero) is the decagon of the outer points and the inner crossings: a fan
    // of ten triangles around the centre.
    const double r = R * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    std::vector<GSTPoint<float>> decagon;
    for (int k = 0; k < 10; ++k) {
        double a = std::numbers::pi / 2 + k * std::numbers::pi / 5;
        double radius = k % 2 == 0 ? R : r;
        decagon.push_back({static_cast<float>(1024 + radius * std::cos(a)),
                           static_cast<float>(1024 - radius * std::sin(a))});
    }
    for (int k = 0; k < 10; ++k) {
        triangles->push_back({1024, 1024});
        triangles->push_back(decagon[static_cast<std::size_t>(k)]);
        triangles->push_back(decagon[static_cast<std::size_t>((k + 1) % 10)]);
    }
    return star;
}

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> all;
        Shape star;
        star.name = "star";
        star.figures.push_back(Star(&star.triangles));
        all.push_back(star);

        Shape circle;
        circle.name = "circle";
        std::vector<GSTPoint<float>> polygon;
        for (int k = 0; k < 1024; ++k) {
            double a = k * 2 * std::numbers::pi / 1024;
            polygon.push_back({static_cast<float>(1024 + 1000 * std::cos(a)),
                               static_cast<float>(1024 + 1000 * std::sin(a))});
        }
        for (int k = 0; k < 1024; ++k) {
            circle.triangles.push_back({1024, 1024});
            circle.triangles.push_back(polygon[static_cast<std::size_t>(k)]);
            circle.triangles.push_back(polygon[static_cast<std::size_t>((k + 1) % 1024)]);
        }
        circle.figures.push_back(polygon);
        all.push_back(circle);

        Shape triangles;
        triangles.name = "triangles";
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> where(16.0f, kSize - 40.0f);
        std::uniform_real_distribution<float> offset(0.0f, 24.0f);
        for (int k = 0; k < 20000; ++k) {
            float x = where(random), y = where(random);
            std::vector<GSTPoint<float>> t = {{x + offset(random), y + offset(random)},
                                              {x + offset(random), y + offset(random)},
                                              {x + offset(random), y + offset(random)}};
            // Counter-clockwise and clockwise alike fill under the non-zero rule; overlapping
            // triangles add up in pixman, so they are kept apart for it: each in its own cell.
            float cx = static_cast<float>((k % 141) * 14.4 + 10),
                  cy = static_cast<float>((k / 141) * 14.4 + 10);
            for (auto& p : t) {
                p.x = cx + (p.x - x) * 0.5f;
                p.y = cy + (p.y - y) * 0.5f;
            }
            triangles.triangles.insert(triangles.triangles.end(), t.begin(), t.end());
            triangles.figures.push_back(t);
        }
        all.push_back(triangles);

        Shape tangle;
        tangle.name = "polygon10000";
        tangle.fillRule = 0;
        std::vector<GSTPoint<float>> points;
        std::uniform_real_distribution<float> anywhere(24.0f, kSize - 24.0f);
        for (int k = 0; k < 10000; ++k)
            points.push_back({anywhere(random), anywhere(random)});
        tangle.figures.push_back(points);
        all.push_back(tangle);

        Shape dashed;
        dashed.name = "dashedCurve";
        dashed.stroke = true;
        std::vector<GSTPoint<float>> curve;
        for (int k = 0; k <= 2000; ++k) {
            float x = 24.0f + k * 1.0f;
            curve.push_back({x, static_cast<float>(1024 + 800 * std::sin(x / 97.0) * std::cos(x / 411.0))});
        }
        dashed.figures.push_back(curve);
        all.push_back(dashed);
        return all;
    }();
    return shapes;
}

constexpr float kLineWidth = 4.0f;
constexpr double kDashes[2] = {10.0, 6.0};

GSDrawingPath<float> PathOf(const Shape& shape)
{
    GSDrawingPath<float> path;
    for (const auto& figure : shape.figures) {
        bool first = true;
        for (GSTPoint<float> p : figure) {
            (void)(first ? path.MoveTo(p) : path.AppendLineTo(p));
            first = false;
        }
    }
    return path;
}

// ==== our drawing into an 8-bit coverage buffer ===========================================================

class CoverageDrawing : public GSCommonDrawing
{
public:
    CoverageDrawing() : m_pixels(static_cast<std::size_t>(kSize) * kSize)
    {
        DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, kSize, kSize});
        (void)DoBegin();
        DoSetClipRect(nullptr, nullptr);
        SetFillColor(GSColor::Black);
        SetLineColor(GSColor::Black);
    }

    void Clear() { std::memset(m_pixels.data(), 0, m_pixels.size()); }
    double Coverage() const
    {
        std::uint64_t sum = 0;
        for (std::uint8_t v : m_pixels)
            sum += v;
        return sum / 255.0;
    }
    void SetPool(GSGenericThreadActionObject* pool) { m_pool = pool; }
    // The bands of the last fill split (1 when it ran on the calling thread).
    std::int32_t LastBands() const { return m_lastBands; }

    std::int16_t DoWantsCoverageMask() override { return 0; }
    void DoBlendCoverageRun(void*, const GSColor&, const GSIntRect& run,
                            const std::uint8_t* coverage) override
    {
        if (run.y < 0 || run.y >= kSize)
            return;
        std::int32_t from = std::max(run.x, 0);
        std::int32_t to = std::min(run.x + run.width, kSize);
        std::uint8_t* row = m_pixels.data() + static_cast<std::size_t>(run.y) * kSize;
        const std::uint8_t* c = coverage - run.x;
        for (std::int32_t x = from; x < to; ++x)
            row[x] = static_cast<std::uint8_t>(row[x] + (((255 - row[x]) * c[x] + 127) * 257 >> 16));
    }
    void DoFillIntRect(const GSColor&, const GSIntRect& rect, float) override
    {
        // The C library's memset, as pixman's fills use it, rather than the string instruction
        // that the compiler puts in its place.
        static void* (*const volatile fill)(void*, int, std::size_t) = std::memset;
        for (std::int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, kSize); ++y)
            fill(m_pixels.data() + static_cast<std::size_t>(y) * kSize + std::max(rect.x, 0), 255,
                 static_cast<std::size_t>(
                     std::max(0, std::min(rect.x + rect.width, kSize) - std::max(rect.x, 0))));
    }
    std::int32_t DoGetFillBandCount(const GSIntRect& rect, std::int64_t pointCount,
                                    GSGenericThreadActionObject** pool) override
    {
        if (!m_pool)
            return 1;
        // The picture drawing's minimum for a plain colour: bands only for fills of some size.
        const bool antialiased = m_quality == -1 || m_quality == 1;
        std::int64_t minimum = antialiased ? 1280000 : 160000;
        // The rectangle is in oversampled units; the split counts device pixels.
        std::int32_t fx = std::max(1, GetQualityOversamplingX(m_quality));
        std::int32_t fy = std::max(1, GetQualityOversamplingY(m_quality));
        // And its gate: a fill whose estimated work is below what the pool's job costs stays whole.
        if (GSPictureDrawing::EstimatedFillWork(
                static_cast<std::int64_t>(rect.width / fx) * (rect.height / fy), rect.height, pointCount) <
            GSPictureDrawing::GetLeastBandedFillWork())
            return 1;
        if (pointCount > rect.height / fy && pointCount / 128 > 1)
            minimum /= pointCount / 128;
        std::int32_t bands = m_pool->SplitRows({rect.width / fx, rect.height / fy}, minimum, nullptr);
        m_lastBands = std::max(bands, 1);
        if (bands < 2)
            return 1;
        while (static_cast<std::int32_t>(m_workers.size()) < bands - 1)
            m_workers.push_back(std::make_unique<GSAntialiasFillDelegate>());
        *pool = m_pool;
        return bands;
    }
    GSFillPolygonDrawDelegate* DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate* delegate,
                                                       std::int32_t index) override
    {
        auto* main = dynamic_cast<GSAntialiasFillDelegate*>(delegate);
        if (!main || index >= static_cast<std::int32_t>(m_workers.size()))
            return nullptr;
        GSAntialiasFillDelegate* worker = m_workers[static_cast<std::size_t>(index)].get();
        worker->SetDrawing(this);
        worker->SetColor(main->GetColor());
        worker->Reset(GetQualityOversamplingX(m_quality), GetQualityOversamplingY(m_quality));
        return worker;
    }

    // Not used by these fills.
    void DoDrawPictureRect(const GSIntRect&, const PIC&, const GSIntRect&, const PIC*, float,
                           std::int32_t) override
    {
    }
    void DoDrawMaskRect(const GSIntRect&, const PIC*, const GSIntRect&, const GSColor&, float,
                        std::int32_t) override
    {
    }
    void DoDrawPictureQuad(const GSIntRect&, const PIC&, const GSIntRect&, const GSFloatPoint*, const PIC*,
                           float, std::int32_t) override
    {
    }
    void DoDrawMaskQuad(const GSIntRect&, const PIC*, const GSIntRect&, const GSFloatPoint*, const GSColor&,
                        float, std::int32_t) override
    {
    }
    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override
    {
        GSDrawingPath<float> path;
        if (path.AppendRect(rect) == 0) {
            FillPathCore(1, &path);
        }
        (void)color;
        (void)opacity;
    }
    void DoOutputText(GSFloatPoint, const GSString&, std::int64_t, float) override {}
    void DoDrawThinPolyline(const GSColor&, const GSLineStyle&, const GSFloatPoint*, std::int64_t,
                            float) override
    {
    }

private:
    std::vector<std::uint8_t> m_pixels;
    GSGenericThreadActionObject* m_pool = nullptr;
    std::int32_t m_lastBands = 1;
    std::vector<std::unique_ptr<GSAntialiasFillDelegate>> m_workers;
};

// Sum of an 8-bit coverage surface in whole pixels.
double SumCoverage(const std::uint8_t* data, std::int32_t stride)
{
    std::uint64_t sum = 0;
    for (std::int32_t y = 0; y < kSize; ++y)
        for (std::int32_t x = 0; x < kSize; ++x)
            sum += data[static_cast<std::size_t>(y) * stride + x];
    return sum / 255.0;
}

GSGenericThreadActionObject* Pool()
{
    EnableThreadPool();
    return GetStartedThreadPool();
}

// ==== our drawing into an 8-bit grey picture =============================================================

// The real route: the picture drawing (the back end callers receive for a picture) into a grey
// picture of our own buffer, white painted onto black, so that the grey values are the coverage.
class PictureTarget
{
public:
    explicit PictureTarget(bool banded) : m_pixels(static_cast<std::size_t>(kSize) * kSize)
    {
        if (m_picture.CreateWithBuffer(kPicTypeGrey, {kSize, kSize}, kSize, m_pixels.data(), 0) != 0)
            return;
        m_drawing = static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(&m_picture, nullptr, nullptr));
        if (!m_drawing)
            return;
        m_drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, kSize, kSize});
        (void)m_drawing->DoBegin();
        m_drawing->DoSetClipRect(nullptr, nullptr);
        m_drawing->SetFillColor(GSColor::White);
        m_drawing->SetLineColor(GSColor::White);
        if (banded)
            m_drawing->SetThreadPool(Pool());
    }
    ~PictureTarget()
    {
        if (m_drawing) {
            m_drawing->SetThreadPool(nullptr);
            m_drawing->DoEnd();
            delete m_drawing;
        }
    }
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    GSPictureDrawing* Drawing() { return m_drawing; }
    void Clear() { std::memset(m_pixels.data(), 0, m_pixels.size()); }
    double Coverage() const { return SumCoverage(m_pixels.data(), kSize); }

private:
    std::vector<std::uint8_t> m_pixels;
    PIC m_picture;
    GSPictureDrawing* m_drawing = nullptr;
};

void Paint(GSCommonDrawing& drawing, const Shape& shape, const GSDrawingPath<float>& path)
{
    drawing.SetPath(path);
    if (shape.stroke) {
        GSLineStyle style = GSLineStyle::ConstructWithCaps(kLineWidth, 0xFFFF, 0, 0, 0);
        const float dashes[2] = {static_cast<float>(kDashes[0] / kLineWidth),
                                 static_cast<float>(kDashes[1] / kLineWidth)};
        (void)style.SetDash(2, dashes, 0.0f);
        drawing.SetLineStyle(style);
        drawing.StrokePath(1);
    } else {
        drawing.SetFillRule(shape.fillRule);
        drawing.FillPath(1);
    }
}

// ==== cairo and pixman ===================================================================================

// Builds the shape's path in a cairo context and fills or strokes it.
void CairoPaint(cairo_t* cr, const Shape& shape)
{
    cairo_new_path(cr);
    for (const auto& figure : shape.figures) {
        cairo_move_to(cr, figure[0].x, figure[0].y);
        for (std::size_t i = 1; i < figure.size(); ++i)
            cairo_line_to(cr, figure[i].x, figure[i].y);
        if (!shape.stroke)
            cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (shape.stroke) {
        cairo_set_line_width(cr, kLineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_dash(cr, kDashes, 2, 0.0);
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, shape.fillRule == 1 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
}

// cairo's own threads for the banded pairs: 15 workers and the calling thread, started once and
// kept. They wait for work as the workers of our pool do: after a job each one looks for the next
// for 100 microseconds (pausing, then yielding the processor) before it sleeps. Every thread that
// takes part, the calling one first, takes the next band not yet taken until none is left, so that
// a worker that a busy machine holds up leaves its band to the others, as ours do.
class CairoThreads
{
public:
    static constexpr int kThreads = 16;

    static CairoThreads& Shared()
    {
        static CairoThreads* threads = new CairoThreads(); // kept to the end of the process
        return *threads;
    }

    // Runs band(0) .. band(count - 1); count at most kThreads.
    void Run(int count, const std::function<void(int)>& band)
    {
        const std::uint64_t generation = m_generation.load(std::memory_order_relaxed) + 1;
        m_job = &band;
        m_finished.store(0, std::memory_order_relaxed);
        m_claim.store(generation << 16 | static_cast<std::uint64_t>(count) << 8, std::memory_order_release);
        m_generation.store(generation, std::memory_order_release);
        m_generation.notify_all();
        TakeBands(generation);
        for (int finished; (finished = m_finished.load(std::memory_order_acquire)) != count;)
            Await(m_finished, finished);
    }

private:
    using Clock = std::chrono::steady_clock;

    CairoThreads()
    {
        for (int k = 1; k < kThreads; ++k)
            std::thread([this] { Work(); }).detach();
    }

    // Waits while the value is old: pausing, then yielding, then sleeping.
    template <class T> static void Await(std::atomic<T>& value, T old)
    {
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(100);
        for (std::uint32_t round = 0; value.load(std::memory_order_acquire) == old; ++round) {
            if (round % 64 == 0 && Clock::now() >= until) {
                value.wait(old, std::memory_order_acquire);
                continue;
            }
            if (round < 2048) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }

    // The claim word holds the job's generation, its band count and the next band: a thread of an
    // earlier job finds the generation changed and takes nothing.
    void TakeBands(std::uint64_t generation)
    {
        for (;;) {
            std::uint64_t claim = m_claim.load(std::memory_order_acquire);
            const int count = static_cast<int>(claim >> 8 & 0xff), next = static_cast<int>(claim & 0xff);
            if (claim >> 16 != generation || next >= count)
                return;
            if (!m_claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel))
                continue;
            // The job cannot end before this band is finished, so its function is still there.
            (*m_job)(next);
            if (m_finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
                m_finished.notify_all();
        }
    }

    void Work()
    {
        std::uint64_t seen = 0;
        for (;;) {
            Await(m_generation, seen);
            seen = m_generation.load(std::memory_order_acquire);
            TakeBands(seen);
        }
    }

    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::uint64_t> m_claim{0};
    std::atomic<int> m_finished{0};
    const std::function<void(int)>* m_job = nullptr;
};

// An A8 surface painted whole by one context, or in bands: one surface over each band's rows of
// the same pixels and a context for it, shifted so that the band shows its part of the shape.
struct CairoTarget
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    std::vector<cairo_surface_t*> bandSurfaces;
    std::vector<cairo_t*> bandContexts;

    // bands 1: one context on the calling thread; more: that many bands on cairo's threads, split
    // as the worker pool splits rows.
    CairoTarget(cairo_antialias_t antialias, std::int32_t bands)
    {
        cairo_set_antialias(cr, antialias);
        if (bands < 2)
            return;
        GSBandStarts starts;
        GSGenericThreadActionObject::SplitHeightIntoBands({kSize, kSize}, bands, starts);
        const std::int32_t stride = cairo_image_surface_get_stride(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        for (std::int32_t k = 0; k < bands; ++k) {
            const std::int32_t top = starts[k], rows = starts[k + 1] - starts[k];
            cairo_surface_t* band = cairo_image_surface_create_for_data(
                data + static_cast<std::ptrdiff_t>(top) * stride, CAIRO_FORMAT_A8, kSize, rows, stride);
            cairo_t* context = cairo_create(band);
            cairo_set_antialias(context, antialias);
            cairo_translate(context, 0, -top);
            bandSurfaces.push_back(band);
            bandContexts.push_back(context);
        }
    }
    ~CairoTarget()
    {
        for (cairo_t* context : bandContexts)
            cairo_destroy(context);
        for (cairo_surface_t* band : bandSurfaces)
            cairo_surface_destroy(band);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoTarget(const CairoTarget&) = delete;
    CairoTarget& operator=(const CairoTarget&) = delete;

    void Clear()
    {
        cairo_surface_flush(surface);
        std::memset(cairo_image_surface_get_data(surface), 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * kSize);
        cairo_surface_mark_dirty(surface);
    }
    double Coverage()
    {
        for (cairo_surface_t* band : bandSurfaces)
            cairo_surface_flush(band);
        cairo_surface_flush(surface);
        return SumCoverage(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
    }
    void Paint(const Shape& shape)
    {
        if (bandContexts.empty()) {
            CairoPaint(cr, shape);
            return;
        }
        const std::function<void(int)> band = [&](int k) {
            CairoPaint(bandContexts[static_cast<std::size_t>(k)], shape);
        };
        CairoThreads::Shared().Run(static_cast<int>(bandContexts.size()), band);
    }
};

struct PixmanTarget
{
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, kSize, kSize, nullptr, 0);
    std::vector<pixman_triangle_t> triangles;
    ~PixmanTarget() { pixman_image_unref(image); }
    explicit PixmanTarget(const Shape& shape)
    {
        for (std::size_t i = 0; i + 2 < shape.triangles.size(); i += 3) {
            pixman_triangle_t t;
            t.p1 = {pixman_double_to_fixed(shape.triangles[i].x),
                    pixman_double_to_fixed(shape.triangles[i].y)};
            t.p2 = {pixman_double_to_fixed(shape.triangles[i + 1].x),
                    pixman_double_to_fixed(shape.triangles[i + 1].y)};
            t.p3 = {pixman_double_to_fixed(shape.triangles[i + 2].x),
                    pixman_double_to_fixed(shape.triangles[i + 2].y)};
            triangles.push_back(t);
        }
    }
    void Clear()
    {
        std::memset(pixman_image_get_data(image), 0,
                    static_cast<std::size_t>(pixman_image_get_stride(image)) * kSize);
    }
    double Coverage()
    {
        return SumCoverage(reinterpret_cast<const std::uint8_t*>(pixman_image_get_data(image)),
                           pixman_image_get_stride(image));
    }
    void Paint() { pixman_add_triangles(image, 0, 0, static_cast<int>(triangles.size()), triangles.data()); }
};

double CairoCoverage(const Shape& shape, cairo_antialias_t antialias)
{
    CairoTarget target(antialias, 1);
    target.Paint(shape);
    return target.Coverage();
}

// ==== benchmarks =========================================================================================

// Ours and the peer in turn on the same shape (bench::RunPair): the time is ours, "peer_ms" the
// peer's and "peer/ours" above 1 when we are faster. The targets are not cleared between
// iterations (painting over earlier coverage costs the same); the coverage counters come from one
// paint of each into a clean target.
//
// Ours paints either through the picture drawing into a grey picture (what a caller's fill costs)
// or through a stand-in back end that blends the coverage rows into a plain buffer itself (the
// scan conversion and coverage rows with the least painting around them). The banded cairo side
// draws as many bands as ours: those of the stand-in's split, or for the picture drawing those of
// its split of a colour fill (bands of at least 160,000 pixels, so all of the pool's threads for
// these shapes, which cover most of the picture).
void Versus(benchmark::State& state, std::size_t shapeIndex, std::int32_t quality, bool banded, bool pixman,
            bool picture)
{
    const Shape& shape = Shapes()[shapeIndex];
    const GSDrawingPath<float> path = PathOf(shape);
    CoverageDrawing standIn;
    PictureTarget pictureTarget(banded && picture);
    GSCommonDrawing* drawing = &standIn;
    if (picture) {
        drawing = pictureTarget.Drawing();
        if (!drawing) {
            state.SkipWithError("no picture drawing");
            return;
        }
    } else if (banded) {
        standIn.UseThreadPool(true);
        standIn.SetPool(Pool());
    }
    drawing->SetQuality(quality);
    standIn.Clear();
    pictureTarget.Clear();
    Paint(*drawing, shape, path);
    const double ours = picture ? pictureTarget.Coverage() : standIn.Coverage();
    const double exact = CairoCoverage(shape, CAIRO_ANTIALIAS_DEFAULT);
    const cairo_antialias_t antialias = quality == 1 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_FAST;
    std::int32_t bands = 1;
    if (banded)
        bands = std::min<std::int32_t>(CairoThreads::kThreads,
                                       picture ? Pool()->SplitRows({kSize, kSize}, 160000, nullptr)
                                               : standIn.LastBands());

    CairoTarget cairoTarget(antialias, pixman ? 1 : bands);
    PixmanTarget pixmanTarget(shape);
    double peerCoverage;
    if (pixman) {
        pixmanTarget.Paint();
        peerCoverage = pixmanTarget.Coverage();
    } else {
        cairoTarget.Paint(shape);
        peerCoverage = cairoTarget.Coverage();
    }
    std::string peer = pixman ? "pixman triangles" : quality == 1 ? "cairo default" : "cairo fast";
    if (bands > 1 && !pixman)
        peer.append(" ").append(std::to_string(bands)).append(" bands");
    bench::RunPair(
        state, peer.c_str(), [&] { Paint(*drawing, shape, path); },
        [&] {
            if (pixman)
                pixmanTarget.Paint();
            else
                cairoTarget.Paint(shape);
        });
    state.counters["coverage"] = ours;
    state.counters["difference"] = peerCoverage > 0 ? 100.0 * (ours - peerCoverage) / peerCoverage : 0.0;
    // The same counters for every benchmark, so that tables line up.
    state.counters["peer_difference"] = exact > 0 ? 100.0 * (peerCoverage - exact) / exact : 0.0;
    state.counters["bands"] = bands;
    state.SetLabel(std::string(quality == 1 ? "16x16" : "4x4") + (banded ? " banded" : " single") +
                   (picture ? " picture" : " stand-in") + " vs " + peer);
}

int Register()
{
    for (std::size_t i = 0; i < Shapes().size(); ++i) {
        const std::string name = Shapes()[i].name;
        for (bool picture : {true, false})
            for (std::int32_t quality : {1, -1})
                for (bool banded : {false, true})
                    benchmark::RegisterBenchmark((name + (quality == 1 ? "/16x16" : "/4x4") +
                                                  (banded ? "_banded" : "") +
                                                  (picture ? "/picture" : "/stand-in") +
                                                  (quality == 1 ? "/vs_cairo_default" : "/vs_cairo_fast"))
                                                     .c_str(),
                                                 Versus, i, quality, banded, false, picture)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime();
        if (!Shapes()[i].triangles.empty())
            benchmark::RegisterBenchmark((name + "/16x16/picture/vs_pixman").c_str(), Versus, i, 1, false,
                                         true, true)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    return 0;
}

const int registered = Register();

} // namespace
