#pragma once
// The abstract base of the data that turns a colour into a fill: a gradient, a tint of a base
// colour, a procedural texture, a repeated picture pattern or a layer used as a fill. A colour
// holds one retained reference (null for a plain colour); the data is shared between colours and
// cloned before a holder changes it.
//
// The operations here are those the colour value calls. The placement of a fill in a drawing
// (fill matrices, tile pictures and tile drawing, stencils, the fill reference's matrix) joins
// this class with the drawing engine's matrix and the pictures.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSColor;
class GSDrawingMatrix;
class GSString;
class PIC;
class GSColorTransformSet;
class ColorProfilePair;

class GSExtendedColorData : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSExtendedColorData)

public:
    GSExtendedColorData() = default;
    // A copy carries the kind's content; the fill reference starts afresh.
    GSExtendedColorData(const GSExtendedColorData&) : GSObject() {}
    GSExtendedColorData& operator=(const GSExtendedColorData&) = delete;

    // Callback of ModifyColors: may change the colour it is given; its result is passed on.
    using ColorCallback = std::int32_t (*)(GSColor& colour, std::int32_t flags, void* context);

    // A new object of the same kind with the same content (count 0).
    virtual GSExtendedColorData* Clone() const = 0;
    // The colour model the fill paints in; -1 when it paints the owning colour's own colour.
    virtual std::int32_t GetColorMode() const = 0;
    // Whether the owning colour's components stay a colour of their own beside the data.
    virtual bool HasIndependentComponents() const { return true; }
    // The single plain colour that stands for the fill (the owning colour by default).
    virtual void ComputeColor(const GSColor& owner, GSColor& out) const;
    virtual bool IsVisible(const GSColor& owner) const = 0;
    virtual bool HasTransparency(const GSColor& owner, std::int32_t kind) const = 0;
    // A new object converted to a colour model, or null when nothing changes.
    virtual GSExtendedColorData* CreateConverted(std::int32_t model, const ColorProfilePair* profiles,
                                                 std::int32_t options) const = 0;
    // Builds what drawing needs for a colour model; 0 when ready.
    [[nodiscard]] virtual std::int16_t
    PrepareForDrawing(std::int32_t model, const GSColorTransformSet* transforms, std::int16_t flag);
    // Writes count pixels of a picture type (alpha behind the channels for a non-zero alpha mode);
    // 0 when done, 1 when the caller paints the owning colour's plain colour instead.
    [[nodiscard]] virtual std::int16_t RenderSpan(const GSColor& owner, std::int32_t type,
                                                  const GSColorTransformSet* transforms,
                                                  std::int16_t alphaMode, std::uint8_t* out,
                                                  std::int32_t count, const std::int32_t* position,
                                                  std::int32_t sampling) const = 0;
    // The fill's colour at a position relative to one tile (0..1 in both axes).
    virtual GSColor& GetColorAt(GSColor& out, const GSColor& owner, const float* relative) const = 0;
    // The tile's width and height.
    virtual GSTSize<float> GetTileSize() const = 0;
    // Same runtime class and IsEqualSameKind.
    bool IsEqual(const GSExtendedColorData* other) const;
    // Passes the contained colours to the callback; a changed colour gives the owner changed data.
    virtual std::int32_t ModifyColors(GSColor& owner, std::int32_t flags, void* context,
                                      ColorCallback callback);
    // The n-th spot colour the fill contains, or null.
    virtual const GSColor* GetSpotColor(std::int32_t n) const;
    // The fill on one separation plate; 1 when handled (out set), 0 when the owner handles it.
    virtual std::int16_t GetPlateColor(std::int32_t plate, const GSString& plateName, std::int16_t knockOut,
                                       const GSColor& owner, GSColor& out) const;
    virtual bool IsEqualSameKind(const GSExtendedColorData* other) const = 0;
    // Whether the fill looks the same in every context (false for layer fills).
    virtual bool IsContextFree() const { return true; }
    // Transforms the fill's placement by a matrix (nothing by default).
    virtual void ApplyMatrix(const GSDrawingMatrix& matrix);
    // The data that takes this one's place when the fill is drawn into a picture of a kind over a
    // rectangle (count 0), or null when it stays (the default).
    virtual GSExtendedColorData* CreateReplacementFor(std::int32_t kind, const PIC* picture,
                                                      const GSTRect<float>& rect) const;

    // The archive form of the base: version 0x100 without fields.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    std::int16_t GetObjectRelative() const { return m_objectRelative; }
    const GSTRect<float>& GetObjectBounds() const { return m_objectBounds; }
    // Clears the object-relative flag and the bounds.
    void ResetFillReference();

private:
    std::int16_t m_objectRelative = 0;
    GSTRect<float> m_objectBounds;
};
