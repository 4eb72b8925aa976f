#pragma once
// Path texts taken apart and put together, and the program's current folder. Paths are UTF-8
// POSIX paths: '/' is the separator (the functions keep the names of the original platform's
// helpers, where a backslash was). Only the two current-folder functions look beyond the text.
//
// Extension rule of all of them: the extension starts at the last '.' of the path when that dot
// lies after the last separator, and includes the dot; otherwise the path has no extension and
// its extension starts at the end of the text.

#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

// Byte index where the extension starts (the length when there is none); -1 for the null string.
std::int64_t GSPathExtensionStart(const GSString& path);
// The extension with its dot, or an empty string.
GSString GSPathGetExtension(const GSString& path);
// The path without its extension.
GSString GSPathRemoveExtension(const GSString& path);
// Removes the extension (if any) and appends ext (which starts with a dot).
void GSPathReplaceExtension(GSString& path, const GSString& ext);
GSString GSPathWithExtension(const GSString& path, const GSString& ext);
// The part after the last separator (the whole path without one; empty when the path ends with
// one).
GSString GSPathGetFileName(const GSString& path);
// The part up to and including the last separator; empty without one.
GSString GSPathGetFolder(const GSString& path);
// An empty path first becomes the current folder; a path still empty becomes the name; otherwise
// a separator is added unless the path ends with one, then the name.
void GSPathAppendComponent(GSString& path, const GSString& name);
GSString GSPathJoin(const GSString& path, const GSString& name);
// Appends a separator unless the path ends with one (an empty path gets one).
void GSPathEnsureTrailingBackslash(GSString& path);
bool GSPathHasTrailingBackslash(const GSString& path);
// Removes one trailing separator, if present.
void GSPathRemoveTrailingBackslash(GSString& path);

// The program's current folder, with a trailing separator; an empty spec when none is known. It
// starts as the process's working folder. The process's own working folder is never changed
// (other threads and libraries rely on it): the program keeps its current folder itself.
GSFileSpec GSGetCurrentFolder();
// Makes the folder part of the spec (up to its last separator) the current folder; a relative
// folder is taken relative to the current one. 0 on success or when the folder part is empty, 1
// when it is not an existing folder.
[[nodiscard]] GSStatus GSSetCurrentFolder(const GSFileSpec& spec);
