// Copies of pictures: private copies, resized copies, canvases, views, flips and resource bitmaps.

#include "foundation/archive/GSObjectDictionary.h"
#include "picture/core/GSMemPicData.h"

GSStatus PIC::CopyFrom(const PIC&)
{
    return 1;
}

GSStatus PIC::CreateResized(const PIC&, const GSPixelPoint&, std::int32_t, std::int16_t)
{
    return 1;
}

GSStatus PIC::ResizeWithMask(const PIC&, const PIC&, const GSPixelPoint&, PIC*, PIC*, std::int32_t, void*)
{
    return 1;
}

GSStatus PIC::ResizeWithMaskPooled(const PIC& colour, const PIC& mask, const GSPixelPoint& size, PIC* outColour,
                                   PIC* outMask, std::int32_t mode)
{
    return ResizeWithMask(colour, mask, size, outColour, outMask, mode, nullptr);
}

GSStatus PIC::CreateView(PIC& destination, PIC&, const GSPixelRect&)
{
    destination.Release();
    return 1;
}

GSStatus PIC::CreateSubPicture(PIC& destination, PIC& source, const GSPixelRect& rect)
{
    return CreateView(destination, source, rect);
}

GSStatus PIC::FlipVertical()
{
    return 1;
}

GSStatus PIC::LoadBitmapResource(std::int32_t)
{
    return 1;
}

GSStatus ResizePICCanvas(PIC& destination, const PIC&, const GSPixelRect&, std::int16_t, const GSObjectDictionary*)
{
    destination.Release();
    return 1;
}
