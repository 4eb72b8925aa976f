// The colour system and desktop composition bindings.

#include "colour/system/GSCMS.h"

#include "foundation/services/GSSystemHelpers.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Appends one line to the program's log file ("Quillmere.log" in the program folder); failures
// are ignored.
void AppendLineToLog(const std::string& line)
{
    GSFileSpec log = GetProgramFolder();
    // Without a program folder there is no place for the log, and the line is dropped.
    if (!log.IsSet())
        return;
    log.SetFileName(GSString("Quillmere.log"));
    const char* path = log.Path().CString();
    if (!path)
        return;
    // Append mode creates the file when it is missing and keeps earlier lines. Binary mode writes
    // the line end as a single LF, without the translation Windows makes in text mode. The file is
    // opened and closed for each line, so it is not held open between calls.
    if (std::FILE* file = std::fopen(path, "ab")) {
        std::fputs(line.c_str(), file);
        std::fputs("\n", file);
        std::fclose(file);
    }
}

} // namespace

// Names the Windows colour management library; the methods below look up its functions by name
// through CachedEntry and report failure when one is not there.
GSCMS::GSCMS() : GSDLLLoader("mscms.dll", false) {}

GSCMSProfileHandle GSCMS::OpenColorProfile(const GSCMSProfileDescription* profile,
                                           std::uint32_t desiredAccess, std::uint32_t shareMode,
                                           std::uint32_t creationMode)
{
    // From Vista on the WCS variant is used, which takes three profile descriptions. Only the
    // first is supplied; the two null arguments leave out the others.
    if (IsWindowsVistaOrLater()) {
        using Entry = void* (*)(const GSCMSProfileDescription*, const GSCMSProfileDescription*,
                                const GSCMSProfileDescription*, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t);
        auto entry = CachedEntry<Entry>(m_wcsOpenColorProfileA, "WcsOpenColorProfileA");
        // If this entry is missing the result is null; the older OpenColorProfileA is not tried as
        // a second choice.
        return entry ? entry(profile, nullptr, nullptr, desiredAccess, shareMode, creationMode, 1) : nullptr;
    }
    using Entry = void* (*)(const GSCMSProfileDescription*, std::uint32_t, std::uint32_t, std::uint32_t);
    // The older function takes a single description and no flags, hence its own Entry type and its
    // own cache member.
    auto entry = CachedEntry<Entry>(m_openColorProfileA, "OpenColorProfileA");
    return entry ? entry(profile, desiredAccess, shareMode, creationMode) : nullptr;
}

// Gives back a handle obtained from OpenColorProfile. When the function is missing the result is
// 0, the same value Windows uses for failure, so callers need only one test.
std::int32_t GSCMS::CloseColorProfile(GSCMSProfileHandle profile)
{
    using Entry = std::int32_t (*)(void*);
    auto entry = CachedEntry<Entry>(m_closeColorProfile, "CloseColorProfile");
    return entry ? entry(profile) : 0;
}

std::int32_t GSCMS::IsColorProfileValid(GSCMSProfileHandle profile, std::int32_t* valid)
{
    using Entry = std::int32_t (*)(void*, std::int32_t*);
    auto entry = CachedEntry<Entry>(m_isColorProfileValid, "IsColorProfileValid");
    // Without the function, valid is not written, so a caller must look at the result before
    // reading it.
    return entry ? entry(profile, valid) : 0;
}

std::int32_t GSCMS::EnumColorProfilesW(const char16_t* machineName, void* enumRecord, std::uint8_t* buffer,
                                       std::uint32_t* size, std::uint32_t* profileCount)
{
    using Entry = std::int32_t (*)(const char16_t*, void*, std::uint8_t*, std::uint32_t*, std::uint32_t*);
    auto entry = CachedEntry<Entry>(m_enumColorProfilesW, "EnumColorProfilesW");
    // A missing function returns 0 without a log entry, and size and profileCount keep their old
    // values.
    if (!entry)
        return 0;
    errno = 0;
    std::int32_t result = entry(machineName, enumRecord, buffer, size, profileCount);
    if (result != 0)
        return result;
    int error = errno;
    if (!buffer && error == kErrorInsufficientBuffer)
        return 1;
    AppendLineToLog("Fehler in: EnumColorProfiles, Fehlernummer: " + std::to_string(error));
    return 0;
}

// The narrow and the wide version are separate exports with separate cache members. When the
// function is missing, buffer and size stay untouched.
std::int32_t GSCMS::GetColorDirectoryA(const char* machineName, char* buffer, std::uint32_t* size)
{
    using Entry = std::int32_t (*)(const char*, char*, std::uint32_t*);
    auto entry = CachedEntry<Entry>(m_getColorDirectoryA, "GetColorDirectoryA");
    return entry ? entry(machineName, buffer, size) : 0;
}

std::int32_t GSCMS::GetColorDirectoryW(const char16_t* machineName, char16_t* buffer, std::uint32_t* size)
{
    using Entry = std::int32_t (*)(const char16_t*, char16_t*, std::uint32_t*);
    // Windows wide characters are 16-bit units like char16_t, so the pointers pass through without
    // conversion.
    auto entry = CachedEntry<Entry>(m_getColorDirectoryW, "GetColorDirectoryW");
    return entry ? entry(machineName, buffer, size) : 0;
}

std::int32_t GSCMS::GetStandardColorSpaceProfileW(const char16_t* machineName, std::uint32_t colorSpace,
                                                  char16_t* buffer, std::uint32_t* size)
{
    using Entry = std::int32_t (*)(const char16_t*, std::uint32_t, char16_t*, std::uint32_t*);
    // The Entry type has to repeat the parameters of the exported function, because the compiler
    // cannot check a function that is found by name at run time.
    auto entry = CachedEntry<Entry>(m_getStandardColorSpaceProfileW, "GetStandardColorSpaceProfileW");
    return entry ? entry(machineName, colorSpace, buffer, size) : 0;
}

std::int32_t GSCMS::SelectCMM(std::uint32_t cmmId)
{
    using Entry = std::int32_t (*)(std::uint32_t);
    // Returns what Windows reports, or 0 when the function is missing; nothing is remembered here
    // about the selection.
    auto entry = CachedEntry<Entry>(m_selectCMM, "SelectCMM");
    return entry ? entry(cmmId) : 0;
}

// Builds one transform from a row of profiles. The two counts must match the lengths of their
// arrays, which are handed on unchecked. The caller owns the handle and releases it with
// DeleteColorTransform; null means that no transform was made.
GSCMSTransformHandle GSCMS::CreateMultiProfileTransform(GSCMSProfileHandle* profiles,
                                                        std::uint32_t profileCount, std::uint32_t* intents,
                                                        std::uint32_t intentCount, std::uint32_t flags,
                                                        std::uint32_t cmmIndex)
{
    using Entry =
        void* (*)(void**, std::uint32_t, std::uint32_t*, std::uint32_t, std::uint32_t, std::uint32_t);
    auto entry = CachedEntry<Entry>(m_createMultiProfileTransform, "CreateMultiProfileTransform");
    return entry ? entry(profiles, profileCount, intents, intentCount, flags, cmmIndex) : nullptr;
}

std::int32_t GSCMS::DeleteColorTransform(GSCMSTransformHandle transform)
{
    using Entry = std::int32_t (*)(void*);
    // For handles from CreateMultiProfileTransform only; profile handles go to CloseColorProfile.
    auto entry = CachedEntry<Entry>(m_deleteColorTransform, "DeleteColorTransform");
    return entry ? entry(transform) : 0;
}

// Converts a block of pixels from one bitmap layout to another. Source and destination have
// separate formats and strides, and the caller provides a destination large enough for height
// rows. All arguments are passed on unchanged, including the callback and its data.
std::int32_t GSCMS::TranslateBitmapBits(GSCMSTransformHandle transform, void* sourceBits,
                                        std::int32_t sourceFormat, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t sourceStride, void* destinationBits,
                                        std::int32_t destinationFormat, std::uint32_t destinationStride,
                                        void* progressCallback, void* callbackData)
{
    using Entry = std::int32_t (*)(void*, void*, std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                   void*, std::int32_t, std::uint32_t, void*, void*);
    auto entry = CachedEntry<Entry>(m_translateBitmapBits, "TranslateBitmapBits");
    // On 0 the destination cannot be taken as converted; with the function missing it was not
    // touched at all.
    return entry ? entry(transform, sourceBits, sourceFormat, width, height, sourceStride, destinationBits,
                         destinationFormat, destinationStride, progressCallback, callbackData)
                 : 0;
}

// Converts single colours rather than bitmap rows: both arrays must have room for count colours,
// each in the layout given by its own type.
std::int32_t GSCMS::TranslateColors(GSCMSTransformHandle transform, void* inputColors, std::uint32_t count,
                                    std::int32_t inputType, void* outputColors, std::int32_t outputType)
{
    using Entry = std::int32_t (*)(void*, void*, std::uint32_t, std::int32_t, void*, std::int32_t);
    auto entry = CachedEntry<Entry>(m_translateColors, "TranslateColors");
    return entry ? entry(transform, inputColors, count, inputType, outputColors, outputType) : 0;
}

GSCMS* GetGSCMS()
{
    // Built on the first call, which C++ makes safe even when several threads arrive together, and
    // kept until the program ends. All callers share this one object and its cached entries, and
    // must not delete it.
    static GSCMS cms;
    return &cms;
}
