#pragma once
// Colour-managed picture conversion: rectangles of pictures converted through a colour transform,
// whole or in bands on the worker pool, and grey material put on the black ink of a CMYK
// destination. The colour transform (colour/icc/GSTransformHandle.h) converts rows; these
// operations lay pictures out as rows for it and fall back to the plain picture conversion
// (ConvertPICRect) where it cannot convert.
//
// Black-ink conversion: grey material converted for a CMYK destination profile can be put on the
// black ink alone. The built transform from a grey or RGB source to a CMYK destination measures once
// what grey the destination makes from black ink alone (the black-ink curve, kept in the built
// transform, see _GSTransformHandle); lookup tables for 8-bit and 16-bit pixels derive from it.
//
// The curve maps a grey value x (0..1, as the source profile sees it) to the grey y of the black
// plate (1 = paper); the ink is 1 - y. Stretched form: x rescaled so that the darkest measured grey
// is 0 and the lightest 1; extended form: the measured curve, flat to x = 0 and x = 1.

#include "colour/icc/GSTransformHandle.h"
#include "picture/core/PIC.h"

#include <cstdint>

// Converts the rectangle of the source picture into the destination picture at the point (both
// must hold the rectangle) through the transform's rows, on the calling thread. 0 or 1.
[[nodiscard]] GSStatus TransformPICRect(const GSTransformHandle& transform, const PIC& source,
                                        const GSPixelRect& rect, PIC& destination, const GSPixelPoint& point);

// Converts the rectangle of the source (null: the whole picture) into the destination (re-created
// with the type when it has no pixels, another type or is too small) at the point (null: (0, 0)),
// on the worker pool in bands when threaded; without colour management when the transform fails.
// 0, or 1 when the destination has no pixels or the conversion without colour management fails as
// well.
[[nodiscard]] GSStatus TransformPicture(const GSTransformHandle& transform, const PIC& source,
                                        const GSPixelRect* rect, std::int32_t destinationType,
                                        PIC& destination, const GSPixelPoint* point, bool threaded);

// Option bits of ConvertPictureToBlack.
constexpr std::int32_t kBlackInkExtendedCurve = 0x10; // the extended instead of the stretched curve
constexpr std::int32_t kBlackInkGreyPlate = 0x20;     // write the black plate as a grey picture
// The dither index that means no dither.
constexpr std::int32_t kBlackInkNoDither = 1008;

// Converts the rectangle of the source (null: the whole picture) into the destination at the point
// (null: (0, 0)): the source read as grey, mapped through the black-ink table and written into the
// K channel of a CMYK destination (C, M and Y keep the destination's content), or with
// kBlackInkGreyPlate as a grey picture of the destination's depth. Without a black-ink table (no
// CMYK destination, a source that is neither grey nor RGB) or when a row cannot be written, the
// ordinary TransformPicture converts instead. 0, or the result of that fallback.
[[nodiscard]] GSStatus ConvertPictureToBlack(const GSTransformHandle& transform, const PIC& source,
                                             const GSPixelRect* rect, std::int32_t destinationType,
                                             std::int32_t options, PIC& destination,
                                             const GSPixelPoint* point, std::int32_t ditherIndex,
                                             bool threaded);
