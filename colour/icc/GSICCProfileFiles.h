#pragma once
// Profile files and the list of installed profiles.
//
// A profile known by name is found on disk by these rules: "StandardCMYK" is the program's data
// file "ISOcoated_v2_300_eci.icc" (or an installed copy of it); a path (a name with a '/') is that
// file, as it is or with ".icc" or ".icm"; any other name is looked up (as it is, then with ".icc",
// then with ".icm") by its base name in the colour folders: $XDG_DATA_HOME/icc, ~/.color/icc,
// <each of $XDG_DATA_DIRS>/color/icc (each with its subfolders), and the "ICCProfiles" folders of
// the program's data folders (the program folder, its "Defaults" folder and the user settings
// folder).
//
// The installed list holds every profile of the colour folders, by full path; it is refreshed at
// most every 5 seconds. The profiles of the program's "ICCProfiles" data folders are listed anew
// for every request.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSString.h"

#include <cstdint>

// One listed profile.
struct GSICCProfileDesc
{
    // The identifier by which GSICCProfile::GetNamed opens the profile (its full path).
    GSString name;
    // The profile's description; the name when an installed profile has none; possibly empty for
    // data-folder profiles.
    GSString description;
    std::uint32_t deviceClass = 0;
    std::uint32_t colorSpace = 0;
    GSFileSpec file;
};

// The file of a profile name; empty when none is found.
GSFileSpec ResolveProfileFile(const GSString& name);
// The same search.
GSFileSpec FindProfileFile(const GSString& name);
// True when the file exists as it is, or with the extension ".icc", or with ".icm"; the spec keeps
// the last form tried.
bool FindWithICCExtension(GSFileSpec& spec);
// The colour folders searched for installed profiles, in search order (existing folders only).
GSDynaArray<GSString> GetColorProfileFolders();
// Refills the installed list (at most once in 5 seconds).
void RefreshInstalledProfiles();
// Makes the next RefreshInstalledProfiles refill the list at once.
void InvalidateInstalledProfiles();
// Appends the matching profiles of the program's "ICCProfiles" data folders (0 filters: any).
void AddProfilesFromDataFolders(std::uint32_t colorSpace, std::uint32_t deviceClass,
                                GSDynaArray<GSICCProfileDesc>& list);
// The installed and data-folder profiles that pass both filters (0: any), installed ones first.
GSDynaArray<GSICCProfileDesc> ListInstalledProfiles(std::uint32_t colorSpace, std::uint32_t deviceClass);
