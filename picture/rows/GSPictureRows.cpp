// Writing rows into pictures: rows converted to the target's type, restricted to selected
// channels, weighted by a coverage row and by the row's own mask samples, and composed with the
// target's pixels at an opacity in any blend mode, through the raster operations of the target's
// depth (the grey-to-bits operation for bitmaps). The target's mask is the destination alpha of
// the composition, read and, where the pass writes the mask, written by it; unselected channels are
// left by the raster operation's channel selection.

#include "picture/rows/PictureAccessRecord.h"

#include "colour/conversion/PixelRowConversion.h"
#include "picture/blend/GSPixelComposition.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/core/GSPicture.h"
#include "picture/dither/GSDitherState.h"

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

// The depth the kernels compose a format's samples at; false for 64-bit float samples, which no
// kernel composes (such rows are not written).
bool ComposedDepth(const PixelFormat& format, Depth& depth)
{
    switch (format.depth) {
    case SampleDepth::k8:
        depth = Depth::k8;
        return true;
    case SampleDepth::k16:
        depth = Depth::k16;
        return true;
    case SampleDepth::kFloat:
        depth = Depth::kFloat;
        return true;
    case SampleDepth::kDouble:
        break;
    }
    return false;
}

std::int32_t DepthFlagsOf(Depth depth)
{
    return depth == Depth::kFloat ? kPicDepthFloat : depth == Depth::k16 ? kPicDepth16 : 0;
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

// Gives n converted pixels of the 64-bit screen layout their fourth sample, in place from the last
// pixel to the first, from the red, green, blue 16-bit samples of RGB (laid out blue first). The
// fourth sample is full; an alpha sample stays behind the pixel.
void PadScreen64Pixels(void* row, std::int32_t n, bool alpha)
{
    const std::int64_t a = alpha ? 1 : 0;
    auto* p = static_cast<std::uint8_t*>(row);
    for (std::int64_t i = n - 1; i >= 0; --i) {
        std::uint16_t rgba[4] = {0, 0, 0, 0};
        std::memcpy(rgba, p + i * (3 + a) * 2, static_cast<std::size_t>((3 + a) * 2));
        const std::uint16_t pixel[5] = {rgba[2], rgba[1], rgba[0], 65535, rgba[3]};
        std::memcpy(p + i * (4 + a) * 2, pixel, static_cast<std::size_t>((4 + a) * 2));
    }
}

// Converts n pixels of a row into the layout the target's kernels compose: the target's own type
// (the row converter makes the 32-bit screen layout itself). The 64-bit one is made from 16-bit
// RGB and given its fourth sample. False when no conversion covers the pair: the buffer then holds
// no pixels and the row is not written.
bool ConvertRowForTarget(std::int32_t rowType, const void* row, std::int32_t targetRowType, void* out,
                         std::int32_t n, bool alpha)
{
    const std::int16_t a = alpha ? 1 : 0;
    if (targetRowType == kPicTypeScreen64) {
        if (!TryConvertPixelRow(rowType, row, kPicTypeRGB | kPicDepth16, out, n, a, -1, -1, nullptr))
            return false;
        PadScreen64Pixels(out, n, alpha);
        return true;
    }
    return TryConvertPixelRow(rowType, row, targetRowType, out, n, a, -1, -1, nullptr);
}

// What a pass needs to know of its target: its pictures, its type and the layout rows are composed
// in (bitmaps take grey bytes; screen pixels their stored samples, 16-bit for -64).
struct RowTarget
{
    PIC* colour = nullptr;
    PIC* mask = nullptr; // null without a mask that has pixels
    std::int32_t type = 0;
    std::int32_t rowType = 0;
    std::int32_t channels = 0;
    Depth depth = Depth::k8;
    std::int32_t sampleBytes = 1;
    // The mask's own samples (a byte mask under the 16-bit samples of -64, for one).
    Depth maskDepth = Depth::k8;
    std::int32_t maskBytes = 1;
};

// False when the picture has no colour pixels, or samples no kernel composes (in the colour or the
// mask; a bitmap's mask must hold bytes).
bool TargetOf(const GSPicture& picture, RowTarget& target)
{
    target.colour = picture.GetColor();
    if (!target.colour || !target.colour->HasStore())
        return false;
    PIC* mask = picture.GetMask();
    target.mask = mask && mask->HasStore() ? mask : nullptr;
    target.type = target.colour->GetType();
    target.rowType = RowTypeFor(target.type);
    const PixelFormat format = FormatOfType(target.rowType);
    target.channels = format.channels;
    target.sampleBytes = format.sampleBytes;
    if (!ComposedDepth(format, target.depth))
        return false;
    if (!target.mask)
        return true;
    const PixelFormat maskFormat = FormatOfType(target.mask->GetType());
    target.maskBytes = maskFormat.sampleBytes;
    if (maskFormat.bitmap || !ComposedDepth(maskFormat, target.maskDepth))
        return false;
    return target.type != kPicTypeBitmap || target.maskDepth == Depth::k8;
}

// ---- composition ---------------------------------------------------------------------------------------

// One composition into a target at a position: source pixels sourceStep samples apart, weighted by
// alpha (alphaStep apart; null: full), onto the target's colour (channels samples of each pixel; 0:
// only the mask) with the target's mask as the destination alpha (null: opaque), written back when
// writeMask is set. Samples of the target's depth; bitmaps take grey bytes.
struct Composition
{
    std::int32_t channels = 0;
    const void* source = nullptr;
    std::int32_t sourceStep = 0;
    const void* alpha = nullptr;
    std::int32_t alphaStep = 1;
    std::uint8_t* destination = nullptr;
    std::uint8_t* mask = nullptr;
    bool writeMask = false;
    std::int32_t count = 0;
    float opacity = 1.0f;
    std::uint32_t mode = 1;
    // Bitmap targets: the bit of the first pixel in the destination's first byte.
    std::int32_t bitOffset = 0;
};

// Calls f with a value of the sample type of the depth.
template <class F> void WithSampleType(Depth depth, F f)
{
    switch (depth) {
    case Depth::k8:
        f(std::uint8_t{});
        break;
    case Depth::k16:
        f(std::uint16_t{});
        break;
    case Depth::kFloat:
        f(float{});
        break;
    }
}

// Mask samples between the mask's own depth and the colour's (the byte mask under the 16-bit
// samples of the 64-bit screen layout): widened on the way in, narrowed on the way out.
void ConvertMaskSamples(Depth from, const void* source, Depth to, void* destination, std::int32_t n)
{
    ConvertPixelRow(kPicTypeGrey | DepthFlagsOf(from), source, kPicTypeGrey | DepthFlagsOf(to), destination,
                    n, 0, -1, -1, nullptr);
}

// Calls compose(mask as samples of the colour's depth, offset, count) over the composition: the
// mask itself when it has that depth, else chunks of it converted into a local row (and back when
// it is written).
template <class T, class Compose>
void WithMaskAtColourDepth(const RowTarget& t, std::uint8_t* mask, bool written, std::int32_t count,
                           Compose compose)
{
    if (!mask || t.maskDepth == t.depth) {
        compose(reinterpret_cast<T*>(mask), 0, count);
        return;
    }
    constexpr std::int32_t kChunk = 1024;
    T local[kChunk];
    for (std::int32_t done = 0; done < count; done += kChunk) {
        const std::int32_t n = std::min(kChunk, count - done);
        std::uint8_t* part = mask + static_cast<std::int64_t>(done) * t.maskBytes;
        ConvertMaskSamples(t.maskDepth, part, t.depth, local, n);
        compose(local, done, n);
        if (written)
            ConvertMaskSamples(t.depth, local, t.maskDepth, part, n);
    }
}

void ComposeInto(const RowTarget& t, const Composition& c)
{
    if (t.type == kPicTypeBitmap) {
        GSRasterOperationGreyToBits(
            static_cast<const std::uint8_t*>(c.source), static_cast<const std::uint8_t*>(c.alpha),
            c.sourceStep, c.alphaStep, c.destination, c.mask, c.bitOffset, c.writeMask, c.count,
            static_cast<std::int32_t>(std::floor(c.opacity * 255.0f + 0.49f)), c.mode);
        return;
    }
    WithSampleType(t.depth, [&](auto sample) {
        using T = decltype(sample);
        const auto* source = static_cast<const T*>(c.source);
        const auto* alpha = static_cast<const T*>(c.alpha);
        auto* destination = reinterpret_cast<T*>(c.destination);
        WithMaskAtColourDepth<T>(
            t, c.mask, c.writeMask, c.count, [&](T* mask, std::int32_t done, std::int32_t n) {
                ComposePixelsOfType(
                    t.type, c.channels,
                    source ? source + static_cast<std::int64_t>(done) * c.sourceStep : nullptr,
                    alpha ? alpha + static_cast<std::int64_t>(done) * c.alphaStep : nullptr, c.sourceStep,
                    c.alphaStep,
                    destination ? destination + static_cast<std::int64_t>(done) * t.channels : nullptr, mask,
                    t.channels, 1, c.writeMask, n, c.opacity, c.mode);
            });
    });
}

// The channel selection and blend mode of one pass, and whether the row's mask samples weigh the
// colour. WriteWorkRow gives each of its passes its own, so the record is never changed.
struct RowPass
{
    std::int32_t channelMask = 255;
    std::int32_t blendMode = 0;
    bool withoutRowMask = false;
};

// Step 3a: a partial selection of a row in a hue or Lab model. The unselected of the row's first
// three channels (and its mask sample) are read, in the row's own model, from the picture the row
// was computed from, or from the target itself; when that is another picture with a mask and the
// row has no mask samples, its mask row is copied into the target's mask. False when the buffer
// cannot be had.
bool FillUnselectedInOwnModel(PictureAccessRecord& record, const GSPicture& target, const RowTarget& t,
                              const GSPixelPoint& position, std::int32_t rowType, std::int32_t channelMask,
                              bool rowHasMask, std::int64_t convertedBytes)
{
    const std::int32_t width = record.width;
    const std::int32_t steps = 3 + (rowHasMask ? 1 : 0);
    const std::int64_t ownBytes = static_cast<std::int64_t>(width) * steps * BytesPerChannelOfType(rowType);
    if (!record.conversionBuffer.Grow(std::max(ownBytes, convertedBytes)))
        return false;
    const GSPicture* from = record.source ? record.source : &target;
    const GSPixelPoint at = record.source ? record.sourcePosition : position;
    from->ReadRowConverted(at, width, record.conversionBuffer.data, rowType, rowHasMask ? 1 : 0, nullptr);
    const PIC* sourceMask = record.source ? record.source->GetMask() : nullptr;
    if (record.source && record.source != &target && t.mask && sourceMask && sourceMask->HasStore() &&
        !rowHasMask && sourceMask->GetType() == t.mask->GetType()) {
        const std::uint8_t* from8 = sourceMask->GetPixelAddress(record.sourcePosition);
        std::uint8_t* into = t.mask->GetWritablePixelAddress(position);
        if (from8 && into)
            std::memmove(into, from8,
                         static_cast<std::size_t>(PackedRowBytesOfType(t.mask->GetType(), width)));
    }
    RestoreUnselectedChannels(BitDepthFlagsOfType(rowType), static_cast<std::uint32_t>(channelMask), steps,
                              record.conversionBuffer.data, steps, record.row, steps, width);
    return true;
}

// Step 3: the record's row in the target's layout, converted into the record's conversion buffer
// when its type is another (dithered when asked for and possible). The selection changes where the
// row's channels do not map onto the target's. Null when nothing is to be written: no buffer, or
// no conversion covers the pair.
std::uint8_t* RowInTargetLayout(PictureAccessRecord& record, const GSPicture& target, const RowTarget& t,
                                const GSPixelPoint& position, std::int32_t channelMask, bool rowHasMask,
                                std::uint32_t& sel)
{
    auto* row = static_cast<std::uint8_t*>(record.row);
    const std::int32_t r = RowTypeFor(record.rowType);
    if (r == t.rowType)
        return row;
    const std::int32_t width = record.width;
    const std::int32_t model = ColorModelOfType(r);
    const std::uint32_t allColour = (1u << t.channels) - 1u;
    const std::uint32_t maskBit = t.mask ? (1u << t.channels) : 0u;
    const std::int64_t convertedBytes = static_cast<std::int64_t>(width) *
                                        (t.channels + (t.mask ? 1 : 0) + (rowHasMask ? 1 : 0)) *
                                        t.sampleBytes;
    const std::int32_t low = channelMask & 7;
    if ((model == kPicTypeHIS || model == kPicTypeHSV || model == kPicTypeLab) && low != 0 && low != 7) {
        if (!FillUnselectedInOwnModel(record, target, t, position, r, channelMask, rowHasMask,
                                      convertedBytes))
            return nullptr;
        sel = allColour | ((channelMask & 8) ? maskBit : 0u);
    } else if (ColorModelOfType(PlainRGBType(t.rowType)) == model || ChannelCountOfType(r) == t.channels) {
        // The selection carries over.
    } else {
        sel = allColour | ((channelMask & (1 << ChannelCountOfType(r))) ? maskBit : 0u);
    }
    if (!record.conversionBuffer.Grow(convertedBytes))
        return nullptr;
    std::uint8_t* converted = record.conversionBuffer.data;
    // A deep row of the target's own model into an 8-bit target may be reduced with the ordered
    // dither, its phase taken from the source position; other rows are converted plainly.
    if (record.dither && model == t.rowType && (t.channels == 1 || t.channels == 3 || t.channels == 4)) {
        GSDitherState state;
        InitDitherState(state);
        state.SetTargetType(t.rowType);
        state.SetMatrix(ScreenDitherMatrix);
        if (state.BeginSource(r)) {
            state.SetPosition(record.sourcePosition);
            state.DitherRow(t.channels, rowHasMask, record.row, converted, width);
            state.EndRows();
            return converted;
        }
    }
    if (!ConvertRowForTarget(r, row, t.rowType, converted, width, rowHasMask))
        return nullptr;
    return converted;
}

// Where the weights of the source pixels come from: none (full), the row's mask samples, the
// coverage, or their products.
struct SourceWeights
{
    const void* alpha = nullptr;
    std::int32_t step = 1;
    // The coverage at the target's depth (may be null).
    const void* coverage = nullptr;
};

// Step 6: the coverage at the target's depth, and the weights of the colour: the row's mask samples
// (unless the pass leaves them out), times the coverage, except that a copy-mode pass that writes
// the mask keeps them apart for step 7. False when a buffer cannot be had (nothing is written then,
// rather than pixels outside the coverage).
bool WeighSource(PictureAccessRecord& record, const RowTarget& t, const std::uint8_t* row, bool rowHasMask,
                 const RowPass& pass, bool writeMask, SourceWeights& weights)
{
    const std::int32_t width = record.width;
    const std::int32_t s = t.channels + (rowHasMask ? 1 : 0);
    const bool rowWeighs = rowHasMask && !pass.withoutRowMask;
    if (rowWeighs) {
        weights.alpha = row + static_cast<std::int64_t>(t.channels) * t.sampleBytes;
        weights.step = s;
    }
    if (!record.coverage)
        return true;
    weights.coverage = record.coverage;
    if (t.depth != Depth::k8) {
        if (!record.coverageBuffer.Grow(static_cast<std::int64_t>(width) * t.sampleBytes))
            return false;
        WidenCoverage(t.depth, record.coverage, record.coverageBuffer.data, width);
        weights.coverage = record.coverageBuffer.data;
    }
    if (!rowWeighs) {
        weights.alpha = weights.coverage;
        weights.step = 1;
    } else if (pass.blendMode != 0 || !writeMask) {
        if (!record.alphaBuffer.Grow(static_cast<std::int64_t>(width) * t.sampleBytes))
            return false;
        MultiplyWeights(t.depth, weights.alpha, s, weights.coverage, record.alphaBuffer.data, width);
        weights.alpha = record.alphaBuffer.data;
        weights.step = 1;
    }
    return true;
}

// Step 7: the mask of a copy-mode pass: the row's mask samples (full without them) weighted by the
// coverage and the opacity replace the target's mask, by the copy of the target's depth with the
// mask as the destination.
void WriteMaskInCopyMode(const RowTarget& t, const GSPixelPoint& position, std::int32_t width, float opacity,
                         const SourceWeights& weights)
{
    std::uint8_t* maskRow = t.mask->GetWritablePixelAddress(position);
    if (!maskRow)
        return;
    static const std::uint8_t full8 = 255;
    static const std::uint16_t full16 = 65535;
    static const float fullFloat = 1.0f;
    const void* full = t.depth == Depth::k8    ? static_cast<const void*>(&full8)
                       : t.depth == Depth::k16 ? static_cast<const void*>(&full16)
                                               : static_cast<const void*>(&fullFloat);
    const std::int32_t greyType = kPicTypeGrey | DepthFlagsOf(t.depth);
    WithSampleType(t.depth, [&](auto sample) {
        using T = decltype(sample);
        WithMaskAtColourDepth<T>(t, maskRow, true, width, [&](T* mask, std::int32_t done, std::int32_t n) {
            const T* source = static_cast<const T*>(weights.alpha ? weights.alpha : full);
            const std::int32_t step = weights.alpha ? weights.step : 0;
            const auto* coverage = static_cast<const T*>(weights.coverage);
            ComposePixelsOfType(greyType, 1, source + static_cast<std::int64_t>(done) * step,
                                coverage ? coverage + done : nullptr, step, 1, mask, nullptr, 1, 1, false, n,
                                opacity, 0);
        });
    });
}

// Steps 8 to 10: the selected colour channels (and the mask, when it is still to be written) are
// composed into the target in the pass's blend mode. Unselected channels keep the target's samples:
// a partial selection goes to the raster operation as its channel selection (in red, green, blue
// order; the blue-first screen layouts are read by their flag).
void ComposeSelection(const RowTarget& t, const GSPixelPoint& position, std::int32_t width, float opacity,
                      std::int32_t blendMode, std::uint8_t* row, std::int32_t s, std::uint32_t sel,
                      std::uint32_t colourBits, bool writeMask, const SourceWeights& weights)
{
    Composition c;
    c.source = row;
    c.sourceStep = s;
    c.alpha = weights.alpha;
    c.alphaStep = weights.step;
    c.mask = t.mask ? t.mask->GetWritablePixelAddress(position) : nullptr;
    c.writeMask = writeMask;
    c.count = width;
    c.opacity = opacity;
    c.mode = static_cast<std::uint32_t>(blendMode);
    c.bitOffset = position.x % 8;
    if (sel == 0) {
        // Nothing of the colour selected: only the mask is composed, when it is written.
        if (!writeMask || !c.mask)
            return;
        if (t.type == kPicTypeBitmap) {
            c.source = nullptr;
            c.destination = t.colour->GetWritablePixelAddress(position);
        }
        ComposeInto(t, c);
        return;
    }
    c.destination = t.colour->GetWritablePixelAddress(position);
    if (!c.destination)
        return;
    c.channels = t.channels;
    if ((sel & colourBits) != colourBits)
        c.mode |= (sel & colourBits) << 16;
    ComposeInto(t, c);
}

// One pass of a work row with the pass's own selection and mode.
void WriteRowPass(GSPicture& picture, PictureAccessRecord& record, const GSPixelPoint& position,
                  const RowPass& pass)
{
    RowTarget t;
    if (!TargetOf(picture, t) || record.width <= 0 || !record.row)
        return;
    // 1, 2: the row's mask samples and the selected channels.
    const bool rowHasMask = record.rowMaskMode == 1 || (record.rowMaskMode == 2 && t.mask);
    std::uint32_t sel =
        static_cast<std::uint32_t>(pass.channelMask) & ((1u << (t.channels + (t.mask ? 1 : 0))) - 1u);
    // 3: the row in the target's layout.
    std::uint8_t* row = RowInTargetLayout(record, picture, t, position, pass.channelMask, rowHasMask, sel);
    if (!row)
        return;
    // 4, 5: the source's pixel step, and whether the mask is written (the bit after the channels of
    // the target's plain RGB form: for RGB types with a fourth sample, that fourth sample).
    const std::int32_t s = t.channels + (rowHasMask ? 1 : 0);
    const std::uint32_t b = 1u << ChannelCountOfType(PlainRGBType(t.rowType));
    bool writeMask = false;
    if (sel & b) {
        sel &= ~b;
        writeMask = t.mask != nullptr;
    }
    // 6: the weights.
    SourceWeights weights;
    if (!WeighSource(record, t, row, rowHasMask, pass, writeMask, weights))
        return;
    // 7: the mask of a copy-mode pass, written apart; the colour is then weighed by the coverage.
    if (writeMask && pass.blendMode == 0) {
        WriteMaskInCopyMode(t, position, record.width, record.opacity, weights);
        writeMask = false;
        weights.alpha = weights.coverage;
        weights.step = 1;
    }
    // 8 to 10: the colour.
    ComposeSelection(t, position, record.width, record.opacity, pass.blendMode, row, s, sel, b - 1u,
                     writeMask, weights);
}

} // namespace

// ==== the work rows ========================================================================================

void GSPicture::WriteWorkRow(PictureAccessRecord& record, const GSPixelPoint& position)
{
    const bool targetMask = m_mask && m_mask->HasStore();
    if (record.rowMaskMode == 0 || !targetMask || record.blendMode != 0) {
        WriteRowPass(*this, record, position, RowPass{record.channelMask, record.blendMode, false});
        return;
    }
    // Copy mode onto a picture with a mask: the colour in normal mode, then the mask replaced.
    const std::int32_t n = ChannelCountOfType(RowTypeFor(record.rowType));
    const std::int32_t mask = record.channelMask;
    const std::int32_t colourBits = (1 << n) - 1;
    if (mask & colourBits)
        WriteRowPass(*this, record, position,
                     RowPass{mask & colourBits, 1, record.colourPassWithoutRowMask != 0});
    if (mask & (1 << n))
        WriteRowPass(*this, record, position, RowPass{1 << n, 0, false});
}

void GSPicture::WriteWorkRowPass(PictureAccessRecord& record, const GSPixelPoint& position,
                                 std::int16_t withoutRowMask)
{
    WriteRowPass(*this, record, position, RowPass{record.channelMask, record.blendMode, withoutRowMask != 0});
}

// ==== plain rows ===========================================================================================

void GSPicture::ComposeRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                           const std::uint8_t* coverage, std::int32_t opacity, std::int16_t rowMaskMode,
                           std::int32_t blendMode)
{
    RowTarget t;
    if (!TargetOf(*this, t) || count <= 0 || !row)
        return;
    if (blendMode < 0)
        blendMode = 1;
    const bool targetMask = t.mask != nullptr;
    if (rowMaskMode == 2 && !targetMask)
        rowMaskMode = 0;
    const std::int32_t k = t.channels;
    const std::int32_t s = k + (rowMaskMode ? 1 : 0);
    std::uint8_t* destination = m_color->GetWritablePixelAddress(position);
    if (!destination)
        return;
    std::uint8_t* destinationMask =
        targetMask && rowMaskMode != 0 ? m_mask->GetWritablePixelAddress(position) : nullptr;
    const std::int32_t bytes = t.sampleBytes;
    const auto* samples = static_cast<const std::uint8_t*>(row);
    const std::uint8_t* rowMask = rowMaskMode ? samples + static_cast<std::int64_t>(k) * bytes : nullptr;

    // Composes the pixels done..done + n with the weights given.
    auto compose = [&](std::int32_t done, std::int32_t n, const void* alpha, std::int32_t alphaStep) {
        Composition c;
        c.channels = k;
        c.source = samples + static_cast<std::int64_t>(done) * s * bytes;
        c.sourceStep = s;
        c.alpha = alpha;
        c.alphaStep = alphaStep;
        c.mask = destinationMask ? destinationMask + static_cast<std::int64_t>(done) * t.maskBytes : nullptr;
        c.writeMask = true;
        c.count = n;
        c.opacity = static_cast<float>(opacity) / 255.0f;
        c.mode = static_cast<std::uint32_t>(blendMode);
        if (t.type == kPicTypeBitmap) {
            // The destination address is the byte of the row's first pixel: later chunks start
            // (P.x + done) mod 8 bits into the byte that holds their first pixel.
            const std::int32_t bit = position.x % 8 + done;
            c.destination = destination + bit / 8;
            c.bitOffset = bit % 8;
        } else {
            c.destination = destination + static_cast<std::int64_t>(done) * k * bytes;
        }
        ComposeInto(t, c);
    };

    if (!coverage) {
        compose(0, count, rowMask, s);
        return;
    }
    // Coverage weights at the target's depth (times the row's mask samples), in chunks on the
    // stack: 1024 pixels of bytes, 512 of 16-bit samples, 256 of floats.
    const std::int32_t chunk = t.depth == Depth::kFloat ? 256 : t.depth == Depth::k16 ? 512 : 1024;
    alignas(16) std::uint8_t weights[1024];
    alignas(16) std::uint8_t widened[1024];
    for (std::int32_t done = 0; done < count; done += chunk) {
        const std::int32_t n = std::min(chunk, count - done);
        const void* alpha = coverage + done;
        if (t.depth != Depth::k8) {
            WidenCoverage(t.depth, coverage + done, widened, n);
            alpha = widened;
        }
        if (rowMask) {
            MultiplyWeights(t.depth, rowMask + static_cast<std::int64_t>(done) * s * bytes, s, alpha, weights,
                            n);
            alpha = weights;
        }
        compose(done, n, alpha, 1);
    }
}

void GSPicture::WriteRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                         const std::uint8_t* coverage, std::int32_t opacity, std::int32_t rowType,
                         std::int16_t rowMaskMode, std::int32_t blendMode)
{
    RowTarget t;
    if (!TargetOf(*this, t) || count <= 0 || !row)
        return;
    if (blendMode < 0)
        blendMode = 1;
    const bool targetMask = t.mask != nullptr;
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
    if (RowTypeFor(rowType) == t.rowType) {
        ComposeRow(position, count, row, coverage, opacity, rowMaskMode, blendMode);
        return;
    }
    if (rowMaskMode == 2 && !targetMask)
        rowMaskMode = 0;
    // A row of the bitmap type holds grey bytes, as everywhere in row writing.
    rowType = RowTypeFor(rowType);
    const std::int32_t extra = rowMaskMode ? 1 : 0;
    const PixelFormat source = FormatOfType(rowType);
    const std::int64_t sourcePixel = static_cast<std::int64_t>(source.channels + extra) * source.sampleBytes;
    const std::int64_t targetPixel = static_cast<std::int64_t>(t.channels + extra) * t.sampleBytes;
    const std::int32_t chunk =
        std::max<std::int32_t>(16, static_cast<std::int32_t>(4096 / targetPixel) / 16 * 16);
    alignas(16) std::uint8_t buffer[4096 + 64];
    const auto* samples = static_cast<const std::uint8_t*>(row);
    for (std::int32_t done = 0; done < count; done += chunk) {
        std::int32_t n = std::min(chunk, count - done);
        // A row no conversion covers is not written: the buffer would hold no pixels.
        if (!ConvertRowForTarget(rowType, samples + done * sourcePixel, t.rowType, buffer, n, extra != 0))
            return;
        ComposeRow({position.x + done, position.y}, n, buffer, coverage ? coverage + done : nullptr, opacity,
                   rowMaskMode, blendMode);
    }
}
