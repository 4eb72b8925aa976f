#pragma once
// What the Boolean operations keep beside the polygon library: the table of tags of the integer
// points (the library's point has no third coordinate), and the rebuilding of the library's
// integer polygons into a path that follows the input segments.
//
// A tag names an input point: i + 1 for point i of the subject's converted path, -(i + 1) for point
// i of the clip's; 0 marks a point the library created (an intersection).

#include "geometry/boolean/GSClipper.h"

#include <clipper.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

static_assert(sizeof(ClipperLib::IntPoint) == 2 * sizeof(ClipperLib::cInt),
              "the polygon library's point must hold exactly two coordinates: tags are kept beside it");

namespace gs::boolean {

// Every tag added at an integer position; several input points may share one position (the
// closing point of a subpath, points of both operands).
class TagTable
{
public:
    void Reserve(std::size_t n);
    void Add(ClipperLib::cInt X, ClipperLib::cInt Y, std::int64_t tag);
    // The tags at the position, in the order they were added; count 0 for a created point.
    template <class Visit> void ForEach(ClipperLib::cInt X, ClipperLib::cInt Y, Visit visit) const
    {
        auto found = m_heads.find(Key(X, Y));
        if (found == m_heads.end())
            return;
        for (std::int32_t i = found->second; i >= 0; i = m_next[static_cast<std::size_t>(i)])
            visit(m_tags[static_cast<std::size_t>(i)]);
    }

private:
    static std::uint64_t Key(ClipperLib::cInt X, ClipperLib::cInt Y)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(X)) << 32 |
               static_cast<std::uint32_t>(Y);
    }

    std::unordered_map<std::uint64_t, std::int32_t> m_heads;
    std::vector<std::int64_t> m_tags;
    std::vector<std::int32_t> m_next;
};

// One output polygon of the library and whether it is an open path.
struct ResultPolygon
{
    const ClipperLib::Path* points = nullptr;
    bool open = false;
};

// What the rebuild needs of the operation.
struct RebuildInput
{
    float tolerance = 0.25f;
    const GSClipper* clipper = nullptr;
    // Source table 0 (the subject) and 1 (the other entry); null when absent.
    const GSClipper::Entry* sources[2] = {nullptr, nullptr};
    const TagTable* tags = nullptr;
    bool openPaths = false;
    bool polygonOnly = false;
};

// Fills the result (emptied first) from the library's polygons. Never throws: a polygon whose
// rebuild meets an inconsistency comes back in polygon form. 0, or 1 when memory ran out.
GSStatus RebuildBooleanResult(const RebuildInput& input, const std::vector<ResultPolygon>& polygons,
                              GSDrawingPath<float>& result);

} // namespace gs::boolean
