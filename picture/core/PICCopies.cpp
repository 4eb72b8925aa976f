// Copies of pictures: private copies, resized copies, canvases of another size, views onto a
// rectangle of another picture, vertical flips and pictures loaded from bitmap resources.

#include "colour/value/GSColor.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSBitmapResources_p.h"
#include "picture/core/GSMemPicData.h"
#include "picture/geometry/PICResample.h"

#include <cstdlib>
#include <cstring>

namespace {

// Storage 2 (like the source) resolved: an OS bitmap when the source's store is one.
std::int16_t ResolveStorage(std::int16_t storage, const PIC& source)
{
    if (storage == kPicStorageLikeSource)
        return source.GetSystemStore() ? kPicStorageSystem : kPicStorageMemory;
    return storage;
}

} // namespace

GSStatus PIC::CopyFrom(const PIC& other)
{
    if (!other.HasStore()) {
        Release();
        return 0;
    }
    // Holds the source's store while this handle is replaced (they may be the same handle).
    PIC source(other);
    if (m_size != source.GetSize() || m_type != source.GetType() || !HasStore()) {
        if (GSStatus status = Create(source.GetType(), source.GetSize(), 0, 0); status != 0)
            return status;
    }
    return ConvertPICRect(source, nullptr, *this, nullptr, 0, nullptr);
}

GSStatus PIC::CreateResized(const PIC& source, const GSPixelPoint& size, std::int32_t mode,
                            std::int16_t storage)
{
    storage = ResolveStorage(storage, source);
    if (!source.HasStore()) {
        Release();
        return 0;
    }
    if (source.GetSize() == size)
        return ShareFrom(source);
    PIC keep(source);
    if (GSStatus status = Create(keep.GetType(), size, storage, 0); status != 0)
        return status;
    GSPixelRect sourceRect = keep.GetBounds();
    GSPixelRect destinationRect = GetBounds();
    GSStatus status = 1;
    if (mode == 0) {
        // A conversion between rectangles of one type, scaled: nearest pixels. Drawn directly, so
        // that pictures of every model are copied (the conversion leaves HIS, HSV and XYZ
        // rectangles of different sizes alone, which would hand back unwritten pixels).
        status = DrawPICRectScaled(keep, sourceRect, *this, destinationRect, 1008, nullptr, -2);
    } else if (mode == -1) {
        // Drawn as a picture drawing of quality -1 draws it: block means where both axes reduce.
        status = DrawPICRectScaled(keep, sourceRect, *this, destinationRect, 1008, nullptr, -1);
    } else {
        ResampleKernel kernel = nullptr;
        double radius = 0.0;
        GetQualityKernel(mode, &kernel, &radius);
        status = ResamplePIC(keep, nullptr, this, nullptr, kernel, radius, 0);
    }
    // A copy that could not be made leaves no pixels of unknown content behind.
    if (status != 0)
        Release();
    return status;
}

GSStatus PIC::ResizeWithMask(const PIC& colour, const PIC& mask, const GSPixelPoint& size, PIC* outColour,
                             PIC* outMask, std::int32_t mode, GSGenericThreadActionObject* pool)
{
    GSStatus status = 0;
    if (!colour.HasStore()) {
        if (outColour)
            outColour->Release();
    } else if (mode != 0) {
        GSStatus resampled = colour.ResampleToSize(mask, size, outColour, outMask, mode, pool);
        // The out mask shares the new mask picture, which is none without a mask.
        if (resampled == 0 && outMask && !mask.HasStore())
            outMask->Release();
        return resampled;
    } else if (outColour) {
        status = outColour->CreateResized(colour, size, 0, kPicStorageLikeSource);
    }
    if (mask.HasStore()) {
        if (outMask)
            return outMask->CreateResized(mask, size, 0, kPicStorageLikeSource);
        return status;
    }
    if (outMask)
        outMask->Release();
    return status;
}

GSStatus PIC::ResizeWithMaskPooled(const PIC& colour, const PIC& mask, const GSPixelPoint& size,
                                   PIC* outColour, PIC* outMask, std::int32_t mode)
{
    return ResizeWithMask(colour, mask, size, outColour, outMask, mode, GetStartedThreadPool());
}

GSStatus ResizePICCanvas(PIC& destination, const PIC& source, const GSPixelRect& rect, std::int16_t storage,
                         const GSObjectDictionary* fill)
{
    storage = ResolveStorage(storage, source);
    if (rect.x == 0 && rect.y == 0 && rect.width == source.GetWidth() && rect.height == source.GetHeight() &&
        source.HasStore())
        return destination.ShareFrom(source);
    PIC keep(source);
    GSStatus status = destination.Create(keep.GetType(), {rect.width, rect.height}, storage, 0);
    if (status != 0)
        return status;
    std::int32_t level = fill ? fill->GetLong(GSString("GSPicFillValueKey"), -1) : -1;
    if (level >= 0) {
        status = destination.FillWithLevel(level);
    } else {
        GSColor colour =
            fill ? fill->GetColor(GSString("GSPicFillColorKey"), GSColor::Clear) : GSColor::Clear;
        if (colour.IsVisible())
            status = destination.FillRectWithColor(colour, destination.GetBounds());
    }
    if (status == 0 && keep.HasStore()) {
        GSPixelRect sourceRect = rect;
        status = ConvertPICRect(keep, &sourceRect, destination, nullptr, 0, nullptr);
    }
    return status;
}

GSStatus PIC::CreateView(PIC& destination, PIC& source, const GSPixelRect& rect)
{
    if (!source.HasStore())
        return 1;
    // The rectangle is cut to the source.
    std::int64_t x0 = rect.x < 0 ? 0 : rect.x;
    std::int64_t y0 = rect.y < 0 ? 0 : rect.y;
    std::int64_t x1 = static_cast<std::int64_t>(rect.x) + rect.width;
    std::int64_t y1 = static_cast<std::int64_t>(rect.y) + rect.height;
    if (x1 > source.GetWidth())
        x1 = source.GetWidth();
    if (y1 > source.GetHeight())
        y1 = source.GetHeight();
    // A bitmap row can be shown only from a whole byte.
    if (x1 <= x0 || y1 <= y0 || (source.GetType() == kPicTypeBitmap && x0 % 8 != 0)) {
        if (&destination != &source)
            destination.Release();
        return 1;
    }
    // Writes through the view must reach this picture alone: its store is made its own first (and
    // the pixels writable, which drops a compressed copy).
    if (source.MakeUnique() != 0)
        return 1;
    std::uint8_t* origin =
        source.GetWritablePixelAddress({static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)});
    // Held while the destination (which may be the source itself) is replaced.
    GSMemPicData* store = source.GetStore();
    store->Retain();
    std::int64_t rowBytes = store->GetRowBytes();
    std::int32_t type = source.GetType();
    GSStatus status = 1;
    if (origin && destination.CreateWithBuffer(
                      type, {static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)},
                      rowBytes, origin, 0) == 0) {
        destination.GetStore()->AttachViewSource(store);
        status = 0;
    }
    store->Release();
    return status;
}

GSStatus PIC::CreateSubPicture(PIC& destination, PIC& source, const GSPixelRect& rect)
{
    bool bitmapOffset = source.GetType() == kPicTypeBitmap && rect.x % 8 != 0;
    if (source.HasStore() && source.GetBits() && !bitmapOffset)
        return CreateView(destination, source, rect);
    // Without pixels to show (or for a bitmap cut inside a byte) the rectangle is copied.
    return ResizePICCanvas(destination, source, rect, kPicStorageLikeSource, nullptr);
}

GSStatus PIC::FlipVertical()
{
    if (GSStatus status = MakeUnique(); status != 0)
        return status;
    return Flip(1);
}

GSStatus PIC::LoadBitmapResource(std::int32_t number)
{
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindBitmapResource(number, data, size))
        return 1;
    return LoadBitmapFromBMP(*this, data, size);
}
