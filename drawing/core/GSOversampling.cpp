// The screen oversampling preference and the factors of the drawing qualities.

#include "drawing/core/GSOversampling.h"

#include "foundation/services/GSApplicationServices.h"

#include <atomic>

namespace {

std::atomic<std::int32_t> g_screenX{4};
std::atomic<std::int32_t> g_screenY{4};

bool IsValidFactor(std::int32_t factor)
{
    // A power of two has one bit set, which the mask clears: 8 & 7 is 0, while 12 & 11 is 8 and is
    // refused. The lower bound is needed because 0 would pass the mask.
    return factor >= 1 && factor <= 16 && (factor & (factor - 1)) == 0;
}

std::uint16_t Store(std::atomic<std::int32_t>& value, std::int32_t factor)
{
    // The coverage rows take factors that are powers of two (they divide by shifting).
    if (!IsValidFactor(factor))
        return 1;
    // The exchange stores the factor and yields the old one in a single step, so setting the same
    // factor twice asks for no second redraw. Without application services the factor is still
    // stored and the answer is 0.
    if (value.exchange(factor) != factor) {
        if (GSApplicationServices* services = GetApplicationServices())
            services->RedrawAllDocuments();
    }
    return 0;
}

} // namespace

std::int32_t GetScreenOversamplingX()
{
    return g_screenX.load(std::memory_order_relaxed);
}

std::int32_t GetScreenOversamplingY()
{
    return g_screenY.load(std::memory_order_relaxed);
}

std::uint16_t SetScreenOversamplingX(std::int32_t factor)
{
    return Store(g_screenX, factor);
}

std::uint16_t SetScreenOversamplingY(std::int32_t factor)
{
    return Store(g_screenY, factor);
}

std::int32_t GetQualityOversamplingX(std::int32_t quality)
{
    return quality == 1 ? 16 : quality == -1 ? GetScreenOversamplingX() : 1;
}

std::int32_t GetQualityOversamplingY(std::int32_t quality)
{
    return quality == 1 ? 16 : quality == -1 ? GetScreenOversamplingY() : 1;
}
