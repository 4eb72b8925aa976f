// Picture conversion: rectangles converted between pictures row by row, converted and grey copies.

#include "picture/conversion/PictureConversion.h"

#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadSupport.h"
#include "picture/blend/GSPixelComposition.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/core/GSMemPicData.h"
#include "picture/dither/DitherToBitmap.h"
#include "picture/dither/GSDitherState.h"
#include "picture/scaling/GSRowScaler.h"
#include "picture/scaling/ScaledRectMapping.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Rectangles larger than this many pixels convert in bands on the worker pool.
constexpr std::int64_t kBandPixels = 32768;

bool IsHueOrXYZ(std::int32_t type)
{
    const std::int32_t model = ColorModelOfType(type);
    return type >= 0 && (model == kPicTypeHIS || model == kPicTypeHSV || model == kPicTypeXYZ);
}

// Runs body(first, end) over the rows 0..height-1 of a job: in bands on the worker pool for
// large jobs started on the main thread, else on the calling thread. The body answers false to
// stop; the result is false when any band stopped.
template <class Body> [[nodiscard]] bool RunRows(std::int32_t width, std::int32_t height, Body& body)
{
    GSGenericThreadActionObject* pool = nullptr;
    if (IsMainThread() && static_cast<std::int64_t>(width) * height >= 2 * kBandPixels)
        pool = ChooseThreadPool(nullptr);
    if (!pool || pool->GetWorkerCount() == 0)
        return body(0, height);
    struct Job
    {
        Body* body;
        std::atomic<bool> failed{false};
    } job{&body};
    auto callback = [](GSGenericThreadActionObject*, GSTRect<std::int32_t>* band,
                       void* data) -> std::uint16_t {
        auto* j = static_cast<Job*>(data);
        if (!(*j->body)(band->y, band->y + band->height))
            j->failed.store(true, std::memory_order_relaxed);
        return 0;
    };
    // Every band answers 0 and reports through the job instead, so that one band's failure does not
    // cancel the others: the run's own result says nothing more.
    (void)pool->RunOnRectBands(GSTRect<std::int32_t>{0, 0, width, height}, kBandPixels, callback, &job);
    return !job.failed.load();
}

// The address of pixel x of a row and, for a bitmap, the bit offset inside that byte.
struct RowPosition
{
    std::int64_t byteOffset;
    std::int32_t bitOffset;
};

RowPosition PositionOf(const PixelFormat& format, std::int32_t x)
{
    if (format.bitmap)
        return {x / 8, x % 8};
    return {format.Offset(x), 0};
}

// One row of width pixels of the source format (a bitmap row from sourceBit of s[0]) converted into
// the destination row d at pixel x of destination row y: through the ordered dither of the matrix
// for bitmap destinations of other sources (the row as grey against the threshold at the
// destination pixel's matrix position; grey holds width bytes), else through the row converter.
// Both formats are decoded once by the caller for all its rows.
void WriteConvertedRow(const PixelFormat& from, const std::uint8_t* s, std::int32_t sourceBit,
                       const PixelFormat& into, std::uint8_t* d, std::int32_t x, std::int32_t y,
                       std::int32_t width, bool calibrated, const GSTransformHandle* transform,
                       const std::uint16_t* matrix, std::uint8_t* grey)
{
    const std::int32_t sourceType = from.type;
    const std::int32_t destinationType = into.type;
    const RowPosition to = PositionOf(into, x);
    if (matrix && into.bitmap && !from.bitmap) {
        std::memset(grey, 255, static_cast<std::size_t>(width));
        ConvertPixelRow(sourceType, s, kPicTypeGrey, grey, width, 0, calibrated ? sourceBit : -1, -1,
                        transform);
        const std::uint16_t* thresholds = matrix + (y & 7) * 8;
        d += to.byteOffset;
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int32_t bit = to.bitOffset + i;
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit & 7));
            std::uint8_t& byte = d[bit >> 3];
            if (grey[i] < thresholds[(x + i) & 7])
                byte = static_cast<std::uint8_t>(byte | mask);
            else
                byte = static_cast<std::uint8_t>(byte & ~mask);
        }
        return;
    }
    if (sourceType == destinationType && !from.bitmap && !transform) {
        std::memcpy(d + to.byteOffset, s, static_cast<std::size_t>(from.Offset(width)));
        return;
    }
    // Bitmap rows need their bit offsets; calibration does not change bitmap formulas.
    const bool bits = from.bitmap || into.bitmap;
    const std::int32_t sourceBits = calibrated || bits ? sourceBit : -1;
    const std::int32_t destinationBits = calibrated || bits ? to.bitOffset : -1;
    ConvertPixelRow(sourceType, s, destinationType, d + to.byteOffset, width, 0, sourceBits, destinationBits,
                    transform);
}

// Row-by-row conversion of clipped, equal-size rectangles between two pictures.
struct RowConversion
{
    const PIC* source;
    PIC* destination;
    GSPixelRect sourceRect;
    GSPixelRect destinationRect;
    bool calibrated;
    const GSTransformHandle* transform;
    // Bitmap destinations of an ordered dither: the matrix, else null.
    const std::uint16_t* matrix = nullptr;
    // The two pictures' pixels, decoded once for every row.
    PixelFormat sourceFormat = FormatOfType(source->GetType());
    PixelFormat destinationFormat = FormatOfType(destination->GetType());

    [[nodiscard]] bool ConvertRow(std::int32_t i, std::uint8_t* grey) const
    {
        const std::uint8_t* s = source->GetRow(sourceRect.y + i);
        std::uint8_t* d = destination->GetWritableRow(destinationRect.y + i);
        if (!s || !d)
            return false;
        const RowPosition from = PositionOf(sourceFormat, sourceRect.x);
        WriteConvertedRow(sourceFormat, s + from.byteOffset, from.bitOffset, destinationFormat, d,
                          destinationRect.x, destinationRect.y + i, sourceRect.width, calibrated, transform,
                          matrix, grey);
        return true;
    }

    bool operator()(std::int32_t first, std::int32_t end) const
    {
        std::unique_ptr<std::uint8_t[]> grey;
        if (matrix) {
            grey.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(sourceRect.width)]);
            if (!grey)
                return false;
        }
        for (std::int32_t i = first; i < end; ++i)
            if (!ConvertRow(i, grey.get()))
                return false;
        return true;
    }
};

// A source rectangle stretched onto a destination rectangle of another size, as a picture drawing
// draws it: the whole picture is mapped onto its scaled size by the row scalers, restarted at the
// visible part's offset (so that every band samples the pixels of one whole pass), nearest pixels
// by default, area averages when smoothing and both axes reduce (bitmaps then average to grey).
// Each scaled row is converted into the destination as a row of the same size is.
struct ScaledRows
{
    const PIC* source;
    PIC* destination;
    ScaledRectMapping map;
    bool average;
    bool calibrated;
    const GSTransformHandle* transform;
    const std::uint16_t* matrix;

    bool operator()(std::int32_t first, std::int32_t end) const
    {
        const std::int32_t sourceType = source->GetType();
        const PixelFormat f = FormatOfType(sourceType);
        const bool bitmap = f.bitmap;
        const std::int32_t width = map.visible.width;
        // Layouts the row scalers take as samples: 1 to 5 samples of 8, 16 or 32 bits. Averaging
        // needs them (packed 15- and 16-bit screen pixels are no samples); other layouts are point
        // sampled pixel by pixel through the scaled column indexes.
        const bool samples = !bitmap && f.channels >= 1 && f.channels <= 5 &&
                             (f.sampleBytes == 1 || f.sampleBytes == 2 || f.sampleBytes == 4) &&
                             f.pixelBytes == f.channels * f.sampleBytes;
        const bool averaging = average && (bitmap || (samples && sourceType != -15 && sourceType != -16));
        // Point-sampled bitmap rows are written in whole bytes and words past the row's last bit.
        const std::size_t rowBytes = bitmap ? static_cast<std::size_t>(width) / 8 + 16
                                            : static_cast<std::size_t>(width) * f.pixelBytes;
        std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[rowBytes]);
        std::unique_ptr<std::uint8_t[]> grey(new (std::nothrow)
                                                 std::uint8_t[static_cast<std::size_t>(width)]);
        std::unique_ptr<std::int32_t[]> acc;
        if (averaging)
            acc.reset(new (std::nothrow)
                          std::int32_t[static_cast<std::size_t>(width) * std::max(f.channels, 1)]);
        if (!row || !grey || (averaging && !acc))
            return false;
        GSRowScaler h;
        h.SetupForPixels(source->GetWidth(), map.scaledSize.x, samples ? f.sampleBytes : bitmap ? 1 : 4);
        const std::int32_t sx = h.Restart(map.offset.x);
        GSRowStepper v;
        v.SetupForRepeats(source->GetHeight(), map.scaledSize.y);
        std::int32_t sy = v.Restart(map.offset.y + first);
        const RowPosition from = PositionOf(f, sx);
        const PixelFormat into = FormatOfType(destination->GetType());
        const PixelFormat averagedGrey = FormatOfType(kPicTypeGrey);
        const bool reducing = map.scaledSize.y < source->GetHeight();
        // Other layouts: the source column of each destination pixel, counted from sx.
        std::unique_ptr<std::int32_t[]> columns;
        if (!bitmap && !samples) {
            const std::int32_t span = source->GetWidth() - sx;
            std::unique_ptr<std::int32_t[]> ramp(new (std::nothrow)
                                                     std::int32_t[static_cast<std::size_t>(span)]);
            columns.reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(width)]);
            if (!ramp || !columns)
                return false;
            for (std::int32_t i = 0; i < span; ++i)
                ramp[i] = i;
            const auto* picked =
                static_cast<const std::int32_t*>(h.ScaleRow(1, ramp.get(), columns.get(), width, 0, nullptr));
            if (picked != columns.get())
                std::memcpy(columns.get(), picked, static_cast<std::size_t>(width) * sizeof(std::int32_t));
        }

        // The scaled row of source row sy: its type, pixels and bit offset.
        const PixelFormat* work = &f;
        auto scaleRow = [&](std::int32_t rows, const std::uint8_t*& out, std::int32_t& bit) -> bool {
            const std::uint8_t* s = source->GetRow(sy);
            if (!s)
                return false;
            s += from.byteOffset;
            if (columns) {
                bit = 0;
                for (std::int32_t i = 0; i < width; ++i)
                    std::memcpy(row.get() + static_cast<std::size_t>(i) * f.pixelBytes,
                                s + static_cast<std::int64_t>(columns[i]) * f.pixelBytes,
                                static_cast<std::size_t>(f.pixelBytes));
                out = row.get();
                return true;
            }
            if (!averaging) {
                out = static_cast<const std::uint8_t*>(
                    h.ScaleRow(bitmap ? 0 : f.channels, s, row.get(), width, from.bitOffset, &bit));
                return out != nullptr;
            }
            bit = 0;
            if (!bitmap) {
                h.ReduceBlock(f.channels, s, width, rows, source->GetRowBytes(), acc.get(), row.get());
                out = row.get();
                return true;
            }
            // Bitmap rows average to grey: clear bits 255, set bits 0.
            std::fill(acc.get(), acc.get() + width, 0);
            for (std::int32_t j = 0; j < rows; ++j) {
                const std::uint8_t* r = j == 0 ? s : source->GetRow(sy + j);
                if (!r)
                    return false;
                h.AccumulateRow(0, j == 0 ? r : r + from.byteOffset, acc.get(), width, from.bitOffset);
            }
            for (std::int32_t i = 0; i < width; ++i)
                row[i] = static_cast<std::uint8_t>(acc[i] / rows);
            work = &averagedGrey;
            out = row.get();
            return true;
        };
        auto writeRow = [&](const std::uint8_t* s, std::int32_t bit, std::int32_t i) -> bool {
            std::uint8_t* d = destination->GetWritableRow(map.visible.y + i);
            if (!d)
                return false;
            WriteConvertedRow(*work, s, bit, into, d, map.visible.x, map.visible.y + i, width, calibrated,
                              transform, matrix, grey.get());
            return true;
        };

        const std::uint8_t* scaled = nullptr;
        std::int32_t bit = 0;
        if (reducing) {
            for (std::int32_t i = first; i < end; ++i) {
                const std::int32_t rows = averaging ? v.PeekRunLength(nullptr) : 1;
                if (!scaleRow(rows, scaled, bit) || !writeRow(scaled, bit, i))
                    return false;
                sy += v.NextRunLength();
            }
            return true;
        }
        for (std::int32_t i = first; i < end; ++sy) {
            const std::int32_t repeats = std::min(v.NextRepeatCount(), end - i);
            if (repeats <= 0)
                continue;
            if (!scaleRow(1, scaled, bit))
                return false;
            for (std::int32_t t = 0; t < repeats; ++t)
                if (!writeRow(scaled, bit, i + t))
                    return false;
            i += repeats;
        }
        return true;
    }
};

// Plain copies of the bytes of equal-type rows.
struct RowCopy
{
    const PIC* source;
    PIC* destination;
    GSPixelRect sourceRect;
    GSPixelRect destinationRect;
    std::int64_t rowBytes;

    bool operator()(std::int32_t first, std::int32_t end) const
    {
        const PixelFormat format = FormatOfType(source->GetType());
        const std::int64_t to = PositionOf(format, destinationRect.x).byteOffset;
        const std::int64_t from = PositionOf(format, sourceRect.x).byteOffset;
        for (std::int32_t i = first; i < end; ++i) {
            const std::uint8_t* s = source->GetRow(sourceRect.y + i);
            std::uint8_t* d = destination->GetWritableRow(destinationRect.y + i);
            if (!s || !d)
                return false;
            std::memmove(d + to, s + from, static_cast<std::size_t>(rowBytes));
        }
        return true;
    }
};

// Rows of one picture moved inside itself: bottom-up when the source lies above the destination.
[[nodiscard]] GSStatus MoveInsidePicture(PIC& picture, GSPixelRect sourceRect, GSPixelRect destinationRect,
                                         bool calibrated)
{
    if (!ClipRectPair(picture, sourceRect, picture, destinationRect))
        return 0;
    if (picture.MakeUnique() != 0 || !picture.HasStore())
        return 1;
    const PixelFormat format = FormatOfType(picture.GetType());
    const bool bitmap = format.bitmap;
    const std::int64_t rowBytes = format.Offset(sourceRect.width);
    const std::int64_t to = format.Offset(destinationRect.x);
    const std::int64_t from = format.Offset(sourceRect.x);
    auto moveRow = [&](std::int32_t i) {
        std::uint8_t* s = picture.GetWritableRow(sourceRect.y + i);
        std::uint8_t* d = picture.GetWritableRow(destinationRect.y + i);
        if (!s || !d)
            return false;
        if (bitmap) {
            // Bits move between the rectangles' bit positions, overlap-safe within a row.
            ConvertPixelRow(kPicTypeBitmap, s, kPicTypeBitmap, d, sourceRect.width, 0, sourceRect.x,
                            destinationRect.x, nullptr);
        } else {
            std::memmove(d + to, s + from, static_cast<std::size_t>(rowBytes));
        }
        return true;
    };
    (void)calibrated;
    if (sourceRect.y < destinationRect.y) {
        for (std::int32_t i = sourceRect.height - 1; i >= 0; --i)
            if (!moveRow(i))
                return 1;
    } else {
        for (std::int32_t i = 0; i < sourceRect.height; ++i)
            if (!moveRow(i))
                return 1;
    }
    return 0;
}

// Copies the bits of a temporary bitmap's rectangle into a bitmap picture at any x.
[[nodiscard]] GSStatus CopyBitsInto(const PIC& bits, const GSPixelRect& from, PIC& destination,
                                    const GSPixelRect& to)
{
    for (std::int32_t i = 0; i < to.height; ++i) {
        const std::uint8_t* s = bits.GetRow(from.y + i);
        std::uint8_t* d = destination.GetWritableRow(to.y + i);
        if (!s || !d)
            return 1;
        ConvertPixelRow(kPicTypeBitmap, s, kPicTypeBitmap, d, to.width, 0, from.x, to.x, nullptr);
    }
    return 0;
}

// Error diffusion of the source rectangle into a bitmap picture's rectangle (scaled when the sizes
// differ). The bits are made in a bitmap of their own and then copied at bit level, so a
// rectangle may start at any x and nothing outside it changes.
[[nodiscard]] GSStatus DiffuseIntoBitmap(const PIC& source, GSPixelRect sourceRect, PIC& destination,
                                         GSPixelRect destinationRect, std::int32_t index)
{
    // Indexes from 23 on name no diffusion method: nothing to make.
    if (index > 22)
        return 1;
    if (sourceRect.width == destinationRect.width && sourceRect.height == destinationRect.height) {
        if (!ClipRectPair(source, sourceRect, destination, destinationRect))
            return 0;
    } else {
        // Scaled: the whole destination rectangle is dithered, then its visible part copied.
        if (destinationRect.width <= 0 || destinationRect.height <= 0 ||
            static_cast<std::int64_t>(destinationRect.width) * destinationRect.height > kPicMaxOutsidePixels)
            return 0;
        // A source rectangle with nothing of the source in it changes nothing, as for the other
        // conversions.
        GSPixelRect inside = sourceRect;
        ClipRectToPicture(source, inside);
        if (inside.width <= 0 || inside.height <= 0)
            return 0;
    }
    PIC bits;
    if (bits.Create(kPicTypeBitmap, GSPixelPoint{destinationRect.width, destinationRect.height}, 0, 1) != 0)
        return 1;
    if (GSStatus status = DitherToBitmap(source, sourceRect, bits, bits.GetSize(), index))
        return status;
    GSPixelRect visible = destinationRect;
    GSPixelPoint cut = ClipRectToPicture(destination, visible);
    if (visible.width <= 0 || visible.height <= 0)
        return 0;
    if (destination.MakeUnique() != 0 || !destination.HasStore())
        return 1;
    return CopyBitsInto(bits, GSPixelRect{cut.x, cut.y, visible.width, visible.height}, destination, visible);
}

// The working colour space profile of a colour model (screen types: RGB), held for the length of
// one conversion; none for kNoModel and for models without one.
class StandardProfile
{
public:
    static constexpr std::int32_t kNoModel = 0x7FFFFFFF;
    explicit StandardProfile(std::int32_t model)
    {
        if (model != kNoModel)
            GSICCProfile::GetStandardProfile(model, m_profile, -1);
    }
    ~StandardProfile() { ReleaseObjectField(m_profile); }
    StandardProfile(const StandardProfile&) = delete;
    StandardProfile& operator=(const StandardProfile&) = delete;
    GSICCProfile* Get() const { return m_profile; }

private:
    GSICCProfile* m_profile = nullptr;
};

std::int16_t ResolveStorage(const PIC& source, std::int16_t storage)
{
    if (storage == kPicStorageLikeSource)
        return source.GetSystemStore() ? 1 : 0;
    return storage == kPicStorageSystem ? 1 : 0;
}

} // namespace

bool ClipRectPair(const PIC& source, GSPixelRect& sourceRect, const PIC& destination,
                  GSPixelRect& destinationRect)
{
    // 64-bit arithmetic throughout: rectangles come from callers and may be far outside.
    std::int64_t sx = sourceRect.x, sy = sourceRect.y, w = sourceRect.width, h = sourceRect.height;
    std::int64_t cx = 0, cy = 0;
    if (sx < 0) {
        cx = -sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        cy = -sy;
        h += sy;
        sy = 0;
    }
    w = std::min<std::int64_t>(w, source.GetWidth() - sx);
    h = std::min<std::int64_t>(h, source.GetHeight() - sy);
    std::int64_t dx = static_cast<std::int64_t>(destinationRect.x) + cx;
    std::int64_t dy = static_cast<std::int64_t>(destinationRect.y) + cy;
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min<std::int64_t>(w, destination.GetWidth() - dx);
    h = std::min<std::int64_t>(h, destination.GetHeight() - dy);
    if (w <= 0 || h <= 0) {
        sourceRect.width = sourceRect.height = destinationRect.width = destinationRect.height = 0;
        return false;
    }
    sourceRect = {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy), static_cast<std::int32_t>(w),
                  static_cast<std::int32_t>(h)};
    destinationRect = {static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                       static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    return true;
}

GSPixelPoint ClipRectToPicture(const PIC& picture, GSPixelRect& rect)
{
    std::int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    GSPixelPoint cut{0, 0};
    if (x < 0) {
        cut.x = static_cast<std::int32_t>(std::min<std::int64_t>(-x, INT32_MAX));
        w += x;
        x = 0;
    }
    if (y < 0) {
        cut.y = static_cast<std::int32_t>(std::min<std::int64_t>(-y, INT32_MAX));
        h += y;
        y = 0;
    }
    w = std::max<std::int64_t>(0, std::min<std::int64_t>(w, picture.GetWidth() - x));
    h = std::max<std::int64_t>(0, std::min<std::int64_t>(h, picture.GetHeight() - y));
    rect = {static_cast<std::int32_t>(std::min<std::int64_t>(x, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::int64_t>(y, INT32_MAX)), static_cast<std::int32_t>(w),
            static_cast<std::int32_t>(h)};
    return cut;
}

GSStatus ConvertPICRect(const PIC& source, const GSPixelRect* sourceRect, PIC& destination,
                        const GSPixelRect* destinationRect, std::int32_t mode,
                        const GSTransformHandle* transform)
{
    // A transform that cannot be applied, or changes nothing, is dropped.
    if (transform &&
        (!transform->IsValid() ||
         (!transform->GetProofProfile() &&
          (transform->GetSourceProfile() == transform->GetDestinationProfile() || transform->IsIdentity()))))
        transform = nullptr;
    if (!destination.HasStore())
        return 0;
    GSPixelRect sr = sourceRect ? *sourceRect : source.GetBounds();
    GSPixelRect dr = destinationRect ? *destinationRect : destination.GetBounds();
    const std::int32_t sourceType = source.GetType();
    const std::int32_t destinationType = destination.GetType();
    const bool calibrated = mode >= 0;
    const std::int32_t index = mode >= 0 ? mode : -1 - mode;
    const bool sameSize = sr.width == dr.width && sr.height == dr.height;

    // A move inside one picture.
    if (&source == &destination && sourceType != kPicTypeBitmap)
        return MoveInsidePicture(destination, sr, dr, calibrated);

    // Equal types: the bytes of each row.
    if (sourceType == destinationType && sourceType != kPicTypeBitmap && sameSize && source.HasStore() &&
        !transform) {
        if (!ClipRectPair(source, sr, destination, dr))
            return 0;
        if (destination.MakeUnique() != 0 || !destination.HasStore())
            return 1;
        RowCopy copy{&source, &destination, sr, dr,
                     static_cast<std::int64_t>(sr.width) * StoredBytesPerPixelOfType(sourceType)};
        return RunRows(sr.width, sr.height, copy) ? 0 : 1;
    }

    // Error diffusion into a bitmap, from a source of any model: it needs no drawing, so HIS, HSV
    // and XYZ sources are diffused as well instead of taking the plain threshold of their rows.
    if (destinationType == kPicTypeBitmap && sourceType != kPicTypeBitmap && index >= 20)
        return DiffuseIntoBitmap(source, sr, destination, dr, index);

    // HIS, HSV and XYZ go row by row, and only between rectangles of one size.
    if (IsHueOrXYZ(sourceType) || IsHueOrXYZ(destinationType)) {
        if (!sameSize || !ClipRectPair(source, sr, destination, dr))
            return 0;
        if (destination.MakeUnique() != 0 || !destination.HasStore())
            return 1;
        RowConversion rows{&source, &destination, sr, dr, true, nullptr};
        return RunRows(sr.width, sr.height, rows) ? 0 : 1;
    }

    // What remains is drawn as a picture drawing draws it: converted (through the transform, or
    // between the standard profiles when calibrated), through the threshold matrix of an ordered
    // dither (which smooths reductions), and scaled when the rectangles differ in size.
    if (!sameSize)
        return DrawPICRectScaled(source, sr, destination, dr, mode, transform, index <= 8 ? -1 : -2);
    if (&source == &destination)
        return MoveInsidePicture(destination, sr, dr, calibrated);
    if (!ClipRectPair(source, sr, destination, dr))
        return 0;
    if (destination.MakeUnique() != 0 || !destination.HasStore())
        return 1;
    RowConversion rows{&source, &destination, sr, dr, calibrated, transform};
    if (destinationType == kPicTypeBitmap && sourceType != kPicTypeBitmap && index <= 8)
        rows.matrix = DitherMatrixTable[index];
    return RunRows(sr.width, sr.height, rows) ? 0 : 1;
}

GSStatus DrawPICRectScaled(const PIC& source, const GSPixelRect& sourceRect, PIC& destination,
                           const GSPixelRect& destinationRect, std::int32_t mode,
                           const GSTransformHandle* transform, std::int32_t quality)
{
    if (!source.HasStore() || !destination.HasStore())
        return 0;
    ScaledRectMapping map;
    if (!MapScaledRect(destination.GetBounds(), source.GetSize(), sourceRect, destinationRect, map))
        return 0;
    // Holds the source's pixels while the destination is made unique (they may be one picture).
    const PIC keep(source);
    if (destination.MakeUnique() != 0 || !destination.HasStore())
        return 1;
    const std::int32_t index = mode >= 0 ? mode : -1 - mode;
    // The threshold matrix applies to bitmap destinations of rows that are not bitmaps (an averaged
    // bitmap's rows are grey).
    const std::uint16_t* matrix =
        destination.GetType() == kPicTypeBitmap && index <= 8 ? DitherMatrixTable[index] : nullptr;
    const bool average = (quality == -1 || quality == 1) && map.scaledSize.x < keep.GetWidth() &&
                         map.scaledSize.y < keep.GetHeight();
    ScaledRows rows{&keep, &destination, map, average, mode >= 0, transform, matrix};
    return RunRows(map.visible.width, map.visible.height, rows) ? 0 : 1;
}

GSStatus ConvertPICRectWithProfiles(const PIC& source, const GSPixelRect* sourceRect, PIC& destination,
                                    const GSPixelRect* destinationRect, std::int32_t mode,
                                    GSICCProfile* sourceProfile, GSICCProfile* destinationProfile,
                                    std::int16_t kind)
{
    const std::int32_t uncalibrated = mode >= 0 ? -1 - mode : mode;
    if (!sourceProfile || source.GetType() == kPicTypeBitmap)
        return ConvertPICRect(source, sourceRect, destination, destinationRect,
                              kind == 2 ? uncalibrated : mode, nullptr);
    StandardProfile standardDestination(!destinationProfile && kind == 1
                                            ? ColorModelOfType(destination.GetType())
                                            : StandardProfile::kNoModel);
    if (!destinationProfile)
        destinationProfile = standardDestination.Get();
    if (destinationProfile) {
        GSTransformHandle transform;
        transform.SetProfiles(sourceProfile, destinationProfile, nullptr, 2);
        return ConvertPICRect(source, sourceRect, destination, destinationRect, mode, &transform);
    }
    if (kind == 2)
        return ConvertPICRect(source, sourceRect, destination, destinationRect, uncalibrated, nullptr);
    // No destination profile to be had: through an RGB picture of the destination's depth and size.
    const std::int32_t depth = BitDepthFlagsOfType(destination.GetType());
    PIC rgb;
    if (rgb.Create(kPicTypeRGB | depth, destination.GetSize(), 0, 1) != 0)
        return 1;
    StandardProfile standardRGB(kPicTypeRGB);
    GSTransformHandle toRGB;
    toRGB.SetProfiles(sourceProfile, standardRGB.Get(), nullptr, 2);
    GSPixelRect dr = destinationRect ? *destinationRect : destination.GetBounds();
    if (GSStatus status = ConvertPICRect(source, sourceRect, rgb, &dr, mode, &toRGB))
        return status;
    return ConvertPICRect(rgb, &dr, destination, &dr, mode, nullptr);
}

namespace {

// Rows of a blend: the source rectangle's pixels in the destination's layout (grey bytes for a
// bitmap destination of another source), weighted by the mask's rows (grey samples of the
// composed depth, in the source's coordinates), composed onto the destination rectangle.
struct BlendRows
{
    const PIC* from;
    GSPixelRect fromRect;
    const PIC* weights; // null: no mask
    GSPixelPoint weightOrigin;
    PIC* destination;
    GSPixelRect destinationRect;
    std::uint32_t mode;
    float opacity;

    bool operator()(std::int32_t first, std::int32_t end) const
    {
        const PixelFormat f = FormatOfType(destination->GetType());
        const PixelFormat fromFormat = FormatOfType(from->GetType());
        const std::int32_t type = f.type;
        const std::int32_t width = destinationRect.width;
        const std::int64_t weightOffset =
            weights ? FormatOfType(weights->GetType()).Offset(weightOrigin.x) : 0;
        const RowPosition at = PositionOf(f, destinationRect.x);
        const RowPosition fromAt = PositionOf(fromFormat, fromRect.x);
        for (std::int32_t y = first; y < end; ++y) {
            const std::uint8_t* s = from->GetRow(fromRect.y + y);
            std::uint8_t* d = destination->GetWritableRow(destinationRect.y + y);
            const std::uint8_t* m = weights ? weights->GetRow(weightOrigin.y + y) : nullptr;
            if (!s || !d || (weights && !m))
                return false;
            if (m)
                m += weightOffset;
            if (f.bitmap && fromFormat.bitmap) {
                GSRasterOperationBits(s + fromAt.byteOffset, m, fromAt.bitOffset, d + at.byteOffset, nullptr,
                                      at.bitOffset, 0, width, opacity, mode);
            } else if (f.bitmap) {
                const float o = opacity != opacity ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
                GSRasterOperationGreyToBits(s + fromAt.byteOffset, m, 1, 1, d + at.byteOffset, nullptr,
                                            at.bitOffset, 0, width,
                                            static_cast<std::int32_t>(std::floor(o * 255.0f + 0.49f)), mode);
            } else {
                ComposePixelsOfType(type, f.channels, s + fromAt.byteOffset, m, f.channels, 1,
                                    d + at.byteOffset, nullptr, f.channels, 0, false, width, opacity, mode);
            }
        }
        return true;
    }
};

} // namespace

namespace {

std::atomic<PictureRectPainter> g_pictureRectPainter{nullptr};

} // namespace

void SetPictureRectPainter(PictureRectPainter painter)
{
    g_pictureRectPainter.store(painter, std::memory_order_release);
}

PictureRectPainter GetPictureRectPainter()
{
    return g_pictureRectPainter.load(std::memory_order_acquire);
}

GSStatus PaintPICRect(const PIC& source, const GSPixelRect& sourceRect, const PIC* mask, PIC& destination,
                      const GSPixelRect& destinationRect, std::int32_t blendMode, float opacity)
{
    const PictureRectPainter painter = GetPictureRectPainter();
    if (!painter)
        return 1;
    const PIC* weights = mask && mask->HasStore() ? mask : nullptr;
    PIC grey;
    const std::int32_t depth = source.GetType() == kPicTypeBitmap ? 0 : BitDepthFlagsOfType(source.GetType());
    if (weights && weights->GetType() != (kPicTypeGrey | depth)) {
        PIC::ToGreyOfDepth(*weights, grey, depth, 2);
        if (grey.IsEmpty())
            return 1;
        weights = &grey;
    }
    return painter(source, sourceRect, weights, destination, destinationRect, blendMode, opacity);
}

GSStatus BlendPICRect(const PIC& source, const GSPixelRect* sourceRect, PIC& destination,
                      const GSPixelRect* destinationRect, std::int32_t blendMode, float opacity,
                      const PIC* mask)
{
    GSPixelRect sr = sourceRect ? *sourceRect : source.GetBounds();
    GSPixelRect dr = destinationRect ? *destinationRect : destination.GetBounds();
    if (!source.HasStore() || !destination.HasStore())
        return 0;
    if (sr.width != dr.width || sr.height != dr.height) {
        // Scaled: drawn by the drawing engine; without it nothing happens.
        if (!GetPictureRectPainter() || sr.width <= 0 || sr.height <= 0 || dr.width <= 0 || dr.height <= 0)
            return 0;
        return PaintPICRect(source, sr, mask, destination, dr, blendMode, opacity);
    }
    const std::int32_t type = destination.GetType();
    if (type != kPicTypeBitmap && !CanComposePixelsOfType(type))
        return 0;
    const PIC* weights = mask && mask->HasStore() ? mask : nullptr;
    if (weights) {
        // The mask lies over the source: pixels outside it are not drawn.
        const GSPixelPoint cut = ClipRectToPicture(*weights, sr);
        dr.x += cut.x;
        dr.y += cut.y;
        dr.width = sr.width;
        dr.height = sr.height;
        if (sr.width <= 0 || sr.height <= 0)
            return 0;
    }
    if (!ClipRectPair(source, sr, destination, dr))
        return 0;
    if (destination.MakeUnique() != 0 || !destination.HasStore())
        return 1;
    // The source's pixels in the destination's layout: its own when the types agree (and it is not
    // the destination itself), else a converted copy of the rectangle.
    const std::int32_t fromType =
        type == kPicTypeBitmap && source.GetType() != kPicTypeBitmap ? kPicTypeGrey : type;
    PIC converted;
    BlendRows rows{
        &source, sr, nullptr, {sr.x, sr.y}, &destination, dr, static_cast<std::uint32_t>(blendMode), opacity};
    if (source.GetType() != fromType || &source == &destination) {
        const GSPixelRect whole{0, 0, sr.width, sr.height};
        if (converted.Create(fromType, {sr.width, sr.height}, 0, 1) != 0 ||
            ConvertPICRect(source, &sr, converted, &whole, 0, nullptr) != 0)
            return 1;
        rows.from = &converted;
        rows.fromRect = whole;
    }
    // The mask as grey samples of the depth composed (bytes for bitmaps).
    PIC grey;
    if (weights) {
        const SampleDepth depth = type == kPicTypeBitmap ? SampleDepth::k8 : FormatOfType(type).depth;
        const std::int32_t flags = depth == SampleDepth::k16      ? kPicDepth16
                                   : depth == SampleDepth::kFloat ? kPicDepthFloat
                                                                  : 0;
        rows.weights = weights;
        if (weights->GetType() != (kPicTypeGrey | flags)) {
            PIC::ToGreyOfDepth(*weights, grey, flags, kPicStorageLikeSource);
            if (!grey.HasStore())
                return 1;
            rows.weights = &grey;
        }
    }
    return RunRows(sr.width, sr.height, rows) ? 0 : 1;
}

// ==== converted and grey copies ==========================================================================

PIC& PIC::CreateConverted(const PIC& source, PIC& result, std::int32_t type, GSICCProfile* sourceProfile,
                          GSICCProfile* destinationProfile, std::int32_t mode, std::int16_t storage)
{
    const PIC original(source);       // the result may be the source itself
    (void)result.ShareFrom(original); // ShareFrom always answers 0
    if (!original.HasStore() || (type == original.GetType() && sourceProfile == destinationProfile))
        return result;
    if (result.Create(type, original.GetSize(), ResolveStorage(original, storage), 1) != 0)
        return result;
    if (sourceProfile) {
        // As for the conversion without profiles below: no half-converted copy is handed out.
        if (ConvertPICRectWithProfiles(original, nullptr, result, nullptr, mode, sourceProfile,
                                       destinationProfile, 1) != 0)
            result.Release();
    } else if (original.GetType() < 0 && type == kPicTypeRGB) {
        for (std::int32_t y = original.GetHeight() - 1; y >= 0; --y) {
            const std::uint8_t* s = original.GetRow(y);
            std::uint8_t* d = result.GetWritableRow(y);
            if (!s || !d) {
                result.Release();
                return result;
            }
            ConvertPixelRow(original.GetType(), s, kPicTypeRGB, d, original.GetWidth(), 0, 0, 0, nullptr);
        }
    } else if (ConvertPICRect(original, nullptr, result, nullptr, mode, nullptr) != 0) {
        result.Release();
    }
    return result;
}

namespace {

// Grey rows of a source at a depth: each row converted to the source's model at that depth
// (uncalibrated), then to grey.
struct GreyRows
{
    const PIC* source;
    PIC* result;
    std::int32_t middleType;
    std::int32_t greyType;

    bool operator()(std::int32_t first, std::int32_t end) const
    {
        const std::int32_t sourceType = source->GetType();
        const std::int32_t width = source->GetWidth();
        const std::size_t middleBytes =
            static_cast<std::size_t>(width) * StoredBytesPerPixelOfType(middleType);
        const std::size_t expandBytes = sourceType == kPicTypeBitmap ? static_cast<std::size_t>(width) : 0;
        std::unique_ptr<std::uint8_t[]> middle(new (std::nothrow) std::uint8_t[middleBytes + expandBytes]);
        if (!middle)
            return false;
        std::uint8_t* expanded = middle.get() + middleBytes;
        for (std::int32_t y = end - 1; y >= first; --y) {
            const std::uint8_t* row = source->GetRow(y);
            std::uint8_t* out = result->GetWritableRow(y);
            if (!row || !out)
                return false;
            std::int32_t rowType = sourceType;
            if (sourceType == kPicTypeBitmap) {
                BitmapRowKernel(row, kPicTypeGrey, expanded, width, 0, 0, 0);
                row = expanded;
                rowType = kPicTypeGrey;
            }
            const std::uint8_t* m = row;
            if (rowType != middleType) {
                ConvertPixelRow(rowType, row, middleType, middle.get(), width, 0, -1, -1, nullptr);
                m = middle.get();
            }
            ConvertRowToGrey(middleType, m, out, width);
        }
        return true;
    }
};

} // namespace

PIC& PIC::ToGreyOfDepth(const PIC& source, PIC& result, std::int32_t depth, std::int16_t storage)
{
    const PIC original(source); // the result may be the source itself
    if (depth != 0 && depth != kPicDepth16 && depth != kPicDepthFloat) {
        // 64-bit grey (0x800) and other depths have no grey form here.
        result.Release();
        return result;
    }
    const std::int32_t greyType = kPicTypeGrey | depth;
    (void)result.ShareFrom(original); // ShareFrom always answers 0
    if (!original.HasStore() || original.GetType() == greyType)
        return result;
    const std::int32_t sourceType = original.GetType();
    std::int32_t middleType;
    if (sourceType == kPicTypeBitmap)
        middleType = greyType;
    else if (sourceType == kPicTypeScreen24)
        middleType = kPicTypeRGB | depth;
    else
        middleType = ColorModelOfType(sourceType) | depth;
    const std::int32_t model = ColorModelOfType(middleType);
    if (sourceType < 0 && sourceType != kPicTypeScreen24) {
        result.Release();
        return result;
    }
    if (BitDepthFlagsOfType(sourceType) == kPicDepthDouble ||
        !(model == kPicTypeGrey || model == kPicTypeRGB || model == kPicTypeCMYK || model == kPicTypeHIS ||
          model == kPicTypeHSV || model == kPicTypeLab)) {
        result.Release();
        return result;
    }
    if (result.Create(greyType, original.GetSize(), ResolveStorage(original, storage), 0) != 0)
        return result;
    GreyRows rows{&original, &result, middleType, greyType};
    if (!RunRows(original.GetWidth(), original.GetHeight(), rows))
        result.Release();
    return result;
}

PIC& PIC::ToGrey(const PIC& source, PIC& result, std::int16_t storage)
{
    return ToGreyOfDepth(source, result, 0, storage);
}
