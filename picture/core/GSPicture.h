#pragma once
// GSPicture: the unit in which image works, filters, tools and the picture drawing back end hand
// pictures to each other: a colour picture, an optional grey mask of the same depth (one opacity
// sample per pixel; an empty mask handle counts as no mask) and an optional ICC profile. A light
// value, not reference counted. It either owns its handles (handles of its own that share the
// stores of those it was made from, so writes copy on write) or borrows the caller's handles
// (writes go through to the caller's pictures); a flag chooses at every construction.

#include "colour/value/GSColor.h"
#include "picture/core/PIC.h"

#include <cstdint>

class GSICCProfile;
struct PictureAccessRecord;

class GSPicture
{
public:
    // ==== construction, ownership and profile ======================================================

    GSPicture() = default;
    // copy: handles of its own sharing the given stores; else the given handles borrowed. The mask
    // is taken only when it is given and has a store.
    GSPicture(PIC* colour, PIC* mask, bool copy);
    // New owned pictures of the type and size (OS-bitmap storage, white); with withMask an opaque
    // mask of the type's depth bits.
    GSPicture(std::int32_t type, const GSPixelPoint& size, bool withMask);
    // Owned handles become owned handles on the same stores, borrowed ones stay borrowed; the
    // profile is shared.
    GSPicture(const GSPicture& other);
    GSPicture& operator=(const GSPicture& other);
    virtual ~GSPicture();

    // Clear, then as the type-and-size constructor; 1 when the colour (or the wanted mask) could
    // not be created.
    [[nodiscard]] GSStatus Allocate(std::int32_t type, const GSPixelPoint& size, bool withMask);
    // Clear, then as the (colour, mask, copy) constructor; with dropMismatchedMask a mask of
    // another size than the colour picture is not used. Returns 0.
    [[nodiscard]] GSStatus SetPictures(PIC* colour, PIC* mask, bool copy, bool dropMismatchedMask);
    // Null frees the owned colour handle; otherwise it (allocated when missing) shares the given
    // store. The colour pointer is not changed.
    void SetOwnedColor(const PIC* picture);
    void SetOwnedMask(const PIC* picture);
    // Frees both owned handles, forgets colour and mask, releases the profile.
    void Clear();
    void DropMask();

    PIC* GetColor() const { return m_color; }
    PIC* GetMask() const { return m_mask; }
    PIC* GetOwnedColor() const { return m_ownedColor; }
    PIC* GetOwnedMask() const { return m_ownedMask; }
    // Points the colour (mask) at a handle: the owned one or a borrowed one.
    void SetColorPointer(PIC* colour) { m_color = colour; }
    void SetMaskPointer(PIC* mask) { m_mask = mask; }
    bool HasMask() const { return m_mask != nullptr; }

    // The profile (no reference taken), may be null.
    GSICCProfile* GetProfile() const { return m_profile; }
    // Takes the profile only when its colour space is that of the colour picture's type
    // (ICCColorSpaceForPictureType, HIS and HSV not counted as RGB: bitmaps, hue models and
    // n-channel types take none); without a colour picture only null. Otherwise nothing changes.
    void SetProfile(GSICCProfile* profile);

    // The picture's profile (retained into *out, the previous *out released); when there is none
    // or it cannot serve as a destination, the standard profile of the colour type's display model.
    // Returns *out.
    GSICCProfile* GetProfileOrStandard(GSICCProfile** out) const;
    // The same without the destination test.
    GSICCProfile* GetProfileOrStandardUnchecked(GSICCProfile** out) const;

    // ==== queries, reading and filling ==============================================================
    // Mask mode of the row operations: 0 colour samples only; 1 one mask sample after each pixel
    // (full opacity without a mask); 2 as 1 when the picture has a mask, else as 0.

    // The colour type's channels, plus 1 with withMask when the picture has a mask.
    std::int32_t GetChannelCount(bool withMask) const;
    // Clips the rectangle to the colour picture (to the mask without one); the amounts cut at the
    // left and top. With neither picture the rectangle stays and (0, 0) is returned.
    GSPixelPoint ClipRect(GSPixelRect& rect) const;
    // count pixels of the row at the position in the colour picture's own type (bitmaps as one
    // byte a pixel), with the mask mode.
    void ReadRowWithMask(const GSPixelPoint& position, std::int32_t count, void* buffer,
                         std::int16_t maskMode) const;
    // count pixels converted to the type (bitmap read as grey 8-bit), optionally through a colour
    // transform, with the mask mode; mask samples converted to the type's depth.
    void ReadRowConverted(const GSPixelPoint& position, std::int32_t count, void* buffer, std::int32_t type,
                          std::int16_t maskMode, const class GSTransformHandle* transform) const;
    // The packed colour record of the pixel: type byte, channel bytes, then the mask level (255
    // without a mask).
    void GetPixelBytes(const GSPixelPoint& position, std::uint8_t* packed) const;
    // 255 without a mask, else the mask pixel as a byte.
    std::int32_t GetMaskLevel(const GSPixelPoint& position) const;
    // The colour pixel; with a mask its alpha is the mask pixel.
    GSColor GetPixelColor(const GSPixelPoint& position) const;
    // The mean colour of the rectangle (clipped to the picture), its alpha the mean mask level;
    // opaque black grey when nothing is left.
    GSColor GetAverageColor(const GSPixelRect& rect) const;
    // GetAverageColor of the rectangle of the size centred on the point.
    GSColor GetAverageColorAround(const GSPixelPoint& centre, const GSPixelPoint& size) const;
    // Fills the colour picture with the colour (a pattern colour fills the mask from its own mask
    // picture); with withMask the mask takes the colour's alpha.
    [[nodiscard]] GSStatus FillWithColor(const GSColor& colour, bool withMask);
    // Converts the rectangle into the target's colour picture at the point (options as for
    // ConvertPICRect, no transform); with withMask and masks on both sides the mask too. 0 or 1.
    [[nodiscard]] GSStatus CopyRectTo(const GSPixelRect& rect, GSPicture& target, const GSPixelPoint& point,
                                      std::int32_t options, bool withMask) const;
    // Without withMask or a mask: CopyRectTo at the target rectangle's origin. With both the
    // colour is drawn through the mask into the target rectangle (stretched) by the drawing
    // engine's picture painter (PaintPICRect); 1 when there is none or no drawing can be made.
    [[nodiscard]] GSStatus PaintRectTo(const GSPixelRect& rect, GSPicture& target,
                                       const GSPixelRect& targetRect, std::int32_t options,
                                       bool withMask) const;

    // ==== writing rows ==============================================================================
    // The row lies inside the picture (no clipping). Opacity 0..255; any blend mode (0 copy, 1
    // normal, ...; a negative mode means 1), composed through the raster operations with the
    // picture's mask as the destination alpha.

    // The row of an image work described by the record, in one or two passes.
    void WriteWorkRow(PictureAccessRecord& record, const GSPixelPoint& position);
    // One pass; withoutRowMask: the row's mask samples do not weigh the colour.
    void WriteWorkRowPass(PictureAccessRecord& record, const GSPixelPoint& position,
                          std::int16_t withoutRowMask);
    // A row in the picture's own colour type, weighted by the coverage (one byte a pixel, may be
    // null), the opacity and the row's mask samples.
    void ComposeRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                    const std::uint8_t* coverage, std::int32_t opacity, std::int16_t rowMaskMode,
                    std::int32_t blendMode);
    // A row of any type, converted in chunks.
    void WriteRow(const GSPixelPoint& position, std::int32_t count, const void* row,
                  const std::uint8_t* coverage, std::int32_t opacity, std::int32_t rowType,
                  std::int16_t rowMaskMode, std::int32_t blendMode);

private:
    PIC* m_color = nullptr;
    PIC* m_mask = nullptr;
    PIC* m_ownedColor = nullptr;
    PIC* m_ownedMask = nullptr;
    GSICCProfile* m_profile = nullptr;
};

// A heap picture made as by the type-and-size constructor; null when its colour handle itself
// cannot be allocated.
GSPicture* NewPicture(std::int32_t type, const GSPixelPoint& size, bool withMask);
// A heap picture borrowing the handles (the mask when it has a store); null without colour.
GSPicture* NewPictureOver(PIC* colour, PIC* mask);
