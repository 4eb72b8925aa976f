// Rebuilding the polygon library's integer polygons into a path that follows the input segments.
//
// Wherever a run of result vertices comes from consecutive points of one input subpath, the
// stretch of the input path between them is emitted again with its own lines and cubics, the
// cubics cut at the parameters where the run enters and leaves them. A polygon whose walk meets an
// inconsistency (a segment passed twice, parameters that run backwards, an index that does not
// fit) is emitted as a polygon through the exact input points instead, with curves refitted to its
// runs of flattening points.

#include "geometry/boolean/GSBooleanRebuild_p.h"

#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

namespace gs::boolean {

namespace {

// The failure of a walk: the polygon is emitted in polygon form instead.
struct WalkFailure : std::runtime_error
{
    WalkFailure() : std::runtime_error("generic") {}
};

[[noreturn]] void Fail()
{
    throw WalkFailure();
}

enum Direction { kForward, kBackward };

// One operand of the operation as the rebuild sees it.
class SourceTable
{
public:
    bool Build(const GSClipper::Entry* entry)
    {
        if (!entry)
            return false;
        m_curve = &entry->path;
        m_flat = entry->flatPath.IsEmpty() ? &entry->path : &entry->flatPath;
        m_flatParameters.clear();
        const std::int64_t nf = m_flat->Count();
        const std::int64_t nc = m_curve->Count();
        m_map.assign(static_cast<std::size_t>(nf), -1);
        if (m_flat == m_curve) {
            for (std::int64_t i = 0; i < nf; ++i)
                m_map[static_cast<std::size_t>(i)] = i;
        } else if (nf > 0 && nc > 0) {
            MapFlatPoints(nf, nc);
        }
        m_flatSubpath.assign(static_cast<std::size_t>(nf), -1);
        m_flatSubpaths = m_flat->GetSubpathStarts(m_flatStarts);
        for (std::int64_t s = 0; s < m_flatSubpaths; ++s)
            for (std::int64_t i = m_flatStarts[s]; i < m_flatStarts[s + 1]; ++i)
                m_flatSubpath[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s);
        m_curveSubpath.assign(static_cast<std::size_t>(nc), -1);
        m_curveSubpaths = m_curve->GetSubpathStarts(m_curveStarts);
        for (std::int64_t s = 0; s < m_curveSubpaths; ++s)
            for (std::int64_t i = m_curveStarts[s]; i < m_curveStarts[s + 1]; ++i)
                m_curveSubpath[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s);
        return true;
    }

    const FPath& Curve() const { return *m_curve; }
    std::int64_t FlatCount() const { return m_flat->Count(); }
    bool ValidFlat(std::int64_t f) const { return f >= 0 && f < FlatCount(); }
    FPoint FlatPoint(std::int64_t f) const { return m_flat->points[CheckFlat(f)]; }
    std::uint8_t FlatKind(std::int64_t f) const { return m_flat->kinds[CheckFlat(f)]; }
    // The curve vertex of a flat point; -1 when the point could not be related to one.
    std::int64_t Vertex(std::int64_t f) const
    {
        return ValidFlat(f) ? m_map[static_cast<std::size_t>(f)] : -1;
    }
    // A flat point is a source vertex when the next flat point maps elsewhere (or it is the last);
    // otherwise it lies inside the segment that ends at its vertex.
    bool IsSourceVertex(std::int64_t f) const
    {
        CheckFlat(f);
        return f == FlatCount() - 1 ||
               m_map[static_cast<std::size_t>(f)] != m_map[static_cast<std::size_t>(f + 1)];
    }
    std::int64_t FlatSubpath(std::int64_t f) const
    {
        return m_flatSubpath[static_cast<std::size_t>(CheckFlat(f))];
    }
    std::int64_t FlatSubpathStart(std::int64_t s) const
    {
        return m_flatStarts[CheckSubpath(s, m_flatSubpaths)];
    }
    std::int64_t FlatSubpathEnd(std::int64_t s) const
    {
        return m_flatStarts[CheckSubpath(s, m_flatSubpaths) + 1];
    }
    bool FlatSubpathClosed(std::int64_t s) const
    {
        std::int64_t first = FlatSubpathStart(s);
        std::int64_t last = FlatSubpathEnd(s) - 1;
        return last > first && gs::path::SamePoint(m_flat->points[first], m_flat->points[last]);
    }
    // The flat index with a closed subpath's closing point taken as its first point.
    std::int64_t CanonicalFlat(std::int64_t f) const
    {
        std::int64_t s = FlatSubpath(f);
        if (s >= 0 && f == FlatSubpathEnd(s) - 1 && FlatSubpathClosed(s))
            return FlatSubpathStart(s);
        return f;
    }
    std::int64_t CurveSubpath(std::int64_t v) const
    {
        if (v < 0 || v >= m_curve->Count())
            Fail();
        return m_curveSubpath[static_cast<std::size_t>(v)];
    }
    std::int64_t CurveSubpathStart(std::int64_t s) const
    {
        return m_curveStarts[CheckSubpath(s, m_curveSubpaths)];
    }
    std::int64_t CurveSubpathLast(std::int64_t s) const
    {
        return m_curveStarts[CheckSubpath(s, m_curveSubpaths) + 1] - 1;
    }
    bool CurveSubpathClosed(std::int64_t s) const
    {
        std::int64_t first = CurveSubpathStart(s);
        std::int64_t last = CurveSubpathLast(s);
        return last > first && gs::path::SamePoint(m_curve->points[first], m_curve->points[last]);
    }

    // The vertex before v: back over control points; before a subpath's first vertex the last
    // vertex before its closing point when it is closed, else none (-1).
    std::int64_t PreviousVertex(std::int64_t v) const
    {
        std::int64_t s = CurveSubpath(v);
        if (v == CurveSubpathStart(s)) {
            if (!CurveSubpathClosed(s))
                return -1;
            v = CurveSubpathLast(s);
        }
        std::int64_t u = v - 1;
        while (u > 0 && m_curve->TypeAt(u) == VPTCurveTo &&
               (m_curve->KindAt(u) & VPTIndexMask) != (2 << VPTIndexShift))
            --u;
        return u;
    }
    // True when a segment starts at the vertex (it is not the last point of its subpath).
    bool StartsSegment(std::int64_t s) const
    {
        return s >= 0 && s < m_curve->Count() && s < CurveSubpathLast(CurveSubpath(s)) &&
               (gs::path::StartsCubic(*m_curve, s) || gs::path::StartsLine(*m_curve, s));
    }
    // The segment after the one at s (wrapping at the end of a closed subpath), or -1.
    std::int64_t NextSegment(std::int64_t s) const
    {
        std::int64_t subpath = CurveSubpath(s);
        std::int64_t a = m_curve->NextAnchor(s);
        if (a >= CurveSubpathLast(subpath))
            return CurveSubpathClosed(subpath) ? CurveSubpathStart(subpath) : -1;
        return a;
    }
    std::int64_t PreviousSegment(std::int64_t s) const { return PreviousVertex(s); }

    // The nearest point of the segment that starts at s: (parameter, point). A line's parameter is
    // not clamped.
    float NearestOnSegment(std::int64_t s, FPoint p, FPoint& point) const
    {
        const std::int64_t count = m_curve->Count();
        if (s < 0)
            Fail();
        if (s >= count - 1) {
            point = m_curve->points[count - 1];
            return 0.0f;
        }
        if (gs::path::StartsCubic(*m_curve, s)) {
            GSBezier bezier = gs::path::CubicAt(*m_curve, s);
            float t = bezier.NearestParameter(p);
            point = bezier.PointAt(t);
            return t;
        }
        if (!gs::path::StartsLine(*m_curve, s)) {
            point = m_curve->points[s];
            return 0.0f;
        }
        FPoint a = m_curve->points[s];
        FPoint b = m_curve->points[s + 1];
        float dx = b.x - a.x;
        float dy = b.y - a.y;
        float length2 = dx * dx + dy * dy;
        float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 1.0f;
        point = {a.x + t * dx, a.y + t * dy};
        return t;
    }

    // The parameter of flat point g on the segment at s: 0 and 1 at the segment's vertices, the
    // nearest parameter of the point inside it; false when g does not lie on the segment.
    bool FlatParameter(std::int64_t s, std::int64_t g, float& t) const
    {
        if (!ValidFlat(g) || !StartsSegment(s))
            return false;
        std::int64_t v = m_map[static_cast<std::size_t>(g)];
        std::int64_t end = m_curve->NextAnchor(s);
        if (IsSourceVertex(g)) {
            if (v == s)
                t = 0.0f;
            else if (v == end)
                t = 1.0f;
            else
                return false;
            return true;
        }
        if (v != end)
            return false;
        if (!gs::path::StartsCubic(*m_curve, s)) {
            t = 0.0f;
            return true;
        }
        // The nearest parameter is sought once per flat point: the walk asks for the same points
        // again from their neighbours.
        if (m_flatParameters.empty())
            m_flatParameters.assign(m_map.size(), FlatParameterMemo{});
        FlatParameterMemo& memo = m_flatParameters[static_cast<std::size_t>(g)];
        if (memo.segment != s) {
            memo.t = gs::path::CubicAt(*m_curve, s).NearestParameter(m_flat->points[g]);
            memo.segment = s;
        }
        t = memo.t;
        return true;
    }

    // The parameter and point of p on the segment at s, where p lies on the flattened segment
    // next to flat point f: found between the parameters of f and its flat neighbour, so that a
    // cubic that crosses itself gives the branch the flat points run along. A line's parameter is
    // its projection, not clamped.
    float ParameterNear(std::int64_t s, FPoint p, std::int64_t f, FPoint& point) const
    {
        if (!gs::path::StartsCubic(*m_curve, s))
            return NearestOnSegment(s, p, point);
        float tf = 0.0f;
        if (!FlatParameter(s, f, tf))
            return NearestOnSegment(s, p, point);
        const FPoint a = m_flat->points[f];
        bool found = false;
        float best = 0.0f;
        float tLow = tf, tHigh = tf, estimate = tf;
        for (std::int64_t g : {f - 1, f + 1}) {
            float tg = 0.0f;
            if (!ValidFlat(g) || FlatSubpath(g) != FlatSubpath(f) || !FlatParameter(s, g, tg))
                continue;
            const FPoint b = m_flat->points[g];
            float dx = b.x - a.x, dy = b.y - a.y;
            float length2 = dx * dx + dy * dy;
            float u = length2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0f, 1.0f)
                                     : 0.0f;
            float d2 = gs::path::Distance2(p, {a.x + u * dx, a.y + u * dy});
            if (!found || d2 < best) {
                found = true;
                best = d2;
                estimate = tf + u * (tg - tf);
                tLow = std::min(tf, tg);
                tHigh = std::max(tf, tg);
            }
        }
        GSBezier bezier = gs::path::CubicAt(*m_curve, s);
        double t = estimate;
        for (int step = 0; step < 3; ++step)
            t = std::clamp(bezier.NewtonStep(p, t), static_cast<double>(tLow), static_cast<double>(tHigh));
        point = bezier.PointAt(static_cast<float>(t));
        return static_cast<float>(t);
    }

    // Appends the part t0..t1 of the segment at s, forward or backward.
    void EmitPart(FPath& out, std::int64_t s, float t0, float t1, Direction direction, GSStatus& status) const
    {
        if (std::fabs(t1 - t0) < 1e-5f)
            return;
        if (t0 > t1 || !StartsSegment(s))
            Fail();
        if (gs::path::StartsCubic(*m_curve, s)) {
            GSBezier part;
            gs::path::CubicAt(*m_curve, s).GetSegment(t0, t1, part);
            if (direction == kForward)
                status |= out.CurveTo(part.P1(), part.P2(), part.P3());
            else
                status |= out.CurveTo(part.P2(), part.P1(), part.P0());
            return;
        }
        FPoint a = m_curve->points[s];
        FPoint b = m_curve->points[s + 1];
        auto at = [&](float t) { return FPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
        if (direction == kForward)
            status |= out.AppendLineTo(std::fabs(t1 - 1.0f) < 1e-5f ? b : at(t1));
        else
            status |= out.AppendLineTo(std::fabs(t0) < 1e-5f ? a : at(t0));
    }

private:
    std::int64_t CheckFlat(std::int64_t f) const
    {
        if (!ValidFlat(f))
            Fail();
        return f;
    }
    static std::int64_t CheckSubpath(std::int64_t s, std::int64_t count)
    {
        if (s < 0 || s >= count)
            Fail();
        return s;
    }

    // Flat point 0 maps to vertex 0; then each flat point without VPTInserted finds the next curve
    // vertex at its position, and the flat points since the previous such point map to it.
    void MapFlatPoints(std::int64_t nf, std::int64_t nc)
    {
        m_map[0] = 0;
        std::int64_t previous = 0;
        std::int64_t vertex = 0;
        std::int64_t f = 1;
        while (f < nf) {
            std::int64_t c = f;
            while (c < nf && (m_flat->kinds[c] & VPTInserted))
                ++c;
            if (c >= nf)
                break;
            const FPoint target = m_flat->points[c];
            std::int64_t w = m_curve->NextAnchor(vertex);
            while (w < nc && !(std::fabs(m_curve->points[w].x - target.x) <= 1e-5f &&
                               std::fabs(m_curve->points[w].y - target.y) <= 1e-5f))
                w = m_curve->NextAnchor(w);
            if (w >= nc)
                break;
            for (std::int64_t i = previous + 1; i <= c; ++i)
                m_map[static_cast<std::size_t>(i)] = w;
            previous = c;
            vertex = w;
            f = c + 1;
        }
    }

    // The parameter of a flat point inside a cubic on the segment that starts at `segment`.
    struct FlatParameterMemo
    {
        std::int64_t segment = -1;
        float t = 0.0f;
    };

    const FPath* m_curve = nullptr;
    const FPath* m_flat = nullptr;
    std::vector<std::int64_t> m_map;
    mutable std::vector<FlatParameterMemo> m_flatParameters;
    std::vector<std::int32_t> m_flatSubpath;
    std::vector<std::int32_t> m_curveSubpath;
    GSSubpathCounts m_flatStarts;
    GSSubpathCounts m_curveStarts;
    std::int64_t m_flatSubpaths = 0;
    std::int64_t m_curveSubpaths = 0;
};

struct Vertex
{
    ClipperLib::cInt X = 0;
    ClipperLib::cInt Y = 0;
    std::int64_t tag = 0;
};

// Where a vertex lies on a source segment.
struct SegmentPlace
{
    bool valid = false;
    std::int32_t source = 0;
    std::int64_t start = -1;
    float t = 0.0f;
    FPoint position{};
    std::int32_t hint = 0;
};

struct ScanResult
{
    std::int64_t stop = 0;
    std::int32_t kind = 0; // 0 the walk's start or the end, 1 a created vertex, 2 another source
    bool passedSourceVertex = false;
};

class Rebuild
{
public:
    explicit Rebuild(const RebuildInput& input) : m_input(input)
    {
        for (int s = 0; s < 2; ++s)
            m_hasTable[s] = m_tables[s].Build(input.sources[s]);
    }

    GSStatus Run(const std::vector<ResultPolygon>& polygons, FPath& result)
    {
        result.Clear();
        GSStatus status = result.Reserve(256) | m_scratch.Reserve(256);
        for (const ResultPolygon& polygon : polygons) {
            if (!polygon.points || polygon.points->size() < 2)
                continue;
            LoadPolygon(polygon);
            std::int64_t start = 0;
            bool emitted = false;
            // A walk that cannot follow the sources gives way to the polygon itself; memory that
            // runs out fails the whole result instead (passed on to the caller), which must not
            // differ from one made with enough memory.
            try {
                start = FindWalkStart(result, status, emitted);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                RestoreHidden();
                start = 0;
            }
            if (emitted) {
                RestoreHidden();
                continue;
            }
            m_start = start;
            bool walked = false;
            if (!m_open && !m_input.polygonOnly) {
                try {
                    Walk(status);
                    walked = true;
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (...) {
                    walked = false;
                }
            }
            if (!walked) {
                RestoreHidden();
                EmitPolygon(m_open ? 0 : start, status);
            }
            if (!m_scratch.IsEmpty()) {
                status |= result.InsertPath(m_scratch, -1);
                if (m_scratch.hasCurves)
                    result.hasCurves = 1;
            }
            RestoreHidden();
        }
        return status != 0 ? 1 : 0;
    }

private:
    // ---- the polygon -----------------------------------------------------------------------------

    void LoadPolygon(const ResultPolygon& polygon)
    {
        const ClipperLib::Path& points = *polygon.points;
        m_n = static_cast<std::int64_t>(points.size());
        m_open = polygon.open;
        m_hidden = -1;
        m_start = 0;
        m_vertices.assign(points.size(), Vertex());
        // The candidate tags of every vertex, one run per vertex.
        m_candidates.clear();
        m_candidateStarts.assign(1, 0);
        for (std::size_t k = 0; k < points.size(); ++k) {
            m_vertices[k].X = points[k].X;
            m_vertices[k].Y = points[k].Y;
            const std::size_t first = m_candidates.size();
            if (m_input.tags)
                m_input.tags->ForEach(points[k].X, points[k].Y, [&](std::int64_t tag) {
                    std::int64_t canonical = CanonicalTag(tag);
                    if (canonical != 0 && std::find(m_candidates.begin() + static_cast<std::ptrdiff_t>(first),
                                                    m_candidates.end(), canonical) == m_candidates.end())
                        m_candidates.push_back(canonical);
                });
            m_candidateStarts.push_back(m_candidates.size());
        }
        auto candidates = [&](std::int64_t k) {
            return std::pair<const std::int64_t*, const std::int64_t*>(
                m_candidates.data() + m_candidateStarts[static_cast<std::size_t>(k)],
                m_candidates.data() + m_candidateStarts[static_cast<std::size_t>(k) + 1]);
        };
        // Several input points at one position: the one that fits the neighbouring output
        // vertices (consecutive flat points of the same subpath) wins.
        for (std::int64_t k = 0; k < m_n; ++k) {
            auto [begin, end] = candidates(k);
            if (end - begin == 1) {
                m_vertices[static_cast<std::size_t>(k)].tag = *begin;
                continue;
            }
            std::int64_t best = 0;
            int bestScore = -1;
            for (const std::int64_t* c = begin; c != end; ++c) {
                int score = 0;
                for (std::int64_t neighbour : {Next(k), Prev(k)}) {
                    if (neighbour < 0)
                        continue;
                    auto [nb, ne] = candidates(neighbour);
                    for (const std::int64_t* d = nb; d != ne; ++d)
                        if (TagsAdjacent(*c, *d)) {
                            ++score;
                            break;
                        }
                }
                if (score > bestScore) {
                    bestScore = score;
                    best = *c;
                }
            }
            m_vertices[static_cast<std::size_t>(k)].tag = best;
        }
    }

    // The tag with a closing flat point taken as its subpath's first; 0 for a point that has no
    // table or no curve vertex (it then counts as a new vertex).
    std::int64_t CanonicalTag(std::int64_t tag) const
    {
        if (tag == 0)
            return 0;
        int source = tag > 0 ? 0 : 1;
        if (!m_hasTable[source])
            return 0;
        const SourceTable& table = m_tables[source];
        std::int64_t f = (tag > 0 ? tag : -tag) - 1;
        if (!table.ValidFlat(f))
            return 0;
        try {
            f = table.CanonicalFlat(f);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            return 0;
        }
        if (table.Vertex(f) < 0)
            return 0;
        return tag > 0 ? f + 1 : -(f + 1);
    }

    // True when the tags name consecutive flat points of one subpath (either order), across the
    // closing point of a closed subpath too.
    bool TagsAdjacent(std::int64_t a, std::int64_t b) const { return Consecutive(a, b) || Consecutive(b, a); }

    // True when b's flat point follows a's: f, f + 1, or a closed subpath's second-to-last point
    // and its first.
    bool Consecutive(std::int64_t a, std::int64_t b) const
    {
        if (a == 0 || b == 0 || (a > 0) != (b > 0))
            return false;
        const SourceTable& table = m_tables[a > 0 ? 0 : 1];
        std::int64_t fa = (a > 0 ? a : -a) - 1;
        std::int64_t fb = (b > 0 ? b : -b) - 1;
        if (!table.ValidFlat(fa) || !table.ValidFlat(fb))
            return false;
        std::int64_t s = table.FlatSubpath(fa);
        if (s != table.FlatSubpath(fb))
            return false;
        if (fb == fa + 1)
            return true;
        return table.FlatSubpathClosed(s) && fa == table.FlatSubpathEnd(s) - 2 &&
               fb == table.FlatSubpathStart(s);
    }

    std::int64_t Next(std::int64_t k) const
    {
        if (k + 1 < m_n)
            return k + 1;
        return m_open ? -1 : 0;
    }
    std::int64_t Prev(std::int64_t k) const
    {
        if (k > 0)
            return k - 1;
        return m_open ? -1 : m_n - 1;
    }
    Vertex& At(std::int64_t k)
    {
        if (k < 0 || k >= m_n)
            Fail();
        return m_vertices[static_cast<std::size_t>(k)];
    }
    std::int64_t Tag(std::int64_t k) { return At(k).tag; }
    int Source(std::int64_t k) { return Tag(k) > 0 ? 0 : 1; }
    const SourceTable& Table(std::int64_t k) { return m_tables[Source(k)]; }
    std::int64_t Flat(std::int64_t k)
    {
        std::int64_t tag = Tag(k);
        return (tag > 0 ? tag : -tag) - 1;
    }
    FPoint IntegerPosition(std::int64_t k)
    {
        const Vertex& v = At(k);
        return m_input.clipper->MapFromInteger(v.X, v.Y);
    }
    FPoint SourcePoint(std::int64_t k) { return Table(k).FlatPoint(Flat(k)); }
    // A tagged vertex's exact source point, else its integer position.
    FPoint Position(std::int64_t k) { return Tag(k) != 0 ? SourcePoint(k) : IntegerPosition(k); }
    bool IsSourceVertex(std::int64_t k) { return Table(k).IsSourceVertex(Flat(k)); }
    std::int64_t CurveVertex(std::int64_t k)
    {
        std::int64_t v = Table(k).Vertex(Flat(k));
        if (v < 0)
            Fail();
        return v;
    }

    void Hide(std::int64_t k)
    {
        RestoreHidden();
        m_hidden = k;
        m_hiddenTag = At(k).tag;
        At(k).tag = 0;
    }
    void RestoreHidden()
    {
        if (m_hidden >= 0 && m_hidden < m_n)
            m_vertices[static_cast<std::size_t>(m_hidden)].tag = m_hiddenTag;
        m_hidden = -1;
    }

    // ---- relations of vertices and source segments -----------------------------------------------

    std::int32_t RunDirection(std::int64_t k)
    {
        std::int64_t tag = Tag(k);
        if (tag == 0)
            return 0;
        std::int64_t next = Next(k);
        if (next >= 0) {
            if (Consecutive(tag, Tag(next)))
                return 1;
            if (Consecutive(Tag(next), tag))
                return 2;
        }
        std::int64_t previous = Prev(k);
        if (previous >= 0) {
            if (Consecutive(Tag(previous), tag))
                return 1;
            if (Consecutive(tag, Tag(previous)))
                return 2;
        }
        return 0;
    }

    // The segment of a tagged vertex that runs on in the direction (continuing) or that leads into
    // it (leading); -1 for none.
    std::int64_t SegmentAlong(std::int64_t k, std::int32_t direction, bool continuing)
    {
        if (direction == 0)
            return -1;
        const SourceTable& table = Table(k);
        std::int64_t f = Flat(k);
        std::int64_t v = CurveVertex(k);
        if (!table.IsSourceVertex(f))
            return table.PreviousVertex(v);
        bool forwardSegment = (direction == 1) == continuing;
        return forwardSegment ? (table.StartsSegment(v) ? v : -1) : table.PreviousVertex(v);
    }

    // Squared distance from a point to its nearest point on a segment of a source; 1000000 (the
    // point moved 1000 along x) without a segment.
    float DistanceToSegment(const SourceTable& table, std::int64_t s, FPoint p)
    {
        if (s < 0)
            return 1000000.0f;
        FPoint q;
        table.NearestOnSegment(s, p, q);
        return gs::path::Distance2(p, q);
    }

    // Where a run of one source meets a vertex of another without a created vertex between:
    // 1 when V[a] lies on b's segment, 2 when V[b] lies on a's, 0 when neither.
    std::int32_t JunctionSide(std::int64_t a)
    {
        std::int64_t b = Prev(a);
        if (b < 0 || Tag(a) == 0 || Tag(b) == 0)
            return 0;
        std::int64_t segmentB = SegmentAlong(b, RunDirection(b), true);
        std::int64_t segmentA = SegmentAlong(a, RunDirection(a), false);
        float F = DistanceToSegment(Table(b), segmentB, SourcePoint(a));
        float G = DistanceToSegment(Table(a), segmentA, SourcePoint(b));
        if (F >= G)
            return G <= m_input.tolerance ? 2 : 0;
        return F <= m_input.tolerance ? 1 : 0;
    }

    SegmentPlace SourceSegmentAt(std::int64_t k, Direction direction)
    {
        SegmentPlace place;
        std::int64_t tag = Tag(k);
        FPoint integer = IntegerPosition(k);
        if (tag != 0) {
            const SourceTable& table = Table(k);
            std::int64_t f = Flat(k);
            std::int64_t v = CurveVertex(k);
            place.source = Source(k);
            if (f == table.FlatCount() - 1 || table.IsSourceVertex(f)) {
                place.start = v;
                place.t = 0.0f;
                place.position = table.Curve().points[v];
            } else {
                place.start = table.PreviousVertex(v);
                if (place.start < 0)
                    return place;
                place.t = table.ParameterNear(place.start, integer, f, place.position);
            }
            place.valid = true;
            return place;
        }
        std::int64_t neighbour = direction == kForward ? Next(k) : Prev(k);
        place = PlaceOnNeighbour(neighbour, direction, integer);
        if (!place.valid)
            return place;
        // A crossing of two segments: the point where the two true segments cross, near the
        // library's crossing of their flattened forms, so that the pieces on both sides meet there.
        std::int64_t other = direction == kForward ? Prev(k) : Next(k);
        SegmentPlace opposite =
            PlaceOnNeighbour(other, direction == kForward ? kBackward : kForward, integer);
        if (opposite.valid && (opposite.source != place.source || opposite.start != place.start))
            RefineCrossing(place, opposite);
        return place;
    }

    // The place of a created vertex (at its integer position) on the segment of its tagged
    // neighbour, looked at in the direction: the rules of SourceSegmentAt for a created vertex.
    SegmentPlace PlaceOnNeighbour(std::int64_t neighbour, Direction direction, FPoint integer)
    {
        SegmentPlace place;
        if (neighbour < 0 || Tag(neighbour) == 0)
            return place;
        const SourceTable& table = Table(neighbour);
        std::int64_t f = Flat(neighbour);
        std::int64_t v = CurveVertex(neighbour);
        std::int32_t run = RunDirection(neighbour);
        place.source = Source(neighbour);
        place.hint = run;
        if (!table.IsSourceVertex(f)) {
            place.start = table.PreviousVertex(v);
        } else {
            if (run == 0)
                return place;
            bool ending = (direction == kForward && run == 1) || (direction == kBackward && run == 2);
            place.start = ending ? table.PreviousVertex(v) : v;
        }
        if (place.start < 0)
            return place;
        place.t = table.ParameterNear(place.start, integer, f, place.position);
        place.valid = true;
        return place;
    }

    // The point and first derivative of a segment at t (a line: its chord).
    static void Evaluate(const SourceTable& table, std::int64_t s, double t, GSTPoint<double>& point,
                         GSTPoint<double>& derivative)
    {
        const FPath& curve = table.Curve();
        if (gs::path::StartsCubic(curve, s)) {
            const FPoint* c = curve.points.Data() + s;
            double u = 1.0 - t;
            double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
            point = {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
                     b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
            double d0 = 3 * u * u, d1 = 6 * t * u, d2 = 3 * t * t;
            derivative = {d0 * (c[1].x - c[0].x) + d1 * (c[2].x - c[1].x) + d2 * (c[3].x - c[2].x),
                          d0 * (c[1].y - c[0].y) + d1 * (c[2].y - c[1].y) + d2 * (c[3].y - c[2].y)};
            return;
        }
        const FPoint a = curve.points[s];
        const FPoint b = curve.points[s + 1];
        derivative = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y};
        point = {a.x + t * derivative.x, a.y + t * derivative.y};
    }

    // Newton's method on A(t) = B(s) from the two projections; the crossing is taken when it
    // converges inside both segments and near where it started.
    void RefineCrossing(SegmentPlace& a, const SegmentPlace& b)
    {
        const SourceTable& ta = m_tables[a.source];
        const SourceTable& tb = m_tables[b.source];
        if (!ta.StartsSegment(a.start) || !tb.StartsSegment(b.start))
            return;
        double t = a.t;
        double u = b.t;
        GSTPoint<double> pa, da, pb, db;
        bool converged = false;
        for (int iteration = 0; iteration < 12; ++iteration) {
            Evaluate(ta, a.start, t, pa, da);
            Evaluate(tb, b.start, u, pb, db);
            double fx = pa.x - pb.x;
            double fy = pa.y - pb.y;
            if (fx * fx + fy * fy < 1e-14 * (1.0 + pa.x * pa.x + pa.y * pa.y)) {
                converged = true;
                break;
            }
            double det = -da.x * db.y + da.y * db.x;
            if (!(std::fabs(det) > 1e-12))
                return;
            // Solve [da, -db] (dt, du) = -(fx, fy).
            double dt = (fx * db.y - fy * db.x) / det;
            double du = (da.y * fx - da.x * fy) / det;
            t += dt;
            u += du;
            if (!(t > -0.5 && t < 1.5 && u > -0.5 && u < 1.5))
                return;
        }
        if (!converged || t < -1e-4 || t > 1.0 + 1e-4 || u < -1e-4 || u > 1.0 + 1e-4)
            return;
        double moved = std::hypot(pa.x - a.position.x, pa.y - a.position.y);
        if (!(moved <= 4.0 * m_input.tolerance))
            return;
        a.t = static_cast<float>(std::clamp(t, 0.0, 1.0));
        a.position = {static_cast<float>(pa.x), static_cast<float>(pa.y)};
    }

    // Moves a created vertex's position onto a segment of a tagged neighbour's source when it lies
    // within 0.5 of it.
    bool SnapToSource(std::int64_t k, FPoint& p)
    {
        const SourceTable& table = Table(k);
        std::int64_t f = Flat(k);
        std::int64_t v = CurveVertex(k);
        std::int64_t candidates[2] = {-1, -1};
        if (!table.IsSourceVertex(f)) {
            if (RunDirection(k) != 0)
                candidates[0] = table.PreviousVertex(v);
        } else {
            candidates[0] = table.StartsSegment(v) ? v : -1;
            candidates[1] = table.PreviousVertex(v);
        }
        bool found = false;
        float best = 0.0f;
        FPoint snapped = p;
        for (std::int64_t s : candidates) {
            if (s < 0)
                continue;
            FPoint q;
            table.NearestOnSegment(s, p, q);
            float d2 = gs::path::Distance2(p, q);
            if (d2 <= 0.25f && (!found || d2 < best)) {
                found = true;
                best = d2;
                snapped = q;
            }
        }
        if (found)
            p = snapped;
        return found;
    }

    ScanResult ScanRun(std::int64_t c, std::int64_t referenceTag)
    {
        ScanResult result;
        if (referenceTag == 0) {
            result.stop = c;
            result.kind = 1;
            return result;
        }
        const int source = referenceTag > 0 ? 0 : 1;
        const SourceTable& table = m_tables[source];
        std::int64_t referenceFlat = (referenceTag > 0 ? referenceTag : -referenceTag) - 1;
        std::int64_t vertex = table.Vertex(referenceFlat);
        if (vertex < 0)
            Fail();
        const std::int64_t subpath = table.CurveSubpath(vertex);
        std::int64_t k = Next(c);
        for (std::int64_t steps = 0; steps <= m_n; ++steps) {
            if (k < 0) {
                result.stop = m_n - 1;
                result.kind = 0;
                return result;
            }
            if (k == m_start) {
                result.stop = k;
                result.kind = 0;
                return result;
            }
            std::int64_t tag = Tag(k);
            if (tag == 0) {
                result.stop = k;
                result.kind = 1;
                return result;
            }
            if (Source(k) != source || table.CurveSubpath(CurveVertex(k)) != subpath) {
                result.stop = k;
                result.kind = 2;
                return result;
            }
            if (IsSourceVertex(k))
                result.passedSourceVertex = true;
            k = Next(k);
        }
        Fail();
    }

    // ---- the walk ---------------------------------------------------------------------------------

    std::int64_t FirstSourceVertex()
    {
        for (std::int64_t k = 0; k < m_n; ++k)
            if (Tag(k) != 0 && IsSourceVertex(k))
                return k;
        return 0;
    }

    // The vertex the walk starts at; a polygon that runs along one whole source subpath is
    // appended to the result at once (emitted set).
    std::int64_t FindWalkStart(FPath& result, GSStatus& status, bool& emitted)
    {
        emitted = false;
        if (Tag(0) == 0)
            return 0;
        for (std::int64_t k = 1; k < m_n; ++k)
            if (Tag(k) == 0)
                return m_open ? 0 : k;
        m_start = 0;
        ScanResult scan = ScanRun(0, Tag(0));
        if (scan.kind == 2) {
            if (m_open)
                return 0;
            std::int32_t side = JunctionSide(scan.stop);
            if (side == 1)
                return scan.stop;
            if (side == 2) {
                std::int64_t start = Prev(scan.stop);
                Hide(start);
                return start;
            }
            return FirstSourceVertex();
        }
        // The polygon lies along one source subpath: whole when no flat point is missing but the
        // closing one, or when it steps around without a gap (a step of at most 2, or the wrap).
        const SourceTable& table = Table(0);
        const std::int64_t subpath = table.FlatSubpath(Flat(0));
        const std::int64_t count = table.FlatSubpathEnd(subpath) - table.FlatSubpathStart(subpath);
        bool complete = false;
        std::int64_t smallest = 0;
        for (std::int64_t k = 1; k < m_n; ++k)
            if (Flat(k) < Flat(smallest))
                smallest = k;
        if (m_open) {
            complete = count == m_n && Flat(0) == table.FlatSubpathStart(subpath) &&
                       Flat(m_n - 1) == table.FlatSubpathEnd(subpath) - 1;
        } else if (count == m_n + 1) {
            complete = true;
        } else {
            complete = true;
            std::int64_t k = smallest;
            for (std::int64_t steps = 0; steps < m_n; ++steps) {
                std::int64_t next = Next(k);
                std::int64_t d = std::abs(Flat(next) - Flat(k));
                if (!(d <= 2 || d >= count - 3)) {
                    complete = false;
                    break;
                }
                k = next;
            }
        }
        if (!complete)
            return m_open ? 0 : smallest;
        std::int32_t direction = 0;
        for (std::int64_t k = 0; k < m_n && direction == 0; ++k)
            direction = RunDirection(k);
        if (direction == 0)
            return m_open ? 0 : FirstSourceVertex();
        const SourceTable& source = Table(0);
        FPath whole = source.Curve().ExtractSubpath(source.CurveSubpath(CurveVertex(0)));
        if (direction == 1) {
            status |= result.InsertPath(whole, -1);
            if (whole.hasCurves)
                result.hasCurves = 1;
        } else {
            status |= whole.AppendReversed(result, false);
        }
        emitted = true;
        return 0;
    }

    void Walk(GSStatus& status)
    {
        m_scratch.Clear();
        SegmentPlace first = SourceSegmentAt(m_start, kForward);
        status |= m_scratch.MoveTo(first.valid ? first.position : Position(m_start));
        std::int64_t k = m_start;
        for (std::int64_t steps = 0;; ++steps) {
            if (steps > 4 * m_n + 8)
                Fail();
            k = WalkStep(k, status);
            if (k == m_start)
                break;
        }
        if (m_scratch.Count() < 2)
            Fail();
        m_scratch.points[0] = m_scratch.points[m_scratch.Count() - 1];
    }

    void AppendVertex(std::int64_t k, GSStatus& status) { status |= m_scratch.AppendLineTo(Position(k)); }

    // Emits the source from (s0, t0) to (s1, t1) along the direction: the rest of s0, the
    // segments between whole, the start of s1. A segment met twice is a failure. The run has
    // passed a source vertex, so when it ends on the segment it started on it has gone around the
    // whole subpath, however close the two parameters are.
    void EmitAlong(const SourceTable& table, std::int64_t s0, float t0, std::int64_t s1, float t1,
                   std::int32_t direction, GSStatus& status)
    {
        std::vector<bool> visited(static_cast<std::size_t>(table.Curve().Count()), false);
        auto mark = [&](std::int64_t s) {
            if (s < 0 || s >= table.Curve().Count() || visited[static_cast<std::size_t>(s)])
                Fail();
            visited[static_cast<std::size_t>(s)] = true;
        };
        if (direction == 1) {
            table.EmitPart(m_scratch, s0, t0, 1.0f, kForward, status);
            mark(s0);
            for (std::int64_t s = table.NextSegment(s0); s != s1; s = table.NextSegment(s)) {
                mark(s);
                table.EmitPart(m_scratch, s, 0.0f, 1.0f, kForward, status);
            }
            table.EmitPart(m_scratch, s1, 0.0f, t1, kForward, status);
        } else {
            table.EmitPart(m_scratch, s0, 0.0f, t0, kBackward, status);
            mark(s0);
            for (std::int64_t s = table.PreviousSegment(s0); s != s1; s = table.PreviousSegment(s)) {
                mark(s);
                table.EmitPart(m_scratch, s, 0.0f, 1.0f, kBackward, status);
            }
            table.EmitPart(m_scratch, s1, t1, 1.0f, kBackward, status);
        }
    }

    std::int64_t WalkStep(std::int64_t S, GSStatus& status)
    {
        SegmentPlace from = SourceSegmentAt(S, kForward);
        if (!from.valid) {
            std::int64_t next = Next(S);
            AppendVertex(next, status);
            return next;
        }
        std::int64_t i = Tag(S) != 0 ? S : Next(S);
        std::int64_t c = i;
        std::int64_t reference = Tag(i);
        if (Tag(S) == 0 && Next(S) == m_start) {
            c = S;
            reference = Tag(Next(S));
        }
        bool cIsSourceVertex = c != S && Tag(c) != 0 && IsSourceVertex(c);
        ScanResult scan = ScanRun(c, reference);
        RestoreHidden();
        bool passed = scan.passedSourceVertex || (scan.stop != c && cIsSourceVertex);
        std::int64_t e = scan.stop;
        std::int32_t hint = from.hint;
        bool restoreAtEnd = false;
        if (scan.kind == 2) {
            std::int32_t side = JunctionSide(e);
            if (side == 0) {
                for (std::int64_t k = Next(S);; k = Next(k)) {
                    AppendVertex(k, status);
                    if (k == e || k < 0)
                        break;
                }
                return e;
            }
            if (side == 2) {
                e = Prev(e);
                if (e == S) {
                    e = Next(e);
                    AppendVertex(e, status);
                    Hide(e);
                    return e;
                }
                if (e == Next(S)) {
                    AppendVertex(e, status);
                    Hide(e);
                    return e;
                }
                if (hint == 0)
                    hint = RunDirection(e);
                Hide(e);
            } else {
                Hide(e);
                restoreAtEnd = true;
            }
        }
        SegmentPlace to = SourceSegmentAt(e, kBackward);
        if (!to.valid) {
            AppendVertex(e, status);
            if (restoreAtEnd)
                RestoreHidden();
            return e;
        }
        if (to.source != from.source)
            Fail();
        const SourceTable& table = m_tables[from.source];
        if (!passed && from.start == to.start) {
            if (gs::path::StartsCubic(table.Curve(), from.start)) {
                float t0 = std::min(from.t, to.t);
                float t1 = std::max(from.t, to.t);
                table.EmitPart(m_scratch, from.start, t0, t1, to.t > from.t ? kForward : kBackward, status);
            } else {
                AppendVertex(e, status);
            }
        } else {
            std::int32_t direction = hint != 0 ? hint : (Tag(i) != 0 ? RunDirection(i) : 0);
            if (direction == 0) {
                for (std::int64_t k = i;; k = Next(k)) {
                    if (k < 0)
                        Fail();
                    if (k != S)
                        AppendVertex(k, status);
                    if (k == e)
                        break;
                }
            } else {
                EmitAlong(table, from.start, from.t, to.start, to.t, direction, status);
            }
        }
        if (restoreAtEnd)
            RestoreHidden();
        return e;
    }

    // ---- the polygon form -------------------------------------------------------------------------

    FPoint PolygonPosition(std::int64_t k)
    {
        if (Tag(k) != 0)
            return SourcePoint(k);
        FPoint p = IntegerPosition(k);
        for (std::int64_t neighbour : {Next(k), Prev(k)}) {
            if (neighbour < 0 || Tag(neighbour) == 0)
                continue;
            try {
                if (SnapToSource(neighbour, p))
                    break;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                // A neighbour whose segments cannot be told leaves the position as it is.
            }
        }
        return p;
    }

    std::uint8_t PolygonKindBits(std::int64_t k)
    {
        if (Tag(k) == 0)
            return 0;
        return Table(k).FlatKind(Flat(k)) & (VPTKnot | VPTInserted);
    }

    void EmitPolygon(std::int64_t S, GSStatus& status)
    {
        m_scratch.Clear();
        if (S < 0 || S >= m_n)
            S = 0;
        auto position = [&](std::int64_t k) {
            try {
                return PolygonPosition(k);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                return IntegerPosition(k);
            }
        };
        auto bits = [&](std::int64_t k) -> std::uint8_t {
            try {
                return PolygonKindBits(k);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                return 0;
            }
        };
        status |= m_scratch.MoveTo(position(S));
        if (m_open) {
            for (std::int64_t k = S + 1; k < m_n; ++k)
                status |= m_scratch.AddLinePoint(position(k), -1, bits(k));
        } else {
            std::int64_t k = S;
            do {
                k = Next(k);
                status |= m_scratch.AddLinePoint(position(k), -1, bits(k));
            } while (k != S);
        }
        m_scratch.RefitInsertedRuns(m_work, 2.0f * m_input.tolerance);
    }

    const RebuildInput& m_input;
    SourceTable m_tables[2];
    bool m_hasTable[2] = {false, false};
    std::vector<Vertex> m_vertices;
    std::vector<std::int64_t> m_candidates;
    std::vector<std::size_t> m_candidateStarts;
    std::int64_t m_n = 0;
    bool m_open = false;
    std::int64_t m_start = 0;
    std::int64_t m_hidden = -1;
    std::int64_t m_hiddenTag = 0;
    FPath m_scratch;
    FPath m_work;
};

} // namespace

GSStatus RebuildBooleanResult(const RebuildInput& input, const std::vector<ResultPolygon>& polygons,
                              FPath& result)
{
    try {
        Rebuild rebuild(input);
        return rebuild.Run(polygons, result);
    } catch (...) {
        result.Clear();
        return 1;
    }
}

} // namespace gs::boolean
