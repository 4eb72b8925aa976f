// dlopen and dlsym behind the library interface.

#include "platform/library/DynamicLibrary.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>

namespace platform {

void* OpenLibrary(const std::string& absolutePath, std::string* error)
{
    if (absolutePath.empty() || absolutePath.front() != '/') {
        if (error)
            *error = "not an absolute path";
        return nullptr;
    }
    void* library = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* reason = dlerror();
        *error = reason ? reason : "cannot load the library";
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

void CloseLibrary(void* library)
{
    if (library)
        dlclose(library);
}

const std::string& SystemLibraryFolder()
{
    // The folder of the C library this process runs with, found through a function that only the
    // C library defines (sanitizer run-times replace the common ones).
    static const std::string folder = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) == 0 || !info.dli_fname)
            return std::string();
        std::string path = info.dli_fname;
        std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return std::string();
        return path.substr(0, slash);
    }();
    return folder;
}

} // namespace platform
