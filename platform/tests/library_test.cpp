/*
 * Checks that a shared library loads by absolute path and is refused by bare name, and that the
 * processor count follows the affinity mask.
 */
#include "platform/library/DynamicLibrary.h"
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sched.h>

TEST(DynamicLibrary, TheSystemFolderHoldsTheCLibrary)
{
    const std::string& folder = platform::SystemLibraryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/libc.so.6"));
}

TEST(DynamicLibrary, OnlyAbsolutePathsAreLoaded)
{
    std::string error;
    // The same name loads below once the folder is put in front, so only the missing path causes
    // this refusal.
    EXPECT_EQ(platform::OpenLibrary("libc.so.6", &error), nullptr);
    EXPECT_FALSE(error.empty());
    void* library = platform::OpenLibrary(platform::SystemLibraryFolder() + "/libc.so.6", &error);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::LibrarySymbol(library, "strlen"), nullptr);
    EXPECT_EQ(platform::LibrarySymbol(library, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(platform::LibrarySymbol(nullptr, "strlen"), nullptr);
    platform::CloseLibrary(library);
    platform::CloseLibrary(nullptr);
}

TEST(SystemInfo, ProcessorsFromTheAffinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    // CPU_COUNT counts the set bits: pinned to two processors, the test expects 2 on any machine.
    EXPECT_EQ(platform::UsableProcessorCount(), CPU_COUNT(&set));
}
