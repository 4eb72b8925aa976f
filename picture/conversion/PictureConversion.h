#pragma once
// Picture conversion: rectangles of one picture copied into another, converted between picture
// types, optionally through a colour transform and with a dither mode for bitmap destinations; and
// rectangles blended into pictures. The converted and grey copies of whole pictures are operations
// of PIC (PIC::CreateConverted, PIC::ToGreyOfDepth, PIC::ToGrey).
//
// Conversion mode (int32): 0 or more is calibrated (a transform between the standard profiles of
// the two picture types where the colour models differ), a negative mode is the same choice
// uncalibrated. The dither index is the mode itself, or -1 - mode when negative: 0..8 selects a
// threshold matrix of DitherMatrixTable (picture/dither/GSDitherState.h), 20..22 an error-diffusion filter
// (bitmap destinations of sources that are not bitmaps), 9..19 no matrix.
//
// Rectangles: a null source rectangle is the whole source, a null destination rectangle
// (0, 0, destination size). Both are clipped to their pictures; pixels of the source rectangle that
// fall outside the source move the destination origin by the same amount.
//
// The operations change only the destination, which they make unique first; they may run on
// worker threads for different destinations.

#include "picture/core/PIC.h"

#include <cstdint>

class GSICCProfile;
class GSTransformHandle;

// Rectangles of different sizes are drawn scaled (DrawPICRectScaled; smoothed reductions for the
// ordered dithers 0..8). 0 done (also when there was nothing to do); 1 the destination could not be
// made writable or the working rows could not be had.
[[nodiscard]] GSStatus ConvertPICRect(const PIC& source, const GSPixelRect* sourceRect, PIC& destination,
                                      const GSPixelRect* destinationRect, std::int32_t mode,
                                      const GSTransformHandle* transform);

// The source rectangle stretched onto the destination rectangle (clipped to the destination) as a
// picture drawing of the quality draws it: nearest pixels, or, for qualities -1 and 1 when both
// axes reduce, the mean of each pixel's block (a bitmap source then averages to grey, which a
// bitmap destination takes through the mode's threshold matrix). The mode's calibration, dither
// index and the transform apply as for ConvertPICRect. 0 done (also when nothing is visible); 1
// when the destination cannot be made writable or the working rows cannot be had.
[[nodiscard]] GSStatus DrawPICRectScaled(const PIC& source, const GSPixelRect& sourceRect, PIC& destination,
                                         const GSPixelRect& destinationRect, std::int32_t mode,
                                         const GSTransformHandle* transform, std::int32_t quality);

// kind 1: a missing destination profile is replaced by the standard profile of the destination's
// colour model; kind 2: no colour management (the mode is complemented). The result of
// ConvertPICRect (1 also when the picture for the route through RGB cannot be made).
[[nodiscard]] GSStatus ConvertPICRectWithProfiles(const PIC& source, const GSPixelRect* sourceRect,
                                                  PIC& destination, const GSPixelRect* destinationRect,
                                                  std::int32_t mode, GSICCProfile* sourceProfile,
                                                  GSICCProfile* destinationProfile, std::int16_t kind);

// Blends a rectangle of the source into the destination with a blend mode (the mode word of the
// raster operations), an opacity and an optional mask: a one-channel picture over the source, whose
// samples weigh the source's pixels (pixels outside it are not drawn). A source of another type is
// converted to the destination's type first (to grey for a bitmap destination). 0 done, also when
// nothing is left after clipping, and when the destination has samples no blend composes (64-bit
// floats): nothing happens then; 1 when the destination could not be written or the source not
// converted. Rectangles of different sizes are drawn scaled by the picture painter (below) with
// the mode, opacity and mask; without a painter nothing happens.
[[nodiscard]] GSStatus BlendPICRect(const PIC& source, const GSPixelRect* sourceRect, PIC& destination,
                                    const GSPixelRect* destinationRect, std::int32_t blendMode, float opacity,
                                    const PIC* mask);

// The drawing engine's painting of a picture rectangle into another picture: the source rectangle
// stretched onto the destination rectangle through the mask (a grey picture of the source's depth
// and size, or null) with the blend mode and opacity. 0 done, 1 when no drawing could be made for
// the destination. The engine registers it when it is loaded; null until then.
using PictureRectPainter = GSStatus (*)(const PIC& source, const GSPixelRect& sourceRect, const PIC* mask,
                                        PIC& destination, const GSPixelRect& destinationRect,
                                        std::int32_t blendMode, float opacity);
void SetPictureRectPainter(PictureRectPainter painter);
PictureRectPainter GetPictureRectPainter();
// Through the painter, the mask first brought to a grey picture of the source's depth; 1 without a
// painter or when the mask cannot be converted.
[[nodiscard]] GSStatus PaintPICRect(const PIC& source, const GSPixelRect& sourceRect, const PIC* mask,
                                    PIC& destination, const GSPixelRect& destinationRect,
                                    std::int32_t blendMode, float opacity);

// Both rectangles take the size of the source rectangle clipped to the source; the destination
// rectangle's own size is ignored. True when something is left to copy.
bool ClipRectPair(const PIC& source, GSPixelRect& sourceRect, const PIC& destination,
                  GSPixelRect& destinationRect);

// Clips the rectangle to the picture; the amounts cut at the left and the top.
GSPixelPoint ClipRectToPicture(const PIC& picture, GSPixelRect& rect);
