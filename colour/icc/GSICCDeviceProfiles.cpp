// The device profile settings: monitor, printers, cameras, scanners, proofing, and the monitor
// transform.

#include "colour/icc/GSICCDeviceProfiles.h"

#include "colour/icc/GSICCProfile.h"
#include "foundation/settings/GSSettingsStore.h"

namespace {

// The name is built on the first call, so it does not depend on the order in which static objects
// of other files are set up.
const GSString& Section()
{
    static const GSString section("Profiles");
    return section;
}

// Works on a copy, so the caller can derive several keys from one base: "MonitorProfile" gives
// "MonitorProfileIntent" and "MonitorProfileDevice".
GSString KeyWith(const GSString& key, const char* suffix)
{
    GSString result(key);
    // Setting keys are short and fit the string's own room: appending cannot fail.
    (void)result.Append(GSString(suffix));
    return result;
}

// Holds for digits 0 to 9; device slots use 0 to 4, as in "PrinterProfile0".
GSString KeyWithDigit(const GSString& key, std::int32_t digit)
{
    GSString result(key);
    (void)result.AppendChar(static_cast<char>('0' + digit)); // see KeyWith
    return result;
}

} // namespace

// ==== entries ==============================================================================================

GSICCDeviceEntry::GSICCDeviceEntry(const GSString& name, GSICCProfile* profile) : m_name(name)
{
    // The member initializer has already set m_profile to null, so there is no old profile to give
    // up here.
    AssignRetained(m_profile, profile);
}

GSICCDeviceEntry::GSICCDeviceEntry(const GSICCDeviceEntry& other) : m_name(other.m_name)
{
    AssignRetained(m_profile, other.m_profile);
}

GSICCDeviceEntry& GSICCDeviceEntry::operator=(const GSICCDeviceEntry& other)
{
    if (this != &other) {
        m_name = other.m_name;
        AssignRetained(m_profile, other.m_profile);
    }
    return *this;
}

GSICCDeviceEntry::~GSICCDeviceEntry()
{
    ReleaseObjectField(m_profile);
}

// ==== the record ===========================================================================================

GSICCDeviceProfiles::GSICCDeviceProfiles() = default;

GSICCDeviceProfiles::GSICCDeviceProfiles(const GSICCDeviceProfiles& other)
{
    // The members already have their null defaults at this point, so CopyFrom can treat a new
    // object and an assigned one alike.
    CopyFrom(other);
}

GSICCDeviceProfiles& GSICCDeviceProfiles::operator=(const GSICCDeviceProfiles& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

GSICCDeviceProfiles::~GSICCDeviceProfiles()
{
    ReleaseProfiles();
}

// Gives up the four profiles held directly. Those in the device lists are released by the
// destructors of their entries.
void GSICCDeviceProfiles::ReleaseProfiles()
{
    ReleaseObjectField(m_monitor);
    ReleaseObjectField(m_monitorProof);
    ReleaseObjectField(m_printerProof);
    ReleaseObjectField(m_systemMonitor);
}

// The copy shares the profile objects and takes its own references. A new member must be added
// here by hand, and to ReleaseProfiles as well if it is a retained pointer.
void GSICCDeviceProfiles::CopyFrom(const GSICCDeviceProfiles& other)
{
    m_mode = other.m_mode;
    m_changed = other.m_changed;
    m_defaultIntent = other.m_defaultIntent;
    AssignRetained(m_monitor, other.m_monitor);
    m_printers = other.m_printers;
    m_cameras = other.m_cameras;
    m_scanners = other.m_scanners;
    AssignRetained(m_monitorProof, other.m_monitorProof);
    AssignRetained(m_printerProof, other.m_printerProof);
    AssignRetained(m_systemMonitor, other.m_systemMonitor);
    m_monitorTransform = other.m_monitorTransform;
}

// Returns a profile the caller must retain to keep, or null. The device name is filled in on
// success and is empty otherwise.
GSICCProfile* GSICCDeviceProfiles::LoadProfileSetting(const GSString& key, GSString& device,
                                                      std::int32_t intentOverride)
{
    device = GSString();
    GSString name = GetSettingString(Section(), key);
    if (name.Length() == 0) {
        // SaveProfileSetting stores the default intent under the intent key of an unset profile,
        // and this reads it back. The first value other than -1 stays, so the order of the calls
        // in Load matters: the monitor setting is asked first.
        if (m_defaultIntent == -1)
            m_defaultIntent = GetSettingInt(Section(), KeyWith(key, "Intent"), -1);
        return nullptr;
    }
    std::int32_t intent =
        intentOverride != -1 ? intentOverride : GetSettingInt(Section(), KeyWith(key, "Intent"), -1);
    GSICCProfile* profile = GSICCProfile::GetNamed(name, intent);
    // Turns away profiles whose colour space has no colour mode here, which includes those whose
    // header could not be read, as their colour space is 0.
    if (!profile || ColorModeFromICCColorSpace(profile->GetColorSpace()) < 0)
        return nullptr;
    device = GetSettingString(Section(), KeyWith(key, "Device"));
    return profile;
}

// Reads the numbered keys in order, so the front of the saved list becomes the front again. Gaps
// close up: if only slots 0 and 2 load, they become entries 0 and 1. The key without a digit is
// tried when no numbered one gives a profile.
void GSICCDeviceProfiles::LoadDeviceList(GSICCDeviceList& list, const GSString& key)
{
    list = GSICCDeviceList();
    GSString device;
    // Load has no result: a device that cannot be stored is missing from the list.
    for (std::int32_t i = 0; i < kMaxDevices; ++i)
        if (GSICCProfile* profile = LoadProfileSetting(KeyWithDigit(key, i), device, -1))
            (void)list.Append(GSICCDeviceEntry(device, profile));
    if (list.Count() == 0)
        if (GSICCProfile* profile = LoadProfileSetting(key, device, -1))
            (void)list.Append(GSICCDeviceEntry(device, profile));
}

void GSICCDeviceProfiles::Load()
{
    m_mode = static_cast<std::int16_t>(GetSettingInt(Section(), GSString("ProfileOn"), 1));
    GSString device;
    // The device name read along with a monitor or proof profile is not used; one variable serves
    // all these calls.
    AssignRetained(m_monitor, LoadProfileSetting(GSString("MonitorProfile"), device, -1));
    LoadDeviceList(m_printers, GSString("PrinterProfile"));
    LoadDeviceList(m_cameras, GSString("DigicamProfile"));
    LoadDeviceList(m_scanners, GSString("ScannerProfile"));
    // The proof profiles are loaded at fixed intents, 1 and 3, the values that
    // GetMonitorProofIntent and GetPrinterProofIntent report. A stored intent is not consulted for
    // them.
    AssignRetained(m_monitorProof, LoadProfileSetting(GSString("MonitorProofProfile"), device, 1));
    AssignRetained(m_printerProof, LoadProfileSetting(GSString("PrinterProofProfile"), device, 3));
    m_changed = 1;
}

// Three cases: a profile is stored with name, intent and device; a device without a profile keeps
// its device name beside an empty profile name; with neither, the keys are deleted and the intent
// key carries the default intent.
void GSICCDeviceProfiles::SaveProfileSetting(GSICCProfile* profile, const GSString& device,
                                             const GSString& key) const
{
    if (profile) {
        WriteSettingString(Section(), key, profile->GetName());
        WriteSettingInt(Section(), KeyWith(key, "Intent"), profile->GetIntent());
        WriteSettingString(Section(), KeyWith(key, "Device"), device);
    } else if (device.Length() > 0) {
        WriteSettingString(Section(), key, GSString());
        WriteSettingInt(Section(), KeyWith(key, "Intent"), 0);
        WriteSettingString(Section(), KeyWith(key, "Device"), device);
    } else {
        DeleteSetting(Section(), key);
        DeleteSetting(Section(), KeyWith(key, "Device"));
        WriteSettingInt(Section(), KeyWith(key, "Intent"), m_defaultIntent);
    }
}

void GSICCDeviceProfiles::SaveDeviceList(const GSICCDeviceList& list, const GSString& key) const
{
    // Runs over all five slots and not just the filled ones, so that entries dropped since the
    // last save do not come back on the next load.
    for (std::int32_t i = 0; i < kMaxDevices; ++i) {
        if (i < list.Count())
            SaveProfileSetting(list[i].GetProfile(), list[i].GetName(), KeyWithDigit(key, i));
        else
            SaveProfileSetting(nullptr, GSString(), KeyWithDigit(key, i));
    }
}

void GSICCDeviceProfiles::Save() const
{
    WriteSettingInt(Section(), GSString("ProfileOn"), m_mode);
    SaveProfileSetting(m_monitor, GSString(), GSString("MonitorProfile"));
    SaveProfileSetting(m_monitorProof, GSString(), GSString("MonitorProofProfile"));
    SaveDeviceList(m_printers, GSString("PrinterProfile"));
    SaveDeviceList(m_cameras, GSString("DigicamProfile"));
    SaveDeviceList(m_scanners, GSString("ScannerProfile"));
    SaveProfileSetting(m_printerProof, GSString(), GSString("PrinterProofProfile"));
}

void GSICCDeviceProfiles::SetMode(std::int16_t mode)
{
    if (mode != m_mode) {
        m_mode = mode;
        m_changed = 1;
    }
}

void GSICCDeviceProfiles::SetMonitorProfile(GSICCProfile* profile)
{
    AssignRetained(m_monitor, profile);
    m_changed = 1;
}

void GSICCDeviceProfiles::SetMonitorProofProfile(GSICCProfile* profile)
{
    AssignRetained(m_monitorProof, profile);
    m_changed = 1;
}

// Unlike the two setters above, this leaves m_changed alone; GetMonitorTransform does not use the
// printer proof profile.
void GSICCDeviceProfiles::SetPrinterProofProfile(GSICCProfile* profile)
{
    AssignRetained(m_printerProof, profile);
}

// Fills the cache on demand: the system's monitor profile first, else the built-in sRGB one. If
// both are null the cache stays empty and the next call tries again.
GSICCProfile* GSICCDeviceProfiles::FetchSystemMonitorProfile()
{
    if (!m_systemMonitor) {
        GSICCProfile* profile = GSICCProfile::GetMonitorProfile(m_defaultIntent);
        if (!profile)
            profile = GSICCProfile::GetSRGBLocal(m_defaultIntent);
        AssignRetained(m_systemMonitor, profile);
    }
    return m_systemMonitor;
}

void GSICCDeviceProfiles::SetMonitorIntent(std::int32_t intent)
{
    m_defaultIntent = intent;
    // The cached profile must go after the new intent is stored and before the fetch, which would
    // otherwise return the one made for the old intent.
    ReleaseObjectField(m_systemMonitor);
    FetchSystemMonitorProfile();
}

GSICCProfile* GSICCDeviceProfiles::GetMonitorProfile(bool fetch)
{
    if (m_monitor)
        return m_monitor;
    return fetch ? FetchSystemMonitorProfile() : nullptr;
}

// Null can mean that the device is unknown or that it is remembered without a profile.
GSICCProfile* GSICCDeviceProfiles::FindDevice(const GSICCDeviceList& list, const GSString& device)
{
    for (const GSICCDeviceEntry& entry : list)
        if (entry.GetName().CompareBytes(device) == 0)
            return entry.GetProfile();
    return nullptr;
}

// Keeps the list in order of last use. Remembering B in A, B, C gives B, A, C; remembering F in a
// full A, B, C, D, E drops E and gives F, A, B, C, D. Room must be made before the insertion,
// since the list holds five at most.
void GSICCDeviceProfiles::RememberDevice(GSICCDeviceList& list, const GSString& device, GSICCProfile* profile)
{
    bool found = false;
    for (std::int64_t i = 0; i < list.Count(); ++i)
        if (list[i].GetName().CompareBytes(device) == 0) {
            list.RemoveAt(i);
            found = true;
            break;
        }
    if (!found)
        while (list.Count() >= kMaxDevices)
            list.RemoveAt(list.Count() - 1);
    // No result here either: a device that cannot be stored drops out of the list.
    (void)list.InsertAt(0, GSICCDeviceEntry(device, profile));
}

GSICCProfile* GSICCDeviceProfiles::GetPrinterProfile(const GSString& device) const
{
    return FindDevice(m_printers, device);
}

GSICCProfile* GSICCDeviceProfiles::GetDigicamProfile(const GSString& device) const
{
    return FindDevice(m_cameras, device);
}

GSICCProfile* GSICCDeviceProfiles::GetScannerProfile(const GSString& device) const
{
    return FindDevice(m_scanners, device);
}

void GSICCDeviceProfiles::SetPrinterProfile(const GSString& device, GSICCProfile* profile)
{
    RememberDevice(m_printers, device, profile);
}

void GSICCDeviceProfiles::SetDigicamProfile(const GSString& device, GSICCProfile* profile)
{
    RememberDevice(m_cameras, device, profile);
}

void GSICCDeviceProfiles::SetScannerProfile(const GSString& device, GSICCProfile* profile)
{
    RememberDevice(m_scanners, device, profile);
}

// Reconfigures one shared member and returns a reference to it, so a later call for another kind
// changes what an earlier caller sees.
const GSTransformHandle& GSICCDeviceProfiles::GetMonitorTransform(std::int32_t kind)
{
    if (m_mode == 0) {
        m_monitorTransform.SetProfiles(nullptr, nullptr, nullptr, 2);
        return m_monitorTransform;
    }
    bool proof;
    if (kind == kDisplayNormal)
        proof = false;
    else if (kind == kDisplayProof)
        proof = true;
    else if (m_mode == 1)
        proof = false;
    else if (m_mode == 2)
        proof = true;
    else
        return m_monitorTransform;
    GSICCProfile* standard = nullptr;
    GSICCProfile::GetStandardRGB(standard, -1);
    GSICCProfile* monitor = GetMonitorProfile(true);
    // Without a monitor proof profile, proofing passes null and so gives the same set-up as the
    // normal display.
    m_monitorTransform.SetProfiles(standard, monitor, proof ? m_monitorProof : nullptr, 2);
    // GetStandardRGB left a reference in the local pointer; it is given up after SetProfiles has
    // seen the profile.
    ReleaseObjectField(standard);
    if (m_monitorTransform.IsValid())
        m_monitorTransform.Prepare();
    return m_monitorTransform;
}

GSICCDeviceProfiles& GetICCDeviceProfiles()
{
    // The static initializer runs once, so Load has finished before any caller gets the instance.
    // Load must not call this function itself: re-entering the initialization of a static is
    // undefined.
    static GSICCDeviceProfiles* instance = [] {
        static GSICCDeviceProfiles profiles;
        profiles.Load();
        return &profiles;
    }();
    return *instance;
}
