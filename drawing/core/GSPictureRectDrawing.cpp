// A rectangle of a picture drawn through a drawing.

#include "drawing/core/GSPictureRectDrawing.h"

#include <algorithm>

void DrawRectToDrawing(const GSPicture& picture, GSDrawing& drawing, const GSPixelRect& source,
                       const GSPixelRect& target, bool withMask, std::int32_t opacity)
{
    const PIC* colour = picture.GetColor();
    if (!colour || !colour->HasStore())
        return;
    const PIC* mask = withMask ? picture.GetMask() : nullptr;
    // Clamping comes before the division, so an opacity of 300 draws at 1.0 and one of -5 at 0.0.
    // Without withMask the mask pointer passed is null.
    drawing.DrawPictureIntRect(*colour, &source, target, mask,
                               static_cast<float>(std::clamp(opacity, 0, 255)) / 255.0f);
}
