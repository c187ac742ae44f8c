/*
 * Keeps a list of the relative path and size of each file written under the root, safe to add to
 * from several threads. It saves the list sorted, behind a signature line, as a file in the root.
 * Static helpers read that file back, either to check every listed file against its size or to
 * delete the listed files and the folders this empties.
 */
#include "Manifest.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tarnwick::sample {

void Manifest::Record(const std::filesystem::path& path)
{
    std::error_code error;
    // The size is taken from disk, so a file must be fully written and closed before it is
    // recorded.
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error)
        throw std::runtime_error("cannot find the written file " + path.string());
    // Generic form gives forward slashes, so the saved list reads the same on every platform.
    const std::string relative = std::filesystem::relative(path, m_root).generic_string();
    const std::lock_guard<std::mutex> lock(m_lock);
    m_files.emplace_back(relative, size);
}

void Manifest::Write(const std::string& relative, const std::string& bytes)
{
    const std::filesystem::path path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close also catches a failure while the last bytes are flushed.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    Record(path);
}

size_t Manifest::Count() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_files.size();
}

uint64_t Manifest::TotalBytes() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    uint64_t total = 0;
    for (const auto& file : m_files)
        total += file.second;
    return total;
}

void Manifest::Save(const std::string& signature) const
{
    std::vector<std::pair<std::string, uint64_t>> files;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        // The list is copied under the lock, so sorting and formatting do not block threads still
        // recording.
        files = m_files;
    }
    // Sorting makes the saved list depend only on the files written, not on the order threads
    // recorded them.
    std::sort(files.begin(), files.end());
    std::ostringstream text;
    text << signature << '\n';
    for (const auto& [path, size] : files)
        text << size << ' ' << path << '\n';
    const std::filesystem::path path = m_root / kFileName;
    std::ofstream out(path, std::ios::trunc);
    out << text.str();
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void Manifest::RemoveListed(const std::filesystem::path& root)
{
    std::ifstream in(root / kFileName);
    std::string line;
    std::vector<std::filesystem::path> folders;
    for (bool first = true; std::getline(in, line); first = false) {
        if (first)
            continue; // the signature
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        // Normalising folds "a/../../x" to "../x", which the check below then refuses.
        const std::filesystem::path relative = std::filesystem::path(line.substr(blank + 1)).lexically_normal();
        if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
            continue; // never outside the data folder
        std::error_code error;
        std::filesystem::remove(root / relative, error);
        // Every ancestor is noted: "Legends/NZSample/x.jpg" adds "Legends/NZSample" and "Legends".
        for (auto folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
            folders.push_back(folder);
    }
    in.close();
    // Deepest first, so that a folder's emptied sub-folders are gone before it.
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
        // Depth is the number of path elements.
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& folder : folders) {
        std::error_code error;
        // Only folders left empty are removed, so any unlisted file keeps its folder.
        if (std::filesystem::is_empty(root / folder, error) && !error)
            std::filesystem::remove(root / folder, error);
    }
    std::error_code error;
    std::filesystem::remove(root / kFileName, error);
}

bool Manifest::Verify(const std::filesystem::path& root, const std::string& signature, std::string* reason)
{
    std::ifstream in(root / kFileName);
    std::string line;
    // A missing list and an empty one both mean nothing has been made.
    if (!in || !std::getline(in, line)) {
        *reason = "no sample data yet";
        return false;
    }
    if (line != signature) {
        *reason = "the tool or its inputs changed";
        return false;
    }
    size_t files = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint64_t size = 0;
        fields >> size;
        // Skips the single blank after the size; the rest of the line is the path.
        fields.ignore(1);
        std::string path;
        std::getline(fields, path);
        std::error_code error;
        // A missing file sets the error, and its reported size is not trusted.
        if (std::filesystem::file_size(root / path, error) != size || error) {
            *reason = path + " is missing or changed";
            return false;
        }
        ++files;
    }
    // A list with a signature but no files is not taken as complete.
    if (files == 0) {
        *reason = "the list of sample files is empty";
        return false;
    }
    return true;
}

} // namespace tarnwick::sample
