// The display values of the interface sizes.

#include "fonts/system/GSScreenMetrics.h"

#include "foundation/settings/GSDeclaredSettings.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

std::atomic<float> g_pixelsPerInchX{96.0f};
std::atomic<float> g_pixelsPerInchY{96.0f};

float ScalingSettingValue()
{
    static std::once_flag once;
    static float value = 0.0f;
    std::call_once(once, [] { value = gsScaling.Get(); });
    return value;
}

} // namespace

GSTPoint<float> GetScreenPixelsPerInch()
{
    return {g_pixelsPerInchX.load(), g_pixelsPerInchY.load()};
}

void SetScreenPixelsPerInch(std::int32_t x, std::int32_t y)
{
    g_pixelsPerInchX.store(static_cast<float>(x));
    g_pixelsPerInchY.store(static_cast<float>(y));
}

float GetUIScalingSetting()
{
    float setting = ScalingSettingValue();
    return setting > 0.5f ? setting : 1.0f;
}

float GetUIScaleFactor()
{
    float factor = g_pixelsPerInchX.load() * 0.010416667f;
    float setting = ScalingSettingValue();
    return setting > 0.5f ? factor * setting : factor;
}

std::int32_t ScaleForUI(std::int32_t n)
{
    float scaled = static_cast<float>(n) * GetUIScaleFactor() + 0.49f;
    return static_cast<std::int32_t>(std::floor(scaled));
}
