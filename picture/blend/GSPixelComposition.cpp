// Composition of pixels in a picture type's own layout.

#include "picture/blend/GSPixelComposition.h"

#include "picture/blend/GSRasterOperation.h"
#include "pixel/types/GSPictureTypes.h"

namespace {

// Composes a row of pixels through the raster operation that fits their sample type.
// ComposePixelsOfType turns away types without a composition, adds the type's flags to the mode
// word and chooses the sample type for Compose. Compose casts the untyped rows and calls Entry
// once, or twice when the fourth sample is composed apart from the colour. The Entry overloads let
// the pointer type select the depth and put the arguments into the order of the raster operation.
// Nothing is kept between calls.
void Entry(const std::uint8_t* s, const std::uint8_t* sa, std::uint8_t* d, std::uint8_t* da, std::int32_t c,
           std::int32_t ss, std::int32_t sas, std::int32_t ds, std::int32_t das, bool w, std::int32_t n,
           float o, std::uint32_t m)
{
    GSRasterOperation8(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

void Entry(const std::uint16_t* s, const std::uint16_t* sa, std::uint16_t* d, std::uint16_t* da,
           std::int32_t c, std::int32_t ss, std::int32_t sas, std::int32_t ds, std::int32_t das, bool w,
           std::int32_t n, float o, std::uint32_t m)
{
    GSRasterOperation16(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

void Entry(const float* s, const float* sa, float* d, float* da, std::int32_t c, std::int32_t ss,
           std::int32_t sas, std::int32_t ds, std::int32_t das, bool w, std::int32_t n, float o,
           std::uint32_t m)
{
    GSRasterOperationFloat(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

template <class T>
void Compose(bool fourthApart, std::int32_t channels, const void* src, const void* srcAlpha,
             std::int32_t srcStep, std::int32_t srcAlphaStep, void* dst, void* dstAlpha, std::int32_t dstStep,
             std::int32_t dstAlphaStep, bool writeAlpha, std::int32_t count, float opacity,
             std::uint32_t mode)
{
    const auto* s = static_cast<const T*>(src);
    const auto* sa = static_cast<const T*>(srcAlpha);
    auto* d = static_cast<T*>(dst);
    auto* da = static_cast<T*>(dstAlpha);
    // The fourth sample is a one-component row in mode 1 that keeps only the ignore-mask flag of
    // the mode word. It passes false for writeAlpha, so the destination alpha is composed once, by
    // the colour call.
    if (fourthApart) {
        // The fourth sample first (only with the whole colour), reading the alpha before the
        // colour's composition writes it.
        if (!(mode & ROPChannelSelect))
            Entry(s + 3, sa, d + 3, da, 1, srcStep, srcAlphaStep, dstStep, dstAlphaStep, false, count,
                  opacity, 1u | (mode & ROPFlagIgnoreMask));
        // The steps still span whole four-sample pixels, so three channels leave the fourth sample
        // as the first call left it. Keep-zero has no effect on this path, since the raster
        // operation applies it only to four components.
        Entry(s, sa, d, da, 3, srcStep, srcAlphaStep, dstStep, dstAlphaStep, writeAlpha, count, opacity,
              mode);
        return;
    }
    Entry(s, sa, d, da, channels, srcStep, srcAlphaStep, dstStep, dstAlphaStep, writeAlpha, count, opacity,
          mode);
}

} // namespace

bool CanComposePixelsOfType(std::int32_t type)
{
    const PixelFormat f = FormatOfType(type);
    return !f.bitmap && f.depth != SampleDepth::kDouble && f.channels > 0;
}

std::uint32_t ROPPixelFlagsOfType(std::int32_t type)
{
    // Negative types, among them the screen layouts, skip the colour model lookup. Lab returns at
    // once, so a type gets at most one of the two flags.
    if (type >= 0 && ColorModelOfType(type) == kPicTypeLab)
        return ROPFlagLab;
    return IsDirectColorScreenType(type) ? ROPFlagBGR : 0u;
}

void ComposePixelsOfType(std::int32_t type, std::int32_t channels, const void* src, const void* srcAlpha,
                         std::int32_t srcStep, std::int32_t srcAlphaStep, void* dst, void* dstAlpha,
                         std::int32_t dstStep, std::int32_t dstAlphaStep, bool writeAlpha, std::int32_t count,
                         float opacity, std::uint32_t mode)
{
    // An unsupported type leaves the destination and its alpha untouched, and the caller gets no
    // signal; CanComposePixelsOfType tells beforehand.
    if (!CanComposePixelsOfType(type))
        return;
    const PixelFormat f = FormatOfType(type);
    const std::uint32_t number = ROPModeNumber(mode);
    // Copy (0) and normal (1) treat the components alike and can take all four in one call. Both
    // rows must be present because s + 3 and d + 3 would turn a null pointer into one that no
    // longer tests as null.
    const bool fourthApart = channels == 4 && f.channels == 4 &&
                             ChannelCountOfType(PlainRGBType(type)) == 3 && number != 0 && number != 1 &&
                             src && dst;
    // The flags are added to the caller's, so a Lab or BGR flag already in the mode word stays set
    // whatever the type.
    mode |= ROPPixelFlagsOfType(type);
    switch (f.depth) {
    case SampleDepth::k8:
        Compose<std::uint8_t>(fourthApart, channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha,
                              dstStep, dstAlphaStep, writeAlpha, count, opacity, mode);
        break;
    case SampleDepth::k16:
        Compose<std::uint16_t>(fourthApart, channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha,
                               dstStep, dstAlphaStep, writeAlpha, count, opacity, mode);
        break;
    case SampleDepth::kFloat:
        Compose<float>(fourthApart, channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha, dstStep,
                       dstAlphaStep, writeAlpha, count, opacity, mode);
        break;
    // Not reached, because the check at the top has already rejected this depth.
    case SampleDepth::kDouble:
        break;
    }
}
