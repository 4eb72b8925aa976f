#pragma once
// Pieces the ICC profile files share inside colour/icc/.

#include "foundation/file/GSFileSpec.h"

#include <cstdint>
#include <memory>

class GSFile;

namespace gs::icc {

// The largest profile file that is read (profiles of this size are large device links already).
constexpr std::int64_t kMaxProfileFileSize = 64 * 1024 * 1024;

// A stream open for reading on a profile file: only regular files up to kMaxProfileFileSize are
// opened (never a folder, a device or a pipe); null otherwise.
std::unique_ptr<GSFile> OpenProfileFile(const GSFileSpec& spec);

// The built-in profile names.
extern const char* const kStandardRGBName;
extern const char* const kStandardGreyName;
extern const char* const kStandardCMYKName;
extern const char* const kStandardLabName;
extern const char* const kStandardXYZName;
extern const char* const kSRGBLocalName;
extern const char* const kGrey22LocalName;
// The data file of "StandardCMYK".
extern const char* const kStandardCMYKFile;

// The colour model (0, 1, 12, 14) whose bytes a built-in name builds, else -1.
std::int32_t BuiltModelOfName(const char* name, std::int64_t length);
// True for the seven built-in names (byte for byte).
bool IsBuiltInName(const char* name, std::int64_t length);

// The program's copyright notice written into its profiles.
extern const char* const kProfileNotice;

} // namespace gs::icc
