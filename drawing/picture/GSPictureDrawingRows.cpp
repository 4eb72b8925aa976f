// Row writing of the picture drawing (clip, then the band's output) and the colour painter that
// fills rectangles and paints colours through masks.

#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/picture/GSPictureDrawing_p.h"

#include "colour/conversion/PixelRowConversion.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/GSPicture.h"
#include "picture/scaling/GSRowScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using picture_drawing::ReserveBandBuffer;

namespace {

// Fills count coverage values of the depth with c (0..1); 8-bit and 16-bit values round as
// floor(c x (max + 0.49) + 0.49).
void FillCoverage(std::int32_t depth, void* row, std::int32_t count, float c)
{
    if (depth == kPicDepthFloat) {
        std::fill_n(static_cast<float*>(row), count, c);
    } else if (depth == kPicDepth16) {
        const auto v =
            static_cast<std::uint16_t>(std::clamp(std::floor(c * 65535.49f + 0.49f), 0.0f, 65535.0f));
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

} // namespace

// ==== row writing =================================================================================

// The clip stack's coverage of a row: multiplies count coverage values of the sample type from x
// on row y by the clip and narrows the run to the part still visible (its values then start at
// the answer). Null when nothing is left.
template <class T>
static std::uint8_t* ClipRowCoverage(GSClipStack& clip, std::int32_t& x, std::int32_t y, std::int32_t& count,
                                     std::uint8_t* coverage)
{
    GSTPoint<std::int32_t> visible{};
    std::int32_t visibleCount = 0;
    T* first = clip.ClipSpan<T>({x, y}, count, reinterpret_cast<T*>(coverage), 0, visible, visibleCount);
    if (visibleCount <= 0)
        return nullptr;
    x = visible.x;
    count = visibleCount;
    return reinterpret_cast<std::uint8_t*>(first);
}

void GSPictureDrawing::WriteRows(GSPDBandContext& context, const GSPDRowJob& job,
                                 GSTPoint<std::int32_t>& start, std::int32_t rowCount, const void* source,
                                 const void* mask)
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
            if (!ReserveBandBuffer(context.clipRow, bytes))
                continue;
            std::uint8_t* clip = context.clipRow.data();
            if (m)
                std::memcpy(clip, m, bytes);
            else
                FillCoverage(depth, clip, count, 1.0f);
            std::uint8_t* visible =
                depth == kPicDepthFloat ? ClipRowCoverage<float>(m_clipStack, x, start.y, count, clip)
                : depth == kPicDepth16  ? ClipRowCoverage<std::uint16_t>(m_clipStack, x, start.y, count, clip)
                                        : ClipRowCoverage<std::uint8_t>(m_clipStack, x, start.y, count, clip);
            if (!visible) {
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
            // The source and alpha rows start at the first pixel left.
            const std::int32_t cut = x - start.x;
            if (job.writer) {
                src += static_cast<std::int64_t>(cut) * job.maskBytes * job.channels;
            } else {
                startBit += cut;
                src += startBit / 8;
                startBit &= 7;
            }
            if (alpha)
                alpha += static_cast<std::int64_t>(cut) * job.maskBytes;
            m = visible;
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

void GSPictureDrawing::PaintColorRows(GSPDBandContext& context, const GSColor& color,
                                      const GSIntRect& fullArea, const PIC* mask, const GSIntRect& maskSource,
                                      const GSIntRect& destination, float opacity, bool invert,
                                      const RectEdges* edges, const WorkRows* work)
{
    if (fullArea.width <= 0 || fullArea.height <= 0 || !context.output)
        return;
    // A mask's source rectangle reaching past the mask is cut to the mask first and its destination
    // shrinks alike (rounded as MapScaledRect rounds); only the part of the area that the cut
    // destination covers is painted, so nothing is read beside the mask.
    const PIC* maskPicture = mask && mask->HasStore() && maskSource.width > 0 && maskSource.height > 0 &&
                                     destination.width > 0 && destination.height > 0
                                 ? mask
                                 : nullptr;
    GSIntRect area = fullArea;
    GSIntRect cutSource{}, cutDestination{};
    if (maskPicture) {
        constexpr std::int32_t kFar = 1 << 29;
        ScaledRectMapping whole;
        if (!MapScaledRect({-kFar, -kFar, 2 * kFar, 2 * kFar}, maskPicture->GetSize(), maskSource,
                           destination, whole))
            return;
        cutDestination = whole.visible;
        const std::int32_t x0 = std::max(maskSource.x, 0), y0 = std::max(maskSource.y, 0);
        const auto x1 =
            std::min<std::int64_t>(std::int64_t{maskSource.x} + maskSource.width, maskPicture->GetWidth());
        const auto y1 =
            std::min<std::int64_t>(std::int64_t{maskSource.y} + maskSource.height, maskPicture->GetHeight());
        cutSource = {x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
        if (IntersectIntRect(area, cutDestination) == 0)
            return;
    }
    const std::int32_t workingType = ColorWorkingType();
    const std::int32_t depth = BitDepthFlagsOfType(workingType);
    const std::int32_t sample = SampleBytesOfDepth(depth);
    const std::int32_t channels = std::max(1, ChannelCountOfType(workingType));
    const std::int32_t width = area.width;
    // Room for an alpha sample after each pixel, which rendered colours write before it is moved out.
    const std::size_t colourBytes = static_cast<std::size_t>(width) * (channels + 1) * sample;
    const std::size_t maskBytes = static_cast<std::size_t>(width) * sample;
    if (!ReserveBandBuffer(context.colorRow, colourBytes) || !ReserveBandBuffer(context.maskRow, maskBytes) ||
        !ReserveBandBuffer(context.alphaRow, maskBytes))
        return;

    GSPDRowJob job;
    job.writer = GSPictureOutput::TypedRowWriter(workingType);
    job.channels = channels;
    job.workingType = workingType;
    job.maskBytes = sample;
    job.count = width;
    job.opacity = opacity;

    // Colour source: extended data renders each row at its place, a plain colour is written once.
    // Colours go to the target through the drawing's transforms, unless they are converted directly.
    const GSColorTransformSet* transforms =
        IsColorManagementOn() && !GetDirectConversion() ? &GetColorTransformTable() : nullptr;
    const bool rendered = color.HasIndependentComponents();
    std::uint8_t* colourRow = context.colorRow.data();
    std::uint8_t* maskRow = context.maskRow.data();
    if (!rendered) {
        (void)color.FillPixels(workingType, transforms, false, colourRow, width);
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

    // An image work computes the colour rows: each row holds the pixels of the work picture under
    // it, which the work changes in place. A work that applies the alpha itself gets the mask row
    // (in bytes) and the output none.
    PIC workRow;
    GSPicture workRowPicture;
    bool workAlpha = false;
    std::vector<std::uint8_t> workMask;
    if (work) {
        if (workRow.CreateWithBuffer(workingType, {width, 1}, PackedRowBytesOfType(workingType, width),
                                     colourRow, 0) != 0 ||
            workRowPicture.SetPictures(&workRow, nullptr, false, false) != 0)
            return;
        workRowPicture.SetProfile(work->picture->GetProfile());
        if (work->work->BeginRowProcessing(*work->picture, workRowPicture) != 0)
            return;
        workAlpha = (work->work->GetWorkFlagsForMatrix(m_totalMatrix) & 0x800) != 0;
        if (workAlpha && depth != 0) {
            try {
                workMask.resize(static_cast<std::size_t>(width));
            } catch (const std::bad_alloc&) {
                (void)work->work->EndRowProcessing();
                return;
            }
        }
    }

    // Mask scaling: the row scalers map the cut source rectangle onto the cut destination, both
    // restarted at the area's offset in it (a near-integer reduction by r restarts at n x r), so
    // that one band, many bands and partial repaints sample the same mask pixels as one whole pass.
    GSRowScaler columns;
    GSRowStepper rows;
    std::int32_t firstColumn = 0;
    std::int32_t sourceRow = 0;
    std::vector<std::uint8_t> convertedRow;
    bool direct = false;
    if (maskPicture) {
        columns.SetupForPixels(cutSource.width, cutDestination.width, sample);
        firstColumn = columns.Restart(area.x - cutDestination.x);
        rows.SetupForRepeats(cutSource.height, cutDestination.height);
        sourceRow = rows.Restart(area.y - cutDestination.y);
        // Room for a converted mask row only where the mask is of another type than the rows.
        if (maskPicture->GetType() != (kPicTypeGrey | depth)) {
            try {
                convertedRow.resize(static_cast<std::size_t>(maskPicture->GetWidth()) * sample);
            } catch (const std::bad_alloc&) {
                return;
            }
        }
        // A mask of the working depth drawn at its own width is read where it lies.
        direct = !invert && maskPicture->GetType() == (kPicTypeGrey | depth) &&
                 cutSource.width == cutDestination.width;
    }
    std::int32_t lastMaskRow = -1;
    float lastCoverage = -1.0f;

    GSTPoint<std::int32_t> position{area.x, area.y};
    const std::int32_t end = area.y + area.height;
    for (std::int32_t y = area.y; y < end;) {
        const void* rowMask = nullptr;
        std::int32_t repeat = 1;
        if (maskPicture) {
            // Enlarging: the row stands for as many destination rows as its source row repeats;
            // reducing: one destination row, the stepper moving on by its run.
            const std::int32_t step = rows.IsEnlarging() ? 1 : std::max(1, rows.NextRunLength());
            if (rows.IsEnlarging())
                repeat = std::clamp(rows.NextRepeatCount(), 1, end - y);
            const std::int32_t my = std::clamp(cutSource.y + sourceRow, 0, maskPicture->GetHeight() - 1);
            sourceRow += step;
            const std::uint8_t* pixels = maskPicture->GetRow(my);
            if (!pixels) {
                // No pixels can be had: nothing is painted in these rows.
                position.y += repeat;
                y += repeat;
                continue;
            }
            if (direct) {
                rowMask = pixels + static_cast<std::size_t>(cutSource.x + firstColumn) * sample;
            } else {
                if (my != lastMaskRow) {
                    const std::uint8_t* grey = pixels;
                    if (maskPicture->GetType() != (kPicTypeGrey | depth)) {
                        ConvertPixelRow(maskPicture->GetType(), pixels, kPicTypeGrey | depth,
                                        convertedRow.data(), maskPicture->GetWidth(), 0, -1, -1, nullptr);
                        grey = convertedRow.data();
                    }
                    const std::uint8_t* base = grey + static_cast<std::size_t>(cutSource.x) * sample;
                    const void* scaled = columns.ScaleRow(
                        1, base + static_cast<std::size_t>(firstColumn) * sample, maskRow, width, 0, nullptr);
                    if (scaled != maskRow)
                        std::memcpy(maskRow, scaled, static_cast<std::size_t>(width) * sample);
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
        if (work) {
            const PIC* source = work->picture->GetColor();
            for (std::int32_t k = 0; k < repeat; ++k) {
                const GSTPoint<std::int32_t> at{area.x - work->offset.x, y + k - work->offset.y};
                if (!source || at.x < 0 || at.y < 0 || at.y >= source->GetHeight() ||
                    std::int64_t{at.x} + width > source->GetWidth()) {
                    // Outside the pixels the work reads: the row is left as it is.
                    ++position.y;
                    continue;
                }
                source->ReadPixels(at, width, colourRow, workRow.GetType(), nullptr);
                const void* alpha = rowMask;
                if (workAlpha && rowMask && depth != 0) {
                    ConvertPixelRow(kPicTypeGrey | depth, rowMask, kPicTypeGrey, workMask.data(), width, 0,
                                    -1, -1, nullptr);
                    alpha = workMask.data();
                }
                (void)work->work->ProcessRow(workAlpha ? alpha : nullptr, at, {}, width);
                WriteRows(context, job, position, 1, colourRow, workAlpha ? nullptr : rowMask);
            }
        } else if (rendered) {
            // Rendered colours are rendered at each row's place.
            const std::int32_t sampling = m_osPaintingAllowed ? 0 : (m_quality == -1 ? 1 : m_quality);
            for (std::int32_t k = 0; k < repeat; ++k) {
                const std::int32_t at[2] = {area.x, y + k};
                const void* alpha =
                    color.FillPixelsSeparateAlpha(workingType, transforms, true, colourRow,
                                                  context.alphaRow.data(), width, rowMask, at, sampling);
                WriteRows(context, job, position, 1, colourRow, alpha);
            }
        } else {
            WriteRows(context, job, position, repeat, colourRow, rowMask);
        }
        y += repeat;
    }
    context.output->EndRows();
    if (work)
        (void)work->work->EndRowProcessing();
}

void GSPictureDrawing::DrawColorRectBand(GSPDBandContext& context, const GSColor& color,
                                         const GSFloatRect& band, float opacity, const WorkRows* work)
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
    PaintColorRows(context, color, r, nullptr, {}, {}, opacity, false, fractional ? &edges : nullptr, work);
}

void GSPictureDrawing::DrawColorRect(GSIntRect* out, const GSFloatRect& rect, const GSColor& color,
                                     float opacity, bool snap, ImageWorkInterface* work)
{
    if (out)
        *out = {0, 0, 0, 0};
    if (work && work->HasNoEffect(nullptr))
        return;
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
    const std::int64_t minimum = work ? WorkBandMinimum(work, 16384) : 16384;
    PIC workColour, workMask;
    GSPicture workPicture;
    WorkRows rows;
    if (work && !PrepareColorPassWork(work, affected, minimum, workColour, workMask, workPicture, rows))
        return;
    if (out)
        *out = affected;
    RunBands(affected, minimum, [&](GSPDBandContext& context, const GSIntRect& band) {
        // Inner band edges are whole rows; the outer ones keep the rectangle's own edges.
        const float bandTop = band.y == affected.y ? f.y : static_cast<float>(band.y);
        const float bandBottom = band.y + band.height == affected.y + affected.height
                                     ? f.y + f.height
                                     : static_cast<float>(band.y + band.height);
        WithBandWork(context, work ? &rows : nullptr, [&](const WorkRows* own) {
            DrawColorRectBand(context, color, {f.x, bandTop, f.width, bandBottom - bandTop}, opacity, own);
        });
    });
}

void GSPictureDrawing::DrawMaskWithColor(GSIntRect* out, const PIC* mask, const GSIntRect& source,
                                         const GSIntRect& destination, const GSColor& color, float opacity,
                                         bool invert, ImageWorkInterface* work)
{
    if (out)
        *out = {0, 0, 0, 0};
    const PIC* maskPicture = mask && mask->HasStore() ? mask : nullptr;
    if (work && m_ropMode == 1 && work->HasNoEffect(maskPicture))
        return;
    GSIntRect area = destination;
    if (IntersectIntRect(area, m_deviceClip) == 0)
        return;
    const std::int64_t minimum = work ? WorkBandMinimum(work, 16384) : 16384;
    PIC workColour, workMask;
    GSPicture workPicture;
    WorkRows rows;
    if (work && !PrepareColorPassWork(work, area, minimum, workColour, workMask, workPicture, rows))
        return;
    if (out)
        *out = area;
    RunBands(area, minimum, [&](GSPDBandContext& context, const GSIntRect& band) {
        WithBandWork(context, work ? &rows : nullptr, [&](const WorkRows* own) {
            PaintColorRows(context, color, band, maskPicture, source, destination, opacity, invert, nullptr,
                           own);
        });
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
