// The display values of the interface sizes.

#include "fonts/system/GSScreenMetrics.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "platform/window/core/WindowSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Two pairs held apart: pixels per inch scale the interface, while the resolution sizes documents
// and may be replaced by the setting. Each number is atomic by itself; a pair is stored and loaded
// in two steps.
std::atomic<float> g_pixelsPerInchX{96.0f};
std::atomic<float> g_pixelsPerInchY{96.0f};
// 0 stands for "no value yet" and makes GetScreenResolution read the setting again.
std::atomic<float> g_resolutionX{0.0f};
std::atomic<float> g_resolutionY{0.0f};

// A number of the setting text with "," or "." as decimal separator (the process keeps the C
// locale, so strtof reads ".").
float ParseResolutionNumber(std::string text)
{
    for (char& c : text)
        if (c == ',')
            c = '.';
    // "96,5" reads as 96.5; a part that does not start with a number gives 0.
    return std::strtof(text.c_str(), nullptr);
}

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
    // The display's values go in first, so an empty setting leaves both in place and a setting
    // without a y part leaves y.
    g_resolutionX.store(static_cast<float>(x));
    g_resolutionY.store(static_cast<float>(y));
    ReadScreenResolutionSetting();
}

void ReadScreenResolutionSetting()
{
    std::string text(gsScreenResolution.Get().ByteView());
    if (text.empty())
        return;
    std::size_t separator = text.find(';');
    // Without a ';' the whole text is x: "120;110" stores 120 and 110, "120" stores x alone.
    g_resolutionX.store(ParseResolutionNumber(text.substr(0, separator)));
    if (separator != std::string::npos)
        g_resolutionY.store(ParseResolutionNumber(text.substr(separator + 1)));
}

GSTPoint<float> GetScreenResolution()
{
    if (g_resolutionX.load() == 0.0f || g_resolutionY.load() == 0.0f)
        ReadScreenResolutionSetting();
    if (std::fabs(g_resolutionX.load()) < 1e-5f || std::fabs(g_resolutionY.load()) < 1e-5f) {
        g_resolutionX.store(72.0f);
        g_resolutionY.store(72.0f);
    }
    return {g_resolutionX.load(), g_resolutionY.load()};
}

void SetScreenResolution(float x, float y)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused as well.
    if (!(x > 0.0f && y > 0.0f))
        return;
    g_resolutionX.store(x);
    g_resolutionY.store(y);
    // Large enough for two of the largest floats: 46 characters each with six decimals, the ';'
    // and the terminator make 94.
    char text[96];
    std::snprintf(text, sizeof text, "%f;%f", static_cast<double>(x), static_cast<double>(y));
    gsScreenResolution.Set(GSString(text));
}

GSTPoint<float> GetDocumentResolutionOrScreen(float x, float y)
{
    if (x > 16.0f && x < 32768.0f && y > 16.0f && y < 32768.0f)
        return {x, y};
    return GetScreenResolution();
}

float GetUIScalingSetting()
{
    float setting = ScalingSettingValue();
    return setting > 0.5f ? setting : 1.0f;
}

float GetUIScaleFactor()
{
    // The factor is 1 / 96: 144 pixels per inch give 1.5.
    float factor = g_pixelsPerInchX.load() * 0.010416667f;
    float setting = ScalingSettingValue();
    return setting > 0.5f ? factor * setting : factor;
}

std::int32_t ScaleForUI(std::int32_t n)
{
    // At a factor of 1.5, 3 gives 4.99 and so 4, while -3 gives -4.01 and so -5; a plain cast
    // would cut that to -4.
    float scaled = static_cast<float>(n) * GetUIScaleFactor() + 0.49f;
    return static_cast<std::int32_t>(std::floor(scaled));
}

GSTRect<std::int32_t> GetMonitorsBounds()
{
    std::vector<platform::MonitorInfo> monitors = platform::GetMonitors();
    if (monitors.empty())
        monitors.push_back(platform::GetMonitorForRect({}));
    // The union grows from a real monitor; starting from an empty rectangle would pull the point
    // (0, 0) into it.
    platform::Rect all = monitors.front().bounds;
    for (const platform::MonitorInfo& monitor : monitors) {
        all.left = std::min(all.left, monitor.bounds.left);
        all.top = std::min(all.top, monitor.bounds.top);
        all.right = std::max(all.right, monitor.bounds.right);
        all.bottom = std::max(all.bottom, monitor.bounds.bottom);
    }
    // Edges become a size: left -1920 and right 2560 give x -1920 and width 4480.
    return {all.left, all.top, all.right - all.left, all.bottom - all.top};
}
