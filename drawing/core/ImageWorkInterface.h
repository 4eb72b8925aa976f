#pragma once
// What the drawing needs of an image work (a non-destructive image operation of the raster layer):
// the raster layer's works derive from it and fill in the operations they have. The defaults
// describe a work that changes nothing: it refuses rows and areas, so a drawing that applies it
// leaves the target as it was.
//
// A drawing applies a work in one of three ways: row by row through a four-point mapping (the
// rows of the target inside a quadrilateral, each changed in place), row by row through a colour
// pass (the rows of a rectangle or a mask, each computed from the pixels under it), or over a whole
// area (the result made into new pictures from the area's pixels and drawn back). Before either
// the drawing tells the work about itself (drawing, scale, quality, colour model, matrix) and
// takes it back afterwards.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <cstdint>

class GSDrawing;
class GSGenericThreadActionObject;
class GSPicture;
class PIC;

class ImageWorkInterface : public GSObject
{
public:
    // ==== placement and kind ======================================================================

    // Whether the work is placed with its source picture (true by default); otherwise it is
    // clipped to the destination.
    virtual bool IsPlacedWithSource() const { return true; }
    // Whether the work leaves every pixel as it is, placed with the source picture (null: none).
    virtual bool HasNoEffect(const PIC* /*source*/) const { return false; }
    // Whether the work computes each pixel from the pixel under it alone, row by row through the
    // drawing's colour pass (rather than over a whole area).
    virtual bool NeedsColorPass() const { return false; }
    // A copy for another thread or target (null when none can be made).
    virtual ImageWorkInterface* CloneForTarget(const GSPicture&) { return nullptr; }
    // 7 by default; 0x800: the work applies the opacity and the alpha row itself.
    virtual std::int32_t GetWorkFlags() const { return 7; }
    // The flags for the drawing's matrix.
    virtual std::int32_t GetWorkFlagsForMatrix(const GSDrawingMatrix&) const { return GetWorkFlags(); }

    // ==== set-up by the drawing ===================================================================

    // The drawing the work runs in (null when it is done), the scale of the device pixels, the
    // drawing's quality and the colour model of the target.
    virtual void SetWorkDrawing(GSDrawing*) {}
    virtual void SetWorkScale(double) {}
    virtual void SetWorkQuality(std::int32_t) {}
    virtual void PrepareForColorModel(std::int32_t) {}
    virtual void SetWorkMatrix(const GSDrawingMatrix&) {}
    virtual GSDrawingMatrix GetWorkMatrix() const { return GSDrawingMatrix(); }
    // How strongly the work applies, 0..1.
    virtual float GetIntensity() const { return 1.0f; }
    virtual void SetIntensity(float) {}
    // A rectangle the work is limited to, in device pixels or (userSpace) in the drawing's view
    // coordinates; false when there is none. The drawing clears it once it has taken it.
    virtual bool GetClipRect(GSTRect<float>* /*rect*/, bool* /*userSpace*/) const { return false; }
    virtual void ClearClipRect() {}

    // ==== what the work reads =====================================================================

    // Whether the work reads the target's pixels at all, drawn in that many bands over the area.
    virtual bool ReadsTarget(std::int32_t /*bands*/, const GSTRect<std::int32_t>& /*area*/) { return true; }
    // How far around a pixel the work reads, in the work's own pixels (0: the pixel alone).
    virtual double GetRadius() const { return 0.0; }
    // Whether the work wants the target's pixels as a picture even when it reads no neighbourhood.
    virtual bool WantsTargetPicture() const { return false; }
    // Whether the work wants a copy of the target's pixels rather than a view of them.
    virtual bool WantsTargetCopy() const { return false; }
    // Whether the work refuses to process this device area (the destination within the clip).
    virtual bool RefusesArea(const GSTRect<float>&) { return false; }

    // ==== rows ====================================================================================

    // Sets up the row processing of the target picture into the one-row picture; non-zero refuses
    // it (the default).
    virtual std::int32_t BeginRowProcessing(const GSPicture&, GSPicture&) { return 1; }
    // Changes the one-row picture in place: it holds count pixels of the target from the position
    // (relative to the target picture) on. The alpha row is given when the work applies it itself.
    virtual std::int32_t ProcessRow(const void*, GSTPoint<std::int32_t>, const GSTRect<std::int32_t>&,
                                    std::int32_t)
    {
        return 0;
    }
    virtual std::int32_t EndRowProcessing() { return 0; }
    virtual void SetRowArea(const GSTRect<std::int32_t>&) {}
    virtual std::int32_t SetSourceArea(const GSTRect<std::int32_t>&, std::int32_t) { return 0; }

    // ==== whole areas =============================================================================

    // Computes the work's result over the device area from the source picture, whose pixel (0, 0)
    // lies at the device point offset, into new pictures of the area's size: the colour and (when
    // the result has one) its alpha. The pool, when given, may share the work. Non-zero: no
    // result (the default).
    virtual std::int32_t ProcessArea(const GSPicture& /*source*/, GSTPoint<std::int32_t> /*offset*/,
                                     const GSTRect<std::int32_t>& /*area*/, PIC& /*colour*/, PIC& /*alpha*/,
                                     GSGenericThreadActionObject* /*pool*/)
    {
        return 1;
    }
};
