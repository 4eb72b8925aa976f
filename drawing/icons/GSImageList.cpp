// Image lists: images of one size drawn fitted into drawings and rendered into pictures.

#include "drawing/icons/GSImageList.h"

#include "drawing/icons/GSIconRecord.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "geometry/points/GSRectHelpers.h"

#include <array>
#include <memory>

// Stores pictures with optional masks and places them in two steps: the list's common size is
// fitted into the target area, then the image's own size into that result. DrawImage paints
// straight into a drawing, while GetImagePictures renders the same placement into new pictures
// through a temporary drawing. The common size comes from the first picture added and outlives
// RemoveAllImages. The system lists are made on demand and then shared.
GSImageList::~GSImageList() = default;

std::int32_t GSImageList::AddPicture(const PIC& picture, const PIC* mask)
{
    if (picture.IsEmpty())
        return -1;
    if (m_images.empty() && m_imageSize.x == 0 && m_imageSize.y == 0)
        m_imageSize = picture.GetSize();
    // A missing mask is kept as an empty picture, which the drawing code reads as opaque.
    m_images.push_back(Image{picture, mask ? *mask : PIC()});
    return std::int32_t(m_images.size() - 1);
}

bool GSImageList::HasImage(std::int32_t index) const
{
    return index >= 0 && std::size_t(index) < m_images.size();
}

void GSImageList::RemoveAllImages()
{
    m_images.clear();
}

GSIntRect GSImageList::DrawImage(GSDrawing* drawing, std::int32_t index, std::int32_t, const GSIntRect& rect,
                                 std::int16_t selected) const
{
    if (!drawing || !HasImage(index))
        return rect;
    const Image& image = m_images[std::size_t(index)];
    // Images of another size than the list's are placed as if they had the list's size.
    const GSIntRect target = FitSizeInRect(m_imageSize, rect);
    if (IsEmptyIntRect(target))
        return rect;
    // With a list size of 32 x 32 and a 64 x 64 rectangle at the origin, target is 32 x 32 at (16,
    // 16); a 16 x 8 image then lands at (24, 28).
    const GSIntRect placed = FitPictureInRect(image.colour, target);
    if (IsEmptyIntRect(placed))
        return rect;
    drawing->DrawPictureIntRect(image.colour, nullptr, placed, image.mask.IsEmpty() ? nullptr : &image.mask,
                                selected ? 0.5f : 1.0f);
    // The list-sized area is returned, not the smaller one the picture may cover.
    return target;
}

GSStatus GSImageList::GetImagePictures(std::int32_t index, const GSPixelPoint& size, PIC* picture,
                                       PIC* mask) const
{
    if (!picture || !HasImage(index) || size.x <= 0 || size.y <= 0)
        return 1;
    const Image& image = m_images[std::size_t(index)];
    const GSIntRect placed = FitSizeInRect(m_imageSize, GSIntRect{0, 0, size.x, size.y});
    // Colour and mask are both rendered into this one rectangle, so they line up.
    const GSIntRect inner = FitPictureInRect(image.colour, placed);
    if (IsEmptyIntRect(inner))
        return 1;
    // Draws a source picture into a new target picture of the size, cleared to 0.
    auto render = [&](std::int32_t type, const PIC& source, PIC& target) -> GSStatus {
        PIC made;
        if (GSStatus status = made.Create(type, size, 0, 0); status != 0)
            return status;
        if (GSStatus status = made.FillWithLevel(0); status != 0)
            return status;
        std::unique_ptr<GSDrawing> drawing(CreatePictureBackEndDrawing(&made, nullptr, nullptr));
        if (!drawing)
            return 1;
        drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
        if (drawing->DoBegin() != 0)
            return 1;
        (void)drawing->DoSetClipRect(nullptr, nullptr); // the whole picture: nothing to refuse
        drawing->DrawPictureIntRect(source, nullptr, inner, nullptr, 1.0f);
        drawing->DoEnd();
        // Handed over only after DoEnd, so a failed step leaves the target as it was.
        target = made;
        return 0;
    };
    // Both results stay local until all rendering has succeeded, so a failure changes neither of
    // the caller's pictures.
    PIC colour;
    if (render(kPicTypeRGB, image.colour, colour) != 0)
        return 1;
    if (mask) {
        PIC opaque;
        const PIC* source = &image.mask;
        if (image.mask.IsEmpty()) {
            // A full 255 mask of the image's own size renders as 255 inside the placed area and
            // leaves the cleared 0 around it.
            if (opaque.Create(kPicTypeGrey, image.colour.GetSize(), 0, 0) != 0 ||
                opaque.FillWithLevel(255) != 0)
                return 1;
            source = &opaque;
        }
        PIC grey;
        if (render(kPicTypeGrey, *source, grey) != 0)
            return 1;
        *mask = grey;
    }
    *picture = colour;
    return 0;
}

GSImageList* GetSystemImageList(std::int32_t kind)
{
    // One shared list per kind for the life of the process.
    static std::array<GSImageList*, 4> lists{};
    if (kind < 0 || kind > 3)
        return nullptr;
    // A reference to the slot, so the assignment below fills the static array itself.
    GSImageList*& list = lists[std::size_t(kind)];
    if (!list) {
        list = new GSImageList();
        // The array holds its own reference, so callers that balance their own retains and
        // releases do not end the list.
        list->Retain();
    }
    return list;
}
