// Banded fills when memory runs out: every allocation of a kilobyte or more (the workers, the band
// list, the edge tables, on the calling thread and the pool's) is made to fail in turn. A fill that
// meets a failure either answers a failed status or paints exactly the spans of a fill without
// one, each once; nothing leaks (the leak checker of the test run sees the rest) and nothing
// crashes.

#include "drawing/fill/GSFillPolygon.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "platform/tests/support/HookedOperatorNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

using Span = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // row, first x, last x
using Spans = std::vector<Span>;

// Records the spans of a fill; its worker delegates record into the same list.
class SpanRecorder : public GSFillPolygonDrawDelegate
{
public:
    SpanRecorder(GSGenericThreadActionObject* pool, std::int32_t bands) : m_pool(pool), m_bands(bands) {}
    std::int16_t WantsBounds() override { return 1; }
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override
    {
        std::lock_guard<std::mutex> guard(*lock);
        spans->push_back({row, x, x + count - 1});
    }
    std::int32_t GetBandCount(const GSTRect<std::int32_t>&, std::int64_t,
                              GSGenericThreadActionObject** pool) override
    {
        *pool = m_pool;
        return m_bands;
    }
    GSFillPolygonDrawDelegate* CreateWorkerDelegate(std::int32_t index) override
    {
        while (static_cast<std::int32_t>(m_workers.size()) <= index) {
            m_workers.push_back(std::make_unique<SpanRecorder>(nullptr, 1));
            m_workers.back()->spans = spans;
            m_workers.back()->lock = lock;
        }
        return m_workers[static_cast<std::size_t>(index)].get();
    }

    Spans own;
    Spans* spans = &own;
    std::mutex ownLock;
    std::mutex* lock = &ownLock;

private:
    GSGenericThreadActionObject* m_pool;
    std::int32_t m_bands;
    std::vector<std::unique_ptr<SpanRecorder>> m_workers;
};

} // namespace

TEST(FillAllocationFailure, EveryFailedAllocationFailsTheFillOrPaintsTheSameSpans)
{
    if (!kHookedOperatorNew)
        GTEST_SKIP() << "this build keeps the sanitizer's own operator new";
    GSGenericThreadActionObject pool;
    pool.StartThreads(7);
    GSDrawingPath<float> shape;
    for (int k = 0; k < 300; ++k) {
        double a = k * 2.39996323;
        double r = 150 + 100 * std::sin(k * 0.7);
        GSTPoint<float> p{static_cast<float>(300 + r * std::cos(a)),
                          static_cast<float>(260 + r * std::sin(a))};
        ASSERT_EQ(k == 0 ? shape.MoveTo(p) : shape.AppendLineTo(p), 0);
    }
    for (std::int32_t bands : {1, 8}) {
        SCOPED_TRACE(bands);
        Spans reference;
        {
            GSFillPolygonFloat filler(1);
            SpanRecorder recorder(&pool, bands);
            ASSERT_EQ(filler.FillPath(shape, &recorder), 0);
            reference = recorder.own;
            std::sort(reference.begin(), reference.end());
            ASSERT_GT(reference.size(), 300u);
        }
        std::int64_t n = 1;
        for (; n < 5000; ++n) {
            SCOPED_TRACE(n);
            SpanRecorder recorder(&pool, bands);
            // The recorder's own list takes no allocation while the fill runs.
            recorder.own.reserve(reference.size() * 2);
            platform::FailNthLargeAllocation(n, 1024);
            GSStatus status;
            {
                GSFillPolygonFloat filler(1);
                status = filler.FillPath(shape, &recorder);
            }
            bool failed = platform::LargeAllocationWasFailed();
            platform::FailNthLargeAllocation(0);
            if (status == 0) {
                std::sort(recorder.own.begin(), recorder.own.end());
                EXPECT_EQ(recorder.own, reference) << "a failure answered as success";
            }
            if (!failed) {
                EXPECT_EQ(status, 0);
                break;
            }
        }
        EXPECT_GT(n, 1) << "no allocation was counted";
        EXPECT_LT(n, 5000);
    }
    pool.StopThreads();
}
