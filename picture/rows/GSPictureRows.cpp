// Writing rows into pictures: rows converted to the target's type, restricted to selected
// channels, weighted by a coverage row and by the row's own mask samples, and composed with the
// target's pixels at an opacity.
//
// The composition itself: mode 0 (copy) moves each destination sample towards the source by the
// weight w = source alpha x opacity; mode 1 (normal) does the same on a target without mask, and on
// a target with mask composes the non-premultiplied colour over the target's opacity (a fully
// transparent target pixel takes the source colour). Where the mask is written, it becomes
// m + (1 - m) x w. Other blend modes are not composed here.

#include "picture/rows/PictureAccessRecord.h"

#include "picture/dither/GSDitherState.h"
#include "colour/conversion/PixelRowConversion.h"
#include "picture/core/GSPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// ==== the record ===========================================================================================

bool PictureAccessBuffer::Grow(std::int64_t bytes)
{
    if (bytes <= capacity && data)
        return true;
    Free();
    if (bytes <= 0)
        return false;
    data = static_cast<std::uint8_t*>(::operator new(static_cast<std::size_t>(bytes), std::nothrow));
    if (!data)
        return false;
    owned = 1;
    capacity = bytes;
    return true;
}

void PictureAccessBuffer::Free()
{
    if (owned && data)
        ::operator delete(data);
    data = nullptr;
    owned = 0;
    capacity = 0;
}

PictureAccessRecord::~PictureAccessRecord()
{
    ReleasePictureAccessBuffers(*this);
}

void PictureAccessRecord::Init(std::int32_t type, std::int16_t maskMode, void* rowSamples,
                               const std::uint8_t* coverageRow, std::int32_t pixels, std::int32_t mode,
                               std::int32_t opacity255, std::int32_t mask)
{
    source = nullptr;
    sourcePosition = {0, 0};
    rowType = type;
    rowMaskMode = maskMode;
    row = rowSamples;
    coverage = coverageRow;
    width = pixels;
    blendMode = mode;
    opacity = static_cast<float>(opacity255) / 255.0f;
    channelMask = mask;
    colourPassWithoutRowMask = 1;
    dither = 0;
}

void ReleasePictureAccessBuffers(PictureAccessRecord& record)
{
    record.conversionBuffer.Free();
    record.coverageBuffer.Free();
    record.alphaBuffer.Free();
}

void RestoreUnselectedChannels(std::int32_t depthFlags, std::uint32_t channelBits, std::int32_t n,
                               const void* source, std::int32_t sourceStep, void* destination,
                               std::int32_t destinationStep, std::int32_t count)
{
    const std::int32_t bytes = (depthFlags & kPicDepthFloat) ? 4 : (depthFlags & kPicDepth16) ? 2 : 1;
    const auto* s = static_cast<const std::uint8_t*>(source);
    auto* d = static_cast<std::uint8_t*>(destination);
    for (std::int32_t channel = n - 1; channel >= 0; --channel) {
        if (channelBits & (1u << channel))
            continue;
        for (std::int32_t i = 0; i < count; ++i)
            std::memcpy(d + (static_cast<std::int64_t>(i) * destinationStep + channel) * bytes,
                        s + (static_cast<std::int64_t>(i) * sourceStep + channel) * bytes,
                        static_cast<std::size_t>(bytes));
    }
}

// ==== the composition kernels ==============================================================================

namespace {

enum class Depth { k8, k16, kFloat };

Depth DepthOfTarget(std::int32_t type)
{
    if (IsFloatType(type))
        return Depth::kFloat;
    if (Is16BitType(type))
        return Depth::k16;
    return Depth::k8;
}

std::int32_t DepthFlagsOf(Depth depth)
{
    return depth == Depth::kFloat ? kPicDepthFloat : depth == Depth::k16 ? kPicDepth16 : 0;
}

std::int32_t SampleBytes(Depth depth)
{
    return depth == Depth::kFloat ? 4 : depth == Depth::k16 ? 2 : 1;
}

bool IsComposedMode(std::int32_t mode)
{
    return mode == 0 || mode == 1;
}

template <class T> struct Sample;
template <> struct Sample<std::uint8_t>
{
    static float ToUnit(std::uint8_t v) { return static_cast<float>(v) * (1.0f / 255.0f); }
    static std::uint8_t FromUnit(float u)
    {
        float v = u * 255.0f + 0.5f;
        return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
    }
};
template <> struct Sample<std::uint16_t>
{
    static float ToUnit(std::uint16_t v) { return static_cast<float>(v) * (1.0f / 65535.0f); }
    static std::uint16_t FromUnit(float u)
    {
        float v = u * 65535.0f + 0.5f;
        return v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : static_cast<std::uint16_t>(v);
    }
};
template <> struct Sample<float>
{
    static float ToUnit(float v) { return v; }
    static float FromUnit(float u) { return u; }
};

struct ComposeArgs
{
    std::int32_t channels = 0; // colour channels composed (0: the mask alone)
    const void* source = nullptr;
    std::int32_t sourceStep = 0;
    const void* alpha = nullptr; // weights of the source (null: full)
    std::int32_t alphaStep = 1;
    void* destination = nullptr;
    std::int32_t destinationStep = 0;
    void* destinationMask = nullptr; // step 1
    bool writeMask = false;
    std::int32_t count = 0;
    float opacity = 1.0f;
    std::int32_t mode = 1;
};

template <class T> void Compose(const ComposeArgs& a)
{
    if (!IsComposedMode(a.mode))
        return;
    using S = Sample<T>;
    const T* s = static_cast<const T*>(a.source);
    const T* alpha = static_cast<const T*>(a.alpha);
    T* d = static_cast<T*>(a.destination);
    T* mask = static_cast<T*>(a.destinationMask);
    for (std::int32_t i = 0; i < a.count; ++i) {
        float w = a.opacity * (alpha ? S::ToUnit(alpha[static_cast<std::int64_t>(i) * a.alphaStep]) : 1.0f);
        if (!(w > 0.0f))
            continue;
        const T* sp = s ? s + static_cast<std::int64_t>(i) * a.sourceStep : nullptr;
        T* dp = d ? d + static_cast<std::int64_t>(i) * a.destinationStep : nullptr;
        float m = mask ? S::ToUnit(mask[i]) : 1.0f;
        float outAlpha = w + m * (1.0f - w);
        if (sp && dp) {
            for (std::int32_t c = 0; c < a.channels; ++c) {
                float sv = S::ToUnit(sp[c]);
                float dv = S::ToUnit(dp[c]);
                float v;
                if (a.mode == 1 && mask)
                    v = outAlpha > 0.0f ? (sv * w + dv * m * (1.0f - w)) / outAlpha : dv;
                else
                    v = dv + (sv - dv) * w;
                dp[c] = S::FromUnit(v);
            }
        }
        if (a.writeMask && mask)
            mask[i] = S::FromUnit(outAlpha);
    }
}

void ComposeAtDepth(Depth depth, const ComposeArgs& a)
{
    switch (depth) {
    case Depth::k8:
        Compose<std::uint8_t>(a);
        break;
    case Depth::k16:
        Compose<std::uint16_t>(a);
        break;
    case Depth::kFloat:
        Compose<float>(a);
        break;
    }
}

// Bitmap targets: the source is grey bytes, the destination bits from a bit offset (a set bit
// black); the composed level is taken back to a bit at the middle.
void ComposeBitmap(const std::uint8_t* source, const std::uint8_t* alpha, std::int32_t alphaStep,
                   std::int32_t sourceStep, std::uint8_t* bits, std::uint8_t* mask, std::int32_t bitOffset,
                   bool writeMask, std::int32_t count, std::int32_t opacity, std::int32_t mode)
{
    if (!IsComposedMode(mode))
        return;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t w = alpha ? alpha[static_cast<std::int64_t>(i) * alphaStep] * opacity / 255 : opacity;
        if (w <= 0)
            continue;
        if (source && bits) {
            std::int32_t p = bitOffset + i;
            std::uint8_t& byte = bits[p >> 3];
            std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (p & 7));
            std::int32_t d = (byte & bit) ? 0 : 255;
            std::int32_t s = source[static_cast<std::int64_t>(i) * sourceStep];
            std::int32_t level = d + (s - d) * w / 255;
            if (level < 128)
                byte = static_cast<std::uint8_t>(byte | bit);
            else
                byte = static_cast<std::uint8_t>(byte & ~bit);
        }
        if (writeMask && mask)
            mask[i] = static_cast<std::uint8_t>(mask[i] + (255 - mask[i]) * w / 255);
    }
}

// Coverage bytes widened to the target's depth (255 becomes 65535 or 1.0).
void WidenCoverage(Depth depth, const std::uint8_t* coverage, void* out, std::int32_t n)
{
    ConvertPixelRow(kPicTypeGrey, coverage, kPicTypeGrey | DepthFlagsOf(depth), out, n, 0, -1, -1, nullptr);
}

// out[i] = a[i x step] x b[i] at the depth (8-bit and 16-bit by integer division).
void MultiplyWeights(Depth depth, const void* a, std::int32_t step, const void* b, void* out, std::int32_t n)
{
    switch (depth) {
    case Depth::k8: {
        auto* x = static_cast<const std::uint8_t*>(a);
        auto* y = static_cast<const std::uint8_t*>(b);
        auto* o = static_cast<std::uint8_t*>(out);
        for (std::int32_t i = 0; i < n; ++i)
            o[i] = static_cast<std::uint8_t>(x[static_cast<std::int64_t>(i) * step] * y[i] / 255);
        break;
    }
    case Depth::k16: {
        auto* x = static_cast<const std::uint16_t*>(a);
        auto* y = static_cast<const std::uint16_t*>(b);
        auto* o = static_cast<std::uint16_t*>(out);
        for (std::int32_t i = 0; i < n; ++i)
            o[i] = static_cast<std::uint16_t>(
                static_cast<std::uint32_t>(x[static_cast<std::int64_t>(i) * step]) * y[i] / 65535u);
        break;
    }
    case Depth::kFloat: {
        auto* x = static_cast<const float*>(a);
        auto* y = static_cast<const float*>(b);
        auto* o = static_cast<float*>(out);
        for (std::int32_t i = 0; i < n; ++i)
            o[i] = x[static_cast<std::int64_t>(i) * step] * y[i];
        break;
    }
    }
}

// The type a row is converted to for a target type (bitmaps take grey bytes).
std::int32_t RowTypeFor(std::int32_t type)
{
    return type == kPicTypeBitmap ? kPicTypeGrey : type;
}

} // namespace

// ==== the work rows ========================================================================================

void GSPicture::WriteWorkRow(PictureAccessRecord& record, const GSPixelPoint& position)
{
    const bool targetMask = m_mask && m_mask->HasStore();
    if (record.rowMaskMode == 0 || !targetMask || record.blendMode != 0) {
        WriteWorkRowPass(record, position, 0);
        return;
    }
    // Copy mode onto a picture with a mask: the colour in normal mode, then the mask replaced.
    const std::int32_t n = ChannelCountOfType(RowTypeFor(record.rowType));
    const std::int32_t mask = record.channelMask;
    const std::int32_t colourBits = (1 << n) - 1;
    if (mask & colourBits) {
        record.channelMask = mask & colourBits;
        record.blendMode = 1;
        WriteWorkRowPass(record, position, record.colourPassWithoutRowMask);
        record.channelMask = mask;
        record.blendMode = 0;
    }
    if (mask & (1 << n)) {
        record.channelMask = 1 << n;
        WriteWorkRowPass(record, position, 0);
        record.channelMask = mask;
    }
}

void GSPicture::WriteWorkRowPass(PictureAccessRecord& record, const GSPixelPoint& position,
                                 std::int16_t withoutRowMask)
{
    if (!m_color || !m_color->HasStore() || record.width <= 0 || !record.row)
        return;
    const std::int32_t width = record.width;
    const std::int32_t targetType = m_color->GetType();
    const std::int32_t t = RowTypeFor(targetType);
    const std::int32_t nT = ChannelCountOfType(t);
    const bool targetMask = m_mask && m_mask->HasStore();
    const Depth depth = DepthOfTarget(t);
    const std::int32_t sampleBytes = SampleBytes(depth);

    // 1, 2: the row's mask samples and the selected channels.
    const bool rowHasMask = record.rowMaskMode == 1 || (record.rowMaskMode == 2 && targetMask);
    std::uint32_t sel =
        static_cast<std::uint32_t>(record.channelMask) & ((1u << (nT + (targetMask ? 1 : 0))) - 1u);
    const std::uint32_t allColour = (1u << nT) - 1u;
    const std::uint32_t maskBit = targetMask ? (1u << nT) : 0u;

    // 3: conversion into the target's type.
    std::uint8_t* row = static_cast<std::uint8_t*>(record.row);
    const std::int32_t r = RowTypeFor(record.rowType);
    if (r != t) {
        const std::int32_t model = ColorModelOfType(r);
        const std::int64_t convertedBytes = static_cast<std::int64_t>(width) *
                                            (nT + (targetMask ? 1 : 0) + (rowHasMask ? 1 : 0)) * sampleBytes;
        const std::int32_t low = record.channelMask & 7;
        if ((model == kPicTypeHIS || model == kPicTypeHSV || model == kPicTypeLab) && low != 0 && low != 7) {
            // A partial selection in a hue or Lab model: the unselected channels are filled in the
            // row's own model from the picture the row was computed from.
            const std::int32_t steps = 3 + (rowHasMask ? 1 : 0);
            const std::int64_t ownBytes = static_cast<std::int64_t>(width) * steps * BytesPerChannelOfType(r);
            if (!record.conversionBuffer.Grow(std::max(ownBytes, convertedBytes)))
                return;
            const GSPicture* from = record.source ? record.source : this;
            const GSPixelPoint at = record.source ? record.sourcePosition : position;
            from->ReadRowConverted(at, width, record.conversionBuffer.data, r, rowHasMask ? 1 : 0, nullptr);
            if (record.source && record.source != this && targetMask && record.source->m_mask &&
                record.source->m_mask->HasStore() && !rowHasMask &&
                record.source->m_mask->GetType() == m_mask->GetType()) {
                const std::uint8_t* sourceMask =
                    record.source->m_mask->GetPixelAddress(record.sourcePosition);
                std::uint8_t* targetMaskRow = m_mask->GetWritablePixelAddress(position);
                if (sourceMask && targetMaskRow)
                    std::memmove(targetMaskRow, sourceMask,
                                 static_cast<std::size_t>(PackedRowBytesOfType(m_mask->GetType(), width)));
            }
            RestoreUnselectedChannels(BitDepthFlagsOfType(r), static_cast<std::uint32_t>(record.channelMask),
                                      steps, record.conversionBuffer.data, steps, row, steps, width);
            sel = allColour | ((record.channelMask & 8) ? maskBit : 0u);
        } else if (ColorModelOfType(PlainRGBType(t)) == model || ChannelCountOfType(r) == nT) {
            // The selection carries over.
        } else {
            sel = allColour | ((record.channelMask & (1 << ChannelCountOfType(r))) ? maskBit : 0u);
        }
        if (!record.conversionBuffer.Grow(convertedBytes))
            return;
        // A deep row of the target's own model into an 8-bit target may be reduced with the ordered
        // dither, its phase taken from the source position; other rows are converted plainly.
        bool dithered = false;
        if (record.dither && model == t && (nT == 1 || nT == 3 || nT == 4)) {
            GSDitherState state;
            InitDitherState(state);
            state.SetTargetType(t);
            state.SetMatrix(ScreenDitherMatrix);
            if (state.BeginSource(r)) {
                state.SetPosition(record.sourcePosition);
                state.DitherRow(nT, rowHasMask, row, record.conversionBuffer.data, width);
                state.EndRows();
                dithered = true;
            }
        }
        if (!dithered)
            ConvertPixelRow(r, row, t, record.conversionBuffer.data, width, rowHasMask ? 1 : 0, -1, -1,
                            nullptr);
        row = record.conversionBuffer.data;
    }

    // 4: source layout.
    const std::int32_t s = nT + (rowHasMask ? 1 : 0);
    const void* alpha = nullptr;
    std::int32_t alphaStep = s;
    if (rowHasMask && withoutRowMask == 0)
        alpha = row + static_cast<std::int64_t>(nT) * sampleBytes;

    // 5: mask writing.
    const std::uint32_t b = 1u << ChannelCountOfType(PlainRGBType(t));
    bool writeMask = false;
    if (sel & b) {
        sel &= ~b;
        writeMask = targetMask;
    }

    // 6: coverage.
    const void* coverage = record.coverage;
    if (coverage) {
        if (depth != Depth::k8) {
            if (!record.coverageBuffer.Grow(static_cast<std::int64_t>(width) * sampleBytes))
                return;
            WidenCoverage(depth, record.coverage, record.coverageBuffer.data, width);
            coverage = record.coverageBuffer.data;
        }
        if (rowHasMask && withoutRowMask == 0) {
            if (record.blendMode != 0 || !writeMask) {
                if (!record.alphaBuffer.Grow(static_cast<std::int64_t>(width) * sampleBytes))
                    return;
                MultiplyWeights(depth, alpha, s, coverage, record.alphaBuffer.data, width);
                alpha = record.alphaBuffer.data;
                alphaStep = 1;
            }
        } else {
            alpha = coverage;
            alphaStep = 1;
        }
    }

    // 7: the mask of a copy-mode write: the row's mask samples weighted by the coverage.
    if (writeMask && record.blendMode == 0) {
        std::uint8_t* maskRow = m_mask->GetWritablePixelAddress(position);
        if (maskRow) {
            static const std::uint8_t full8 = 255;
            static const std::uint16_t full16 = 65535;
            static const float fullFloat = 1.0f;
            const void* full = depth == Depth::k8    ? static_cast<const void*>(&full8)
                               : depth == Depth::k16 ? static_cast<const void*>(&full16)
                                                     : static_cast<const void*>(&fullFloat);
            ComposeArgs args;
            args.channels = 1;
            args.source = alpha ? alpha : full;
            args.sourceStep = alpha ? alphaStep : 0;
            args.alpha = coverage;
            args.alphaStep = 1;
            args.destination = maskRow;
            args.destinationStep = 1;
            args.count = width;
            args.opacity = record.opacity;
            args.mode = 0;
            ComposeAtDepth(depth, args);
        }
        writeMask = false;
        alpha = coverage;
        alphaStep = 1;
    }

    // 8: bitmap targets.
    if (targetType == kPicTypeBitmap) {
        const std::uint8_t* source = row;
        if (sel == 0) {
            source = nullptr;
            if (!writeMask)
                return;
        }
        std::uint8_t* bits = m_color->GetWritablePixelAddress(position);
        if (!bits)
            return;
        std::uint8_t* maskRow = targetMask ? m_mask->GetWritablePixelAddress(position) : nullptr;
        ComposeBitmap(source, static_cast<const std::uint8_t*>(alpha), alphaStep, s, bits, maskRow,
                      position.x % 8, writeMask, width,
                      static_cast<std::int32_t>(std::floor(record.opacity * 255.0f + 0.49f)),
                      record.blendMode);
        return;
    }

    ComposeArgs args;
    args.alpha = alpha;
    args.alphaStep = alphaStep;
    args.sourceStep = s;
    args.destinationStep = nT;
    args.count = width;
    args.opacity = record.opacity;
    args.mode = record.blendMode;
    args.writeMask = writeMask;

    // 9: nothing of the colour selected: only the mask is composed, when it is written.
    if (sel == 0) {
        if (!writeMask)
            return;
        args.channels = 0;
        args.source = row;
        args.destination = nullptr;
        args.destinationMask = m_mask->GetWritablePixelAddress(position);
        if (args.destinationMask)
            ComposeAtDepth(depth, args);
        return;
    }

    // 10: the selected colour channels.
    std::uint8_t* destination = m_color->GetWritablePixelAddress(position);
    if (!destination)
        return;
    if ((sel & (b - 1u)) != (b - 1u)) {
        std::uint32_t bits = sel;
        if (IsDirectColorScreenType(targetType)) {
            // Blue is stored first: the selection bits of red and blue change places.
            bits = (bits & ~5u) | ((bits & 1u) << 2) | ((bits & 4u) >> 2);
        }
        RestoreUnselectedChannels(DepthFlagsOf(depth), bits, nT, destination, nT, row, s, width);
    }
    args.channels = nT;
    args.source = row;
    args.destination = destination;
    args.destinationMask = targetMask ? m_mask->GetWritablePixelAddress(position) : nullptr;
    ComposeAtDepth(depth, args);
}

// ==== plain rows ===========================================================================================

void GSPicture::ComposeRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                           const std::uint8_t* coverage, std::int32_t opacity, std::int16_t rowMaskMode,
                           std::int32_t blendMode)
{
    if (!m_color || !m_color->HasStore() || count <= 0 || !row)
        return;
    if (blendMode < 0)
        blendMode = 1;
    const bool targetMask = m_mask && m_mask->HasStore();
    if (rowMaskMode == 2 && !targetMask)
        rowMaskMode = 0;
    const std::int32_t type = m_color->GetType();
    const std::int32_t k = ChannelCountOfType(RowTypeFor(type));
    const std::int32_t s = k + (rowMaskMode ? 1 : 0);
    const float f = static_cast<float>(opacity) / 255.0f;
    std::uint8_t* destination = m_color->GetWritablePixelAddress(position);
    if (!destination)
        return;
    std::uint8_t* destinationMask =
        targetMask && rowMaskMode != 0 ? m_mask->GetWritablePixelAddress(position) : nullptr;

    if (type == kPicTypeBitmap || type < 0 || DepthOfTarget(type) == Depth::k8) {
        const auto* samples = static_cast<const std::uint8_t*>(row);
        const std::uint8_t* rowMask = rowMaskMode ? samples + k : nullptr;
        auto compose8 = [&](std::int32_t done, std::int32_t n, const std::uint8_t* alpha,
                            std::int32_t alphaStep) {
            if (type == kPicTypeBitmap) {
                // The destination address is the byte of the row's first pixel: later chunks start
                // (P.x + done) mod 8 bits into the byte that holds their first pixel.
                std::int32_t bit = position.x % 8 + done;
                ComposeBitmap(samples + static_cast<std::int64_t>(done) * s, alpha, alphaStep, s,
                              destination + bit / 8, destinationMask ? destinationMask + done : nullptr,
                              bit % 8, destinationMask != nullptr, n, opacity, blendMode);
                return;
            }
            ComposeArgs args;
            args.channels = k;
            args.source = samples + static_cast<std::int64_t>(done) * s;
            args.sourceStep = s;
            args.alpha = alpha;
            args.alphaStep = alphaStep;
            args.destination = destination + static_cast<std::int64_t>(done) * k;
            args.destinationStep = k;
            args.destinationMask = destinationMask ? destinationMask + done : nullptr;
            args.writeMask = true;
            args.count = n;
            args.opacity = f;
            args.mode = blendMode;
            ComposeAtDepth(Depth::k8, args);
        };
        if (rowMask && coverage) {
            std::uint8_t alpha[1024];
            for (std::int32_t done = 0; done < count; done += 1024) {
                std::int32_t n = std::min(1024, count - done);
                MultiplyWeights(Depth::k8, rowMask + static_cast<std::int64_t>(done) * s, s, coverage + done,
                                alpha, n);
                compose8(done, n, alpha, 1);
            }
        } else if (rowMask) {
            compose8(0, count, rowMask, s);
        } else {
            compose8(0, count, coverage, 1);
        }
        return;
    }

    const Depth depth = DepthOfTarget(type);
    const std::int32_t bytes = SampleBytes(depth);
    const auto* samples = static_cast<const std::uint8_t*>(row);
    const std::uint8_t* rowMask = rowMaskMode ? samples + static_cast<std::int64_t>(k) * bytes : nullptr;
    ComposeArgs args;
    args.channels = k;
    args.sourceStep = s;
    args.destinationStep = k;
    args.writeMask = true;
    args.opacity = f;
    args.mode = blendMode;
    if (!coverage) {
        args.source = samples;
        args.alpha = rowMask;
        args.alphaStep = s;
        args.destination = destination;
        args.destinationMask = destinationMask;
        args.count = count;
        ComposeAtDepth(depth, args);
        return;
    }
    const std::int32_t chunk = depth == Depth::kFloat ? 256 : 512;
    alignas(16) std::uint8_t weights[512 * 4];
    alignas(16) std::uint8_t widened[512 * 4];
    for (std::int32_t done = 0; done < count; done += chunk) {
        std::int32_t n = std::min(chunk, count - done);
        WidenCoverage(depth, coverage + done, widened, n);
        const void* alpha = widened;
        if (rowMask) {
            MultiplyWeights(depth, rowMask + static_cast<std::int64_t>(done) * s * bytes, s, widened, weights,
                            n);
            alpha = weights;
        }
        args.source = samples + static_cast<std::int64_t>(done) * s * bytes;
        args.alpha = alpha;
        args.alphaStep = 1;
        args.destination = destination + static_cast<std::int64_t>(done) * k * bytes;
        args.destinationMask =
            destinationMask ? destinationMask + static_cast<std::int64_t>(done) * bytes : nullptr;
        args.count = n;
        ComposeAtDepth(depth, args);
    }
}

void GSPicture::WriteRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                         const std::uint8_t* coverage, std::int32_t opacity, std::int32_t rowType,
                         std::int16_t rowMaskMode, std::int32_t blendMode)
{
    if (!m_color || !m_color->HasStore() || count <= 0 || !row)
        return;
    if (blendMode < 0)
        blendMode = 1;
    const bool targetMask = m_mask && m_mask->HasStore();
    const bool rowHasMask = rowMaskMode == 1 || (rowMaskMode == 2 && targetMask);
    if (blendMode == 0 && rowHasMask) {
        PictureAccessRecord record;
        // The row is only read: with every channel selected no unselected channel is restored.
        record.Init(rowType, rowMaskMode, const_cast<void*>(row), coverage, count, 0, 255, 255);
        record.opacity = static_cast<float>(opacity) / 255.0f;
        if (rowMaskMode != 0 && targetMask)
            WriteWorkRow(record, position);
        else
            WriteWorkRowPass(record, position, 0);
        return;
    }
    const std::int32_t targetType = m_color->GetType();
    if (RowTypeFor(rowType) == RowTypeFor(targetType)) {
        ComposeRow(position, count, row, coverage, opacity, rowMaskMode, blendMode);
        return;
    }
    if (rowMaskMode == 2 && !targetMask)
        rowMaskMode = 0;
    // A row of the bitmap type holds grey bytes, as everywhere in row writing.
    rowType = RowTypeFor(rowType);
    const std::int32_t t = RowTypeFor(targetType);
    const std::int32_t extra = rowMaskMode ? 1 : 0;
    const std::int64_t sourcePixel =
        static_cast<std::int64_t>(ChannelCountOfType(rowType) + extra) * BytesPerChannelOfType(rowType);
    const std::int64_t targetPixel =
        static_cast<std::int64_t>(ChannelCountOfType(t) + extra) * BytesPerChannelOfType(t);
    const std::int32_t chunk =
        std::max<std::int32_t>(16, static_cast<std::int32_t>(4096 / targetPixel) / 16 * 16);
    alignas(16) std::uint8_t buffer[4096 + 64];
    const auto* samples = static_cast<const std::uint8_t*>(row);
    for (std::int32_t done = 0; done < count; done += chunk) {
        std::int32_t n = std::min(chunk, count - done);
        ConvertPixelRow(rowType, samples + done * sourcePixel, t, buffer, n, static_cast<std::int16_t>(extra),
                        -1, -1, nullptr);
        ComposeRow({position.x + done, position.y}, n, buffer, coverage ? coverage + done : nullptr, opacity,
                   rowMaskMode, blendMode);
    }
}
