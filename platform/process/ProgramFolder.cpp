/*
 * Resolves the /proc/self/exe link once for the executable's path and cuts it at the last slash
 * for the folder; both strings live in function-local statics, initialized on first use.
 */
#include "platform/process/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace platform {

const std::string& ProgramPath()
{
    static const std::string path = [] {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : p.string();
    }();
    return path;
}

const std::string& ProgramFolder()
{
    static const std::string folder = [] {
        const std::string& p = ProgramPath();
        auto slash = p.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        // For "/app" the folder is "/", not an empty string.
        return slash == 0 ? std::string("/") : p.substr(0, slash);
    }();
    return folder;
}

} // namespace platform
