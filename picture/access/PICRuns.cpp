// Runs of pixels: n consecutive pixels of one row, read converted, raw, as floats or one channel
// at a time, and written back through a blend or a mask. No run checks its bounds: the point lies
// in the picture and point.x + n does not exceed the width (asserted in the check build).

#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/conversion/PixelRowConversion.h"
#include "foundation/services/GSMathTables.h"
#include "picture/access/PICFills_p.h"
#include "picture/blend/GSPixelComposition.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using namespace gs::access;

namespace {

// Used only inside asserts, hence the attribute for builds that drop them. The sum is made in 64
// bits so that a large x + n cannot wrap; a run may end exactly at the width, and n may be 0.
[[maybe_unused]] bool RunInside(const PIC& picture, const GSPixelPoint& point, std::int32_t n)
{
    return n >= 0 && point.x >= 0 && point.y >= 0 && point.y < picture.GetHeight() &&
           std::int64_t{point.x} + n <= picture.GetWidth();
}

// n bitmap pixels from bit x of the row as grey bytes (a set bit 0, a clear bit 255).
void UnpackBits(const std::uint8_t* row, std::int32_t x, std::int32_t n, std::uint8_t* out)
{
    // The start is split into a byte and a bit within it: x = 13 begins at byte 1, bit 5. The
    // output takes one byte a pixel, so out must hold n bytes.
    BitmapRowKernel(row + x / 8, kPicTypeGrey, out, n, 0, x % 8, 0);
}

// Packed pixels go out with gap samples between them, and those samples are left as they were.
// With 3 channels and a gap of 1, pixel 2 moves from sample 6 to sample 8. Float and double
// pictures use the unsigned integers of the same size, so their bit patterns are carried over
// unchanged.
template <class T>
void CopyWithGap(const std::uint8_t* source, void* out, std::int32_t n, std::int32_t channels,
                 std::int32_t gap)
{
    const T* s = reinterpret_cast<const T*>(source);
    T* d = static_cast<T*>(out);
    std::int32_t step = channels + gap;
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < channels; ++k)
            d[static_cast<std::int64_t>(i) * step + k] = s[static_cast<std::int64_t>(i) * channels + k];
}

} // namespace

// Delivers the run in the requested type. Equal types are copied and the transform is not
// consulted; others go through ConvertPixelRow. A bitmap is first unpacked to grey in out itself
// and continues as a grey source. Without a row, or with n of 0 or less, out stays untouched.
void PIC::ReadPixels(const GSPixelPoint& point, std::int32_t n, void* out, std::int32_t type,
                     const GSTransformHandle* transform) const
{
    assert(RunInside(*this, point, n));
    std::int32_t sourceType = m_type;
    const void* source;
    const std::uint8_t* row = GetRow(point.y);
    if (!row || n <= 0)
        return;
    if (m_type == kPicTypeBitmap) {
        if (type == kPicTypeBitmap) {
            // Bits to bits: the run starts at bit 0 of out.
            std::memset(out, 0, static_cast<std::size_t>((n + 7) / 8));
            // The cleared bytes stand for clear bits, so only set ones are written. Source bit
            // point.x + i moves to bit i: for a run from x = 5, bit 5 of the row becomes the top
            // bit of the first byte.
            auto* o = static_cast<std::uint8_t*>(out);
            for (std::int32_t i = 0; i < n; ++i)
                if (BitIsSet(row, point.x + i))
                    o[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
            return;
        }
        // From here out is both source and destination. It needs at least n bytes, and for a type
        // other than grey the conversion below works in place.
        UnpackBits(row, point.x, n, static_cast<std::uint8_t*>(out));
        sourceType = kPicTypeGrey;
        source = out;
    } else {
        source = row + static_cast<std::int64_t>(point.x) * StoredBytesPerPixelOfType(m_type);
    }
    if (sourceType != type) {
        std::int32_t offset = transform ? 0 : -1;
        ConvertPixelRow(sourceType, source, type, out, n, 0, offset, offset, transform);
    } else if (out != source) {
        // When grey was asked of a bitmap, the unpacked bytes are already in out and the copy is
        // skipped.
        std::memcpy(out, source, static_cast<std::size_t>(n) * StoredBytesPerPixelOfType(type));
    }
}

// The same read without a transform. The order of type and out is the reverse of that in
// ReadPixels.
void PIC::ReadPixelsUncalibrated(const GSPixelPoint& point, std::int32_t n, std::int32_t type,
                                 void* out) const
{
    ReadPixels(point, n, out, type, nullptr);
}

// Keeps the picture's own depth and channels, except that bitmap pixels become grey bytes. gap
// counts samples, not bytes, and a negative one acts as 0.
void PIC::ReadPixelsRaw(const GSPixelPoint& point, std::int32_t n, void* out, std::int32_t gap) const
{
    assert(RunInside(*this, point, n));
    const std::uint8_t* row = GetRow(point.y);
    if (!row || n <= 0)
        return;
    if (m_type == kPicTypeBitmap) {
        auto* o = static_cast<std::uint8_t*>(out);
        UnpackBits(row, point.x, n, o);
        // Going downwards, each byte lands at or beyond positions already read: with a gap of 2,
        // byte 3 goes to 9, then 2 to 6, then 1 to 3. Upwards, byte 1 would overwrite byte 3
        // before it was moved. The bytes in between are not cleared and may hold leftover grey
        // values.
        if (gap > 0) {
            // Spread from the last byte to the first: byte i lands at i x (gap + 1).
            for (std::int64_t i = n - 1; i > 0; --i)
                o[i * (gap + 1)] = o[i];
        }
        return;
    }
    const PixelFormat f = FormatOfType(m_type);
    std::int32_t channels = f.channels;
    const std::uint8_t* source = row + f.Offset(point.x);
    // Without a gap the pixels are contiguous on both sides, so one copy serves any channel count.
    if (gap <= 0) {
        std::memcpy(out, source, static_cast<std::size_t>(f.Offset(n)));
        return;
    }
    // With a gap only 1, 3 or 4 channels are handled; for other counts out is left unwritten.
    if (channels != 1 && channels != 3 && channels != 4)
        return;
    switch (f.depth) {
    case SampleDepth::k8:
        CopyWithGap<std::uint8_t>(source, out, n, channels, gap);
        break;
    case SampleDepth::k16:
        CopyWithGap<std::uint16_t>(source, out, n, channels, gap);
        break;
    case SampleDepth::kFloat:
        CopyWithGap<std::uint32_t>(source, out, n, channels, gap);
        break;
    case SampleDepth::kDouble:
        CopyWithGap<std::uint64_t>(source, out, n, channels, gap);
        break;
    }
}

// Gives unit values for 8-bit, 16-bit and bitmap pictures, while float and double samples keep
// their values, without a limit to 0..1. Gap samples are not written, except that a float picture
// takes the ReadPixelsRaw path and its rules.
void PIC::ReadPixelsAsFloat(const GSPixelPoint& point, std::int32_t n, float* out, std::int32_t gap) const
{
    assert(RunInside(*this, point, n));
    if (IsFloatType(m_type)) {
        ReadPixelsRaw(point, n, out, gap);
        return;
    }
    const std::uint8_t* row = GetRow(point.y);
    if (!row || n <= 0)
        return;
    const PixelFormat f = FormatOfType(m_type);
    std::int32_t channels = f.channels;
    if (channels != 1 && channels != 3 && channels != 4)
        return;
    if (gap < 0)
        gap = 0;
    // step is in floats. A negative gap was raised to 0 first; otherwise neighbouring pixels would
    // overlap in out.
    std::int32_t step = channels + gap;
    if (f.bitmap) {
        for (std::int32_t i = 0; i < n; ++i)
            out[static_cast<std::int64_t>(i) * step] = BitIsSet(row, point.x + i) ? 0.0f : 1.0f;
        return;
    }
    // Positions are kept in samples and turned into bytes at each read, times 2 or 8. In a
    // three-channel picture a run from x = 10 starts at sample 30, and its pixel 2 at sample 36.
    std::int64_t first = f.Samples(point.x);
    for (std::int32_t i = 0; i < n; ++i) {
        float* o = out + static_cast<std::int64_t>(i) * step;
        std::int64_t s = first + f.Samples(i);
        for (std::int32_t k = 0; k < channels; ++k) {
            switch (f.depth) {
            case SampleDepth::k16: {
                std::uint16_t v;
                std::memcpy(&v, row + 2 * (s + k), 2);
                o[k] = WordToUnitTable[v];
                break;
            }
            case SampleDepth::kDouble: {
                double v;
                std::memcpy(&v, row + 8 * (s + k), 8);
                o[k] = static_cast<float>(v);
                break;
            }
            default:
                o[k] = ByteToUnitTable[row[s + k]];
                break;
            }
        }
    }
}

// Gathers one channel into a tight array in the picture's own depth. A bitmap ignores the channel
// number and gives grey bytes; a channel outside the picture's range leaves out unwritten.
void PIC::ReadChannel(std::int32_t channel, const GSPixelPoint& point, std::int32_t n, void* out) const
{
    assert(RunInside(*this, point, n));
    const std::uint8_t* row = GetRow(point.y);
    if (!row || n <= 0)
        return;
    if (m_type == kPicTypeBitmap) {
        UnpackBits(row, point.x, n, static_cast<std::uint8_t*>(out));
        return;
    }
    const PixelFormat f = FormatOfType(m_type);
    if (channel < 0 || channel >= f.channels)
        return;
    std::int32_t sampleBytes = f.sampleBytes;
    const std::uint8_t* s = row + f.Offset(point.x) + static_cast<std::int64_t>(channel) * sampleBytes;
    auto* o = static_cast<std::uint8_t*>(out);
    // A single channel is already contiguous, so one copy replaces the loop.
    if (f.channels == 1) {
        std::memcpy(o, s, static_cast<std::size_t>(n) * sampleBytes);
        return;
    }
    std::int64_t pixelBytes = f.pixelBytes;
    // s steps by whole pixels and o by single samples. Channel 2 of a three-channel 16-bit picture
    // starts 4 bytes into the first pixel and is read every 6 bytes.
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(o + static_cast<std::int64_t>(i) * sampleBytes, s + i * pixelBytes,
                    static_cast<std::size_t>(sampleBytes));
}

// Types that cannot be composed are turned away before the writable address is requested, so the
// picture is left alone for them.
void PIC::PutPixels(const GSPixelPoint& point, std::int32_t n, const void* source, std::int32_t extra)
{
    assert(RunInside(*this, point, n));
    if (n <= 0 || !CanComposePixelsOfType(m_type))
        return;
    std::uint8_t* destination = GetWritablePixelAddress(point);
    if (!destination)
        return;
    // Copy at full opacity without masks: the colour samples of each source pixel (c + extra samples
    // apart) replace the destination's.
    const std::int32_t c = FormatOfType(m_type).channels;
    // extra widens only the source step: with c = 3 and extra = 1, source pixels start at samples
    // 0, 4, 8 and go to 0, 3, 6. A negative extra counts as 0.
    ComposePixelsOfType(m_type, c, source, nullptr, c + (extra > 0 ? extra : 0), 0, destination, nullptr, c,
                        0, false, n, 1.0f, 0);
}

// Takes one of three ways: bitmaps through a grey buffer, 8-bit models through the masked copy
// kernels, 16-bit and float types through ComposePixelsOfType. The mask is read as bytes in the
// first two and as samples of the picture's depth in the third. Remaining types, double among
// them, return before a writable address is requested.
void PIC::PutPixelsThroughMask(const GSPixelPoint& point, std::int32_t n, const void* source,
                               const void* mask, std::int32_t opacity)
{
    assert(RunInside(*this, point, n));
    if (n <= 0)
        return;
    opacity = ClampLevel(opacity);
    std::int32_t model = ColorModelOfType(m_type);
    const PixelFormat f = FormatOfType(m_type);
    bool maskedCopy8 = m_type >= 0 && f.depth == SampleDepth::k8 &&
                       (model == kPicTypeGrey || model == kPicTypeRGB || model == kPicTypeLab ||
                        model == kPicTypeXYZ || model == kPicTypeCMYK || model == kPicTypeBitmap);
    // 16-bit and float samples are copied through the mask (the 16-bit samples of the 64-bit screen
    // layout too).
    bool deep = !f.bitmap && (f.depth == SampleDepth::k16 || f.depth == SampleDepth::kFloat);
    if (!maskedCopy8 && !deep)
        return;
    std::uint8_t* destination = GetWritablePixelAddress(point);
    if (!destination)
        return;
    const auto* m = static_cast<const std::uint8_t*>(mask);
    if (m_type == kPicTypeBitmap) {
        // Source bits from bit 0, as grey bytes (a set bit 0, a clear one 255); the destination from
        // bit x mod 8 of its byte.
        const auto* s = static_cast<const std::uint8_t*>(source);
        // The fixed buffer holds 1024 pixels, so longer runs go in pieces, the mask advancing by
        // the same count.
        std::uint8_t grey[1024];
        for (std::int32_t done = 0; done < n; done += 1024) {
            const std::int32_t count = std::min<std::int32_t>(1024, n - done);
            for (std::int32_t i = 0; i < count; ++i)
                grey[i] = static_cast<std::uint8_t>(BitLevel(s, done + i));
            // Pieces start at multiples of 1024, which is 128 whole bytes, so the bit offset is
            // the same for each: x = 13 gives bit 5 at first, then 1029, which is byte 128, bit 5.
            const std::int32_t bit = point.x % 8 + done;
            if (opacity == 255)
                GSMaskedCopyBits(grey, destination + bit / 8, bit % 8, m ? m + done : nullptr, count);
            else
                GSMaskedCopyBitsOpacity(grey, destination + bit / 8, bit % 8, m ? m + done : nullptr, count,
                                        opacity);
        }
        return;
    }
    if (maskedCopy8) {
        const auto* s = static_cast<const std::uint8_t*>(source);
        // The kernels for one, three and four bytes, plain or with the opacity.
        using Copy = void (*)(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::int32_t);
        using CopyWithOpacity =
            void (*)(const std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t);
        // Both tables are indexed by the channel count. The null at 2 marks a count without a
        // kernel, and the check below must stay ahead of the calls.
        const Copy plain[5] = {nullptr, GSMaskedCopyRow1, nullptr, GSMaskedCopyRow3, GSMaskedCopyRow4};
        const CopyWithOpacity weighted[5] = {nullptr, GSMaskedCopyRow1Opacity, nullptr,
                                             GSMaskedCopyRow3Opacity, GSMaskedCopyRow4Opacity};
        if (f.channels < 1 || f.channels > 4 || !plain[f.channels])
            return;
        // Full opacity takes the kernels without a weight; a lower one goes along as a level from
        // 0 to 254.
        if (opacity == 255)
            plain[f.channels](s, destination, m, n);
        else
            weighted[f.channels](s, destination, m, n, opacity);
        return;
    }
    // 16-bit and float pictures: copy at opacity / 255 with the mask of their depth as source alpha.
    const std::int32_t c = f.channels;
    // The composition wants a fraction: opacity 128 becomes about 0.502, and 255 is passed as
    // exactly 1.
    ComposePixelsOfType(m_type, c, source, mask, c, 1, destination, nullptr, c, 0, false, n,
                        opacity == 255 ? 1.0f : static_cast<float>(opacity) / 255.0f, 0);
}
