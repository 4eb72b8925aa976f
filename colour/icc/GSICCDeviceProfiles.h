#pragma once
// GSICCDeviceProfiles: the colour-management choices that concern devices: whether colour
// management is on (mode 0 off, 1 on, 2 on with monitor soft proofing), the monitor profile, the
// profiles remembered per printer, camera and scanner (at most 5 each, most recently set first),
// the monitor and printer proof profiles, and the monitor transform the screen drawing uses.
//
// One process-wide instance (GetICCDeviceProfiles) is loaded from the settings section "Profiles"
// on first use; the settings pages change it through the setters and store it with Save. Profiles
// are stored by name (a profile known only by its bytes is stored with its empty name and reads
// back as not set). Main thread only.

#include "colour/icc/GSTransformHandle.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSICCProfile;

// One remembered device: its name and profile (retained, may be null).
class GSICCDeviceEntry
{
public:
    GSICCDeviceEntry() = default;
    GSICCDeviceEntry(const GSString& name, GSICCProfile* profile);
    GSICCDeviceEntry(const GSICCDeviceEntry& other);
    GSICCDeviceEntry& operator=(const GSICCDeviceEntry& other);
    ~GSICCDeviceEntry();

    const GSString& GetName() const { return m_name; }
    GSICCProfile* GetProfile() const { return m_profile; }

private:
    GSString m_name;
    GSICCProfile* m_profile = nullptr;
};

using GSICCDeviceList = GSFixArray<GSICCDeviceEntry, 5>;

class GSICCDeviceProfiles
{
public:
    // Display kinds of GetMonitorTransform.
    enum : std::int32_t { kDisplayNormal = 0, kDisplayProof = 1, kDisplayByMode = 2 };
    static constexpr std::int64_t kMaxDevices = 5;

    // Empty: mode 0, default intent -1, empty lists, empty transform.
    GSICCDeviceProfiles();
    GSICCDeviceProfiles(const GSICCDeviceProfiles& other);
    GSICCDeviceProfiles& operator=(const GSICCDeviceProfiles& other);
    ~GSICCDeviceProfiles();

    // Reads every setting (the process-wide instance does so once).
    void Load();
    // Writes every setting.
    void Save() const;

    std::int16_t GetMode() const { return m_mode; }
    void SetMode(std::int16_t mode);
    bool IsChanged() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    std::int32_t GetDefaultIntent() const { return m_defaultIntent; }

    void SetMonitorProfile(GSICCProfile* profile);
    void SetMonitorProofProfile(GSICCProfile* profile);
    void SetPrinterProofProfile(GSICCProfile* profile);
    // Sets the default intent and takes the system monitor profile anew at that intent.
    void SetMonitorIntent(std::int32_t intent);
    // The user's monitor profile; without one and with fetch, the system monitor profile (its
    // cache filled when empty); else null.
    GSICCProfile* GetMonitorProfile(bool fetch);
    GSICCProfile* GetMonitorProofProfile() const { return m_monitorProof; }
    GSICCProfile* GetPrinterProofProfile() const { return m_printerProof; }
    std::int32_t GetMonitorProofIntent() const { return 1; }
    std::int32_t GetPrinterProofIntent() const { return 3; }

    // The remembered profile of a device (case-sensitive name), or null; not retained.
    GSICCProfile* GetPrinterProfile(const GSString& device) const;
    GSICCProfile* GetDigicamProfile(const GSString& device) const;
    GSICCProfile* GetScannerProfile(const GSString& device) const;
    // Remembers the profile for the device at the front of its list.
    void SetPrinterProfile(const GSString& device, GSICCProfile* profile);
    void SetDigicamProfile(const GSString& device, GSICCProfile* profile);
    void SetScannerProfile(const GSString& device, GSICCProfile* profile);
    const GSICCDeviceList& GetPrinters() const { return m_printers; }
    const GSICCDeviceList& GetCameras() const { return m_cameras; }
    const GSICCDeviceList& GetScanners() const { return m_scanners; }

    // Sets up and returns the monitor transform: the standard RGB profile to the monitor (the
    // user's, else the system's), through the monitor proof profile for proofing.
    const GSTransformHandle& GetMonitorTransform(std::int32_t kind);

private:
    GSICCProfile* LoadProfileSetting(const GSString& key, GSString& device, std::int32_t intentOverride);
    void LoadDeviceList(GSICCDeviceList& list, const GSString& key);
    void SaveProfileSetting(GSICCProfile* profile, const GSString& device, const GSString& key) const;
    void SaveDeviceList(const GSICCDeviceList& list, const GSString& key) const;
    static GSICCProfile* FindDevice(const GSICCDeviceList& list, const GSString& device);
    static void RememberDevice(GSICCDeviceList& list, const GSString& device, GSICCProfile* profile);
    GSICCProfile* FetchSystemMonitorProfile();
    void CopyFrom(const GSICCDeviceProfiles& other);
    void ReleaseProfiles();

    std::int16_t m_mode = 0;
    std::int16_t m_changed = 0;
    std::int32_t m_defaultIntent = -1;
    GSICCProfile* m_monitor = nullptr;
    GSICCDeviceList m_printers;
    GSICCDeviceList m_cameras;
    GSICCDeviceList m_scanners;
    GSICCProfile* m_monitorProof = nullptr;
    GSICCProfile* m_printerProof = nullptr;
    GSICCProfile* m_systemMonitor = nullptr;
    GSTransformHandle m_monitorTransform;
};

// The process-wide instance, loaded from the settings on first use.
GSICCDeviceProfiles& GetICCDeviceProfiles();
