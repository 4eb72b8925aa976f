// Path fills of the picture drawing: preparing the fill colour, and painting the spans of the scan
// conversion. A plain colour on a grey, RGB or CMYK target is blended span by span straight into
// the target rows at the target's sample depth; every other fill (extended colours that paint
// pixels, Lab and other targets) goes through the general colour painter.

#include "drawing/picture/GSPictureDrawing.h"

#include "drawing/output/GSPictureOutput.h"
#include "drawing/output/WeighedCopy_p.h"
#include "drawing/picture/GSPictureDrawing_p.h"

#include "geometry/points/GSRectHelpers.h"
#include "picture/blend/GSRasterOperation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

using picture_drawing::ReserveBandBuffer;

namespace {

template <class T> constexpr T FullCoverage()
{
    if constexpr (std::is_same_v<T, float>)
        return 1.0f;
    else
        return std::numeric_limits<T>::max();
}

// The product of two bytes as the blend kernels' table holds it: floor(a b / 255 + 0.49).
inline std::uint8_t ByteProduct(std::uint32_t a, std::uint32_t b)
{
    return gs::CopyLerp8(0, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
}

// The mask values times a factor of the depth's own form: 8-bit a byte (the byte product), 16-bit a
// factor 0..255 (f v / 255), float a fraction.
template <class T> void ScaleMask(T* mask, std::int32_t count, float factor);

template <> void ScaleMask<std::uint8_t>(std::uint8_t* mask, std::int32_t count, float factor)
{
    const auto o = static_cast<std::uint32_t>(std::clamp(factor * 255.0f + 0.49f, 0.0f, 255.0f));
    for (std::int32_t i = 0; i < count; ++i)
        mask[i] = ByteProduct(o, mask[i]);
}

template <> void ScaleMask<std::uint16_t>(std::uint16_t* mask, std::int32_t count, float factor)
{
    const auto f = static_cast<std::uint32_t>(std::clamp(factor * 256.0f, 0.0f, 255.0f));
    for (std::int32_t i = 0; i < count; ++i)
        mask[i] = static_cast<std::uint16_t>(f * mask[i] / 255u);
}

template <> void ScaleMask<float>(float* mask, std::int32_t count, float factor)
{
    for (std::int32_t i = 0; i < count; ++i)
        mask[i] *= factor;
}

// The mask values times a sample of the depth (the colour's alpha): value x alpha / full.
template <class T> void MultiplyMask(T* mask, std::int32_t count, T alpha)
{
    if constexpr (std::is_same_v<T, float>) {
        for (std::int32_t i = 0; i < count; ++i)
            mask[i] *= alpha;
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        for (std::int32_t i = 0; i < count; ++i)
            mask[i] = static_cast<std::uint16_t>(std::uint32_t{mask[i]} * alpha / 65535u);
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            mask[i] = ByteProduct(alpha, mask[i]);
    }
}

// Coverage bytes in the depth's form: 16-bit widened (b x 257), float as fractions of 255.
template <class T> void WidenCoverage(const std::uint8_t* bytes, T* out, std::int32_t count)
{
    if constexpr (std::is_same_v<T, float>) {
        for (std::int32_t i = 0; i < count; ++i)
            out[i] = bytes[i] * (1.0f / 255.0f);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        for (std::int32_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint16_t>(bytes[i] * 257u);
    } else {
        std::memcpy(out, bytes, static_cast<std::size_t>(count));
    }
}

void Blend(std::int32_t channels, const std::uint8_t* src, const std::uint8_t* srcAlpha,
           std::int32_t srcAlphaStep, std::uint8_t* dst, std::uint8_t* dstAlpha, std::int32_t dstStep,
           std::int32_t count, float opacity, std::uint32_t mode)
{
    GSRasterOperation8(channels, src, srcAlpha, 0, srcAlphaStep, dst, dstAlpha, dstStep, 1, dstAlpha ? 1 : 0,
                       count, opacity, mode);
}

void Blend(std::int32_t channels, const std::uint16_t* src, const std::uint16_t* srcAlpha,
           std::int32_t srcAlphaStep, std::uint16_t* dst, std::uint16_t* dstAlpha, std::int32_t dstStep,
           std::int32_t count, float opacity, std::uint32_t mode)
{
    GSRasterOperation16(channels, src, srcAlpha, 0, srcAlphaStep, dst, dstAlpha, dstStep, 1, dstAlpha ? 1 : 0,
                        count, opacity, mode);
}

void Blend(std::int32_t channels, const float* src, const float* srcAlpha, std::int32_t srcAlphaStep,
           float* dst, float* dstAlpha, std::int32_t dstStep, std::int32_t count, float opacity,
           std::uint32_t mode)
{
    GSRasterOperationFloat(channels, src, srcAlpha, 0, srcAlphaStep, dst, dstAlpha, dstStep, 1,
                           dstAlpha ? 1 : 0, count, opacity, mode);
}

} // namespace

// ==== preparing the fill ==========================================================================

void GSPictureDrawing::DoBeginFill(const GSColor& color)
{
    SolidFill& fill = m_solid;
    fill.solid = 0;
    fill.greyCopy8 = 0;
    // Extended data that paints the pixels itself (gradients, textures) is never solid; a tint is
    // its plain colour.
    if (!color.HasIndependentComponents() && m_colorPicture && m_band0.output) {
        const std::int32_t type = m_colorPicture->GetType();
        const std::int32_t model = type < 0 ? kPicTypeRGB : ColorModelOfType(type);
        const std::int32_t depth = type < 0 ? (type == -64 ? kPicDepth16 : 0) : BitDepthFlagsOfType(type);
        // The kernels blend the target mask at the colour's depth.
        const bool maskFits = !m_maskPicture || (ColorModelOfType(m_maskPicture->GetType()) == kPicTypeGrey &&
                                                 BitDepthFlagsOfType(m_maskPicture->GetType()) == depth);
        if ((model == kPicTypeGrey || model == kPicTypeRGB || model == kPicTypeCMYK) && maskFits) {
            GSColor plain = color.GetExtendedData() ? color.ResolvedForContext(nullptr) : color;
            ConvertColorForOutput(model, plain);
            fill.channels = ChannelCountOfType(model);
            fill.depth = depth;
            fill.opacity = m_opacity * (m_ropMode != 0 ? plain.GetAlpha() : 1.0f);
            plain.GetComponentBytes(5, fill.bytes);
            plain.GetComponentWords(5, fill.words);
            plain.GetComponents(5, fill.floats);
            if (type < -23) {
                std::swap(fill.bytes[0], fill.bytes[2]);
                std::swap(fill.words[0], fill.words[2]);
                std::swap(fill.floats[0], fill.floats[2]);
            }
            fill.solid = 1;
            const std::uint32_t mode =
                static_cast<std::uint32_t>(m_ropMode) | m_band0.output->GetBlendFlags();
            fill.greyCopy8 = depth == 0 && fill.channels == 1 && !m_maskPicture &&
                                     m_band0.output->GetBytesPerPixel() == 1 &&
                                     IsWeighedCopy8(1, 1, nullptr, fill.opacity, mode)
                                 ? 1
                                 : 0;
        }
    }
    if (!fill.solid) {
        fill.savedDirect = GetDirectConversion();
        SetDirectConversion(1);
    }
}

void GSPictureDrawing::DoEndFill()
{
    if (!m_solid.solid)
        SetDirectConversion(m_solid.savedDirect);
    m_solid.solid = 0;
    m_solid.greyCopy8 = 0;
}

// ==== finished rows straight into grey rows ========================================================

bool GSPictureDrawing::PaintsGreyRowsDirectly() const
{
    return m_solid.greyCopy8 && !m_clipStack.IsClipping() && m_colorPicture && m_band0.output;
}

GSGreyRowTarget GSPictureDrawing::GreyRowTargetOf(GSPDBandContext& context) const
{
    GSGreyRowTarget target;
    if (!context.output || !m_colorPicture)
        return target;
    // The rows and columns PaintSolidSpan would paint: the device clip within the picture.
    target.rowAddress = [](void* owner, std::int32_t y) {
        return static_cast<GSPictureOutput*>(owner)->GetPixelAddress({0, y});
    };
    target.owner = context.output;
    target.rows = context.output->GetByteRowTable();
    target.left = std::max(m_deviceClip.x, 0);
    target.right = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(m_deviceClip.x) + m_deviceClip.width, m_colorPicture->GetWidth()));
    target.top = std::max(m_deviceClip.y, 0);
    target.bottom = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(m_deviceClip.y) + m_deviceClip.height, m_colorPicture->GetHeight()));
    target.colour = m_solid.bytes[0];
    target.alpha = m_solid.bytes[1];
    return target;
}

void GSPictureDrawing::DoScanFill(const GSDrawingPath<float>& path, std::int32_t quality,
                                  GSFillPolygonFloat& filler)
{
    const std::int32_t fx = GetQualityOversamplingX(quality);
    const std::int32_t fy = GetQualityOversamplingY(quality);
    if ((fx <= 1 && fy <= 1) || !PaintsGreyRowsDirectly()) {
        GSCommonDrawing::DoScanFill(path, quality, filler);
        return;
    }
    GSAntialiasFillDelegate delegate(this, &m_fillColor, fx, fy);
    delegate.SetGreyRowTarget(GreyRowTargetOf(m_band0));
    (void)filler.FillPath(path, &delegate);
}

// ==== spans =======================================================================================

void GSPictureDrawing::DoFillCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                         const PIC* coverage)
{
    // A band's fill delegate names its context; the drawing's own delegates name none.
    GSPDBandContext& context = conversion ? *static_cast<GSPDBandContext*>(conversion) : m_band0;
    if (m_solid.solid && (!coverage || (coverage->GetType() == kPicTypeGrey && coverage->GetRow(0)))) {
        PaintSolidSpan(context, run, coverage ? coverage->GetRow(0) : nullptr);
        return;
    }
    GSIntRect area = run;
    if (IntersectIntRect(area, m_deviceClip) == 0)
        return;
    if (coverage)
        PaintColorRows(context, color, area, coverage, {0, 0, run.width, run.height}, run, m_opacity, false,
                       nullptr);
    else
        PaintColorRows(context, color, area, nullptr, {}, {}, m_opacity, false, nullptr);
}

void GSPictureDrawing::DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                          const std::uint8_t* coverage)
{
    if (!m_solid.solid) {
        GSCommonDrawing::DoBlendCoverageRun(conversion, color, run, coverage);
        return;
    }
    PaintSolidSpan(conversion ? *static_cast<GSPDBandContext*>(conversion) : m_band0, run, coverage);
}

void GSPictureDrawing::PaintSolidSpan(GSPDBandContext& context, const GSIntRect& span,
                                      const std::uint8_t* coverage)
{
    if (m_solid.depth == kPicDepthFloat)
        PaintSolidSpanAt<float>(context, span, coverage);
    else if (m_solid.depth == kPicDepth16)
        PaintSolidSpanAt<std::uint16_t>(context, span, coverage);
    else
        PaintSolidSpanAt<std::uint8_t>(context, span, coverage);
}

template <class T>
void GSPictureDrawing::PaintSolidSpanAt(GSPDBandContext& context, const GSIntRect& span,
                                        const std::uint8_t* coverage)
{
    GSPictureOutput* output = context.output;
    if (!output || !m_colorPicture || span.width <= 0 || span.height <= 0)
        return;
    // The span within the device clip and the target.
    const std::int32_t y = span.y;
    if (y < m_deviceClip.y || y >= m_deviceClip.y + m_deviceClip.height || y < 0 ||
        y >= m_colorPicture->GetHeight())
        return;
    const std::int64_t left = std::max<std::int64_t>({span.x, m_deviceClip.x, 0});
    const std::int64_t right = std::min<std::int64_t>(
        {static_cast<std::int64_t>(span.x) + span.width,
         static_cast<std::int64_t>(m_deviceClip.x) + m_deviceClip.width, m_colorPicture->GetWidth()});
    if (right <= left)
        return;
    if (coverage)
        coverage += left - span.x;
    auto x = static_cast<std::int32_t>(left);
    auto count = static_cast<std::int32_t>(right - left);

    // The common case of a fill's many short runs: straight into the grey row, as below, without
    // working out the same choices again for every run.
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (m_solid.greyCopy8 && !m_clipStack.IsClipping()) {
            if (std::uint8_t* target = output->GetPixelAddress({x, y}))
                WeighedCopyRow8(m_solid.bytes, 0, 1, m_solid.bytes[1], coverage, target, 1, count);
            return;
        }
    }

    // The mask row: the coverage, clipped by the clip stack. It lives in the context's coverage
    // row whenever it is changed; unchanged 8-bit coverage is read where it lies.
    const T* mask = nullptr;
    T* ownMask = nullptr;
    auto own = [&]() -> T* {
        if (!ReserveBandBuffer(context.coverageRow, static_cast<std::size_t>(count) * sizeof(T)))
            return nullptr;
        return reinterpret_cast<T*>(context.coverageRow.data());
    };
    if (m_clipStack.IsClipping()) {
        // Without room for the clip nothing is painted (never the span unclipped).
        T* row = own();
        if (!row)
            return;
        if (coverage)
            WidenCoverage(coverage, row, count);
        else
            std::fill_n(row, count, FullCoverage<T>());
        GSTPoint<std::int32_t> visible{};
        std::int32_t visibleCount = 0;
        T* first = m_clipStack.ClipSpan<T>({x, y}, count, row, 0, visible, visibleCount);
        if (visibleCount <= 0)
            return;
        x = visible.x;
        count = visibleCount;
        mask = ownMask = first;
    } else if (coverage) {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            mask = coverage;
        } else {
            ownMask = own();
            if (!ownMask)
                return;
            WidenCoverage(coverage, ownMask, count);
            mask = ownMask;
        }
    }
    // A mask that is about to change is copied into the context first.
    auto writableMask = [&]() -> T* {
        if (!ownMask) {
            T* row = own();
            if (!row)
                return nullptr;
            std::memcpy(row, mask, static_cast<std::size_t>(count) * sizeof(T));
            ownMask = row;
            mask = row;
        }
        return ownMask;
    };

    const SolidFill& fill = m_solid;
    const T* colour;
    if constexpr (std::is_same_v<T, float>)
        colour = fill.floats;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        colour = fill.words;
    else
        colour = fill.bytes;
    const T alpha = colour[fill.channels];
    const std::uint32_t flags = m_band0.output ? m_band0.output->GetBlendFlags() : 0;
    const std::uint32_t mode = static_cast<std::uint32_t>(m_ropMode) | flags;
    const std::int32_t step = std::max(1, output->GetBytesPerPixel() / static_cast<std::int32_t>(sizeof(T)));
    auto* target = reinterpret_cast<T*>(output->GetPixelAddress({x, y}));
    T* targetMask = nullptr;
    if (!(flags & ROPFlagIgnoreMask) && m_maskPicture && y < m_maskPicture->GetHeight() &&
        x + count <= m_maskPicture->GetWidth())
        targetMask = reinterpret_cast<T*>(output->GetMaskPixelAddress({x, y}));
    if (!target)
        return;
    float opacity = fill.opacity;

    // Copy or normal mode at full opacity without a target mask: 8-bit grey pixels are weighed by
    // the coverage directly, as the copy blend would, without its float rows (wider pixels go to
    // the raster operation, whose vector copy of them is faster).
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if (fill.channels == 1 && IsWeighedCopy8(fill.channels, step, targetMask, opacity, mode)) {
            WeighedCopyRow8(colour, 0, fill.channels, alpha, mask, target, step, count);
            return;
        }
    }

    if (m_ropMode != 0) {
        // The opacity is folded into the mask row; the kernel updates the target mask itself.
        if (mask && opacity != 1.0f) {
            T* row = writableMask();
            if (!row)
                return;
            ScaleMask(row, count, opacity);
            opacity = 1.0f;
        }
        Blend(fill.channels, colour, mask, 1, target, targetMask, step, count, opacity, mode);
        return;
    }
    // Copy into a target with a mask picture: the colour replaces the target's pixels through the
    // mask row (full without one) and, in a second pass, its alpha replaces the target's alpha
    // through the same row, so that the inside of a fill and its edges agree. Without a mask
    // picture the colour's alpha weighs the colour.
    if (targetMask) {
        Blend(fill.channels, colour, mask, 1, target, nullptr, step, count, opacity, mode);
        Blend(1, &alpha, mask, 1, targetMask, nullptr, 1, count, opacity, 0);
    } else if (mask) {
        T* row = writableMask();
        if (!row)
            return;
        MultiplyMask(row, count, alpha);
        if constexpr (std::is_same_v<T, float>) {
            ScaleMask(row, count, opacity);
            opacity = 1.0f;
        }
        Blend(fill.channels, colour, row, 1, target, nullptr, step, count, opacity, mode);
    } else {
        Blend(fill.channels, colour, &alpha, 0, target, targetMask, step, count, opacity, mode);
    }
}

template void GSPictureDrawing::PaintSolidSpanAt<std::uint8_t>(GSPDBandContext&, const GSIntRect&,
                                                               const std::uint8_t*);
template void GSPictureDrawing::PaintSolidSpanAt<std::uint16_t>(GSPDBandContext&, const GSIntRect&,
                                                                const std::uint8_t*);
template void GSPictureDrawing::PaintSolidSpanAt<float>(GSPDBandContext&, const GSIntRect&,
                                                        const std::uint8_t*);
