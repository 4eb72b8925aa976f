// Pictures drawn into the picture: stretched onto device rectangles by the row scalers (nearest
// pixels or block means, with a mask weighting the means), and four-point mappings (pictures,
// colours through masks and image works onto quadrilaterals), both in bands.

#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/picture/GSPictureDrawing_p.h"

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "drawing/picture/GSRowConversions.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSPicture.h"
#include "picture/scaling/GSRowScaler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

using RowFunction = void (*)(std::int32_t, const void*, std::int32_t, void*, std::int32_t,
                             const GSTransformHandle*);

// How a painting operation's colour rows reach the output: the conversion (null: none), its
// transform and the working type of the converted rows.
struct RowPlan
{
    RowFunction convert = nullptr;
    const GSTransformHandle* transform = nullptr;
    std::int32_t workingType = 0;
};

using picture_drawing::ReserveBandBuffer;

std::int32_t DepthOfSampleBytes(std::int32_t bytes)
{
    return bytes == 2 ? kPicDepth16 : bytes == 4 ? kPicDepthFloat : 0;
}

// The depth flags of a type as the row scalers take it (bitmaps and screen types are 8-bit).
std::int32_t RowDepthOfType(std::int32_t type)
{
    return type < 0 || type == kPicTypeBitmap ? 0 : BitDepthFlagsOfType(type);
}

// Full coverage for count values of the sample size.
void FillFull(void* row, std::int32_t count, std::int32_t bytes)
{
    if (bytes == 4)
        std::fill_n(static_cast<float*>(row), count, 1.0f);
    else if (bytes == 2)
        std::fill_n(static_cast<std::uint16_t*>(row), count, std::uint16_t{65535});
    else
        std::fill_n(static_cast<std::uint8_t*>(row), count, std::uint8_t{255});
}

void Complement(void* row, std::int32_t count, std::int32_t bytes)
{
    if (bytes == 4) {
        for (float* v = static_cast<float*>(row); count-- > 0; ++v)
            *v = 1.0f - *v;
    } else if (bytes == 2) {
        for (auto* v = static_cast<std::uint16_t*>(row); count-- > 0; ++v)
            *v = static_cast<std::uint16_t>(65535 - *v);
    } else {
        for (auto* v = static_cast<std::uint8_t*>(row); count-- > 0; ++v)
            *v = static_cast<std::uint8_t>(255 - *v);
    }
}

// ==== weighted block means ========================================================================
//
// Area averaging through a mask: every destination pixel takes the mean of its block of source
// pixels weighted by the mask, and the mean of the mask itself. The sums are collected row by row
// (the block's rows need not be held together): per pixel the weight total followed by the
// channels' weighted totals.

template <class T> double WeightOf(T m)
{
    if constexpr (sizeof(T) == 2)
        return m / 65535.0; // 16-bit masks weigh as fractions of full scale
    else
        return static_cast<double>(m); // 8-bit masks weigh by their byte, float masks by value
}

// Adds one source row (colour from the first source column on, or a bitmap row from bitOffset;
// channels 0: no colour) and its mask row to the sums.
template <class T>
void AccumulateWeighted(std::int32_t channels, bool bitmap, const std::uint8_t* colour,
                        std::int32_t bitOffset, const T* mask, const std::int32_t* runLengths,
                        std::int32_t width, double* sums)
{
    const std::int32_t stride = channels + 1;
    std::int32_t column = 0;
    for (std::int32_t i = 0; i < width; ++i) {
        double* s = sums + static_cast<std::size_t>(i) * stride;
        const std::int32_t k = runLengths[i];
        for (std::int32_t j = 0; j < k; ++j, ++column) {
            const double w = WeightOf(mask[column]);
            s[0] += w;
            if (bitmap) {
                const std::int32_t bit = bitOffset + column;
                const bool set = (colour[bit >> 3] >> (7 - (bit & 7))) & 1;
                s[1] += (set ? 0.0 : 255.0) * w;
            } else {
                const T* c = reinterpret_cast<const T*>(colour) + static_cast<std::size_t>(column) * channels;
                for (std::int32_t ch = 0; ch < channels; ++ch)
                    s[1 + ch] += static_cast<double>(c[ch]) * w;
            }
        }
    }
}

// The means of the sums over blocks of runLengths[i] x rows pixels: colour (channels samples of T,
// unwritten where an integer sample's weights were all 0) and mask (one sample of T).
template <class T>
void FinishWeighted(std::int32_t channels, const double* sums, const std::int32_t* runLengths,
                    std::int32_t rows, std::int32_t width, T* colour, T* mask)
{
    const std::int32_t stride = channels + 1;
    for (std::int32_t i = 0; i < width; ++i) {
        const double* s = sums + static_cast<std::size_t>(i) * stride;
        const double area = static_cast<double>(runLengths[i]) * rows;
        const double sum = s[0];
        T* c = colour ? colour + static_cast<std::size_t>(i) * channels : nullptr;
        if constexpr (std::is_same_v<T, float>) {
            for (std::int32_t ch = 0; c && ch < channels; ++ch)
                c[ch] = static_cast<float>(sum != 0.0 ? s[1 + ch] / sum : s[1 + ch]);
            mask[i] = static_cast<float>(area > 0 ? sum / area : 0.0);
        } else if constexpr (sizeof(T) == 2) {
            for (std::int32_t ch = 0; c && sum > 0.0 && ch < channels; ++ch)
                c[ch] = static_cast<T>(std::clamp(std::trunc(s[1 + ch] / sum), 0.0, 65535.0));
            mask[i] =
                static_cast<T>(area > 0 ? std::clamp(std::floor(sum / area * 65535.9), 0.0, 65535.0) : 0.0);
        } else {
            // Byte weights: exact integer sums, integer divisions.
            for (std::int32_t ch = 0; c && sum > 0.0 && ch < channels; ++ch)
                c[ch] = static_cast<T>(std::floor(s[1 + ch] / sum));
            mask[i] = static_cast<T>(area > 0 ? std::floor(sum / area) : 0.0);
        }
    }
}

} // namespace

// ==== mapping =====================================================================================

bool GSPictureDrawing::MapPictureRect(const GSIntRect* clip, const PIC* picture, const GSIntRect* source,
                                      const GSIntRect& destination, ScaledRectMapping& out) const
{
    if (destination.width < 1 || destination.height < 1)
        return false;
    const GSIntRect within = clip ? *clip : m_deviceClip;
    if (!picture || !picture->HasStore()) {
        GSIntRect visible = destination;
        if (IntersectIntRect(visible, within) == 0)
            return false;
        out.visible = visible;
        out.offset = {visible.x, visible.y};
        out.scaledSize = {visible.width, visible.height};
        return true;
    }
    GSIntRect from = picture->GetBounds();
    if (source && !(source->x == 0 && source->y == 0 && source->width == 1 && source->height == 1))
        from = *source;
    return MapScaledRect(within, picture->GetSize(), from, destination, out);
}

// ==== pictures stretched onto rectangles ===========================================================

struct GSPictureDrawing::PictureJob
{
    const PIC* source = nullptr;
    const PIC* mask = nullptr;
    const GSIntRect* sourceRect = nullptr;
    GSIntRect destination{};
    float opacity = 1.0f;
    bool alphaFlag = false;
};

void GSPictureDrawing::DrawPictureInRect(GSIntRect* out, const PIC* picture, const GSIntRect* source,
                                         const GSIntRect& destination, const PIC* mask, float opacity,
                                         std::int32_t flags)
{
    if (out)
        *out = {0, 0, 0, 0};
    if (!picture || !picture->HasStore() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return;
    ScaledRectMapping map;
    if (!MapPictureRect(nullptr, picture, source, destination, map))
        return;
    const GSIntRect affected = map.visible;
    if (out)
        *out = affected;
    // Block means cost about (picture size / affected size) source pixels a destination pixel: the
    // bands are made smaller in proportion.
    std::int64_t minimum = 16384;
    if (affected.width < picture->GetWidth() && affected.height < picture->GetHeight() &&
        (m_quality == -1 || m_quality == 1)) {
        const std::int64_t factor = static_cast<std::int64_t>(picture->GetHeight() / affected.height) *
                                    (picture->GetWidth() / affected.width);
        minimum = std::max<std::int64_t>(1, 16384 / std::max<std::int64_t>(1, factor));
    }
    PictureJob job;
    job.source = picture;
    job.mask = mask && mask->HasStore() ? mask : nullptr;
    job.sourceRect = source;
    job.destination = destination;
    job.opacity = opacity;
    job.alphaFlag = (flags & 4) != 0;
    Flush();
    RunBands(affected, minimum,
             [&](GSPDBandContext& context, const GSIntRect& band) { DrawPictureBand(context, job, band); });
}

void GSPictureDrawing::DrawPictureBand(GSPDBandContext& context, const PictureJob& job, const GSIntRect& band)
{
    ScaledRectMapping map;
    if (!context.output || !MapPictureRect(&band, job.source, job.sourceRect, job.destination, map))
        return;
    const PIC& source = *job.source;
    const std::int32_t width = map.visible.width;
    const std::int32_t sourceWidth = source.GetWidth();
    const std::int32_t sourceHeight = source.GetHeight();
    const bool colourTarget = m_colorPicture != nullptr;

    // The rows as the scalers take them: 1 to 5 samples of 8, 16 or 32 bits, or bits. Other
    // layouts (packed screen pixels, 64-bit samples) are converted row by row first.
    std::int32_t rowType = source.GetType();
    PixelFormat f = FormatOfType(rowType);
    bool bitmap = f.bitmap;
    const bool samples = !bitmap && f.channels >= 1 && f.channels <= 5 &&
                         (f.sampleBytes == 1 || f.sampleBytes == 2 || f.sampleBytes == 4) &&
                         f.pixelBytes == f.channels * f.sampleBytes;
    // Rows the scalers cannot take as samples, and the 32-bit screen layout (whose fourth byte is
    // no colour), are converted to RGB as they are read.
    const bool preconvert = !bitmap && (!samples || rowType == kPicTypeScreen32);
    if (preconvert) {
        rowType = f.sampleBytes == 8 ? (ColorModelOfType(rowType) | kPicDepthFloat) : kPicTypeRGB;
        f = FormatOfType(rowType);
    }

    const bool average = (m_quality == -1 || m_quality == 1) && map.scaledSize.x < sourceWidth &&
                         map.scaledSize.y < sourceHeight;
    // The scaled row: its type (block means of bits are grey levels), channels and sample size.
    std::int32_t scaledType =
        colourTarget ? (average && bitmap ? kPicTypeGrey : rowType) : ColorWorkingType();
    const std::int32_t scaledDepth = RowDepthOfType(scaledType);
    const std::int32_t sampleBytes = SampleBytesOfDepth(scaledDepth);
    const std::int32_t channels = colourTarget ? (bitmap ? 0 : f.channels) : 0;

    // The working type and conversion.
    RowPlan plan;
    plan.workingType = scaledType;
    if (colourTarget && !(bitmap && !average)) {
        const std::int32_t targetType = m_colorPicture->GetType();
        const std::int32_t targetModel = targetType < 0 ? kPicTypeRGB : ColorModelOfType(targetType);
        const std::int32_t model = ColorModelOfType(scaledType);
        const std::int32_t depth = scaledDepth;
        bool transformed = false;
        const bool greyOrRGBTarget = targetType < 0 || targetType == kPicTypeBitmap ||
                                     targetModel == kPicTypeGrey || targetModel == kPicTypeRGB;
        if (model == kPicTypeCMYK && greyOrRGBTarget && !context.output->IsCMYKTarget()) {
            const GSTransformHandle& t = GetColorTransform(kPicTypeCMYK);
            if (t.IsValid()) {
                plan = {RowTransform, &t, ColorModelOfType(t.GetDestinationColorMode()) | depth};
                transformed = true;
            } else {
                plan = {RowCMYKToRGB, nullptr, kPicTypeRGB | depth};
            }
        } else {
            const GSTransformHandle& t = GetColorTransform(scaledType);
            if (t.IsValid() && !t.IsNoOp()) {
                plan = {RowTransform, &t, ColorModelOfType(t.GetDestinationColorMode()) | depth};
                transformed = true;
            } else if (t.IsValid()) {
                if (scaledType == -24 && targetType == -24)
                    plan = {RowBGRToRGB, nullptr, kPicTypeRGB};
            } else if (TestFlags(kDrawingColorManagementOff)) {
                std::int32_t to = targetType;
                if (to < 0 || to == 8 || to == 9)
                    to = kPicTypeRGB;
                else if (to == kPicTypeBitmap)
                    to = kPicTypeGrey;
                plan = {RowConvert, nullptr, to};
            } else if (scaledType == -24) {
                plan = {RowBGRToRGB, nullptr, kPicTypeRGB};
            }
        }
        // A transform works at the target's depth when that is deeper.
        if (transformed && targetType >= 0 && targetType != kPicTypeBitmap &&
            SampleBytesOfDepth(BitDepthFlagsOfType(targetType)) > sampleBytes)
            plan.workingType = ColorModelOfType(plan.workingType) | BitDepthFlagsOfType(targetType);
    }
    const std::int32_t workingType = plan.workingType;
    const std::int32_t workingBytes = workingType < 0 || workingType == kPicTypeBitmap
                                          ? 1
                                          : SampleBytesOfDepth(BitDepthFlagsOfType(workingType));

    // Buffers.
    const std::int32_t workingChannels = std::max(1, ChannelCountOfType(workingType));
    const std::size_t widest = static_cast<std::size_t>(std::max({workingChannels, f.channels, 1})) *
                               static_cast<std::size_t>(width) *
                               static_cast<std::size_t>(std::max(sampleBytes, workingBytes));
    const bool clipping = m_clipStack.IsClipping();
    const bool hasMaskRow = job.mask || clipping;
    const std::size_t maskBytes = static_cast<std::size_t>(width) * 4 + 16;
    const std::size_t sourceRowBytes =
        static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(f.pixelBytes) + 16;
    if (!ReserveBandBuffer(context.colorRow, widest + 16) ||
        !ReserveBandBuffer(context.scaledRow, widest + 16) ||
        (hasMaskRow && !ReserveBandBuffer(context.maskRow, maskBytes * 2)) ||
        (preconvert && !ReserveBandBuffer(context.sourceRow, sourceRowBytes)) ||
        (job.mask &&
         !ReserveBandBuffer(context.sourceMaskRow, static_cast<std::size_t>(sourceWidth) * 4 + 16)))
        return;

    // Block sums: with a mask (or for bits) the weighted sums, else the block kernels' scratch.
    const bool weighted = average && (job.mask || !colourTarget);
    std::vector<std::int32_t> runLengths;
    if (average) {
        const std::size_t entries = static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(weighted ? channels + 1 : std::max(channels, 1));
        if (!ReserveBandBuffer(context.accumulator, entries * (weighted ? sizeof(double) : 4)))
            return;
        try {
            runLengths.resize(static_cast<std::size_t>(width));
        } catch (const std::bad_alloc&) {
            return;
        }
    }

    // The scalers: the whole picture onto the scaled size, restarted at the visible part.
    GSRowScaler h;
    h.SetupForPixels(sourceWidth, map.scaledSize.x, bitmap ? 1 : f.sampleBytes);
    const std::int32_t firstColumn = h.Restart(map.offset.x);
    GSRowScaler maskScaler = h;
    maskScaler.bytesPerSample = sampleBytes;
    GSRowStepper v;
    v.SetupForRepeats(sourceHeight, map.scaledSize.y);
    std::int32_t sy = v.Restart(map.offset.y);
    if (average) {
        GSRowStepper runs = h;
        for (std::int32_t i = 0; i < width; ++i)
            runLengths[static_cast<std::size_t>(i)] = runs.NextRunLength();
    }
    const std::int64_t columnOffset =
        bitmap ? firstColumn / 8 : static_cast<std::int64_t>(firstColumn) * f.pixelBytes;
    const std::int32_t bitOffset = bitmap ? firstColumn & 7 : 0;
    const std::int32_t maskType = kPicTypeGrey | scaledDepth;

    // Row job.
    GSPDRowJob rowJob;
    rowJob.beginPerRow = 0;
    rowJob.writer =
        (bitmap && !average && colourTarget) ? nullptr : GSPictureOutput::TypedRowWriter(workingType);
    rowJob.channels = bitmap && !average && colourTarget ? 0 : workingChannels;
    rowJob.workingType = workingType;
    rowJob.maskBytes = workingBytes;
    rowJob.opacity = job.opacity;
    rowJob.count = width;
    const bool alphaCopy = job.mask && (job.alphaFlag || (m_ropMode == 0 && clipping));

    // The source row y (converted when its layout needs it), at the first source column.
    auto sourceRowAt = [&](std::int32_t y) -> const std::uint8_t* {
        const std::uint8_t* s = source.GetRow(y);
        if (!s)
            return nullptr;
        if (preconvert) {
            ConvertPixelRow(source.GetType(), s, rowType, context.sourceRow.data(), sourceWidth, 0, -1, -1,
                            nullptr);
            s = context.sourceRow.data();
        }
        return s + columnOffset;
    };
    // The mask row y at the scaled depth, at the first source column.
    auto maskRowAt = [&](std::int32_t y) -> const std::uint8_t* {
        const std::uint8_t* m = job.mask->GetRow(std::min(y, job.mask->GetHeight() - 1));
        if (!m)
            return nullptr;
        const std::int32_t count = std::min(sourceWidth, job.mask->GetWidth());
        ConvertPixelRow(job.mask->GetType(), m, maskType, context.sourceMaskRow.data(), count, 0, -1, -1,
                        nullptr);
        if (count < sourceWidth)
            std::memset(context.sourceMaskRow.data() + static_cast<std::size_t>(count) * sampleBytes, 0,
                        static_cast<std::size_t>(sourceWidth - count) * sampleBytes);
        return context.sourceMaskRow.data() + static_cast<std::size_t>(firstColumn) * sampleBytes;
    };

    std::uint8_t* colourOut = context.scaledRow.data();
    std::uint8_t* maskOut = hasMaskRow ? context.maskRow.data() : nullptr;
    std::uint8_t* maskConverted = hasMaskRow ? context.maskRow.data() + maskBytes : nullptr;
    if (!colourTarget)
        std::memset(colourOut, 0, widest);

    // Produces the scaled colour row (and mask row) of the block of `rows` source rows from sy;
    // false when the pixels cannot be had.
    const void* scaled = nullptr;
    const void* scaledMask = nullptr;
    std::int32_t scaledBit = 0;
    auto produce = [&](std::int32_t rows) -> bool {
        scaledMask = nullptr;
        scaledBit = 0;
        if (!average) {
            if (colourTarget) {
                const std::uint8_t* s = sourceRowAt(sy);
                if (!s)
                    return false;
                scaled = h.ScaleRow(channels, s, colourOut, width, bitOffset, &scaledBit);
                if (!scaled)
                    return false;
            } else {
                scaled = colourOut;
            }
            if (job.mask) {
                const std::uint8_t* m = maskRowAt(sy);
                if (!m)
                    return false;
                scaledMask = maskScaler.ScaleRow(1, m, maskOut, width, 0, nullptr);
            }
            return true;
        }
        if (!weighted) {
            if (!bitmap) {
                const std::uint8_t* s = source.GetRow(sy);
                if (!s || (rows > 1 && !source.GetRow(sy + rows - 1)))
                    return false;
                h.ReduceBlock(channels, s + columnOffset, width, rows, source.GetRowBytes(),
                              context.accumulator.data(), colourOut);
            } else {
                auto* acc = reinterpret_cast<std::int32_t*>(context.accumulator.data());
                std::fill_n(acc, width, 0);
                for (std::int32_t j = 0; j < rows; ++j) {
                    const std::uint8_t* s = source.GetRow(sy + j);
                    if (!s)
                        return false;
                    h.AccumulateRow(0, s + columnOffset, acc, width, bitOffset);
                }
                for (std::int32_t i = 0; i < width; ++i)
                    colourOut[i] = static_cast<std::uint8_t>(acc[i] / rows);
            }
            scaled = colourOut;
            return true;
        }
        // Weighted block means: colour and mask together.
        auto* sums = reinterpret_cast<double*>(context.accumulator.data());
        std::fill_n(sums, static_cast<std::size_t>(width) * (channels + 1), 0.0);
        for (std::int32_t j = 0; j < rows; ++j) {
            const std::uint8_t* s = nullptr;
            if (colourTarget) {
                s = sourceRowAt(sy + j);
                if (!s)
                    return false;
            }
            // Without a mask every pixel weighs fully (the row was filled below).
            const std::uint8_t* m =
                job.mask ? maskRowAt(sy + j)
                         : context.sourceMaskRow.data() + static_cast<std::size_t>(firstColumn) * sampleBytes;
            if (!m)
                return false;
            const std::int32_t c = bitmap ? 1 : channels;
            if (sampleBytes == 4)
                AccumulateWeighted<float>(colourTarget ? c : 0, bitmap && colourTarget, s, bitOffset,
                                          reinterpret_cast<const float*>(m), runLengths.data(), width, sums);
            else if (sampleBytes == 2)
                AccumulateWeighted<std::uint16_t>(colourTarget ? c : 0, bitmap && colourTarget, s, bitOffset,
                                                  reinterpret_cast<const std::uint16_t*>(m),
                                                  runLengths.data(), width, sums);
            else
                AccumulateWeighted<std::uint8_t>(colourTarget ? c : 0, bitmap && colourTarget, s, bitOffset,
                                                 m, runLengths.data(), width, sums);
        }
        const std::int32_t c = colourTarget ? (bitmap ? 1 : channels) : 0;
        if (sampleBytes == 4)
            FinishWeighted<float>(c, sums, runLengths.data(), rows, width,
                                  reinterpret_cast<float*>(colourOut), reinterpret_cast<float*>(maskOut));
        else if (sampleBytes == 2)
            FinishWeighted<std::uint16_t>(c, sums, runLengths.data(), rows, width,
                                          reinterpret_cast<std::uint16_t*>(colourOut),
                                          reinterpret_cast<std::uint16_t*>(maskOut));
        else
            FinishWeighted<std::uint8_t>(c, sums, runLengths.data(), rows, width, colourOut, maskOut);
        scaled = colourOut;
        scaledMask = job.mask ? maskOut : nullptr;
        return true;
    };
    // Block means without a mask (into a mask target alone) weigh every pixel fully.
    if (weighted && !job.mask) {
        if (!ReserveBandBuffer(context.sourceMaskRow, static_cast<std::size_t>(sourceWidth) * 4 + 16))
            return;
        FillFull(context.sourceMaskRow.data(), sourceWidth, sampleBytes);
    }

    // Converts the produced rows to the working type and writes them `count` times.
    GSTPoint<std::int32_t> position{map.visible.x, map.visible.y};
    auto write = [&](std::int32_t count) {
        const void* colour = scaled;
        const void* mask = scaledMask;
        if (plan.convert && colourTarget) {
            plan.convert(scaledType, scaled, workingType, context.colorRow.data(), width, plan.transform);
            colour = context.colorRow.data();
        }
        if (mask && workingBytes != sampleBytes) {
            ConvertPixelRow(maskType, mask, kPicTypeGrey | DepthOfSampleBytes(workingBytes), maskConverted,
                            width, 0, -1, -1, nullptr);
            mask = maskConverted;
        }
        GSPDRowJob rows = rowJob;
        rows.startBit = scaledBit;
        if (alphaCopy) {
            rows.alpha = mask;
            mask = nullptr;
        }
        WriteRows(context, rows, position, count, colour, mask);
    };

    context.output->BeginRow(&source, position);
    const std::int32_t bottom = map.visible.y + map.visible.height;
    if (map.scaledSize.y < sourceHeight) {
        // Reducing: one destination row a run of source rows.
        while (position.y < bottom) {
            const std::int32_t rows = average ? std::max(1, v.PeekRunLength(nullptr)) : 1;
            if (produce(rows))
                write(1);
            else
                ++position.y;
            sy += v.NextRunLength();
        }
    } else {
        // Enlarging: each source row's finished row is written once for every row it covers.
        while (position.y < bottom) {
            const std::int32_t repeats = std::min(v.NextRepeatCount(), bottom - position.y);
            if (repeats > 0) {
                if (produce(1))
                    write(repeats);
                else
                    position.y += repeats;
            }
            ++sy;
            if (sy > sourceHeight)
                break;
        }
    }
    context.output->EndRows();
}

// ==== four-point mappings ==========================================================================

void GSPictureDrawing::DrawQuadMapping(GSIntRect* out, GSDrawing4PointMapping& mapping,
                                       const GSIntRect& source, const GSFloatPoint* corners, float opacity,
                                       std::int32_t flags, std::int64_t minimum)
{
    if (out)
        *out = {0, 0, 0, 0};
    const GSFloatRect bounds = GetPointsBounds(4, corners);
    if (!(bounds.width > 0.5f && bounds.height > 0.5f))
        return;
    GSIntRect affected = EnclosingIntRect(bounds);
    if (IntersectIntRect(affected, m_deviceClip) == 0)
        return;
    if (out)
        *out = affected;
    // Interpolation at quality 1, and at quality -1 unless the device enlarges twice or more and
    // the view enlarges the picture less than twice the device's own scale. The scales are those
    // of the matrix's decomposition, not its entries a and d: a picture turned by a quarter has a
    // and d of 0 whatever its size.
    bool smooth = m_quality == 1;
    if (m_quality == -1) {
        const double deviceX = std::fabs(m_deviceScaleX), deviceY = std::fabs(m_deviceScaleY);
        smooth = (deviceX < 2.0 && deviceY < 2.0) || std::fabs(m_scaleX) > 2.0 * deviceX ||
                 std::fabs(m_scaleY) > 2.0 * deviceY;
    }
    const bool invert = (flags & 1) != 0;
    mapping.SetSmooth(smooth ? 1 : 0);
    mapping.SetTile(static_cast<std::int16_t>((flags & 2) != 0));
    Flush();
    // An image work reads its prepared picture: a copy of the target with more than one band, so
    // that no band reads rows another has written.
    PIC workColour, workMask;
    GSPicture workPicture;
    if (auto* works = dynamic_cast<GSImageWork4PointMapping*>(&mapping); works && works->GetWork()) {
        GSTPoint<std::int32_t> offset{};
        const std::int32_t bands = PrepareBands(affected, minimum, nullptr);
        const std::int16_t ready =
            PrepareWorkPicture(bands, works->GetWork(), affected, workColour, workMask, workPicture, offset);
        if (ready == 2) {
            if (out)
                *out = {0, 0, 0, 0};
            return;
        }
        if (ready == 1) {
            const PIC* read = workPicture.GetColor() ? workPicture.GetColor() : workPicture.GetMask();
            works->SetTargetPicture(workPicture, {offset.x, offset.y, read->GetWidth(), read->GetHeight()});
        }
    }
    RunBands(affected, minimum, [&](GSPDBandContext& context, const GSIntRect& band) {
        // A sole band scans the mapping itself; with several, every band scans a clone, so that no
        // band changes the mapping while another clones it.
        if (&context == &m_band0 && band.y == affected.y && band.height == affected.height) {
            DrawQuadMappingBand(context, band, mapping, source, corners, opacity, invert);
            return;
        }
        GSDrawing4PointMapping* own = mapping.Clone();
        if (!own)
            return;
        own->Retain();
        DrawQuadMappingBand(context, band, *own, source, corners, opacity, invert);
        own->Release();
    });
}

void GSPictureDrawing::DrawQuadMappingBand(GSPDBandContext& context, const GSIntRect& band,
                                           GSDrawing4PointMapping& mapping, const GSIntRect& source,
                                           const GSFloatPoint* corners, float opacity, bool invert)
{
    if (!context.output)
        return;
    // Bitmaps are sampled as grey levels.
    const std::int32_t rowType = mapping.GetRowType() == kPicTypeBitmap ? kPicTypeGrey : mapping.GetRowType();
    const std::int32_t depth = RowDepthOfType(rowType);
    const std::int32_t sampleBytes = SampleBytesOfDepth(depth);
    const bool colourTarget = m_colorPicture != nullptr;

    RowPlan plan;
    plan.workingType = rowType;
    const std::int32_t model = rowType < 0 ? kPicTypeRGB : ColorModelOfType(rowType);
    const std::int32_t targetModel = !colourTarget ? -1
                                     : m_colorPicture->GetType() < 0
                                         ? kPicTypeRGB
                                         : ColorModelOfType(m_colorPicture->GetType());
    if (colourTarget) {
        if (model == kPicTypeCMYK && !context.output->IsCMYKTarget() &&
            (targetModel == kPicTypeGrey || targetModel == kPicTypeRGB)) {
            const GSTransformHandle& t = GetColorTransform(kPicTypeCMYK);
            plan = t.IsValid() ? RowPlan{RowTransform, &t, kPicTypeRGB | depth}
                               : RowPlan{RowCMYKToRGB, nullptr, kPicTypeRGB | depth};
        } else if (mapping.NeedsRowConversion()) {
            const GSTransformHandle& t = GetColorTransform(rowType);
            if (t.IsValid() && !t.IsNoOp())
                plan = {RowTransform, &t, ColorModelOfType(t.GetDestinationColorMode()) | depth};
            else if (rowType == -24)
                plan = {RowBGRToRGB, nullptr, kPicTypeRGB};
        }
    }
    const std::int32_t workingType = plan.workingType;
    const std::int32_t workingBytes = workingType < 0 || workingType == kPicTypeBitmap
                                          ? 1
                                          : SampleBytesOfDepth(BitDepthFlagsOfType(workingType));

    // Buffers: colour rows wide enough for any sample group, the mask row in any sample size.
    const std::int32_t width = band.width + 2;
    const std::size_t colourBytes = static_cast<std::size_t>(width) * 5 * 4 + 64;
    const std::size_t maskBytes = static_cast<std::size_t>(width) * 4 + 64;
    if (!ReserveBandBuffer(context.colorRow, colourBytes) ||
        !ReserveBandBuffer(context.scaledRow, colourBytes) ||
        !ReserveBandBuffer(context.maskRow, maskBytes * 2) ||
        !ReserveBandBuffer(context.coverageRow, maskBytes))
        return;
    std::memset(context.scaledRow.data(), 0, colourBytes);
    std::memset(context.coverageRow.data(), 0, maskBytes);
    const bool hasAlpha = (mapping.GetRowKinds() & 1) != 0 || mapping.IsSmoothProjective();
    // The alpha row comes in the sample size of the mask it is sampled from.
    const PIC* alphaSource = mapping.GetSampleMask();
    std::int32_t alphaBytes = mapping.GetAlphaSampleBytes();
    if (alphaSource)
        alphaBytes =
            alphaSource->GetType() == kPicTypeBitmap ? 1 : BytesPerChannelOfType(alphaSource->GetType());
    if (alphaBytes <= 0)
        alphaBytes = sampleBytes;
    std::uint8_t* alpha = context.maskRow.data();
    std::uint8_t* alphaConverted = context.maskRow.data() + maskBytes;
    FillFull(alpha, width, alphaBytes);

    mapping.SetPerspective(DoGetPerspectiveMapping());
    mapping.SetClipRect(band);
    (void)mapping.Map(source, corners); // the scan runs through NextRow below; an empty box ends at once
    mapping.SetRowBuffers(context.scaledRow.data(), hasAlpha ? alpha : nullptr, context.coverageRow.data());
    // An image work that refuses its rows leaves the target as it is.
    if (const auto* works = dynamic_cast<const GSImageWork4PointMapping*>(&mapping);
        works && !works->IsStarted())
        return;

    GSPDRowJob job;
    job.writer = GSPictureOutput::TypedRowWriter(workingType);
    job.channels = std::max(1, ChannelCountOfType(workingType));
    job.workingType = workingType;
    job.maskBytes = workingBytes;
    job.opacity = opacity;
    const bool clipping = m_clipStack.IsClipping();
    const bool alphaCopy = hasAlpha && m_ropMode == 0 && clipping;
    // A mapping that hands back the target's mask row (image works) writes it as the source alpha.
    const bool thirdRow = (mapping.GetRowKinds() & 2) != 0;

    // Rows that the output would copy unchanged (no conversion, alpha, clip or blending) are
    // sampled straight into the target, inside the band.
    struct InPlace
    {
        GSPictureOutput* output;
        std::int32_t type;
        float opacity;
        GSIntRect band;
    } inPlace{context.output, workingType, opacity, band};
    // A source sharing the target's pixels is read whole rows ahead of the writes, as before.
    const PIC* sampled = mapping.GetSamplePicture();
    const bool sharesTarget = sampled && colourTarget && sampled->GetStore() == m_colorPicture->GetStore();
    const bool rowsInPlace = !plan.convert && !hasAlpha && !thirdRow && !clipping && workingType == rowType &&
                             colourTarget && !sharesTarget;
    mapping.SetInPlaceRows(
        rowsInPlace ? +[](void* at, std::int32_t x, std::int32_t y, std::int32_t n) -> std::uint8_t* {
            const auto& p = *static_cast<const InPlace*>(at);
            if (x < p.band.x || y < p.band.y || y >= p.band.y + p.band.height ||
                std::int64_t{x} + n > std::int64_t{p.band.x} + p.band.width)
                return nullptr;
            return p.output->DirectRowTarget(p.type, {x, y}, n, p.opacity);
        }
                    : nullptr,
        &inPlace);

    std::int32_t position[2] = {0, 0};
    std::int32_t count = 0;
    // The call that scans the last line answers 0 and may still deliver a row.
    for (bool more = true; more;) {
        more = mapping.NextRow(position, &count) != 0;
        if (count <= 0 || mapping.WroteInPlace())
            continue;
        count = std::min(count, width);
        const void* colour = context.scaledRow.data();
        if (plan.convert) {
            plan.convert(rowType, colour, workingType, context.colorRow.data(), count, plan.transform);
            colour = context.colorRow.data();
        }
        const void* mask = nullptr;
        if (hasAlpha) {
            mask = alpha;
            if (alphaBytes != workingBytes) {
                ConvertPixelRow(kPicTypeGrey | DepthOfSampleBytes(alphaBytes), alpha,
                                kPicTypeGrey | DepthOfSampleBytes(workingBytes), alphaConverted, count, 0, -1,
                                -1, nullptr);
                mask = alphaConverted;
            }
            if (invert)
                Complement(const_cast<void*>(mask), count, workingBytes);
        }
        job.count = count;
        GSPDRowJob rows = job;
        if (thirdRow) {
            rows.alpha = context.coverageRow.data();
        } else if (alphaCopy) {
            rows.alpha = mask;
            mask = nullptr;
        }
        GSTPoint<std::int32_t> at{position[0], position[1]};
        WriteRows(context, rows, at, 1, colour, mask);
        if (hasAlpha)
            FillFull(alpha, width, alphaBytes);
    }
    mapping.SetInPlaceRows(nullptr, nullptr);
}

// ==== hooks =======================================================================================

void GSPictureDrawing::DoDrawPictureRect(const GSIntRect& deviceRect, const PIC& picture,
                                         const GSIntRect& source, const PIC* mask, float opacity,
                                         std::int32_t flags)
{
    DrawPictureInRect(nullptr, &picture, &source, deviceRect, mask, opacity, flags);
}

void GSPictureDrawing::DoDrawPictureQuad(const GSIntRect&, const PIC& picture, const GSIntRect& source,
                                         const GSFloatPoint* corners, const PIC* mask, float opacity,
                                         std::int32_t flags)
{
    if (!picture.HasStore())
        return;
    GSPic4PointMapping mapping(&picture, mask && mask->HasStore() ? mask : nullptr);
    mapping.Retain();
    DrawQuadMapping(nullptr, mapping, source, corners, opacity, flags);
    mapping.ReleaseNoDelete();
}

void GSPictureDrawing::DoDrawMaskQuad(const GSIntRect&, const PIC* mask, const GSIntRect& source,
                                      const GSFloatPoint* corners, const GSColor& color, float opacity,
                                      std::int32_t flags)
{
    // The colour is written in the target's type (screen types as RGB, bitmaps and no target as
    // grey); a colour that does not render its own pixels paints opaque, its alpha in the opacity.
    const std::int32_t rowType = ColorWorkingType();
    GSColor paint = color;
    float total = opacity;
    if (!paint.HasIndependentComponents()) {
        total *= paint.GetAlphaByte() / 255.0f;
        paint.SetAlpha(1.0f);
    }
    PIC full;
    const PIC* coverage = mask && mask->HasStore() ? mask : nullptr;
    GSIntRect from = source;
    if (!coverage) {
        // No mask: the whole quadrilateral, through a mask of one opaque pixel.
        if (full.Create(kPicTypeGrey, {1, 1}, 0, 0) != 0 || full.FillWithLevel(255) != 0)
            return;
        coverage = &full;
        from = {0, 0, 1, 1};
    }
    GSColor4PointMapping mapping(rowType, &paint, coverage);
    mapping.Retain();
    DrawQuadMapping(nullptr, mapping, from, corners, total, flags);
    mapping.ReleaseNoDelete();
}

// ==== the picture painter of the picture operations ===============================================

namespace {

// A picture rectangle stretched into another picture through a drawing made for it.
GSStatus PaintPictureRect(const PIC& source, const GSPixelRect& sourceRect, const PIC* mask, PIC& destination,
                          const GSPixelRect& destinationRect, std::int32_t blendMode, float opacity)
{
    std::unique_ptr<GSDrawing> drawing(CreatePictureBackEndDrawing(&destination, nullptr, nullptr));
    if (!drawing)
        return 1;
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    if (drawing->DoBegin() != 0)
        return 1;
    (void)drawing->DoSetClipRect(nullptr, nullptr); // the whole picture; the previous clip is not kept
    drawing->DoSetROPMode(blendMode);
    drawing->DrawPictureIntRect(source, &sourceRect, destinationRect, mask, opacity);
    drawing->DoEnd();
    return 0;
}

// The picture operations find the painter once the drawing engine is loaded.
const bool g_painterRegistered = [] {
    SetPictureRectPainter(PaintPictureRect);
    return true;
}();

} // namespace
