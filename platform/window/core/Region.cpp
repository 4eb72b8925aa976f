// Rectangle-list regions in y-x bands.

#include "platform/window/core/Region.h"

#include <algorithm>

namespace platform {

namespace {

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
    explicit BandCursor(const std::vector<Rect>& rects) : m_rects(rects) {}

    // The spans of the band that covers row y (bands are visited in increasing y only).
    void SpansAt(std::int32_t y, std::vector<Span>& out)
    {
        out.clear();
        while (m_index < m_rects.size() && m_rects[m_index].bottom <= y)
            ++m_index;
        for (std::size_t i = m_index; i < m_rects.size() && m_rects[i].top <= y; ++i)
            if (m_rects[i].bottom > y)
                out.push_back(Span{m_rects[i].left, m_rects[i].right});
    }

private:
    const std::vector<Rect>& m_rects;
    std::size_t m_index = 0;
};

// Combines two sorted, disjoint span lists.
template <typename Keep>
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Keep keep, std::vector<Span>& out)
{
    out.clear();
    std::vector<std::int32_t> edges;
    edges.reserve((a.size() + b.size()) * 2);
    for (const Span& s : a) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    for (const Span& s : b) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        std::int32_t x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].right <= x0)
            ++ia;
        while (ib < b.size() && b[ib].right <= x0)
            ++ib;
        bool inA = ia < a.size() && a[ia].left <= x0;
        bool inB = ib < b.size() && b[ib].left <= x0;
        if (!keep(inA, inB))
            continue;
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back(Span{x0, x1});
    }
}

void CollectEdges(const std::vector<Rect>& rects, std::vector<std::int32_t>& ys)
{
    for (const Rect& r : rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
}

} // namespace

Region::Region(const Rect& rect)
{
    if (!rect.IsEmpty())
        m_rects.push_back(rect);
}

Rect Region::Bounds() const
{
    Rect bounds;
    for (const Rect& r : m_rects)
        bounds = bounds.Union(r);
    return bounds;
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

std::int64_t Region::Area() const
{
    std::int64_t area = 0;
    for (const Rect& r : m_rects)
        area += std::int64_t(r.Width()) * r.Height();
    return area;
}

void Region::Unite(const Region& other)
{
    Combine(other, Operation::Unite);
}

void Region::Subtract(const Region& other)
{
    Combine(other, Operation::Subtract);
}

void Region::Intersect(const Region& other)
{
    Combine(other, Operation::Intersect);
}

void Region::Offset(std::int32_t dx, std::int32_t dy)
{
    for (Rect& r : m_rects)
        r = r.Offset(dx, dy);
}

void Region::Combine(const Region& other, Operation operation)
{
    // Quick answers that keep the common cases cheap.
    if (operation == Operation::Intersect && (IsEmpty() || other.IsEmpty())) {
        m_rects.clear();
        return;
    }
    if (other.IsEmpty() || (IsEmpty() && operation == Operation::Subtract))
        return;
    if (IsEmpty() && operation == Operation::Unite) {
        m_rects = other.m_rects;
        return;
    }
    if (operation != Operation::Unite && !Bounds().Intersects(other.Bounds())) {
        if (operation == Operation::Intersect)
            m_rects.clear();
        return;
    }

    std::vector<std::int32_t> ys;
    CollectEdges(m_rects, ys);
    CollectEdges(other.m_rects, ys);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    BandCursor cursorA(m_rects), cursorB(other.m_rects);
    std::vector<Span> spansA, spansB, spans, previous;
    std::vector<Rect> result;
    std::size_t previousStart = 0;
    std::int32_t previousBottom = 0;
    bool havePrevious = false;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        std::int32_t y0 = ys[i], y1 = ys[i + 1];
        cursorA.SpansAt(y0, spansA);
        cursorB.SpansAt(y0, spansB);
        switch (operation) {
        case Operation::Unite:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a || b; }, spans);
            break;
        case Operation::Subtract:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a && !b; }, spans);
            break;
        case Operation::Intersect:
            CombineSpans(
                spansA, spansB, [](bool a, bool b) { return a && b; }, spans);
            break;
        }
        if (spans.empty()) {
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
    m_rects = std::move(result);
}

} // namespace platform
