#pragma once
// Neighbourhood filters applied directly to a picture: blurs and softening, median, minimum and
// maximum (square and round), the shade maximum, softening with a floor correction, and masks
// grown or banded by distance. The shortcuts fix the size, the rectangle (widened so that the
// filter sees the pixels around it), the edge mode and the route of each filter.
//
// The filter works themselves and the distance transform belong to the filter framework, which
// registers a runner here; until it does, every shortcut that needs one answers 1 and leaves the
// picture as it was.

#include "foundation/object/GSObject.h"
#include "pixel/types/GSPixelGeometry.h"

#include <cstdint>

class GSCurve;
class PIC;

enum class GSPictureFilter : std::int32_t {
    Gaussian,
    Soften,
    SoftenCosinus,
    Median,
    Minimum,
    Maximum,
    RoundMinimum,
    RoundMaximum,
    MaximumShade,
};

// Edge modes of the filters: extend the edge samples, outside 0, outside the maximum, wrap.
enum : std::int16_t {
    kFilterEdgeExtend = 0,
    kFilterEdgeZero = 1,
    kFilterEdgeMaximum = 2,
    kFilterEdgeWrap = 3
};

// One filter run: the picture written in place, read from `source` (the picture itself, or a
// handle sharing its pixels taken before the picture was made unique), over the rectangle.
struct GSPictureFilterRequest
{
    GSPictureFilter filter = GSPictureFilter::Soften;
    PIC* picture = nullptr;
    const PIC* source = nullptr;
    GSPixelRect rect{};
    float size = 0.0f;
    // A tone curve that is not the identity, or null.
    const GSCurve* curve = nullptr;
    std::int16_t edgeMode = 0;
    const PIC* mask = nullptr;
};
using GSPictureFilterRunner = GSStatus (*)(const GSPictureFilterRequest& request);
void SetPictureFilterRunner(GSPictureFilterRunner runner);

// Distances of every pixel from the covered area of the picture (mode 2) or, inside the covered
// area, from its edge (mode 3), into a float grey picture of its size.
using GSDistanceTransform = GSStatus (*)(const PIC& picture, PIC& distances, std::int32_t mode);
void SetDistanceTransform(GSDistanceTransform transform);

// The generic route: nothing for a size not above 0; a given rectangle widened by
// (ceil(size) + 1) / 2 on every side and cut to the picture (nothing when that leaves nothing);
// size 1 becomes 1.5. 0 done or nothing to do, 1 failure or no runner.
GSStatus ApplyFilterWorkToPicture(GSPictureFilter filter, PIC& picture, const GSPixelRect* rect, float size,
                                  const GSCurve* curve, std::int16_t edgeMode, const PIC* mask);

GSStatus GaussianBlurPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                             std::int16_t edgeMode, const PIC* mask);
GSStatus SoftenPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                       std::int16_t edgeMode, const PIC* mask);
GSStatus SoftenCosinusPicture(PIC& picture, const GSPixelRect* rect, float size, const GSCurve* curve,
                              std::int16_t edgeMode, const PIC* mask);
GSStatus MedianFilterPicture(PIC& picture, const GSPixelRect* rect, float size, std::int16_t edgeMode,
                             const PIC* mask);
GSStatus MaximumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius);
// The radius-based filters widen a given rectangle by the radius and cut it to the picture.
GSStatus MinimumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius);
GSStatus RoundMinimumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius);
GSStatus RoundMaximumFilterPicture(PIC& picture, const GSPixelRect* rect, float radius);
GSStatus MaximumShadeFilterPicture(PIC& picture, const GSPixelRect* rect, float radius,
                                   std::int16_t edgeMode);

// The soften size for an amount a (negative: relative to the level b) and a scale c; with apply,
// the float picture is softened by it and the floor its softening lifts is taken off again. The
// size.
float SoftenWithFloorCorrection(bool apply, float a, float b, double c, PIC& picture);

// The mask grown by r + 1 pixels with a one-pixel soft edge (the ramp, when given, falling
// linearly to 0 there), or 1 within r + 1 of the uncovered area. 0 done, 1 failure or no
// distance transform.
GSStatus GrowMaskByDistance(float radius, PIC& picture, PIC* ramp);
GSStatus InnerBandByDistance(float radius, PIC& picture, PIC* ramp);
