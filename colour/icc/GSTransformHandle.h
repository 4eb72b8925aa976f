#pragma once
// GSTransformHandle: the description of a colour transform from a source ICC profile to a
// destination profile, optionally through a proof profile, with a black-point-compensation switch.
// A cheap value: copies share the profiles (retained).
//
// The colour engines (Little CMS) are not bound yet: a handle keeps its profiles but is never
// valid, it builds nothing and every pixel transform reports failure, so that callers take their
// fixed formulas. The building, caching and applying of engine transforms replace the bodies of
// IsValid, PrepareForPixelTypes and TransformPixels when colour management arrives.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSICCProfile;

class GSTransformHandle
{
public:
    // Empty: no profiles, black point off.
    GSTransformHandle() = default;
    GSTransformHandle(const GSTransformHandle& other);
    // SetProfiles(source, destination, proof, 2).
    GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof);
    ~GSTransformHandle();
    GSTransformHandle& operator=(const GSTransformHandle& other);
    // Same object, or the same profiles (pointer comparison) and black-point switch.
    bool operator==(const GSTransformHandle& other) const;

    // Sets the description (the profiles are retained). blackPoint 0 off, 1 on, 2 the setting
    // "UseBlackPoint" (on by default).
    void SetProfiles(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                     std::uint16_t blackPoint);
    // Drops the profiles.
    void Clear();
    // Sets up a transform between two picture types from a given transform or the standard
    // profiles. Returns IsValid afterwards.
    bool PrepareForPixelTypes(const GSTransformHandle* given, std::int32_t sourceType,
                              std::int32_t destinationType, std::int16_t includeHISAndHSV,
                              std::int16_t labAndXYZOnly);

    // True when a transform can be applied (never, until the colour engine is bound).
    bool IsValid() const;
    // True when a destination is set and source and destination are the same profile.
    bool IsIdentity() const;
    // True when the transform leaves colour values unchanged: no proof and the same source and
    // destination, or valid and IsIdentity.
    bool IsNoOp() const;

    // Converts count pixels from the source type to the destination type (alpha copied with the
    // flag). 0 on success; 1 when the transform cannot be applied.
    GSStatus TransformPixels(std::int32_t count, std::int32_t sourceType, const void* source,
                             std::int32_t destinationType, void* destination, std::int16_t alpha) const;

    GSICCProfile* GetSourceProfile() const { return m_source; }
    GSICCProfile* GetDestinationProfile() const { return m_destination; }
    GSICCProfile* GetProofProfile() const { return m_proof; }
    std::uint16_t GetBlackPoint() const { return m_blackPoint; }

private:
    GSICCProfile* m_source = nullptr;
    GSICCProfile* m_destination = nullptr;
    GSICCProfile* m_proof = nullptr;
    GSObject* m_built = nullptr;
    std::uint16_t m_blackPoint = 0;
};

// True for a null pointer or an invalid handle; false when a proof is set; true when source and
// destination are the same profile; else IsIdentity.
bool IsNoOpTransform(const GSTransformHandle* transform);
