#pragma once
// A tint: a fraction of a base colour laid over white paper, such as 40 % of a named spot colour.
// The owning colour is grey with component 0 = the tint t (0..1) and its own alpha; this data
// holds the base colour, and everything that draws, converts, compares or separates the colour
// asks it. Effective colour: the white of the base's model mixed towards the base by t, with the
// owning colour's alpha.

#include "colour/value/GSColor.h"
#include "colour/value/GSExtendedColorData.h"

class GSTintColorData : public GSExtendedColorData
{
    GS_DECLARE_RUNTIME_CLASS(GSTintColorData)

public:
    // Base colour: opaque RGB black.
    GSTintColorData() = default;
    explicit GSTintColorData(const GSColor& base) : m_base(base) {}
    GSTintColorData(const GSTintColorData& other) : GSExtendedColorData(other), m_base(other.m_base) {}

    const GSColor& GetBaseColor() const { return m_base; }
    // The base colour at the tint of the owning colour, with the owner's alpha.
    GSColor EffectiveColor(const GSColor& owner) const;

    GSExtendedColorData* Clone() const override;
    // The base colour's effective mode.
    std::int32_t GetColorMode() const override;
    bool HasIndependentComponents() const override { return false; }
    void ComputeColor(const GSColor& owner, GSColor& out) const override;
    bool IsVisible(const GSColor& owner) const override;
    // True when the owner's alpha is not 1.
    bool HasTransparency(const GSColor& owner, std::int32_t kind) const override;
    // This data itself (retained by the caller) when the base is in the model already, else new
    // data with the base converted (keeping its name and spot flag).
    GSExtendedColorData* CreateConverted(std::int32_t model, const ColorProfilePair* profiles,
                                         std::int32_t options) const override;
    // Paints the effective colour as a plain colour; 0.
    [[nodiscard]] std::int16_t RenderSpan(const GSColor& owner, std::int32_t type,
                                          const GSColorTransformSet* transforms, std::int16_t alphaMode,
                                          std::uint8_t* out, std::int32_t count, const std::int32_t* position,
                                          std::int32_t sampling) const override;
    GSColor& GetColorAt(GSColor& out, const GSColor& owner, const float* relative) const override;
    GSTSize<float> GetTileSize() const override { return {}; }
    // Hands a copy of the base colour to the callback; a changed copy becomes the owner's new base.
    std::int32_t ModifyColors(GSColor& owner, std::int32_t flags, void* context,
                              ColorCallback callback) override;
    // The base colour for n = 0 when it is a plain named colour.
    const GSColor* GetSpotColor(std::int32_t n) const override;
    std::int16_t GetPlateColor(std::int32_t plate, const GSString& plateName, std::int16_t knockOut,
                               const GSColor& owner, GSColor& out) const override;
    // Equal base colours (with alpha).
    bool IsEqualSameKind(const GSExtendedColorData* other) const override;

    // Object version 0x100: tag 0 the base part, tag 1 the base colour.
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

private:
    GSColor m_base;
};
