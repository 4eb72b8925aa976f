// Row writing of the picture drawing (clip, then the band's output) and the colour painter that
// fills rectangles and paints colours through masks.

#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/picture/GSPictureDrawing_p.h"

#include "colour/conversion/PixelRowConversion.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/scaling/GSRowScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using picture_drawing::Reserve;

// Fills count coverage values of the depth with c (0..1); 8-bit and 16-bit values round as
// floor(c x (max + 0.49) + 0.49).
void FillCoverage(std::int32_t depth, void* row, std::int32_t count, float c)
{
    if (depth == kPicDepthFloat) {
        std::fill_n(static_cast<float*>(row), count, c);
    } else if (depth == kPicDepth16) {
        const auto v = static_cast<std::uint16_t>(std::clamp(std::floor(c * 65535.49f + 0.49f), 0.0f, 65535.0f));
        std::fill_n(static_cast<std::uint16_t*>(row), count, v);
    } else {
        const auto v = static_cast<std::uint8_t>(std::clamp(std::floor(c * 255.49f + 0.49f), 0.0f, 255.0f));
        std::fill_n(static_cast<std::uint8_t*>(row), count, v);
    }
}

// Multiplies coverage value i of the depth by f (rounded down at 8 and 16 bits).
void ScaleCoverage(std::int32_t depth, void* row, std::int32_t i, float f)
{
    if (depth == kPicDepthFloat) {
        static_cast<float*>(row)[i] *= f;
    } else if (depth == kPicDepth16) {
        auto* v = static_cast<std::uint16_t*>(row) + i;
        *v = static_cast<std::uint16_t>(std::floor(*v * f));
    } else {
        auto* v = static_cast<std::uint8_t*>(row) + i;
        *v = static_cast<std::uint8_t>(std::floor(*v * f));
    }
}

// Complements count coverage values of the depth.
void InvertCoverage(std::int32_t depth, void* row, std::int32_t count)
{
    if (depth == kPicDepthFloat) {
        for (float* v = static_cast<float*>(row); count-- > 0; ++v)
            *v = 1.0f - *v;
    } else if (depth == kPicDepth16) {
        for (auto* v = static_cast<std::uint16_t*>(row); count-- > 0; ++v)
            *v = static_cast<std::uint16_t>(65535 - *v);
    } else {
        for (auto* v = static_cast<std::uint8_t*>(row); count-- > 0; ++v)
            *v = static_cast<std::uint8_t>(255 - *v);
    }
}

// Multiplies deep coverage values by clip bytes (255 = keep).
void ApplyClipBytes(std::int32_t depth, void* row, const std::uint8_t* clip, std::int32_t count)
{
    if (depth == kPicDepthFloat) {
        auto* v = static_cast<float*>(row);
        for (std::int32_t i = 0; i < count; ++i)
            v[i] *= clip[i] * (1.0f / 255.0f);
    } else {
        auto* v = static_cast<std::uint16_t*>(row);
        for (std::int32_t i = 0; i < count; ++i)
            v[i] = static_cast<std::uint16_t>(v[i] * clip[i] / 255u);
    }
}

bool IsZeroCoverage(std::int32_t depth, const std::uint8_t* row, std::int32_t i)
{
    if (depth == kPicDepthFloat) {
        float v;
        std::memcpy(&v, row + static_cast<std::size_t>(i) * 4, 4);
        return !(v > 0.0f);
    }
    if (depth == kPicDepth16) {
        std::uint16_t v;
        std::memcpy(&v, row + static_cast<std::size_t>(i) * 2, 2);
        return v == 0;
    }
    return row[i] == 0;
}

} // namespace

// ==== row writing =================================================================================

// The clip stack's coverage of a row: multiplies count coverage values of the depth from x on row
// y by the clip and narrows the run to the part that is not clipped away. False when nothing is
// left or the clip cannot be computed (nothing is painted then, never the row unclipped).
static bool ClipRowCoverage(GSClipStack& clip, GSPDBandContext& context, std::int32_t depth, std::int32_t& x,
                            std::int32_t y, std::int32_t& count, std::uint8_t* coverage, std::int32_t& cut)
{
    cut = 0;
    if (depth == 0) {
        clip.ClipCoverage(x, y, count, coverage);
    } else {
        if (!Reserve(context.clipBytes, static_cast<std::size_t>(count)))
            return false;
        std::fill_n(context.clipBytes.data(), count, std::uint8_t{255});
        clip.ClipCoverage(x, y, count, context.clipBytes.data());
        ApplyClipBytes(depth, coverage, context.clipBytes.data(), count);
    }
    std::int32_t first = 0, last = count - 1;
    while (first <= last && IsZeroCoverage(depth, coverage, first))
        ++first;
    while (last >= first && IsZeroCoverage(depth, coverage, last))
        --last;
    if (first > last)
        return false;
    cut = first;
    x += first;
    count = last - first + 1;
    return true;
}

void GSPictureDrawing::WriteRows(GSPDBandContext& context, const GSPDRowJob& job, GSTPoint<std::int32_t>& start,
                                 std::int32_t rowCount, const void* source, const void* mask)
{
    GSPictureOutput* output = context.output;
    const bool clipping = m_clipStack.IsClipping();
    const std::int32_t depth = job.maskBytes == 4 ? kPicDepthFloat : job.maskBytes == 2 ? kPicDepth16 : 0;
    for (std::int32_t r = 0; r < rowCount; ++r, ++start.y) {
        if (!output)
            continue;
        std::int32_t x = start.x;
        std::int32_t count = job.count;
        const auto* src = static_cast<const std::uint8_t*>(source);
        const auto* m = static_cast<const std::uint8_t*>(mask);
        const auto* alpha = static_cast<const std::uint8_t*>(job.alpha);
        std::int32_t startBit = job.startBit;
        if (count <= 0)
            continue;
        if (clipping) {
            const std::size_t bytes = static_cast<std::size_t>(count) * job.maskBytes;
            if (!Reserve(context.clipRow, bytes))
                continue;
            std::uint8_t* clip = context.clipRow.data();
            if (m)
                std::memcpy(clip, m, bytes);
            else
                FillCoverage(depth, clip, count, 1.0f);
            std::int32_t cut = 0;
            if (!ClipRowCoverage(m_clipStack, context, depth, x, start.y, count, clip, cut)) {
                if (!job.beginPerRow) {
                    // The run continues below this row.
                    output->EndRows();
                    output->BeginRow(job.beginSource, {start.x, start.y + 1});
                }
                continue;
            }
            if (!job.beginPerRow) {
                output->EndRows();
                output->BeginRow(job.beginSource, {x, start.y});
            }
            // The source, alpha and mask rows start at the first pixel left.
            if (job.writer) {
                src += static_cast<std::int64_t>(cut) * job.maskBytes * job.channels;
            } else {
                startBit += cut;
                src += startBit / 8;
                startBit &= 7;
            }
            if (alpha)
                alpha += static_cast<std::int64_t>(cut) * job.maskBytes;
            m = clip + static_cast<std::int64_t>(cut) * job.maskBytes;
        }
        if (job.beginPerRow)
            output->BeginRow(job.beginSource, {x, start.y});
        if (job.writer)
            (output->*job.writer)(src, count, m, job.opacity, alpha);
        else
            output->WriteBitRow(src, startBit, count, m, job.opacity, alpha);
        if (job.beginPerRow)
            output->EndRows();
    }
}

// ==== colour painting =============================================================================

std::int32_t GSPictureDrawing::ColorWorkingType() const
{
    if (m_colorPicture) {
        const std::int32_t type = m_colorPicture->GetType();
        if (type < 0)
            return kPicTypeRGB;
        return type == kPicTypeBitmap ? kPicTypeGrey : type;
    }
    if (m_maskPicture)
        return kPicTypeGrey | BitDepthFlagsOfType(m_maskPicture->GetType());
    return kPicTypeGrey;
}

void GSPictureDrawing::PaintColorRows(GSPDBandContext& context, const GSColor& color, const GSIntRect& fullArea,
                                      const PIC* mask, const GSIntRect& maskSource, const GSIntRect& destination,
                                      float opacity, bool invert, const RectEdges* edges)
{
    if (fullArea.width <= 0 || fullArea.height <= 0 || !context.output)
        return;
    // A mask is stretched by the row scalers: the whole mask onto its scaled size, restarted at the
    // area's place in it, so that bands and repaints read the mask pixels of one whole painting.
    // Only the part of the area that the mask covers is painted.
    const PIC* maskPicture = mask && mask->HasStore() && maskSource.width > 0 && maskSource.height > 0 &&
                                     destination.width > 0 && destination.height > 0
                                 ? mask
                                 : nullptr;
    GSIntRect area = fullArea;
    ScaledRectMapping maskMap;
    if (maskPicture) {
        if (!MapScaledRect(fullArea, maskPicture->GetSize(), maskSource, destination, maskMap))
            return;
        area = maskMap.visible;
    }
    const std::int32_t workingType = ColorWorkingType();
    const std::int32_t depth = BitDepthFlagsOfType(workingType);
    const std::int32_t sample = picture_drawing::SampleBytesOfDepth(depth);
    const std::int32_t channels = std::max(1, ChannelCountOfType(workingType));
    const std::int32_t width = area.width;
    // Room for an alpha sample after each pixel, which rendered colours write before it is moved out.
    const std::size_t colourBytes = static_cast<std::size_t>(width) * (channels + 1) * sample;
    const std::size_t maskBytes = static_cast<std::size_t>(width) * sample;
    if (!Reserve(context.colorRow, colourBytes) || !Reserve(context.maskRow, maskBytes) ||
        !Reserve(context.alphaRow, maskBytes))
        return;

    GSPDRowJob job;
    job.writer = GSPictureOutput::TypedRowWriter(workingType);
    job.channels = channels;
    job.workingType = workingType;
    job.maskBytes = sample;
    job.count = width;
    job.opacity = opacity;

    // Colour source: extended data renders each row at its place, a plain colour is written once.
    const bool rendered = color.HasIndependentComponents();
    std::uint8_t* colourRow = context.colorRow.data();
    std::uint8_t* maskRow = context.maskRow.data();
    if (!rendered) {
        (void)color.FillPixels(workingType, nullptr, false, colourRow, width);
        if (m_ropMode == 0 && m_maskPicture && color.HasTransparency(1)) {
            // Copy into a target with alpha: the colour's alpha replaces the target's.
            FillCoverage(depth, context.alphaRow.data(), width, color.GetAlpha());
            job.alpha = context.alphaRow.data();
        } else {
            job.opacity = opacity * (color.GetAlphaByte() / 255.0f);
        }
    }

    // The rectangle's edge coverage: the opacity folded into it when it lies in 0..1.
    float folded = 1.0f;
    if (edges && job.opacity >= 0.0f && job.opacity <= 1.0f) {
        folded = job.opacity;
        job.opacity = 1.0f;
    }

    // Mask columns and rows: the source column and row of each pixel.
    std::vector<std::uint8_t> maskSourceRow;
    std::vector<std::int32_t> maskRows;
    if (maskPicture) {
        const std::int32_t maskWidth = maskPicture->GetWidth();
        try {
            context.maskColumns.resize(static_cast<std::size_t>(width));
            maskSourceRow.resize(static_cast<std::size_t>(maskWidth) * sample);
            maskRows.resize(static_cast<std::size_t>(area.height));
        } catch (const std::bad_alloc&) {
            return;
        }
        GSRowScaler columns;
        columns.SetupForPixels(maskWidth, maskMap.scaledSize.x, 4);
        const std::int32_t first = columns.Restart(maskMap.offset.x);
        // The scaler picks from a ramp of column numbers.
        std::vector<std::int32_t> ramp;
        try {
            ramp.resize(static_cast<std::size_t>(maskWidth - first));
        } catch (const std::bad_alloc&) {
            return;
        }
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = first + static_cast<std::int32_t>(i);
        const auto* picked = static_cast<const std::int32_t*>(
            columns.ScaleRow(1, ramp.data(), context.maskColumns.data(), width, 0, nullptr));
        if (picked != context.maskColumns.data())
            std::copy_n(picked, width, context.maskColumns.data());
        GSRowStepper rows;
        rows.SetupForRepeats(maskPicture->GetHeight(), maskMap.scaledSize.y);
        std::int32_t sy = rows.Restart(maskMap.offset.y);
        if (maskMap.scaledSize.y < maskPicture->GetHeight()) {
            for (std::int32_t& row : maskRows) {
                row = sy;
                sy += rows.NextRunLength();
            }
        } else {
            for (std::size_t i = 0; i < maskRows.size(); ++sy) {
                const std::int32_t repeats = rows.NextRepeatCount();
                for (std::int32_t k = 0; k < repeats && i < maskRows.size(); ++k)
                    maskRows[i++] = sy;
                if (repeats <= 0 && sy >= maskPicture->GetHeight())
                    break;
            }
        }
        for (std::int32_t& row : maskRows)
            row = std::clamp(row, 0, maskPicture->GetHeight() - 1);
    }
    const bool direct = maskPicture && !invert && maskPicture->GetType() == (kPicTypeGrey | depth) &&
                        context.maskColumns[static_cast<std::size_t>(width - 1)] - context.maskColumns[0] == width - 1;
    std::int32_t lastMaskRow = -1;
    float lastCoverage = -1.0f;

    GSTPoint<std::int32_t> position{area.x, area.y};
    for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
        const void* rowMask = nullptr;
        if (maskPicture) {
            const std::int32_t my = maskRows[static_cast<std::size_t>(y - area.y)];
            const std::uint8_t* sourceRow = maskPicture->GetRow(my);
            if (!sourceRow) {
                // No pixels can be had: nothing is painted in this row.
                ++position.y;
                continue;
            }
            if (direct) {
                // A mask of the working depth drawn at its own width is read where it lies.
                rowMask = sourceRow + static_cast<std::size_t>(context.maskColumns[0]) * sample;
            } else {
                if (my != lastMaskRow) {
                    ConvertPixelRow(maskPicture->GetType(), sourceRow, kPicTypeGrey | depth, maskSourceRow.data(),
                                    maskPicture->GetWidth(), 0, -1, -1, nullptr);
                    for (std::int32_t i = 0; i < width; ++i)
                        std::memcpy(maskRow + static_cast<std::size_t>(i) * sample,
                                    maskSourceRow.data() +
                                        static_cast<std::size_t>(context.maskColumns[static_cast<std::size_t>(i)]) *
                                            sample,
                                    static_cast<std::size_t>(sample));
                    if (invert)
                        InvertCoverage(depth, maskRow, width);
                    lastMaskRow = my;
                }
                rowMask = maskRow;
            }
        } else if (edges) {
            const GSFloatRect& f = edges->rect;
            float c = folded;
            if (y == area.y)
                c *= std::min(1.0f, 1.0f - (f.y - static_cast<float>(y)));
            if (y == area.y + area.height - 1)
                c *= std::min(1.0f, 1.0f - (static_cast<float>(y + 1) - (f.y + f.height)));
            if (std::fabs(c - 1.0f) > 0.00001f || std::fabs(edges->left - 1.0f) > 0.00001f ||
                std::fabs(edges->right - 1.0f) > 0.00001f) {
                if (c != lastCoverage || rendered) {
                    FillCoverage(depth, maskRow, width, c);
                    ScaleCoverage(depth, maskRow, 0, edges->left);
                    ScaleCoverage(depth, maskRow, width - 1, edges->right);
                    lastCoverage = c;
                }
                rowMask = maskRow;
            }
        }
        if (rendered) {
            const std::int32_t at[2] = {area.x, y};
            const std::int32_t sampling = m_osPaintingAllowed ? 0 : (m_quality == -1 ? 1 : m_quality);
            rowMask = color.FillPixelsSeparateAlpha(workingType, nullptr, true, colourRow, context.alphaRow.data(),
                                                    width, rowMask, at, sampling);
        }
        WriteRows(context, job, position, 1, colourRow, rowMask);
    }
    context.output->EndRows();
}

void GSPictureDrawing::DrawColorRectBand(GSPDBandContext& context, const GSColor& color, const GSFloatRect& band,
                                         float opacity)
{
    GSFloatRect f = band;
    if (m_quality != -1 && m_quality != 1)
        f = ToFloatRect(RoundRectToInt(f));
    const GSIntRect r = EnclosingIntRect(f);
    if (r.width <= 0 || r.height <= 0)
        return;
    RectEdges edges;
    edges.rect = f;
    edges.left = std::min(1.0f, 1.0f - (f.x - static_cast<float>(r.x)));
    edges.right = std::min(1.0f, 1.0f - (static_cast<float>(r.x + r.width) - (f.x + f.width)));
    const bool fractional = std::fabs(f.x - r.x) > 0.00001f || std::fabs(f.y - r.y) > 0.00001f ||
                            std::fabs(f.x + f.width - (r.x + r.width)) > 0.00001f ||
                            std::fabs(f.y + f.height - (r.y + r.height)) > 0.00001f;
    PaintColorRows(context, color, r, nullptr, {}, {}, opacity, false, fractional ? &edges : nullptr);
}

void GSPictureDrawing::DrawColorRect(GSIntRect* out, const GSFloatRect& rect, const GSColor& color, float opacity,
                                     bool snap)
{
    if (out)
        *out = {0, 0, 0, 0};
    const GSFloatRect clip = ToFloatRect(m_deviceClip);
    const float left = std::max(rect.x, clip.x), top = std::max(rect.y, clip.y);
    const float right = std::min(rect.x + rect.width, clip.x + clip.width);
    const float bottom = std::min(rect.y + rect.height, clip.y + clip.height);
    if (!(right > left && bottom > top))
        return;
    GSFloatRect f{left, top, right - left, bottom - top};
    if (snap)
        f = ToFloatRect(RoundRectToInt(f));
    const GSIntRect affected = EnclosingIntRect(f);
    if (affected.width <= 0 || affected.height <= 0)
        return;
    if (out)
        *out = affected;
    RunBands(affected, 16384, [&](GSPDBandContext& context, const GSIntRect& band) {
        // Inner band edges are whole rows; the outer ones keep the rectangle's own edges.
        const float bandTop = band.y == affected.y ? f.y : static_cast<float>(band.y);
        const float bandBottom =
            band.y + band.height == affected.y + affected.height ? f.y + f.height : static_cast<float>(band.y + band.height);
        DrawColorRectBand(context, color, {f.x, bandTop, f.width, bandBottom - bandTop}, opacity);
    });
}

void GSPictureDrawing::DrawMaskWithColor(GSIntRect* out, const PIC* mask, const GSIntRect& source,
                                         const GSIntRect& destination, const GSColor& color, float opacity, bool invert)
{
    if (out)
        *out = {0, 0, 0, 0};
    const PIC* maskPicture = mask && mask->HasStore() ? mask : nullptr;
    GSIntRect area = destination;
    if (IntersectIntRect(area, m_deviceClip) == 0)
        return;
    if (out)
        *out = area;
    RunBands(area, 16384, [&](GSPDBandContext& context, const GSIntRect& band) {
        PaintColorRows(context, color, band, maskPicture, source, destination, opacity, invert, nullptr);
    });
}

// ==== hooks =======================================================================================

void GSPictureDrawing::DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity)
{
    GSIntRect area = rect;
    if (IntersectIntRect(area, m_deviceClip) == 0)
        return;
    PaintColorRows(m_band0, color, area, nullptr, {}, {}, opacity, false, nullptr);
}

void GSPictureDrawing::DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity)
{
    const GSFloatRect device = TransformRectBounds(rect, m_totalMatrix);
    const std::int32_t savedROP = m_ropMode;
    GSColor paint = color;
    if (m_drawMode == 3) {
        DoSetROPMode(12);
        paint = GSColor::White;
    } else if (m_ropMode == 0 && !color.HasTransparency(1)) {
        DoSetROPMode(1);
    }
    DrawColorRect(nullptr, device, paint, opacity, false);
    DoSetROPMode(savedROP);
}

void GSPictureDrawing::DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                                      const GSColor& color, float opacity, std::int32_t flags)
{
    DrawMaskWithColor(nullptr, mask, source, deviceRect, color, opacity, flags != 0);
}

void GSPictureDrawing::DoFillCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                         const PIC* coverage)
{
    // A band's fill delegate names its context; the drawing's own delegates name none.
    GSPDBandContext& context = conversion ? *static_cast<GSPDBandContext*>(conversion) : m_band0;
    GSIntRect area = run;
    if (IntersectIntRect(area, m_deviceClip) == 0)
        return;
    if (coverage)
        PaintColorRows(context, color, area, coverage, {0, 0, run.width, run.height}, run, m_opacity, false, nullptr);
    else
        PaintColorRows(context, color, area, nullptr, {}, {}, m_opacity, false, nullptr);
}
