// Colour-managed picture conversion: picture rectangles through a colour transform, threaded in
// bands, and the black-ink conversion of grey material.

#include "picture/conversion/PICColorTransforms.h"

#include "colour/conversion/PixelRowConversion.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/dither/GSDitherState.h"

#include <algorithm>
#include <atomic>

namespace {

// Smallest band of a threaded picture transform.
constexpr std::int64_t kBandPixels = 32768;
// The threshold matrices a dither index can select (DitherMatrixTable).
constexpr std::int32_t kDitherMatrices = 9;

} // namespace

// ==== picture rectangles
// =============================================================================================

namespace {

// The distance between the rows first..last of a picture when they are equally spaced; 0 when they
// are not (or there is only one row).
std::int64_t UniformRowStride(const PIC& picture, std::int32_t first, std::int32_t last)
{
    if (last <= first)
        return 0;
    const std::uint8_t* base = picture.GetRow(first);
    if (!base)
        return 0;
    std::int64_t stride = picture.GetRow(first + 1) - base;
    if (stride <= 0)
        return 0;
    for (std::int32_t y = first + 2; y <= last; ++y)
        if (picture.GetRow(y) != base + (y - first) * stride)
            return 0;
    return stride;
}

} // namespace

GSStatus TransformPICRect(const GSTransformHandle& transform, const PIC& source, const GSPixelRect& rect,
                          PIC& destination, const GSPixelPoint& point)
{
    if (rect.width <= 0 || rect.height <= 0)
        return 0;
    if (!source.HasStore() || !destination.HasStore())
        return 1;
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > source.GetWidth() ||
        rect.y + rect.height > source.GetHeight() || point.x < 0 || point.y < 0 ||
        point.x + rect.width > destination.GetWidth() || point.y + rect.height > destination.GetHeight())
        return 1;
    const std::int32_t sourceType = source.GetType();
    const std::int32_t destinationType = destination.GetType();
    if (destination.MakeUnique() != 0)
        return 1;
    std::int64_t sourceStride = UniformRowStride(source, rect.y, rect.y + rect.height - 1);
    std::int64_t destinationStride = UniformRowStride(destination, point.y, point.y + rect.height - 1);
    if (rect.height > 1 && sourceStride > 0 && destinationStride > 0) {
        const std::uint8_t* s = source.GetPixelAddress({rect.x, rect.y});
        std::uint8_t* d = destination.GetWritablePixelAddress(point);
        if (!s || !d)
            return 1;
        return transform.TransformRows({rect.width, rect.height}, sourceType, s, sourceStride,
                                       destinationType, d, destinationStride);
    }
    for (std::int32_t y = 0; y < rect.height; ++y) {
        const std::uint8_t* s = source.GetPixelAddress({rect.x, rect.y + y});
        std::uint8_t* d = destination.GetWritablePixelAddress({point.x, point.y + y});
        if (!s || !d)
            return 1;
        GSStatus result = transform.TransformRows({rect.width, 1}, sourceType, s, 0, destinationType, d, 0);
        if (result != 0)
            return result;
    }
    return 0;
}

namespace {

struct PictureJob
{
    const GSTransformHandle* transform;
    const PIC* source;
    PIC* destination;
    GSPixelRect rect;
    GSPixelPoint point;
    std::atomic<std::uint16_t> failed{0};
};

std::uint16_t TransformBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>* band, void* data)
{
    auto* job = static_cast<PictureJob*>(data);
    GSPixelRect rect = band ? *band : job->rect;
    GSPixelPoint point{job->point.x + (rect.x - job->rect.x), job->point.y + (rect.y - job->rect.y)};
    if (TransformPICRect(*job->transform, *job->source, rect, *job->destination, point) != 0)
        job->failed.store(1, std::memory_order_relaxed);
    return 0;
}

// The rectangle of a picture transfer: the source rectangle (null: the whole source) clipped to
// the source, and the destination point (null: (0, 0)) moved by what was cut at the left and top.
// False when the point then lies left of or above the destination.
[[nodiscard]] bool ClipPictureTransfer(const PIC& source, const GSPixelRect* rect, const GSPixelPoint* point,
                                       GSPixelRect& outRect, GSPixelPoint& outPoint)
{
    outRect = rect ? *rect : source.GetBounds();
    outPoint = point ? *point : GSPixelPoint{0, 0};
    GSPixelPoint cut = ClipRectToPicture(source, outRect);
    outPoint.x += cut.x;
    outPoint.y += cut.y;
    return outPoint.x >= 0 && outPoint.y >= 0;
}

// Makes the destination hold the rectangle at the point: re-created (white) with the type when it
// has no pixels, another type or is too small. False when it has no pixels afterwards.
[[nodiscard]] bool PrepareTransferDestination(PIC& destination, std::int32_t type, const GSPixelRect& rect,
                                              const GSPixelPoint& point)
{
    GSPixelPoint needed{point.x + std::max(0, rect.width), point.y + std::max(0, rect.height)};
    if (!destination.HasStore() || destination.GetType() != type || destination.GetWidth() < needed.x ||
        destination.GetHeight() < needed.y)
        (void)destination.Create(type, needed, 0, 1); // a failed creation leaves no pixels, as answered
    return destination.HasStore();
}

} // namespace

GSStatus TransformPicture(const GSTransformHandle& transform, const PIC& source, const GSPixelRect* rect,
                          std::int32_t destinationType, PIC& destination, const GSPixelPoint* point,
                          bool threaded)
{
    GSPixelRect r;
    GSPixelPoint p;
    // Only the part of the rectangle that lies in the source is converted.
    if (!ClipPictureTransfer(source, rect, point, r, p) ||
        !PrepareTransferDestination(destination, destinationType, r, p))
        return 1;
    if (r.width <= 0 || r.height <= 0)
        return 0;
    GSPixelRect target{p.x, p.y, r.width, r.height};
    if (source.GetType() == kPicTypeBitmap)
        return ConvertPICRect(source, &r, destination, &target, 0, nullptr);
    GSStatus result;
    if (threaded) {
        // Built on the calling thread, so that the workers only read the built object.
        transform.PrepareForRows(source.GetType(), destinationType);
        if (destination.MakeUnique() != 0)
            return 1;
        PictureJob job;
        job.transform = &transform;
        job.source = &source;
        job.destination = &destination;
        job.rect = r;
        job.point = p;
        GSGenericThreadActionObject* pool = ChooseThreadPool(nullptr);
        if (pool)
            (void)pool->RunOnRectBands(r, kBandPixels, TransformBand, &job); // bands report in job.failed
        else
            TransformBand(nullptr, nullptr, &job);
        result = job.failed.load() ? 1 : 0;
    } else {
        result = TransformPICRect(transform, source, r, destination, p);
    }
    // Without colour management when the transform fails; a failure of that as well is reported.
    if (result != 0)
        return ConvertPICRect(source, &r, destination, &target, 0, nullptr);
    return 0;
}

// ==== black ink
// =============================================================================================

GSStatus ConvertPictureToBlack(const GSTransformHandle& transform, const PIC& source, const GSPixelRect* rect,
                               std::int32_t destinationType, std::int32_t options, PIC& destination,
                               const GSPixelPoint* point, std::int32_t ditherIndex, bool threaded)
{
    const bool greyPlate = (options & kBlackInkGreyPlate) != 0;
    const bool stretch = (options & kBlackInkExtendedCurve) == 0;
    auto fallback = [&]() -> GSStatus {
        GSStatus result =
            TransformPicture(transform, source, rect, destinationType, destination, point, threaded);
        if (greyPlate && result == 0 && destination.HasStore() &&
            ColorModelOfType(destination.GetType()) == kPicTypeCMYK) {
            // The K channel holds ink; the grey plate shows it as a grey picture (paper white).
            PIC plate;
            if (destination.ExtractChannelPicture(destination.GetType(), 3, plate) == 0 &&
                plate.Invert() == 0)
                destination = plate;
        }
        return result;
    };

    // The working depth: 16-bit for deep destinations (never dithered). For 8-bit destinations with
    // a dither index, 16-bit rows reduced through the index's threshold matrix when there is one,
    // else 8-bit rows without dither; without a dither index, the source's depth decides.
    const std::int32_t destinationDepth = BitDepthFlagsOfType(destinationType);
    std::int32_t workDepth;
    GSDitherState dither;
    bool dithering = false;
    if (destinationDepth == kPicDepth16 || destinationDepth == kPicDepthFloat) {
        workDepth = kPicDepth16;
    } else if (ditherIndex != kBlackInkNoDither) {
        workDepth = 0;
        if (ditherIndex >= 0 && ditherIndex < kDitherMatrices) {
            InitDitherState(dither);
            dither.SetTargetType(kPicTypeGrey | destinationDepth);
            dither.SetMatrix(DitherMatrixTable[ditherIndex]);
            dithering = dither.BeginSource(kPicTypeGrey | kPicDepth16) != 0;
            if (dithering)
                workDepth = kPicDepth16;
        }
    } else {
        workDepth = (Is16BitType(source.GetType()) || IsFloatType(source.GetType())) ? kPicDepth16 : 0;
    }
    const bool sixteen = workDepth == kPicDepth16;

    transform.Prepare();
    _GSTransformHandle* built = transform.GetBuilt();
    const void* table = nullptr;
    if (built) {
        table = built->GetBlackTableSlot(stretch, sixteen);
        if (!table && built->CanConvertToBlack())
            table = built->GetBlackTable(stretch, sixteen);
    }
    if (!table || ColorModelOfType(destinationType) != kPicTypeCMYK || !source.HasStore())
        return fallback();

    GSPixelRect r;
    GSPixelPoint p;
    const std::int32_t targetType = greyPlate ? destinationDepth : destinationType;
    if (!ClipPictureTransfer(source, rect, point, r, p) ||
        !PrepareTransferDestination(destination, targetType, r, p))
        return fallback();
    if (r.width <= 0 || r.height <= 0)
        return 0;

    const std::int32_t workType = kPicTypeGrey | workDepth;
    const std::int32_t plateType = kPicTypeGrey | destinationDepth;
    const std::int64_t pixelBytes = std::max(BytesPerPixelOfType(workType), BytesPerPixelOfType(plateType));
    GSFixArray<std::uint8_t, 2048> buffer;
    GSChannelScratch scratch;
    if (buffer.Reserve(pixelBytes * r.width) != 0)
        return fallback();
    std::uint8_t* row = buffer.Data();
    for (std::int32_t y = r.height - 1; y >= 0; --y) {
        source.ReadPixels({r.x, r.y + y}, r.width, row, workType, nullptr);
        if (sixteen) {
            auto* samples = reinterpret_cast<std::uint16_t*>(row);
            const auto* map = static_cast<const std::uint16_t*>(table);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = map[samples[x]];
        } else {
            const auto* map = static_cast<const std::uint8_t*>(table);
            for (std::int32_t x = 0; x < r.width; ++x)
                row[x] = map[row[x]];
        }
        GSPixelPoint at{p.x, p.y + y};
        std::int32_t rowType = workType;
        if (dithering) {
            // 16-bit grey to bytes in place (each byte lands on a word that was read already).
            dither.SetPosition(at);
            dither.DitherRow(1, false, row, row, r.width);
            rowType = kPicTypeGrey;
        }
        if (rowType != plateType)
            ConvertPixelRow(rowType, row, plateType, row, r.width, 0, -1, -1, nullptr);
        if (greyPlate) {
            destination.PutPixelsThroughMask(at, r.width, row, nullptr, 255);
            continue;
        }
        // The plate is grey (paper 1); the K channel takes its complement, the ink.
        if (IsFloatType(plateType)) {
            auto* samples = reinterpret_cast<float*>(row);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = 1.0f - samples[x];
        } else if (Is16BitType(plateType)) {
            auto* samples = reinterpret_cast<std::uint16_t*>(row);
            for (std::int32_t x = 0; x < r.width; ++x)
                samples[x] = static_cast<std::uint16_t>(65535 - samples[x]);
        } else {
            for (std::int32_t x = 0; x < r.width; ++x)
                row[x] = static_cast<std::uint8_t>(255 - row[x]);
        }
        if (destination.InsertChannelRow(row, destinationType, 3, at, r.width, scratch, 1.0f) != 0)
            return fallback();
    }
    return 0;
}
