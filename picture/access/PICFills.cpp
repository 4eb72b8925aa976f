// Fills of pictures with levels, unit values and colours.
//
// Bitmap pictures are filled bit by bit over the rectangle: a level or a value below the middle
// (a byte below 128) sets the bits (black), any other clears them (white).

#include "colour/value/GSColor.h"
#include "foundation/services/GSMathTables.h"
#include "foundation/services/GSMemoryHelpers.h"
#include "picture/access/PICFills_p.h"
#include "picture/blend/GSPixelComposition.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace gs::access;

void gs::access::FillBits(std::uint8_t* row, std::int64_t x, std::int64_t width, bool set)
{
    std::int64_t end = x + width;
    while (x < end && (x & 7) != 0) {
        std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = set ? (row[x >> 3] | bit) : (row[x >> 3] & static_cast<std::uint8_t>(~bit));
        ++x;
    }
    std::int64_t whole = (end - x) / 8;
    FillBytes(row + (x >> 3), set ? 0xFF : 0x00, whole);
    x += whole * 8;
    while (x < end) {
        std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = set ? (row[x >> 3] | bit) : (row[x >> 3] & static_cast<std::uint8_t>(~bit));
        ++x;
    }
}

namespace {

// The samples one fill writes, in every depth.
struct FillSample
{
    std::uint8_t byte = 0; // 8-bit samples; bitmaps: set bits when below 128
    std::uint16_t word = 0;
    float single = 0;
    double dual = 0;
};

FillSample SampleOfLevel(std::int32_t level)
{
    level = ClampLevel(level);
    FillSample s;
    s.byte = static_cast<std::uint8_t>(level);
    s.word = static_cast<std::uint16_t>(level * 257);
    s.single = ByteToUnitTable[level];
    s.dual = ByteToUnitTable[level];
    return s;
}

FillSample SampleOfValue(float value)
{
    FillSample s;
    s.byte = UnitToByte(value);
    s.word = UnitToWord(value);
    s.single = value;
    s.dual = value;
    return s;
}

// Fills the rectangle (already clipped, not empty) of the rows with the sample.
void FillRect(std::uint8_t* const* rows, std::int32_t type, const GSPixelRect& r, const FillSample& sample)
{
    const PixelFormat f = FormatOfType(type);
    std::int64_t samples = f.Samples(r.width);
    std::int64_t offset = f.Offset(r.x);
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* row = rows[y];
        if (f.bitmap) {
            FillBits(row, r.x, r.width, sample.byte < 128);
            continue;
        }
        switch (f.depth) {
        case SampleDepth::k8:
            FillBytes(row + offset, sample.byte, samples);
            break;
        case SampleDepth::k16:
            Fill16(reinterpret_cast<std::uint16_t*>(row + offset), sample.word, samples);
            break;
        case SampleDepth::kFloat:
            FillFloats(reinterpret_cast<float*>(row + offset), sample.single, samples);
            break;
        case SampleDepth::kDouble:
            FillDoubles(reinterpret_cast<double*>(row + offset), sample.dual, samples);
            break;
        }
    }
}

// The writable rows of the picture after copy on write; null when there are none.
std::uint8_t* const* WritableRows(PIC& picture)
{
    if (picture.MakeUnique() != 0)
        return nullptr;
    GSMemPicData* store = picture.GetStore();
    if (!store || !store->GetWritableBits())
        return nullptr;
    return store->GetRowTable();
}

[[nodiscard]] GSStatus FillWhole(PIC& picture, const FillSample& sample)
{
    if (picture.IsEmpty())
        return 0;
    std::uint8_t* const* rows = WritableRows(picture);
    if (!rows)
        return 1;
    FillRect(rows, picture.GetType(), picture.GetBounds(), sample);
    return 0;
}

[[nodiscard]] GSStatus FillPart(PIC& picture, const GSPixelRect& rect, const FillSample& sample)
{
    if (picture.IsEmpty())
        return 0;
    GSPixelRect r = rect;
    ClipRectToPicture(picture, r);
    if (r.width <= 0 || r.height <= 0)
        return 0;
    std::uint8_t* const* rows = WritableRows(picture);
    if (!rows)
        return 1;
    FillRect(rows, picture.GetType(), r, sample);
    return 0;
}

// The parts of a outside b: the band left of b, above b, right of b and below b (each when not
// empty) where they overlap, else a itself.
template <class F> void ForEachPartOutside(const GSPixelRect& a, const GSPixelRect& b, F f)
{
    std::int64_t aRight = std::int64_t{a.x} + a.width, aBottom = std::int64_t{a.y} + a.height;
    std::int64_t bRight = std::int64_t{b.x} + b.width, bBottom = std::int64_t{b.y} + b.height;
    std::int64_t left = std::max<std::int64_t>(a.x, b.x), right = std::min(aRight, bRight);
    std::int64_t top = std::max<std::int64_t>(a.y, b.y), bottom = std::min(aBottom, bBottom);
    if (a.width <= 0 || a.height <= 0)
        return;
    if (b.width <= 0 || b.height <= 0 || left >= right || top >= bottom) {
        f(a);
        return;
    }
    auto emit = [&f](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        if (x1 > x0 && y1 > y0)
            f(GSPixelRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                          static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)});
    };
    emit(a.x, a.y, left, aBottom);
    emit(left, a.y, right, top);
    emit(right, a.y, aRight, aBottom);
    emit(left, bottom, right, aBottom);
}

} // namespace

GSStatus PIC::FillWithLevel(std::int32_t level)
{
    return FillWhole(*this, SampleOfLevel(level));
}

GSStatus PIC::FillRectWithLevel(std::int32_t level, const GSPixelRect& rect)
{
    return FillPart(*this, rect, SampleOfLevel(level));
}

GSStatus PIC::FillWithValue(float value)
{
    return FillWhole(*this, SampleOfValue(value));
}

GSStatus PIC::FillRectWithValue(float value, const GSPixelRect& rect)
{
    return FillPart(*this, rect, SampleOfValue(value));
}

GSStatus PIC::FillRectExceptWithLevel(std::int32_t level, const GSPixelRect& a, const GSPixelRect& b)
{
    if (IsEmpty())
        return 0;
    if (!WritableRows(*this))
        return 1;
    GSStatus status = 0;
    ForEachPartOutside(a, b, [&](const GSPixelRect& part) {
        if (FillRectWithLevel(level, part) != 0)
            status = 1;
    });
    return status;
}

GSStatus PIC::FillWithColor(const GSColor& colour)
{
    return FillRectWithColor(colour, GetBounds());
}

GSStatus PIC::FillRectWithColor(const GSColor& colour, const GSPixelRect& rect)
{
    GSPixelRect r = rect;
    ClipRectToPicture(*this, r);
    if (IsEmpty() || r.width <= 0 || r.height <= 0)
        return 1;
    std::int32_t type = m_type;
    // Screen pixels take the colour as RGB: the fill lays them out blue first itself (converting to
    // -24 would exchange red and blue beforehand, and the pixels would come out red first).
    GSColor converted = colour.ConvertedCopy(type < 0 ? kPicTypeRGB : type, false);
    GSStatus status = MakeUnique();
    if (status != 0)
        return status;
    std::uint8_t* const* rows = WritableRows(*this);
    if (!rows)
        return 1;
    bool independent = converted.HasIndependentComponents();
    const PixelFormat target = FormatOfType(type);
    std::int64_t offset = target.Offset(r.x);
    std::int64_t rowBytes = target.Offset(r.width);

    if (type == kPicTypeBitmap && !independent) {
        // White (component byte 255) clears the bits of the rectangle, any other colour sets them.
        bool black = converted.GetComponentByte(0) != 255;
        for (std::int32_t y = r.y; y < r.y + r.height; ++y)
            FillBits(rows[y], r.x, r.width, black);
        return 0;
    }

    // Palette and packed screen pixels take levels, not colours.
    const bool takesColours = type >= 0 || IsDirectColorScreenType(type);
    if (!independent) {
        int count = type < 0 ? 3 : std::min(ChannelCountOfType(type), 4);
        float components[5] = {};
        converted.GetComponents(count, components);
        bool allEqual = true;
        for (int i = 1; i < count; ++i)
            allEqual = allEqual && components[i] == components[0];
        if (allEqual && count > 0 && ChannelCountOfType(type) <= 4)
            return FillRectWithValue(components[0], r);
        if (!takesColours)
            return 1;
        std::int32_t position[2] = {r.x, r.y};
        converted.FillPixels(type, nullptr, false, rows[r.y] + offset, r.width, position);
        for (std::int32_t y = r.y + 1; y < r.y + r.height; ++y)
            std::memcpy(rows[y] + offset, rows[r.y] + offset, static_cast<std::size_t>(rowBytes));
        return 0;
    }

    bool blending = converted.ExtendedDataHasTransparency(0);
    if (!takesColours)
        return 1;
    if (!blending && type != kPicTypeBitmap) {
        for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
            std::int32_t position[2] = {r.x, y};
            converted.FillPixels(type, nullptr, false, rows[y] + offset, r.width, position);
        }
        return 0;
    }

    // Render each row into a scratch row (with an alpha sample after each pixel when blending is
    // needed) and lay it over the picture's row with the normal blend at full opacity. Bitmaps take
    // grey rows; screen pixels RGB rows of their sample depth, laid into the pixel blue first (its
    // fourth sample stays).
    const PixelFormat fill = FormatOfType(type == kPicTypeBitmap ? kPicTypeGrey
                                          : type < 0             ? PlainRGBType(type)
                                                                 : type);
    std::int32_t channels = fill.channels;
    std::int32_t sampleBytes = fill.sampleBytes;
    std::int32_t step = channels + (blending ? 1 : 0);
    std::int64_t scratchBytes = static_cast<std::int64_t>(r.width) * step * sampleBytes;
    std::uint8_t local[4096];
    std::unique_ptr<std::uint8_t[]> heap;
    std::uint8_t* scratch = local;
    if (scratchBytes > static_cast<std::int64_t>(sizeof local)) {
        heap.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(scratchBytes)]);
        if (!heap)
            return 0;
        scratch = heap.get();
    }
    const std::uint8_t* alpha =
        blending ? scratch + static_cast<std::int64_t>(channels) * sampleBytes : nullptr;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        std::int32_t position[2] = {r.x, y};
        converted.FillPixels(fill.type, nullptr, blending, scratch, r.width, position);
        if (type == kPicTypeBitmap) {
            GSRasterOperationGreyToBits(scratch, alpha, step, step, rows[y] + r.x / 8, nullptr, r.x % 8, 0,
                                        r.width, 255, 1);
            continue;
        }
        std::uint8_t* d = rows[y] + offset;
        if (type >= 0) {
            ComposePixelsOfType(type, channels, scratch, alpha, step, step, d, nullptr, target.channels, 0,
                                false, r.width, 1.0f, 1);
            continue;
        }
        // Screen pixels are stored blue first: red, green and blue of the scratch row each into
        // their own sample.
        for (std::int32_t c = 0; c < channels; ++c)
            ComposePixelsOfType(fill.type, 1, scratch + static_cast<std::int64_t>(c) * sampleBytes, alpha,
                                step, step, d + static_cast<std::int64_t>(2 - c) * sampleBytes, nullptr,
                                target.channels, 0, false, r.width, 1.0f, 1);
    }
    return 0;
}
