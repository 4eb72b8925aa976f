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
    // The tags at the position, in the order they were added; none for a created point.
    template <class Visit> void ForEach(ClipperLib::cInt X, ClipperLib::cInt Y, Visit visit) const
    {
        if (m_slots.empty())
            return;
        for (std::int32_t i = m_slots[Find(Key(X, Y))].head; i >= 0; i = m_next[static_cast<std::size_t>(i)])
            visit(m_tags[static_cast<std::size_t>(i)]);
    }

private:
    // An open-addressing slot: a position and the first of its tags (-1: empty).
    struct Slot
    {
        std::uint64_t key = 0;
        std::int32_t head = -1;
    };

    static std::uint64_t Key(ClipperLib::cInt X, ClipperLib::cInt Y)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(X)) << 32 |
               static_cast<std::uint32_t>(Y);
    }
    // The slot of the key, or the empty slot where it would go (linear probing). The slot number
    // is the top bits of the key's product with the golden ratio, which every bit of the key
    // reaches (both coordinates).
    std::size_t Find(std::uint64_t key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift) & mask;
        while (m_slots[i].head >= 0 && m_slots[i].key != key)
            i = (i + 1) & mask;
        return i;
    }
    void Grow(std::size_t slots);

    std::vector<Slot> m_slots;
    // 64 - log2 of the slot count.
    std::uint32_t m_shift = 60;
    std::vector<std::int64_t> m_tags;
    std::vector<std::int32_t> m_next;
    std::vector<std::int32_t> m_last;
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

// The integer polygons of an entry in the library's own form (for comparisons with the library
// run alone).
inline ClipperLib::Paths LibraryPolygons(const GSClipper& clipper, std::int64_t entry)
{
    std::vector<std::vector<GSTPoint<std::int64_t>>> polygons;
    clipper.GetIntegerPolygons(entry, polygons);
    ClipperLib::Paths paths;
    for (const auto& points : polygons) {
        paths.emplace_back();
        for (const auto& p : points)
            paths.back().emplace_back(p.x, p.y);
    }
    return paths;
}

// Fills the result (emptied first) from the library's polygons. Never throws: a polygon whose
// rebuild meets an inconsistency comes back in polygon form. 0, or 1 when memory ran out.
GSStatus RebuildBooleanResult(const RebuildInput& input, const std::vector<ResultPolygon>& polygons,
                              GSDrawingPath<float>& result);

} // namespace gs::boolean
