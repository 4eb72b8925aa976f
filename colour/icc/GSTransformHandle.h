#pragma once
// GSTransformHandle: the description of a colour transform from a source ICC profile to a
// destination profile, optionally through a proof profile (soft proofing) or an abstract profile,
// with a black-point-compensation switch. A cheap value: copies share the profiles (retained).
//
// The expensive part, the colour engine's transforms, lives in a reference-counted built object
// (_GSTransformHandle) that handles share through a process-wide cache of 64 entries ordered from
// least to most recently used. Since the live-profile list keeps one object per profile and
// intent, two handles describe the same transform exactly when their profile pointers are equal.
// Little CMS does every transform, in the program's own context (GetLcmsContext); a built object
// makes one engine transform per sample depth (8-bit, 16-bit, float) on first use.
//
// Threads: a handle is changed by one thread at a time (owners copy handles for worker threads),
// but a handle that is only read may be prepared and applied from several threads at once: the
// built object is published into the handle atomically, and the engine transforms are created
// once under the built object's spin lock and read without it afterwards.
//
// Pixel rows follow the picture types: 8-bit, 16-bit and float samples, CMYK 0 = no ink, Lab a and
// b offset to the middle of the range (128; 0x8000 for 16-bit samples, where one unit of a or b is
// 256; (a + 128) / 255 for floats). Rows that the engine cannot take as they are (16-bit or float
// Lab, float CMYK, the BGR screen order, rows of different depths, conversions in place into
// another type) are staged through a small buffer in the engine's own encodings.

#include "foundation/object/GSObject.h"
#include "pixel/types/GSPictureTypes.h"
#include "pixel/types/GSPixelGeometry.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class GSColor;
class GSCurve;
class GSICCProfile;
class _GSTransformHandle;

// The Little CMS transform handle (cmsHTRANSFORM).
using GSLcmsTransformHandle = void*;

class GSTransformHandle
{
public:
    // Option bits of SetForModes.
    enum : std::int32_t {
        kEmptyWithoutProfiles = 1, // empty the handle when neither profile is given
        kEmptyForSameModel = 2,    // empty it when both picture types have the same colour model
        kEmptyForSameProfile = 4,  // empty it when source and destination end up the same profile
    };
    // Option bits of ConvertColor.
    enum : std::int32_t {
        kConvertExtendedData = 1,   // also convert the colour's extended colour data
        kKeepNamedColor = 2,        // keep a named colour's own data instead of resolving it first
        kBlackInkOnly = 4,          // put grey on the black ink alone (CMYK destinations)
        kExtendedBlackCurve = 0x10, // with kBlackInkOnly: the extended rather than the stretched curve
    };

    // ==== description ================================================================================

    // Empty: no profiles, black point off.
    GSTransformHandle() = default;
    GSTransformHandle(const GSTransformHandle& other);
    // SetProfiles(source, destination, proof, 2).
    GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof);
    // Releases built, proof, destination and source.
    ~GSTransformHandle();
    GSTransformHandle& operator=(const GSTransformHandle& other);
    // Same object, or the same profiles (pointer comparison) and black-point switch.
    bool operator==(const GSTransformHandle& other) const;

    // Sets the description. blackPoint 0 off, 1 on, 2 the setting "UseBlackPoint" (never stored).
    // A source that cannot be a source, a destination that cannot be a destination, and any
    // profile whose colour space has no colour model are dropped. Unchanged arguments keep the
    // built object; any change drops it.
    void SetProfiles(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                     std::uint16_t blackPoint);
    // Empties the handle: no profiles, no built object, the black point of the setting.
    void Clear();
    // A transform between two picture types (HIS and HSV count as RGB) from the given profiles or
    // the standard profiles of the models; profiles that do not fit their type are dropped.
    // Options above. Returns IsValid afterwards.
    bool SetForModes(std::int32_t sourceType, GSICCProfile* sourceProfile, std::int32_t destinationType,
                     GSICCProfile* destinationProfile, std::int32_t options);
    // A transform between two picture types: a copy of the given handle when it is valid, has a
    // destination and its colour spaces are those of the types; otherwise between the standard
    // profiles. Empty when a type has no colour space or both have the same; with labAndXYZOnly
    // only when one side is Lab or XYZ and neither is grey. Returns IsValid afterwards.
    bool PrepareForPixelTypes(const GSTransformHandle* given, std::int32_t sourceType,
                              std::int32_t destinationType, std::int16_t includeHISAndHSV,
                              std::int16_t labAndXYZOnly);
    // Source to the second profile, or source back to itself through the second profile when that
    // is an abstract profile. 1 when the result is valid and not a no-op; 0 when nothing was set.
    [[nodiscard]] std::int16_t SetWithAbstract(GSICCProfile* source, GSICCProfile* second,
                                               std::uint16_t blackPoint);

    // A source is set and a destination, or the source is a device link.
    bool IsValid() const;
    // A destination is set and source and destination share one profile byte buffer.
    bool IsIdentity() const;
    // The transform leaves colour values unchanged: no proof, and the same source and destination
    // profile, or valid and IsIdentity.
    bool IsNoOp() const;
    // The colour model of the destination's colour space; for a device link the model of its
    // output space; -1 otherwise.
    std::int32_t GetDestinationColorMode() const;

    GSICCProfile* GetSourceProfile() const { return m_source; }
    GSICCProfile* GetDestinationProfile() const { return m_destination; }
    GSICCProfile* GetProofProfile() const { return m_proof; }
    std::uint16_t GetBlackPoint() const { return m_blackPoint; }

    // ==== building ===================================================================================

    // A valid handle without built object fetches it (Build).
    void Prepare() const;
    // Prepares, and makes the engine transform that rows of the two picture types run through, so
    // that threads sharing the handle afterwards only read the built object.
    void PrepareForRows(std::int32_t sourceType, std::int32_t destinationType) const;
    // Fetches the built object from the cache, or makes and caches it, and keeps it.
    void Build() const;
    // The built object (null before Prepare or for an invalid handle).
    _GSTransformHandle* GetBuilt() const { return m_built.load(std::memory_order_acquire); }
    // Prepares; the Little CMS transform for the type's depth (8-bit, 16-bit, float), made on first
    // use; null without built object, for 64-bit types or when the engine cannot make it.
    GSLcmsTransformHandle GetEngineTransform(std::int32_t type) const;
    // Prepares; the Windows colour system's transform, which never exists here: null.
    void* GetWindowsTransform() const;

    // ==== applying (pixels and colours) ==============================================================

    // Converts a block of rows (width, height) between two picture types; strides in bytes (may be
    // negative); source and destination may be the same memory. 0 on success, 1 when the
    // transform could not be applied (rows already converted stay converted).
    [[nodiscard]] GSStatus TransformRows(const GSPixelPoint& size, std::int32_t sourceType,
                                         const void* source, std::int64_t sourceStride,
                                         std::int32_t destinationType, void* destination,
                                         std::int64_t destinationStride) const;
    // One run of count pixels; with alpha each pixel carries an alpha sample after its colour
    // samples, which is copied. 0 or 1.
    [[nodiscard]] GSStatus TransformPixels(std::int32_t count, std::int32_t sourceType, const void* source,
                                           std::int32_t destinationType, void* destination,
                                           std::int16_t alpha) const;
    // Pictures are converted through these rows by the picture area (TransformPICRect,
    // picture/conversion/PICColorTransforms.h).
    // Converts the colour in place to the colour model of the target picture type (options above).
    void ConvertColor(std::int32_t targetType, std::int32_t options, GSColor& colour) const;
    // A converted copy.
    GSColor ConvertedColor(const GSColor& colour, std::int32_t targetType, std::int32_t options) const;

    // ==== black ink ==================================================================================

    // Prepares; the black-ink curve in the stretched form, or the extended one with option 0x10.
    // 0, or 1 without built object or curve.
    [[nodiscard]] GSStatus GetBlackCurve(std::int32_t options, GSCurve& out) const;

private:
    // Drops the built object (released).
    void DropBuilt();

    GSICCProfile* m_source = nullptr;
    GSICCProfile* m_destination = nullptr;
    GSICCProfile* m_proof = nullptr;
    // Published atomically so that a shared, unchanged handle may be prepared by several threads.
    mutable std::atomic<_GSTransformHandle*> m_built{nullptr};
    std::uint16_t m_blackPoint = 0;
};

// True for a null pointer or an invalid handle; false when a proof is set; true when source and
// destination are the same profile; false for a device link; else IsIdentity.
bool IsNoOpTransform(const GSTransformHandle* transform);

// The Little CMS pixel format word of pixels in the profile's colour space at the depth (0 8-bit,
// 0x2000 16-bit, 0x1000 float, anything else double); no alpha, interleaved.
std::uint32_t LcmsPixelFormat(const GSICCProfile* profile, std::int32_t depth);

// The Windows colour system's colour type and bitmap format of a picture type (-1 for none).
std::int32_t WindowsColorType(std::int32_t type);
std::int32_t WindowsBitmapFormat(std::int32_t type);

// ==== the built transform and its cache ==================================================================

// A black-ink lookup table: owned flag, entry count and data.
struct GSBlackInkTable
{
    std::int16_t owned = 0;
    std::int64_t count = 0;
    std::atomic<void*> data{nullptr};
};

// The built transform shared by every handle with the same description: the profiles, the engine
// transforms (made per depth on first use), and the black-ink curve and tables.
class _GSTransformHandle : public GSObject
{
public:
    // Table slots.
    enum : std::int32_t {
        kExtended8 = 0,
        kExtended16 = 1,
        kStretched8 = 2,
        kStretched16 = 3,
    };

    _GSTransformHandle(GSICCProfile* source, GSICCProfile* destination, GSICCProfile* proof,
                       std::uint16_t blackPoint);
    ~_GSTransformHandle() override;
    _GSTransformHandle(const _GSTransformHandle&) = delete;
    _GSTransformHandle& operator=(const _GSTransformHandle&) = delete;

    GSICCProfile* GetSourceProfile() const { return m_source; }
    GSICCProfile* GetDestinationProfile() const { return m_destination; }
    GSICCProfile* GetProofProfile() const { return m_proof; }
    std::uint16_t GetBlackPoint() const { return m_blackPoint; }

    // The engine transform of a depth (0, 0x2000, 0x1000) when it is made, without locking.
    GSLcmsTransformHandle GetEngineSlot(std::int32_t depth) const;
    // Creates the Little CMS transform of the depth under the engine lock unless it exists; the
    // transform or null (a failure is not remembered).
    GSLcmsTransformHandle CreateEngineTransform(std::int32_t depth);
    // Number of engine transforms made so far (tests).
    std::int32_t CountEngineTransforms() const;

    // ---- black ink ----------------------------------------------------------------------------------

    // A source is set, the destination's colour space is CMYK and the source's model grey or RGB.
    bool CanConvertToBlack() const;
    // Measures the grey the destination makes from black ink alone through the reverse handle
    // (destination to source) and appends the 32 points to the curve. 0, or 1.
    [[nodiscard]] GSStatus BuildBlackCurve(const GSTransformHandle& reverse);
    // The curve in the stretched or extended form; 0, or 1 when there is no curve.
    [[nodiscard]] GSStatus GetBlackCurve(bool stretch, GSCurve& out);
    // The lookup table of a slot (256 bytes or 65536 16-bit entries), building curve and table on
    // first use; null when no curve can be built.
    const void* GetBlackTable(bool stretch, bool sixteen);
    // The table of a slot when it is built (no locking).
    const void* GetBlackTableSlot(bool stretch, bool sixteen) const;
    // Copies the curve into out in the stretched or the extended form.
    void NormalizeBlackCurve(bool stretch, GSCurve& out) const;

private:
    // The reverse handle (destination to source), prepared, before any lock is taken.
    void MakeReverseHandle(GSTransformHandle& reverse) const;
    // Builds the curve under the cache lock when it is still empty.
    void EnsureBlackCurveLocked(const GSTransformHandle& reverse);
    static std::int32_t SlotOf(bool stretch, bool sixteen);

    GSICCProfile* m_source = nullptr;
    GSICCProfile* m_destination = nullptr;
    GSICCProfile* m_proof = nullptr;
    std::uint16_t m_blackPoint = 0;
    GSBlackInkTable m_tables[4];
    GSCurve* m_blackCurve = nullptr;
    // Set once the curve has points (read without the cache lock).
    std::atomic<bool> m_hasBlackCurve{false};
    // Spin lock of the engine transforms: 0 free, 1 taken.
    std::atomic<std::int32_t> m_engineLock{0};
    void* m_windowsTransform = nullptr;
    std::atomic<GSLcmsTransformHandle> m_lcms8{nullptr};
    std::atomic<GSLcmsTransformHandle> m_lcms16{nullptr};
    std::atomic<GSLcmsTransformHandle> m_lcmsFloat{nullptr};
};

// The process-wide cache of built transforms (a retaining object array of at most 64 entries,
// least recently used first) and its lock, which also guards the building of black-ink curves.
class GSTransformHandleArray;
GSTransformHandleArray* GetTransformCache();
std::mutex& GetTransformCacheLock();
// Removes every cached entry under the cache lock (handles keep the objects they hold).
void ClearTransformCache();
// The number of cached entries (tests and diagnostics).
std::int64_t CountCachedTransforms();
