#pragma once
// Picture types: one signed 32-bit code per picture that names its colour model, the number and
// width of its samples and how a row is packed. Every pixel store, row kernel, filter and format
// decides what to do from this code alone, through the pure functions below.
//
// Non-negative codes: bits 0..10 the colour model (grey 0, RGB 1, CMYK 2, bitmap 3, RGB with a
// fourth sample 8 and 9, HIS 10, HSV 11, Lab 12, XYZ 14, n channels 16..31 with n = model - 15),
// plus the depth bits 0x2000 (16-bit), 0x1000 (32-bit float) and 0x0800 (64-bit float), tested in
// that order (the first one set decides), and the marker bit 0x4000, which these functions
// ignore. Negative codes are screen layouts: -1 (the screen's own depth), -8, -15, -16, -24, -32,
// -64.
//
// Samples: 8 and 16-bit unsigned, floats nominally 0..1; Lab a and b carry an offset (128,
// 0x8000, 0.5). Bitmap rows: pixel x is bit 7 - (x mod 8) of byte x / 8, a set bit is black.

#include <cstdint>

// Colour models.
constexpr std::int32_t kPicTypeGrey = 0;
constexpr std::int32_t kPicTypeRGB = 1;
constexpr std::int32_t kPicTypeCMYK = 2;
constexpr std::int32_t kPicTypeBitmap = 3;
constexpr std::int32_t kPicTypeRGBX = 8;
constexpr std::int32_t kPicTypeRGBX2 = 9;
constexpr std::int32_t kPicTypeHIS = 10;
constexpr std::int32_t kPicTypeHSV = 11;
constexpr std::int32_t kPicTypeLab = 12;
constexpr std::int32_t kPicTypeXYZ = 14;
constexpr std::int32_t kPicTypeNChannel1 = 16;
constexpr std::int32_t kPicTypeNChannel16 = 31;

// Screen types.
constexpr std::int32_t kPicTypeScreen = -1;
constexpr std::int32_t kPicTypeScreen8 = -8;
constexpr std::int32_t kPicTypeScreen15 = -15;
constexpr std::int32_t kPicTypeScreen16 = -16;
constexpr std::int32_t kPicTypeScreen24 = -24;
constexpr std::int32_t kPicTypeScreen32 = -32;
constexpr std::int32_t kPicTypeScreen64 = -64;

// Depth and marker bits.
constexpr std::int32_t kPicDepthDouble = 0x0800;
constexpr std::int32_t kPicDepthFloat = 0x1000;
constexpr std::int32_t kPicDepth16 = 0x2000;
constexpr std::int32_t kPicDepthMask = 0x3800;
constexpr std::int32_t kPicMarkerBit = 0x4000;

namespace gs::detail {

// Bits per pixel of the 8-bit form of models 0..127; -1 where the model has no pixel size.
constexpr std::int32_t PictureModelBits(std::int32_t model)
{
    switch (model) {
    case 0:
        return 8;
    case 1:
        return 24;
    case 2:
        return 32;
    case 3:
        return 1;
    case 8:
    case 9:
        return 32;
    case 10:
    case 11:
    case 12:
    case 14:
        return 24;
    default:
        if (model >= 16 && model <= 31)
            return 8 * (model - 15);
        return -1;
    }
}

// Channels of models 0..127 (and the one-channel code 302); 0 for codes that are no model.
constexpr std::int32_t PictureModelChannels(std::int32_t model)
{
    switch (model) {
    case 0:
    case 3:
    case 302:
        return 1;
    case 1:
    case 10:
    case 11:
    case 12:
    case 14:
        return 3;
    case 2:
    case 8:
    case 9:
        return 4;
    default:
        if (model >= 16 && model <= 31)
            return model - 15;
        return 0;
    }
}

// The multiplier of the first depth bit found (0x2000, 0x1000, 0x0800 in that order).
constexpr std::int32_t PictureDepthFactor(std::int32_t type)
{
    if (type & kPicDepth16)
        return 2;
    if (type & kPicDepthFloat)
        return 4;
    if (type & kPicDepthDouble)
        return 8;
    return 1;
}

} // namespace gs::detail

// Negative type: the type itself; else the type without the depth and marker bits.
constexpr std::int32_t ColorModelOfType(std::int32_t type)
{
    return type < 0 ? type : (type & ~(kPicDepthMask | kPicMarkerBit));
}

// Negative type: 0; else type AND 0x3800.
constexpr std::int32_t BitDepthFlagsOfType(std::int32_t type)
{
    return type < 0 ? 0 : (type & kPicDepthMask);
}

// Bytes of one sample (or mask value) at depth flags 0, kPicDepth16 or kPicDepthFloat: 1, 2 or 4.
constexpr std::int32_t SampleBytesOfDepth(std::int32_t depth)
{
    return depth == kPicDepth16 ? 2 : depth == kPicDepthFloat ? 4 : 1;
}

constexpr std::int32_t ChannelCountOfType(std::int32_t type)
{
    switch (type) {
    case -8:
        return 1;
    case -15:
    case -16:
        return 2;
    case -24:
        return 3;
    case -32:
    case -64:
        return 4;
    default:
        if (type < 0)
            return 0;
        return gs::detail::PictureModelChannels(ColorModelOfType(type));
    }
}

// Bitmap and screen types 1; else 2, 4 or 8 for the first depth bit found, 1 without.
constexpr std::int32_t BytesPerChannelOfType(std::int32_t type)
{
    if (type == kPicTypeBitmap || type < 0)
        return 1;
    return gs::detail::PictureDepthFactor(type);
}

// Bytes per channel x channels (bitmap 1; -15 and -16 give 2, -64 gives 4).
constexpr std::int32_t BytesPerPixelOfType(std::int32_t type)
{
    return BytesPerChannelOfType(type) * ChannelCountOfType(type);
}

// -1 for -1 and for codes without a pixel size; minus the type for other screen types; else the
// 8-bit model's bits (looked up on type AND 0x7F) times the depth factor.
constexpr std::int32_t BitsPerPixelOfType(std::int32_t type)
{
    if (type == -1)
        return -1;
    if (type < 0)
        return -type;
    // Codes at or above 128 in the model bits have no pixel size.
    if ((ColorModelOfType(type) & ~0x7F) != 0)
        return -1;
    std::int32_t bits = gs::detail::PictureModelBits(type & 0x7F);
    if (bits < 0)
        return -1;
    return bits * gs::detail::PictureDepthFactor(type);
}

// Bitmap 1; else bits per pixel / channels, or the bits per pixel when that is 0 or less or the
// type has no channels.
constexpr std::int32_t BitsPerChannelOfType(std::int32_t type)
{
    if (type == kPicTypeBitmap)
        return 1;
    std::int32_t bits = BitsPerPixelOfType(type);
    std::int32_t channels = ChannelCountOfType(type);
    if (bits <= 0 || channels <= 0)
        return bits;
    return bits / channels;
}

// 16-bit samples: not negative and bit 0x2000 set.
constexpr bool Is16BitType(std::int32_t type)
{
    return type >= 0 && (type & kPicDepth16) != 0;
}

// 32-bit float samples: not negative and 0x1000 is the depth bit that decides (a type that also
// carries 0x2000 counts as 16-bit, as everywhere else).
constexpr bool IsFloatType(std::int32_t type)
{
    return type >= 0 && (type & (kPicDepth16 | kPicDepthFloat)) == kPicDepthFloat;
}

// 64-bit float samples: not negative and 0x0800 is the depth bit that decides.
constexpr bool IsDoubleType(std::int32_t type)
{
    return type >= 0 && (type & kPicDepthMask) == kPicDepthDouble;
}

// -24, -32, -64.
constexpr bool IsDirectColorScreenType(std::int32_t type)
{
    return type < -23;
}

// Bitmap; or grey, RGB, CMYK, Lab in 8-bit, 16-bit or float.
constexpr bool IsEditablePictureType(std::int32_t type)
{
    if (type == kPicTypeBitmap)
        return true;
    if (type < 0)
        return false;
    std::int32_t model = ColorModelOfType(type);
    std::int32_t depth = BitDepthFlagsOfType(type);
    if (model != 0 && model != 1 && model != 2 && model != 12)
        return false;
    return depth == 0 || depth == kPicDepthFloat || depth == kPicDepth16;
}

// Screen types: 16-bit RGB for -64, RGB for the others; models 8 and 9: RGB of the same depth;
// any other type unchanged (the marker bit counts here).
constexpr std::int32_t PlainRGBType(std::int32_t type)
{
    if (type < 0)
        return type == -64 ? (kPicDepth16 | kPicTypeRGB) : kPicTypeRGB;
    std::int32_t withoutDepth = type & ~kPicDepthMask;
    if (withoutDepth == 8 || withoutDepth == 9)
        return (type & kPicDepthMask) | kPicTypeRGB;
    return type;
}

// Screen types: RGB; HIS and HSV: RGB of their depth; else model OR depth flags.
constexpr std::int32_t DisplayModelType(std::int32_t type)
{
    if (type < 0)
        return kPicTypeRGB;
    std::int32_t model = ColorModelOfType(type);
    std::int32_t depth = BitDepthFlagsOfType(type);
    if (model == kPicTypeHIS || model == kPicTypeHSV)
        return kPicTypeRGB | depth;
    return model | depth;
}

// The type of pictures drawn straight to the screen or into device bitmaps.
constexpr std::int32_t ScreenPictureType()
{
    return kPicTypeScreen24;
}

// No extra channels; the channel count is written and returned.
inline std::int32_t GetTypeChannelLayout(std::int32_t type, std::int32_t* extraChannels,
                                         std::int32_t* channels)
{
    std::int32_t count = ChannelCountOfType(type);
    if (extraChannels)
        *extraChannels = 0;
    if (channels)
        *channels = count;
    return count;
}

// The bytes one pixel takes in a row of a pixel store: whole bytes of its bits per pixel. This is
// BytesPerPixelOfType for every type but -64, whose pixel of four 16-bit samples takes 8 bytes
// although BytesPerPixelOfType counts one byte a channel for screen types; row lengths and pixel
// addresses use this so that they cover the whole pixel. Bitmap 1 (pixels are addressed by
// byte x / 8); 0 for codes without a pixel size.
constexpr std::int32_t StoredBytesPerPixelOfType(std::int32_t type)
{
    if (type == kPicTypeBitmap)
        return 1;
    if (type < 0) {
        std::int32_t bits = BitsPerPixelOfType(type);
        return bits > 0 ? (bits + 7) / 8 : 0;
    }
    return BytesPerPixelOfType(type);
}

// The packed length of a row of `width` pixels: (width + 7) / 8 bytes for a bitmap, else width x
// the stored bytes per pixel. Screen types of 15 and 16 bits take two bytes a pixel, -64 eight.
constexpr std::int64_t PackedRowBytesOfType(std::int32_t type, std::int64_t width)
{
    if (type == kPicTypeBitmap)
        return (width + 7) / 8;
    return width * StoredBytesPerPixelOfType(type);
}

// The width and kind of a pixel's samples: bytes, 16-bit, float, double.
enum class SampleDepth { k8, k16, kFloat, kDouble };

// A picture type decoded once at the entry of an operation: the samples of a pixel, their depth and
// width, and the bytes a pixel takes in a row. The operations on pixels size their rows and address
// their pixels from it alone. The pixel's bytes are its stored bytes (StoredBytesPerPixelOfType);
// screen pixels hold one byte a sample, except the 64-bit layout, whose four samples are 16-bit
// (the packed words of -15 and -16 count as two byte samples).
struct PixelFormat
{
    std::int32_t type = 0;
    bool bitmap = false;
    // Samples a pixel (a bitmap 1).
    std::int32_t channels = 0;
    SampleDepth depth = SampleDepth::k8;
    // Bytes a sample: 1, 2, 4 or 8.
    std::int32_t sampleBytes = 1;
    // Bytes a pixel takes in a row (a bitmap 1: its pixels are addressed by bits).
    std::int32_t pixelBytes = 0;

    // The samples of `pixels` pixels.
    constexpr std::int64_t Samples(std::int64_t pixels) const { return pixels * channels; }
    // The byte offset of pixel x in a row (not for bitmaps).
    constexpr std::int64_t Offset(std::int64_t x) const { return x * pixelBytes; }
};

constexpr PixelFormat FormatOfType(std::int32_t type)
{
    PixelFormat f;
    f.type = type;
    f.bitmap = type == kPicTypeBitmap;
    f.channels = f.bitmap ? 1 : ChannelCountOfType(type);
    f.pixelBytes = StoredBytesPerPixelOfType(type);
    if (type < 0)
        f.sampleBytes = f.channels > 0 && f.pixelBytes / f.channels == 2 ? 2 : 1;
    else if (!f.bitmap)
        f.sampleBytes = BytesPerChannelOfType(type);
    f.depth = f.sampleBytes == 2   ? SampleDepth::k16
              : f.sampleBytes == 4 ? SampleDepth::kFloat
              : f.sampleBytes == 8 ? SampleDepth::kDouble
                                   : SampleDepth::k8;
    return f;
}
