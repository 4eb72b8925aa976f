#pragma once
// Boolean operations of drawing paths: union, intersection, difference and exclusive or, and the
// removal of self-overlaps from one path. The paths are flattened, mapped onto a 32-bit integer
// grid and combined by the polygon library (Clipper); every integer point keeps a tag that names
// the input point it came from, so that the result is rebuilt from the input segments (curves cut
// where the result enters and leaves them) and falls back to the polygon only where that fails.
//
// Calling order: construct, SetBounds, AddPath for the subject, AddPath for the clip (a union of
// one path adds only a subject), Execute once.

#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ClipperLib {
class Clipper;
}

namespace gs::boolean {
class TagTable;
}

// Boolean operations of Execute and BooleanOfPaths; any other value acts as union.
enum : std::int32_t {
    kBooleanUnion = 0,
    kBooleanIntersection = 1,
    kBooleanDifference = 2,
    kBooleanExclusiveOr = 3,
};

// Flag bits of GSClipper::AddPath.
enum : std::int32_t {
    kClipperPathClosed = 1,    // the path is closed
    kClipperPathUnchanged = 2, // no transformation, closing or flattening
};

// Option bit of GSClipper::Execute: answer the polygon (no curves rebuilt).
inline constexpr std::int32_t kClipperPolygonOnly = 1;

class GSClipper
{
public:
    struct Entry
    {
        std::int16_t isSubject = 1;
        // 0 even-odd, any other value non-zero winding.
        std::int32_t fillRule = 0;
        // The added path, transformed, closed and flattened where flat (curves kept).
        GSDrawingPath<float> path;
        // The path flattened into line-tos; points generated on curves carry VPTInserted. Empty
        // for a path added unchanged.
        GSDrawingPath<float> flatPath;

        // The path whose points the integer polygons hold: the flat path, else the path.
        const GSDrawingPath<float>& ConvertedPath() const { return flatPath.IsEmpty() ? path : flatPath; }
    };

    GSClipper();
    ~GSClipper();
    GSClipper(const GSClipper&) = delete;
    GSClipper& operator=(const GSClipper&) = delete;

    // False when the library object could not be made; the caller then answers an empty path.
    bool HasLibrary() const { return m_clipper != nullptr; }

    // The mapping rectangle (callers give the bounds of their inputs) and the flattening tolerance
    // max(w, h) x 0.0005 within [0.02, 0.25]. A rectangle without extent maps as one of size 1.
    void SetBounds(const GSTRect<float>& rect);
    const GSTRect<float>& GetBounds() const { return m_rect; }
    float GetTolerance() const { return m_tolerance; }

    // Adds a subject or clip path (a clip is always closed). 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus AddPath(std::int16_t isSubject, const GSDrawingMatrix& matrix,
                                   const GSDrawingPath<float>& path, std::int32_t fillRule,
                                   std::int32_t flags);
    // Combines what was added into the result (emptied first; empty without entries). 0, or 1
    // when the library or memory failed (the result is then empty).
    [[nodiscard]] GSStatus Execute(GSDrawingPath<float>& result, std::int32_t operation,
                                   std::int32_t options);
    // The preparation of AddPath (closing when closed, the matrix, both flattenings) on a caller's
    // path in place. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus PreparePath(bool closed, const GSDrawingMatrix& matrix,
                                       GSDrawingPath<float>& path) const;

    std::int64_t EntryCount() const { return m_entries.Count(); }
    // The integer polygons of an entry as the library receives them, one per subpath (points that
    // are not finite left out).
    void GetIntegerPolygons(std::int64_t entry, std::vector<std::vector<GSTPoint<std::int64_t>>>& out) const;
    const Entry& EntryAt(std::int64_t i) const { return m_entries[i]; }
    // The tags of the integer points added so far (what the rebuild of a result reads).
    const gs::boolean::TagTable* GetTags() const { return m_tags.get(); }

    // The integer grid: the mapping of a float point (non-finite coordinates answer false, values
    // beyond the 32-bit range are held at it) and back.
    bool MapToInteger(GSTPoint<float> p, std::int64_t& X, std::int64_t& Y) const;
    GSTPoint<float> MapFromInteger(std::int64_t X, std::int64_t Y) const;

private:
    // Closing, the matrix and the flattening that keeps curves. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus PrepareCurves(bool closed, const GSDrawingMatrix& matrix,
                                         GSDrawingPath<float>& path) const;

    std::unique_ptr<ClipperLib::Clipper> m_clipper;
    GSFixArray<Entry, 2> m_entries;
    GSTRect<float> m_rect{-256000.0f, -256000.0f, 512000.0f, 512000.0f};
    float m_tolerance = 0.25f;
    std::int16_t m_openPaths = 0;
    std::unique_ptr<gs::boolean::TagTable> m_tags;
};

// Combines path A (subject) with path B (clip) by the operation, each with its fill rule; the
// result may be path A itself, and the output fill rule becomes 0 (even-odd). True when the result
// is empty. When the operation fails the result and the rule are left as they were.
bool BooleanOfPaths(std::int32_t operation, std::int32_t fillRuleA, const GSDrawingPath<float>& a,
                    std::int32_t fillRuleB, const GSDrawingPath<float>& b, std::int32_t& fillRuleOut,
                    GSDrawingPath<float>& result);
// Replaces the path by an outline without self-overlaps that fills the same area under even-odd
// as the input did under its rule; the rule becomes 0. True when the result is empty.
bool SimplifyPath(std::int32_t& fillRule, GSDrawingPath<float>& path);
// The display name of a Boolean mode (0 to 3), the empty string for any other.
GSString GetBooleanOperationName(std::int32_t mode);
