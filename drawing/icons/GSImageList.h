#pragma once
// An image list: numbered images of one size (a colour picture each, with an optional grey mask),
// drawn into drawings scaled down to fit and centred, and rendered into pictures. The shared
// system lists by kind hold the icons of files and drives where the platform gives them.

#include "drawing/core/GSDrawing.h"
#include "foundation/object/GSObject.h"
#include "picture/core/PIC.h"

#include <cstdint>
#include <vector>

class GSImageList : public GSObject
{
public:
    GSImageList() = default;
    ~GSImageList() override;

    // Adds the picture and its grey mask (null: opaque); the first picture fixes the image size.
    // The index of the new image, or -1 for an empty picture.
    std::int32_t AddPicture(const PIC& picture, const PIC* mask);
    bool HasImage(std::int32_t index) const;
    std::int32_t GetImageCount() const { return std::int32_t(m_images.size()); }
    // (0, 0) until the first image.
    const GSPixelPoint& GetImageSize() const { return m_imageSize; }
    void RemoveAllImages();

    // Draws the image centred in the rectangle, scaled down to fit (never up), at half opacity
    // when selected. Returns the rectangle the image occupies, or the given one when the list
    // has no such image.
    GSIntRect DrawImage(GSDrawing* drawing, std::int32_t index, std::int32_t style, const GSIntRect& rect,
                        std::int16_t selected) const;
    // Renders the image, fitted and centred, into a new RGB picture of the size and, when asked,
    // into a grey mask of it (0 outside the image). 0, or 1 when there is no such image or the
    // pictures cannot be made.
    [[nodiscard]] GSStatus GetImagePictures(std::int32_t index, const GSPixelPoint& size, PIC* picture,
                                            PIC* mask) const;

private:
    struct Image
    {
        PIC colour;
        PIC mask;
    };
    std::vector<Image> m_images;
    GSPixelPoint m_imageSize{0, 0};
};

// The shared list of a kind (0 small, 1 large, 2 extra large, 3 jumbo icons), made on first use;
// null for another kind. The platform gives no icon lists of its own: they start empty.
GSImageList* GetSystemImageList(std::int32_t kind);
