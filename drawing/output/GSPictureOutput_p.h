#pragma once
// What the picture output's files share: the blend kernel of a sample depth.

#include <cstdint>

// The blend kernel of the depth (flags 0, 0x2000 or 0x1000; any other depth does nothing) on
// untyped rows; the target alpha row has step 1.
void BlendRowAtDepth(std::int32_t depth, std::int32_t channels, const void* source, const void* sourceAlpha,
                     std::int32_t sourceStep, std::int32_t sourceAlphaStep, void* target, void* targetAlpha,
                     std::int32_t targetStep, std::int16_t writeAlpha, std::int32_t count, float opacity,
                     std::uint32_t mode);

// The aliased walk of a line: the end points rounded down, from the one with the smaller x (from
// `to` when both lie in one column) to the other.
struct GSAliasedWalk
{
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Whether `to` is the walk's end (else its start).
    bool toIsEnd = false;
};
GSAliasedWalk AliasedWalkOf(float fromX, float fromY, float toX, float toY);

// Visits the walk's pixels by Bresenham's integer error terms, along x when the line is flatter
// than 45 degrees, else along y: visit(index, x, y) for index 0 .. the major length.
template <class Visit> void WalkAliasedLine(const GSAliasedWalk& walk, Visit&& visit)
{
    const std::int32_t dx = walk.x1 - walk.x0;
    const std::int32_t dy = walk.y1 >= walk.y0 ? walk.y1 - walk.y0 : walk.y0 - walk.y1;
    const std::int32_t ystep = walk.y1 >= walk.y0 ? 1 : -1;
    const bool alongX = dy < dx;
    const std::int32_t major = alongX ? dx : dy;
    const std::int32_t minor = alongX ? dy : dx;
    std::int32_t x = walk.x0, y = walk.y0;
    std::int32_t e = 2 * minor - major;
    for (std::int32_t i = 0; i <= major; ++i) {
        visit(i, x, y);
        if (alongX)
            ++x;
        else
            y += ystep;
        if (e < 0) {
            e += 2 * minor;
        } else {
            if (alongX)
                y += ystep;
            else
                ++x;
            e += 2 * minor - 2 * major;
        }
    }
}
