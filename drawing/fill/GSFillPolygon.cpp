// Polygon scan conversion on integer and float points, band-parallel filling and path
// containment.

#include "drawing/fill/GSFillPolygon.h"

#include "drawing/fill/EdgeStepKernels_p.h"
#include "drawing/fill/GSPixelRowCoverage.h"

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/paths/GSPathFlattening.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>
#include <utility>

namespace {

struct VertexSortKey
{
    float y;
    float x;
    const GSTPoint<float>* point;
};

// Outlines with this many points or more are sorted by their keys' digits.
constexpr std::int64_t kLeastRadixSorted = 256;

// A float's bits as an unsigned number in the float's order, -0 taken as +0 (finite values).
inline std::uint32_t OrderedBits(float v)
{
    const auto bits = std::bit_cast<std::uint32_t>(v + 0.0f);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Sorts the keys by y, x and their order in `keys` (the points' order): by y a byte at a time,
// lowest first, each pass keeping the order of the last (passes where every key has the same byte
// are left out), then runs of equal y by x. Answers where the sorted keys are: `keys` or `spare`.
VertexSortKey* RadixSortVertices(VertexSortKey* keys, VertexSortKey* spare, std::int64_t n)
{
    std::uint32_t counts[4][256] = {};
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t key = OrderedBits(keys[i].y);
        for (std::int32_t d = 0; d < 4; ++d)
            ++counts[d][(key >> (8 * d)) & 0xFF];
    }
    VertexSortKey* from = keys;
    VertexSortKey* to = spare;
    const std::uint32_t firstKey = OrderedBits(keys[0].y);
    for (std::int32_t d = 0; d < 4; ++d) {
        std::uint32_t* count = counts[d];
        if (count[(firstKey >> (8 * d)) & 0xFF] == static_cast<std::uint32_t>(n))
            continue;
        std::uint32_t at = 0;
        for (std::int32_t b = 0; b < 256; ++b) {
            const std::uint32_t c = count[b];
            count[b] = at;
            at += c;
        }
        for (std::int64_t i = 0; i < n; ++i)
            to[count[(OrderedBits(from[i].y) >> (8 * d)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    // Equal y (-0 and +0 alike) keep the points' order: by x, then that order.
    for (std::int64_t i = 0; i < n;) {
        std::int64_t j = i + 1;
        while (j < n && from[j].y == from[i].y)
            ++j;
        if (j - i > 32) {
            std::stable_sort(from + i, from + j,
                             [](const VertexSortKey& a, const VertexSortKey& b) { return a.x < b.x; });
        } else {
            for (std::int64_t k = i + 1; k < j; ++k) {
                const VertexSortKey key = from[k];
                std::int64_t m = k;
                for (; m > i && key.x < from[m - 1].x; --m)
                    from[m] = from[m - 1];
                from[m] = key;
            }
        }
        i = j;
    }
    return from;
}

} // namespace

// ==== delegate defaults ===============================================================================

GSFillPolygonDrawDelegate::~GSFillPolygonDrawDelegate() = default;

GSStatus GSFillPolygonDrawDelegate::Begin(const GSTRect<std::int32_t>&)
{
    return 0;
}

std::int32_t GSFillPolygonDrawDelegate::GetBandCount(const GSTRect<std::int32_t>&, std::int64_t,
                                                     GSGenericThreadActionObject**)
{
    return 1;
}

GSFillPolygonDrawDelegate* GSFillPolygonDrawDelegate::CreateWorkerDelegate(std::int32_t)
{
    return nullptr;
}

// ==== shared base =====================================================================================

GSFillPolygonBase::GSFillPolygonBase(std::int32_t mode) : m_mode(0)
{
    SetMode(mode);
}

void GSFillPolygonBase::SetMode(std::int32_t mode)
{
    if (mode & 0x80) {
        mode &= ~0x80;
        m_rightEndAdjust = -1;
    }
    m_mode = mode;
}

std::int64_t GSFillPolygonBase::SubpathOf(std::int64_t i) const
{
    if (m_subpathCount < 32) {
        std::int64_t k = 0;
        while (k + 1 < m_subpathCount && m_offsets[k + 1] <= i)
            ++k;
        return k;
    }
    // The last subpath whose first point is at or before i.
    const std::int64_t* found = std::upper_bound(m_offsets, m_offsets + m_subpathCount, i);
    return (found - m_offsets) - 1;
}

std::int64_t GSFillPolygonBase::Successor(std::int64_t i) const
{
    std::int64_t k = SubpathOf(i);
    return i + 1 < m_offsets[k + 1] ? i + 1 : m_offsets[k];
}

std::int64_t GSFillPolygonBase::Predecessor(std::int64_t i) const
{
    std::int64_t k = SubpathOf(i);
    return i > m_offsets[k] ? i - 1 : m_offsets[k + 1] - 1;
}

namespace {

// A coordinate as a pixel index, held inside the 32-bit range whatever its size.
std::int64_t FloorToPixel(double x)
{
    double f = std::floor(x);
    if (!(f > -4.0e9))
        return -4000000000LL;
    if (f > 4.0e9)
        return 4000000000LL;
    return static_cast<std::int64_t>(f);
}

// Sorts the active edges by x, keeping the order of equal ones: the order that bubble passes
// (swapping a pair when the second x is smaller) reach, in one pass over a list that the previous
// row left nearly sorted.
template <class Edge> void SortByX(Edge* edges, std::int64_t n)
{
    for (std::int64_t i = 1; i < n; ++i) {
        if (edges[i].x >= edges[i - 1].x)
            continue;
        const Edge moving = edges[i];
        std::int64_t j = i;
        do {
            edges[j] = edges[j - 1];
            --j;
        } while (j > 0 && moving.x < edges[j - 1].x);
        edges[j] = moving;
    }
}

// Joins the clipped spans of one even-odd row: a span that starts on the pending span's last
// pixel extends it.
struct PendingSpan
{
    bool open = false;
    std::int64_t start = 0;
    std::int64_t end = 0;

    template <class Draw> void Add(std::int64_t s, std::int64_t e, Draw&& draw)
    {
        if (open && s == end) {
            end = e;
            return;
        }
        if (open)
            draw(start, end);
        open = true;
        start = s;
        end = e;
    }
    template <class Draw> void Flush(Draw&& draw)
    {
        if (open)
            draw(start, end);
        open = false;
    }
};

} // namespace

namespace {

template <class T> std::int64_t OffsetsOf(const GSDrawingPath<T>& path, GSSubpathOffsets& offsets)
{
    GSSubpathCounts counts;
    std::int64_t n = path.GetSubpathPointCounts(counts);
    offsets.Truncate(0);
    std::int64_t sum = 0;
    (void)offsets.Reserve(n + 1);
    for (std::int64_t k = 0; k < n; ++k) {
        (void)offsets.Append(sum);
        sum += counts[k];
    }
    (void)offsets.Append(sum);
    return offsets.Count() == n + 1 ? n : 0;
}

} // namespace

std::int64_t SubpathOffsetsOfPath(const GSDrawingPath<float>& path, GSSubpathOffsets& offsets)
{
    return OffsetsOf(path, offsets);
}

std::int64_t SubpathOffsetsOfPath(const GSDrawingPath<std::int32_t>& path, GSSubpathOffsets& offsets)
{
    return OffsetsOf(path, offsets);
}

// ==== integer scan converter ===========================================================================

GSStatus GSFillPolygon::FillPath(const GSDrawingPath<std::int32_t>& path, GSFillPolygonDrawDelegate* delegate)
{
    GSDrawingPath<std::int32_t> flat;
    if (path.HasCurves() ? FlattenPath(path, 0.5f, 0, 0.0f, flat) != 0 : flat.Assign(path) != 0)
        return 1;
    GSSubpathOffsets offsets;
    std::int64_t n = SubpathOffsetsOfPath(flat, offsets);
    if (n < 1 || (n < 2 && offsets[1] < 3))
        return 0;
    return Fill(n, offsets.Data(), flat.points.Data(), delegate);
}

GSStatus GSFillPolygon::FillPolygons(std::int64_t subpathCount, const std::int64_t* pointCounts,
                                     const GSTPoint<std::int32_t>* points,
                                     GSFillPolygonDrawDelegate* delegate)
{
    GSSubpathOffsets offsets;
    std::int64_t sum = 0;
    for (std::int64_t k = 0; k < subpathCount; ++k) {
        if (offsets.Append(sum) != 0)
            return 1;
        sum += pointCounts[k];
    }
    if (offsets.Append(sum) != 0)
        return 1;
    return Fill(subpathCount, offsets.Data(), points, delegate);
}

GSStatus GSFillPolygon::FillPathWithCallback(const GSDrawingPath<std::int32_t>& path,
                                             DrawLineCallback callback, void* user)
{
    DrawLineDelegate delegate(callback, user);
    return FillPath(path, &delegate);
}

GSStatus GSFillPolygon::Fill(std::int64_t subpathCount, const std::int64_t* offsets,
                             const GSTPoint<std::int32_t>* points, GSFillPolygonDrawDelegate* delegate)
{
    m_active.Truncate(0);
    m_subpathCount = subpathCount;
    m_offsets = offsets;
    m_points = points;
    m_delegate = delegate;
    m_pointCount = subpathCount > 0 ? offsets[subpathCount] : 0;
    if (m_pointCount > 8)
        m_mode &= ~0x40;
    if (m_pointCount < 1)
        return 0;

    if (delegate->WantsBounds()) {
        std::int64_t x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
        for (std::int64_t i = 1; i < m_pointCount; ++i) {
            x0 = std::min<std::int64_t>(x0, points[i].x);
            y0 = std::min<std::int64_t>(y0, points[i].y);
            x1 = std::max<std::int64_t>(x1, points[i].x);
            y1 = std::max<std::int64_t>(y1, points[i].y);
        }
        std::int64_t w = x1 - x0 + 1;
        std::int64_t h = y1 - y0 + 1;
        GSTRect<std::int32_t> bounds{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                     static_cast<std::int32_t>(std::min<std::int64_t>(w, INT32_MAX)),
                                     static_cast<std::int32_t>(std::min<std::int64_t>(h, INT32_MAX))};
        if (IntersectIntRect(bounds, m_clip) == 0) {
            m_pointCount = 0;
            return 0;
        }
        if (GSStatus status = delegate->Begin(bounds); status != 0)
            return status;
    }

    GSFixArray<std::int64_t, 1024> order;
    if (order.SetCount(m_pointCount) != 0)
        return 1;
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [points](std::int64_t a, std::int64_t b) {
        return points[a].y != points[b].y ? points[a].y < points[b].y : points[a].x < points[b].x;
    });

    const std::int64_t clipBottom = static_cast<std::int64_t>(m_clip.y) + m_clip.height - 1;
    const std::int64_t firstRow = std::max<std::int64_t>(m_clip.y, points[order[0]].y);
    const std::int64_t lastRow = std::min<std::int64_t>(points[order[m_pointCount - 1]].y, clipBottom);

    // Shapes of fewer than 16 points all on one row: the span from the smallest to the largest x.
    if (m_pointCount < 16 && points[0].y >= firstRow && points[0].y <= lastRow) {
        bool flat = true;
        std::int64_t xs = points[0].x, xe = points[0].x;
        for (std::int64_t i = 1; i < m_pointCount && flat; ++i) {
            flat = points[i].y == points[0].y;
            xs = std::min<std::int64_t>(xs, points[i].x);
            xe = std::max<std::int64_t>(xe, points[i].x);
        }
        if (flat)
            EmitSpan(points[0].y, xs, xe);
    }

    std::int64_t cursor = 0;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        std::int32_t r = static_cast<std::int32_t>(row);
        for (std::int64_t i = m_active.Count() - 1; i >= 0; --i)
            if (m_active[i].endRow <= r)
                m_active.RemoveAt(i);
        while (cursor < m_pointCount && points[order[cursor]].y <= row) {
            AddEdges(order[cursor], r);
            ++cursor;
        }
        SortByX(m_active.Data(), m_active.Count());
        EmitRow(r);
    }
    delegate->End();
    return 0;
}

void GSFillPolygon::AddEdges(std::int64_t v, std::int32_t row)
{
    for (int side = 0; side < 2; ++side) {
        std::int64_t w = side == 0 ? Predecessor(v) : Successor(v);
        if (!(m_points[w].y > row))
            continue;
        const GSTPoint<std::int32_t>& u = m_points[v];
        const GSTPoint<std::int32_t>& lower = m_points[w];
        Edge edge;
        edge.upper = v;
        edge.dxdy = (static_cast<double>(lower.x) - u.x) / (static_cast<double>(lower.y) - u.y);
        edge.x = (static_cast<double>(row) - u.y) * edge.dxdy + u.x + static_cast<double>(0.49f);
        edge.endRow = lower.y;
        edge.direction = side == 0 ? -1 : 1;
        if (m_mode & 0x40) {
            // Walk away from u past vertices at w's height: a local bottom when the outline rises.
            std::int64_t previous = v;
            std::int64_t current = w;
            for (;;) {
                std::int64_t next =
                    Predecessor(current) == previous ? Successor(current) : Predecessor(current);
                if (next == v || m_points[next].y != lower.y) {
                    if (next == v || m_points[next].y < lower.y)
                        edge.endRow = lower.y + 1;
                    break;
                }
                previous = current;
                current = next;
                if (current == w)
                    break;
            }
        }
        std::int64_t at = 0;
        while (at < m_active.Count() && m_active[at].x <= edge.x)
            ++at;
        if (m_active.InsertAt(at, edge) != 0)
            return;
    }
}

void GSFillPolygon::EmitSpan(std::int32_t row, std::int64_t start, std::int64_t end)
{
    std::int64_t clipLeft = m_clip.x;
    std::int64_t clipRight = static_cast<std::int64_t>(m_clip.x) + m_clip.width - 1;
    start = std::max(start, clipLeft);
    end = std::min(end, clipRight);
    if (start <= end)
        m_delegate->DrawSpan(row, static_cast<std::int32_t>(start),
                             static_cast<std::int32_t>(end - start + 1));
}

void GSFillPolygon::EmitRow(std::int32_t row)
{
    Edge* edges = m_active.Data();
    const std::int64_t n = m_active.Count();
    if (IsNonZero()) {
        std::int32_t sum = 0;
        std::int64_t start = 0;
        std::int64_t end = LLONG_MIN;
        for (std::int64_t i = 0; i < n; ++i) {
            if (sum == 0)
                start = FloorToPixel(edges[i].x);
            else
                end = FloorToPixel(edges[i].x) + m_rightEndAdjust;
            edges[i].x += edges[i].dxdy;
            sum += edges[i].direction;
            if (sum == 0 && start <= end)
                EmitSpan(row, start, end);
        }
        if (sum != 0 && start <= end)
            EmitSpan(row, start, end);
        return;
    }
    PendingSpan pending;
    auto draw = [&](std::int64_t s, std::int64_t e) {
        m_delegate->DrawSpan(row, static_cast<std::int32_t>(s), static_cast<std::int32_t>(e - s + 1));
    };
    const std::int64_t clipLeft = m_clip.x;
    const std::int64_t clipRight = static_cast<std::int64_t>(m_clip.x) + m_clip.width - 1;
    for (std::int64_t i = 0; i + 1 < n; i += 2) {
        std::int64_t s = FloorToPixel(edges[i].x);
        std::int64_t e = FloorToPixel(edges[i + 1].x) + m_rightEndAdjust;
        edges[i].x += edges[i].dxdy;
        edges[i + 1].x += edges[i + 1].dxdy;
        s = std::max(s, clipLeft);
        e = std::min(e, clipRight);
        if (s <= e)
            pending.Add(s, e, draw);
    }
    if (n % 2 != 0)
        edges[n - 1].x += edges[n - 1].dxdy;
    pending.Flush(draw);
}

// ==== float scan converter =============================================================================

void GSFillPolygonFloat::Worker::Execute()
{
    std::uint32_t expected = kQueued;
    if (!state.compare_exchange_strong(expected, kScanning, std::memory_order_acquire))
        return;
    ScanChunks();
    state.store(kDone, std::memory_order_release);
    state.notify_all();
}

void GSFillPolygonFloat::Worker::ScanChunks()
{
    const auto count = static_cast<std::int32_t>(owner->m_chunks.size());
    auto scan = [&](std::int32_t chunk) {
        const std::uint64_t bit = std::uint64_t{1} << chunk;
        if ((owner->m_taken.load(std::memory_order_relaxed) & bit) != 0 ||
            (owner->m_taken.fetch_or(bit, std::memory_order_relaxed) & bit) != 0)
            return;
        const auto [top, bottom] = owner->m_chunks[static_cast<std::size_t>(chunk)];
        if (top >= bottom)
            return;
        firstRow = top;
        endRow = bottom;
        Run();
    };
    // The thread's own chunks first, the same rows on every fill while the threads keep up (so
    // that their target rows stay in the thread's cache), then whatever another thread has not
    // taken yet.
    const std::int32_t per = owner->m_chunksPerThread;
    const std::int32_t own = std::min(count, (slot + 1) * per);
    for (std::int32_t chunk = slot * per; chunk < own; ++chunk)
        scan(chunk);
    for (std::int32_t chunk = 0; chunk < count; ++chunk)
        scan(chunk);
}

void GSFillPolygonFloat::Worker::Run()
{
    if (!owner || !delegate)
        return;
    (void)delegate->Begin(owner->m_clip);
    active.Truncate(0);
    nextEnd = std::numeric_limits<float>::infinity();
    owner->ScanRows(*this);
    delegate->End();
}

GSFillPolygonFloat::GSFillPolygonFloat(std::int32_t mode) : GSFillPolygonBase(mode)
{
    m_worker.owner = this;
}

GSFillPolygonFloat::~GSFillPolygonFloat()
{
    for (Worker* worker : m_workers)
        worker->Release();
}

GSStatus GSFillPolygonFloat::FillPath(const GSDrawingPath<float>& path, GSFillPolygonDrawDelegate* delegate)
{
    GSDrawingPath<float> flat;
    const GSDrawingPath<float>* source = &path;
    if (path.HasCurves()) {
        if (FlattenPath(path, 0.5f, 0, 0.0f, flat) != 0)
            return 1;
        source = &flat;
    }
    GSSubpathOffsets offsets;
    std::int64_t n = SubpathOffsetsOfPath(*source, offsets);
    if (n < 1 || (n < 2 && offsets[1] < 3))
        return 0;
    return Fill(n, offsets.Data(), source->points.Data(), delegate);
}

GSStatus GSFillPolygonFloat::Fill(std::int64_t subpathCount, const std::int64_t* offsets,
                                  const GSTPoint<float>* points, GSFillPolygonDrawDelegate* delegate)
{
    VertexStorage vertices;
    MarkStorage marks;
    const GSStatus prepared = Prepare(subpathCount, offsets, points, delegate, vertices, marks);
    if (prepared != 0)
        return prepared == 1 ? 1 : 0;
    return RunBands(delegate) ? 0 : 1;
}

GSStatus GSFillPolygonFloat::Prepare(std::int64_t subpathCount, const std::int64_t* offsets,
                                     const GSTPoint<float>* points, GSFillPolygonDrawDelegate* delegate,
                                     VertexStorage& vertexStorage, MarkStorage& markStorage)
{
    m_bandCount = 1;
    m_pool = nullptr;
    m_vertices = nullptr;
    m_clipFloat = ToFloatRect(m_clip);
    m_subpathCount = subpathCount;
    m_offsets = offsets;
    m_points = points;
    m_delegate = delegate;
    m_pointCount = subpathCount > 0 ? offsets[subpathCount] : 0;
    if (m_pointCount > 8)
        m_mode &= ~0x40;
    if (m_pointCount < 3)
        return 2;
    // A coordinate that is not finite has no place on any row: nothing of the shape is drawn.
    for (std::int64_t i = 0; i < m_pointCount; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            m_pointCount = 0;
            return 2;
        }
    }

    if (delegate && delegate->WantsBounds()) {
        float x0 = points[0].x, y0 = points[0].y, x1 = x0 + 0.00001f, y1 = y0 + 0.00001f;
        for (std::int64_t i = 1; i < m_pointCount; ++i) {
            x0 = std::min(x0, points[i].x);
            y0 = std::min(y0, points[i].y);
            x1 = std::max(x1, points[i].x);
            y1 = std::max(y1, points[i].y);
        }
        float boxHeight = y1 - y0;
        double left = std::max<double>(x0, m_clipFloat.x);
        double top = std::max<double>(y0, m_clipFloat.y);
        double right = std::min<double>(x1, static_cast<double>(m_clipFloat.x) + m_clipFloat.width);
        double bottom = std::min<double>(y1, static_cast<double>(m_clipFloat.y) + m_clipFloat.height);
        double w = right - left;
        double h = bottom - top;
        if (!(w > 0.001) || !(h > 0.001)) {
            m_pointCount = 0;
            return 2;
        }
        m_clip = EnclosingIntRect({static_cast<float>(left), static_cast<float>(top), static_cast<float>(w),
                                   static_cast<float>(h)});
        m_clipFloat = ToFloatRect(m_clip);
        if (boxHeight > 1.0f) {
            m_bandCount = delegate->GetBandCount(m_clip, m_pointCount, &m_pool);
        } else {
            if (m_clip.width >= 1) {
                (void)delegate->Begin(m_clip);
                delegate->DrawSpan(m_clip.y, m_clip.x, m_clip.width);
                delegate->End();
            }
            m_pointCount = 0;
            return 2;
        }
    }

    if (markStorage.SetCount(m_pointCount) != 0)
        return 1;
    std::fill(markStorage.begin(), markStorage.end(), std::uint8_t{0});
    for (std::int64_t k = 0; k < subpathCount; ++k)
        if (offsets[k + 1] > offsets[k])
            markStorage[offsets[k + 1] - 1] = 1;
    m_marks = markStorage.Data();

    if (vertexStorage.SetCount(m_pointCount) != 0)
        return 1;
    // The vertices sorted by y, then x, then their place in the path, with their coordinates
    // beside them, so that the sort compares values in place instead of following a pointer for
    // each comparison. The order is complete, so that every sort gives the same one.
    GSFixArray<VertexSortKey, 256> keys;
    if (keys.SetCount(m_pointCount) != 0)
        return 1;
    for (std::int64_t i = 0; i < m_pointCount; ++i)
        keys[i] = {points[i].y, points[i].x, points + i};
    if (m_pointCount < kLeastRadixSorted || m_pointCount > INT32_MAX) {
        std::sort(keys.begin(), keys.end(), [](const VertexSortKey& a, const VertexSortKey& b) {
            return a.y != b.y ? a.y < b.y : a.x != b.x ? a.x < b.x : a.point < b.point;
        });
    } else {
        GSFixArray<VertexSortKey, 256> spare;
        if (spare.SetCount(m_pointCount) != 0)
            return 1;
        if (RadixSortVertices(keys.Data(), spare.Data(), m_pointCount) != keys.Data())
            std::copy(spare.begin(), spare.end(), keys.begin());
    }
    for (std::int64_t i = 0; i < m_pointCount; ++i)
        vertexStorage[i] = keys[i].point;
    m_vertices = vertexStorage.Data();

    // The first row is the one whose centre lies at or below the top vertex's row start: rounded
    // down also for negative coordinates.
    double top = std::floor(static_cast<double>(m_vertices[0]->y));
    double bottom = std::floor(static_cast<double>(m_vertices[m_pointCount - 1]->y) + 0.49);
    double clipTop = m_clip.y;
    double clipEnd = static_cast<double>(m_clip.y) + m_clip.height;
    m_worker.firstRow =
        static_cast<std::int32_t>(std::clamp(std::max(top, clipTop), -2147483648.0, 2147483647.0));
    m_worker.endRow =
        static_cast<std::int32_t>(std::clamp(std::min(bottom, clipEnd), -2147483648.0, 2147483647.0));
    return 0;
}

std::int64_t GSFillPolygonFloat::SuccessorF(std::int64_t i) const
{
    if (!IsLast(i))
        return i + 1;
    std::int64_t j = i;
    while (j > 0 && !IsLast(j - 1))
        --j;
    return j;
}

std::int64_t GSFillPolygonFloat::PredecessorF(std::int64_t i) const
{
    if (i > 0 && !IsLast(i - 1))
        return i - 1;
    std::int64_t j = i;
    while (!IsLast(j))
        ++j;
    return j;
}

bool GSFillPolygonFloat::IsLocalBottom(std::int64_t w, std::int64_t u, float tolerance) const
{
    const float wy = m_points[w].y;
    std::int64_t previous = u;
    std::int64_t current = w;
    std::int64_t guard = m_pointCount + 1;
    while (guard-- > 0) {
        std::int64_t pred = PredecessorF(current);
        std::int64_t next = pred == previous ? SuccessorF(current) : pred;
        if (next == u)
            return true;
        float ny = m_points[next].y;
        if (tolerance > 0.0f ? std::fabs(ny - wy) > tolerance : ny != wy)
            return ny < wy;
        previous = current;
        current = next;
    }
    return false;
}

bool GSFillPolygonFloat::InsertEdge(Worker::EdgeFloat edge, GSFixArray<Worker::EdgeFloat, 64>& active,
                                    bool sorted) const
{
    std::int64_t at = 0;
    const std::int64_t n = active.Count();
    const Worker::EdgeFloat* list = active.Data();
    // In a list sorted by x the edges left of the new one are a prefix: found by halving, the
    // place is the one the walk from the start gives.
    if (sorted) {
        at = std::partition_point(list, list + n, [&](const Worker::EdgeFloat& e) { return e.x < edge.x; }) -
             list;
    }
    while (at < n) {
        const Worker::EdgeFloat& e = list[at];
        if (e.x < edge.x) {
            ++at;
            continue;
        }
        if (e.x == edge.x) {
            bool pass = e.endY == edge.endY ? e.dxdy >= edge.dxdy : e.dxdy <= edge.dxdy;
            if (pass) {
                ++at;
                continue;
            }
        }
        break;
    }
    return active.InsertAt(at, edge) == 0;
}

void GSFillPolygonFloat::AddEdgesAt(Worker& worker, const GSTPoint<float>* v, float y, std::int32_t how) const
{
    const std::int64_t i = v - m_points;
    for (int side = 0; side < 2; ++side) {
        std::int64_t w = side == 0 ? PredecessorF(i) : SuccessorF(i);
        const GSTPoint<float>& lower = m_points[w];
        if (lower.y <= y)
            continue;
        Worker::EdgeFloat edge;
        edge.upper = i;
        float dx = lower.x - v->x;
        float dy = lower.y - v->y;
        edge.dxdy = static_cast<double>(dx) / static_cast<double>(dy);
        edge.x = (static_cast<double>(y) - v->y) * edge.dxdy + v->x + m_xBias;
        edge.endY = lower.y;
        if ((m_mode & 0x40) && IsLocalBottom(w, i, 0.0f))
            edge.endY = lower.y + 1.0f;
        edge.direction = side == 0 ? 1 : -1;
        worker.nextEnd = std::min(worker.nextEnd, edge.endY);
        // An edge without room is lost to the rows: the fill answers that memory ran out.
        if (how == kAppendEdge ? worker.incoming.Append(edge) != 0
                               : !InsertEdge(edge, worker.active, how == kInsertSorted))
            worker.outOfMemory = true;
    }
}

bool GSFillPolygonFloat::MergeIncoming(Worker& worker) const
{
    auto& active = worker.active;
    auto& incoming = worker.incoming;
    auto& merged = worker.merged;
    const std::int64_t n = active.Count();
    const std::int64_t k = incoming.Count();
    if (merged.SetCount(n + 2 * k) != 0)
        return false;
    // The new edges sorted in the spare end of the buffer, then merged in front of it.
    Worker::EdgeFloat* spare = merged.Data() + n + k;
    std::copy(incoming.begin(), incoming.end(), spare);
    auto byX = [](const Worker::EdgeFloat& a, const Worker::EdgeFloat& b) { return a.x < b.x; };
    std::sort(spare, spare + k, byX);
    std::merge(active.Data(), active.Data() + n, spare, spare + k, merged.Data(), byX);
    const Worker::EdgeFloat* all = merged.Data();
    for (std::int64_t i = 1; i < n + k; ++i) {
        if (!(all[i - 1].x < all[i].x))
            return false;
    }
    if (active.SetCount(n + k) != 0)
        return false;
    std::copy(all, all + n + k, active.Data());
    return true;
}

void GSFillPolygonFloat::AdvanceTo(Worker& worker, std::int64_t& cursor, float y) const
{
    auto& active = worker.active;
    // Edges that ended above the row centre leave; the order of the others stays.
    if (!(worker.nextEnd > y)) {
        std::int64_t kept = 0;
        Worker::EdgeFloat* edges = active.Data();
        const std::int64_t n = active.Count();
        float nextEnd = std::numeric_limits<float>::infinity();
        for (std::int64_t i = 0; i < n; ++i) {
            if (edges[i].endY > y) {
                nextEnd = std::min(nextEnd, edges[i].endY);
                edges[kept++] = edges[i];
            }
        }
        active.Truncate(kept);
        worker.nextEnd = nextEnd;
    }
    if (cursor < m_pointCount && m_vertices[cursor]->y <= y) {
        std::int64_t end = cursor + 1;
        while (end < m_pointCount && m_vertices[end]->y <= y)
            ++end;
        // Edges inserted into a list still sorted by x keep it sorted. Finding out whether it is
        // costs a pass over the list: paid only when more than two vertices are reached, and so
        // more than one walk along it saved.
        const Worker::EdgeFloat* edges = active.Data();
        const std::int64_t n = active.Count();
        bool sorted = end - cursor > 2;
        for (std::int64_t i = 1; sorted && i < n; ++i)
            sorted = edges[i - 1].x <= edges[i].x;
        if (!sorted || end - cursor < kLeastMergedVertices) {
            for (; cursor < end; ++cursor)
                AddEdgesAt(worker, m_vertices[cursor], y, sorted ? kInsertSorted : kInsertWalking);
            if (sorted)
                return;
        } else {
            // Many edges at once (the first row of a band above all): each insertion would move
            // the list, so they are sorted apart and merged into it. Where no two edges have the
            // same x, that is the one order the insertions give; else they are inserted in turn.
            worker.incoming.Truncate(0);
            for (; cursor < end; ++cursor)
                AddEdgesAt(worker, m_vertices[cursor], y, kAppendEdge);
            if (!MergeIncoming(worker)) {
                for (const Worker::EdgeFloat& edge : worker.incoming)
                    if (!InsertEdge(edge, active, true))
                        worker.outOfMemory = true;
            }
            return;
        }
    }
    SortByX(active.Data(), active.Count());
}

void GSFillPolygonFloat::ScanRows(Worker& worker) const
{
    if (!m_vertices)
        return;
    if (GSPixelRowCoverage* coverage = worker.delegate->GetRowCoverage()) {
        ScanRowsSummed(worker, *coverage);
        return;
    }
    GSFillPolygonDrawDelegate* delegate = worker.delegate;
    std::int64_t cursor = 0;
    float y = static_cast<float>(worker.firstRow) + 0.5f;
    for (std::int32_t row = worker.firstRow; row < worker.endRow; ++row, y += 1.0f) {
        AdvanceTo(worker, cursor, y);
        EmitRow(worker, [&](std::int64_t s, std::int64_t e) {
            delegate->DrawSpan(row, static_cast<std::int32_t>(s), static_cast<std::int32_t>(e - s + 1));
        });
    }
}

namespace {

// FloorToPixel without a library call on the hot path: the same values, NaN included.
inline std::int64_t FastFloorToPixel(double x)
{
    if (x > -4.0e9 && x < 4.0e9) {
        auto i = static_cast<std::int64_t>(x);
        return i - (x < static_cast<double>(i) ? 1 : 0);
    }
    return FloorToPixel(x);
}

// One pixel row from the shares of its span edges (signs +1 and -1 in turn): painted by the
// delegate when it paints rows from shares, every edge's shares are packed and each edge keeps to
// cells left of the next one's; else added to the row coverage (walkWide(j) adds edge j when its
// shares are not packed) and finished.
template <class WalkWide>
void FinishShares(GSFillPolygonDrawDelegate* delegate, bool paints, GSPixelRowCoverage& coverage,
                  std::int32_t* deltas, std::int32_t y, const gs::kernels::EdgeCellShares* shares,
                  const std::int32_t* signs, std::int32_t m, bool packed, WalkWide&& walkWide)
{
    bool apart = paints && packed;
    for (std::int32_t j = 1; apart && j < m; ++j)
        apart = shares[j - 1].high < shares[j].low;
    if (apart) {
        delegate->PaintEdgeShares(y, shares, m);
        return;
    }
    coverage.StartRow(y);
    for (std::int32_t j = 0; j < m; ++j) {
        const gs::kernels::EdgeCellShares& e = shares[j];
        if (e.fields != gs::kernels::kWideShares)
            gs::kernels::AddCellShares(e, signs[j], deltas);
        else
            walkWide(j);
        coverage.MarkCellsInOrder(e.low, e.high + 1);
    }
    delegate->End();
}

// The sub-pixel columns [low, high] that the spans of a summed row are cut to: the clip's and
// the row coverage's.
std::pair<double, double> SpanEdgeRoom(const GSTRect<std::int32_t>& clip, const GSPixelRowCoverage& coverage)
{
    const std::int64_t low = std::max<std::int64_t>(clip.x, coverage.SpanStart());
    const std::int64_t high = std::max(
        low, std::min<std::int64_t>(static_cast<std::int64_t>(clip.x) + clip.width, coverage.SpanEnd()));
    return {static_cast<double>(low), static_cast<double>(high)};
}

// Whether a span edge that lies between a and b on every sub-row stays inside that room by far
// more than any rounding, so that its boundaries need no cutting.
bool InsideSpanEdgeRoom(const std::pair<double, double>& room, double a, double b)
{
    const double margin = 1e-6 * (1.0 + std::fabs(a) + std::fabs(b));
    return std::min(a, b) > room.first + margin && std::max(a, b) < room.second - margin;
}

std::int32_t FloorDiv(std::int32_t v, std::int32_t d)
{
    std::int32_t q = v / d;
    return (v % d != 0 && v < 0) ? q - 1 : q;
}

} // namespace

void GSFillPolygonFloat::ScanRowsSummed(Worker& worker, GSPixelRowCoverage& coverage) const
{
    GSFillPolygonDrawDelegate* delegate = worker.delegate;
    const std::int32_t factor = std::max(1, coverage.YFactor());
    std::int64_t cursor = 0;
    float y = static_cast<float>(worker.firstRow) + 0.5f;
    std::int32_t row = worker.firstRow;
    while (row < worker.endRow) {
        const std::int32_t pixelRow = FloorDiv(row, factor);
        if (coverage.HasRow() && coverage.Row() != pixelRow)
            delegate->End();
        if (!coverage.HasRow())
            coverage.StartRow(pixelRow);
        const std::int64_t groupEnd =
            std::min<std::int64_t>(worker.endRow, static_cast<std::int64_t>(pixelRow) * factor + factor);
        AdvanceTo(worker, cursor, y);
        // From the top of a pixel row, whole rows are summed at once as far as they can be.
        if (row == pixelRow * factor) {
            const auto left = static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(worker.endRow) - row, INT32_MAX));
            const std::int32_t steady = SumWholeRows(worker, cursor, y, pixelRow, left, coverage);
            if (steady > 0) {
                // The run stays below 2^22, where y + steady is what steady additions of 1 give.
                row += steady;
                y += static_cast<float>(steady);
                continue;
            }
        }
        const std::int32_t done =
            SumWholeSubRows(worker, cursor, y, static_cast<std::int32_t>(groupEnd - row), coverage);
        if (done > 0) {
            row += done;
            for (std::int32_t k = 0; k < done; ++k)
                y += 1.0f;
            continue;
        }
        EmitRow(worker, [&](std::int64_t s, std::int64_t e) {
            coverage.AddSpan(static_cast<std::int32_t>(s), static_cast<std::int32_t>(e - s + 1));
        });
        ++row;
        y += 1.0f;
    }
}

template <class LastX> bool GSFillPolygonFloat::AssignRoles(Worker& worker, double steps, LastX&& lastX) const
{
    const Worker::EdgeFloat* edges = worker.active.Data();
    const std::int64_t n = worker.active.Count();
    if (worker.roles.SetCount(n) != 0)
        return false;
    std::int8_t* roles = worker.roles.Data();
    // The order must hold on every sub-row, so that no bubble pass would swap: neighbours stay
    // apart at the first and the last sub-row by far more than the rounding of the additions.
    for (std::int64_t i = 1; i < n; ++i) {
        const Worker::EdgeFloat& a = edges[i - 1];
        const Worker::EdgeFloat& b = edges[i];
        const double first = b.x - a.x;
        const double last = lastX(i) - lastX(i - 1);
        const double tolerance =
            1e-9 * (1.0 + std::fabs(a.x) + std::fabs(b.x) + steps * (std::fabs(a.dxdy) + std::fabs(b.dxdy)));
        if (!(first > tolerance && last > tolerance))
            return false;
    }
    // Which edges start and end the spans: the same on every sub-row, since the order is.
    if (IsNonZero()) {
        std::int32_t sum = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            roles[i] = sum == 0 ? 1 : 0;
            sum += edges[i].direction;
            if (sum == 0)
                roles[i] = -1;
        }
        if (sum != 0)
            return false;
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            roles[i] = static_cast<std::int8_t>(i + 1 < n || i % 2 != 0 ? (i % 2 == 0 ? 1 : -1) : 0);
    }
    return true;
}

std::int32_t GSFillPolygonFloat::SumWholeRows(Worker& worker, std::int64_t& cursor, float y,
                                              std::int32_t pixelRow, std::int32_t limit,
                                              GSPixelRowCoverage& coverage) const
{
    constexpr std::int64_t kMostVertices = 8;
    const std::int32_t factor = coverage.YFactor();
    const std::int64_t n = worker.active.Count();
    if (n == 0 || factor < 2 || factor > 16 || limit < factor || !(std::fabs(y) < 4194304.0f))
        return 0;
    if (worker.steps.SetCount(n) != 0 || worker.reach.SetCount(n) != 0 || worker.pieces.SetCount(n) != 0 ||
        worker.nextEdges.SetCount(n) != 0 || worker.nextReach.SetCount(n) != 0 ||
        worker.nextSteps.SetCount(n) != 0 || worker.runEdges.SetCount(n) != 0 ||
        worker.runPieces.SetCount(n) != 0 || worker.runSigns.SetCount(n) != 0 ||
        worker.runShares.SetCount(n) != 0 || worker.taken.SetCount(n) != 0 || worker.runX.SetCount(n) != 0 ||
        worker.runSteps.SetCount(n) != 0)
        return 0;
    Worker::EdgeFloat* edges = worker.active.Data();
    double* steps = worker.steps.Data();
    std::int64_t* reach = worker.reach.Data();
    // Each edge's place on any sub-row ahead is x + k x step, as far as its reach.
    for (std::int64_t i = 0; i < n; ++i) {
        reach[i] = gs::kernels::ExactEdgeReach(edges[i].x, edges[i].dxdy, &steps[i]);
        if (reach[i] < 1)
            return 0;
    }
    // Which edges start and end the spans: the same on every row, since the order holds and an
    // edge that goes on at a vertex goes the same way.
    if (!AssignRoles(worker, 0.0, [&](std::int64_t i) { return edges[i].x; }))
        return 0;
    const std::int8_t* roles = worker.roles.Data();
    const std::pair<double, double> spanRoom = SpanEdgeRoom(m_clip, coverage);
    const GSPixelRowCoverage::StepCells cells = coverage.GetStepCells();
    if (cells.spanStart < 0)
        return 0;
    std::int32_t* run = worker.runEdges.Data();
    std::int32_t* signs = worker.runSigns.Data();
    std::int32_t m = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (roles[i] != 0) {
            run[m] = static_cast<std::int32_t>(i);
            signs[m] = roles[i];
            ++m;
        }
    }
    GSFillPolygonDrawDelegate* delegate = worker.delegate;
    bool paints = m % 2 == 0 && delegate->PaintsEdgeShares();
    for (std::int32_t j = 0; paints && j < m; ++j)
        paints = signs[j] == (j % 2 == 0 ? 1 : -1);
    gs::kernels::EdgePieces* pieces = worker.pieces.Data();
    gs::kernels::EdgePieces* runPieces = worker.runPieces.Data();
    Worker::EdgeFloat* next = worker.nextEdges.Data();
    std::int64_t* nextReach = worker.nextReach.Data();
    double* nextSteps = worker.nextSteps.Data();
    std::int8_t* taken = worker.taken.Data();
    const auto origin = static_cast<double>(cells.spanStart);
    const gs::kernels::ChainShareWalk walkShares = gs::kernels::GetChainShareWalk();
    const gs::kernels::EdgeStepWalk walkEdge = gs::kernels::GetEdgeStepWalk();
    auto placeAt = [&](std::int64_t i, std::int32_t j) {
        const gs::kernels::EdgePieces& e = pieces[i];
        return j < e.split ? e.x0 + static_cast<double>(j) * e.step0
                           : e.x1 + static_cast<double>(j - e.split) * e.step1;
    };
    const gs::kernels::RowShareWalk walkRowShares = gs::kernels::GetRowShareWalk();
    auto apart = [](double a, double b) { return b - a > 1e-9 * (1.0 + std::fabs(a) + std::fabs(b)); };

    std::int32_t done = 0;
    float rowY = y;
    // Row centres below 2^22 are exact in float: rowY + j is what j additions of 1 give.
    while (limit - done >= factor && std::fabs(rowY) < 4194304.0f) {
        // First the whole rows whose sub-row centres all lie above the next vertex or edge end, in
        // one run when the order holds at its first and its last sub-row (and so between).
        const float event =
            std::min(worker.nextEnd,
                     cursor < m_pointCount ? m_vertices[cursor]->y : std::numeric_limits<float>::infinity());
        const double room =
            std::ceil(static_cast<double>(std::min(event, 4194304.0f)) - static_cast<double>(rowY));
        std::int64_t rows =
            std::min((limit - done) / factor, room > 0.0 ? static_cast<std::int32_t>(room) / factor : 0);
        for (std::int64_t i = 0; rows > 0 && i < n; ++i) {
            if (reach[i] < rows * factor)
                rows = reach[i] / factor;
        }
        while (rows >= 1 && !(rowY + static_cast<float>(rows * factor - 1) < event))
            --rows;
        if (rows >= 2) {
            const auto total = static_cast<std::int32_t>(rows * factor);
            const double lastStep = total - 1;
            bool holds = true;
            for (std::int64_t i = 1; holds && i < n; ++i)
                holds = apart(edges[i - 1].x, edges[i].x) &&
                        apart(edges[i - 1].x + lastStep * steps[i - 1], edges[i].x + lastStep * steps[i]);
            for (std::int32_t j = 0; holds && j < m; ++j) {
                const std::int64_t i = run[j];
                holds = InsideSpanEdgeRoom(spanRoom, edges[i].x, edges[i].x + lastStep * steps[i]);
                worker.runX[j] = edges[i].x;
                worker.runSteps[j] = steps[i];
            }
            if (holds) {
                if (done == 0 && coverage.HasRow())
                    delegate->End();
                gs::kernels::EdgeCellShares* shares = worker.runShares.Data();
                for (std::int64_t r = 0; r < rows; ++r) {
                    const auto k = static_cast<double>(r * factor);
                    const bool packed = walkRowShares(worker.runX.Data(), worker.runSteps.Data(), m, k,
                                                      factor, origin, cells.shift, shares);
                    FinishShares(delegate, paints, coverage, cells.deltas,
                                 static_cast<std::int32_t>(pixelRow + done / factor + r), shares, signs, m,
                                 packed, [&](std::int32_t j) {
                                     (void)walkEdge(worker.runX[j] + k * worker.runSteps[j],
                                                    worker.runSteps[j], factor, origin, signs[j], cells.shift,
                                                    cells.deltas);
                                 });
                }
                for (std::int64_t i = 0; i < n; ++i) {
                    edges[i].x += static_cast<double>(total) * steps[i];
                    reach[i] -= total;
                }
                done += total;
                rowY += static_cast<float>(total);
                continue;
            }
        }
        // Then one row at a time, also through vertices.
        const float lastY = rowY + static_cast<float>(factor - 1);
        std::int64_t end = cursor;
        while (end < m_pointCount && end - cursor <= kMostVertices && m_vertices[end]->y <= lastY)
            ++end;
        if (end - cursor > kMostVertices)
            break;
        for (std::int64_t i = 0; i < n; ++i) {
            pieces[i] = {edges[i].x, steps[i], 0.0, 0.0, factor};
            taken[i] = 0;
        }
        bool replaced = false;
        // Each vertex of the row ends one active edge and begins the next edge of the outline,
        // which takes the ended edge's place from the sub-row whose centre reaches the vertex on.
        bool steady = true;
        for (std::int64_t c = cursor; steady && c < end; ++c) {
            const GSTPoint<float>* v = m_vertices[c];
            const std::int64_t at = v - m_points;
            // The first sub-row whose centre rowY + split reaches the vertex (the difference is
            // exact: floats below 2^22 differ by a double without rounding); 0 for a vertex
            // between the last row's centres and this one's first.
            const auto split = static_cast<std::int32_t>(
                std::max(0.0, std::ceil(static_cast<double>(v->y) - static_cast<double>(rowY))));
            const float ys = rowY + static_cast<float>(split);
            const std::int64_t before = PredecessorF(at);
            const std::int64_t after = SuccessorF(at);
            const bool down0 = m_points[before].y > ys;
            const bool down1 = m_points[after].y > ys;
            if (down0 == down1) {
                steady = false;
                break;
            }
            const std::int64_t above = down0 ? after : before;
            const std::int64_t below = down0 ? before : after;
            // The ended edge was added at the neighbour above, towards this vertex.
            std::int64_t slot = -1;
            for (std::int64_t i = 0; i < n; ++i) {
                const Worker::EdgeFloat& e = edges[i];
                if (e.upper == above && e.endY == v->y && !taken[i] &&
                    (e.direction == 1 ? PredecessorF(above) : SuccessorF(above)) == at) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0 || (split > 0 && reach[slot] < split)) {
                steady = false;
                break;
            }
            // The new edge as AddEdgesAt makes it on that sub-row.
            Worker::EdgeFloat edge;
            const GSTPoint<float>& lower = m_points[below];
            edge.upper = at;
            const float dx = lower.x - v->x;
            const float dy = lower.y - v->y;
            edge.dxdy = static_cast<double>(dx) / static_cast<double>(dy);
            edge.x = (static_cast<double>(ys) - v->y) * edge.dxdy + v->x + m_xBias;
            edge.endY = lower.y;
            if ((m_mode & 0x40) && IsLocalBottom(below, at, 0.0f))
                edge.endY = lower.y + 1.0f;
            edge.direction = down0 ? 1 : -1;
            double step = 0.0;
            const std::int64_t newReach = gs::kernels::ExactEdgeReach(edge.x, edge.dxdy, &step);
            if (edge.direction != edges[slot].direction || !(edge.endY > lastY) ||
                newReach < factor - split) {
                steady = false;
                break;
            }
            if (split > 0)
                pieces[slot] = {pieces[slot].x0, pieces[slot].step0, edge.x, step, split};
            else
                pieces[slot] = {edge.x, step, 0.0, 0.0, factor};
            replaced = true;
            edge.x += static_cast<double>(factor - split) * step;
            next[slot] = edge;
            nextSteps[slot] = step;
            nextReach[slot] = newReach - (factor - split);
            taken[slot] = 1;
        }
        if (!steady)
            break;
        // The edges that go through the row step exactly across it, and no other edge ends in it.
        for (std::int64_t i = 0; steady && i < n; ++i)
            steady = taken[i] != 0 || (edges[i].endY > lastY && reach[i] >= factor);
        // The order holds on every sub-row, apart by far more than any rounding: between the ends
        // of the pieces both places go straight, so that it holds wherever it holds at those ends.
        for (std::int64_t i = 1; steady && i < n; ++i) {
            const gs::kernels::EdgePieces& a = pieces[i - 1];
            const gs::kernels::EdgePieces& b = pieces[i];
            steady = apart(a.x0, b.x0) && apart(placeAt(i - 1, factor - 1), placeAt(i, factor - 1));
            if (steady && !replaced)
                continue;
            const std::int32_t ends[4] = {a.split - 1, std::min(a.split, factor - 1), b.split - 1,
                                          std::min(b.split, factor - 1)};
            for (const std::int32_t j : ends)
                steady = steady && apart(placeAt(i - 1, j), placeAt(i, j));
        }
        // The span edges' pieces stay inside the cells and the clip.
        for (std::int32_t j = 0; steady && j < m; ++j) {
            const std::int64_t i = run[j];
            const gs::kernels::EdgePieces& e = pieces[i];
            steady = e.split == factor ? InsideSpanEdgeRoom(spanRoom, e.x0, placeAt(i, factor - 1))
                                       : InsideSpanEdgeRoom(spanRoom, e.x0, placeAt(i, e.split - 1)) &&
                                             InsideSpanEdgeRoom(spanRoom, e.x1, placeAt(i, factor - 1));
            // Field by field: a copy of the whole record costs more here.
            gs::kernels::EdgePieces& r = runPieces[j];
            r.x0 = e.x0;
            r.step0 = e.step0;
            r.x1 = e.x1;
            r.step1 = e.step1;
            r.split = e.split;
        }
        if (!steady)
            break;

        // The row the caller started is still empty.
        if (done == 0 && coverage.HasRow())
            delegate->End();
        const bool packed = walkShares(runPieces, m, factor, origin, cells.shift, worker.runShares.Data());
        FinishShares(delegate, paints, coverage, cells.deltas, pixelRow + done / factor,
                     worker.runShares.Data(), signs, m, packed, [&](std::int32_t j) {
                         const gs::kernels::EdgePieces& e = runPieces[j];
                         (void)walkEdge(e.x0, e.step0, e.split, origin, signs[j], cells.shift, cells.deltas);
                         if (e.split < factor)
                             (void)walkEdge(e.x1, e.step1, factor - e.split, origin, signs[j], cells.shift,
                                            cells.deltas);
                     });
        // The active list as the sub-rows would have left it.
        if (replaced) {
            float nextEnd = std::numeric_limits<float>::infinity();
            for (std::int64_t i = 0; i < n; ++i) {
                if (taken[i] != 0) {
                    edges[i] = next[i];
                    steps[i] = nextSteps[i];
                    reach[i] = nextReach[i];
                } else {
                    edges[i].x += static_cast<double>(factor) * steps[i];
                    reach[i] -= factor;
                }
                nextEnd = std::min(nextEnd, edges[i].endY);
            }
            worker.nextEnd = nextEnd;
        } else {
            for (std::int64_t i = 0; i < n; ++i) {
                edges[i].x += static_cast<double>(factor) * steps[i];
                reach[i] -= factor;
            }
        }
        cursor = end;
        done += factor;
        rowY += static_cast<float>(factor);
    }
    return done;
}

std::int32_t GSFillPolygonFloat::SumWholeSubRows(Worker& worker, std::int64_t cursor, float y,
                                                 std::int32_t limit, GSPixelRowCoverage& coverage) const
{
    if (limit < 2)
        return 0;
    Worker::EdgeFloat* edges = worker.active.Data();
    const std::int64_t n = worker.active.Count();
    // The sub-rows up to the next one that reaches a vertex or sees an edge end.
    const float event =
        std::min(worker.nextEnd,
                 cursor < m_pointCount ? m_vertices[cursor]->y : std::numeric_limits<float>::infinity());
    std::int32_t count = limit;
    // Below 2^23 row centres are exact in float: y + k is what k additions of 1 give.
    if (!(std::fabs(y) < 8388608.0f && y + static_cast<float>(limit - 1) < event)) {
        count = 1;
        for (float next = y + 1.0f; count < limit && next < event; next += 1.0f)
            ++count;
    }
    if (count < 2)
        return 0;
    if (n == 0)
        return count;
    if (!AssignRoles(worker, count - 1,
                     [&](std::int64_t i) { return edges[i].x + (count - 1) * edges[i].dxdy; }))
        return 0;
    const std::int8_t* roles = worker.roles.Data();
    const double steps = count - 1;
    // A span [floor(x start), floor(x end) - 1] clipped is a step up at the clamped start and a
    // step down at the clamped floor(x end); an empty one gives two steps at one place.
    const std::pair<double, double> spanRoom = SpanEdgeRoom(m_clip, coverage);
    const double lowX = spanRoom.first;
    const double highX = spanRoom.second;
    const GSPixelRowCoverage::StepCells cells = coverage.GetStepCells();
    const auto startX = static_cast<double>(cells.spanStart);
    const bool startsRightOfZero = cells.spanStart >= 0;
    const gs::kernels::EdgeStepWalk walkSteps = gs::kernels::GetEdgeStepWalk();
    for (std::int64_t i = 0; i < n; ++i) {
        Worker::EdgeFloat& e = edges[i];
        double x = e.x;
        const double dxdy = e.dxdy;
        const std::int32_t sign = roles[i];
        // Where the additions of the sub-rows are exact multiples of one step, the edge's place
        // on every sub-row is known at once instead of one addition after another; that pays
        // for groups of some sub-rows only.
        double exactStep = 0.0;
        const bool exact = count >= 8 && gs::kernels::ExactEdgeStep(x, dxdy, count, &exactStep);
        if (sign == 0) {
            if (exact) {
                e.x = x + static_cast<double>(count) * exactStep;
                continue;
            }
            for (std::int32_t k = 0; k < count; ++k)
                x += dxdy;
            e.x = x;
            continue;
        }
        // Steps of one edge fall into few cells: each cell's share is summed in registers and
        // written when the next step leaves the cell. Cut to [low, high] before the floor, which
        // is the same as cutting the floor (and sends NaN to low, as FloorToPixel does).
        // With the cells starting at or right of 0, v - span start is exact (both are multiples
        // of the ulp of v, and the difference is no larger than v) and not negative, so that
        // truncation is the floor.
        auto stepAt = [&](double v) {
            v = v > lowX ? v : lowX;
            v = v < highX ? v : highX;
            if (startsRightOfZero)
                return static_cast<std::int32_t>(v - startX);
            auto whole = static_cast<std::int32_t>(v);
            return whole - (v < static_cast<double>(whole) ? 1 : 0) - cells.spanStart;
        };
        // The shift is a constant for the usual factors, so that the compiler folds it.
        auto walk = [&](auto stepOf, auto shift) {
            const std::int32_t sh = shift;
            const std::int32_t fx = 1 << sh;
            const std::int32_t mask = fx - 1;
            const std::int32_t firstStep = stepOf(x);
            std::int32_t step = firstStep;
            std::int32_t cell = step >> sh;
            std::int32_t right = step & mask;
            std::int32_t inCell = 1;
            for (std::int32_t k = 1; k < count; ++k) {
                x += dxdy;
                step = stepOf(x);
                const std::int32_t c = step >> sh;
                if (c != cell) {
                    cells.deltas[cell] += sign * (inCell * fx - right);
                    cells.deltas[cell + 1] += sign * right;
                    cell = c;
                    right = 0;
                    inCell = 0;
                }
                right += step & mask;
                ++inCell;
            }
            cells.deltas[cell] += sign * (inCell * fx - right);
            cells.deltas[cell + 1] += sign * right;
            x += dxdy;
            return std::pair<std::int32_t, std::int32_t>{firstStep, step};
        };
        // An edge that stays well inside [low, high] on every sub-row needs no cutting (x moves
        // one way, so the first and the last sub-row bound it).
        const double lastX = x + steps * dxdy;
        const double margin = 1e-6 * (1.0 + std::fabs(x) + std::fabs(lastX));
        const bool inside =
            startsRightOfZero && std::min(x, lastX) > lowX + margin && std::max(x, lastX) < highX - margin;
        if (inside && exact && count <= 16) {
            const auto [first, last] =
                walkSteps(x, exactStep, count, startX, sign, cells.shift, cells.deltas);
            e.x = x + static_cast<double>(count) * exactStep;
            coverage.Mark(std::min(first, last) + cells.spanStart, std::max(first, last) + cells.spanStart);
            continue;
        }
        auto uncut = [&](double v) { return static_cast<std::int32_t>(v - startX); };
        auto run = [&](auto shift) { return inside ? walk(uncut, shift) : walk(stepAt, shift); };
        const auto [first, q] = cells.shift == 4   ? run(std::integral_constant<std::int32_t, 4>{})
                                : cells.shift == 2 ? run(std::integral_constant<std::int32_t, 2>{})
                                                   : run(cells.shift);
        const std::int32_t p = q + cells.spanStart;
        e.x = x;
        coverage.Mark(std::min(first + cells.spanStart, p), std::max(first + cells.spanStart, p));
    }
    return count;
}

template <class Draw> void GSFillPolygonFloat::EmitRow(Worker& worker, Draw&& draw) const
{
    Worker::EdgeFloat* edges = worker.active.Data();
    const std::int64_t n = worker.active.Count();
    const std::int64_t clipLeft = m_clip.x;
    const std::int64_t clipRight = static_cast<std::int64_t>(m_clip.x) + m_clip.width - 1;
    auto clipped = [&](std::int64_t s, std::int64_t e) {
        s = std::max(s, clipLeft);
        e = std::min(e, clipRight);
        if (s <= e)
            draw(s, e);
    };
    if (IsNonZero()) {
        std::int32_t sum = 0;
        std::int64_t start = 0;
        std::int64_t end = LLONG_MIN;
        for (std::int64_t i = 0; i < n; ++i) {
            if (sum == 0)
                start = FastFloorToPixel(edges[i].x);
            else
                end = FastFloorToPixel(edges[i].x) - 1;
            edges[i].x += edges[i].dxdy;
            sum += edges[i].direction;
            if (sum == 0 && start <= end)
                clipped(start, end);
        }
        if (sum != 0 && start <= end)
            clipped(start, end);
        return;
    }
    PendingSpan pending;
    for (std::int64_t i = 0; i + 1 < n; i += 2) {
        std::int64_t s = std::max(FastFloorToPixel(edges[i].x), clipLeft);
        std::int64_t e = std::min(FastFloorToPixel(edges[i + 1].x) - 1, clipRight);
        edges[i].x += edges[i].dxdy;
        edges[i + 1].x += edges[i + 1].dxdy;
        if (s <= e)
            pending.Add(s, e, draw);
    }
    if (n % 2 != 0)
        edges[n - 1].x += edges[n - 1].dxdy;
    pending.Flush(draw);
}

bool GSFillPolygonFloat::EnsureWorkers(std::int32_t n)
{
    try {
        m_workers.reserve(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (static_cast<std::int32_t>(m_workers.size()) < n) {
        auto* worker = new (std::nothrow) Worker;
        if (!worker)
            return false;
        worker->Retain();
        m_workers.push_back(worker);
    }
    return true;
}

std::int32_t GSFillPolygonFloat::SplitBands(std::int32_t first, std::int32_t end, std::int32_t n,
                                            std::int32_t a,
                                            std::vector<std::pair<std::int32_t, std::int32_t>>& bands)
{
    bands.assign(static_cast<std::size_t>(std::max(n, 1)), {0, 0});
    if (a < 1)
        a = 1;
    if (n < 2) {
        bands[0] = {first, end};
        return 0;
    }
    std::int64_t H = (static_cast<std::int64_t>(end) - first) / n;
    H -= H % a;
    if (H == 0)
        H = a;
    std::int64_t cur = end;
    std::int32_t used = 0;
    for (std::int32_t k = n - 2; k >= 0; --k) {
        std::int64_t top = (cur - H) - ((cur - H) % a);
        if (top <= first)
            break;
        bands[static_cast<std::size_t>(k) + 1] = {static_cast<std::int32_t>(top),
                                                  static_cast<std::int32_t>(cur)};
        cur = top;
        ++used;
    }
    bands[0] = {first, static_cast<std::int32_t>(cur)};
    return used;
}

namespace {

// Chunks per thread of a banded fill, the most points an outline may have to be cut that
// finely, and the most chunks of a fill (one bit each in the taken mask).
constexpr std::int32_t kChunksPerThread = 4;
constexpr std::int64_t kManyChunkPoints = 4096;
constexpr std::int32_t kMostChunks = 64;

} // namespace

bool GSFillPolygonFloat::RunBands(GSFillPolygonDrawDelegate* delegate)
{
    m_worker.owner = this;
    m_worker.delegate = delegate;
    m_worker.outOfMemory = false;
    std::int32_t n = m_bandCount;
    if (n >= 2 && (!m_pool || m_pool->GetWorkerCount() < n - 1))
        n = m_pool ? m_pool->GetWorkerCount() + 1 : 1;
    n = std::min(n, kMostChunks);
    // Without room for the workers every row is scanned on the calling thread.
    if (n < 2 || !EnsureWorkers(n - 1)) {
        m_worker.Run();
        return !m_worker.outOfMemory;
    }
    const std::int32_t first = m_worker.firstRow;
    const std::int32_t end = m_worker.endRow;
    // More chunks than threads, so that a thread that wakes late or scans a busy part of the
    // shape leaves the rest to the others; each chunk brings its active edges down from the top
    // again, which costs little for outlines of few points only.
    m_chunksPerThread =
        m_pointCount <= kManyChunkPoints ? std::clamp(kMostChunks / n, 1, kChunksPerThread) : 1;
    try {
        SplitBands(first, end, n * m_chunksPerThread, std::max(1, delegate->GetRowAlignment()), m_chunks);
    } catch (const std::bad_alloc&) {
        m_worker.Run();
        return !m_worker.outOfMemory;
    }
    m_taken.store(0, std::memory_order_relaxed);
    m_worker.slot = 0;
    std::int32_t queued = 0;
    for (std::int32_t k = 0; k < n - 1; ++k) {
        Worker& worker = *m_workers[static_cast<std::size_t>(k)];
        worker.owner = this;
        worker.slot = k + 1;
        worker.delegate = delegate->CreateWorkerDelegate(k);
        worker.firstRow = first;
        worker.endRow = first;
        worker.outOfMemory = false;
        // A band without a delegate of its own leaves its chunks to the other threads.
        if (!worker.delegate)
            continue;
        worker.state.store(Worker::kQueued, std::memory_order_release);
        m_pool->EnqueueOnThread(k, &worker);
        queued = k + 1;
    }
    m_worker.ScanChunks();
    // Every chunk is taken: entries that no thread has reached yet are closed and taken out of
    // their queues (so that the pool is handed back idle, as callers that share it expect, without
    // waiting for a sleeping thread to wake); the threads still scanning are waited for.
    for (std::int32_t k = 0; k < queued; ++k) {
        Worker& worker = *m_workers[static_cast<std::size_t>(k)];
        if (!worker.delegate)
            continue;
        std::uint32_t expected = Worker::kQueued;
        if (worker.state.compare_exchange_strong(expected, Worker::kDone, std::memory_order_acquire)) {
            // A thread that took the entry already finds it closed and leaves it at once.
            if (!m_pool->WithdrawFromThread(k, &worker))
                m_pool->WaitWorkerIdle(k);
            continue;
        }
        while (expected != Worker::kDone) {
            worker.state.wait(expected, std::memory_order_acquire);
            expected = worker.state.load(std::memory_order_acquire);
        }
        m_pool->WaitWorkerIdle(k);
    }
    m_worker.firstRow = first;
    m_worker.endRow = end;
    // Each worker's flag was last written by its own thread before the wait above saw it done.
    bool complete = !m_worker.outOfMemory;
    for (std::int32_t k = 0; k < queued; ++k)
        complete = complete && !m_workers[static_cast<std::size_t>(k)]->outOfMemory;
    return complete;
}

// ==== containment =====================================================================================

GSFillPolygonHitTest::GSFillPolygonHitTest(std::int32_t mode) : m_filler(mode)
{
    m_filler.SetXBias(0.0);
}

GSStatus GSFillPolygonHitTest::Prepare(const GSDrawingPath<float>& container)
{
    m_prepared = false;
    m_path = &container;
    if (container.HasCurves()) {
        m_flattened.Clear();
        if (FlattenPath(container, 0.5f, 0, 0.0f, m_flattened) != 0)
            return 1;
        m_path = &m_flattened;
    }
    std::int64_t n = SubpathOffsetsOfPath(*m_path, m_offsets);
    if (n == 0)
        return 0;
    GSStatus status =
        m_filler.Prepare(n, m_offsets.Data(), m_path->points.Data(), nullptr, m_vertices, m_marks);
    m_prepared = status == 0;
    return status;
}

bool GSFillPolygonHitTest::ContainsPath(const GSDrawingPath<float>& path)
{
    if (!m_prepared)
        return false;
    for (std::int64_t i = path.Count() - 1; i >= 0; --i)
        if (!ContainsPoint(path.points[i]))
            return false;
    return true;
}

bool GSFillPolygonHitTest::ContainsPoint(GSTPoint<float> p)
{
    if (!m_prepared || !m_filler.m_vertices || !std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    constexpr float kTolerance = 0.0005f;
    const GSFillPolygonFloat& f = m_filler;
    GSFillPolygonFloat::Worker worker;
    auto& active = worker.active;
    for (std::int64_t c = 0; c < f.m_pointCount && f.m_vertices[c]->y <= p.y; ++c) {
        const GSTPoint<float>* v = f.m_vertices[c];
        std::int64_t i = v - f.m_points;
        for (int side = 0; side < 2; ++side) {
            std::int64_t w = side == 0 ? f.PredecessorF(i) : f.SuccessorF(i);
            const GSTPoint<float>& lower = f.m_points[w];
            if (std::fabs(lower.y - v->y) < kTolerance)
                continue;
            if (std::fabs(lower.y - p.y) >= kTolerance) {
                if (!(lower.y > p.y))
                    continue;
            } else {
                // The lower end lies on the point's row: only a local bottom keeps the edge.
                const float wy = lower.y;
                std::int64_t previous = i;
                std::int64_t current = w;
                bool keep = false;
                std::int64_t guard = f.m_pointCount + 1;
                while (guard-- > 0) {
                    std::int64_t pred = f.PredecessorF(current);
                    std::int64_t next = pred == previous ? f.SuccessorF(current) : pred;
                    if (next == i)
                        break;
                    if (std::fabs(f.m_points[next].y - wy) > kTolerance) {
                        keep = f.m_points[next].y < wy;
                        break;
                    }
                    previous = current;
                    current = next;
                }
                if (!keep)
                    continue;
            }
            GSFillPolygonFloat::Worker::EdgeFloat edge;
            edge.upper = i;
            float dx = lower.x - v->x;
            float dy = lower.y - v->y;
            edge.dxdy = static_cast<double>(dx) / static_cast<double>(dy);
            edge.x = (static_cast<double>(p.y) - v->y) * edge.dxdy + v->x;
            edge.endY = lower.y;
            edge.direction = side == 0 ? 1 : -1;
            if (!f.InsertEdge(edge, active))
                return false; // without room for every edge the answer is unknown
        }
    }
    const auto* edges = active.Data();
    const std::int64_t n = active.Count();
    if (f.IsNonZero()) {
        std::int32_t sum = 0;
        float s = 0.0f;
        float e = 0.0f;
        for (std::int64_t k = 0; k < n; ++k) {
            float x = static_cast<float>(edges[k].x);
            if (sum == 0)
                s = x;
            sum += edges[k].direction;
            if (sum == 0) {
                e = x;
                if (s <= e && s < p.x && p.x < e)
                    return std::fabs(p.x - s) >= kTolerance && std::fabs(p.x - e) >= kTolerance;
            }
        }
        if (sum != 0 && n > 0) {
            e = static_cast<float>(edges[n - 1].x);
            return s <= e && s < p.x && p.x < e;
        }
        return false;
    }
    for (std::int64_t k = 0; k + 1 < n; k += 2) {
        double a = edges[k].x;
        double b = edges[k + 1].x;
        if (a <= b && a < p.x && p.x < b)
            return true;
    }
    return false;
}
