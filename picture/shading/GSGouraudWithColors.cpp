#include "picture/shading/GSGouraudWithColors.h"

#include "picture/core/PIC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The sample type's own form of a value already at the output scale: integers truncated toward
// zero, floats as they are.
template <class T> T Store(float value)
{
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return static_cast<T>(value);
}

template <class T> constexpr float FullOf()
{
    if constexpr (std::is_same_v<T, float>)
        return 1.0f;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return 65535.0f;
    else
        return 255.0f;
}

// One writer for every target: T the colour sample, Channels the colour channels written (1, 3 or
// 4), M the mask sample (void: no mask), WithAlpha whether the mask takes the interpolated alpha.
template <class T, int Channels, class M, bool WithAlpha>
void WriteSpan(const GSGouraudWithColors& self, const float* left, const float* right,
               std::uint8_t* colourRow, std::uint8_t* maskRow, std::int32_t x, std::int32_t width)
{
    const std::int32_t count = self.GetChannelCount();
    const float step = width < 2 ? 1.0f : 1.0f / static_cast<float>(width - 1);
    float value[GSGouraudWithColors::kMaxChannels];
    float delta[GSGouraudWithColors::kMaxChannels];
    for (std::int32_t j = 0; j < count; ++j)
        delta[j] = (right[j] - left[j]) * step;
    const GSTRect<std::int32_t>& clip = self.GetClipRect();
    std::int32_t n = width;
    std::int32_t skip = 0;
    if (x < clip.x) {
        skip = clip.x - x;
        n -= skip;
        x = clip.x;
    }
    if (static_cast<std::int64_t>(x) + n > static_cast<std::int64_t>(clip.x) + clip.width)
        n = clip.x + clip.width - x;
    if (n <= 0)
        return;
    for (std::int32_t j = 0; j < count; ++j)
        value[j] = left[j] + static_cast<float>(skip) * delta[j];

    const std::int32_t stride = self.GetPixelStride();
    T* pixel = reinterpret_cast<T*>(colourRow) + static_cast<std::size_t>(x) * stride;
    const bool reversed = Channels == 3 && self.IsReversed();
    const std::int32_t alphaIndex = self.GetColourChannels();
    [[maybe_unused]] M* mask = nullptr;
    if constexpr (!std::is_void_v<M>)
        mask = maskRow ? reinterpret_cast<M*>(maskRow) + x : nullptr;
    // The alpha arrives at the colour's scale; the mask may have another depth.
    [[maybe_unused]] const float alphaFactor = [&] {
        if constexpr (std::is_void_v<M>)
            return 0.0f;
        else
            return FullOf<M>() / FullOf<T>();
    }();
    for (std::int32_t i = 0; i < n; ++i) {
        for (int c = 0; c < Channels; ++c)
            pixel[reversed ? Channels - 1 - c : c] = Store<T>(value[c]);
        if constexpr (!std::is_void_v<M>) {
            if (mask) {
                if constexpr (WithAlpha)
                    *mask = Store<M>(value[alphaIndex] * alphaFactor);
                else
                    *mask = Store<M>(FullOf<M>());
                ++mask;
            }
        }
        pixel += stride;
        for (std::int32_t j = 0; j < count; ++j)
            value[j] += delta[j];
    }
}

template <class T, int Channels> GSGouraudWithColors::SpanWriter ChooseMaskColumn(const PIC* mask, bool alpha)
{
    if (!mask)
        return &WriteSpan<T, Channels, void, false>;
    const std::int32_t depth = BitDepthFlagsOfType(mask->GetType());
    if (depth == kPicDepthFloat)
        return alpha ? &WriteSpan<T, Channels, float, true> : &WriteSpan<T, Channels, float, false>;
    if (depth == kPicDepth16)
        return alpha ? &WriteSpan<T, Channels, std::uint16_t, true>
                     : &WriteSpan<T, Channels, std::uint16_t, false>;
    return alpha ? &WriteSpan<T, Channels, std::uint8_t, true> : &WriteSpan<T, Channels, std::uint8_t, false>;
}

template <class T>
GSGouraudWithColors::SpanWriter ChooseModel(std::int32_t model, const PIC* mask, bool alpha)
{
    switch (model) {
    case kPicTypeGrey:
        return ChooseMaskColumn<T, 1>(mask, alpha);
    case kPicTypeRGB:
    case kPicTypeRGBX:
    case kPicTypeRGBX2:
    case kPicTypeLab:
        return ChooseMaskColumn<T, 3>(mask, alpha);
    case kPicTypeCMYK:
        return ChooseMaskColumn<T, 4>(mask, alpha);
    default:
        return nullptr;
    }
}

// Screen types store RGB: 16-bit samples for -64, bytes for the others.
std::int32_t PlainTargetType(std::int32_t type)
{
    return type < 0 ? PlainRGBType(type) : type;
}

} // namespace

void GSGouraudWithColors::SetTargets(PIC* colour, PIC* mask)
{
    m_colourTarget = colour && !colour->IsEmpty() ? colour : nullptr;
    m_maskTarget = nullptr;
    m_clip = {};
    if (!m_colourTarget)
        return;
    if (mask && !mask->IsEmpty() && mask->GetSize() == colour->GetSize() &&
        mask->GetType() != kPicTypeBitmap && ChannelCountOfType(mask->GetType()) == 1)
        m_maskTarget = mask;
    SetTargetType(colour->GetType());
    const GSPixelRect bounds = colour->GetBounds();
    m_clip = {bounds.x, bounds.y, bounds.width, bounds.height};
}

void GSGouraudWithColors::SetTargetType(std::int32_t type)
{
    m_targetType = type;
    m_reversed = IsDirectColorScreenType(type) ? 1 : 0;
    m_pixelStride = ChannelCountOfType(type);
    const std::int32_t depth = BitDepthFlagsOfType(PlainTargetType(type));
    if (depth == kPicDepthFloat) {
        m_scale = 1.0f;
        m_clamp = 0;
    } else if (depth == kPicDepth16) {
        m_scale = 65535.9f;
        m_clamp = 1;
    } else {
        m_scale = 255.9f;
        m_clamp = 1;
    }
}

void GSGouraudWithColors::SelectWriters(std::int32_t colourType, std::int16_t alpha)
{
    m_alpha = alpha ? 1 : 0;
    m_colourChannels = ChannelCountOfType(colourType);
    m_channelCount = std::min(kMaxChannels, m_colourChannels + m_alpha);
    m_writer = nullptr;
    if (!m_colourTarget)
        return;
    const std::int32_t plain = PlainTargetType(m_targetType);
    const std::int32_t model = ColorModelOfType(plain);
    // The writer stores the target's colour channels from the corner colours: they must carry as
    // many (an alpha follows them).
    const std::int32_t written = model == kPicTypeGrey ? 1 : model == kPicTypeCMYK ? 4 : 3;
    if (m_colourChannels < written || m_colourChannels + m_alpha > kMaxChannels)
        return;
    const bool withAlpha = m_alpha != 0;
    const std::int32_t depth = BitDepthFlagsOfType(plain);
    if (depth == kPicDepthFloat)
        m_writer = ChooseModel<float>(model, m_maskTarget, withAlpha);
    else if (depth == kPicDepth16)
        m_writer = ChooseModel<std::uint16_t>(model, m_maskTarget, withAlpha);
    else if (depth == 0)
        m_writer = ChooseModel<std::uint8_t>(model, m_maskTarget, withAlpha);
}

void GSGouraudWithColors::SetClipRect(const GSTRect<std::int32_t>& rect)
{
    m_clip = rect;
    if (!m_colourTarget)
        return;
    // Rows and pixels outside the pictures are never written.
    const std::int64_t right =
        std::min<std::int64_t>(static_cast<std::int64_t>(rect.x) + rect.width, m_colourTarget->GetWidth());
    const std::int64_t bottom =
        std::min<std::int64_t>(static_cast<std::int64_t>(rect.y) + rect.height, m_colourTarget->GetHeight());
    m_clip.x = std::max(rect.x, 0);
    m_clip.y = std::max(rect.y, 0);
    m_clip.width = static_cast<std::int32_t>(std::max<std::int64_t>(0, right - m_clip.x));
    m_clip.height = static_cast<std::int32_t>(std::max<std::int64_t>(0, bottom - m_clip.y));
}

void GSGouraudWithColors::Advance(Edge& edge, std::int32_t rows) const
{
    edge.x += edge.dx * static_cast<float>(rows);
    for (std::int32_t j = 0; j < m_channelCount; ++j)
        edge.values[j] += edge.changes[j] * static_cast<float>(rows);
}

std::int16_t GSGouraudWithColors::Begin(std::int32_t n, const GSTPoint<float>* corners, const float* colours)
{
    m_edges.Truncate(0);
    m_colours = colours;
    const std::int32_t bottom = m_clip.y + m_clip.height;
    m_row = bottom;
    if (n < 2 || n > 4 || !corners || !colours || m_channelCount <= 0)
        return 0;
    // The pairs of neighbouring corners (0, n-1), (n-1, n-2), ..., (1, 0).
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t a = k == 0 ? 0 : n - k;
        const std::int32_t b = k == 0 ? n - 1 : n - k - 1;
        const bool aUpper = corners[a].y < corners[b].y;
        const std::int32_t t = aUpper ? a : b;
        const std::int32_t l = aUpper ? b : a;
        const GSTPoint<float> top = corners[t];
        const GSTPoint<float> low = corners[l];
        if (!std::isfinite(top.x) || !std::isfinite(top.y) || !std::isfinite(low.x) || !std::isfinite(low.y))
            return 0;
        // Rows far outside the 32-bit range cannot meet the clip rectangle.
        if (top.y >= static_cast<float>(bottom) || low.y < static_cast<float>(m_clip.y))
            continue;
        Edge edge;
        edge.firstRow = static_cast<std::int32_t>(std::floor(std::max(top.y, -2.0e9f)));
        edge.lastRow = static_cast<std::int32_t>(std::floor(std::min(low.y, 2.0e9f)));
        if (edge.firstRow == edge.lastRow || edge.firstRow >= bottom || edge.lastRow < m_clip.y)
            continue;
        edge.upperX = top.x;
        edge.upperY = top.y;
        edge.lowerX = low.x;
        edge.lowerY = low.y;
        // A nearly horizontal edge that crosses a row boundary is passed over like a horizontal
        // one: along its rows it would reach far beyond its ends, in x and in colour, and paint a
        // row that the patch only grazes.
        const float h = low.y - top.y;
        if (h < 0.00001f)
            continue;
        const float tFirst = (static_cast<float>(edge.firstRow) + 0.5f - top.y) / h;
        const float tLast = (static_cast<float>(edge.lastRow) + 0.5f - top.y) / h;
        const auto rows = static_cast<float>(edge.lastRow - edge.firstRow);
        edge.x = top.x + (low.x - top.x) * tFirst;
        edge.dx = (top.x + (low.x - top.x) * tLast - edge.x) / rows;
        for (std::int32_t j = 0; j < m_channelCount; ++j) {
            float vt = colours[static_cast<std::size_t>(t) * m_channelCount + j];
            float vb = colours[static_cast<std::size_t>(l) * m_channelCount + j];
            if (m_clamp) {
                vt = std::clamp(vt, 0.0f, 1.0f);
                vb = std::clamp(vb, 0.0f, 1.0f);
            }
            edge.values[j] = (vt + (vb - vt) * tFirst) * m_scale;
            edge.changes[j] = (vb - vt) * (tLast - tFirst) / rows * m_scale;
        }
        if (m_edges.Append(edge) != 0)
            return 0;
        m_row = std::min(m_row, edge.firstRow);
    }
    if (m_row < m_clip.y) {
        m_row = m_clip.y;
        for (std::int64_t i = m_edges.Count() - 1; i >= 0; --i) {
            Edge& edge = m_edges[i];
            if (edge.lastRow < m_row)
                m_edges.RemoveAt(i);
            else if (edge.firstRow < m_row)
                Advance(edge, m_row - edge.firstRow);
        }
    }
    return m_edges.Count() >= 2 ? 1 : 0;
}

std::int16_t GSGouraudWithColors::Step()
{
    const std::int32_t r = m_row;
    if (r >= m_clip.y + m_clip.height)
        return 0;
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
        const Edge* edge = nullptr;
    };
    Point leftmost, rightmost;
    const auto row = static_cast<float>(r);
    for (std::int64_t i = m_edges.Count() - 1; i >= 0; --i) {
        if (m_edges[i].lastRow < r)
            m_edges.RemoveAt(i);
    }
    for (std::int64_t i = m_edges.Count() - 1; i >= 0; --i) {
        Edge& edge = m_edges[i];
        if (edge.firstRow > r)
            continue;
        Point upper{edge.x - edge.dx * 0.5f, row, &edge};
        if (row < edge.upperY)
            upper = {edge.upperX, edge.upperY, &edge};
        Point lower{edge.x + edge.dx * 0.499f, row + 0.999f, &edge};
        if (edge.lowerY <= row + 0.999f)
            lower = {edge.lowerX, edge.lowerY, &edge};
        edge.x += edge.dx;
        for (const Point& p : {upper, lower}) {
            if (!leftmost.edge || p.x < leftmost.x)
                leftmost = p;
            if (!rightmost.edge || p.x > rightmost.x)
                rightmost = p;
        }
    }
    if (m_edges.Count() == 0)
        return 0;
    if (leftmost.edge && m_colourTarget) {
        m_spanRow = r;
        m_spanX = static_cast<std::int32_t>(std::clamp(leftmost.x, -2.0e9f, 2.0e9f));
        m_spanWidth = static_cast<std::int32_t>(std::clamp(rightmost.x, -2.0e9f, 2.0e9f)) - m_spanX + 1;
        float left[kMaxChannels], right[kMaxChannels];
        const float centre = row + 0.5f;
        for (std::int32_t j = 0; j < m_channelCount; ++j) {
            left[j] = leftmost.edge->values[j] + (leftmost.y - centre) * leftmost.edge->changes[j];
            right[j] = rightmost.edge->values[j] + (rightmost.y - centre) * rightmost.edge->changes[j];
            if (m_clamp) {
                left[j] = std::clamp(left[j], 0.0f, m_scale);
                right[j] = std::clamp(right[j], 0.0f, m_scale);
            }
        }
        if (m_writer && r >= 0 && r < m_colourTarget->GetHeight()) {
            std::uint8_t* colourRow = m_colourTarget->GetWritableRow(r);
            std::uint8_t* maskRow = m_maskTarget ? m_maskTarget->GetWritableRow(r) : nullptr;
            if (colourRow)
                m_writer(*this, left, right, colourRow, maskRow, m_spanX, m_spanWidth);
        }
    }
    for (Edge& edge : m_edges) {
        if (edge.firstRow <= r)
            for (std::int32_t j = 0; j < m_channelCount; ++j)
                edge.values[j] += edge.changes[j];
    }
    m_row = r + 1;
    return 1;
}
