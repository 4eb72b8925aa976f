#pragma once
// The tile queue of a mesh drawn by several tasks: the area is cut into tiles of 256 x 256 pixels
// (smaller at the right and bottom ends), handed out row by row, each to one task.

#include "foundation/containers/GSTPoint.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

// The tiles of an area, taken one at a time under a spin lock. Positions are relative to the
// area's origin.
struct GSMeshTileQueue
{
    static constexpr std::int32_t kFinished = -2147483647;

    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t endX = 0;
    std::int32_t endY = 0;
    std::int32_t tileSize = 256;
    std::atomic<std::int32_t> lock{0};

    void Start(std::int32_t width, std::int32_t height)
    {
        x = startX = 0;
        y = startY = 0;
        endX = width;
        endY = height;
        tileSize = 256;
        lock.store(0, std::memory_order_relaxed);
    }

    // The next tile, or (0, 0, 0, 0) when every tile is taken.
    GSTRect<std::int32_t> Take()
    {
        for (std::int32_t tries = 1; lock.exchange(1, std::memory_order_acquire) != 0; ++tries)
            if (tries % 100 == 0)
                std::this_thread::yield();
        GSTRect<std::int32_t> tile{0, 0, 0, 0};
        if (x != kFinished && y < endY && x < endX) {
            tile = {x, y, std::min(tileSize, endX - x), std::min(tileSize, endY - y)};
            x += tileSize;
            if (x >= endX) {
                x = startX;
                y += tileSize;
                if (y >= endY)
                    x = y = kFinished;
            }
        }
        lock.store(0, std::memory_order_release);
        return tile;
    }
};
