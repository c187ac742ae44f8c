/*
 * Creates a uniquely named folder under the system temporary directory when constructed, gives out
 * paths inside it, and deletes it with its contents when destroyed. The free helpers read files,
 * list folders and name the sample data folder.
 */
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp rewrites the Xs in place, so pattern then holds the created path. A failure throws,
    // so no object exists without its folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; removal failures are ignored.
    std::filesystem::remove_all(m_path, error);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::string path = File(name);
    std::error_code error;
    // Makes parent folders for nested names such as "a/b.txt". Errors are ignored, and the path is
    // returned even when the file could not be written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened yields an empty range and so an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> FolderEntryNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets error and produces no entries, giving an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path ExternalTestData()
{
    return TARNWICK_EXTERNAL_TESTDATA;
}
