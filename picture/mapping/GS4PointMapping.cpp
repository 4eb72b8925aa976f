// Four-point mapping: set-up of the perspective and the linear walk, scanline stepping, span
// clipping and the perspective spans.

#include "picture/mapping/GS4PointMapping.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kLastEdgeA = 2;
constexpr std::int32_t kLastEdgeB = 6;

bool IsFinitePoint(const GSTPoint<float>& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// Keeps a source coordinate inside [low, low + extent): below the start it becomes the start, at or
// beyond the end it becomes the end minus 1e-5 (a value that is not a number becomes the start).
double LimitToSource(double value, double low, double extent)
{
    double high = low + extent;
    if (!(value >= low))
        return low;
    if (value >= high)
        return high - 1e-5;
    return value;
}

} // namespace

GS4PointMapping::GS4PointMapping() = default;

GS4PointMapping::~GS4PointMapping() = default;

void GS4PointMapping::Render() {}

void GS4PointMapping::SetClipRect(const GSTRect<std::int32_t>& rect)
{
    m_clipRect = rect;
    m_clipLeft = static_cast<float>(rect.x);
    // Summed in 64 bits: x + width may leave the 32-bit range.
    m_clipRight = static_cast<float>(static_cast<std::int64_t>(rect.x) + rect.width) - 0.001f;
}

GSTRect<float> GS4PointMapping::Map(const GSTRect<std::int32_t>& sourceRect, const GSTPoint<float>* corners)
{
    m_sourceRect = {static_cast<float>(sourceRect.x), static_cast<float>(sourceRect.y),
                    static_cast<float>(sourceRect.width), static_cast<float>(sourceRect.height)};
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        m_quad[i] = corners[i];
        finite = finite && IsFinitePoint(corners[i]);
    }
    m_lastY = -1.0;
    m_currentY = 0.0;
    if (!finite) {
        // Nothing sensible can be scanned: no span, the scan ends at once.
        m_perspective = 0;
        m_currentY = 1.0;
        return {};
    }

    bool usable = false;
    if (IsConvexQuad(m_quad)) {
        m_forward = GSDrawingMatrix::MakeRectToQuad(m_sourceRect, m_quad);
        if (std::fabs(m_forward.Determinant()) > 1e-4) {
            m_inverse = m_forward.Inverted();
            usable = true;
        }
    }
    if (!usable)
        m_perspective = 0;

    // The corners' bounding box, intersected with the clip rectangle.
    float minX = m_quad[0].x, maxX = m_quad[0].x, minY = m_quad[0].y, maxY = m_quad[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, m_quad[i].x);
        maxX = std::max(maxX, m_quad[i].x);
        minY = std::min(minY, m_quad[i].y);
        maxY = std::max(maxY, m_quad[i].y);
    }
    GSTRect<float> bounds{minX, minY, maxX - minX, maxY - minY};
    auto clipX = static_cast<float>(m_clipRect.x);
    auto clipY = static_cast<float>(m_clipRect.y);
    auto clipRight = static_cast<float>(static_cast<std::int64_t>(m_clipRect.x) + m_clipRect.width);
    auto clipBottom = static_cast<float>(static_cast<std::int64_t>(m_clipRect.y) + m_clipRect.height);
    float x0 = std::max(minX, clipX);
    float x1 = std::min(maxX, clipRight);
    float y0 = std::max(minY, clipY);
    float y1 = std::min(maxY, clipBottom);
    if (x0 > x1 || y0 > y1) {
        bounds.width = 0.0f;
        bounds.height = 0.0f;
    } else {
        bounds = {x0, y0, x1 - x0, y1 - y0};
    }
    if (bounds.width != 0.0f || bounds.height != 0.0f) {
        BeginScan(bounds);
        Render();
    }
    return bounds;
}

GSTPoint<double> GS4PointMapping::CornerSource(std::int32_t corner) const
{
    // The far sides are summed in floats, as the rectangle is held, and moved in by 0.001 in
    // doubles.
    double x = m_sourceRect.x;
    double y = m_sourceRect.y;
    double right = static_cast<double>(m_sourceRect.x + m_sourceRect.width) - 0.001;
    double bottom = static_cast<double>(m_sourceRect.y + m_sourceRect.height) - 0.001;
    switch (corner & 3) {
    case 0:
        return {x, y};
    case 1:
        return {right, y};
    case 2:
        return {right, bottom};
    default:
        return {x, bottom};
    }
}

GSTPoint<double> GS4PointMapping::GetEdgeStep(std::int32_t from, std::int32_t to) const
{
    from &= 3;
    to &= 3;
    if (m_quad[from].y == m_quad[to].y)
        return {0.0, 0.0};
    bool vertical =
        (from == 1 && to == 2) || (from == 2 && to == 1) || (from == 0 && to == 3) || (from == 3 && to == 0);
    if (vertical) {
        // The source rectangle's right (1-2) or left (0-3) side: v changes.
        bool right = from == 1 || to == 1;
        double span = right ? std::fabs(m_quad[2].y - m_quad[1].y) : std::fabs(m_quad[3].y - m_quad[0].y);
        double d = (static_cast<double>(m_sourceRect.height) - 0.0001) / span;
        return to == 1 || to == 0 ? GSTPoint<double>{0.0, -d} : GSTPoint<double>{0.0, d};
    }
    // The top (0-1) or bottom (2-3) side: u changes.
    bool top = (from == 0 && to == 1) || (from == 1 && to == 0);
    double span = top ? std::fabs(m_quad[1].y - m_quad[0].y) : std::fabs(m_quad[3].y - m_quad[2].y);
    double d = (static_cast<double>(m_sourceRect.width) - 0.0001) / span;
    return to == 0 || to == 3 ? GSTPoint<double>{-d, 0.0} : GSTPoint<double>{d, 0.0};
}

void GS4PointMapping::EnterEdge(EdgeChain& chain, std::int32_t edge)
{
    chain.edge = edge;
    std::int32_t start = EdgeStart(edge);
    std::int32_t end = EdgeEnd(edge);
    chain.step = GetEdgeStep(start, end);
    chain.dy = m_quad[end].y - m_quad[start].y;
    chain.dx = m_quad[end].x - m_quad[start].x;
    // The source coordinates where the current scanline crosses the edge: the scanline lies up to
    // one line below the edge's start vertex. (Taking the vertex's own coordinates instead, and
    // one increment more on each later edge, would shift every span by that fraction of a line,
    // back on the first edges and forward on the later ones: a picture enlarged by a whole factor
    // would sample the wrong rows, and one turned by a quarter at its own size would show its
    // first row twice and lose its last, the increments being a little under one pixel.)
    const GSTPoint<double> corner = CornerSource(start);
    const double below = m_currentY - m_quad[start].y;
    chain.source = {corner.x + chain.step.x * below, corner.y + chain.step.y * below};
}

void GS4PointMapping::BeginScan(const GSTRect<float>& bounds)
{
    if (m_perspective) {
        m_lastY = std::floor(static_cast<double>(bounds.y) + bounds.height - 0.01) + 0.99;
        m_currentY = std::floor(static_cast<double>(bounds.y)) + 0.5;
        if (m_currentY > m_lastY)
            m_currentY = bounds.y;
        return;
    }

    m_lastY = static_cast<double>(bounds.y) + bounds.height;
    m_topVertex = 0;
    for (std::int32_t i = 1; i < 4; ++i) {
        if (m_quad[i].y < m_quad[m_topVertex].y)
            m_topVertex = i;
    }
    for (std::int32_t i = 0; i < 4; ++i) {
        m_edgeList[i] = (m_topVertex + i) & 3;
        m_edgeList[4 + i] = (m_topVertex - i) & 3;
    }
    float topY = m_quad[m_topVertex].y;
    std::int32_t edgeA = 0;
    while (edgeA < kLastEdgeA && m_quad[EdgeEnd(edgeA)].y == topY)
        ++edgeA;
    std::int32_t edgeB = 4;
    while (edgeB < kLastEdgeB && m_quad[EdgeEnd(edgeB)].y == topY)
        ++edgeB;
    m_currentY = std::floor(static_cast<double>(topY)) + 0.5;
    EnterEdge(m_chainA, edgeA);
    EnterEdge(m_chainB, edgeB);

    // Move down to the first scanline inside the bounds. The walk there is computed edge by edge
    // rather than line by line, so that a quadrilateral reaching far above the clip rectangle
    // costs no more than one inside it.
    if (m_currentY < bounds.y) {
        double target = std::ceil(static_cast<double>(bounds.y) - 0.5) + 0.5;
        double lines = target - m_currentY;
        AdvanceChain(m_chainA, m_currentY, lines, kLastEdgeA);
        AdvanceChain(m_chainB, m_currentY, lines, kLastEdgeB);
        m_currentY = target;
    }
}

void GS4PointMapping::AdvanceChain(EdgeChain& chain, double y, double lines, std::int32_t lastEdge)
{
    double remaining = lines;
    while (remaining > 0.0) {
        if (chain.edge < lastEdge) {
            // The first step after which the scanline lies below the current edge's end.
            double endY = m_quad[EdgeEnd(chain.edge)].y;
            double steps = std::max(1.0, std::floor(endY - y) + 1.0);
            if (steps <= remaining) {
                y += steps;
                remaining -= steps;
                if (y > m_lastY) {
                    ++chain.edge;
                    chain.source.x += chain.step.x * steps;
                    chain.source.y += chain.step.y * steps;
                } else {
                    const double savedY = m_currentY;
                    m_currentY = y;
                    EnterEdge(chain, chain.edge + 1);
                    m_currentY = savedY;
                }
                continue;
            }
        }
        chain.source.x += chain.step.x * remaining;
        chain.source.y += chain.step.y * remaining;
        remaining = 0.0;
    }
}

double GS4PointMapping::ChainX(const EdgeChain& chain, double y) const
{
    const GSTPoint<float>& start = m_quad[EdgeStart(chain.edge)];
    double x = start.x;
    if (std::fabs(chain.dy) >= 1e-5f)
        x += (y - start.y) * chain.dx / chain.dy;
    return x;
}

void GS4PointMapping::NextScanline()
{
    m_currentY += 1.0;
    if (m_perspective)
        return;
    for (EdgeChain* chain : {&m_chainA, &m_chainB}) {
        std::int32_t lastEdge = chain == &m_chainA ? kLastEdgeA : kLastEdgeB;
        if (chain->edge < lastEdge && m_currentY > m_quad[EdgeEnd(chain->edge)].y && m_currentY <= m_lastY) {
            EnterEdge(*chain, chain->edge + 1);
            continue;
        }
        if (chain->edge < lastEdge && m_currentY > m_quad[EdgeEnd(chain->edge)].y)
            ++chain->edge;
        chain->source.x += chain->step.x;
        chain->source.y += chain->step.y;
    }
}

bool GS4PointMapping::GetPerspectiveSpan(double y, float& left, float& right) const
{
    bool found = false;
    double minX = 0.0;
    double maxX = 0.0;
    for (std::int32_t i = 0; i < 4; ++i) {
        GSTPoint<float> a = m_quad[i];
        GSTPoint<float> b = m_quad[(i + 1) & 3];
        if (b.y < a.y)
            std::swap(a, b);
        for (double s : {y, y - 0.5, y + 0.49}) {
            if (a.y <= s && s < b.y) {
                double x =
                    a.x + (s - a.y) / (static_cast<double>(b.y) - a.y) * (static_cast<double>(b.x) - a.x);
                if (!found) {
                    minX = maxX = x;
                    found = true;
                } else {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            }
        }
    }
    if (!found || minX > maxX || minX > m_clipRight || maxX < m_clipLeft)
        return false;
    left = static_cast<float>(std::max(minX, static_cast<double>(m_clipLeft)));
    right = static_cast<float>(std::min(maxX, static_cast<double>(m_clipRight)));
    // An empty clip rectangle (width 0) leaves nothing between its edges.
    return left <= right;
}

void GS4PointMapping::MapPerspectiveSpan(float y, float x0, float x1)
{
    GSTPoint<float> leftSource = TransformPointByMatrix({x0, y}, m_inverse);
    GSTPoint<float> rightSource = TransformPointByMatrix({x1, y}, m_inverse);
    double uL = LimitToSource(leftSource.x, m_sourceRect.x, m_sourceRect.width);
    double vL = LimitToSource(leftSource.y, m_sourceRect.y, m_sourceRect.height);
    double uR = LimitToSource(rightSource.x, m_sourceRect.x, m_sourceRect.width);
    double vR = LimitToSource(rightSource.y, m_sourceRect.y, m_sourceRect.height);
    double length = std::fabs(static_cast<double>(x1) - x0);
    float du = 0.0f;
    float dv = 0.0f;
    if (length >= 1e-5) {
        du = static_cast<float>((uR - uL) / length);
        dv = static_cast<float>((vR - vL) / length);
    }
    DrawSpan({uL, vL}, du, dv, static_cast<float>(m_currentY), x0, x1);
}

void GS4PointMapping::MapPerspectiveSpanVariant(float y, float x0, float x1)
{
    GS4PointMapping::MapPerspectiveSpan(y, x0, x1);
}

void GS4PointMapping::EmitSpan(GSTPoint<double> left, GSTPoint<double> right, float y, float x0, float x1)
{
    double length = std::fabs(static_cast<double>(x1) - x0);
    float du = 0.0f;
    float dv = 0.0f;
    if (length >= 1e-5) {
        du = static_cast<float>((right.x - left.x) / length);
        dv = static_cast<float>((right.y - left.y) / length);
    }
    DrawSpan(left, du, dv, y, x0, x1);
}

std::int16_t GS4PointMapping::ScanOneLine()
{
    if (!(m_currentY <= m_lastY))
        return 0;
    double y = m_currentY;
    if (m_perspective) {
        float left, right;
        if (GetPerspectiveSpan(y, left, right))
            MapPerspectiveSpan(static_cast<float>(y), left, right);
    } else {
        double xA = ChainX(m_chainA, y);
        double xB = ChainX(m_chainB, y);
        double left = xA;
        double right = xB;
        GSTPoint<double> leftSource = m_chainA.source;
        GSTPoint<double> rightSource = m_chainB.source;
        if (xB < xA) {
            std::swap(left, right);
            std::swap(leftSource, rightSource);
        }
        if (!(left > m_clipRight || right < m_clipLeft)) {
            if (left < m_clipLeft) {
                double t = (m_clipLeft - left) / (right - left);
                leftSource.x += (rightSource.x - leftSource.x) * t;
                leftSource.y += (rightSource.y - leftSource.y) * t;
                left = m_clipLeft;
            }
            if (right > m_clipRight) {
                double t = (m_clipRight - left) / (right - left);
                rightSource.x = leftSource.x + (rightSource.x - leftSource.x) * t;
                rightSource.y = leftSource.y + (rightSource.y - leftSource.y) * t;
                right = m_clipRight;
            }
            // An empty clip rectangle (width 0) leaves nothing between its edges.
            if (left <= right)
                EmitSpan(leftSource, rightSource, static_cast<float>(y), static_cast<float>(left),
                         static_cast<float>(right));
        }
    }
    NextScanline();
    return m_currentY <= m_lastY ? 1 : 0;
}

void GS4PointMapping::ScanAll()
{
    while (ScanOneLine() != 0) {
    }
}
