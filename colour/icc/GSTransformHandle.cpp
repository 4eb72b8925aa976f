// The colour transform handle (description only; no engine is bound yet).

#include "colour/icc/GSTransformHandle.h"

#include "colour/icc/GSICCProfile.h"

GSTransformHandle::GSTransformHandle(const GSTransformHandle& other)
{
    *this = other;
}

GSTransformHandle::GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof)
{
    SetProfiles(source, destination, proof, 2);
}

GSTransformHandle::~GSTransformHandle()
{
    ReleaseObjectField(m_built);
    ReleaseObjectField(m_proof);
    ReleaseObjectField(m_destination);
    ReleaseObjectField(m_source);
}

GSTransformHandle& GSTransformHandle::operator=(const GSTransformHandle& other)
{
    if (this == &other)
        return *this;
    AssignRetained(m_source, other.m_source);
    AssignRetained(m_destination, other.m_destination);
    AssignRetained(m_proof, other.m_proof);
    AssignRetained(m_built, other.m_built);
    m_blackPoint = other.m_blackPoint;
    return *this;
}

bool GSTransformHandle::operator==(const GSTransformHandle& other) const
{
    return this == &other || (m_source == other.m_source && m_destination == other.m_destination &&
                              m_proof == other.m_proof && m_blackPoint == other.m_blackPoint);
}

void GSTransformHandle::SetProfiles(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                                    std::uint16_t blackPoint)
{
    // 2 follows the setting "UseBlackPoint", which is on by default.
    std::uint16_t value = blackPoint == 2 ? 1 : (blackPoint != 0 ? 1 : 0);
    if (source == m_source && destination == m_destination && proof == m_proof && value == m_blackPoint)
        return;
    ReleaseObjectField(m_built);
    AssignRetained(m_source, source);
    AssignRetained(m_destination, destination);
    AssignRetained(m_proof, proof);
    m_blackPoint = value;
}

void GSTransformHandle::Clear()
{
    ReleaseObjectField(m_built);
    ReleaseObjectField(m_proof);
    ReleaseObjectField(m_destination);
    ReleaseObjectField(m_source);
}

bool GSTransformHandle::PrepareForPixelTypes(const GSTransformHandle*, std::int32_t, std::int32_t,
                                             std::int16_t, std::int16_t)
{
    // No standard profiles and no engine yet: the handle stays empty.
    Clear();
    return IsValid();
}

bool GSTransformHandle::IsValid() const
{
    return false;
}

bool GSTransformHandle::IsIdentity() const
{
    return m_destination != nullptr && m_source == m_destination;
}

bool GSTransformHandle::IsNoOp() const
{
    if (m_proof)
        return false;
    if (m_source == m_destination)
        return true;
    return IsValid() && IsIdentity();
}

GSStatus GSTransformHandle::TransformPixels(std::int32_t, std::int32_t, const void*, std::int32_t, void*,
                                            std::int16_t) const
{
    return 1;
}

bool IsNoOpTransform(const GSTransformHandle* transform)
{
    if (!transform || !transform->IsValid())
        return true;
    if (transform->GetProofProfile())
        return false;
    if (transform->GetSourceProfile() == transform->GetDestinationProfile())
        return true;
    return transform->IsIdentity();
}
