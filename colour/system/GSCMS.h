#pragma once
// The run-time binding of the Windows colour system ("mscms.dll"). The library does not exist
// here: every GSCMS wrapper answers 0 (or a null handle) without calling anything. Little CMS
// does every colour transform; the callers fall back to it.

#include "foundation/services/GSDLLLoader.h"

#include <atomic>
#include <cstdint>

// Handles of the colour system's profiles and transforms.
using GSCMSProfileHandle = void*;
using GSCMSTransformHandle = void*;

// The description of a profile to open: its kind (a file name or a memory block), the data and
// its size in bytes.
struct GSCMSProfileDescription
{
    std::uint32_t type = 0;
    void* data = nullptr;
    std::uint32_t size = 0;
};

class GSCMS : public GSDLLLoader
{
public:
    // The colour system's error code of a buffer that is too small.
    static constexpr std::int32_t kErrorInsufficientBuffer = 122;

    // Finds "mscms.dll" by name; the library is never freed.
    GSCMS();

    GSCMSProfileHandle OpenColorProfile(const GSCMSProfileDescription* profile, std::uint32_t desiredAccess,
                                        std::uint32_t shareMode, std::uint32_t creationMode);
    std::int32_t CloseColorProfile(GSCMSProfileHandle profile);
    std::int32_t IsColorProfileValid(GSCMSProfileHandle profile, std::int32_t* valid);
    // On failure: 1 for a size query (null buffer) that found the buffer too small; otherwise a
    // line naming the error goes to the program's log file, and 0.
    [[nodiscard]] std::int32_t EnumColorProfilesW(const char16_t* machineName, void* enumRecord,
                                                  std::uint8_t* buffer, std::uint32_t* size,
                                                  std::uint32_t* profileCount);
    std::int32_t GetColorDirectoryA(const char* machineName, char* buffer, std::uint32_t* size);
    std::int32_t GetColorDirectoryW(const char16_t* machineName, char16_t* buffer, std::uint32_t* size);
    std::int32_t GetStandardColorSpaceProfileW(const char16_t* machineName, std::uint32_t colorSpace,
                                               char16_t* buffer, std::uint32_t* size);
    std::int32_t SelectCMM(std::uint32_t cmmId);
    GSCMSTransformHandle CreateMultiProfileTransform(GSCMSProfileHandle* profiles, std::uint32_t profileCount,
                                                     std::uint32_t* intents, std::uint32_t intentCount,
                                                     std::uint32_t flags, std::uint32_t cmmIndex);
    std::int32_t DeleteColorTransform(GSCMSTransformHandle transform);
    std::int32_t TranslateBitmapBits(GSCMSTransformHandle transform, void* sourceBits,
                                     std::int32_t sourceFormat, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t sourceStride, void* destinationBits,
                                     std::int32_t destinationFormat, std::uint32_t destinationStride,
                                     void* progressCallback, void* callbackData);
    std::int32_t TranslateColors(GSCMSTransformHandle transform, void* inputColors, std::uint32_t count,
                                 std::int32_t inputType, void* outputColors, std::int32_t outputType);

private:
    std::atomic<void*> m_wcsOpenColorProfileA{nullptr};
    std::atomic<void*> m_openColorProfileA{nullptr};
    std::atomic<void*> m_closeColorProfile{nullptr};
    std::atomic<void*> m_isColorProfileValid{nullptr};
    std::atomic<void*> m_enumColorProfilesW{nullptr};
    std::atomic<void*> m_getColorDirectoryA{nullptr};
    std::atomic<void*> m_getColorDirectoryW{nullptr};
    std::atomic<void*> m_getStandardColorSpaceProfileW{nullptr};
    std::atomic<void*> m_selectCMM{nullptr};
    std::atomic<void*> m_createMultiProfileTransform{nullptr};
    std::atomic<void*> m_deleteColorTransform{nullptr};
    std::atomic<void*> m_translateBitmapBits{nullptr};
    std::atomic<void*> m_translateColors{nullptr};
};

// The process-wide instance, made on first use (thread-safe) and destroyed at exit.
GSCMS* GetGSCMS();
