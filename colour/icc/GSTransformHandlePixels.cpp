// Applying colour transforms to pixel rows, pixel runs with alpha and single colours.

#include "colour/conversion/GSMaskInterleave.h"
#include "colour/conversion/PixelRowConversion.h"
#include "colour/conversion/SampleDepthConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/value/GSColor.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSMathTables.h"
#include "geometry/curves/GSCurve.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Bytes of the staging buffers (the engine's rows are cut into chunks that fit).
constexpr std::int32_t kStageBytes = 8192;
// Pixels of one chunk of a run with alpha.
constexpr std::int32_t kAlphaChunk = 2048;

enum class Depth { k8, k16, kFloat, kOther };

Depth DepthOfType(std::int32_t type)
{
    if (type < 0)
        return Depth::k8;
    switch (BitDepthFlagsOfType(type)) {
    case 0:
        return Depth::k8;
    case kPicDepth16:
        return Depth::k16;
    case kPicDepthFloat:
        return Depth::kFloat;
    default:
        return Depth::kOther;
    }
}

std::int32_t DepthFlags(Depth depth)
{
    switch (depth) {
    case Depth::k16:
        return kPicDepth16;
    case Depth::kFloat:
        return kPicDepthFloat;
    default:
        return 0;
    }
}

std::int32_t SampleBytes(Depth depth)
{
    return depth == Depth::k8 ? 1 : depth == Depth::k16 ? 2 : 4;
}

// The colour model the engine sees for a row type: grey, RGB (also the BGR screen order -24),
// CMYK, Lab, XYZ; -1 for types the engine cannot take.
std::int32_t EngineModelOfType(std::int32_t type)
{
    if (type == kPicTypeScreen24)
        return kPicTypeRGB;
    if (type < 0)
        return -1;
    std::int32_t model = ColorModelOfType(type);
    switch (model) {
    case kPicTypeGrey:
    case kPicTypeRGB:
    case kPicTypeCMYK:
    case kPicTypeLab:
    case kPicTypeXYZ:
        return model;
    default:
        return -1;
    }
}

// Rows of these types must be brought into the engine's encodings: the screen order, 16-bit Lab
// (a and b of the engine's 16-bit Lab have their neutral point at 0x8080, ours at 0x8000), float Lab
// and float CMYK (the engine's float Lab is L 0..100 with plain a and b, its float CMYK 0..100).
bool NeedsStaging(std::int32_t type)
{
    if (type < 0)
        return true;
    std::int32_t model = ColorModelOfType(type);
    Depth depth = DepthOfType(type);
    if (model == kPicTypeLab)
        return depth != Depth::k8;
    if (model == kPicTypeCMYK)
        return depth == Depth::kFloat;
    return false;
}

std::int32_t ChannelsOfModel(std::int32_t model)
{
    return ChannelCountOfType(model);
}

template <class T> T ClampRound(float v, float max)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= max)
        return static_cast<T>(max);
    return static_cast<T>(v + 0.5f);
}

// One sample of our encoding (model, depth, channel) as the engine's float value.
inline float ToEngineFloat(std::int32_t model, Depth depth, std::int32_t channel, const std::uint8_t* p)
{
    float unit;
    switch (depth) {
    case Depth::k8:
        if (model == kPicTypeLab && channel > 0)
            return static_cast<float>(*p) - 128.0f;
        unit = ByteToUnitTable[*p];
        break;
    case Depth::k16: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        if (model == kPicTypeLab && channel > 0)
            return static_cast<float>(v) * (1.0f / 256.0f) - 128.0f;
        unit = WordToUnitTable[v];
        break;
    }
    default: {
        std::memcpy(&unit, p, 4);
        if (model == kPicTypeLab && channel > 0)
            return unit * 255.0f - 128.0f;
        break;
    }
    }
    if (model == kPicTypeCMYK || model == kPicTypeLab)
        return unit * 100.0f;
    return unit;
}

// The engine's float value as one sample of our encoding.
inline void FromEngineFloat(std::int32_t model, Depth depth, std::int32_t channel, float v, std::uint8_t* p)
{
    bool ab = model == kPicTypeLab && channel > 0;
    if (!ab && (model == kPicTypeCMYK || model == kPicTypeLab))
        v *= 0.01f;
    switch (depth) {
    case Depth::k8:
        *p = ab ? ClampRound<std::uint8_t>(v + 128.0f, 255.0f) : ClampRound<std::uint8_t>(v * 255.0f, 255.0f);
        break;
    case Depth::k16: {
        std::uint16_t w = ab ? ClampRound<std::uint16_t>((v + 128.0f) * 256.0f, 65535.0f)
                             : ClampRound<std::uint16_t>(v * 65535.0f, 65535.0f);
        std::memcpy(p, &w, 2);
        break;
    }
    default: {
        float f = ab ? v * (1.0f / 255.0f) + 128.0f / 255.0f : v;
        std::memcpy(p, &f, 4);
        break;
    }
    }
}

// n pixels of a row type into the engine's encoding at the engine depth (the engine depth is the
// row's own depth unless it is float).
void ToEngine(std::int32_t type, const std::uint8_t* source, std::uint8_t* out, std::int32_t n, Depth engine)
{
    std::int32_t model = EngineModelOfType(type);
    std::int32_t channels = ChannelsOfModel(model);
    Depth depth = DepthOfType(type);
    if (engine != Depth::kFloat) {
        std::memcpy(out, source, static_cast<std::size_t>(n) * channels * SampleBytes(depth));
        if (type == kPicTypeScreen24)
            SwapRedBlueRow(out, out, n, 0);
        return;
    }
    const std::int32_t bytes = SampleBytes(depth);
    float* o = reinterpret_cast<float*>(out);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t c = 0; c < channels; ++c) {
            // The screen order holds blue first.
            std::int32_t from = type == kPicTypeScreen24 ? 2 - c : c;
            o[static_cast<std::int64_t>(i) * channels + c] = ToEngineFloat(
                model, depth, c, source + (static_cast<std::int64_t>(i) * channels + from) * bytes);
        }
}

void FromEngine(const std::uint8_t* engineRow, std::int32_t type, std::uint8_t* destination, std::int32_t n,
                Depth engine)
{
    std::int32_t model = EngineModelOfType(type);
    std::int32_t channels = ChannelsOfModel(model);
    Depth depth = DepthOfType(type);
    if (engine != Depth::kFloat) {
        if (type == kPicTypeScreen24)
            SwapRedBlueRow(engineRow, destination, n, 0);
        else
            std::memcpy(destination, engineRow, static_cast<std::size_t>(n) * channels * SampleBytes(depth));
        return;
    }
    const std::int32_t bytes = SampleBytes(depth);
    const float* e = reinterpret_cast<const float*>(engineRow);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t c = 0; c < channels; ++c) {
            std::int32_t to = type == kPicTypeScreen24 ? 2 - c : c;
            FromEngineFloat(model, depth, c, e[static_cast<std::int64_t>(i) * channels + c],
                            destination + (static_cast<std::int64_t>(i) * channels + to) * bytes);
        }
}

bool IsLab16(std::int32_t type)
{
    return type >= 0 && ColorModelOfType(type) == kPicTypeLab && DepthOfType(type) == Depth::k16;
}

// True when the engine reads rows of the type as they are at the engine depth: rows of that depth
// in the engine's own encoding (not the BGR screen order, not 16-bit Lab). A float Lab or CMYK row
// qualifies only as a destination (written, then fixed in place by FixEngineOutput).
bool EngineTakesAsIs(std::int32_t type, Depth engine, bool destination = false)
{
    if (type < 0 || DepthOfType(type) != engine || IsLab16(type))
        return false;
    if (engine != Depth::kFloat || destination)
        return true;
    std::int32_t model = ColorModelOfType(type);
    return model != kPicTypeLab && model != kPicTypeCMYK;
}

// The engine's float Lab (L 0..100, plain a and b) and float CMYK (0..100) brought into the picture
// encodings in place; other rows are left as they are.
void FixEngineOutput(std::int32_t type, std::uint8_t* row, std::int32_t n, Depth engine)
{
    if (engine != Depth::kFloat)
        return;
    auto* f = reinterpret_cast<float*>(row);
    switch (ColorModelOfType(type)) {
    case kPicTypeCMYK:
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(n) * 4; ++i)
            f[i] *= 0.01f;
        break;
    case kPicTypeLab:
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(n) * 3; i += 3) {
            f[i] *= 0.01f;
            f[i + 1] = f[i + 1] * (1.0f / 255.0f) + 128.0f / 255.0f;
            f[i + 2] = f[i + 2] * (1.0f / 255.0f) + 128.0f / 255.0f;
        }
        break;
    default:
        break;
    }
}

// The depth of the engine transform that converts rows of two types: their common depth, or float
// when they differ or a side is 16-bit Lab.
Depth EngineDepth(std::int32_t sourceType, std::int32_t destinationType)
{
    Depth sourceDepth = DepthOfType(sourceType);
    if (sourceDepth == DepthOfType(destinationType) && !IsLab16(sourceType) && !IsLab16(destinationType))
        return sourceDepth;
    return Depth::kFloat;
}

// The model of the engine's output for a handle: the destination's space, or a device link's
// output space.
std::int32_t OutputModelOf(const GSTransformHandle& handle)
{
    return handle.GetDestinationColorMode();
}

std::int32_t InputModelOf(const GSTransformHandle& handle)
{
    GSICCProfile* source = handle.GetSourceProfile();
    return source ? ColorModeFromICCColorSpace(source->GetColorSpace()) : -1;
}

// The Little CMS path of TransformRows.
[[nodiscard]] GSStatus TransformRowsLcms(const GSTransformHandle& handle, const GSPixelPoint& size,
                                         std::int32_t sourceType, const std::uint8_t* source,
                                         std::int64_t sourceStride, std::int32_t destinationType,
                                         std::uint8_t* destination, std::int64_t destinationStride)
{
    // The rows must be of the profiles' colour models: the engine reads and writes as many samples
    // as the profiles' spaces have.
    std::int32_t sourceModel = EngineModelOfType(sourceType);
    std::int32_t destinationModel = EngineModelOfType(destinationType);
    if (sourceModel < 0 || destinationModel < 0 || sourceModel != InputModelOf(handle) ||
        destinationModel != OutputModelOf(handle))
        return 1;
    Depth sourceDepth = DepthOfType(sourceType);
    Depth destinationDepth = DepthOfType(destinationType);
    if (sourceDepth == Depth::kOther || destinationDepth == Depth::kOther)
        return 1;
    const bool sameMemory = static_cast<const void*>(source) == static_cast<const void*>(destination);
    const std::int32_t width = size.x;

    if (sourceDepth == destinationDepth && !NeedsStaging(sourceType) && !NeedsStaging(destinationType) &&
        !(sameMemory && sourceType != destinationType)) {
        auto transform = static_cast<cmsHTRANSFORM>(handle.GetEngineTransform(sourceType));
        if (!transform)
            return 1;
        if (sourceStride >= 0 && destinationStride >= 0 && sourceStride <= 0xFFFFFFFFLL &&
            destinationStride <= 0xFFFFFFFFLL) {
            cmsDoTransformLineStride(transform, source, destination, static_cast<cmsUInt32Number>(width),
                                     static_cast<cmsUInt32Number>(size.y),
                                     static_cast<cmsUInt32Number>(sourceStride),
                                     static_cast<cmsUInt32Number>(destinationStride), 0, 0);
        } else {
            for (std::int32_t y = 0; y < size.y; ++y)
                cmsDoTransform(transform, source + y * sourceStride, destination + y * destinationStride,
                               static_cast<cmsUInt32Number>(width));
        }
        return 0;
    }

    // Staged rows: at the rows' own depth when both share it (the screen order, conversions in
    // place), else through the engine's float encodings (16-bit and float Lab, float CMYK, rows of
    // different depths).
    Depth engine = EngineDepth(sourceType, destinationType);
    auto transform = static_cast<cmsHTRANSFORM>(handle.GetEngineTransform(DepthFlags(engine)));
    if (!transform)
        return 1;
    const std::int32_t sourcePixel = BytesPerPixelOfType(sourceType);
    const std::int32_t destinationPixel = BytesPerPixelOfType(destinationType);
    const std::int32_t engineIn = ChannelsOfModel(sourceModel) * SampleBytes(engine);
    const std::int32_t engineOut = ChannelsOfModel(destinationModel) * SampleBytes(engine);
    // A side that the engine takes as it is skips its buffer: the engine reads the source row, or
    // writes the destination row whose encoding is then fixed in place. Rows converted in place
    // always go through both buffers.
    const bool sourceAsIs = !sameMemory && EngineTakesAsIs(sourceType, engine);
    const bool destinationAsIs = !sameMemory && EngineTakesAsIs(destinationType, engine, true);
    const std::int32_t chunk =
        sourceAsIs && destinationAsIs
            ? width
            : std::max(1, kStageBytes / std::max({sourcePixel, destinationPixel, engineIn, engineOut}));
    alignas(16) std::uint8_t in[kStageBytes + 8];
    alignas(16) std::uint8_t out[kStageBytes + 8];
    const bool backwards = destinationPixel > sourcePixel;
    for (std::int32_t y = 0; y < size.y; ++y) {
        const std::uint8_t* s = source + y * sourceStride;
        std::uint8_t* d = destination + y * destinationStride;
        std::int32_t chunks = (width + chunk - 1) / chunk;
        for (std::int32_t k = 0; k < chunks; ++k) {
            std::int32_t index = backwards ? chunks - 1 - k : k;
            std::int32_t x = index * chunk;
            std::int32_t n = std::min(chunk, width - x);
            const std::uint8_t* from = s + static_cast<std::int64_t>(x) * sourcePixel;
            std::uint8_t* to = d + static_cast<std::int64_t>(x) * destinationPixel;
            if (!sourceAsIs) {
                ToEngine(sourceType, from, in, n, engine);
                from = in;
            }
            if (destinationAsIs) {
                cmsDoTransform(transform, from, to, static_cast<cmsUInt32Number>(n));
                FixEngineOutput(destinationType, to, n, engine);
            } else {
                cmsDoTransform(transform, from, out, static_cast<cmsUInt32Number>(n));
                FromEngine(out, destinationType, to, n, engine);
            }
        }
    }
    return 0;
}

} // namespace

// ==== rows =================================================================================================

GSStatus GSTransformHandle::TransformRows(const GSPixelPoint& size, std::int32_t sourceType,
                                          const void* source, std::int64_t sourceStride,
                                          std::int32_t destinationType, void* destination,
                                          std::int64_t destinationStride) const
{
    if (size.x <= 0 || size.y <= 0)
        return 0;
    if (!source || !destination)
        return 1;
    const auto* s = static_cast<const std::uint8_t*>(source);
    auto* d = static_cast<std::uint8_t*>(destination);
    if (IsValid() && IsNoOp()) {
        for (std::int32_t y = 0; y < size.y; ++y) {
            const std::uint8_t* row = s + y * sourceStride;
            std::uint8_t* out = d + y * destinationStride;
            if (sourceType != destinationType)
                ConvertPixelRow(sourceType, row, destinationType, out, size.x, 0, -1, -1, nullptr);
            else if (row != out)
                std::memmove(out, row, static_cast<std::size_t>(PackedRowBytesOfType(sourceType, size.x)));
        }
        return 0;
    }
    GSStatus result = 1;
    if (ICCUseLCMS()) {
        result = TransformRowsLcms(*this, size, sourceType, s, sourceStride, destinationType, d,
                                   destinationStride);
        if (result == 0)
            return 0;
    }
    // The Windows colour system would be tried next; it is not available here (no built object
    // carries a Windows transform), so the block is left to the caller's plain conversion.
    if (!GetWindowsTransform())
        return result;
    return 1;
}

GSStatus GSTransformHandle::TransformPixels(std::int32_t count, std::int32_t sourceType, const void* source,
                                            std::int32_t destinationType, void* destination,
                                            std::int16_t alpha) const
{
    if (count <= 0)
        return 0;
    if (!alpha)
        return TransformRows({count, 1}, sourceType, source, 0, destinationType, destination, 0);

    Depth sourceDepth = DepthOfType(sourceType);
    Depth destinationDepth = DepthOfType(destinationType);
    if (sourceDepth == Depth::kOther || destinationDepth == Depth::kOther || sourceType < 0 ||
        destinationType < 0)
        return 1;
    const std::int32_t sourceChannels = ChannelCountOfType(sourceType);
    const std::int32_t destinationChannels = ChannelCountOfType(destinationType);
    const std::int32_t sourcePixel = (sourceChannels + 1) * SampleBytes(sourceDepth);
    const std::int32_t destinationPixel = (destinationChannels + 1) * SampleBytes(destinationDepth);
    // The colour buffer is converted in place, so it holds the larger of the two colour pixels.
    alignas(16) static thread_local std::uint8_t colour[kAlphaChunk * 16];
    alignas(16) std::uint8_t mask[kAlphaChunk * 4];
    const auto* s = static_cast<const std::uint8_t*>(source);
    auto* d = static_cast<std::uint8_t*>(destination);
    const bool backwards = destinationPixel > sourcePixel;
    const std::int32_t chunks = (count + kAlphaChunk - 1) / kAlphaChunk;
    for (std::int32_t k = 0; k < chunks; ++k) {
        std::int32_t index = backwards ? chunks - 1 - k : k;
        std::int32_t x = index * kAlphaChunk;
        std::int32_t n = std::min(kAlphaChunk, count - x);
        const std::uint8_t* from = s + static_cast<std::int64_t>(x) * sourcePixel;
        std::uint8_t* to = d + static_cast<std::int64_t>(x) * destinationPixel;
        switch (sourceDepth) {
        case Depth::k8:
            SplitMask8(sourceChannels, n, from, colour, mask, 0);
            break;
        case Depth::k16:
            SplitMask16(sourceChannels, n, reinterpret_cast<const std::uint16_t*>(from),
                        reinterpret_cast<std::uint16_t*>(colour), reinterpret_cast<std::uint16_t*>(mask), 0);
            break;
        default:
            SplitMask32(sourceChannels, n, reinterpret_cast<const std::uint32_t*>(from),
                        reinterpret_cast<std::uint32_t*>(colour), reinterpret_cast<std::uint32_t*>(mask), 0);
            break;
        }
        GSStatus result = TransformRows({n, 1}, sourceType, colour, 0, destinationType, colour, 0);
        if (result != 0)
            return result;
        // The alpha samples follow the destination's depth.
        if (sourceDepth != destinationDepth)
            ConvertRowDepth(kPicTypeGrey | DepthFlags(sourceDepth), mask,
                            kPicTypeGrey | DepthFlags(destinationDepth), mask, n);
        switch (destinationDepth) {
        case Depth::k8:
            InterleaveMask8(destinationChannels, n, colour, mask, to);
            break;
        case Depth::k16:
            InterleaveMask16(destinationChannels, n, reinterpret_cast<const std::uint16_t*>(colour),
                             reinterpret_cast<const std::uint16_t*>(mask),
                             reinterpret_cast<std::uint16_t*>(to));
            break;
        default:
            InterleaveMask32(destinationChannels, n, reinterpret_cast<const std::uint32_t*>(colour),
                             reinterpret_cast<const std::uint32_t*>(mask),
                             reinterpret_cast<std::uint32_t*>(to));
            break;
        }
    }
    return 0;
}

// Prepares the built object and, with Little CMS, the engine transform that rows of the two types
// run through, so that threads that share the handle afterwards only read them.
void GSTransformHandle::PrepareForRows(std::int32_t sourceType, std::int32_t destinationType) const
{
    Prepare();
    if (ICCUseLCMS() && DepthOfType(sourceType) != Depth::kOther &&
        DepthOfType(destinationType) != Depth::kOther)
        GetEngineTransform(DepthFlags(EngineDepth(sourceType, destinationType)));
}

// ==== colours ==============================================================================================

void GSTransformHandle::ConvertColor(std::int32_t targetType, std::int32_t options, GSColor& colour) const
{
    const std::int32_t model = ColorModelOfType(targetType);
    if (!IsValid() || IsNoOp()) {
        colour.Convert(model, options & (GSColor::kConvertExtendedData | GSColor::kKeepSpotColors));
        return;
    }
    if (!((options & kKeepNamedColor) && colour.IsSpotColor()))
        colour.MakeProcessColor();

    bool converted = false;
    if (options & kBlackInkOnly) {
        GSCurve curve(false);
        if (GetBlackCurve(options, curve) == 0) {
            float alpha = colour.GetAlpha();
            colour.ConvertTo(kPicTypeGrey, false);
            float samples[32];
            curve.Evaluate(32, samples);
            // The curve gives the grey of the black plate (1 = paper); the ink is its complement,
            // since a CMYK component of 0 means no ink.
            float k = 1.0f - SampleCubic(colour.GetComponent(0), 32, samples);
            k = std::clamp(k, 0.0f, 1.0f);
            colour.SetValues(kPicTypeCMYK, 0.0f, 0.0f, 0.0f, k, alpha);
            converted = true;
        }
    }
    if (!converted && !colour.GetExtendedData()) {
        std::int32_t d = GetDestinationColorMode();
        std::int32_t sourceModel = InputModelOf(*this);
        if (d >= 0 && sourceModel >= 0) {
            colour.ConvertComponents(sourceModel);
            float alpha = colour.GetAlpha();
            float in[5] = {0, 0, 0, 0, 0};
            float out[5] = {0, 0, 0, 0, 0};
            colour.GetComponents(GSColor::ChannelCountOfMode(sourceModel), in);
            if (TransformRows({1, 1}, sourceModel | kPicDepthFloat, in, 0, d | kPicDepthFloat, out, 0) == 0) {
                if (d == kPicTypeCMYK)
                    for (float& v : out)
                        if (v < 0.0001f)
                            v = 0.0f;
                colour.SetValues(d, out[0], out[1], out[2], out[3], out[4]);
                colour.SetAlpha(alpha);
                if (d != model)
                    colour.Convert(model, GSColor::kKeepSpotColors);
            }
        }
    }
    if ((options & kConvertExtendedData) && colour.GetExtendedData()) {
        GSExtendedColorData* data = colour.GetUniqueExtendedData();
        if (data) {
            GSExtendedColorData* copy = data->CreateConverted(model, nullptr, options);
            if (copy && copy != data)
                colour.SetExtendedData(copy);
        }
    }
}

GSColor GSTransformHandle::ConvertedColor(const GSColor& colour, std::int32_t targetType,
                                          std::int32_t options) const
{
    GSColor copy(colour);
    ConvertColor(targetType, options, copy);
    return copy;
}

// ==== the Windows colour system's tables ===================================================================

std::int32_t WindowsColorType(std::int32_t type)
{
    switch (type) {
    case 0:
    case 3:
    case 4096:
    case 8192:
        return 1;
    case 1:
    case 4097:
    case 8193:
        return 2;
    case 14:
    case 4110:
    case 8206:
        return 3;
    case 12:
    case 13:
    case 4108:
    case 4109:
    case 8204:
    case 8205:
        return 5;
    case 2:
    case 4098:
    case 8194:
        return 7;
    default:
        return -1;
    }
}

std::int32_t WindowsBitmapFormat(std::int32_t type)
{
    switch (type) {
    case 0:
        return 0x209;
    case 1:
        return 4;
    case 2:
        return 0x305;
    case 8:
        return 8;
    case 9:
        return 0x10;
    case 12:
        return 0x203;
    case 13:
        return 0x204;
    case 14:
        return 0x201;
    case 8192:
        return 0x505;
    case 8193:
        return 0xA;
    case 8194:
        return 0x504;
    case 8204:
        return 0x503;
    case 8206:
        return 0x501;
    case -24:
        return 2;
    case -16:
        return 1;
    case -15:
        return 0;
    default:
        return -1;
    }
}
