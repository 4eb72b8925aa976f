// Channel operations on whole pictures: lookup tables, scaling, tone curves, inversion, channel
// exchange and the cleaning of float samples.
//
// Bitmap pictures hold one bit a pixel: their operations work on the bits of the picture's width
// (a set bit is level 0, a clear bit level 255; a mapped level below 128 sets the bit), never on
// whole bytes as if they were pixels.

#include "foundation/services/GSMemoryHelpers.h"
#include "geometry/curves/GSCurve.h"
#include "picture/access/PICFills_p.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using gs::access::DepthOf;
using gs::access::FormatOfType;
using gs::access::PixelFormat;
using gs::access::SampleDepth;

namespace {

// The row table of the pixels to change: after copy on write (makeUnique), or of the current store
// as it stands. Null when there are no pixels.
std::uint8_t* const* ChangeableRows(PIC& picture, bool makeUnique)
{
    if (makeUnique && picture.MakeUnique() != 0)
        return nullptr;
    GSMemPicData* store = picture.GetStore();
    if (!store || !store->GetWritableBits())
        return nullptr;
    return store->GetRowTable();
}

// f applied to the samples of one channel (every channels-th sample from channel) of every row.
template <class T, class F>
void MapChannel(std::uint8_t* const* rows, std::int32_t height, std::int32_t width, std::int32_t channels,
                std::int32_t channel, F f)
{
    for (std::int32_t y = 0; y < height; ++y) {
        T* p = reinterpret_cast<T*>(rows[y]) + channel;
        if (channels == 1) {
            for (std::int32_t i = 0; i < width; ++i)
                p[i] = f(p[i]);
        } else {
            for (std::int32_t i = 0; i < width; ++i)
                p[static_cast<std::int64_t>(i) * channels] = f(p[static_cast<std::int64_t>(i) * channels]);
        }
    }
}

// Every bit of the picture's width through a level table.
void MapBitmapThroughTable(std::uint8_t* const* rows, std::int32_t height, std::int32_t width,
                           const std::uint8_t* table)
{
    bool setStays = table[0] < 128;
    bool clearBecomesSet = table[255] < 128;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows[y];
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            bool set = (row[x >> 3] & bit) != 0;
            bool result = set ? setStays : clearBecomesSet;
            if (result)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<std::uint8_t>(~bit);
        }
    }
}

// A float sample as an index of a 65536-entry table: clamp(v, 0, 1) x 65535.49, NaN 0.
inline std::int32_t WordTableIndex(double v)
{
    double c = v > 0 ? (v < 1 ? v : 1) : 0;
    return static_cast<std::int32_t>(c * 65535.49);
}

// 1 / 65535, as float samples are scaled (doubles take the same factor in double).
constexpr float kWordToUnit = 1.5259022e-5f;

// Applies an 8-bit table (8-bit and bitmap pictures) or a 16-bit table (16-bit, float and 64-bit
// float pictures) to one channel.
void ApplyTable(std::uint8_t* const* rows, std::int32_t type, const GSPixelPoint& size, std::int32_t channel,
                const std::uint8_t* table8, const std::uint16_t* table16)
{
    std::int32_t channels = ChannelCountOfType(type);
    if (type == kPicTypeBitmap) {
        MapBitmapThroughTable(rows, size.y, size.x, table8);
        return;
    }
    switch (DepthOf(type)) {
    case SampleDepth::k8:
        MapChannel<std::uint8_t>(rows, size.y, size.x, channels, channel,
                                 [table8](std::uint8_t v) { return table8[v]; });
        break;
    case SampleDepth::k16:
        MapChannel<std::uint16_t>(rows, size.y, size.x, channels, channel,
                                  [table16](std::uint16_t v) { return table16[v]; });
        break;
    case SampleDepth::kFloat:
        MapChannel<float>(rows, size.y, size.x, channels, channel, [table16](float v) {
            return static_cast<float>(table16[WordTableIndex(v)]) * kWordToUnit;
        });
        break;
    case SampleDepth::kDouble:
        MapChannel<double>(rows, size.y, size.x, channels, channel,
                           [table16](double v) { return table16[WordTableIndex(v)] * double{kWordToUnit}; });
        break;
    }
}

// min(limit, floor(v x factor + 0.49)), at least 0 (NaN 0).
inline double ScaledLevel(double v, double factor, double limit)
{
    double t = std::floor(v * factor + 0.49);
    return t > 0 ? (t < limit ? t : limit) : 0;
}

bool ValidChannel(std::int32_t type, std::int32_t channel)
{
    return channel >= 0 && channel < ChannelCountOfType(type);
}

// Scales one channel (channel >= 0) or every sample (channel < 0).
[[nodiscard]] GSStatus Scale(PIC& picture, std::int32_t channel, float factor)
{
    std::int32_t type = picture.GetType();
    std::uint8_t table[256];
    for (int n = 0; n < 256; ++n)
        table[n] = static_cast<std::uint8_t>(ScaledLevel(n, factor, 255));
    GSStatus status = picture.MakeUnique();
    if (status != 0)
        return status;
    std::uint8_t* const* rows = ChangeableRows(picture, false);
    if (!rows)
        return 1;
    const GSPixelPoint& size = picture.GetSize();
    if (type == kPicTypeBitmap) {
        MapBitmapThroughTable(rows, size.y, size.x, table);
        return 0;
    }
    std::int32_t channels = ChannelCountOfType(type);
    std::int32_t first = channel;
    std::int32_t width = size.x;
    if (channel < 0) {
        // Every sample: the row seen as one channel of width x channels samples.
        first = 0;
        width = size.x * channels;
        channels = 1;
    }
    switch (DepthOf(type)) {
    case SampleDepth::k8:
        MapChannel<std::uint8_t>(rows, size.y, width, channels, first,
                                 [&table](std::uint8_t v) { return table[v]; });
        break;
    case SampleDepth::k16:
        MapChannel<std::uint16_t>(rows, size.y, width, channels, first, [factor](std::uint16_t v) {
            return static_cast<std::uint16_t>(ScaledLevel(v, factor, 65535));
        });
        break;
    case SampleDepth::kFloat:
        MapChannel<float>(rows, size.y, width, channels, first, [factor](float v) { return factor * v; });
        break;
    case SampleDepth::kDouble:
        MapChannel<double>(rows, size.y, width, channels, first, [factor](double v) { return factor * v; });
        break;
    }
    return 0;
}

// Complements bits x .. x + width - 1 of a bitmap row.
void InvertBits(std::uint8_t* row, std::int32_t x, std::int32_t width)
{
    std::int32_t end = x + width;
    while (x < end && (x & 7) != 0) {
        row[x >> 3] ^= static_cast<std::uint8_t>(0x80 >> (x & 7));
        ++x;
    }
    std::int32_t wholeBytes = (end - x) / 8;
    InvertBytes(row + (x >> 3), wholeBytes);
    x += wholeBytes * 8;
    while (x < end) {
        row[x >> 3] ^= static_cast<std::uint8_t>(0x80 >> (x & 7));
        ++x;
    }
}

void OneMinusDoubles(double* p, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = 1.0 - p[i];
}

} // namespace

GSStatus PIC::ApplyChannelLUT(std::int32_t channel, const void* table)
{
    GSStatus status = MakeUnique();
    if (status != 0)
        return status;
    if (!ValidChannel(m_type, channel) || !table)
        return 1;
    std::uint8_t* const* rows = ChangeableRows(*this, false);
    if (!rows)
        return 1;
    ApplyTable(rows, m_type, m_size, channel, static_cast<const std::uint8_t*>(table),
               static_cast<const std::uint16_t*>(table));
    return 0;
}

GSStatus PIC::ScaleSamples(float factor)
{
    if (factor == 1.0f)
        return 0;
    if (factor == 0.0f)
        return FillWithLevel(0);
    return Scale(*this, -1, factor);
}

GSStatus PIC::ScaleChannel(std::int32_t channel, float factor)
{
    if (factor == 1.0f)
        return 0;
    if (ChannelCountOfType(m_type) == 1)
        return ScaleSamples(factor);
    if (!ValidChannel(m_type, channel))
        return 1;
    return Scale(*this, channel, factor);
}

GSStatus PIC::ApplyCurveToChannels(std::uint32_t channelMask, const GSCurve& curve, float range)
{
    if (curve.IsIdentity())
        return 0;
    std::int32_t channels = m_type == kPicTypeBitmap ? 1 : ChannelCountOfType(m_type);
    SampleDepth depth = m_type == kPicTypeBitmap ? SampleDepth::k8 : DepthOf(m_type);
    // A range that is not above 0 would scale every sample away: the curve then covers 0..1.
    if (!(range > 0.0f) || range > 1e30f)
        range = 1.0f;

    if (depth != SampleDepth::k8) {
        std::unique_ptr<std::uint16_t[]> table(new (std::nothrow) std::uint16_t[65536]);
        if (!table)
            return 1;
        curve.FillWordTable(65536, 65535, table.get());
        std::uint8_t* const* rows = ChangeableRows(*this, true);
        if (!rows)
            return 1;
        const std::uint16_t* t = table.get();
        float inverse = 1.0f / range;
        for (std::int32_t channel = 0; channel < channels; ++channel) {
            if ((channelMask & (std::uint32_t{1} << channel)) == 0)
                continue;
            switch (depth) {
            case SampleDepth::k16:
                MapChannel<std::uint16_t>(rows, m_size.y, m_size.x, channels, channel,
                                          [t](std::uint16_t v) { return t[v]; });
                break;
            case SampleDepth::kFloat:
                // The curve covers 0..range: scaled into 0..1, through the table, and back.
                MapChannel<float>(rows, m_size.y, m_size.x, channels, channel, [t, inverse, range](float v) {
                    float unit = inverse * v;
                    float mapped = static_cast<float>(t[WordTableIndex(unit)]) * kWordToUnit;
                    return range * mapped;
                });
                break;
            case SampleDepth::kDouble:
                MapChannel<double>(rows, m_size.y, m_size.x, channels, channel,
                                   [t, inverse, range](double v) {
                                       return range * (t[WordTableIndex(inverse * v)] * double{kWordToUnit});
                                   });
                break;
            case SampleDepth::k8:
                break;
            }
        }
        return 0;
    }

    // 8-bit: the curve spread over n = floor(range x 256 + 0.49) levels with the maximum n - 1;
    // every one of the 256 entries is written (levels beyond the range take the curve's end, and
    // results above 255 are limited to 255).
    std::int64_t n = static_cast<std::int64_t>(std::floor(static_cast<double>(range) * 256.0 + 0.49));
    n = std::clamp<std::int64_t>(n, 1, 65536);
    std::vector<std::int32_t> levels(static_cast<std::size_t>(std::max<std::int64_t>(n, 2)), 0);
    if (n >= 2)
        curve.FillIntTable(static_cast<std::int32_t>(n), static_cast<std::int32_t>(n - 1), levels.data());
    std::uint8_t table[256];
    for (std::int64_t i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(
            std::min<std::int32_t>(255, levels[static_cast<std::size_t>(std::min(i, n - 1))]));
    std::uint8_t* const* rows = ChangeableRows(*this, true);
    if (!rows)
        return 1;
    for (std::int32_t channel = 0; channel < channels; ++channel)
        if (channelMask & (std::uint32_t{1} << channel))
            ApplyTable(rows, m_type, m_size, channel, table, nullptr);
    return 0;
}

GSStatus PIC::Invert()
{
    return InvertRect(1, GetBounds());
}

GSStatus PIC::InvertRect(std::int16_t writable, const GSPixelRect& rect)
{
    std::uint8_t* const* rows = ChangeableRows(*this, writable != 0);
    if (!rows)
        return 1;
    GSPixelRect r = rect;
    ClipRectToPicture(*this, r);
    if (r.width <= 0 || r.height <= 0)
        return 0;

    const PixelFormat f = FormatOfType(m_type);
    SampleDepth depth = f.depth;
    bool whole = r.x == 0 && r.y == 0 && r.width == m_size.x && r.height == m_size.y;
    GSMemPicData* store = GetStore();
    std::int64_t packed = GetPackedRowBytes();
    // The whole block at once only where it is this store's own block of rows without padding (a
    // view's rows lie inside another picture's, and padding, also the bits after a bitmap's last
    // pixel, stays zero); samples that are not integers are never complemented bitwise.
    if (whole && (depth == SampleDepth::k8 || depth == SampleDepth::k16) &&
        (m_type != kPicTypeBitmap || m_size.x % 8 == 0) && store->OwnsPixels() &&
        store->GetStoredRowBytes() == packed && rows[0] + packed * (m_size.y - 1) == rows[m_size.y - 1]) {
        InvertBytes(rows[0], packed * m_size.y);
        return 0;
    }

    std::int64_t samples = f.Samples(r.width);
    std::int64_t offset = f.Offset(r.x);
    for (std::int32_t y = r.y + r.height - 1; y >= r.y; --y) {
        std::uint8_t* row = rows[y];
        if (f.bitmap) {
            InvertBits(row, r.x, r.width);
            continue;
        }
        switch (depth) {
        case SampleDepth::k8:
            // Packed screen pixels are complemented over all their bytes.
            InvertBytes(row + offset, f.Offset(r.width));
            break;
        case SampleDepth::k16:
            Invert16(reinterpret_cast<std::uint16_t*>(row + offset), samples);
            break;
        case SampleDepth::kFloat:
            InvertFloats(reinterpret_cast<float*>(row + offset), samples);
            break;
        case SampleDepth::kDouble:
            OneMinusDoubles(reinterpret_cast<double*>(row + offset), samples);
            break;
        }
    }
    return 0;
}

GSStatus PIC::SwapChannels(std::int32_t a, std::int32_t b)
{
    return SwapChannels(std::int16_t{1}, a, b);
}

GSStatus PIC::SwapChannels(std::int16_t writable, std::int32_t a, std::int32_t b)
{
    std::uint8_t* const* rows = ChangeableRows(*this, writable != 0);
    if (!rows)
        return 1;
    if (!ValidChannel(m_type, a) || !ValidChannel(m_type, b))
        return 1;
    if (a == b)
        return 0;
    const PixelFormat f = FormatOfType(m_type);
    std::int32_t pixelBytes = f.pixelBytes;
    std::int32_t bytes = f.sampleBytes;
    for (std::int32_t y = 0; y < m_size.y; ++y) {
        std::uint8_t* row = rows[y];
        if (!row)
            break;
        for (std::int32_t x = 0; x < m_size.x; ++x) {
            std::uint8_t* p = row + static_cast<std::int64_t>(x) * pixelBytes;
            std::uint8_t t[8];
            std::memcpy(t, p + a * bytes, bytes);
            std::memmove(p + a * bytes, p + b * bytes, bytes);
            std::memcpy(p + b * bytes, t, bytes);
        }
    }
    return 0;
}

void PIC::SanitizeFloatSamples()
{
    if (!IsFloatType(m_type))
        return;
    std::uint8_t* const* rows = ChangeableRows(*this, false);
    if (!rows)
        return;
    std::int64_t samples = static_cast<std::int64_t>(m_size.x) * ChannelCountOfType(m_type);
    for (std::int32_t y = 0; y < m_size.y; ++y) {
        auto* p = reinterpret_cast<float*>(rows[y]);
        for (std::int64_t i = 0; i < samples; ++i) {
            float v = p[i];
            if (v != v)
                p[i] = 0.0f;
            else if (v < -1e10f)
                p[i] = -1e10f;
            else if (v > 1e10f)
                p[i] = 1e10f;
        }
    }
}
