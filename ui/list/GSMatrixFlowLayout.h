#pragma once
// Where the cells of a matrix lie when they flow in lines that wrap at the available width: kind 1
// (icon bars: cells of their own sizes, a group start takes its whole group to the next line when
// the group does not fit) and kind 2 (group rows across the whole width with their items flowing
// below, indented by the group's level). The cache places cells lazily, only as far as a request
// needs, and keeps the placed rectangles, the first index of every line and the finished lines'
// rectangles. Resetting it starts again from the first cell with the window's current width.

#include "drawing/core/GSDrawing.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>
#include <utility>

class GSMatrix;

class GSMatrixFlowLayout
{
public:
    explicit GSMatrixFlowLayout(GSMatrix* matrix);

    void Reset();
    // The cell's rectangle; empty for an index outside the cells.
    GSIntRect GetRect(std::int32_t index);
    // The first index and the cell count of the index's line; (-1, 0) when it has none.
    std::pair<std::int32_t, std::int32_t> GetLineRange(std::int32_t index);
    GSIntRect GetLineRect(std::int32_t index);
    // Places every cell; the union of the non-empty rectangles.
    GSIntRect PlaceAll();
    std::int32_t GetAvailableWidth() const { return m_availableWidth; }
    // The insertion index at a content point, by the lines.
    std::int32_t InsertIndexAt(GSTPoint<std::int32_t> p);
    // The index of the first placed rectangle that holds the point, -1 when none does.
    std::int32_t HitTest(GSTPoint<std::int32_t> p);

    // The extent of every cell placed from the start at the width (0: the window's), without
    // touching any cache.
    static GSTSize<std::int32_t> Measure(GSMatrix* matrix, std::int32_t width);

    // The placement state of one run through the cells.
    struct Cursor
    {
        std::int32_t next = 0;
        std::int32_t x = 0, lineTop = 0, previousWidth = 0;
        std::int32_t lineStartX = 0, lineHeight = 0;
        bool newLinePending = true;
        bool lineStarted = false;
        std::int32_t currentLineFirst = 0;
        GSIntRect currentLine{};
        std::int32_t groupLevel = 0, groupIndent = 0;
    };
    // Places the cell at cursor.next and moves on.
    static GSIntRect PlaceNext(GSMatrix* matrix, Cursor& cursor, std::int32_t availableWidth);

private:
    // Places cells until the line of the index is complete or every cell is placed.
    void PlaceThrough(std::int32_t index);
    void PlaceOne();
    // The line that holds the index, -1 when none.
    std::int32_t LineOf(std::int32_t index);

    GSMatrix* m_matrix;
    std::int32_t m_availableWidth = 0;
    Cursor m_cursor;
    bool m_complete = false;
    GSFixArray<GSTRect<long>, 256> m_rects;
    GSFixArray<std::int32_t, 64> m_lineStarts;
    GSFixArray<GSTRect<long>, 64> m_lineRects;
};
