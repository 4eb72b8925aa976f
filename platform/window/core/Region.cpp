// Rectangle-list regions in y-x bands.

#include "platform/window/core/Region.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

// Combines rectangle lists by sweeping them: the plane is cut into strips at the tops and bottoms
// of both lists, and each strip into segments at the left and right edges of the spans in it. The
// set operations of Region go through Combine, which reads both lists with a BandCursor, lets
// CombineSpans decide each segment, and joins equal strips again to keep the banded form. The
// working lists are shared by the calls of one thread. RectList holds the result and owns its
// storage, either inline or on the heap.
struct Span
{
    std::int32_t left;
    std::int32_t right;
    friend bool operator==(const Span&, const Span&) = default;
};

// Walks the bands of a banded rectangle list in y order.
class BandCursor
{
public:
    BandCursor(const Rect* rects, std::size_t count) : m_rects(rects), m_count(count) {}

    // The spans of the band that covers row y (bands are visited in increasing y only).
    void SpansAt(std::int32_t y, std::vector<Span>& out)
    {
        // The second loop does not move m_index, so one tall band can be read for several strips:
        // a band of rows 0 to 10 answers for y = 0 and again for y = 5.
        out.clear();
        while (m_index < m_count && m_rects[m_index].bottom <= y)
            ++m_index;
        for (std::size_t i = m_index; i < m_count && m_rects[i].top <= y; ++i)
            if (m_rects[i].bottom > y)
                out.push_back(Span{m_rects[i].left, m_rects[i].right});
    }

private:
    const Rect* m_rects;
    std::size_t m_count;
    std::size_t m_index = 0;
};

// Combines two sorted, disjoint span lists.
template <typename Keep>
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep,
                  std::vector<std::int32_t>& edges, std::vector<Span>& out)
{
    out.clear();
    edges.clear();
    for (const Span& s : a) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    for (const Span& s : b) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    // Sorting and removing duplicates leaves strictly increasing edges, so no segment below has
    // zero width.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::size_t ia = 0, ib = 0;
    // With a = 0..10 and b = 5..15 the edges are 0, 5, 10, 15. A union keeps all three segments
    // and joins them to 0..15, while a subtraction keeps just 0..5.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        std::int32_t x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].right <= x0)
            ++ia;
        while (ib < b.size() && b[ib].right <= x0)
            ++ib;
        // No span starts or ends inside a segment, so the test at x0 holds up to x1.
        bool inA = ia < a.size() && a[ia].left <= x0;
        bool inB = ib < b.size() && b[ib].left <= x0;
        if (!keep(inA, inB))
            continue;
        // Touching segments are joined here. Without this, equal pixels could give different span
        // lists, and neither the band merge nor region equality would work.
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back(Span{x0, x1});
    }
}

// Appends without clearing, so that Combine can gather the edges of both lists in one vector.
void CollectEdges(const Rect* rects, std::size_t count, std::vector<std::int32_t>& ys)
{
    for (std::size_t i = 0; i < count; ++i) {
        ys.push_back(rects[i].top);
        ys.push_back(rects[i].bottom);
    }
}

// Working lists of the combination, kept between calls so that their buffers are reused.
struct CombineScratch
{
    std::vector<std::int32_t> ys;
    std::vector<std::int32_t> edges;
    std::vector<Span> spansA, spansB, spans, previous;
    std::vector<Rect> result;
};

CombineScratch& Scratch()
{
    thread_local CombineScratch scratch;
    return scratch;
}

Rect BoundsOf(const Rect* rects, std::size_t count)
{
    Rect bounds;
    for (std::size_t i = 0; i < count; ++i)
        bounds = bounds.Union(rects[i]);
    return bounds;
}

} // namespace

// ---- rectangle list -----------------------------------------------------------------------------

void RectList::Assign(const Rect* rects, std::size_t count)
{
    if (rects == m_data)
        return;
    if (count > m_capacity) {
        // The old contents are about to be overwritten; a size of zero makes Grow copy nothing.
        m_size = 0;
        Grow(count);
    }
    std::copy(rects, rects + count, m_data);
    m_size = std::uint32_t(count);
}

void RectList::Grow(std::size_t capacity)
{
    capacity = std::max<std::size_t>(capacity, kInline);
    // Allocation comes before any member changes, so a throwing operator new leaves the old buffer
    // in place.
    auto* grown = static_cast<Rect*>(::operator new(capacity * sizeof(Rect)));
    std::copy(m_data, m_data + m_size, grown);
    Release();
    m_data = grown;
    m_capacity = std::uint32_t(capacity);
}

// Leaves m_size alone: Grow relies on this to keep its count while it swaps buffers.
void RectList::Release()
{
    if (m_data != m_inline)
        ::operator delete(m_data);
    m_data = m_inline;
    m_capacity = kInline;
}

// Overwrites m_data without freeing it, so this list must hold no heap buffer. The move
// constructor starts inline, and the move assignment calls Release first.
void RectList::Take(RectList& other) noexcept
{
    // Inline rectangles live inside the other object, so they have to be copied; a heap buffer
    // just changes owner.
    if (other.m_data == other.m_inline) {
        std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
        m_data = m_inline;
        m_capacity = kInline;
    } else {
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        other.m_data = other.m_inline;
        other.m_capacity = kInline;
    }
    m_size = other.m_size;
    other.m_size = 0;
}

// The form of std::equal with both ends also compares the lengths.
bool operator==(const RectList& a, const RectList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// ---- region -------------------------------------------------------------------------------------

Region::Region(const Rect& rect)
{
    // A stored empty rectangle would make IsEmpty() false for a region without pixels.
    if (!rect.IsEmpty())
        m_rects.push_back(rect);
}

Rect Region::Bounds() const
{
    return BoundsOf(m_rects.data(), m_rects.size());
}

bool Region::Contains(Point p) const
{
    for (const Rect& r : m_rects)
        if (r.Contains(p))
            return true;
    return false;
}

bool Region::Intersects(const Rect& rect) const
{
    for (const Rect& r : m_rects)
        if (r.Intersects(rect))
            return true;
    return false;
}

// The rectangles do not overlap, so the sum counts no pixel twice. Widening before the product
// matters: 65536 by 65536 does not fit in 32 bits.
std::int64_t Region::Area() const
{
    std::int64_t area = 0;
    for (const Rect& r : m_rects)
        area += std::int64_t(r.Width()) * r.Height();
    return area;
}

void Region::Unite(const Region& other)
{
    Combine(other.m_rects.data(), other.m_rects.size(), Operation::Unite);
}

void Region::Unite(const Rect& rect)
{
    Combine(&rect, rect.IsEmpty() ? 0 : 1, Operation::Unite);
}

void Region::Subtract(const Region& other)
{
    Combine(other.m_rects.data(), other.m_rects.size(), Operation::Subtract);
}

void Region::Subtract(const Rect& rect)
{
    Combine(&rect, rect.IsEmpty() ? 0 : 1, Operation::Subtract);
}

void Region::Intersect(const Region& other)
{
    Combine(other.m_rects.data(), other.m_rects.size(), Operation::Intersect);
}

void Region::Intersect(const Rect& rect)
{
    Combine(&rect, rect.IsEmpty() ? 0 : 1, Operation::Intersect);
}

// Moving all rectangles by the same amount keeps their order and bands, so no new combination is
// needed.
void Region::Offset(std::int32_t dx, std::int32_t dy)
{
    for (Rect& r : m_rects)
        r = r.Offset(dx, dy);
}

void Region::Combine(const Rect* other, std::size_t otherCount, Operation operation)
{
    // Quick answers that keep the common cases cheap.
    if (operation == Operation::Intersect && (IsEmpty() || otherCount == 0)) {
        m_rects.clear();
        return;
    }
    if (otherCount == 0 || (IsEmpty() && operation == Operation::Subtract))
        return;
    if (IsEmpty() && operation == Operation::Unite) {
        // The list is taken over as it stands, so it must be banded already; callers pass another
        // region's list or a single rectangle.
        m_rects.Assign(other, otherCount);
        return;
    }
    // Lists whose bounds do not meet share no pixel: a subtraction changes nothing and an
    // intersection is empty. A union still has to merge the lists.
    if (operation != Operation::Unite && !Bounds().Intersects(BoundsOf(other, otherCount))) {
        if (operation == Operation::Intersect)
            m_rects.clear();
        return;
    }

    CombineScratch& scratch = Scratch();
    std::vector<std::int32_t>& ys = scratch.ys;
    ys.clear();
    CollectEdges(m_rects.data(), m_rects.size(), ys);
    CollectEdges(other, otherCount, ys);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    BandCursor cursorA(m_rects.data(), m_rects.size()), cursorB(other, otherCount);
    std::vector<Span>& spansA = scratch.spansA;
    std::vector<Span>& spansB = scratch.spansB;
    std::vector<Span>& spans = scratch.spans;
    std::vector<Span>& previous = scratch.previous;
    std::vector<Rect>& result = scratch.result;
    result.clear();
    std::size_t previousStart = 0;
    std::int32_t previousBottom = 0;
    bool havePrevious = false;
    // Rows 0 to 10 combined with rows 5 to 15 give the strips 0-5, 5-10 and 10-15; within one
    // strip the spans of both lists are constant.
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        std::int32_t y0 = ys[i], y1 = ys[i + 1];
        cursorA.SpansAt(y0, spansA);
        cursorB.SpansAt(y0, spansB);
        switch (operation) {
        case Operation::Unite:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a || b; }, scratch.edges, spans);
            break;
        case Operation::Subtract:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a && !b; }, scratch.edges, spans);
            break;
        case Operation::Intersect:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a && b; }, scratch.edges, spans);
            break;
        }
        if (spans.empty()) {
            // An empty strip is a gap, and the next band must not be joined across it.
            havePrevious = false;
            continue;
        }
        if (havePrevious && previousBottom == y0 && spans == previous) {
            // Same spans as the band just above: grow that band.
            for (std::size_t k = previousStart; k < result.size(); ++k)
                result[k].bottom = y1;
        } else {
            previousStart = result.size();
            for (const Span& s : spans)
                result.push_back(Rect{s.left, y0, s.right, y1});
            previous = spans;
            havePrevious = true;
        }
        previousBottom = y1;
    }
    // Stored last, because cursorA reads m_rects during the whole loop, and so does cursorB when a
    // region is combined with itself.
    m_rects.Assign(result.data(), result.size());
}

} // namespace platform
