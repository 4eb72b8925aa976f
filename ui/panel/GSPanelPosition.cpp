// Saved positions of panel windows: the record's text, its scales and the screen it is put on.

#include "ui/panel/GSPanelPosition.h"

#include "fonts/system/GSScreenMetrics.h"
#include "foundation/settings/GSSettingsStore.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Coordinates beyond this lie on no screen of any size; such a value marks a damaged record.
constexpr double kLargestCoordinate = 1.0e7;

// Rounded to whole pixels; kept within a range that any window system can take, however large the
// scale the value was multiplied by.
std::int32_t RoundPosition(double v)
{
    return std::int32_t(std::clamp(std::floor(v + 0.49), -kLargestCoordinate * 16, kLargestCoordinate * 16));
}

// Rounded up when not whole. The stored text has seven digits after the point, so a value that was
// whole when it was written may come back a hair above it: that counts as whole, or the window
// would move by a pixel each time it is saved and opened at a scale such as 1.5.
double CeilWhenNotWhole(double v)
{
    const double nearest = std::round(v);
    return std::fabs(v - nearest) < 1.0e-4 ? nearest : std::ceil(v);
}

// One number of the record from the start of the text; none when the text does not start with one.
std::optional<double> ReadNumber(std::string_view text, std::size_t& used)
{
    std::string field;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t')
        field.push_back(text[i] == ',' ? '.' : text[i]), ++i;
    used = i;
    if (i == start)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || !std::isfinite(value) || std::fabs(value) > kLargestCoordinate)
        return std::nullopt;
    return value;
}

} // namespace

GSPanelPositionScale GSPanelPositionScale::Current()
{
    GSPanelPositionScale scale;
    scale.factor = GetUIScaleFactor();
    if (!(scale.factor > 0.0f) || !std::isfinite(scale.factor))
        scale.factor = 1.0f;
    scale.factor = std::clamp(scale.factor, 0.25f, 16.0f);
    std::int32_t size = GetSettingInt(GSString(), GSString("IconBarSize"), 25);
    if (size < 8 || size > 512)
        size = 25;
    scale.iconBar = size;
    scale.scaledIconBar = std::max(1, std::int32_t(std::floor(float(size) * scale.factor + 0.49f)));
    return scale;
}

std::optional<GSPanelPositionRecord> ParsePanelPositionRecord(std::string_view text)
{
    GSPanelPositionRecord record;
    std::size_t used = 0;
    const std::optional<double> state = ReadNumber(text, used);
    if (!state || *state != std::floor(*state) || *state < 0 || *state > 0xFFFF)
        return std::nullopt;
    record.state = std::int32_t(*state);
    double coordinates = 0;
    double* const fields[] = {&coordinates, &record.x, &record.y, &record.width, &record.height};
    // A fixed number of fields: whatever follows the sixth is not read.
    for (double* field : fields) {
        text.remove_prefix(used);
        if (text.find_first_not_of(" \t") == std::string_view::npos)
            break;
        const std::optional<double> value = ReadNumber(text, used);
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    if (coordinates != 0 && coordinates != 1)
        return std::nullopt;
    if (record.width < 0 || record.height < 0)
        return std::nullopt;
    record.coordinates = std::int32_t(coordinates);
    return record;
}

GSFrame PanelPositionFrame(const GSPanelPositionRecord& record, bool scaled, bool withSize,
                           const GSPanelPositionScale& scale)
{
    double x = record.x, y = record.y, width = withSize ? record.width : 0,
           height = withSize ? record.height : 0;
    if (scaled) {
        x = CeilWhenNotWhole(x * scale.factor);
        y = CeilWhenNotWhole(y * scale.factor);
        const std::int32_t r = std::int32_t(width + 0.49);
        if (r > 0 && scale.iconBar > 0 && r % scale.iconBar == 0)
            width = double(r / scale.iconBar) * scale.scaledIconBar;
        else
            width = CeilWhenNotWhole(width * scale.factor);
        height = CeilWhenNotWhole(height * scale.factor);
    }
    return GSFrame{RoundPosition(x), RoundPosition(y), RoundPosition(width), RoundPosition(height)};
}

std::string FormatScaledPanelPosition(std::int32_t state, std::int32_t coordinates, const GSFrame& frame,
                                      bool withSize, const GSPanelPositionScale& scale)
{
    const double factor = scale.factor > 0 ? scale.factor : 1.0;
    char text[160];
    int n = std::snprintf(text, sizeof text, "%d %d %.7f %.7f", int(state), int(coordinates),
                          frame.x / factor, frame.y / factor);
    if (withSize && n > 0 && n < int(sizeof text)) {
        double width = frame.width / factor;
        if (frame.width > 0 && scale.scaledIconBar > 0 && frame.width % scale.scaledIconBar == 0)
            width = double(frame.width / scale.scaledIconBar) * scale.iconBar;
        (void)std::snprintf(text + n, sizeof text - std::size_t(n), " %.7f %.7f", width,
                            frame.height / factor);
    }
    return text;
}

GSFrame KeepFrameOnScreen(const GSFrame& frame)
{
    const platform::Rect work = platform::GetMonitorForRect(RectFromFrame(frame)).work;
    if (work.Width() <= 0 || work.Height() <= 0)
        return frame;
    GSFrame result = frame;
    result.width = std::min(result.width, work.Width());
    result.height = std::min(result.height, work.Height());
    result.x = std::clamp(result.x, work.left, work.right - result.width);
    result.y = std::clamp(result.y, work.top, work.bottom - result.height);
    return result;
}
