// The colour model row kernels: one member per source model and depth.

#include "colour/conversion/ColorModelRowKernels.h"

#include "colour/conversion/RowKernels_p.h"
#include "colour/models/GSHISConversion.h"
#include "colour/models/GSHSVConversion.h"
#include "colour/value/GSColorSeparation.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Pieces of HIS, HSV and Lab rows reduced to a bitmap go through a grey buffer of this many pixels.
constexpr std::int64_t kBitmapPiece = 2048;

// Resolves the pair only where a CMYK conversion runs, so callers hand the pointer down as they
// got it, null included. A non-null pair is returned without touching the main one.
const GSColorSeparation* SeparationOrMain(const GSColorSeparation* separation)
{
    return separation ? separation : GetMainSeparation();
}

// The colour model of a destination of the kernel's depth; -1 when the depth differs.
std::int32_t ModelAtDepth(std::int32_t type, std::int32_t depth)
{
    // Negative types are turned away before their flags are looked at. The -1 matches no case in
    // the switches of this file, so a destination of another depth stays untouched.
    if (type < 0 || BitDepthFlagsOfType(type) != depth)
        return -1;
    return ColorModelOfType(type);
}

// Samples per pixel of a model's rows (without alpha); 0 for models these kernels do not write.
int ColorSamples(std::int32_t model)
{
    // Only the bitmap kernel asks for this. The -1 of ModelAtDepth also ends in the default, and
    // the 0 makes that kernel return before it writes.
    switch (model) {
    case kPicTypeGrey:
        return 1;
    case kPicTypeRGB:
    case kPicTypeHIS:
    case kPicTypeHSV:
    case kPicTypeLab:
        return 3;
    case kPicTypeCMYK:
        return 4;
    default:
        return 0;
    }
}

// Reads one bit, counted from the most significant bit of row[0]. Position 10 is byte 1 with mask
// 0x80 >> 2 = 0x20. The position must not be negative.
bool BitAt(const std::uint8_t* row, std::int64_t position)
{
    return (row[position >> 3] & (0x80 >> (position & 7))) != 0;
}

// Writes count bits from the bit offset, most significant bit first; isBlack(i) decides pixel i.
// Only the addressed bits of the first and last byte change. Forwards: the byte written never lies
// after the pixels still to be read when the source is the same row.
template <class F>
void WriteBitRow(std::uint8_t* destination, std::int32_t bitOffset, std::int64_t count, F isBlack)
{
    if (count <= 0)
        return;
    // From here the offset is split into whole bytes and a bit of 0 to 7. Offset 3 with 10 pixels
    // puts 5 pixels into bits 3 to 7 of the first byte, skips the whole-byte loop and puts the
    // other 5 into bits 0 to 4 of the next byte.
    destination += bitOffset >> 3;
    int bit = bitOffset & 7;
    std::int64_t i = 0;
    if (bit) {
        // The byte is built in a local and stored after its last pixel is decided. With source and
        // destination in the same row, an earlier store could change samples that isBlack has yet
        // to read.
        std::uint8_t byte = *destination;
        for (; bit < 8 && i < count; ++bit, ++i) {
            std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> bit);
            byte =
                isBlack(i) ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
        }
        *destination++ = byte;
    }
    // All 8 bits are replaced here, so the old byte is not read. The row is byte-aligned at this
    // point, unless the head already used up the count, in which case neither this loop nor the
    // tail runs.
    for (; count - i >= 8; i += 8) {
        std::uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
            if (isBlack(i + b))
                byte = static_cast<std::uint8_t>(byte | (0x80 >> b));
        *destination++ = byte;
    }
    // Fewer than 8 pixels are left and they start at bit 0. The byte is read first so that the
    // bits after the last pixel survive.
    if (i < count) {
        std::uint8_t byte = *destination;
        for (int b = 0; i < count; ++b, ++i) {
            std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> b);
            byte =
                isBlack(i) ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
        }
        *destination = byte;
    }
}

// Copies count bits between bit rows. The copy runs backwards when the source lies before the
// destination in memory, or both are the same row and the source offset is smaller.
void CopyBits(const std::uint8_t* source, std::int32_t sourceOffset, std::uint8_t* destination,
              std::int32_t destinationOffset, std::int64_t count)
{
    if (count <= 0)
        return;
    // Both offsets are reduced to a byte address and a bit of 0 to 7, so the comparisons below
    // work on actual positions, however the caller divided them between pointer and offset.
    source += sourceOffset >> 3;
    sourceOffset &= 7;
    destination += destinationOffset >> 3;
    destinationOffset &= 7;
    if (source == destination && sourceOffset == destinationOffset)
        return;
    if (sourceOffset == destinationOffset) {
        // Whole bytes move as they are; the partial first and last bytes keep their other bits.
        std::int64_t first = destinationOffset;
        // Offset 3 with 10 bits gives endBit 13 and lastByte 1. firstMask is 0x1F (bits 3 to 7)
        // and lastMask is 0xFF << 3, cut to 0xF8 (bits 0 to 4 of the last byte).
        std::int64_t endBit = first + count;
        std::int64_t lastByte = (endBit - 1) >> 3;
        std::uint8_t firstMask = static_cast<std::uint8_t>(0xFF >> first);
        std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << (7 - ((endBit - 1) & 7)));
        // The whole run lies within one byte, so both masks apply together. Offset 2 with 3 bits
        // gives 0x3F & 0xF8 = 0x38, which is bits 2, 3 and 4.
        if (lastByte == 0) {
            std::uint8_t mask = static_cast<std::uint8_t>(firstMask & lastMask);
            destination[0] = static_cast<std::uint8_t>((destination[0] & ~mask) | (source[0] & mask));
            return;
        }
        // Both edge bytes are worked out before anything is stored and written only after the
        // move. If the rows overlap, the move may overwrite source[0] or source[lastByte], and an
        // early store of an edge may change a byte the move still has to read.
        std::uint8_t head =
            static_cast<std::uint8_t>((destination[0] & ~firstMask) | (source[0] & firstMask));
        std::uint8_t tail =
            static_cast<std::uint8_t>((destination[lastByte] & ~lastMask) | (source[lastByte] & lastMask));
        // With lastByte at 1 there are only the two edge bytes and nothing between them to move.
        if (lastByte > 1)
            std::memmove(destination + 1, source + 1, static_cast<std::size_t>(lastByte - 1));
        destination[0] = head;
        destination[lastByte] = tail;
        return;
    }
    // Shifted copies go bit by bit. Each call reads, changes and stores one byte, so the
    // neighbouring bits outside the run keep their values.
    auto setBit = [destination](std::int64_t position, bool value) {
        std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (position & 7));
        std::uint8_t& byte = destination[position >> 3];
        byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
    };
    // The direction keeps unread source bits from being overwritten. In the same byte with source
    // offset 0 and destination offset 3, a forward copy would store bit 0 over bit 3 before bit 3
    // had been read.
    const bool backwards =
        source < destination || (source == destination && sourceOffset < destinationOffset);
    if (backwards) {
        for (std::int64_t i = count - 1; i >= 0; --i)
            setBit(destinationOffset + i, BitAt(source, sourceOffset + i));
    } else {
        for (std::int64_t i = 0; i < count; ++i)
            setBit(destinationOffset + i, BitAt(source, sourceOffset + i));
    }
}

// Copies count pixels of `samples` samples (+ alpha) of type T; nothing onto the same row.
template <class T>
void CopyPixels(const void* source, void* destination, std::int64_t count, int samples, bool alpha)
{
    if (source == destination || count <= 0)
        return;
    // memmove allows rows that partly overlap. The count is widened before the multiplication, so
    // the byte size is computed as size_t: 100 pixels of 3 samples plus alpha at 16 bits are 100 *
    // 4 * 2 = 800 bytes.
    std::memmove(destination, source,
                 static_cast<std::size_t>(count) * (samples + (alpha ? 1 : 0)) * sizeof(T));
}

// Pixels of one colour value spread into `outSamples` samples with fixed values around it, from
// the last pixel to the first (every output pixel is at least as large).
template <class T, class F>
void SpreadPixels(const T* source, T* destination, std::int64_t count, int inSamples, int outSamples,
                  bool alpha, F make)
{
    const int in = inSamples + (alpha ? 1 : 0);
    const int out = outSamples + (alpha ? 1 : 0);
    // Walking down keeps the unread pixels intact when both rows are the same. Grey with alpha to
    // RGB with alpha writes pixel i at samples 4i to 4i + 3, while the pixels still to be read end
    // at sample 2i - 1.
    for (std::int64_t i = count - 1; i >= 0; --i) {
        const T* s = source + i * in;
        T v[5];
        // The alpha and the new colour go into locals before the first store, because pixel 0 is
        // read from and written to the same place in an in-place conversion. v must hold
        // outSamples values, of which there are at most 4 here.
        T a = alpha ? s[inSamples] : T{};
        make(s, v);
        T* d = destination + i * out;
        for (int k = 0; k < outSamples; ++k)
            d[k] = v[k];
        if (alpha)
            d[outSamples] = a;
    }
}

// ---- sample depths -----------------------------------------------------------------------------------

// The rows of one hue model at one depth.
template <class T> struct HueRows
{
    // Each row takes source, destination, pixel count and alpha flag. The three pointers have the
    // same type, so the compiler does not notice when an initialiser lists them in the wrong
    // order.
    void (*toRGB)(const T*, T*, std::int32_t, bool);
    void (*toGrey)(const T*, T*, std::int32_t, bool);
    void (*fromRGB)(const T*, T*, std::int32_t, bool);
};

// What a depth's members share: the full and neutral sample, the depth flags, the RGB to grey row
// of the processor's kernels, the colour separation's rows and the HIS and HSV rows.
template <class T> struct Depth;

// Samples of 8 bits carry no depth flag, so kFlags is 0 and ModelAtDepth accepts only types whose
// depth bits are all clear. The T of every specialisation must be the sample type its separation
// and hue rows work on.
template <> struct Depth<std::uint8_t>
{
    using T = std::uint8_t;
    static constexpr T kMax = 255;
    static constexpr T kNeutral = 128;
    static constexpr std::int32_t kFlags = 0;
    static void RGBToGrey(const T* s, T* d, std::int64_t n, bool a)
    {
        GetRowKernels().rgbToGrey8(s, d, n, a);
    }
    static void RGBToCMYK(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        // The separation's rows take the alpha flag as a 16-bit integer, unlike the grey and hue
        // rows, which take a bool. Callers therefore pass 1 or 0.
        c->RGB8ToCMYK8(s, d, n, a);
    }
    static void CMYKToRGB(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        c->CMYK8ToRGB8(s, d, n, a);
    }
    // The order is that of HueRows: to RGB, to grey, from RGB.
    static constexpr HueRows<T> kHIS{ConvertHIS8ToRGB8, ConvertHIS8ToGrey8, ConvertRGB8ToHIS8};
    static constexpr HueRows<T> kHSV{HSVToRGBRow8, HSVToGreyRow8, RGBToHSVRow8};
};

// The weighted grey sum still fits 32 bits at this depth, since its largest value is 256 * 65535 =
// 16776960.
template <> struct Depth<std::uint16_t>
{
    using T = std::uint16_t;
    static constexpr T kMax = 65535;
    static constexpr T kNeutral = 0x8000;
    static constexpr std::int32_t kFlags = kPicDepth16;
    static void RGBToGrey(const T* s, T* d, std::int64_t n, bool a)
    {
        GetRowKernels().rgbToGrey16(s, d, n, a);
    }
    static void RGBToCMYK(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        c->RGB16ToCMYK16(s, d, n, a);
    }
    static void CMYKToRGB(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        c->CMYK16ToRGB16(s, d, n, a);
    }
    static constexpr HueRows<T> kHIS{ConvertHIS16ToRGB16, ConvertHIS16ToGrey16, ConvertRGB16ToHIS16};
    static constexpr HueRows<T> kHSV{HSVToRGBRow16, HSVToGreyRow16, RGBToHSVRow16};
};

// Full scale is 1.0, and the fixed values for grey follow from it: K is 1 - g and the neutral Lab
// value is 0.5. Spreading grey does not clamp, so a grey of 1.25 gives a K of -0.25.
template <> struct Depth<float>
{
    using T = float;
    static constexpr T kMax = 1.0f;
    static constexpr T kNeutral = 0.5f;
    static constexpr std::int32_t kFlags = kPicDepthFloat;
    static void RGBToGrey(const T* s, T* d, std::int64_t n, bool a)
    {
        GetRowKernels().rgbToGreyFloat(s, d, n, a);
    }
    static void RGBToCMYK(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        c->RGBFloatToCMYKFloat(s, d, n, a);
    }
    static void CMYKToRGB(const GSColorSeparation* c, const T* s, T* d, std::int32_t n, std::int16_t a)
    {
        c->CMYKFloatToRGBFloat(s, d, n, a);
    }
    static constexpr HueRows<T> kHIS{ConvertHISFloatToRGBFloat, ConvertHISFloatToGreyFloat,
                                     ConvertRGBFloatToHISFloat};
    static constexpr HueRows<T> kHSV{HSVToRGBRowFloat, HSVToGreyRowFloat, RGBToHSVRowFloat};
};

// Row functions take 32-bit counts; longer rows go in pieces.
template <class T>
void InPieces(void (*f)(const T*, T*, std::int32_t, bool), const T* s, int in, T* d, int out,
              std::int64_t count, bool alpha)
{
    // 2^30 pixels fit a 32-bit count. A row of 2^30 + 2^29 pixels takes two calls, one of 2^30 and
    // one of 2^29. Pieces run forwards, which suits the callers here because their output pixels
    // are never larger than the input pixels; a widening row in place would overwrite later
    // pieces.
    constexpr std::int64_t kPiece = std::int64_t{1} << 30;
    for (std::int64_t i = 0; i < count; i += kPiece)
        f(s + i * in, d + i * out, static_cast<std::int32_t>(std::min(kPiece, count - i)), alpha);
}

// ---- grey ------------------------------------------------------------------------------------------

// The grey member for every depth but the bitmap destination (8-bit only, done by the caller).
template <class T> bool GreyToModel(const T* s, std::int32_t model, T* d, std::int64_t count, bool alpha)
{
    // Returns false, with nothing written, for a model without a case, the -1 of ModelAtDepth
    // included. All widening cases go through SpreadPixels, so they also work within one row.
    switch (model) {
    case kPicTypeGrey:
        CopyPixels<T>(s, d, count, 1, alpha);
        return true;
    case kPicTypeRGB:
        SpreadPixels<T>(s, d, count, 1, 3, alpha, [](const T* p, T* v) { v[0] = v[1] = v[2] = p[0]; });
        return true;
    case kPicTypeCMYK:
        SpreadPixels<T>(s, d, count, 1, 4, alpha, [](const T* p, T* v) {
            v[0] = v[1] = v[2] = T{};
            // All of the darkness goes into K: an 8-bit grey of 200 becomes (0, 0, 0, 55), and
            // CMYKToGrey turns that back into 256 * 200 >> 8 = 200.
            v[3] = static_cast<T>(Depth<T>::kMax - p[0]);
        });
        return true;
    case kPicTypeHIS:
        // The grey value goes into the middle sample, the intensity. HSV below has its value in
        // the last sample, so the two cases cannot share one lambda.
        SpreadPixels<T>(s, d, count, 1, 3, alpha, [](const T* p, T* v) {
            v[0] = v[2] = T{};
            v[1] = p[0];
        });
        return true;
    case kPicTypeHSV:
        SpreadPixels<T>(s, d, count, 1, 3, alpha, [](const T* p, T* v) {
            v[0] = v[1] = T{};
            v[2] = p[0];
        });
        return true;
    case kPicTypeLab:
        SpreadPixels<T>(s, d, count, 1, 3, alpha, [](const T* p, T* v) {
            v[0] = p[0];
            // Only L carries the grey. The other two samples sit at the middle of their range,
            // which stands for no colour.
            v[1] = v[2] = Depth<T>::kNeutral;
        });
        return true;
    default:
        return false;
    }
}

// ---- CMYK to grey ---------------------------------------------------------------------------------

template <class T> std::uint32_t CMYKGreySum(const T* p)
{
    // Signed 32-bit values let the differences go below zero before they are clamped: C 100 with K
    // 200 gives 255 - 300 = -45, hence 0. The weights add up to 256, so the sum shifted right by 8
    // stays within the sample range. The 8-bit bitmap test uses the unshifted sum.
    std::int32_t k = p[3];
    std::int32_t r = std::max<std::int32_t>(0, Depth<T>::kMax - p[0] - k);
    std::int32_t g = std::max<std::int32_t>(0, Depth<T>::kMax - p[1] - k);
    std::int32_t b = std::max<std::int32_t>(0, Depth<T>::kMax - p[2] - k);
    return static_cast<std::uint32_t>(77 * r + 153 * g + 26 * b);
}

// The negated comparison also sends NaN to 0, which v <= 0 would let through to the second line,
// where it would become 1.
float ClampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Integer samples: the integer weights over 256; floats: 0.3, 0.59 and 0.11 of R', G', B' clamped.
template <class T> void CMYKToGrey(const T* s, T* d, std::int64_t count, bool alpha)
{
    const int in = alpha ? 5 : 4, out = alpha ? 2 : 1;
    // Forwards, because the output pixel is smaller than the input pixel. In the same row, pixel i
    // is never written beyond the place it was read from.
    for (std::int64_t i = 0; i < count; ++i) {
        const T* p = s + i * in;
        T a = alpha ? p[4] : T{};
        if constexpr (std::is_same_v<T, float>) {
            // Each channel is clamped before it is weighted, so surplus ink in one channel cannot
            // darken the others. C 0.9 with K 0.3 gives -0.2 and counts as 0.
            float r = ClampUnit(1.0f - p[0] - p[3]) * 0.3f;
            float g = ClampUnit(1.0f - p[1] - p[3]) * 0.59f;
            float b = ClampUnit(1.0f - p[2] - p[3]) * 0.11f;
            float sum = r + g;
            d[i * out] = sum + b;
        } else {
            // Pure 8-bit cyan (255, 0, 0, 0) leaves R' 0 and G' and B' 255: (153 + 26) * 255 =
            // 45645, and shifted right by 8 that is 178.
            d[i * out] = static_cast<T>(CMYKGreySum(p) >> 8);
        }
        if (alpha)
            d[i * out + 1] = a;
    }
}

// ---- Lab to grey ----------------------------------------------------------------------------------

template <class T> void LabToGrey(const T* s, T* d, std::int64_t count, bool alpha)
{
    const int in = alpha ? 4 : 3, out = alpha ? 2 : 1;
    // L is taken over unchanged and the two colour samples are dropped. The output pixel is
    // smaller, so the forward walk also works within one row.
    for (std::int64_t i = 0; i < count; ++i) {
        T l = s[i * in];
        T a = alpha ? s[i * in + 3] : T{};
        d[i * out] = l;
        if (alpha)
            d[i * out + 1] = a;
    }
}

// ---- the members of every depth --------------------------------------------------------------------

template <class T>
void RGBKernel(const T* s, std::int32_t destinationType, T* d, std::int32_t count, bool alpha,
               const GSColorSeparation* separation)
{
    const int step = alpha ? 4 : 3;
    // This is also the second stage of the CMYK and hue kernels, which call it with s and d on the
    // same row. The rows called for CMYK, HIS and HSV must therefore accept one row as both source
    // and destination. Lab has no case and writes nothing.
    switch (ModelAtDepth(destinationType, Depth<T>::kFlags)) {
    case kPicTypeGrey:
        Depth<T>::RGBToGrey(s, d, count, alpha);
        break;
    case kPicTypeRGB:
        CopyPixels<T>(s, d, count, 3, alpha);
        break;
    case kPicTypeCMYK:
        // The only use of the separation in this kernel, so a null pair is looked up for CMYK
        // destinations alone.
        Depth<T>::RGBToCMYK(SeparationOrMain(separation), s, d, count, alpha ? 1 : 0);
        break;
    case kPicTypeHIS:
        // A hue pixel has as many samples as an RGB pixel, so the same step serves both sides.
        InPieces<T>(Depth<T>::kHIS.fromRGB, s, step, d, step, count, alpha);
        break;
    case kPicTypeHSV:
        InPieces<T>(Depth<T>::kHSV.fromRGB, s, step, d, step, count, alpha);
        break;
    default:
        break;
    }
}

// Converts CMYK to another model of the same depth. Grey is computed straight from the inks and
// needs no separation; HIS and HSV take two stages through RGB. Lab and types of another depth
// write nothing. The count is not tested here, so callers must have ruled out zero and negative
// counts.
template <class T>
void CMYKKernel(const T* s, std::int32_t destinationType, T* d, std::int32_t count, bool alpha,
                const GSColorSeparation* separation)
{
    const std::int32_t model = ModelAtDepth(destinationType, Depth<T>::kFlags);
    switch (model) {
    case kPicTypeGrey:
        CMYKToGrey(s, d, count, alpha);
        break;
    case kPicTypeCMYK:
        CopyPixels<T>(s, d, count, 4, alpha);
        break;
    case kPicTypeRGB:
    case kPicTypeHIS:
    case kPicTypeHSV:
        // The RGB row is built in the destination itself. It has the same size as the HIS or HSV
        // row that replaces it, so no buffer is needed. The model was checked by the case labels,
        // so an unhandled type never leaves a stray RGB row behind.
        Depth<T>::CMYKToRGB(SeparationOrMain(separation), s, d, count, alpha ? 1 : 0);
        if (model != kPicTypeRGB)
            RGBKernel<T>(d, destinationType, d, count, alpha, separation);
        break;
    default:
        break;
    }
}

// Both hue models. Grey directly; a bitmap (8-bit only) through grey pieces; the own model copied;
// RGB, CMYK and the other hue model through RGB in the destination.
template <class T>
void HueKernel(const HueRows<T>& rows, std::int32_t ownModel, const void* source,
               std::int32_t destinationType, void* destination, std::int32_t count, std::int16_t alpha,
               std::int32_t destinationBitOffset, const GSColorSeparation* separation)
{
    // The public HIS and HSV kernels pass their count on untested, so this is where zero and
    // negative counts end.
    if (count <= 0)
        return;
    auto s = static_cast<const T*>(source);
    auto d = static_cast<T*>(destination);
    const bool a = alpha != 0;
    const int step = a ? 4 : 3;
    // The bitmap is recognised by its exact type before the depth is looked at. For 16-bit and
    // float samples the inner block is not compiled, and the call writes nothing.
    if (destinationType == kPicTypeBitmap) {
        if constexpr (sizeof(T) == 1) {
            if (a)
                return;
            // The hue rows can only deliver whole grey rows, so the bits are decided from a stack
            // buffer and the destination never has to hold grey samples.
            std::uint8_t grey[kBitmapPiece];
            for (std::int64_t i = 0; i < count; i += kBitmapPiece) {
                std::int64_t n = std::min<std::int64_t>(kBitmapPiece, count - i);
                rows.toGrey(s + i * 3, grey, static_cast<std::int32_t>(n), false);
                // Pieces are a multiple of 8 pixels, so each one starts i / 8 bytes further on at
                // the same bit offset. With offset 3, the first 2048 pixels end before bit 3 of
                // byte 256 and the next piece begins exactly there; WriteBitRow keeps the bits
                // already written in that shared byte.
                WriteBitRow(d + i / 8, destinationBitOffset, n,
                            [&grey](std::int64_t k) { return grey[k] < 128; });
            }
        }
        return;
    }
    const std::int32_t model = ModelAtDepth(destinationType, Depth<T>::kFlags);
    if (model == kPicTypeGrey) {
        InPieces<T>(rows.toGrey, s, step, d, a ? 2 : 1, count, a);
        return;
    }
    if (model == ownModel) {
        CopyPixels<T>(s, d, count, 3, a);
        return;
    }
    // Tested before the first stage, because that stage writes RGB into the destination. Without
    // the test, a Lab destination or one of another depth would be overwritten.
    if (model != kPicTypeRGB && model != kPicTypeCMYK && model != kPicTypeHIS && model != kPicTypeHSV)
        return;
    // First stage: RGB in the destination row. For CMYK this fills only 3 of every 4 samples'
    // worth of the row (4 of 5 with alpha), and the second stage then widens it in place.
    InPieces<T>(rows.toRGB, s, step, d, step, count, a);
    if (model != kPicTypeRGB)
        RGBKernel<T>(d, destinationType, d, count, a, separation);
}

// Lab goes only to a bitmap, grey or Lab itself; for the other models the destination is left as
// it is. Nothing here takes a colour separation.
template <class T>
void LabKernel(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
               std::int16_t alpha, std::int32_t destinationBitOffset)
{
    if (count <= 0)
        return;
    auto s = static_cast<const T*>(source);
    auto d = static_cast<T*>(destination);
    const bool a = alpha != 0;
    if (destinationType == kPicTypeBitmap) {
        if constexpr (sizeof(T) == 1) {
            // L alone decides: 127 gives a set, black bit and 128 a clear one. The step of 3 holds
            // because rows with alpha are excluded.
            if (!a)
                WriteBitRow(d, destinationBitOffset, count, [s](std::int64_t i) { return s[i * 3] < 128; });
        }
        return;
    }
    switch (ModelAtDepth(destinationType, Depth<T>::kFlags)) {
    case kPicTypeGrey:
        LabToGrey(s, d, count, a);
        break;
    case kPicTypeLab:
        CopyPixels<T>(s, d, count, 3, a);
        break;
    default:
        break;
    }
}

// The grey row of any model at one depth: each member's grey conversion, without alpha.
template <class T>
void RowToGrey(std::int32_t model, const void* source, void* destination, std::int32_t count)
{
    auto s = static_cast<const T*>(source);
    auto d = static_cast<T*>(destination);
    // The rows hold no alpha, so the steps are fixed at 3 samples in and 1 out for the hue models.
    // Models without a case, the bitmap among them, leave the destination unchanged. The caller
    // has already tested the count.
    switch (model) {
    case kPicTypeGrey:
        CopyPixels<T>(s, d, count, 1, false);
        break;
    case kPicTypeRGB:
        Depth<T>::RGBToGrey(s, d, count, false);
        break;
    case kPicTypeCMYK:
        CMYKToGrey(s, d, count, false);
        break;
    case kPicTypeHIS:
        InPieces<T>(Depth<T>::kHIS.toGrey, s, 3, d, 1, count, false);
        break;
    case kPicTypeHSV:
        InPieces<T>(Depth<T>::kHSV.toGrey, s, 3, d, 1, count, false);
        break;
    case kPicTypeLab:
        LabToGrey(s, d, count, false);
        break;
    default:
        break;
    }
}

} // namespace

// ==== bitmap ===========================================================================================

void BitmapRowKernel(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha, std::int32_t sourceBitOffset, std::int32_t destinationBitOffset)
{
    if (count <= 0)
        return;
    // The offset is split into whole bytes, added to the pointer, and a remainder of 0 to 7, which
    // BitAt then adds to the pixel index.
    auto s = static_cast<const std::uint8_t*>(source) + (sourceBitOffset >> 3);
    const std::int32_t offset = sourceBitOffset & 7;
    auto d = static_cast<std::uint8_t*>(destination);
    if (destinationType == kPicTypeBitmap) {
        // CopyBits divides the offset itself, so it gets the original source and the full offset.
        // Passing s here would count the whole bytes twice.
        CopyBits(static_cast<const std::uint8_t*>(source), sourceBitOffset, d, destinationBitOffset, count);
        return;
    }
    const std::int32_t model = ModelAtDepth(destinationType, 0);
    const int samples = ColorSamples(model);
    if (samples == 0)
        return;
    // A bitmap carries no alpha: with the flag the destination's alpha samples become opaque.
    const int out = samples + (alpha ? 1 : 0);
    // Backwards, since a pixel grows from one bit to at least one byte. For one shared row with a
    // source offset below 8, the bits of the pixels before i lie in bytes before i, while pixel i
    // is written from byte i * out on.
    for (std::int64_t i = static_cast<std::int64_t>(count) - 1; i >= 0; --i) {
        // The bit is read before the pixel is stored, because in a shared row pixel 0 overwrites
        // the byte its own bit comes from.
        const bool black = BitAt(s, offset + i);
        const std::uint8_t v = black ? 0 : 255;
        std::uint8_t* p = d + i * out;
        switch (model) {
        case kPicTypeGrey:
            p[0] = v;
            break;
        case kPicTypeRGB:
            p[0] = p[1] = p[2] = v;
            break;
        case kPicTypeCMYK:
            p[0] = p[1] = p[2] = 0;
            // K is the reverse of v: a black pixel has v 0 and K 255, a white one v 255 and K 0.
            p[3] = static_cast<std::uint8_t>(255 - v);
            break;
        case kPicTypeHIS:
            p[0] = p[2] = 0;
            p[1] = v;
            break;
        case kPicTypeHSV:
            p[0] = p[1] = 0;
            p[2] = v;
            break;
        // Only Lab gets here, because models without samples returned before the loop.
        default: // Lab
            p[0] = v;
            p[1] = p[2] = 128;
            break;
        }
        if (alpha)
            p[samples] = 255;
    }
}

// ==== grey =============================================================================================

void GreyRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, std::int32_t destinationBitOffset)
{
    if (count <= 0)
        return;
    auto s = static_cast<const std::uint8_t*>(source);
    auto d = static_cast<std::uint8_t*>(destination);
    if (destinationType == kPicTypeBitmap) {
        // With alpha nothing is written. Otherwise 127 becomes black and 128 white.
        if (!alpha)
            WriteBitRow(d, destinationBitOffset, count, [s](std::int64_t i) { return s[i] < 128; });
        return;
    }
    const std::int32_t model = ModelAtDepth(destinationType, 0);
    // RGB takes the row kernel from GetRowKernels instead of the generic spread in GreyToModel.
    // The remaining models, and the -1 of another depth, go on to GreyToModel, whose result is not
    // needed.
    if (model == kPicTypeRGB) {
        GetRowKernels().greyToRGB8(s, d, count, alpha != 0);
        return;
    }
    GreyToModel<std::uint8_t>(s, model, d, count, alpha != 0);
}

// Takes no bit offset, since bitmaps are made from 8-bit rows only. Unlike the 8-bit kernel, this
// one sends RGB destinations through GreyToModel as well.
void GreyRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha)
{
    if (count <= 0)
        return;
    GreyToModel<std::uint16_t>(static_cast<const std::uint16_t*>(source),
                               ModelAtDepth(destinationType, kPicDepth16),
                               static_cast<std::uint16_t*>(destination), count, alpha != 0);
}

// Works like the 16-bit kernel: ModelAtDepth yields -1 unless the destination carries the float
// flag, and GreyToModel then writes nothing.
void GreyRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                        std::int32_t count, std::int16_t alpha)
{
    if (count <= 0)
        return;
    GreyToModel<float>(static_cast<const float*>(source), ModelAtDepth(destinationType, kPicDepthFloat),
                       static_cast<float*>(destination), count, alpha != 0);
}

// ==== RGB ==============================================================================================

void RGBRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset, const GSColorSeparation* separation)
{
    if (count <= 0)
        return;
    auto s = static_cast<const std::uint8_t*>(source);
    auto d = static_cast<std::uint8_t*>(destination);
    if (destinationType == kPicTypeBitmap) {
        if (!alpha)
            WriteBitRow(d, destinationBitOffset, count, [s](std::int64_t i) {
                const std::uint8_t* p = s + i * 3;
                // 32768 is 128 * 256, so this is the test for grey below 128 without the shift.
                // Pure green of 214 gives 153 * 214 = 32742 and is black; 215 gives 32895 and is
                // white.
                return 77 * p[0] + 153 * p[1] + 26 * p[2] < 32768;
            });
        return;
    }
    // The bitmap is dealt with above because RGBKernel knows no bit offsets and has no bitmap
    // case.
    RGBKernel<std::uint8_t>(s, destinationType, d, count, alpha != 0, separation);
}

// RGBKernel does not test the count itself, so zero and negative counts must stop here.
void RGBRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation)
{
    if (count > 0)
        RGBKernel<std::uint16_t>(static_cast<const std::uint16_t*>(source), destinationType,
                                 static_cast<std::uint16_t*>(destination), count, alpha != 0, separation);
}

void RGBRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation)
{
    if (count > 0)
        RGBKernel<float>(static_cast<const float*>(source), destinationType, static_cast<float*>(destination),
                         count, alpha != 0, separation);
}

// ==== CMYK =============================================================================================

void CMYKRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, std::int32_t destinationBitOffset,
                    const GSColorSeparation* separation)
{
    // The count has to be positive from here on: CMYKKernel passes it to the copy and separation
    // rows without a test of its own.
    if (count <= 0)
        return;
    auto s = static_cast<const std::uint8_t*>(source);
    auto d = static_cast<std::uint8_t*>(destination);
    if (destinationType == kPicTypeBitmap) {
        // Uses the same sum and threshold as RGB. With no other ink, K 127 leaves 128 * 256 =
        // 32768 and stays white, while K 128 leaves 32512 and turns black.
        if (!alpha)
            WriteBitRow(d, destinationBitOffset, count,
                        [s](std::int64_t i) { return CMYKGreySum(s + i * 4) < 32768; });
        return;
    }
    CMYKKernel<std::uint8_t>(s, destinationType, d, count, alpha != 0, separation);
}

// A destination of another depth ends in the default case of CMYKKernel, so 8-bit and float types
// write nothing here.
void CMYKRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha, const GSColorSeparation* separation)
{
    if (count > 0)
        CMYKKernel<std::uint16_t>(static_cast<const std::uint16_t*>(source), destinationType,
                                  static_cast<std::uint16_t*>(destination), count, alpha != 0, separation);
}

// Grey from this kernel is clamped to 0 to 1 channel by channel; a plain CMYK copy keeps values
// outside that range.
void CMYKRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                        std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation)
{
    if (count > 0)
        CMYKKernel<float>(static_cast<const float*>(source), destinationType,
                          static_cast<float*>(destination), count, alpha != 0, separation);
}

// ==== HIS and HSV ======================================================================================

void HISRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset, const GSColorSeparation* separation)
{
    // The sample type is deduced from the row table, while the void pointers are cast inside.
    // Table and model must therefore belong together: the model decides when the row is merely
    // copied.
    HueKernel(Depth<std::uint8_t>::kHIS, kPicTypeHIS, source, destinationType, destination, count, alpha,
              destinationBitOffset, separation);
}

// The bit offset is passed as 0 and never used, because the bitmap branch of HueKernel does
// nothing at this depth.
void HISRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation)
{
    HueKernel(Depth<std::uint16_t>::kHIS, kPicTypeHIS, source, destinationType, destination, count, alpha, 0,
              separation);
}

void HISRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation)
{
    HueKernel(Depth<float>::kHIS, kPicTypeHIS, source, destinationType, destination, count, alpha, 0,
              separation);
}

// Differs from the HIS kernel only in its row table and model. An HIS destination is thus the
// other hue model here and goes through RGB.
void HSVRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset, const GSColorSeparation* separation)
{
    HueKernel(Depth<std::uint8_t>::kHSV, kPicTypeHSV, source, destinationType, destination, count, alpha,
              destinationBitOffset, separation);
}

void HSVRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation)
{
    HueKernel(Depth<std::uint16_t>::kHSV, kPicTypeHSV, source, destinationType, destination, count, alpha, 0,
              separation);
}

// An HSV destination is copied sample by sample, without a detour through RGB that could round or
// clip values.
void HSVRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation)
{
    HueKernel(Depth<float>::kHSV, kPicTypeHSV, source, destinationType, destination, count, alpha, 0,
              separation);
}

// ==== Lab ==============================================================================================

void LabRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset)
{
    // The sample type has to be named, as the void pointers give the compiler nothing to deduce it
    // from. LabKernel tests the count.
    LabKernel<std::uint8_t>(source, destinationType, destination, count, alpha, destinationBitOffset);
}

void LabRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha)
{
    LabKernel<std::uint16_t>(source, destinationType, destination, count, alpha, 0);
}

// The 0 is an unused bit offset: at this depth LabKernel returns for a bitmap without writing.
void LabRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha)
{
    LabKernel<float>(source, destinationType, destination, count, alpha, 0);
}

// ==== grey rows of every model ===========================================================================

void ConvertRowToGrey(std::int32_t type, const void* source, void* destination, std::int32_t count)
{
    // The only count test on this path, since RowToGrey and the grey rows under it are called
    // without another. Negative types leave before their model or depth is read.
    if (type < 0 || count <= 0)
        return;
    const std::int32_t model = ColorModelOfType(type);
    // The depth picks the sample type and the model picks the formula within it. The grey row has
    // the depth of the source, so a 16-bit source needs 2 bytes per pixel in the destination and a
    // float source 4.
    switch (BitDepthFlagsOfType(type)) {
    case 0:
        RowToGrey<std::uint8_t>(model, source, destination, count);
        break;
    case kPicDepth16:
        RowToGrey<std::uint16_t>(model, source, destination, count);
        break;
    case kPicDepthFloat:
        RowToGrey<float>(model, source, destination, count);
        break;
    default:
        break;
    }
}
