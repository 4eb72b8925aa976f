#pragma once
// The parameters of the 3-D extrusion of vector shapes: depth, projection, view rotation, viewer,
// light and shading, and the flattening tolerance. A named preset record in the tagged archive
// form; the extruder keeps its own copy.

#include "foundation/archive/GSBasicData.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>

class GSExtruderData : public GSBasicData
{
    GS_DECLARE_RUNTIME_CLASS(GSExtruderData)

public:
    GSExtruderData() = default;
    GSExtruderData(const GSExtruderData& other);
    GSExtruderData& operator=(const GSExtruderData& other);
    ~GSExtruderData() override;

    // 1 for an object of another class (nothing copied), else the name and every field copied.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    // Same class and equal fields (integers exactly, floats within 1e-5); the name does not count.
    std::uint16_t IsEqual(const GSObject* other) const override;
    void CopyValues(const GSExtruderData& from);
    bool IsEqualValues(const GSExtruderData& other) const;

    // Object version 0x100: tag 11 the record part, then the fields that differ from their
    // defaults (tags 1-10). Older files hold the name under tag 0.
    [[nodiscard]] GSStatus Write(GSFile* file) override;
    [[nodiscard]] GSStatus Read(GSFile* file) override;

    std::int16_t unusedFlag = 1;
    std::int16_t lightCaps = 1;
    std::int32_t projection = 1;
    float lightStrength = 1.0f;
    float lightGain = 0.5f;
    float depth = 0.5f;
    GSTPoint3<float> viewer{0.0f, 0.0f, 3.0f};
    GSTPoint3<float> lightVector{1.0f, 1.0f, 1.0f};
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    float flatness = 0.25f;

private:
    void SetDefaults();
};
