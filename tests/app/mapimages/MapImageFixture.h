// The world of the map-image manager's tests: a "DVD" folder of series, made
// read-only as a disc is, and files compared as the command-line tools see them.
#pragma once

#include "support/TempFolder.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mapimagetest {

// Writes a folder series of rows × columns flat segments into the folder.
void WriteFolderSeries(const std::filesystem::path& folder, int rows, int columns, int seed);
// Writes a packed series of rows × columns flat segments into the file.
void WritePackedSeries(const std::string& path, int rows, int columns, int seed);
// Takes the write permission from every file and folder below the root (a
// disc), or gives it back.
void SetReadOnly(const std::filesystem::path& root, bool readOnly);
// True when the two trees hold the same files with the same bytes ("diff -r").
bool SameTrees(const std::string& a, const std::string& b, std::string& output);
// The modification time as "stat -c %Y" prints it.
std::string ModificationTime(const std::string& path);
mode_t Mode(const std::string& path);
std::string ReadFile(const std::string& path);
// Running as the super-user, for whom permission bits do not stop writing.
bool IsSuperUser();

// A temporary folder whose read-only parts are made writable before it goes.
class DiscFolder {
public:
    DiscFolder() = default;
    ~DiscFolder();
    DiscFolder(const DiscFolder&) = delete;
    DiscFolder& operator=(const DiscFolder&) = delete;
    const std::filesystem::path& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return m_folder.File(name); }

private:
    TempFolder m_folder;
};

} // namespace mapimagetest
