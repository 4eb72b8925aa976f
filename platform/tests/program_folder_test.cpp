/*
 * Checks that the program's path is a real file named platform_tests, so renaming the binary fails
 * here, and that ProgramFolder is its parent.
 */
#include "platform/process/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolder, NamesTheFolderOfTheRunningTestProgram)
{
    const std::string& path = platform::ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_EQ(platform::ProgramFolder(), std::filesystem::path(path).parent_path().string());
}
