#pragma once
// A private folder for tests that touch the file system: under $QM_TEST_TMP (set by CTest) or the
// system's temporary folder, made fresh for each test and removed with everything in it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

class TestFolder
{
public:
    TestFolder() : TestFolder(DefaultParent()) {}
    // A folder in the given parent: the system's temporary folder for paths that must stay short
    // (the address of a Unix-domain socket holds at most 107 bytes).
    explicit TestFolder(const std::string& parent)
    {
        std::string pattern = parent + "/qm-file-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no test folder");
        m_path = pattern;
    }
    ~TestFolder()
    {
        std::error_code error;
        // Read-only files and folders made by a test must not stop the clean-up.
        for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_path, error);
    }
    static std::string DefaultParent()
    {
        if (const char* root = std::getenv("QM_TEST_TMP"); root && root[0]) {
            std::filesystem::create_directories(root);
            return root;
        }
        return SystemTemporaryFolder();
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    static std::string SystemTemporaryFolder() { return std::filesystem::temp_directory_path().string(); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
    // Names in the folder, sorted.
    std::string Listing() const
    {
        std::string names;
        std::vector<std::string> all;
        for (auto& entry : std::filesystem::directory_iterator(m_path))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        for (auto& n : all)
            names += n + " ";
        return names;
    }

private:
    std::string m_path;
};
