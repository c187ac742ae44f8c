// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of a file inside the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // Writes bytes to a file inside the folder (its missing folders made) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

// A file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderEntryNames(const std::filesystem::path& folder);

// The external sample files folder (read-only).
std::filesystem::path ExternalTestData();
