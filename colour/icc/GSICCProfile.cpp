// GSICCProfile: construction, the live-profile list and the lookups through it, the header cache,
// the bytes and the Little CMS handle.

#include "colour/icc/GSICCProfile.h"

#include "colour/icc/GSICCProfileFiles.h"
#include "colour/icc/GSICCProfileReader.h"
#include "colour/icc/GSICCProfile_p.h"
#include "colour/icc/GSICCSignatures_p.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/file/GSFile.h"
#include "geometry/curves/GSCurve.h"
#include "pixel/types/GSPictureTypes.h"

#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

GS_IMPLEMENT_RUNTIME_CLASS(GSICCProfile, GSObject)

namespace gs::icc {

// These names are reserved: IsBuiltInName accepts the standard and local ones without looking for
// a file.
const char* const kStandardRGBName = "StandardRGB";
const char* const kStandardGreyName = "StandardGrey";
const char* const kStandardCMYKName = "StandardCMYK";
const char* const kStandardLabName = "StandardLab";
const char* const kStandardXYZName = "StandardXYZ";
const char* const kSRGBLocalName = "sRGBLocal";
const char* const kGrey22LocalName = "Grey22Local";
const char* const kStandardCMYKFile = "ISOcoated_v2_300_eci.icc";
const char* const kProfileNotice = "Osterwaldwerk GmbH";

namespace {

bool SameName(const char* name, std::int64_t length, const char* builtIn)
{
    std::size_t n = std::strlen(builtIn);
    // Length is compared first, so a longer name that merely starts with a built-in one does not
    // match, and memcmp stays within both strings.
    return name && static_cast<std::size_t>(length) == n && std::memcmp(name, builtIn, n) == 0;
}

} // namespace

// The numbers are the colour modes of ColorModeFromICCColorSpace: 0 grey, 1 RGB, 12 Lab, 14 XYZ.
// StandardCMYK gives -1, so the constructor does not try to build it.
std::int32_t BuiltModelOfName(const char* name, std::int64_t length)
{
    if (SameName(name, length, kStandardLabName))
        return 12;
    if (SameName(name, length, kStandardRGBName) || SameName(name, length, kSRGBLocalName))
        return 1;
    if (SameName(name, length, kStandardGreyName) || SameName(name, length, kGrey22LocalName))
        return 0;
    if (SameName(name, length, kStandardXYZName))
        return 14;
    return -1;
}

// StandardCMYK has no built model but is a known name all the same, hence the separate test.
bool IsBuiltInName(const char* name, std::int64_t length)
{
    return BuiltModelOfName(name, length) >= 0 || SameName(name, length, kStandardCMYKName);
}

// Returns a file already open for binary reading, or null. Existence, kind and size are checked
// before opening, so a directory or an oversized file is turned away without being read; a size
// equal to the limit still passes.
std::unique_ptr<GSFile> OpenProfileFile(const GSFileSpec& spec)
{
    if (!spec.IsSet())
        return nullptr;
    std::error_code error;
    std::filesystem::path path(spec.Path().CString());
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<std::uintmax_t>(kMaxProfileFileSize))
        return nullptr;
    auto file = std::make_unique<GSFile>(spec, 0);
    file->SetOpenMode("rb");
    if (file->OpenWorker() != 0)
        return nullptr;
    return file;
}

} // namespace gs::icc

namespace {

using namespace gs::icc;

// The live-profile list: one reference per entry, searched from the newest entry to the oldest.
using LiveList = GSFixArray<GSICCProfile*, 64>;

LiveList& Live()
{
    // Allocated once and not deleted, so a profile destroyed while the program exits still finds
    // the list.
    static LiveList* list = new LiveList();
    return *list;
}

// Hands a found or new profile to the caller: retained for it and given to the autorelease pool.
// Runs under the global ICC lock, so the list's reference keeps the profile alive meanwhile.
GSICCProfile* HandOut(GSICCProfile* profile)
{
    if (profile) {
        profile->Retain();
        profile->Autorelease();
    }
    return profile;
}

// The exponent g for which the curve's points follow x^g best (the summed difference below 0.01,
// found by bisection); -1 for a curve without points.
float FitGamma(const GSCurve& curve)
{
    std::int32_t n = curve.CountPoints();
    if (n == 0)
        return -1.0f;
    auto difference = [&curve, n](double g) {
        double sum = 0.0;
        for (std::int32_t i = 0; i < n; ++i) {
            const GSCurve::Point& p = curve.PointAt(i);
            double x = p.x;
            // Points at or below x = 0 count as 0, which keeps pow away from a zero or negative
            // base.
            sum += (x > 0.0 ? std::pow(x, g) : 0.0) - p.y;
        }
        return sum;
    };
    // Bisection between 0.01 and 20. For the points (0, 0), (0.5, 0.25), (1, 1) the guesses run
    // 10.005, 5.0075, 2.509, 1.259, 1.884, 2.196 and 2.040; the last misses the sum by about
    // 0.007, so 2.04 is returned.
    double low = 0.01, high = 20.0, g = 1.0;
    for (int step = 0; step < 100; ++step) {
        g = 0.5 * (low + high);
        double d = difference(g);
        if (std::fabs(d) < 0.01)
            break;
        // x^g falls as g grows: a positive difference asks for a larger exponent.
        if (d > 0.0)
            low = g;
        else
            high = g;
    }
    return static_cast<float>(g);
}

} // namespace

// ---- construction and destruction ------------------------------------------------------------------

GSICCProfile::GSICCProfile() = default;

GSICCProfile::GSICCProfile(std::uint32_t colorSpace)
{
    m_colorSpace = colorSpace;
    m_description = GSString("Unnamed");
    // There are neither bytes nor a name to parse, so the cache is declared filled to keep
    // EnsureHeader from trying.
    m_cacheFilled.store(true, std::memory_order_release);
}

GSICCProfile::GSICCProfile(const GSDynaArray<unsigned char>& bytes, std::int32_t intent)
{
    m_bytes = bytes;
    m_intent = intent;
    // Marks the bytes as final: GetBytes then returns them without the lock and does not look for
    // a file.
    m_bytesLoaded.store(true, std::memory_order_release);
}

// For a name that is not built in, no file is touched here. The bytes come with the first GetBytes
// and the header fields with the first EnsureHeader.
GSICCProfile::GSICCProfile(const GSString& name, std::int32_t intent)
{
    m_name = name;
    m_intent = intent;
    std::int32_t model = gs::icc::BuiltModelOfName(name.CString(), name.Length());
    if (model >= 0)
        // A constructor cannot report: a standard profile that cannot be built stays without data,
        // which every user of the profile checks.
        (void)BuildStandard(this, model);
}

GSICCProfile::~GSICCProfile()
{
    // CollectUnused clears the flag when it takes a profile off the list, so releasing a purged
    // profile neither searches the list nor takes the global lock.
    if (m_registered) {
        std::lock_guard<std::mutex> guard(GlobalLock());
        LiveList& list = Live();
        for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
            if (list[i] == this) {
                list.RemoveAt(i);
                break;
            }
        }
        m_registered = false;
    }
    // The profile owns its Little CMS handle, so whoever got it from GetLcmsProfile must not close
    // it.
    if (GSLcmsProfileHandle handle = m_lcmsProfile.exchange(nullptr))
        cmsCloseProfile(handle);
    delete m_toneCurve;
    m_toneCurve = nullptr;
}

GSICCProfile* GSICCProfile::Create()
{
    return new GSICCProfile();
}

// Needs the global lock held. The list's reference is taken only after the append succeeded; if it
// fails the profile still works but later lookups cannot find it.
void GSICCProfile::Register()
{
    if (Live().Append(this) != 0)
        return;
    Retain();
    m_registered = true;
}

// ---- the live list ----------------------------------------------------------------------------------

std::mutex& GSICCProfile::GlobalLock()
{
    // Kept for the whole run like the list, because the destructor of a registered profile needs
    // both.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// The list's side of a profile: entering, leaving and purging.
struct GSICCProfileListAccess
{
    // Takes the entries that only the list holds out of the list; the caller holds the global lock
    // and releases them after giving it up.
    static void CollectUnused(std::vector<GSICCProfile*>& out)
    {
        LiveList& list = Live();
        // Going downwards keeps the remaining indices valid when RemoveAt closes a gap.
        for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
            GSICCProfile* profile = list[i];
            // Only the list's reference is left: nobody else can reach the profile, since every
            // other way to it goes through this list under the lock.
            if (profile->RetainCount() == 1) {
                // Makes what other threads wrote before dropping their references visible here,
                // before the profile is destroyed.
                std::atomic_thread_fence(std::memory_order_acquire);
                list.RemoveAt(i);
                // Without this the destructor would take the global lock and search for an entry
                // that is gone.
                profile->m_registered = false;
                out.push_back(profile);
            }
        }
    }
};

namespace {

// Runs a lookup under the global lock, purging unused entries on the way; the purged profiles are
// released after the lock is given up.
template <class Lookup> GSICCProfile* LockedLookup(Lookup lookup)
{
    std::vector<GSICCProfile*> unused;
    GSICCProfile* result = nullptr;
    {
        std::lock_guard<std::mutex> guard(GSICCProfile::GlobalLock());
        // The lookup must come before the purge: what it hands out carries a further reference and
        // so is not collected. It must not call a public lookup such as GetNamed, which would lock
        // the same mutex twice.
        result = lookup();
        GSICCProfileListAccess::CollectUnused(unused);
    }
    for (GSICCProfile* profile : unused)
        profile->Release();
    return result;
}

} // namespace

void GSICCProfile::PurgeUnusedProfiles()
{
    // The lookup itself finds nothing; the call is made for the purge that follows it.
    LockedLookup([] { return static_cast<GSICCProfile*>(nullptr); });
}

// Counts the entries held by the list alone as well, until the next lookup or purge removes them.
std::int64_t GSICCProfile::CountLiveProfiles()
{
    std::lock_guard<std::mutex> guard(GlobalLock());
    return Live().Count();
}

// ---- lookups ------------------------------------------------------------------------------------------

GSICCProfile* GSICCProfile::GetShared(const GSDynaArray<unsigned char>& bytes, std::int32_t intent)
{
    return LockedLookup([&] { return FindOrCreate(bytes, intent); });
}

// The caller holds the global lock. Matches by description, content and intent, and makes a new
// profile if the list has none that fits.
GSICCProfile* GSICCProfile::FindOrCreate(const GSDynaArray<unsigned char>& givenBytes, std::int32_t intent)
{
    GSDynaArray<unsigned char> bytes = givenBytes;
    if (bytes.Count() == 0)
        return nullptr;
    GSString description;
    {
        GSICCProfileReader reader(bytes);
        const GSICCHeader& header = reader.ReadHeader();
        if (header.size != 0) {
            // A request for -1 becomes the intent in the header. If that is 1, requests for -1 and
            // for 1 end up with the same profile.
            if (intent == -1)
                intent = static_cast<std::int32_t>(header.renderingIntent);
            description = reader.ReadDescription();
        }
    }
    LiveList& list = Live();
    for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
        GSICCProfile* profile = list[i];
        // A profile whose header cannot be read never matches: such bytes always give a new object.
        profile->EnsureHeader();
        // The description is compared before the bytes because HasSameBytes may have to read a
        // whole file.
        if (!profile->m_cacheFilled.load(std::memory_order_acquire) ||
            profile->m_description.Compare(description) != 0 || !profile->HasSameBytes(bytes))
            continue;
        // A profile made from here on shares the matching profile's buffer.
        bytes = profile->GetBytes();
        if (profile->m_intent == intent)
            return HandOut(profile);
        // A profile without an intent of its own behaves as its header says, so it serves a
        // request for that intent too.
        if (profile->m_intent == -1 && profile->m_headerIntent == intent)
            return HandOut(profile);
    }
    auto* profile = new (std::nothrow) GSICCProfile(bytes, intent);
    if (!profile)
        return nullptr;
    profile->Register();
    return HandOut(profile);
}

// The caller holds the global lock. Unlike FindOrCreate, this does not replace an intent of -1 by
// the header's; -1 asks for the entry stored with -1.
GSICCProfile* GSICCProfile::FindOrCreateNamed(const GSString& name, std::int32_t intent)
{
    if (name.Length() == 0)
        return nullptr;
    bool known = false;
    LiveList& list = Live();
    for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
        GSICCProfile* profile = list[i];
        if (profile->m_name.Length() == 0 || profile->m_name.CompareBytes(name) != 0)
            continue;
        if (profile->m_intent == intent)
            return HandOut(profile);
        if (profile->m_intent == -1) {
            // The header is needed only for entries without an intent of their own. Testing that
            // first avoids opening files for the rest.
            profile->EnsureHeader();
            if (profile->m_headerIntent == intent)
                return HandOut(profile);
        }
        // The name is listed, though with another intent, so the file check below can be skipped.
        known = true;
    }
    // A new name must be built in or lead to a file. Otherwise the answer is null and not a
    // profile without data.
    if (!known && !IsBuiltInName(name.CString(), name.Length()) && !ResolveProfileFile(name).IsSet())
        return nullptr;
    auto* profile = new (std::nothrow) GSICCProfile(name, intent);
    if (!profile)
        return nullptr;
    profile->Register();
    return HandOut(profile);
}

GSICCProfile* GSICCProfile::GetNamed(const GSString& name, std::int32_t intent)
{
    return LockedLookup([&] { return FindOrCreateNamed(name, intent); });
}

GSICCProfile* GSICCProfile::GetSRGBLocal(std::int32_t intent)
{
    return GetNamed(GSString(gs::icc::kSRGBLocalName), intent);
}

GSICCProfile* GSICCProfile::GetGrey22Local(std::int32_t intent)
{
    return GetNamed(GSString(gs::icc::kGrey22LocalName), intent);
}

GSICCProfile* GSICCProfile::GetStandardRGBNamed()
{
    return GetNamed(GSString(gs::icc::kStandardRGBName), -1);
}

// Returns the profile itself when it already has the intent, else a listed or new one with the
// same content. Null comes back for a null profile or one with neither name nor bytes.
GSICCProfile* GSICCProfile::WithIntent(GSICCProfile* profile, std::int32_t intent)
{
    if (!profile)
        return nullptr;
    return LockedLookup([&]() -> GSICCProfile* {
        GSDynaArray<unsigned char> field = profile->BytesField();
        if (profile->m_name.Length() == 0 && field.Count() == 0)
            return nullptr;
        if (profile->m_intent == intent)
            return HandOut(profile);
        if (profile->m_intent == -1) {
            profile->EnsureHeader();
            if (profile->m_headerIntent == intent)
                return HandOut(profile);
        }
        // Bytes in memory win over the name, so a named profile whose file has already been read
        // is looked up by its content. The inner functions are used because the global lock is
        // already held.
        if (field.Count() > 0)
            return FindOrCreate(profile->GetBytes(), intent);
        return FindOrCreateNamed(profile->m_name, intent);
    });
}

GSICCProfile* GSICCProfile::FromDictionary(const GSObjectDictionary& dictionary)
{
    std::int32_t intent = dictionary.GetLong(GSString("RenderingIntent"), -1);
    GSString name = dictionary.GetString(GSString("Name"), GSString::EmptyString);
    GSFileSpec path = dictionary.GetFileSpec(GSString("Path"));
    GSDynaArray<unsigned char> data = dictionary.GetBuffer(GSString("Data"));
    // Tries the sources in order: name, then path, then embedded data. All three run under one
    // lock, after the dictionary has been read. A profile found by path gets the path as its name.
    return LockedLookup([&]() -> GSICCProfile* {
        GSICCProfile* profile = FindOrCreateNamed(name, intent);
        if (!profile && path.IsSet() && FindWithICCExtension(path))
            profile = FindOrCreateNamed(path.Path(), intent);
        if (!profile && data.Count() > 0)
            profile = FindOrCreate(data, intent);
        return profile;
    });
}

// ---- header cache -----------------------------------------------------------------------------------

void GSICCProfile::EnsureHeader() const
{
    // The flag is tested again under the lock because another thread may have parsed meanwhile. A
    // failed parse leaves it false, so the next call tries again.
    if (m_cacheFilled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(m_cacheLock);
    if (!m_cacheFilled.load(std::memory_order_relaxed))
        ParseHeader();
}

void GSICCProfile::ParseHeader() const
{
    // The reader works on the bytes or the file directly: it must not hold a reference to this
    // profile, which may be under construction or not yet retained by anyone.
    GSICCProfileReader reader;
    // BytesField gives what is in memory without loading anything; a named profile not read yet is
    // parsed straight from its file.
    GSDynaArray<unsigned char> bytes = BytesField();
    if (bytes.Count() > 0)
        reader.SetBytes(bytes);
    else
        reader.SetFile(GetFileSpec());
    const GSICCHeader& header = reader.ReadHeader();
    // An unreadable header zeroes the fields and returns with m_cacheFilled still false, which is
    // how FindOrCreate and GetDescription recognise the failure.
    if (header.size == 0) {
        m_headerIntent = 0;
        m_version = m_colorSpace = m_connectionSpace = m_deviceClass = 0;
        m_canBeSource = m_canBeDestination = m_hasA2B0 = 0;
        return;
    }
    GSString description = reader.ReadDescription();
    if (description.Length() == 0)
        description = GSString("Unnamed");
    m_headerIntent = static_cast<std::int32_t>(header.renderingIntent);
    m_version = header.version;
    m_colorSpace = header.colorSpace;
    m_connectionSpace = header.connectionSpace;
    m_deviceClass = header.deviceClass;
    auto has = [&reader](std::uint32_t signature) { return reader.FindTag(signature) >= 0; };
    // A tone curve is looked for only in RGB and grey profiles without any of these four lookup
    // tables.
    if ((m_colorSpace == kICCColorSpaceRGB || m_colorSpace == kICCColorSpaceGrey) && !has(kSigA2B0) &&
        !has(kSigA2B1) && !has(kSigB2A0) && !has(kSigB2A1)) {
        GSCurve curve(false);
        float gamma = -1.0f;
        GSStatus status = reader.ReadCurve(kSigKTRC, gamma, &curve);
        // Grey profiles carry a single curve. For RGB the green curve stands for all three
        // channels.
        if (status != 0)
            status = reader.ReadCurve(kSigGTRC, gamma, &curve);
        if (status == 0) {
            m_gamma.store(gamma, std::memory_order_relaxed);
            // A positive gamma says everything; the curve is kept when there is none and it
            // differs from the default curve.
            if (!(gamma > 0.0f) && !curve.IsEqual(GSCurve(false))) {
                delete m_toneCurve;
                m_toneCurve = new (std::nothrow) GSCurve(curve);
            }
        }
    }
    m_hasA2B0 = has(kSigA2B0) ? 1 : 0;
    std::uint32_t deviceClass = m_deviceClass;
    bool allRGB = has(kSigRTRC) && has(kSigGTRC) && has(kSigBTRC);
    bool kTRC = has(kSigKTRC);
    m_canBeSource =
        (deviceClass == kICCClassColorSpace || deviceClass == kICCClassInput ||
         deviceClass == kICCClassDisplay || kTRC || allRGB || has(kSigA2B0) || has(kSigA2B1) || has(kSigA2B2))
            ? 1
            : 0;
    // An input profile with all three RGB curves can be a destination only if it lacks A2B0.
    // Without the full set of curves, a B2A table makes any class but input a destination.
    m_canBeDestination =
        (deviceClass == kICCClassColorSpace || deviceClass == kICCClassDisplay || kTRC ||
         (allRGB && (deviceClass != kICCClassInput || !has(kSigA2B0))) ||
         (!allRGB && deviceClass != kICCClassInput && (has(kSigB2A0) || has(kSigB2A1) || has(kSigB2A2))))
            ? 1
            : 0;
    m_description = description;
    // Must stay the last write: a reader that sees the flag set reads the fields without taking
    // the lock.
    m_cacheFilled.store(true, std::memory_order_release);
}

// Fills the cache from known values, so EnsureHeader will not parse the profile. It takes
// m_cacheLock itself and must not be called with that lock held.
void GSICCProfile::SetBuiltHeader(const char* description, std::uint32_t colorSpace,
                                  std::uint32_t deviceClass, std::int16_t flags)
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_description = GSString(description, -1, -2);
    m_colorSpace = colorSpace;
    m_deviceClass = deviceClass;
    m_headerIntent = 0;
    m_canBeSource = 1;
    m_canBeDestination = 1;
    m_hasA2B0 = flags;
    m_cacheFilled.store(true, std::memory_order_release);
}

// Like the other numeric getters, gives 0 when the header cannot be read.
std::uint32_t GSICCProfile::GetColorSpace() const
{
    EnsureHeader();
    return m_colorSpace;
}

std::uint32_t GSICCProfile::GetDeviceClass() const
{
    EnsureHeader();
    return m_deviceClass;
}

std::uint32_t GSICCProfile::GetConnectionSpace() const
{
    EnsureHeader();
    return m_connectionSpace;
}

std::uint32_t GSICCProfile::GetVersion() const
{
    EnsureHeader();
    return m_version;
}

std::int32_t GSICCProfile::GetRenderingIntent() const
{
    EnsureHeader();
    // An intent set on the profile wins over the header: with m_intent 3 and a header saying 0,
    // the result is 3; with -1 it is 0.
    return m_intent == -1 ? m_headerIntent : m_intent;
}

GSString GSICCProfile::GetDescription() const
{
    EnsureHeader();
    // After a failed parse the description is not valid, so an empty string is returned.
    if (!m_cacheFilled.load(std::memory_order_acquire))
        return GSString();
    return m_description;
}

bool GSICCProfile::CanBeSource() const
{
    EnsureHeader();
    return m_canBeSource != 0;
}

bool GSICCProfile::CanBeDestination() const
{
    EnsureHeader();
    return m_canBeDestination != 0;
}

bool GSICCProfile::HasA2B0() const
{
    EnsureHeader();
    return m_hasA2B0 != 0;
}

bool GSICCProfile::HasToneCurve() const
{
    EnsureHeader();
    // Zero counts as having a curve; only a negative gamma means none was found.
    return !(m_gamma.load(std::memory_order_relaxed) < 0.0f);
}

void GSICCProfile::GetGamma(bool fit, float& gamma, GSCurve* outCurve) const
{
    // Must run before the lock is taken: EnsureHeader locks the same mutex, which cannot be locked
    // twice by one thread.
    EnsureHeader();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    float g = m_gamma.load(std::memory_order_relaxed);
    // When asked to fit, a gamma that is not positive is replaced by an exponent fitted to the
    // stored curve. The result is kept, so the fit is not repeated once it is positive. Without a
    // curve, or with one that has no points, the caller gets 1.
    if (fit && !(g > 0.0f)) {
        g = 1.0f;
        if (m_toneCurve) {
            g = FitGamma(*m_toneCurve);
            m_gamma.store(g, std::memory_order_relaxed);
            if (!(g > 0.0f))
                g = 1.0f;
        }
    }
    gamma = g;
    if (outCurve) {
        if (m_toneCurve)
            *outCurve = *m_toneCurve;
        else
            outCurve->Reset();
    }
}

bool GSICCProfile::IsLinear() const
{
    EnsureHeader();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    float g = m_gamma.load(std::memory_order_relaxed);
    // A gamma settles the question unless it is 0, which leaves the decision to the curve. A gamma
    // of 1.000001 still counts as linear, 1.001 does not.
    if (std::fabs(g - 1.0f) < 1e-5f)
        return true;
    if (g != 0.0f)
        return false;
    if (m_toneCurve)
        return m_toneCurve->IsIdentity();
    GSCurve curve;
    return curve.IsIdentity();
}

// ---- bytes ----------------------------------------------------------------------------------------------

GSDynaArray<unsigned char> GSICCProfile::BytesField() const
{
    // Once the flag is seen, m_bytes can be read without the lock. This call does not start a
    // load, so a named profile may give an empty array here and not in GetBytes.
    if (m_bytesLoaded.load(std::memory_order_acquire))
        return m_bytes;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes;
}

GSDynaArray<unsigned char> GSICCProfile::GetBytes() const
{
    if (m_bytesLoaded.load(std::memory_order_acquire))
        return m_bytes;
    // Locks nest in one order: the global lock, then m_cacheLock, then m_lock. Nothing called
    // while m_lock is held may ask for the other two.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bytesLoaded.load(std::memory_order_relaxed)) {
        LoadBytesFromFile();
        // Set even if the load failed, so a missing or unreadable file is tried once and the bytes
        // stay empty.
        m_bytesLoaded.store(true, std::memory_order_release);
    }
    return m_bytes;
}

void GSICCProfile::LoadBytesFromFile() const
{
    std::unique_ptr<GSFile> file = gs::icc::OpenProfileFile(GetFileSpec());
    if (!file)
        return;
    std::int64_t length = file->GetLength();
    GSDynaArray<unsigned char> bytes(0, -100);
    // All or nothing: m_bytes is filled only after the whole length was read, so a short read does
    // not leave part of a profile.
    if (length > 0 && bytes.InsertRepeated(0, 0, length) == 0 &&
        file->ReadBytes(bytes.GetWritableElements(), length) == 0)
        m_bytes = bytes;
    else
        m_bytes = GSDynaArray<unsigned char>(0, -100);
    (void)file->Close(); // a stream only read: the read above decides
}

GSDynaArray<unsigned char> GSICCProfile::GetBytesForIntent() const
{
    GSDynaArray<unsigned char> bytes = GetBytes();
    // The ICC header takes 128 bytes; anything not longer is returned as it is, as is a profile
    // without an intent of its own.
    if (bytes.Count() > 128 && m_intent != -1) {
        EnsureHeader();
        if (m_intent != m_headerIntent) {
            auto intent = static_cast<std::uint32_t>(m_intent);
            // Bytes 64 to 67 hold the rendering intent, highest byte first: intent 3 is written as
            // 0, 0, 0, 3.
            for (int i = 0; i < 4; ++i)
                bytes.ElementAt(64 + i) = static_cast<unsigned char>(intent >> (24 - 8 * i));
        }
    }
    return bytes;
}

bool GSICCProfile::HasSameBytes(const GSDynaArray<unsigned char>& other) const
{
    GSDynaArray<unsigned char> bytes = GetBytes();
    std::int64_t n = bytes.Count();
    if (n != other.Count())
        return false;
    if (n == 0)
        return true;
    const unsigned char* a = bytes.Elements();
    const unsigned char* b = other.Elements();
    // Arrays that share one buffer are equal without a comparison, the usual case after
    // FindOrCreate reused the bytes of a match.
    if (a == b)
        return true;
    if (n < 128)
        return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
    // Skips bytes 64 to 67, the rendering intent, so two copies of a profile that differ only
    // there count as the same. FindOrCreate compares the intents separately.
    return std::memcmp(a, b, 64) == 0 && std::memcmp(a + 68, b + 68, static_cast<std::size_t>(n - 68)) == 0;
}

bool GSICCProfile::HasContent() const
{
    // A name is enough; whether its file can be read is not tested here.
    return m_name.Length() > 0 || BytesField().Count() > 0;
}

GSFileSpec GSICCProfile::GetFileSpec() const
{
    if (m_name.Length() == 0)
        return GSFileSpec();
    return ResolveProfileFile(m_name);
}

// Writes the bytes with the intent they came with; the intent set on the profile does not enter. A
// profile without bytes gives status 1 and leaves the file untouched.
GSStatus GSICCProfile::SaveToFile(const GSFileSpec& spec) const
{
    GSDynaArray<unsigned char> bytes = GetBytes();
    if (bytes.Count() == 0)
        return 1;
    GSFile file(spec, 0);
    file.SetOpenMode("wb");
    GSStatus status = file.OpenWorker();
    if (status == 0)
        status = file.WriteBytes(bytes.Elements(), bytes.Count());
    // Close runs on every path past the open. The first error is the one reported, and a failing
    // close counts too, since buffered data may be written only then.
    GSStatus closed = file.Close(status != 0 ? 1 : 0);
    return status != 0 ? status : closed;
}

// ---- Little CMS -----------------------------------------------------------------------------------------

GSLcmsContextHandle GetLcmsContext()
{
    static cmsContext context = cmsCreateContext(nullptr, nullptr);
    return context;
}

GSLcmsProfileHandle GSICCProfile::GetLcmsProfile() const
{
    if (GSLcmsProfileHandle handle = m_lcmsProfile.load(std::memory_order_acquire))
        return handle;
    std::lock_guard<std::mutex> guard(m_cacheLock);
    // Another thread may have opened the profile while this one waited, and a second handle would
    // leak. Null is not remembered as a result: after a failure the next call tries again.
    if (GSLcmsProfileHandle handle = m_lcmsProfile.load(std::memory_order_relaxed))
        return handle;
    cmsHPROFILE handle = nullptr;
    GSDynaArray<unsigned char> bytes = BytesField();
    if (bytes.Count() > 0) {
        // Little CMS copies the block when it opens a profile from memory for reading, so the
        // local array may go out of scope.
        handle = cmsOpenProfileFromMemTHR(static_cast<cmsContext>(GetLcmsContext()), bytes.Elements(),
                                          static_cast<cmsUInt32Number>(bytes.Count()));
    } else if (m_name.Length() > 0) {
        // Read through the program's own checks (regular file, size limit) rather than by path.
        GSDynaArray<unsigned char> loaded = GetBytes();
        if (loaded.Count() > 0)
            handle = cmsOpenProfileFromMemTHR(static_cast<cmsContext>(GetLcmsContext()), loaded.Elements(),
                                              static_cast<cmsUInt32Number>(loaded.Count()));
    }
    m_lcmsProfile.store(handle, std::memory_order_release);
    return handle;
}

// ---- colour space helpers -------------------------------------------------------------------------------

std::int32_t ColorModeFromICCColorSpace(std::uint32_t signature)
{
    // Gives the same numbers as BuiltModelOfName, plus 2 for CMYK. LoadProfileSetting relies on -1
    // to refuse profiles in any other space.
    switch (signature) {
    case kICCColorSpaceCMYK:
        return 2;
    case kICCColorSpaceGrey:
        return 0;
    case kICCColorSpaceLab:
        return 12;
    case kICCColorSpaceRGB:
        return 1;
    case kICCColorSpaceXYZ:
        return 14;
    default:
        return -1;
    }
}

std::uint32_t ICCColorSpaceForPictureType(std::int32_t type, bool hisAsRGB)
{
    // For models 0, 1, 2, 12 and 14, ColorModeFromICCColorSpace turns the result back into the
    // same number. The other RGB cases come back as 1.
    switch (ColorModelOfType(type)) {
    case 0:
        return kICCColorSpaceGrey;
    case 1:
    case 8:
    case 9:
    case -64:
    case -32:
    case -24:
        return kICCColorSpaceRGB;
    case 2:
        return kICCColorSpaceCMYK;
    case 10:
    case 11:
    case 13:
    case 15:
        // These models have no signature of their own here: the caller chooses between treating
        // them as RGB and getting 0, which means no ICC space.
        return hisAsRGB ? kICCColorSpaceRGB : 0;
    case 12:
        return kICCColorSpaceLab;
    case 14:
        return kICCColorSpaceXYZ;
    default:
        return 0;
    }
}
