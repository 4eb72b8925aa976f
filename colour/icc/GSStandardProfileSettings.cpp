/*
 * Keeps a profile name, a rendering intent and a lazily fetched profile for five colour models,
 * and answers requests for the profile that belongs to a picture type. A request maps the type to
 * an entry, and the profile is looked up by name on first use and then cached until the name or
 * intent changes. The entries are guarded by the record's mutex, while replaced profiles are
 * released after it is unlocked. Changing RGB or CMYK on the process-wide record also notifies the
 * calibrated CMYK converter, which private copies do not do. The process-wide record loads itself
 * from the settings when first asked for, and is saved by a separate call.
 */
#include "colour/icc/GSStandardProfileSettings.h"

#include "colour/icc/GSColorTransformSet.h"
#include "colour/icc/GSICCDeviceProfiles.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfile_p.h"
#include "colour/value/GSColorSeparation.h"
#include "foundation/settings/GSSettingsStore.h"

#include <atomic>
#include <mutex>

namespace {

const char* const kSection = "Profiles";
// Indexed by entry number, so the order must match kGrey to kLab. XYZ has no name here because it
// is not stored: Load derives its intent from Lab.
const char* const kModelNames[4] = {"Grey", "RGB", "CMYK", "Lab"};

// Null until the record is created and loaded. The setters compare it with this to tell the live
// record from copies, and the closing functions use it so that they do not create a record just to
// save or empty it.
std::atomic<GSStandardProfileSettings*> gProcessRecord{nullptr};

// The entry of a picture type: 0 grey, 1 RGB, 2 CMYK, 3 Lab, 4 XYZ; -1 for every other type.
int EntryOfType(std::int32_t type)
{
    // For example, 2, 4098 and 8194 all give entry 2, so the three variants of CMYK share one
    // profile.
    switch (type) {
    case 0:
    case 4096:
    case 8192:
        return 0;
    case 1:
    case 4097:
    case 8193:
    case -64:
    case -32:
    case -24:
        return 1;
    case 2:
    case 4098:
    case 8194:
        return 2;
    case 12:
    case 4108:
    case 8204:
        return 3;
    case 14:
    case 4110:
    case 8206:
        return 4;
    default:
        return -1;
    }
}

// The name an entry falls back to when its own cannot be used (empty: none).
const char* FallbackName(int entry)
{
    // Grey and CMYK have no fallback: when their name cannot be used, the entry ends up without a
    // profile.
    switch (entry) {
    case 1:
        return gs::icc::kStandardRGBName;
    case 3:
        return gs::icc::kStandardLabName;
    case 4:
        return gs::icc::kStandardXYZName;
    default:
        return "";
    }
}

// Gives the calibrated CMYK converter the current standard profiles.
void UpdateCalibratedCMYKConverter()
{
    // Without a main separation there is nothing to update. Call this with the record's lock free,
    // because the converter asks the record for its profiles and the mutex is not recursive.
    if (GSColorSeparation* separation = GetMainSeparation())
        separation->UseStandardProfiles();
}

} // namespace

GSStandardProfileSettings::GSStandardProfileSettings()
{
    m_entries[kGrey].name = GSString(gs::icc::kStandardGreyName);
    m_entries[kRGB].name = GSString(gs::icc::kStandardRGBName);
    m_entries[kCMYK].name = GSString(gs::icc::kStandardCMYKName);
    m_entries[kLab].name = GSString(gs::icc::kStandardLabName);
    m_entries[kXYZ].name = GSString(gs::icc::kStandardXYZName);
}

GSStandardProfileSettings::GSStandardProfileSettings(const GSStandardProfileSettings& other)
{
    CopyFrom(other);
}

GSStandardProfileSettings& GSStandardProfileSettings::operator=(const GSStandardProfileSettings& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void GSStandardProfileSettings::CopyFrom(const GSStandardProfileSettings& other)
{
    // The values pass through a local copy so that the two locks are not held together; a = b on
    // one thread and b = a on another therefore cannot deadlock.
    Entry copy[kEntries];
    {
        std::lock_guard<std::mutex> guard(other.m_lock);
        for (int i = 0; i < kEntries; ++i) {
            copy[i].name = other.m_entries[i].name;
            copy[i].intent = other.m_entries[i].intent;
            // This reference is handed over to m_entries below without another retain, since Entry
            // does not release its profile on destruction.
            AssignRetained(copy[i].cached, other.m_entries[i].cached);
        }
    }
    GSICCProfile* old[kEntries];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < kEntries; ++i) {
            m_entries[i].name = copy[i].name;
            m_entries[i].intent = copy[i].intent;
            old[i] = m_entries[i].cached;
            m_entries[i].cached = copy[i].cached;
        }
    }
    for (GSICCProfile* profile : old)
        if (profile)
            profile->Release();
}

GSStandardProfileSettings::~GSStandardProfileSettings()
{
    // Takes no lock, so no other thread may still be using the record.
    for (int i = kEntries - 1; i >= 0; --i)
        ReleaseObjectField(m_entries[i].cached);
}

GSICCProfile* GSStandardProfileSettings::GetProfileForType(std::int32_t type, GSICCProfile*& out)
{
    int entry = EntryOfType(type);
    if (entry < 0) {
        // The caller's previous profile is released here too, so out does not keep a stale profile
        // for a type without an entry.
        ReleaseObjectField(out);
        return nullptr;
    }
    return FetchProfile(entry, out);
}

GSICCProfile* GSStandardProfileSettings::FetchProfile(int index, GSICCProfile*& out)
{
    // Held across the lookup, so two threads asking for the same entry cannot both fetch it.
    std::lock_guard<std::mutex> guard(m_lock);
    Entry& entry = m_entries[index];
    if (!entry.cached && entry.name.Length() > 0) {
        GSICCProfile* profile = GSICCProfile::GetNamed(entry.name, entry.intent);
        // A profile whose colour space maps to no colour model counts as unusable, just like a
        // missing one.
        if (!profile || ColorModeFromICCColorSpace(profile->GetColorSpace()) < 0) {
            // The name itself is replaced, not merely the profile, so the getters and Save see the
            // change. With an empty name, later calls skip the lookup; with a fallback name whose
            // lookup fails, the next call tries again.
            entry.name = GSString();
            profile = nullptr;
            const char* fallback = FallbackName(index);
            if (*fallback) {
                profile = GSICCProfile::GetNamed(GSString(fallback), entry.intent);
                entry.name = GSString(fallback);
            }
        }
        AssignRetained(entry.cached, profile);
    }
    // The caller's own reference is taken under the lock. It keeps the profile alive if another
    // thread changes the entry or empties the cache right after this returns.
    AssignRetained(out, entry.cached);
    return entry.cached;
}

bool GSStandardProfileSettings::ChangeEntry(int index, const GSString& name, std::int32_t intent)
{
    GSICCProfile* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Entry& entry = m_entries[index];
        // An equal name and intent keep the cached profile. A different intent alone is enough to
        // drop it, because the profile is fetched by name and intent together.
        if (entry.name.CompareBytes(name) == 0 && entry.intent == intent)
            return false;
        entry.name = name;
        entry.intent = intent;
        old = entry.cached;
        entry.cached = nullptr;
    }
    if (old)
        old->Release();
    return true;
}

void GSStandardProfileSettings::SetGrey(const GSString& name, std::int32_t intent)
{
    // The result is ignored: a grey change is not passed on to the converter or the display
    // transform.
    ChangeEntry(kGrey, name, intent);
}

void GSStandardProfileSettings::SetRGB(const GSString& name, std::int32_t intent)
{
    // ChangeEntry has already unlocked the record here, so the converter can ask it for the new
    // profiles.
    if (ChangeEntry(kRGB, name, intent) && this == gProcessRecord.load()) {
        UpdateCalibratedCMYKConverter();
        // The display shows RGB through the standard RGB profile.
        SetDefaultTransform(GetICCDeviceProfiles().GetMonitorTransform(GSICCDeviceProfiles::kDisplayByMode));
    }
}

void GSStandardProfileSettings::SetCMYK(const GSString& name, std::int32_t intent)
{
    if (ChangeEntry(kCMYK, name, intent) && this == gProcessRecord.load())
        UpdateCalibratedCMYKConverter();
}

bool GSStandardProfileSettings::SetLab(const GSString& name, std::int32_t intent)
{
    ChangeEntry(kLab, name, intent);
    // XYZ takes the Lab intent, and the result speaks for XYZ alone: with XYZ at (StandardXYZ,
    // -1), a new Lab name with intent -1 changes Lab but returns false.
    return ChangeEntry(kXYZ, GSString(gs::icc::kStandardXYZName), intent);
}

// Each getter copies its value under the lock, so a name cannot be read half changed. A name and
// an intent read by two calls may still come from different changes.
#define GS_ENTRY_ACCESSORS(Model, index)                                                                     \
    GSString GSStandardProfileSettings::Get##Model##Name() const                                             \
    {                                                                                                        \
        std::lock_guard<std::mutex> guard(m_lock);                                                           \
        return m_entries[index].name;                                                                        \
    }                                                                                                        \
    std::int32_t GSStandardProfileSettings::Get##Model##Intent() const                                       \
    {                                                                                                        \
        std::lock_guard<std::mutex> guard(m_lock);                                                           \
        return m_entries[index].intent;                                                                      \
    }

GS_ENTRY_ACCESSORS(Grey, kGrey)
GS_ENTRY_ACCESSORS(RGB, kRGB)
GS_ENTRY_ACCESSORS(CMYK, kCMYK)
GS_ENTRY_ACCESSORS(Lab, kLab)
GS_ENTRY_ACCESSORS(XYZ, kXYZ)

#undef GS_ENTRY_ACCESSORS

void GSStandardProfileSettings::Load()
{
    // Starts from the current values, so an entry without a stored name keeps what it had. The
    // settings are read with the lock free.
    Entry loaded[4];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < 4; ++i) {
            loaded[i].name = m_entries[i].name;
            loaded[i].intent = m_entries[i].intent;
        }
    }
    for (int i = 0; i < 4; ++i)
        LoadStandardProfileEntry(GSString(kModelNames[i]), i == kGrey, loaded[i].name, loaded[i].intent);
    // Applied through ChangeEntry and not the setters, so loading does not notify the converter,
    // and unchanged entries keep their cached profiles.
    for (int i = 0; i < 4; ++i)
        ChangeEntry(i, loaded[i].name, loaded[i].intent);
    ChangeEntry(kXYZ, GetXYZName(), loaded[kLab].intent);
}

void GSStandardProfileSettings::Save() const
{
    for (int i = 0; i < 4; ++i) {
        GSString name;
        std::int32_t intent;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            name = m_entries[i].name;
            intent = m_entries[i].intent;
        }
        SaveStandardProfileEntry(GSString(kModelNames[i]), name, intent);
    }
}

void LoadStandardProfileEntry(const GSString& modelName, bool keepEmpty, GSString& name, std::int32_t& intent)
{
    GSString key("Profile");
    // Setting keys are short and fit the string's own room: appending cannot fail.
    (void)key.Append(modelName);
    GSString value = GetSettingString(GSString(kSection), key);
    // Without a stored name both values stay as they were, even if an intent is stored. Grey
    // passes keepEmpty, so an empty name is accepted for it and FetchProfile then finds no grey
    // profile.
    if (!keepEmpty && value.Length() == 0)
        return;
    name = value;
    GSString intentKey = key;
    (void)intentKey.Append(GSString("Intent"));
    intent = GetSettingInt(GSString(kSection), intentKey, -1);
}

void SaveStandardProfileEntry(const GSString& modelName, const GSString& name, std::int32_t intent)
{
    GSString key("Profile");
    (void)key.Append(modelName); // short keys: cannot fail (see above)
    WriteSettingString(GSString(kSection), key, name);
    GSString intentKey = key;
    (void)intentKey.Append(GSString("Intent"));
    WriteSettingInt(GSString(kSection), intentKey, intent);
}

GSStandardProfileSettings& GetStandardProfileSettings()
{
    // The record is not deleted, so its cached profiles need ReleaseStandardProfiles to be
    // released at shut-down. The pointer is published after Load, so the closing functions do not
    // see a half-loaded record.
    static GSStandardProfileSettings* record = [] {
        auto* created = new GSStandardProfileSettings();
        created->Load();
        gProcessRecord.store(created);
        return created;
    }();
    // The converter is told once, outside the one-time initialisation: it asks this record for
    // its profiles.
    static std::atomic<bool> converterUpdated{false};
    // The flag is set before the converter is called. When the converter comes back here for its
    // profiles, the nested call finds it set and returns the record instead of recursing.
    if (!converterUpdated.exchange(true))
        UpdateCalibratedCMYKConverter();
    return *record;
}

void StoreStandardProfileSettings()
{
    if (GSStandardProfileSettings* record = gProcessRecord.load())
        record->Save();
}

void ReleaseStandardProfiles()
{
    if (GSStandardProfileSettings* record = gProcessRecord.load())
        record->ReleaseCachedProfiles();
}

void GSStandardProfileSettings::ReleaseCachedProfiles()
{
    // The pointers are moved out under the lock and released after it, so a profile's destruction
    // does not run while the record is locked.
    GSICCProfile* old[kEntries];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < kEntries; ++i) {
            old[i] = m_entries[i].cached;
            m_entries[i].cached = nullptr;
        }
    }
    for (int i = kEntries - 1; i >= 0; --i)
        if (old[i])
            old[i]->Release();
}
