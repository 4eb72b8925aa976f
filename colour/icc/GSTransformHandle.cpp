// The colour transform handle, the built transform with its Little CMS transforms, and the
// process-wide cache of built transforms.

#include "colour/icc/GSTransformHandle.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/services/GSMessageLog.h"
#include "geometry/curves/GSCurve.h"

#include <lcms2.h>

#include <initializer_list>
#include <new>
#include <thread>
#include <vector>

// ==== the cache ===========================================================================================

class GSTransformHandleArray : public ObjectArray
{
public:
    GSTransformHandleArray() : ObjectArray(kCapacity, -100) {}

    // The most built transforms the cache holds. Build keeps the array in order of use, with the
    // least recently used at index 0, and removes that one when the limit is reached.
    static constexpr std::int64_t kCapacity = 64;

    // The cast is unchecked, so nothing but _GSTransformHandle objects may be added.
    _GSTransformHandle* At(std::int64_t i) const { return static_cast<_GSTransformHandle*>(ObjectAt(i)); }
    std::int64_t Count() const { return GetCount(); }
    void Reserve() { (void)SetCapacity(kCapacity); } // a head start: Add grows as needed

    // Must be held around access to the array; Count and At do not take it themselves.
    std::mutex lock;
};

namespace {

GSTransformHandleArray& Cache()
{
    static GSTransformHandleArray cache;
    return cache;
}

// Holds references taken under the cache lock and gives them back after it is released, so that no
// built object (and no profile) is destroyed while the lock is held.
class DeferredReleases
{
public:
    DeferredReleases() = default;
    DeferredReleases(const DeferredReleases&) = delete;
    DeferredReleases& operator=(const DeferredReleases&) = delete;
    // Declare the object before the lock guard: locals are destroyed in reverse order, so the
    // guard unlocks first and these releases follow.
    ~DeferredReleases()
    {
        for (GSObject* object : m_objects)
            object->Release();
    }
    // Retains the object (the caller removes it from the cache afterwards).
    void Keep(GSObject* object)
    {
        object->Retain();
        try {
            m_objects.push_back(object);
        } catch (...) {
            // Without room the reference is given back at once; the caller still holds the cache's.
            object->ReleaseNoDelete();
        }
    }

private:
    std::vector<GSObject*> m_objects;
};

// The black-point value stored for a requested one: 0 without Little CMS, the setting for 2.
std::uint16_t EffectiveBlackPoint(std::uint16_t requested)
{
    // Requests are reduced to 0 or 1 before they are stored, so handles and cache entries compare
    // by effect. With Little CMS in use and the setting on, requests 1 and 2 both give 1 and share
    // one cache entry.
    if (!ICCUseLCMS())
        return 0;
    if (requested == 2)
        return ICCUseBlackPoint() ? 1 : 0;
    return requested != 0 ? 1 : 0;
}

std::int32_t ModelOfProfile(const GSICCProfile* profile)
{
    // The value -1 covers both a null profile and a colour space without a model; SetProfiles
    // rejects profiles on it.
    return profile ? ColorModeFromICCColorSpace(profile->GetColorSpace()) : -1;
}

bool IsDeviceLink(const GSICCProfile* profile)
{
    return profile && profile->GetDeviceClass() == kICCClassLink;
}

bool IsAbstract(const GSICCProfile* profile)
{
    return profile && profile->GetDeviceClass() == kICCClassAbstract;
}

// A profile reference filled by the standard-profile lookups (which store into an out pointer).
struct ProfileRef
{
    // Keeps a looked-up profile alive while the caller works with the plain pointer. It must
    // outlive the SetProfiles call, which takes the handle's own references.
    GSICCProfile* profile = nullptr;
    ProfileRef() = default;
    ProfileRef(const ProfileRef&) = delete;
    ProfileRef& operator=(const ProfileRef&) = delete;
    ~ProfileRef() { ReleaseObjectField(profile); }
};

// The working profile of a colour model (intent -1); null for models without one.
GSICCProfile* StandardProfileOfModel(std::int32_t model, ProfileRef& ref)
{
    if (model < 0)
        return nullptr;
    return GSICCProfile::GetStandardProfile(model, ref.profile, -1);
}

// The Little CMS colour space and channel count of an ICC colour space; false for others.
bool LcmsSpaceOf(std::uint32_t colorSpace, std::uint32_t& space, std::uint32_t& channels)
{
    // When the answer is false, space and channels are left untouched.
    switch (colorSpace) {
    case kICCColorSpaceCMYK:
        space = PT_CMYK;
        channels = 4;
        return true;
    case kICCColorSpaceGrey:
        space = PT_GRAY;
        channels = 1;
        return true;
    case kICCColorSpaceLab:
        space = PT_Lab;
        channels = 3;
        return true;
    case kICCColorSpaceRGB:
        space = PT_RGB;
        channels = 3;
        return true;
    case kICCColorSpaceXYZ:
        space = PT_XYZ;
        channels = 3;
        return true;
    default:
        return false;
    }
}

std::uint32_t LcmsFormatOfSpace(std::uint32_t colorSpace, std::int32_t depth)
{
    // Combines sample size, colour space and channel count into a Little CMS format word. For
    // 8-bit RGB this is BYTES_SH(1), PT_RGB and 3 channels, the same as TYPE_RGB_8. A byte count
    // of 0 with the float bit, the last case, means double in Little CMS.
    std::uint32_t format = 0;
    if (depth == 0)
        format = BYTES_SH(1);
    else if (depth == kPicDepth16)
        format = BYTES_SH(2);
    else if (depth == kPicDepthFloat)
        format = FLOAT_SH(1) | BYTES_SH(4);
    else
        format = FLOAT_SH(1) | BYTES_SH(0);
    std::uint32_t space = 0, channels = 0;
    // An unknown colour space leaves just the depth in the word, with no channels.
    if (LcmsSpaceOf(colorSpace, space, channels))
        format |= COLORSPACE_SH(space) | CHANNELS_SH(channels);
    return format;
}

} // namespace

GSTransformHandleArray* GetTransformCache()
{
    return &Cache();
}

std::mutex& GetTransformCacheLock()
{
    return Cache().lock;
}

void ClearTransformCache()
{
    // Handles that already hold a built transform keep it and go on working; emptying the cache
    // gives up just the cache's references.
    GSTransformHandleArray& cache = Cache();
    DeferredReleases releases;
    std::lock_guard<std::mutex> guard(cache.lock);
    for (std::int64_t i = 0; i < cache.Count(); ++i)
        if (GSObject* object = cache.ObjectAt(i))
            releases.Keep(object);
    cache.RemoveAll();
    cache.Reserve();
}

std::int64_t CountCachedTransforms()
{
    GSTransformHandleArray& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.Count();
}

std::uint32_t LcmsPixelFormat(const GSICCProfile* profile, std::int32_t depth)
{
    return LcmsFormatOfSpace(profile ? profile->GetColorSpace() : 0, depth);
}

// ==== the handle ==========================================================================================

GSTransformHandle::GSTransformHandle(const GSTransformHandle& other)
{
    *this = other;
}

GSTransformHandle::GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof)
{
    // Black point 2 means that the user setting decides.
    SetProfiles(source, destination, proof, 2);
}

GSTransformHandle::~GSTransformHandle()
{
    DropBuilt();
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
    // Shares the transform already built, so the copy needs no cache search. The reference is
    // taken before the pointer is stored, and the profiles are copied without a lock, so neither
    // handle may be changed by another thread meanwhile.
    _GSTransformHandle* built = other.GetBuilt();
    if (built)
        built->Retain();
    _GSTransformHandle* old = m_built.exchange(built, std::memory_order_acq_rel);
    if (old)
        old->Release();
    m_blackPoint = other.m_blackPoint;
    return *this;
}

bool GSTransformHandle::operator==(const GSTransformHandle& other) const
{
    // Compares profile objects, not their contents: two separately loaded profiles with equal
    // bytes make unequal handles, although IsIdentity would treat them as the same.
    return this == &other || (m_source == other.m_source && m_destination == other.m_destination &&
                              m_proof == other.m_proof && m_blackPoint == other.m_blackPoint);
}

void GSTransformHandle::DropBuilt()
{
    // The exchange hands the old pointer to a single caller, so its reference is given back once
    // even if two threads drop it together.
    _GSTransformHandle* old = m_built.exchange(nullptr, std::memory_order_acq_rel);
    if (old)
        old->Release();
}

void GSTransformHandle::SetProfiles(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                                    std::uint16_t blackPoint)
{
    // Reduced first, because the comparison below is against the stored 0 or 1.
    std::uint16_t value = EffectiveBlackPoint(blackPoint);
    // Profiles that cannot serve in their role are dropped without a message.
    if (source && (ModelOfProfile(source) < 0 || !source->CanBeSource()))
        source = nullptr;
    // A dropped source leaves the handle invalid, and so does a dropped destination unless the
    // source is a device link. A dropped proof just leaves a transform without proofing.
    if (destination && (ModelOfProfile(destination) < 0 || !destination->CanBeDestination()))
        destination = nullptr;
    if (proof && ModelOfProfile(proof) < 0)
        proof = nullptr;
    // Setting the same values again keeps the built transform, so callers may repeat the call
    // cheaply.
    if (source == m_source && destination == m_destination && proof == m_proof && value == m_blackPoint)
        return;
    // The built transform belongs to the old profiles and black point. Without this step Prepare
    // would find it and not build a new one.
    DropBuilt();
    AssignRetained(m_source, source);
    AssignRetained(m_destination, destination);
    AssignRetained(m_proof, proof);
    m_blackPoint = value;
}

void GSTransformHandle::Clear()
{
    // The black point returns to the current setting, so a cleared handle does not carry over an
    // earlier explicit choice.
    std::uint16_t value = EffectiveBlackPoint(2);
    if (!m_source && !m_destination && !m_proof && value == m_blackPoint)
        return;
    DropBuilt();
    ReleaseObjectField(m_source);
    ReleaseObjectField(m_destination);
    ReleaseObjectField(m_proof);
    m_blackPoint = value;
}

bool GSTransformHandle::SetForModes(std::int32_t sourceType, GSICCProfile* sourceProfile,
                                    std::int32_t destinationType, GSICCProfile* destinationProfile,
                                    std::int32_t options)
{
    std::uint32_t sourceSpace = ICCColorSpaceForPictureType(sourceType, true);
    std::uint32_t destinationSpace = ICCColorSpaceForPictureType(destinationType, true);
    // A profile that does not fit its picture type counts as not given. An RGB profile passed for
    // a CMYK source, for example, is replaced below by the working CMYK profile.
    if (sourceProfile && sourceProfile->GetColorSpace() != sourceSpace)
        sourceProfile = nullptr;
    if (destinationProfile && destinationProfile->GetColorSpace() != destinationSpace)
        destinationProfile = nullptr;
    // Tested after the unsuitable profiles were dropped, so two mismatched profiles count as none.
    if ((options & kEmptyWithoutProfiles) && !sourceProfile && !destinationProfile) {
        Clear();
        return IsValid();
    }
    if ((options & kEmptyForSameModel) && ColorModelOfType(sourceType) == ColorModelOfType(destinationType)) {
        Clear();
        return IsValid();
    }
    ProfileRef sourceRef, destinationRef;
    if (!sourceProfile)
        sourceProfile = StandardProfileOfModel(ColorModeFromICCColorSpace(sourceSpace), sourceRef);
    // Without a source there can be no transform, so the destination lookup is skipped.
    if (sourceProfile && !destinationProfile)
        destinationProfile =
            StandardProfileOfModel(ColorModeFromICCColorSpace(destinationSpace), destinationRef);
    // Compares the profiles finally chosen, so a given profile that is also the working profile of
    // the other side is caught as well.
    if ((options & kEmptyForSameProfile) && sourceProfile == destinationProfile) {
        Clear();
        return IsValid();
    }
    if (sourceProfile && destinationProfile)
        SetProfiles(sourceProfile, destinationProfile, nullptr, 2);
    else
        Clear();
    return IsValid();
}

bool GSTransformHandle::PrepareForPixelTypes(const GSTransformHandle* given, std::int32_t sourceType,
                                             std::int32_t destinationType, std::int16_t includeHISAndHSV,
                                             std::int16_t labAndXYZOnly)
{
    std::uint32_t sourceSpace = ICCColorSpaceForPictureType(sourceType, includeHISAndHSV != 0);
    std::uint32_t destinationSpace = ICCColorSpaceForPictureType(destinationType, includeHISAndHSV != 0);
    // A type without an ICC colour space cannot be converted through profiles. Depending on
    // includeHISAndHSV, that may also concern the HIS and HSV types.
    if (sourceSpace == 0 || destinationSpace == 0) {
        Clear();
        return false;
    }
    // The given transform is used when both its ends match the pixel types. This comes before the
    // same-space test, so a given RGB to RGB transform between two different profiles is still
    // honoured.
    if (given && given->IsValid() && given->m_destination &&
        given->m_source->GetColorSpace() == sourceSpace &&
        given->m_destination->GetColorSpace() == destinationSpace) {
        *this = *given;
        return IsValid();
    }
    if (sourceSpace == destinationSpace) {
        Clear();
        return false;
    }
    // With this option RGB to Lab goes on to the profiles, whereas RGB to CMYK and grey to Lab are
    // declined with a cleared handle.
    if (labAndXYZOnly) {
        bool labOrXYZ = sourceSpace == kICCColorSpaceLab || sourceSpace == kICCColorSpaceXYZ ||
                        destinationSpace == kICCColorSpaceLab || destinationSpace == kICCColorSpaceXYZ;
        bool grey = sourceSpace == kICCColorSpaceGrey || destinationSpace == kICCColorSpaceGrey;
        if (!labOrXYZ || grey) {
            Clear();
            return false;
        }
    }
    ProfileRef sourceRef, destinationRef;
    GSICCProfile* source = StandardProfileOfModel(ColorModeFromICCColorSpace(sourceSpace), sourceRef);
    GSICCProfile* destination =
        StandardProfileOfModel(ColorModeFromICCColorSpace(destinationSpace), destinationRef);
    // A missing working profile arrives here as null and leaves the handle invalid, which the
    // return value reports.
    SetProfiles(source, destination, nullptr, 2);
    return IsValid();
}

std::int16_t GSTransformHandle::SetWithAbstract(GSICCProfile* source, GSICCProfile* second,
                                                std::uint16_t blackPoint)
{
    // A refused combination returns 0 and leaves the handle as it was. The second profile may be
    // missing just for a device link, which contains its own output side.
    if (!source || (!second && !IsDeviceLink(source)) || source == second || IsAbstract(source))
        return 0;
    // An abstract profile edits colours between two device profiles, so it goes into the proof
    // place with the source at both ends. CreateEngineTransform recognises it there and chains
    // source, abstract and source.
    if (IsAbstract(second))
        SetProfiles(source, source, second, blackPoint);
    else
        SetProfiles(source, second, nullptr, blackPoint);
    Prepare();
    // If SetProfiles dropped the abstract profile, source and destination are the same without a
    // proof, and the answer is 0.
    return IsValid() && !IsNoOp() ? 1 : 0;
}

bool GSTransformHandle::IsValid() const
{
    return m_source && (m_destination || IsDeviceLink(m_source));
}

bool GSTransformHandle::IsIdentity() const
{
    if (!m_destination || !m_source)
        return false;
    if (m_source == m_destination)
        return true;
    // Different objects may hold the same profile, so the bytes decide. Profiles without bytes do
    // not count as equal, since two empty arrays prove nothing.
    GSDynaArray<unsigned char> a = m_source->GetBytes();
    GSDynaArray<unsigned char> b = m_destination->GetBytes();
    return a.Count() > 0 && a.Elements() == b.Elements();
}

bool GSTransformHandle::IsNoOp() const
{
    // A proof changes colours even between equal profiles.
    if (m_proof)
        return false;
    // This also covers a cleared handle, where both are null.
    if (m_source == m_destination)
        return true;
    return IsValid() && IsIdentity();
}

std::int32_t GSTransformHandle::GetDestinationColorMode() const
{
    if (m_destination)
        return ModelOfProfile(m_destination);
    // A device link has no destination profile; its output space stands in the connection-space
    // field.
    if (IsDeviceLink(m_source))
        return ColorModeFromICCColorSpace(m_source->GetConnectionSpace());
    return -1;
}

void GSTransformHandle::Prepare() const
{
    // A quick test without the lock. Build repeats it under the lock, because another thread may
    // have finished in between.
    if (!GetBuilt() && IsValid())
        Build();
}

void GSTransformHandle::Build() const
{
    bool outOfMemory = false;
    {
        GSTransformHandleArray& cache = Cache();
        // Released after the lock: no built object (and no profile) is destroyed under it.
        DeferredReleases releases;
        std::lock_guard<std::mutex> guard(cache.lock);
        if (GetBuilt())
            return;
        _GSTransformHandle* found = nullptr;
        // Searches from the most recently used end. Comparing profile pointers is enough: each
        // entry retains its profiles, so their addresses cannot be reused for other profiles while
        // it is cached.
        for (std::int64_t i = cache.Count() - 1; i >= 0; --i) {
            _GSTransformHandle* entry = cache.At(i);
            if (entry && entry->GetSourceProfile() == m_source &&
                entry->GetDestinationProfile() == m_destination && entry->GetProofProfile() == m_proof &&
                entry->GetBlackPoint() == m_blackPoint) {
                found = entry;
                // Most recently used last: moved to the end, kept alive across the move.
                if (i != cache.Count() - 1) {
                    found->Retain();
                    (void)cache.RemoveAt(i); // RemoveAt always answers 0
                    (void)cache.Add(found);  // as below: uncached, the handle alone keeps it
                    // Does not delete even when Add failed and this was the last reference,
                    // because found is still retained for the handle below.
                    found->ReleaseNoDelete();
                }
                break;
            }
        }
        if (!found) {
            found = new (std::nothrow) _GSTransformHandle(m_source, m_destination, m_proof, m_blackPoint);
            if (!found) {
                // Just noted here; the message is posted once the cache lock is free.
                outOfMemory = true;
            } else {
                // With 64 entries, the one at index 0 goes and the new one brings the count back
                // to 64. The removed transform is kept until after the unlock and lives on if a
                // handle still uses it.
                if (cache.Count() >= GSTransformHandleArray::kCapacity) {
                    if (GSObject* oldest = cache.ObjectAt(0))
                        releases.Keep(oldest);
                    (void)cache.RemoveAt(0); // RemoveAt always answers 0
                }
                // Not cached when the cache cannot make room: then the handle alone keeps it.
                (void)cache.Add(found);
            }
        }
        if (found) {
            found->Retain();
            _GSTransformHandle* expected = nullptr;
            // Other members such as operator= set m_built without the cache lock, so it is filled
            // only if still null.
            if (!m_built.compare_exchange_strong(expected, found, std::memory_order_acq_rel)) {
                // Keep takes its reference before the one meant for the handle is given back. An
                // uncached object therefore survives until the lock is free.
                releases.Keep(found);
                found->Release();
            }
        }
    }
    // Without a built object the handle's transforms fail and callers convert plainly.
    if (outOfMemory)
        PostOutOfMemoryMessage(GSString());
}

GSLcmsTransformHandle GSTransformHandle::GetEngineTransform(std::int32_t type) const
{
    std::int32_t depth = BitDepthFlagsOfType(type);
    Prepare();
    _GSTransformHandle* built = GetBuilt();
    if (!built)
        return nullptr;
    std::int32_t slot;
    // Float is tested before 16 bits, so a type with both flags gets the float transform. Depths
    // with neither flag have no engine transform and give null.
    if (depth == 0)
        slot = 0;
    else if (depth & kPicDepthFloat)
        slot = kPicDepthFloat;
    else if (depth & kPicDepth16)
        slot = kPicDepth16;
    else
        return nullptr;
    // The common path takes no lock. The result belongs to the built transform, which deletes it
    // in its destructor, so callers must not delete it or use it after the built transform is
    // gone.
    if (GSLcmsTransformHandle transform = built->GetEngineSlot(slot))
        return transform;
    return built->CreateEngineTransform(slot);
}

void* GSTransformHandle::GetWindowsTransform() const
{
    Prepare();
    // Profiles have no Windows colour system handles here, so no such transform is ever made.
    return nullptr;
}

bool IsNoOpTransform(const GSTransformHandle* transform)
{
    // A missing or invalid transform counts as no operation, so callers can skip the conversion.
    // GSTransformHandle::IsNoOp differs: it answers false for a source whose destination is
    // missing, unless a proof or device link is involved, which it also answers with false.
    if (!transform || !transform->IsValid())
        return true;
    if (transform->GetProofProfile())
        return false;
    if (transform->GetSourceProfile() == transform->GetDestinationProfile())
        return true;
    // A valid transform without a destination is a device link, which does convert.
    if (!transform->GetDestinationProfile())
        return false;
    return transform->IsIdentity();
}

// ==== the built transform =================================================================================

_GSTransformHandle::_GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                                       std::uint16_t blackPoint)
    : m_blackPoint(blackPoint)
{
    // Retained for the object's whole life, as the engine transforms are created from these
    // profiles later and the cache search compares their pointers.
    AssignRetained(m_source, source);
    AssignRetained(m_destination, destination);
    AssignRetained(m_proof, proof);
    // With Little CMS the engine transforms are made per depth on demand; the Windows colour
    // system, the other engine, is not available here.
}

_GSTransformHandle::~_GSTransformHandle()
{
    for (std::atomic<GSLcmsTransformHandle>* slot : {&m_lcms8, &m_lcms16, &m_lcmsFloat})
        if (GSLcmsTransformHandle transform = slot->exchange(nullptr))
            cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform));
    for (GSBlackInkTable& table : m_tables) {
        // Tables not marked as owned point to memory that belongs elsewhere, so they are detached
        // without being freed.
        void* data = table.data.exchange(nullptr);
        if (table.owned && data)
            ::operator delete(data);
    }
    delete m_blackCurve;
    ReleaseObjectField(m_proof);
    ReleaseObjectField(m_destination);
    ReleaseObjectField(m_source);
}

GSLcmsTransformHandle _GSTransformHandle::GetEngineSlot(std::int32_t depth) const
{
    // The acquire loads pair with the release store in CreateEngineTransform: a thread that sees
    // the pointer also sees the finished transform behind it.
    switch (depth) {
    case 0:
        return m_lcms8.load(std::memory_order_acquire);
    case kPicDepth16:
        return m_lcms16.load(std::memory_order_acquire);
    case kPicDepthFloat:
        return m_lcmsFloat.load(std::memory_order_acquire);
    default:
        return nullptr;
    }
}

std::int32_t _GSTransformHandle::CountEngineTransforms() const
{
    return (GetEngineSlot(0) ? 1 : 0) + (GetEngineSlot(kPicDepth16) ? 1 : 0) +
           (GetEngineSlot(kPicDepthFloat) ? 1 : 0);
}

namespace {

// The engine spin lock: the thread yields its time slice on the 1st, 101st, 201st ... failed try.
class EngineLock
{
public:
    // Not recursive: a thread that takes the lock again while holding it spins forever.
    explicit EngineLock(std::atomic<std::int32_t>& lock) : m_lock(lock)
    {
        for (std::int64_t tries = 0; m_lock.exchange(1, std::memory_order_acquire) != 0; ++tries)
            if (tries % 100 == 0)
                std::this_thread::yield();
    }
    ~EngineLock() { m_lock.store(0, std::memory_order_release); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    std::atomic<std::int32_t>& m_lock;
};

} // namespace

GSLcmsTransformHandle _GSTransformHandle::CreateEngineTransform(std::int32_t depth)
{
    std::atomic<GSLcmsTransformHandle>* slot = nullptr;
    switch (depth) {
    case 0:
        slot = &m_lcms8;
        break;
    case kPicDepth16:
        slot = &m_lcms16;
        break;
    case kPicDepthFloat:
        slot = &m_lcmsFloat;
        break;
    default:
        return nullptr;
    }
    // One lock serves the three depths, so transforms of one built object are created one after
    // another.
    EngineLock guard(m_engineLock);
    // Another thread may have filled the slot while this one waited; creating a second transform
    // would lose the first.
    if (GSLcmsTransformHandle existing = slot->load(std::memory_order_acquire))
        return existing;
    if (!m_source)
        return nullptr;
    auto source = static_cast<cmsHPROFILE>(m_source->GetLcmsProfile());
    if (!source)
        return nullptr;
    cmsHPROFILE destination = nullptr;
    if (m_destination) {
        destination = static_cast<cmsHPROFILE>(m_destination->GetLcmsProfile());
        // A destination that cannot be opened must fail here, because a null handle further down
        // stands for a device link.
        if (!destination)
            return nullptr;
    }
    // A proof that cannot be opened is treated as no proof, and the plain transform is made.
    cmsHPROFILE proof = m_proof ? static_cast<cmsHPROFILE>(m_proof->GetLcmsProfile()) : nullptr;

    std::uint32_t inputFormat = LcmsPixelFormat(m_source, depth);
    // A device link names its output space in the connection-space field.
    std::uint32_t outputFormat = m_destination ? LcmsPixelFormat(m_destination, depth)
                                               : LcmsFormatOfSpace(m_source->GetConnectionSpace(), depth);
    auto intent = static_cast<cmsUInt32Number>(m_source->GetRenderingIntent());

    cmsUInt32Number flags = 0;
    // Extra precision flags for 16-bit transforms from an XYZ-connected source. They are left out
    // when the profile has no A2B0 table and its gamma is at least 1.1: a gamma of 2.2 keeps flags
    // at 0, while 1.0 or an A2B0 table sets the three flags.
    if (depth == kPicDepth16 && m_source->GetConnectionSpace() == kICCColorSpaceXYZ) {
        float gamma = 0.0f;
        bool plainGamma = false;
        if (!m_source->HasA2B0()) {
            m_source->GetGamma(true, gamma, nullptr);
            plainGamma = gamma >= 1.1f;
        }
        if (!plainGamma)
            flags =
                cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_CLUT_PRE_LINEARIZATION | cmsFLAGS_CLUT_POST_LINEARIZATION;
    }
    if (m_blackPoint)
        flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;

    auto context = static_cast<cmsContext>(GetLcmsContext());
    // Absolute colorimetric transforms do not adapt the white point.
    cmsSetAdaptationStateTHR(context, 0);
    cmsHTRANSFORM transform = nullptr;
    // Also the path for device links, for which Little CMS accepts a null destination; a proof is
    // not used without a destination.
    if (!proof || !destination) {
        transform =
            cmsCreateTransformTHR(context, source, inputFormat, destination, outputFormat, intent, flags);
    } else if (m_proof->GetDeviceClass() == kICCClassAbstract) {
        // The abstract profile becomes a middle step whose result reaches the output, with the
        // source's intent used throughout.
        cmsHPROFILE profiles[3] = {source, proof, destination};
        transform =
            cmsCreateMultiprofileTransformTHR(context, profiles, 3, inputFormat, outputFormat, intent, flags);
    } else {
        // The proof profile's own intent governs the simulation, while the source's intent governs
        // the main conversion.
        auto proofIntent = static_cast<cmsUInt32Number>(m_proof->GetRenderingIntent());
        transform = cmsCreateProofingTransformTHR(context, source, inputFormat, destination, outputFormat,
                                                  proof, intent, proofIntent, flags | cmsFLAGS_SOFTPROOFING);
    }
    // Written once, from null to the transform, under the lock; read without it.
    slot->store(transform, std::memory_order_release);
    // After a failed creation the slot is still null, so the next request tries again.
    return transform;
}
