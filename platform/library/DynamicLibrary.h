#pragma once
// Libraries loaded at run time. A library is always loaded from an absolute path, so the system's
// library search never picks a file by its bare name; the current folder is never changed. The
// libraries the loaded one depends on are found by the system's usual rules (and by the loaded
// library's own run path).

#include <string>

namespace platform {

// Loads the library at an absolute path; its handle, or null when the path is not absolute or
// the library cannot be loaded (`error`, when given, then receives the system's reason).
void* OpenLibrary(const std::string& absolutePath, std::string* error = nullptr);
// The address of an exported symbol, or null.
void* LibrarySymbol(void* library, const char* name);
// Gives back one load of the library (null is ignored).
void CloseLibrary(void* library);

// The folder of the system's shared libraries (the one holding the C library), without a final
// '/'; "" when it cannot be told.
const std::string& SystemLibraryFolder();

} // namespace platform
