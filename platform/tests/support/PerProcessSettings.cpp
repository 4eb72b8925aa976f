// Linked into every test program: the program keeps its stored settings in a folder of its own
// below the configured one, so that test programs running side by side never read settings that
// another one is changing for the length of a test.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

struct PerProcessSettingsFolder
{
    PerProcessSettingsFolder()
    {
        const char* base = std::getenv("XDG_CONFIG_HOME");
        if (!base || base[0] != '/')
            return;
        const std::string folder = std::string(base) + "/process-" + std::to_string(::getpid());
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
            ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
} g_perProcessSettingsFolder;

} // namespace
