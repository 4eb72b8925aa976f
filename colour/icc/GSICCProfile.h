#pragma once
// GSICCProfile: the program's one representation of an ICC colour profile. A profile is known by
// its bytes (embedded in a document or picture, or built by the program) or by a name (a built-in
// name, a file name of the colour folders or a full path), and always carries a rendering intent
// (0 perceptual, 1 media-relative colorimetric, 2 saturation, 3 ICC-absolute colorimetric; -1 the
// intent in the profile header).
//
// Profiles are shared: every profile made from bytes or from a name is entered in the process-wide
// live-profile list, and every lookup goes through that list, so that one profile (same bytes or
// name, same intent) is one object and two profiles are equal exactly when they are the same
// pointer. The list keeps one reference to each entry: a lookup retains the profile it finds while
// it holds the list's lock, so that a profile another thread is releasing can never be handed out.
// Entries that nobody else holds any more are taken out of the list and released by the next
// lookup (or by PurgeUnusedProfiles).
//
// Lookups answer references the caller does not own: the profile was retained for the caller and
// handed to the current autorelease pool. A caller that keeps a profile retains it.
//
// The header is parsed lazily (GSICCProfileReader) and cached; the Little CMS handle is opened on
// first request. Both are safe to request from several threads at once.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class GSCurve;
class GSFile;
class GSObjectDictionary;

// Colour-space signatures.
constexpr std::uint32_t kICCColorSpaceRGB = 0x52474220;  // 'RGB '
constexpr std::uint32_t kICCColorSpaceCMYK = 0x434D594B; // 'CMYK'
constexpr std::uint32_t kICCColorSpaceGrey = 0x47524159; // 'GRAY'
constexpr std::uint32_t kICCColorSpaceLab = 0x4C616220;  // 'Lab '
constexpr std::uint32_t kICCColorSpaceXYZ = 0x58595A20;  // 'XYZ '

// Profile classes.
constexpr std::uint32_t kICCClassInput = 0x73636E72;      // 'scnr'
constexpr std::uint32_t kICCClassDisplay = 0x6D6E7472;    // 'mntr'
constexpr std::uint32_t kICCClassOutput = 0x70727472;     // 'prtr'
constexpr std::uint32_t kICCClassLink = 0x6C696E6B;       // 'link'
constexpr std::uint32_t kICCClassAbstract = 0x61627374;   // 'abst'
constexpr std::uint32_t kICCClassColorSpace = 0x73706163; // 'spac'

// The Little CMS profile handle (cmsHPROFILE).
using GSLcmsProfileHandle = void*;
// The Little CMS context (cmsContext) in which the program opens its profiles and transforms.
using GSLcmsContextHandle = void*;
// The Windows colour system's profile handle (never opened here).
using GSWindowsProfileHandle = void*;

class GSICCProfile : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSICCProfile)

public:
    // Numbers of the predefined colour spaces (stored in settings).
    enum PredefinedProfile : std::int32_t {
        PredefinedNone = -1,
        PredefinedSRGB = 0,
        PredefinedAdobeRGB = 1,
        PredefinedAppleRGB = 2,
        PredefinedColorMatchRGB = 3,
        PredefinedProPhotoRGB = 4,
        PredefinedACES = 5,
        PredefinedGray18 = 6,
        PredefinedGray22 = 7,
    };

    // One row of the predefined colour spaces: number, name (null in the end and fallback rows),
    // gamma, colour model, white point, red, green and blue colorants and black point (XYZ).
    struct PredefinedInfo
    {
        std::int32_t number;
        const char* name;
        float gamma;
        std::int32_t model;
        float white[3];
        float red[3];
        float green[3];
        float blue[3];
        float black[3];
    };

    // ---- construction ---------------------------------------------------------------------------

    // An empty profile that is not registered (the archive reader's factory).
    GSICCProfile();
    // A profile that only knows its colour space: not registered, no bytes, no name; for callers
    // that need a profile of a colour model without any colour data.
    explicit GSICCProfile(std::uint32_t colorSpace);
    ~GSICCProfile() override;

    static GSICCProfile* Create();

    // ---- sharing (see the class comment for the ownership of results) --------------------------

    // The shared profile of the bytes at the intent (-1 allowed: the header's intent); null for
    // empty bytes.
    static GSICCProfile* GetShared(const GSDynaArray<unsigned char>& bytes, std::int32_t intent);
    // The same; the caller holds the global ICC lock.
    static GSICCProfile* FindOrCreate(const GSDynaArray<unsigned char>& bytes, std::int32_t intent);
    // The shared profile of a name, or null (empty name; a name that is neither built in, nor known
    // already, nor resolvable to a file). The caller holds the global ICC lock.
    static GSICCProfile* FindOrCreateNamed(const GSString& name, std::int32_t intent);
    // FindOrCreateNamed under the global ICC lock.
    static GSICCProfile* GetNamed(const GSString& name, std::int32_t intent);
    static GSICCProfile* GetSRGBLocal(std::int32_t intent);
    static GSICCProfile* GetGrey22Local(std::int32_t intent);
    // "StandardRGB" at intent -1.
    static GSICCProfile* GetStandardRGBNamed();
    // The same profile when its intent fits, else the shared profile with the same bytes or name at
    // that intent; null for a null or empty profile.
    static GSICCProfile* WithIntent(GSICCProfile* profile, std::int32_t intent);
    // The profile an options dictionary describes ("RenderingIntent", "Name", "Path", "Data"), or
    // null.
    static GSICCProfile* FromDictionary(const GSObjectDictionary& dictionary);
    // The global ICC lock (guards the live-profile list; not recursive).
    static std::mutex& GlobalLock();
    // Takes the profiles that nobody but the live list holds out of the list and releases them.
    // Must not be called with the global ICC lock held.
    static void PurgeUnusedProfiles();
    // The number of profiles in the live list (diagnostics and tests).
    static std::int64_t CountLiveProfiles();

    // ---- header cache -----------------------------------------------------------------------------

    std::uint32_t GetColorSpace() const;
    std::uint32_t GetDeviceClass() const;
    std::uint32_t GetConnectionSpace() const;
    std::uint32_t GetVersion() const;
    // The intent; when it is -1 the header's intent.
    std::int32_t GetRenderingIntent() const;
    // The intent field itself (-1 possible).
    std::int32_t GetIntent() const { return m_intent; }
    // The description ("Unnamed" when the profile has none; empty when the header is unreadable).
    GSString GetDescription() const;
    bool CanBeSource() const;
    bool CanBeDestination() const;
    bool HasA2B0() const;
    bool HasToneCurve() const;
    // The gamma of the tone curve (see the Part of the header cache); with fit a sampled or
    // parametric curve is fitted by an exponent (stored for later calls). outCurve, when given,
    // receives a copy of the stored tone curve, or the default curve without one.
    void GetGamma(bool fit, float& gamma, GSCurve* outCurve) const;
    bool IsLinear() const;

    // ---- bytes, files and engine handles --------------------------------------------------------

    const GSString& GetName() const { return m_name; }
    // The bytes, loaded from the profile's file on first use (empty when that fails).
    GSDynaArray<unsigned char> GetBytes() const;
    // A copy of the bytes whose header intent carries the profile's intent.
    GSDynaArray<unsigned char> GetBytesForIntent() const;
    // Equal bytes apart from the header intent (bytes 64..67) when both hold at least 128 bytes.
    bool HasSameBytes(const GSDynaArray<unsigned char>& bytes) const;
    // A name or bytes.
    bool HasContent() const;
    // The file of the name (empty for a profile without name or whose file is not found).
    GSFileSpec GetFileSpec() const;
    // Writes the bytes to the file ("wb"): 0, 1 without bytes, else the file error.
    [[nodiscard]] GSStatus SaveToFile(const GSFileSpec& spec) const;
    // Null: the Windows colour system is not available here.
    GSWindowsProfileHandle GetWindowsProfile() const { return nullptr; }
    // The cached Little CMS handle, opened on first use (from the bytes field, else the file of
    // the name); null on failure (tried again on the next call).
    GSLcmsProfileHandle GetLcmsProfile() const;

    // ---- archive ----------------------------------------------------------------------------------

    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;
    // The shared profile of the bytes or name just read (this object is deleted then), else this.
    GSObject* ReplacementAfterRead() override;
    GSObject* AfterRead() { return ReplacementAfterRead(); }

    // ---- standard and predefined profiles --------------------------------------------------------

    // Builds the bytes of a built-in profile (model 0 grey, 1 sRGB, 12 Lab, 14 XYZ) into the
    // profile and sets its header cache; 0 on success.
    [[nodiscard]] static GSStatus BuildStandard(GSICCProfile* profile, std::int32_t model);
    // The predefined profile number at the intent, also stored (retained) into out; null for a
    // number outside the table or a failed build (out unchanged then).
    static GSICCProfile* GetPredefined(std::int32_t number, GSICCProfile*& out, std::int32_t intent);
    static const PredefinedInfo& GetPredefinedInfo(std::int32_t number);
    // A matrix/TRC profile (model 0 grey, 1 RGB) shared at intent -1, also stored into out (the
    // previous one released); null when the build fails. white, black (may be null), colorants
    // (nine values: red, green, blue XYZ; may be null), curve (may be null).
    static GSICCProfile* CreateMatrixProfile(std::int32_t model, const GSString& description,
                                             const float* white, const float* black, float gamma,
                                             const GSCurve* curve, const float* colorants,
                                             GSICCProfile*& out);
    // The working colour space profile of a colour model or picture type at the intent (-1: as
    // chosen), also stored into out; null for a model without standard profile.
    static GSICCProfile* GetStandardProfile(std::int32_t typeOrModel, GSICCProfile*& out,
                                            std::int32_t intent);
    static GSICCProfile* GetStandardRGB(GSICCProfile*& out, std::int32_t intent);
    static GSICCProfile* GetStandardGrey(GSICCProfile*& out, std::int32_t intent);
    static GSICCProfile* GetStandardCMYK(GSICCProfile*& out, std::int32_t intent);
    static GSICCProfile* GetStandardLab(GSICCProfile*& out, std::int32_t intent);
    // "sRGBLocal" for RGB types, "Grey22Local" for grey types, the standard profile otherwise.
    static GSICCProfile* GetDefaultForPictureType(std::int32_t type, GSICCProfile*& out, std::int32_t intent);
    // The profile (stored into out) when it can serve as a destination, else the working profile
    // of its colour space (null for other spaces).
    static GSICCProfile* DestinationOrStandard(GSICCProfile* profile, GSICCProfile*& out);
    // The profile of the display: "sRGBLocal" at intent -1 (the user's display profile is a device
    // profile setting).
    static GSICCProfile* GetMonitorProfile(std::int32_t intent);
    // True when colorants and tone curves (and with compareWhite the white point) equal those of
    // "sRGBLocal".
    static bool IsSRGB(GSICCProfile* profile, bool compareWhite);

private:
    friend class GSICCProfileReader;
    friend struct GSICCProfileListAccess;

    // A registered profile from bytes (shared, not copied) or from a name; only the lookups make
    // them, under the global ICC lock.
    GSICCProfile(const GSDynaArray<unsigned char>& bytes, std::int32_t intent);
    GSICCProfile(const GSString& name, std::int32_t intent);

    // Enters the profile in the live list (with the list's reference); the caller holds the lock.
    void Register();
    // Fills the header cache when it is not filled.
    void EnsureHeader() const;
    // Fills the header cache from the bytes or the file; the caller holds m_cacheLock.
    void ParseHeader() const;
    // The bytes field as it is (nothing loaded).
    GSDynaArray<unsigned char> BytesField() const;
    void LoadBytesFromFile() const;
    // The built-in cache values of BuildStandard.
    void SetBuiltHeader(const char* description, std::uint32_t colorSpace, std::uint32_t deviceClass,
                        std::int16_t flags);

    GSString m_name;
    mutable GSDynaArray<unsigned char> m_bytes{0, -100};
    std::int32_t m_intent = 3;

    // Header cache: filled (under m_cacheLock) while m_cacheFilled is false.
    mutable std::int32_t m_headerIntent = 0;
    mutable std::uint32_t m_version = 0;
    mutable GSString m_description;
    mutable std::uint32_t m_colorSpace = 0;
    mutable std::uint32_t m_connectionSpace = 0;
    mutable std::uint32_t m_deviceClass = 0;
    mutable std::int16_t m_canBeSource = 0;
    mutable std::int16_t m_canBeDestination = 0;
    mutable std::int16_t m_hasA2B0 = 0;
    mutable std::atomic<float> m_gamma{-1.0f};
    mutable GSCurve* m_toneCurve = nullptr;
    mutable std::atomic<bool> m_cacheFilled{false};

    mutable std::atomic<bool> m_bytesLoaded{false};
    // Guards the first load of the bytes and the bytes field.
    mutable std::mutex m_lock;
    // Guards the filling of the header cache, the fitted gamma and the engine handle.
    mutable std::mutex m_cacheLock;
    mutable std::atomic<GSLcmsProfileHandle> m_lcmsProfile{nullptr};
    // Set while the profile is in the live list (changed under the global ICC lock).
    bool m_registered = false;
};

// The colour model of a colour-space signature: 'CMYK' 2, 'GRAY' 0, 'Lab ' 12, 'RGB ' 1, 'XYZ ' 14,
// else -1.
std::int32_t ColorModeFromICCColorSpace(std::uint32_t signature);
// The colour-space signature of a picture type's colour model (0 for none); HIS and HSV count as
// RGB when hisAsRGB is set.
std::uint32_t ICCColorSpaceForPictureType(std::int32_t type, bool hisAsRGB);

// The program's own Little CMS context, made on first use and kept for the whole run: profiles and
// transforms live in it, so that its adaptation state and plug-ins are not shared with other users
// of the library in the process.
GSLcmsContextHandle GetLcmsContext();

// ---- dictionary values ------------------------------------------------------------------------------

// ICC profiles stored in object dictionaries, the profile object itself being the stored value.
// GetICCProfileExact answers a stored GSICCProfile, else the default. GetICCProfile also takes a
// nested dictionary ("Name", "Path", "Data", "RenderingIntent") or a text (a profile name, and a
// path when such a file exists) and answers the shared profile it describes, else the default.
GSObject* GetICCProfileExact(const GSObjectDictionary& dictionary, const GSString& key,
                             GSObject* defaultValue);
GSObject* GetICCProfile(const GSObjectDictionary& dictionary, const GSString& key, GSObject* defaultValue);

// ---- global switches --------------------------------------------------------------------------------

// Little CMS does every transform here: always 1.
std::int16_t ICCUseLCMS();
// The setting "UseBlackPoint" (default 1), read once and cached.
std::int16_t ICCUseBlackPoint();
// The stored "UseLCMS" choice: always 1 here.
std::int16_t ReadICCUseLCMS();
// Stores "UseLCMS" (takes effect at the next start).
void WriteICCUseLCMS(std::int16_t value);
// When the value differs from the cached one: stores "UseBlackPoint", updates the cache and
// empties the colour transform cache.
void SetICCUseBlackPoint(std::int16_t value);
