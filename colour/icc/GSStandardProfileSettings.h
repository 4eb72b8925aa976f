#pragma once
// The working colour spaces: for each colour model (grey, RGB, CMYK, Lab, XYZ) the profile name and
// rendering intent in which picture values of that model are understood when nothing else is said.
// One process-wide record is loaded from the settings (section "Profiles") on first use, caches the
// profiles it names and writes its names and intents back when the application closes
// (StoreStandardProfileSettings). The settings page edits copies and hands their values to the
// setters of the process-wide record.

#include "foundation/string/GSString.h"

#include <cstdint>
#include <mutex>

class GSICCProfile;

class GSStandardProfileSettings
{
public:
    // The defaults: "StandardGrey", "StandardRGB", "StandardCMYK", "StandardLab", "StandardXYZ",
    // every intent -1, no cached profile.
    GSStandardProfileSettings();
    GSStandardProfileSettings(const GSStandardProfileSettings& other);
    // Copies the names and intents and retains the other's cached profiles.
    GSStandardProfileSettings& operator=(const GSStandardProfileSettings& other);
    ~GSStandardProfileSettings();

    // The standard profile of the type's colour model, also stored (retained) into out; null (out
    // released) for other types, for types with alpha and for entries without a usable profile.
    GSICCProfile* GetProfileForType(std::int32_t type, GSICCProfile*& out);

    void SetGrey(const GSString& name, std::int32_t intent);
    // When the entry changed, the calibrated CMYK converter takes the new profiles.
    void SetRGB(const GSString& name, std::int32_t intent);
    void SetCMYK(const GSString& name, std::int32_t intent);
    // Sets the Lab entry, then the XYZ entry to ("StandardXYZ", intent); true when the XYZ entry
    // changed.
    bool SetLab(const GSString& name, std::int32_t intent);

    GSString GetGreyName() const;
    GSString GetRGBName() const;
    GSString GetCMYKName() const;
    GSString GetLabName() const;
    GSString GetXYZName() const;
    std::int32_t GetGreyIntent() const;
    std::int32_t GetRGBIntent() const;
    std::int32_t GetCMYKIntent() const;
    std::int32_t GetLabIntent() const;
    std::int32_t GetXYZIntent() const;

    // Loads the entries from the settings (grey keeps an empty stored name).
    void Load();
    // Writes the grey, RGB, CMYK and Lab entries to the settings.
    void Save() const;
    // Releases the cached profiles (names and intents stay; the next request fetches them again).
    void ReleaseCachedProfiles();

private:
    struct Entry
    {
        GSString name;
        std::int32_t intent = -1;
        GSICCProfile* cached = nullptr;
    };
    enum : int { kGrey = 0, kRGB = 1, kCMYK = 2, kLab = 3, kXYZ = 4, kEntries = 5 };

    GSICCProfile* FetchProfile(int entry, GSICCProfile*& out);
    // Under the lock: true when the entry changed (its cached profile is released outside).
    bool ChangeEntry(int entry, const GSString& name, std::int32_t intent);
    void CopyFrom(const GSStandardProfileSettings& other);

    Entry m_entries[kEntries];
    mutable std::mutex m_lock;
};

// The process-wide record: created with the defaults on first use and loaded from the settings
// once.
GSStandardProfileSettings& GetStandardProfileSettings();
// Reads one entry: "Profile" + model name and "Profile" + model name + "Intent" of the section
// "Profiles". The entry changes when keepEmpty is set or a name is stored.
void LoadStandardProfileEntry(const GSString& modelName, bool keepEmpty, GSString& name,
                              std::int32_t& intent);
// Writes one entry.
void SaveStandardProfileEntry(const GSString& modelName, const GSString& name, std::int32_t intent);
// Writes the process-wide record's entries to the settings; the application calls it when it
// closes.
void StoreStandardProfileSettings();
// Releases the process-wide record's cached profiles (application shut-down).
void ReleaseStandardProfiles();
