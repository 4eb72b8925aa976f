// Boolean operations through the polygon library: preparing and mapping the input paths, running
// the library, and the free operations on paths.

#include "geometry/boolean/GSClipper.h"

#include "geometry/boolean/GSBooleanRebuild_p.h"
#include "geometry/paths/GSPathFlattening.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

namespace {

// The integer grid spans -939524096 .. 939524096 (7 x 2^28 in all), inside the library's fast
// range of +-1073741823.
constexpr double kGridSpan = 1879048192.0;
// Just under half a unit is added before the floor, so mapping rounds to the nearest grid point.
// Offset 0 gives floor(-939524095.51) = -939524096, and the full extent gives floor(939524096.49)
// = 939524096.
constexpr double kGridOffset = 939524095.51;
constexpr double kGridOrigin = 939524096.0;
constexpr double kInverseGridSpan = 5.32184328351702e-10;

// Flattening flags: drop points within the tolerance, flat curves as lines, keep other curves;
// and the fully flat copy with the generated points marked.
constexpr std::int32_t kPrepareFlags =
    kFlattenMinimumDistance | kFlattenFlatCurvesAsLines | kFlattenKeepCurves;
constexpr std::int32_t kFlatFlags =
    kFlattenMarkGenerated | kFlattenMinimumDistance | kFlattenFlatCurvesAsLines;

// A zero, negative, infinite or NaN extent counts as 1, which keeps the division in MapToInteger
// defined. Both mapping directions go through this, so they agree on a flat rectangle too.
float ExtentOrOne(float extent)
{
    return extent > 0.0f && std::isfinite(extent) ? extent : 1.0f;
}

// The tolerance is 1/2000 of the longer side, kept within 0.02 to 0.25: a side of 100 gives 0.05,
// a side of 10 gives 0.02, and 500 or more gives 0.25.
float ToleranceFor(const GSTRect<float>& rect)
{
    float t = std::max(rect.width, rect.height) * 0.0005f;
    // Written as a negated comparison so that a NaN also ends up as 0.02.
    if (!(t >= 0.02f))
        t = 0.02f;
    return std::min(t, 0.25f);
}

} // namespace

namespace gs::boolean {

// Here n is the total number of tags, not an addition to those present. The slot count is a power
// of two of at least 2n, for example 256 for n = 100, and the table does not shrink.
void TagTable::Reserve(std::size_t n)
{
    m_tags.reserve(n);
    m_next.reserve(n);
    m_last.reserve(n);
    std::size_t slots = 16;
    while (slots < 2 * n)
        slots *= 2;
    if (slots > m_slots.size())
        Grow(slots);
}

// The slot count must be a power of two, because Find uses it as a mask and as a shift. Only the
// slots are placed anew: they hold indices into the tag arrays, so the chains stay as they are.
void TagTable::Grow(std::size_t slots)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(slots, Slot());
    // Must be set before the loop that calls Find. 16 slots give a shift of 60, which leaves the
    // top four bits of the product.
    m_shift = 64;
    for (std::size_t n = slots; n > 1; n /= 2)
        --m_shift;
    for (const Slot& slot : old)
        if (slot.head >= 0)
            m_slots[Find(slot.key)] = slot;
}

void TagTable::Add(ClipperLib::cInt X, ClipperLib::cInt Y, std::int64_t tag)
{
    // Keeps at least half of the slots empty, so the probing in Find comes to an end. With 16
    // slots the ninth tag doubles the table. This has to come before a slot reference is taken,
    // since Grow replaces the slots.
    if (2 * (m_tags.size() + 1) > m_slots.size())
        Grow(std::max<std::size_t>(16, 2 * m_slots.size()));
    const auto index = static_cast<std::int32_t>(m_tags.size());
    m_tags.push_back(tag);
    m_next.push_back(-1);
    m_last.push_back(index);
    const std::uint64_t key = Key(X, Y);
    Slot& slot = m_slots[Find(key)];
    if (slot.head < 0) {
        slot.key = key;
        slot.head = index;
        return;
    }
    // Keep the order of adding: the head's entry remembers the last of its chain.
    std::int32_t& last = m_last[static_cast<std::size_t>(slot.head)];
    m_next[static_cast<std::size_t>(last)] = index;
    last = index;
}

} // namespace gs::boolean

// ==== GSClipper ======================================================================================

GSClipper::GSClipper()
    : m_clipper(new (std::nothrow) ClipperLib::Clipper()), m_tags(new (std::nothrow) gs::boolean::TagTable())
{
    // Either both objects exist or the library counts as absent, so AddPath and Execute need to
    // test m_clipper alone before they use the tags.
    if (!m_tags)
        m_clipper.reset();
}

GSClipper::~GSClipper() = default;

// Call this before the first AddPath. The rectangle defines the grid for mapping in both
// directions, so changing it later would separate the points already given to the library from
// those mapped afterwards.
void GSClipper::SetBounds(const GSTRect<float>& rect)
{
    m_rect = rect;
    m_tolerance = ToleranceFor(rect);
}

// Each axis is scaled on its own so that the rectangle fills the whole grid. Returns false for a
// point that is not finite or whose offset overflows; the outputs are then not to be used.
bool GSClipper::MapToInteger(FPoint p, std::int64_t& X, std::int64_t& Y) const
{
    auto map = [](float v, float origin, float extent, std::int64_t& out) {
        float offset = v - origin;
        double value =
            std::floor(static_cast<double>(offset) * (kGridSpan / ExtentOrOne(extent)) - kGridOffset);
        if (!std::isfinite(value))
            return false;
        // Points outside the rectangle land beyond the grid. The clamp keeps them within 32 bits,
        // which is all that the key of the tag table holds of a coordinate.
        out = static_cast<std::int64_t>(std::clamp(value, -2147483648.0, 2147483647.0));
        return true;
    };
    return std::isfinite(p.x) && std::isfinite(p.y) && map(p.x, m_rect.x, m_rect.width, X) &&
           map(p.y, m_rect.y, m_rect.height, Y);
}

// The reverse of MapToInteger up to rounding. With x from 0 to 100, 50 maps to floor(0.49) = 0,
// and 0 comes back as 939524096 * 100 / 1879048192 = 50.
FPoint GSClipper::MapFromInteger(std::int64_t X, std::int64_t Y) const
{
    double w = ExtentOrOne(m_rect.width);
    double h = ExtentOrOne(m_rect.height);
    return {static_cast<float>((static_cast<double>(X) + kGridOrigin) * (w * kInverseGridSpan)) + m_rect.x,
            static_cast<float>((static_cast<double>(Y) + kGridOrigin) * (h * kInverseGridSpan)) + m_rect.y};
}

// The transform comes before the flattening, so the tolerance applies to the path at its final
// size. Curves that are not flat remain curves.
GSStatus GSClipper::PrepareCurves(bool closed, const GSDrawingMatrix& matrix, FPath& path) const
{
    if (closed && path.CloseAllSubpaths(0) != 0)
        return 1;
    if (!matrix.IsEqual(GSDrawingMatrix::Identity()))
        path.Transform(matrix);
    return path.Flatten(m_tolerance, kPrepareFlags, 0.0f);
}

// Takes the same two flattening steps as AddPath, but in one path; AddPath keeps the curved form
// beside the flat one.
GSStatus GSClipper::PreparePath(bool closed, const GSDrawingMatrix& matrix, FPath& path) const
{
    if (PrepareCurves(closed, matrix, path) != 0)
        return 1;
    return path.Flatten(m_tolerance, kFlatFlags, 0.0f);
}

GSStatus GSClipper::AddPath(std::int16_t isSubject, const GSDrawingMatrix& matrix, const FPath& path,
                            std::int32_t fillRule, std::int32_t flags)
{
    if (!m_clipper)
        return 1;
    if (m_entries.SetCount(m_entries.Count() + 1) != 0)
        return 1;
    // Taken after SetCount, which may move the entries.
    Entry& entry = m_entries[m_entries.Count() - 1];
    entry.isSubject = isSubject ? 1 : 0;
    entry.fillRule = fillRule;
    // Until the library has been given a point, a failure drops the new entry again.
    auto dropEntry = [this]() -> GSStatus {
        m_entries.Truncate(m_entries.Count() - 1);
        return 1;
    };
    if (entry.path.Assign(path) != 0)
        return dropEntry();
    // The library accepts open paths only as subjects and throws for an open clip.
    if (!entry.isSubject)
        flags |= kClipperPathClosed;
    // With the unchanged flag the matrix is not applied, and the path is neither closed nor
    // flattened here.
    if (!(flags & kClipperPathUnchanged)) {
        if (PrepareCurves((flags & kClipperPathClosed) != 0, matrix, entry.path) != 0 ||
            entry.flatPath.Assign(entry.path) != 0 ||
            entry.flatPath.Flatten(m_tolerance, kFlatFlags, 0.0f) != 0)
            return dropEntry();
    }
    const FPath& converted = entry.ConvertedPath();
    GSSubpathCounts starts;
    std::int64_t subpaths = converted.GetSubpathStarts(starts);
    if (subpaths == 0 && !converted.IsEmpty())
        return dropEntry();
    bool closed = (flags & kClipperPathClosed) != 0;
    // Without the closed flag, the path is closed only if each subpath ends exactly on its first
    // point. A single open subpath makes the whole path open for the library, and a path without
    // subpaths counts as open.
    if (!closed) {
        closed = subpaths > 0;
        for (std::int64_t s = 0; closed && s < subpaths; ++s) {
            const FPoint& first = converted.points[starts[s]];
            const FPoint& last = converted.points[starts[s + 1] - 1];
            closed = first.x == last.x && first.y == last.y;
        }
    }
    if (!closed)
        m_openPaths = 1;
    try {
        m_tags->Reserve(static_cast<std::size_t>(converted.Count()) * 2);
        ClipperLib::Path integer;
        for (std::int64_t s = 0; s < subpaths; ++s) {
            integer.clear();
            for (std::int64_t i = starts[s]; i < starts[s + 1]; ++i) {
                std::int64_t X = 0;
                std::int64_t Y = 0;
                // A point that is not finite has no place on the grid: it is left out.
                if (!MapToInteger(converted.points[i], X, Y))
                    continue;
                integer.emplace_back(X, Y);
                // The index runs through the whole converted path, not the subpath, and left-out
                // points still use up their number, so a tag leads straight back to its point.
                // Adding 1 keeps point 0 apart from the 0 of created points.
                m_tags->Add(X, Y, entry.isSubject ? i + 1 : -(i + 1));
            }
            // The library refuses (answers false for) paths without area or length; they add
            // nothing.
            (void)m_clipper->AddPath(integer, entry.isSubject ? ClipperLib::ptSubject : ClipperLib::ptClip,
                                     closed);
        }
    } catch (const std::exception&) {
        // The entry stays, because the library and the tag table may already hold some of its
        // points.
        return 1;
    }
    return 0;
}

// Repeats the conversion of AddPath with the current bounds. Each subpath yields one polygon,
// possibly empty, including those the library refused; the entry index must be valid.
void GSClipper::GetIntegerPolygons(std::int64_t entry,
                                   std::vector<std::vector<GSTPoint<std::int64_t>>>& out) const
{
    out.clear();
    const FPath& converted = m_entries[entry].ConvertedPath();
    GSSubpathCounts starts;
    std::int64_t subpaths = converted.GetSubpathStarts(starts);
    for (std::int64_t s = 0; s < subpaths; ++s) {
        out.emplace_back();
        for (std::int64_t i = starts[s]; i < starts[s + 1]; ++i) {
            std::int64_t X = 0, Y = 0;
            if (MapToInteger(converted.points[i], X, Y))
                out.back().push_back({X, Y});
        }
    }
}

GSStatus GSClipper::Execute(FPath& result, std::int32_t operation, std::int32_t options)
{
    // Emptied first, so the early returns leave an empty result. Having no entries is a success.
    result.Clear();
    if (m_entries.Count() == 0)
        return 0;
    if (!m_clipper)
        return 1;
    // Union also serves for any operation value not listed below.
    ClipperLib::ClipType type = ClipperLib::ctUnion;
    switch (operation) {
    case kBooleanIntersection:
        type = ClipperLib::ctIntersection;
        break;
    case kBooleanDifference:
        type = ClipperLib::ctDifference;
        break;
    case kBooleanExclusiveOr:
        type = ClipperLib::ctXor;
        break;
    default:
        break;
    }
    auto fill = [](std::int32_t rule) { return rule != 0 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd; };
    ClipperLib::PolyFillType subjectFill = fill(m_entries[0].fillRule);
    ClipperLib::PolyFillType clipFill = fill(m_entries[m_entries.Count() > 1 ? 1 : 0].fillRule);
    m_clipper->StrictlySimple(true);

    gs::boolean::RebuildInput input;
    input.tolerance = m_tolerance;
    input.clipper = this;
    input.tags = m_tags.get();
    input.openPaths = m_openPaths != 0;
    input.polygonOnly = (options & kClipperPolygonOnly) != 0;
    // The subject goes to source 0 in whichever order the two were added: with the clip first,
    // entry 1 becomes source 0 and entry 0 becomes source 1.
    std::int64_t subject = m_entries[0].isSubject || m_entries.Count() < 2 ? 0 : 1;
    input.sources[0] = &m_entries[subject];
    input.sources[1] = m_entries.Count() > 1 ? &m_entries[1 - subject] : nullptr;
    try {
        // The polygons below point into these two containers, which must therefore live until the
        // rebuild is done.
        ClipperLib::Paths paths;
        ClipperLib::PolyTree tree;
        std::vector<gs::boolean::ResultPolygon> polygons;
        // The library delivers open paths only through a tree; its plain path output throws when
        // open paths were added.
        if (m_openPaths) {
            if (!m_clipper->Execute(type, tree, subjectFill, clipFill))
                return 1;
            // Open or closed is told by each node: a closed clip stays closed beside an open subject.
            for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext())
                polygons.push_back({&node->Contour, node->IsOpen()});
        } else {
            if (!m_clipper->Execute(type, paths, subjectFill, clipFill))
                return 1;
            for (const ClipperLib::Path& path : paths)
                polygons.push_back({&path, false});
        }
        if (gs::boolean::RebuildBooleanResult(input, polygons, result) != 0) {
            result.Clear();
            return 1;
        }
    } catch (const std::exception&) {
        result.Clear();
        return 1;
    }
    return 0;
}

// ==== free operations ================================================================================

namespace {

// One side is enough: a horizontal line has extent, a single point has none.
bool HasExtent(const GSTRect<float>& rect)
{
    return rect.width != 0.0f || rect.height != 0.0f;
}

GSTRect<float> Union(const GSTRect<float>& a, const GSTRect<float>& b)
{
    float x0 = std::min(a.x, b.x);
    float y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width);
    float y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

// Returns whether the result is empty, not whether the operation worked. If a step before the
// final assignment fails, the result and fillRuleOut keep their former values. The result may be
// the same object as a or b, since it is written last.
bool BooleanOfPaths(std::int32_t operation, std::int32_t fillRuleA, const FPath& a, std::int32_t fillRuleB,
                    const FPath& b, std::int32_t& fillRuleOut, FPath& result)
{
    GSClipper clipper;
    if (!clipper.HasLibrary())
        return result.IsEmpty();
    GSTRect<float> boundsA = a.GetBounds();
    GSTRect<float> boundsB = b.GetBounds();
    // An operand without extent does not widen the grid, which would cost precision for the other
    // one. Otherwise both must fit: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
    GSTRect<float> rect = boundsA;
    if (HasExtent(boundsA) && HasExtent(boundsB))
        rect = Union(boundsA, boundsB);
    else if (!HasExtent(boundsA))
        rect = boundsB;
    clipper.SetBounds(rect);
    FPath combined;
    if (clipper.AddPath(1, GSDrawingMatrix::Identity(), a, fillRuleA, kClipperPathClosed) != 0 ||
        clipper.AddPath(0, GSDrawingMatrix::Identity(), b, fillRuleB, kClipperPathClosed) != 0 ||
        clipper.Execute(combined, operation, 0) != 0 || result.Assign(combined) != 0)
        return result.IsEmpty();
    // The result is to be filled by the even-odd rule, which Execute also reads from 0.
    fillRuleOut = 0;
    return result.IsEmpty();
}

// Runs a union with the path as its sole operand, which resolves overlaps under the given fill
// rule. On success the rule becomes 0 (even-odd); if adding or executing fails, path and rule stay
// unchanged.
bool SimplifyPath(std::int32_t& fillRule, FPath& path)
{
    GSClipper clipper;
    if (!clipper.HasLibrary())
        return path.IsEmpty();
    clipper.SetBounds(path.GetBounds());
    FPath simple;
    if (clipper.AddPath(1, GSDrawingMatrix::Identity(), path, fillRule, kClipperPathClosed) != 0 ||
        clipper.Execute(simple, kBooleanUnion, 0) != 0 || path.Assign(simple) != 0)
        return path.IsEmpty();
    fillRule = 0;
    return path.IsEmpty();
}

// Modes 0 to 3 map to string numbers 12476 to 12479; other modes give an empty string. Only the
// first mark is removed, and if that fails the text is returned with it.
GSString GetBooleanOperationName(std::int32_t mode)
{
    if (mode < 0 || mode > 3)
        return GSString();
    // The display text of the string (taken from the tables on every call, so that a change of
    // language shows): its mnemonic mark removed.
    GSString text(12476 + mode);
    std::int64_t mark = text.FindChar('&', 0);
    if (mark >= 0 && text.Delete(mark, 1) != 0)
        return GSString(12476 + mode);
    return text;
}
