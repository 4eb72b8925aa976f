// Runs of pixels: n consecutive pixels of one row, read converted, raw, as floats or one channel
// at a time, and written back through a blend or a mask. No run checks its bounds: the point lies
// in the picture and point.x + n does not exceed the width (asserted in the check build).

#include "foundation/services/GSMathTables.h"
#include "picture/access/PICFills_p.h"
#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/conversion/PixelRowConversion.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <cassert>
#include <cstring>

using namespace gs::access;

namespace {

[[maybe_unused]] bool RunInside(const PIC& picture, const GSPixelPoint& point, std::int32_t n)
{
    return n >= 0 && point.x >= 0 && point.y >= 0 && point.y < picture.GetHeight() &&
           std::int64_t{point.x} + n <= picture.GetWidth();
}

// n bitmap pixels from bit x of the row as grey bytes (a set bit 0, a clear bit 255).
void UnpackBits(const std::uint8_t* row, std::int32_t x, std::int32_t n, std::uint8_t* out)
{
    BitmapRowKernel(row + x / 8, kPicTypeGrey, out, n, 0, x % 8, 0);
}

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
            auto* o = static_cast<std::uint8_t*>(out);
            for (std::int32_t i = 0; i < n; ++i)
                if (BitIsSet(row, point.x + i))
                    o[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
            return;
        }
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
        std::memcpy(out, source, static_cast<std::size_t>(n) * StoredBytesPerPixelOfType(type));
    }
}

void PIC::ReadPixelsUncalibrated(const GSPixelPoint& point, std::int32_t n, std::int32_t type,
                                 void* out) const
{
    ReadPixels(point, n, out, type, nullptr);
}

void PIC::ReadPixelsRaw(const GSPixelPoint& point, std::int32_t n, void* out, std::int32_t gap) const
{
    assert(RunInside(*this, point, n));
    const std::uint8_t* row = GetRow(point.y);
    if (!row || n <= 0)
        return;
    if (m_type == kPicTypeBitmap) {
        auto* o = static_cast<std::uint8_t*>(out);
        UnpackBits(row, point.x, n, o);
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
    if (gap <= 0) {
        std::memcpy(out, source, static_cast<std::size_t>(f.Offset(n)));
        return;
    }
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
    std::int32_t step = channels + gap;
    if (f.bitmap) {
        for (std::int32_t i = 0; i < n; ++i)
            out[static_cast<std::int64_t>(i) * step] = BitIsSet(row, point.x + i) ? 0.0f : 1.0f;
        return;
    }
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
    if (f.channels == 1) {
        std::memcpy(o, s, static_cast<std::size_t>(n) * sampleBytes);
        return;
    }
    std::int64_t pixelBytes = f.pixelBytes;
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(o + static_cast<std::int64_t>(i) * sampleBytes, s + i * pixelBytes,
                    static_cast<std::size_t>(sampleBytes));
}

namespace {

// The normal blend at full opacity without masks: the colour samples of each source pixel (c + extra
// samples apart) replace the destination's.
template <class T>
void CopyPixels(const void* source, std::uint8_t* destination, std::int32_t n, std::int32_t c,
                std::int32_t sourceStep)
{
    const T* s = static_cast<const T*>(source);
    T* d = reinterpret_cast<T*>(destination);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < c; ++k)
            d[static_cast<std::int64_t>(i) * c + k] = s[static_cast<std::int64_t>(i) * sourceStep + k];
}

// Weight of a mask sample scaled by the opacity, through the rounded product table.
inline std::uint32_t MaskWeight(const std::uint8_t* mask, std::int32_t i, std::int32_t opacity)
{
    std::uint32_t m = mask ? mask[i] : 255;
    return ScaleByteTable[m][opacity + 255];
}

} // namespace

void PIC::PutPixels(const GSPixelPoint& point, std::int32_t n, const void* source, std::int32_t extra)
{
    assert(RunInside(*this, point, n));
    if (n <= 0 || IsDoubleType(m_type) || m_type == kPicTypeBitmap)
        return;
    std::uint8_t* destination = GetWritablePixelAddress(point);
    if (!destination)
        return;
    const PixelFormat f = FormatOfType(m_type);
    std::int32_t c = f.channels;
    std::int32_t step = c + (extra > 0 ? extra : 0);
    switch (f.depth) {
    case SampleDepth::k8:
        CopyPixels<std::uint8_t>(source, destination, n, c, step);
        break;
    case SampleDepth::k16:
        CopyPixels<std::uint16_t>(source, destination, n, c, step);
        break;
    case SampleDepth::kFloat:
        CopyPixels<float>(source, destination, n, c, step);
        break;
    case SampleDepth::kDouble:
        break;
    }
}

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
    // 16-bit and float samples blend (the 16-bit samples of the 64-bit screen layout too).
    bool blend = !f.bitmap && (f.depth == SampleDepth::k16 || f.depth == SampleDepth::kFloat);
    if (!maskedCopy8 && !blend)
        return;
    std::uint8_t* destination = GetWritablePixelAddress(point);
    if (!destination)
        return;
    std::int32_t c = f.channels;

    if (m_type == kPicTypeBitmap) {
        // Source bits from bit 0; the destination from bit x mod 8 of its byte. The weighted level is
        // taken back to a bit at the middle.
        const auto* s = static_cast<const std::uint8_t*>(source);
        const auto* m = static_cast<const std::uint8_t*>(mask);
        std::int32_t offset = point.x % 8;
        for (std::int32_t i = 0; i < n; ++i) {
            std::int32_t sl = BitLevel(s, i);
            std::int32_t dl = BitLevel(destination, offset + i);
            std::int32_t w = static_cast<std::int32_t>(MaskWeight(m, i, opacity));
            std::int32_t level = static_cast<std::uint8_t>(dl + ScaleByteTable[w][sl - dl + 255]);
            FillBits(destination, offset + i, 1, level < 128);
        }
        return;
    }
    if (maskedCopy8) {
        const auto* s = static_cast<const std::uint8_t*>(source);
        const auto* m = static_cast<const std::uint8_t*>(mask);
        if (!m && opacity == 255) {
            std::memcpy(destination, s, static_cast<std::size_t>(n) * c);
            return;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            std::uint32_t w = MaskWeight(m, i, opacity);
            const std::uint8_t* row = ScaleByteTable[w];
            for (std::int32_t k = 0; k < c; ++k) {
                std::int64_t j = static_cast<std::int64_t>(i) * c + k;
                destination[j] = static_cast<std::uint8_t>(destination[j] + row[s[j] - destination[j] + 255]);
            }
        }
        return;
    }
    // 16-bit and float pictures: the normal blend at opacity / 255 with the mask of their depth.
    float o = opacity / 255.0f;
    if (f.depth == SampleDepth::k16) {
        const auto* s = static_cast<const std::uint16_t*>(source);
        const auto* m = static_cast<const std::uint16_t*>(mask);
        auto* d = reinterpret_cast<std::uint16_t*>(destination);
        for (std::int32_t i = 0; i < n; ++i) {
            float w = (m ? m[i] / 65535.0f : 1.0f) * o;
            for (std::int32_t k = 0; k < c; ++k) {
                std::int64_t j = static_cast<std::int64_t>(i) * c + k;
                float v = d[j] + (float(s[j]) - float(d[j])) * w;
                d[j] = static_cast<std::uint16_t>(v + 0.5f);
            }
        }
        return;
    }
    const auto* s = static_cast<const float*>(source);
    const auto* m = static_cast<const float*>(mask);
    auto* d = reinterpret_cast<float*>(destination);
    for (std::int32_t i = 0; i < n; ++i) {
        float w = (m ? m[i] : 1.0f) * o;
        for (std::int32_t k = 0; k < c; ++k) {
            std::int64_t j = static_cast<std::int64_t>(i) * c + k;
            d[j] = d[j] + (s[j] - d[j]) * w;
        }
    }
}
