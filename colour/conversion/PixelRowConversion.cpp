// The row converter: BGR handling, the three depth dispatchers and their routing onto the colour
// model kernels, with colour transforms tried first where they apply.

#include "colour/conversion/PixelRowConversion.h"

#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/conversion/RowKernels_p.h"
#include "colour/conversion/SampleDepthConversion.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/value/GSColorSeparation.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// Intermediate rows live in stack buffers of this size; chunk lengths are multiples of 16 pixels,
// so bitmap rows advance by whole bytes and keep their bit offset from chunk to chunk.
constexpr std::int64_t kBufferBytes = 4096;

// Sample depth as the dispatchers see it. kOther stands for flag combinations without a route
// here; AcceptsTypes and Dispatch refuse it.
enum class Depth { k8, k16, kFloat, kOther };

// Reduces the depth flags of a type to one Depth. Negative types and the plain bitmap count as
// 8-bit without a look at their flags. The 16-bit flag wins over the float and double flags, the
// float flag wins over double, and double alone ends in kOther.
Depth DepthOf(std::int32_t type)
{
    if (type < 0 || type == kPicTypeBitmap)
        return Depth::k8;
    switch (BitDepthFlagsOfType(type)) {
    case 0:
        return Depth::k8;
    case kPicDepth16:
    case kPicDepth16 | kPicDepthFloat:
    case kPicDepth16 | kPicDepthDouble:
    case kPicDepth16 | kPicDepthFloat | kPicDepthDouble:
        return Depth::k16;
    case kPicDepthFloat:
    case kPicDepthFloat | kPicDepthDouble:
        return Depth::kFloat;
    default:
        return Depth::kOther;
    }
}

// Gives the flags to OR onto a colour model to name its type at this depth. k8 and kOther both
// give 0, so an 8-bit type equals its bare model, which the comparisons in To8 and Route8 rely on.
std::int32_t DepthBits(Depth depth)
{
    return depth == Depth::k16 ? kPicDepth16 : (depth == Depth::kFloat ? kPicDepthFloat : 0);
}

// kOther would also give 1 here, so the dispatchers call AcceptsTypes before they size anything
// with this.
std::int32_t SampleBytes(Depth depth)
{
    return depth == Depth::k16 ? 2 : (depth == Depth::kFloat ? 4 : 1);
}

// Models the converter has formulas for (bitmap only at 8 bits).
bool IsConvertibleModel(std::int32_t model)
{
    switch (model) {
    case kPicTypeGrey:
    case kPicTypeRGB:
    case kPicTypeCMYK:
    case kPicTypeBitmap:
    case kPicTypeHIS:
    case kPicTypeHSV:
    case kPicTypeLab:
        return true;
    default:
        return false;
    }
}

// Chunk length for a buffer of kBufferBytes and pixels of `bytes` bytes: a multiple of 16 pixels.
std::int64_t ChunkPixels(std::int64_t bytes)
{
    // A 3-byte pixel gives 4096 / 3 = 1365, rounded down to 1360 pixels. The lower bound of 16
    // pixels fits the buffer for pixels of up to 256 bytes, and the inner max keeps a size of 0
    // from dividing by zero.
    std::int64_t n = kBufferBytes / std::max<std::int64_t>(1, bytes);
    return std::max<std::int64_t>(16, n / 16 * 16);
}

// The bit offsets double as a switch: an offset of 0 or more on either side asks for calibrated
// conversion, and two negative offsets ask for the plain one. Where an offset is used as a
// position, a negative one is raised to 0 first.
bool IsCalibrated(std::int32_t sourceBitOffset, std::int32_t destinationBitOffset)
{
    return sourceBitOffset >= 0 || destinationBitOffset >= 0;
}

// The transform of one call: set up when the call is calibrated or a Lab type takes part.
struct CallTransform
{
    GSTransformHandle handle;
    bool valid = false;

    // Lab takes part in the test because its legs to and from RGB have no formula kernel, so a
    // transform is sought even for an uncalibrated call. When none is asked for or the preparation
    // fails, valid stays false and the callers fall back on the routes.
    CallTransform(bool calibrated, std::int32_t sourceType, std::int32_t destinationType,
                  const GSTransformHandle* given)
    {
        if (calibrated || ColorModelOfType(sourceType) == kPicTypeLab ||
            ColorModelOfType(destinationType) == kPicTypeLab)
            valid = handle.PrepareForPixelTypes(given, sourceType, destinationType, 0, 0);
    }

    // Returns true just when the transform is ready and reports 0 for this run of pixels. On false
    // the caller converts the same pixels with the kernels instead. The count fits 32 bits because
    // the public functions take it as a 32-bit value.
    bool Apply(std::int64_t n, std::int32_t sourceType, const void* source, std::int32_t destinationType,
               void* destination, std::int16_t alpha) const
    {
        return valid && handle.TransformPixels(static_cast<std::int32_t>(n), sourceType, source,
                                               destinationType, destination, alpha) == 0;
    }
};

// True when a transform between the two types can be had: the Lab and RGB legs of the routes
// through RGB exist only as transforms, and a route is not begun when its second leg cannot run.
bool TransformExists(const GSTransformHandle* given, std::int32_t sourceType, std::int32_t destinationType)
{
    // A temporary handle is prepared and dropped again, so the answer costs one preparation. The
    // legs that follow prepare their own.
    GSTransformHandle handle;
    return handle.PrepareForPixelTypes(given, sourceType, destinationType, 0, 0);
}

const std::uint8_t* Bytes(const void* p)
{
    return static_cast<const std::uint8_t*>(p);
}

std::uint8_t* Bytes(void* p)
{
    return static_cast<std::uint8_t*>(p);
}

// Bits of a bitmap row from a bit position, widened to grey samples (set bit black 0, clear bit
// white max); with alpha an opaque alpha sample follows each.
template <class T>
void BitsToGrey(const std::uint8_t* row, std::int64_t position, T* out, std::int64_t n, bool alpha, T white)
{
    const int step = alpha ? 2 : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        // Bit 7 of a byte is its first pixel. Position 10 reads byte 10 >> 3 = 1 with mask 0x80 >>
        // 2 = 0x20.
        std::int64_t p = position + i;
        bool black = (row[p >> 3] & (0x80 >> (p & 7))) != 0;
        out[i * step] = black ? T{} : white;
        if (alpha)
            out[i * step + 1] = white;
    }
}

// The three dispatchers are declared ahead because the routes call them back for a detour through
// RGB. The recursion ends because each leg has RGB on one side, and a Lab and RGB pair that
// reaches a route is refused there.
bool To8(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
         std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
         std::int32_t destinationBitOffset, const GSTransformHandle* transform);
bool To16(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
          std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
          std::int32_t destinationBitOffset, const GSTransformHandle* transform);
bool ToFloat(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
             std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
             std::int32_t destinationBitOffset, const GSTransformHandle* transform);

// Routes with 8-bit samples: source and destination of 8-bit models (bitmap included).
bool Route8(std::int32_t sourceModel, const void* source, std::int32_t destinationType, void* destination,
            std::int64_t n, std::int16_t alpha, std::int32_t sourceBitOffset,
            std::int32_t destinationBitOffset, bool calibrated, const GSTransformHandle* transform)
{
    // To8 accepts destinations without depth flags, so here the type is the model itself.
    const std::int32_t destinationModel = destinationType;
    const auto count = static_cast<std::int32_t>(n);
    const std::int32_t dbo = std::max(0, destinationBitOffset);
    const std::int32_t sbo = std::max(0, sourceBitOffset);
    // Equal models are copied with their alpha samples; memmove allows the rows to overlap.
    // Bitmaps are left to BitmapRowKernel, since their two bit offsets may differ and then the
    // bits have to move.
    if (sourceModel == destinationModel && sourceModel != kPicTypeBitmap) {
        if (source != destination)
            std::memmove(destination, source,
                         static_cast<std::size_t>(n) * (ChannelCountOfType(sourceModel) + (alpha ? 1 : 0)));
        return true;
    }
    // To8 has already tried the transform when it comes here. Grey and bitmap still have a direct
    // Lab kernel; the other models need the detour through RGB.
    if (sourceModel == kPicTypeLab) {
        if (destinationModel == kPicTypeGrey || destinationModel == kPicTypeBitmap) {
            LabRowKernel8(source, destinationType, destination, count, alpha, dbo);
            return true;
        }
        // Lab to RGB arriving here means that its transform did not run, and there is no formula
        // to replace it. Returning false also stops the recursion, as the first leg below can end
        // up at this very test.
        if (destinationModel == kPicTypeRGB || !TransformExists(transform, kPicTypeLab, kPicTypeRGB))
            return false;
        // The destination row serves as the intermediate RGB row, and the second leg converts it
        // in place. What is left here is CMYK, HIS and HSV, whose pixels have room for three RGB
        // samples. The zero offsets make both legs calibrated.
        if (!To8(kPicTypeLab, source, kPicTypeRGB, destination, n, alpha, 0, 0, transform))
            return false;
        return To8(kPicTypeRGB, destination, destinationType, destination, n, alpha, 0, 0, transform);
    }
    // Grey and bitmap sources are handled before the Lab destination below, so their kernels also
    // produce Lab and need no transform for it.
    if (sourceModel == kPicTypeGrey) {
        GreyRowKernel8(source, destinationType, destination, count, alpha, dbo);
        return true;
    }
    if (sourceModel == kPicTypeBitmap) {
        BitmapRowKernel(source, destinationType, destination, count, alpha, sbo, dbo);
        return true;
    }
    // The mirror of the Lab source: RGB to Lab exists just as a transform, so RGB itself is
    // refused, and CMYK, HIS and HSV first become RGB in the destination. The transform is checked
    // before the first leg writes anything.
    if (destinationModel == kPicTypeLab) {
        if (sourceModel == kPicTypeRGB || !TransformExists(transform, kPicTypeRGB, kPicTypeLab))
            return false;
        if (!To8(sourceModel, source, kPicTypeRGB, destination, n, alpha, 0, 0, transform))
            return false;
        return To8(kPicTypeRGB, destination, kPicTypeLab, destination, n, alpha, 0, 0, transform);
    }
    // A null separation makes the RGB and CMYK kernels use the calibrated one; an uncalibrated
    // call hands them the second separation instead. The HIS and HSV kernels below get null in
    // both cases.
    const GSColorSeparation* separation = calibrated ? nullptr : GetSecondSeparation();
    switch (sourceModel) {
    case kPicTypeRGB:
        RGBRowKernel8(source, destinationType, destination, count, alpha, dbo, separation);
        return true;
    case kPicTypeCMYK:
        CMYKRowKernel8(source, destinationType, destination, count, alpha, dbo, separation);
        return true;
    case kPicTypeHIS:
        HISRowKernel8(source, destinationType, destination, count, alpha, dbo, nullptr);
        return true;
    case kPicTypeHSV:
        HSVRowKernel8(source, destinationType, destination, count, alpha, dbo, nullptr);
        return true;
    default:
        return false;
    }
}

// Routes with 16-bit or float samples: source and destination of the same deep depth.
bool RouteDeep(Depth depth, std::int32_t sourceType, const void* source, std::int32_t destinationType,
               void* destination, std::int64_t n, std::int16_t alpha, const GSTransformHandle* transform)
{
    const std::int32_t bits = DepthBits(depth);
    const std::int32_t sourceModel = ColorModelOfType(sourceType);
    const std::int32_t destinationModel = ColorModelOfType(destinationType);
    // RGB and Lab at the depth of this route, so that both legs of a detour keep the full sample
    // precision.
    const std::int32_t rgb = kPicTypeRGB | bits;
    const std::int32_t lab = kPicTypeLab | bits;
    const auto count = static_cast<std::int32_t>(n);
    // The dispatcher for this same depth. Both legs then start at the depth they end at, which
    // ToDeep runs over the whole row without a chunk buffer.
    auto convert = depth == Depth::k16 ? To16 : ToFloat;
    // Unlike Route8, equal models are not copied here: a Lab row goes through the Lab kernel even
    // when the destination is Lab too, and the other models likewise go to their own kernels.
    if (sourceModel == kPicTypeLab) {
        if (destinationModel == kPicTypeGrey || destinationModel == kPicTypeLab) {
            if (depth == Depth::k16)
                LabRowKernel16(source, destinationType, destination, count, alpha);
            else
                LabRowKernelFloat(source, destinationType, destination, count, alpha);
            return true;
        }
        // Same rule as at 8 bits: Lab to RGB is refused once its transform has failed, which also
        // ends the recursion, and the other models are begun just when the transform for the first
        // leg can be had.
        if (destinationModel == kPicTypeRGB || !TransformExists(transform, lab, rgb))
            return false;
        if (!convert(lab, source, rgb, destination, n, alpha, 0, 0, transform))
            return false;
        return convert(rgb, destination, destinationType, destination, n, alpha, 0, 0, transform);
    }
    // Grey is let through because its kernel writes Lab directly. RGB is refused, and the
    // remaining models pass through RGB in the destination row.
    if (destinationModel == kPicTypeLab && sourceModel != kPicTypeGrey) {
        if (sourceModel == kPicTypeRGB || !TransformExists(transform, rgb, lab))
            return false;
        if (!convert(sourceType, source, rgb, destination, n, alpha, 0, 0, transform))
            return false;
        return convert(rgb, destination, lab, destination, n, alpha, 0, 0, transform);
    }
    // The deep RGB and CMYK kernels always use the calibrated separation.
    switch (sourceModel) {
    case kPicTypeGrey:
        if (depth == Depth::k16)
            GreyRowKernel16(source, destinationType, destination, count, alpha);
        else
            GreyRowKernelFloat(source, destinationType, destination, count, alpha);
        return true;
    case kPicTypeRGB:
        if (depth == Depth::k16)
            RGBRowKernel16(source, destinationType, destination, count, alpha, nullptr);
        else
            RGBRowKernelFloat(source, destinationType, destination, count, alpha, nullptr);
        return true;
    case kPicTypeCMYK:
        if (depth == Depth::k16)
            CMYKRowKernel16(source, destinationType, destination, count, alpha, nullptr);
        else
            CMYKRowKernelFloat(source, destinationType, destination, count, alpha, nullptr);
        return true;
    case kPicTypeHIS:
        if (depth == Depth::k16)
            HISRowKernel16(source, destinationType, destination, count, alpha, nullptr);
        else
            HISRowKernelFloat(source, destinationType, destination, count, alpha, nullptr);
        return true;
    case kPicTypeHSV:
        if (depth == Depth::k16)
            HSVRowKernel16(source, destinationType, destination, count, alpha, nullptr);
        else
            HSVRowKernelFloat(source, destinationType, destination, count, alpha, nullptr);
        return true;
    default:
        return false;
    }
}

// Checks shared by the dispatchers: a count, a source of a model with formulas (bitmap only as
// 8-bit), and a destination model with formulas at the dispatcher's depth.
bool AcceptsTypes(std::int32_t sourceType, std::int32_t destinationType, Depth destinationDepth)
{
    // Screen layouts have negative types and are refused here; TryConvertPixelRow replaces them by
    // RGB before it dispatches.
    if (sourceType < 0 || destinationType < 0)
        return false;
    // The source may have any depth but kOther, as the dispatchers widen or narrow it. The
    // destination has to match the dispatcher's depth exactly, so for example a 16-bit destination
    // given to To8 is refused before anything is written.
    const Depth sourceDepth = DepthOf(sourceType);
    if (sourceDepth == Depth::kOther || DepthOf(destinationType) != destinationDepth)
        return false;
    const std::int32_t sourceModel = ColorModelOfType(sourceType);
    const std::int32_t destinationModel = ColorModelOfType(destinationType);
    if (!IsConvertibleModel(sourceModel) || !IsConvertibleModel(destinationModel))
        return false;
    // A type whose model is bitmap but which carries further bits is not the plain 1-bit row that
    // the bitmap code reads and writes.
    if (sourceModel == kPicTypeBitmap && sourceType != kPicTypeBitmap)
        return false;
    if (destinationModel == kPicTypeBitmap && destinationType != kPicTypeBitmap)
        return false;
    return true;
}

// Converts a row to 8-bit samples in one of four ways: a deep source of another model goes through
// the destination's model at its own depth, a deep source of the same model is narrowed directly,
// an 8-bit source runs whole, and the remaining deep sources are narrowed in chunks first. False
// means a refused type, an empty count or a failed route; chunks before a failure stay written.
bool To8(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
         std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
         std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    if (count <= 0 || !AcceptsTypes(sourceType, destinationType, Depth::k8))
        return false;
    const bool calibrated = IsCalibrated(sourceBitOffset, destinationBitOffset);
    const Depth sourceDepth = DepthOf(sourceType);
    const std::int32_t sourceModel = ColorModelOfType(sourceType);
    const std::int32_t a = alpha ? 1 : 0;
    // Samples per pixel with the alpha counted in, used below for strides and sample counts.
    const std::int32_t sourceChannels = ChannelCountOfType(sourceType) + a;
    const std::int32_t destinationChannels = ChannelCountOfType(destinationType) + a;
    const bool bitmapDestination = destinationType == kPicTypeBitmap;
    const std::int32_t sampleBytes = SampleBytes(sourceDepth);

    // A deep source of another model: first into the destination's model at the source's depth,
    // then narrowed, chunk by chunk; both steps calibrated.
    if (sourceDepth != Depth::k8 && sourceModel != destinationType && !bitmapDestination) {
        // 16-bit RGB to 8-bit CMYK gives 16-bit CMYK here: the model changes while the samples
        // still have their full precision, and rounding to bytes comes last.
        const std::int32_t middle = destinationType | DepthBits(sourceDepth);
        // The buffer holds middle pixels. For 16-bit RGB to CMYK the larger size is 2 * 4 = 8
        // bytes against 6, so a chunk has 512 pixels.
        const std::int64_t n = ChunkPixels(
            std::max<std::int64_t>(sourceChannels * sampleBytes, sampleBytes * destinationChannels));
        alignas(32) std::uint8_t buffer[kBufferBytes];
        auto step = [&](std::int64_t start, std::int64_t c) {
            const std::uint8_t* s = Bytes(source) + start * sourceChannels * sampleBytes;
            std::uint8_t* d = Bytes(destination) + start * destinationChannels;
            bool done = sourceDepth == Depth::k16
                            ? To16(sourceType, s, middle, buffer, c, alpha, 0, 0, transform)
                            : ToFloat(sourceType, s, middle, buffer, c, alpha, 0, 0, transform);
            // The middle type has the destination's model, so this inner call cannot enter the
            // same branch again.
            return done && To8(middle, buffer, destinationType, d, c, alpha, 0, 0, transform);
        };
        // Keeps a conversion in place from overwriting pixels not yet read. 16-bit grey to CMYK
        // grows from 2 to 4 bytes and runs from the end; 16-bit RGB to CMYK shrinks from 6 to 4
        // and runs from the start.
        if (sourceChannels * sampleBytes < destinationChannels) {
            for (std::int64_t end = count; end > 0;) {
                // Going backwards, the short chunk comes last, at the start of the row: 1000
                // pixels in chunks of 512 are done as 488..999, then 0..487. The starts need not
                // be multiples of 16, since bitmaps do not take this branch.
                std::int64_t c = std::min(n, end);
                end -= c;
                if (!step(end, c))
                    return false;
            }
        } else {
            for (std::int64_t start = 0; start < count; start += n)
                if (!step(start, std::min(n, count - start)))
                    return false;
        }
        return true;
    }

    // The source type once its samples are bytes. The transform is prepared for this type, not for
    // the deep one, because it sees the samples after they have been narrowed.
    const std::int32_t model8 = sourceModel;
    CallTransform local(calibrated, model8, destinationType, transform);

    // A deep source of the destination's model: narrowed straight into the destination.
    if (sourceDepth != Depth::k8 && sourceModel == destinationType && !local.valid) {
        // Alpha samples are narrowed like colour samples, so the whole row is one run of count *
        // sourceChannels values.
        const std::int64_t samples = count * sourceChannels;
        if (sourceDepth == Depth::k16)
            GetRowKernels().narrow16To8(static_cast<const std::uint16_t*>(source), Bytes(destination),
                                        samples);
        else
            GetRowKernels().floatTo8(static_cast<const float*>(source), Bytes(destination), samples);
        return true;
    }

    // Tries the transform first and falls back on the kernels. Route8 still receives the caller's
    // handle, which its detours through RGB need for their Lab leg.
    auto runChunk = [&](const void* s, void* d, std::int64_t c, std::int32_t sbo) {
        if (local.Apply(c, model8, s, destinationType, d, alpha))
            return true;
        return Route8(model8, s, destinationType, d, c, alpha, sbo, destinationBitOffset, calibrated,
                      transform);
    };

    // No buffer is needed, and this is the one path on which the source bit offset matters as a
    // position, as a bitmap source is 8-bit by DepthOf.
    if (sourceDepth == Depth::k8)
        return runChunk(source, destination, count, sourceBitOffset);

    // A deep source narrowed chunk by chunk into 8-bit samples.
    const std::int64_t n = ChunkPixels(sourceChannels);
    alignas(32) std::uint8_t buffer[kBufferBytes];
    // Forwards is right even in place: what comes here is a bitmap destination or the source's own
    // model in bytes, so a destination pixel is smaller than its source pixel.
    for (std::int64_t start = 0; start < count; start += n) {
        const std::int64_t c = std::min(n, count - start);
        const std::int64_t samples = c * sourceChannels;
        const std::uint8_t* s = Bytes(source) + start * sourceChannels * sampleBytes;
        if (sourceDepth == Depth::k16)
            GetRowKernels().narrow16To8(reinterpret_cast<const std::uint16_t*>(s), buffer, samples);
        else
            GetRowKernels().floatTo8(reinterpret_cast<const float*>(s), buffer, samples);
        // A chunk start is a multiple of 16, so start / 8 is exact: pixel 1360 begins 170 bytes
        // on, and the destination bit offset stays the same for each chunk.
        std::uint8_t* d = bitmapDestination ? Bytes(destination) + start / 8
                                            : Bytes(destination) + start * destinationChannels;
        // The buffer holds whole samples from its first byte on, so the caller's source bit offset
        // is not passed.
        if (!runChunk(buffer, d, c, 0))
            return false;
    }
    return true;
}

// The deep dispatchers: a source of another depth is widened chunk by chunk into a stack buffer
// (8-bit, bitmap, 16-bit or float), then converted with the deep routes.
bool ToDeep(Depth depth, std::int32_t sourceType, const void* source, std::int32_t destinationType,
            void* destination, std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
            std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    if (count <= 0 || !AcceptsTypes(sourceType, destinationType, depth))
        return false;
    const bool calibrated = IsCalibrated(sourceBitOffset, destinationBitOffset);
    const Depth sourceDepth = DepthOf(sourceType);
    const std::int32_t a = alpha ? 1 : 0;
    const std::int32_t bits = DepthBits(depth);
    const std::int32_t sampleBytes = SampleBytes(depth);
    const bool bitmapSource = sourceType == kPicTypeBitmap;
    const std::int32_t sourceChannels = ChannelCountOfType(sourceType) + a;
    const std::int32_t destinationChannels = ChannelCountOfType(destinationType) + a;
    // The source's model at this depth; a bitmap becomes grey.
    const std::int32_t deepSource = (bitmapSource ? kPicTypeGrey : ColorModelOfType(sourceType)) | bits;
    // Prepared for the source as it looks after widening, because the transform is given samples
    // that already have the destination's depth.
    CallTransform local(calibrated, deepSource, destinationType, transform);

    // The same order as in To8: first the transform, then the kernels of this depth if it is not
    // there or fails on these pixels.
    auto runChunk = [&](const void* s, void* d, std::int64_t c) {
        if (local.Apply(c, deepSource, s, destinationType, d, alpha))
            return true;
        return RouteDeep(depth, deepSource, s, destinationType, d, c, alpha, transform);
    };

    // Samples already at the right depth are converted in a single call over the whole row. The
    // chunk order below therefore concerns just sources of another depth.
    if (sourceDepth == depth)
        return runChunk(source, destination, count);

    const RowKernelTable& k = GetRowKernels();
    // A source of the destination's model: widened or narrowed straight into the destination.
    if (!bitmapSource && ColorModelOfType(sourceType) == ColorModelOfType(destinationType) && !local.valid) {
        // Once more the alpha samples are converted along with the colour. With a valid transform
        // this shortcut is skipped, as the samples alone would then not give the calibrated
        // result.
        const std::int64_t samples = count * sourceChannels;
        // Equal depths have returned above, so a source that is not 8-bit is float in this branch
        // and 16-bit in the other.
        if (depth == Depth::k16) {
            if (sourceDepth == Depth::k8)
                k.widen8To16(Bytes(source), static_cast<std::uint16_t*>(destination), samples);
            else
                k.floatTo16(static_cast<const float*>(source), static_cast<std::uint16_t*>(destination),
                            samples);
        } else {
            if (sourceDepth == Depth::k8)
                k.byteToFloat(Bytes(source), static_cast<float*>(destination), samples);
            else
                k.wordToFloat(static_cast<const std::uint16_t*>(source), static_cast<float*>(destination),
                              samples);
        }
        return true;
    }

    // Sized for the widened source pixel, which is what the buffer holds. 8-bit RGB on its way to
    // float takes 12 bytes, so 4096 / 12 = 341 becomes 336 pixels.
    const std::int64_t n = ChunkPixels(static_cast<std::int64_t>(sampleBytes) * sourceChannels);
    const std::int32_t sourceSampleBytes = SampleBytes(sourceDepth);
    alignas(32) std::uint8_t buffer[kBufferBytes];
    // Widens c pixels from start on into the buffer, then converts them into their place in the
    // destination. Both ends are computed from start alone, so chunks can run in either direction.
    auto chunk = [&](std::int64_t start, std::int64_t c) {
        if (bitmapSource) {
            // The row pointer stays at the row's beginning and the bit position moves instead, so
            // a chunk may begin inside a byte. Offset 3 and start 328 give position 331, bit 3 of
            // byte 41.
            std::int64_t position = std::max(0, sourceBitOffset) + start;
            if (depth == Depth::k16)
                BitsToGrey<std::uint16_t>(Bytes(source), position, reinterpret_cast<std::uint16_t*>(buffer),
                                          c, alpha != 0, 0xFFFF);
            else
                BitsToGrey<float>(Bytes(source), position, reinterpret_cast<float*>(buffer), c, alpha != 0,
                                  1.0f);
        } else {
            const std::uint8_t* s = Bytes(source) + start * sourceChannels * sourceSampleBytes;
            const std::int64_t samples = c * sourceChannels;
            if (depth == Depth::k16) {
                auto out = reinterpret_cast<std::uint16_t*>(buffer);
                if (sourceDepth == Depth::k8)
                    k.widen8To16(s, out, samples);
                else
                    k.floatTo16(reinterpret_cast<const float*>(s), out, samples);
            } else {
                auto out = reinterpret_cast<float*>(buffer);
                if (sourceDepth == Depth::k8)
                    k.byteToFloat(s, out, samples);
                else
                    k.wordToFloat(reinterpret_cast<const std::uint16_t*>(s), out, samples);
            }
        }
        return runChunk(buffer, Bytes(destination) + start * destinationChannels * sampleBytes, c);
    };
    // Backwards when the destination pixel is larger, so that a conversion in place never
    // overwrites source pixels not yet read. (A float destination pixel can be the smaller one: RGB
    // 16-bit to grey float goes from 6 to 4 bytes, and must then run forwards.)
    const std::int64_t sourcePixel =
        bitmapSource ? 0 : static_cast<std::int64_t>(sourceSampleBytes) * sourceChannels;
    // A bitmap source counts as 0 bytes above, so it is smaller than the destination pixel and
    // runs backwards.
    const std::int64_t destinationPixel = static_cast<std::int64_t>(sampleBytes) * destinationChannels;
    if (sourcePixel < destinationPixel) {
        // For 8-bit RGB to 16-bit CMYK a pixel grows from 3 to 8 bytes and a chunk has 672 pixels,
        // so a row of 1000 is done as 328..999, then 0..327.
        for (std::int64_t end = count; end > 0;) {
            std::int64_t c = std::min(n, end);
            end -= c;
            if (!chunk(end, c))
                return false;
        }
    } else {
        for (std::int64_t start = 0; start < count; start += n)
            if (!chunk(start, std::min(n, count - start)))
                return false;
    }
    return true;
}

// A fixed-depth form of ToDeep with the same signature as ToFloat, so that RouteDeep can choose
// between the two through one function pointer.
bool To16(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
          std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
          std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    return ToDeep(Depth::k16, sourceType, source, destinationType, destination, count, alpha, sourceBitOffset,
                  destinationBitOffset, transform);
}

bool ToFloat(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
             std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
             std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    return ToDeep(Depth::kFloat, sourceType, source, destinationType, destination, count, alpha,
                  sourceBitOffset, destinationBitOffset, transform);
}

// The destination's depth alone picks the dispatcher; each dispatcher then copes with the depth of
// the source.
bool Dispatch(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
              std::int64_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
              std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    switch (DepthOf(destinationType)) {
    case Depth::k8:
        return To8(sourceType, source, destinationType, destination, count, alpha, sourceBitOffset,
                   destinationBitOffset, transform);
    case Depth::k16:
        return To16(sourceType, source, destinationType, destination, count, alpha, sourceBitOffset,
                    destinationBitOffset, transform);
    case Depth::kFloat:
        return ToFloat(sourceType, source, destinationType, destination, count, alpha, sourceBitOffset,
                       destinationBitOffset, transform);
    default:
        return false;
    }
}

// Negative types are codes of their own, such as the screen layouts, not sets of flags. Clearing a
// bit in one would turn it into a different code, so they pass unchanged.
std::int32_t WithoutMarker(std::int32_t type)
{
    return type < 0 ? type : (type & ~kPicMarkerBit);
}

} // namespace

// Exchanging the two samples is its own inverse, so the same call turns RGB into blue-first order
// and back. A count of zero or less does nothing.
void SwapRedBlueRow(const void* source, void* destination, std::int32_t count, std::int16_t alpha)
{
    if (count > 0)
        GetRowKernels().swapRedBlue8(Bytes(source), Bytes(destination), count, alpha != 0);
}

// Drops the dispatcher's result, so a refused pair of types goes unreported. Screen layouts are
// refused here, since their types are negative. The pointers are not checked for null, unlike in
// TryConvertPixelRow.
void ConvertRowTo8Bit(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                      void* destination, std::int32_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
                      std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    To8(WithoutMarker(sourceType), source, WithoutMarker(destinationType), destination, count, alpha,
        sourceBitOffset, destinationBitOffset, transform);
}

// The destination type has to carry a 16-bit depth; with another one the row is left unwritten.
void ConvertRowTo16Bit(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                       void* destination, std::int32_t count, std::int16_t alpha,
                       std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                       const GSTransformHandle* transform)
{
    To16(WithoutMarker(sourceType), source, WithoutMarker(destinationType), destination, count, alpha,
         sourceBitOffset, destinationBitOffset, transform);
}

// The destination type has to be a float one, or the row is left unwritten.
void ConvertRowToFloat(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                       void* destination, std::int32_t count, std::int16_t alpha,
                       std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                       const GSTransformHandle* transform)
{
    ToFloat(WithoutMarker(sourceType), source, WithoutMarker(destinationType), destination, count, alpha,
            sourceBitOffset, destinationBitOffset, transform);
}

namespace {

// Rows from or to the 32-bit screen layout (blue, green, red and a fourth byte, then the alpha
// when there is one) go through the 24-bit layout: a source drops its fourth bytes chunk by chunk
// into a stack buffer, a destination is converted to -24 in place and then spread out from the
// last pixel to the first, the fourth byte full.
bool ConvertScreen32Row(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                        void* destination, std::int32_t count, std::int16_t alpha,
                        std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                        const GSTransformHandle* transform)
{
    const std::int64_t a = alpha ? 1 : 0;
    if (destinationType == kPicTypeScreen32) {
        // Calls back into the general function with the 24-bit layout as destination. It cannot
        // return here for the same row, because two equal types are settled there before the
        // screen layouts are looked at.
        if (!TryConvertPixelRow(sourceType, source, kPicTypeScreen24, destination, count, alpha,
                                sourceBitOffset, destinationBitOffset, transform))
            return false;
        auto* p = Bytes(destination);
        // Without alpha, pixel 2 moves from bytes 6..8 to 8..11. Forwards, pixel 0 would write
        // byte 3, the first byte of pixel 1, before that was read.
        for (std::int64_t i = count - 1; i >= 0; --i) {
            const std::uint8_t* from = p + i * (3 + a);
            // Copied out first because the old and new places of the first pixels overlap. The
            // alpha stands fifth, after the full byte; without alpha its entry is 0 and memcpy
            // stops at four bytes.
            const std::uint8_t pixel[5] = {from[0], from[1], from[2], 255, a ? from[3] : std::uint8_t{0}};
            std::memcpy(p + i * (4 + a), pixel, static_cast<std::size_t>(4 + a));
        }
        return true;
    }
    const bool bitmap = destinationType == kPicTypeBitmap;
    // From here on the source is the 32-bit layout. The test stands before the packing below, so
    // that a row in place is not changed for a destination that cannot follow.
    if (destinationType < 0 && destinationType != kPicTypeScreen24)
        return false;
    // The distance between destination pixels, with alpha counted as one more sample of the type's
    // own size. A bitmap has no whole-byte pixel and advances by start / 8 instead.
    const std::int64_t destinationPixel =
        bitmap ? 0
               : static_cast<std::int64_t>(StoredBytesPerPixelOfType(destinationType)) +
                     a * BytesPerChannelOfType(destinationType);
    if (source == destination) {
        // In place: the pixels are packed to -24 first (front to back, each moves down), then
        // converted in place like any row.
        auto* p = Bytes(destination);
        for (std::int64_t i = 0; i < count; ++i) {
            // The colour has to move before the alpha. In pixel 1 the colour goes from bytes 5..7
            // to 4..6 and the alpha from byte 9 to byte 7; the other way round, the alpha would
            // overwrite the third colour byte.
            std::memmove(p + i * (3 + a), p + i * (4 + a), 3);
            if (a)
                p[i * 4 + 3] = p[i * 5 + 4];
        }
        return TryConvertPixelRow(kPicTypeScreen24, destination, destinationType, destination, count, alpha,
                                  sourceBitOffset, destinationBitOffset, transform);
    }
    // The buffer holds packed pixels: 1360 to a chunk without alpha, 1024 with it.
    const std::int64_t n = ChunkPixels(3 + a);
    alignas(32) std::uint8_t buffer[kBufferBytes];
    for (std::int64_t start = 0; start < count; start += n) {
        const std::int64_t c = std::min<std::int64_t>(n, count - start);
        const std::uint8_t* s = Bytes(source) + start * (4 + a);
        for (std::int64_t i = 0; i < c; ++i) {
            std::memcpy(buffer + i * (3 + a), s + i * (4 + a), 3);
            if (a)
                buffer[i * 4 + 3] = s[i * 5 + 4];
        }
        std::uint8_t* d =
            bitmap ? Bytes(destination) + start / 8 : Bytes(destination) + start * destinationPixel;
        // Each chunk gets the same offsets: the destination pointer moved by whole bytes, and the
        // source offset matters here just for the choice of calibrated conversion.
        if (!TryConvertPixelRow(kPicTypeScreen24, buffer, destinationType, d, static_cast<std::int32_t>(c),
                                alpha, sourceBitOffset, destinationBitOffset, transform))
            return false;
    }
    return true;
}

} // namespace

// Settles the simple cases first (empty row, equal types), then peels off the screen layouts, so
// that Dispatch sees plain models. A blue-first source is swapped to RGB before the dispatch, a
// blue-first destination after it. The result tells whether the row was converted.
bool TryConvertPixelRow(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                        void* destination, std::int32_t count, std::int16_t alpha,
                        std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                        const GSTransformHandle* transform)
{
    // An empty row is a success even with null pointers, so this test comes before the one for
    // null. The dispatchers, in contrast, answer false to a count of 0.
    if (count <= 0)
        return true;
    if (!source || !destination)
        return false;
    // Done before the comparison below, so that types which differ just in the marker bit count as
    // equal and are copied.
    sourceType = WithoutMarker(sourceType);
    destinationType = WithoutMarker(destinationType);
    const std::int32_t a = alpha ? 1 : 0;

    if (sourceType == destinationType) {
        // The same row holds the same pixels, unless bitmap offsets differ (then the bits move).
        if (source == destination && (sourceType != kPicTypeBitmap ||
                                      std::max(0, sourceBitOffset) == std::max(0, destinationBitOffset)))
            return true;
        if (sourceType == kPicTypeBitmap) {
            // The bit kernel is given no alpha, whatever the caller passed, and moves the bits
            // from one offset to the other.
            BitmapRowKernel(source, kPicTypeBitmap, destination, count, 0, std::max(0, sourceBitOffset),
                            std::max(0, destinationBitOffset));
            return true;
        }
        // A plain copy needs no formulas, so it also serves types that the dispatchers would
        // refuse.
        const std::int64_t bytes = static_cast<std::int64_t>(count) * (ChannelCountOfType(sourceType) + a) *
                                   BytesPerChannelOfType(sourceType);
        // A size of zero or less copies nothing and still counts as success; cast to size_t, a
        // negative one would become a huge length.
        if (bytes > 0)
            std::memmove(destination, source, static_cast<std::size_t>(bytes));
        return true;
    }
    // Has to come before the refusal of negative types below. ConvertScreen32Row comes back here
    // with the 24-bit layout in place of the 32-bit one.
    if (sourceType == kPicTypeScreen32 || destinationType == kPicTypeScreen32)
        return ConvertScreen32Row(sourceType, source, destinationType, destination, count, alpha,
                                  sourceBitOffset, destinationBitOffset, transform);
    if ((sourceType < 0 && sourceType != kPicTypeScreen24) ||
        (destinationType < 0 && destinationType != kPicTypeScreen24))
        return false;
    // A blue-first destination is produced as RGB, which has the same size, and is swapped at the
    // very end.
    const std::int32_t kernelDestination =
        destinationType == kPicTypeScreen24 ? kPicTypeRGB : destinationType;
    // Here the swap is the whole conversion, so nothing is dispatched.
    if (sourceType == kPicTypeRGB && destinationType == kPicTypeScreen24) {
        SwapRedBlueRow(source, destination, count, alpha);
        return true;
    }

    bool done = true;
    if (sourceType == kPicTypeScreen24) {
        // The swap writes the destination before the conversion: refuse first what cannot follow.
        if (!AcceptsTypes(kPicTypeRGB, kernelDestination, DepthOf(kernelDestination)))
            return false;
        // RGB to Lab depends on a transform. If it is missing, the row is refused while a source
        // in place still has its own sample order.
        if (ColorModelOfType(kernelDestination) == kPicTypeLab &&
            !TransformExists(transform, kPicTypeRGB, kernelDestination))
            return false;
        // A destination pixel of 3 bytes or more has room for the swapped RGB pixel, so the
        // destination serves as the intermediate row. 8-bit grey, 16-bit grey and bitmap rows are
        // too small for that and take the buffer, unless the row is converted in place.
        if (source == destination || BytesPerPixelOfType(kernelDestination) >= 3) {
            // Swapped into the destination, then converted there in place.
            SwapRedBlueRow(source, destination, count, alpha);
            // For an RGB destination the swap has already finished the work.
            if (kernelDestination != kPicTypeRGB)
                done = Dispatch(kPicTypeRGB, destination, kernelDestination, destination, count, alpha,
                                sourceBitOffset, destinationBitOffset, transform);
        } else {
            // A smaller destination: the source is swapped chunk by chunk into a stack buffer (it is
            // never written, so other threads may read it meanwhile).
            const std::int32_t sourcePixel = 3 + a;
            const std::int64_t n = ChunkPixels(sourcePixel);
            const bool bitmap = kernelDestination == kPicTypeBitmap;
            // Pixel size plus one alpha sample of the destination's depth: 16-bit grey with alpha
            // advances by 2 + 2 = 4 bytes.
            const std::int64_t destinationPixel =
                bitmap ? 0
                       : static_cast<std::int64_t>(BytesPerPixelOfType(kernelDestination)) +
                             a * BytesPerChannelOfType(kernelDestination);
            alignas(32) std::uint8_t buffer[kBufferBytes];
            // The first chunk that fails ends the loop through done, and the chunks before it stay
            // written.
            for (std::int64_t start = 0; start < count && done; start += n) {
                const std::int64_t c = std::min<std::int64_t>(n, count - start);
                GetRowKernels().swapRedBlue8(Bytes(source) + start * sourcePixel, buffer, c, a != 0);
                std::uint8_t* d =
                    bitmap ? Bytes(destination) + start / 8 : Bytes(destination) + start * destinationPixel;
                done = Dispatch(kPicTypeRGB, buffer, kernelDestination, d, c, alpha, sourceBitOffset,
                                destinationBitOffset, transform);
            }
        }
    } else {
        done = Dispatch(sourceType, source, kernelDestination, destination, count, alpha, sourceBitOffset,
                        destinationBitOffset, transform);
    }
    // Only converted pixels are put into blue-first order.
    if (done && destinationType == kPicTypeScreen24)
        SwapRedBlueRow(destination, destination, count, alpha);
    return done;
}

// For callers that have no use for the result: a row that cannot be converted is passed over
// without notice.
void ConvertPixelRow(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                     void* destination, std::int32_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
                     std::int32_t destinationBitOffset, const GSTransformHandle* transform)
{
    (void)TryConvertPixelRow(sourceType, source, destinationType, destination, count, alpha, sourceBitOffset,
                             destinationBitOffset, transform);
}
