// The list of files the sample data consists of, kept beside it with the
// signature of what made it, so that a later run can tell at once whether
// anything is missing or stale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick::sample {

class Manifest {
public:
    static constexpr const char* kFileName = ".sample-data";

    explicit Manifest(std::filesystem::path root) : m_root(std::move(root)) {}

    const std::filesystem::path& Root() const { return m_root; }
    // Records a file written under the root (any thread); throws when it is missing.
    void Record(const std::filesystem::path& path);
    // Writes the bytes to root/relative (folders made as needed) and records them.
    void Write(const std::string& relative, const std::string& bytes);
    size_t Count() const;
    uint64_t TotalBytes() const;
    // Writes the list with the signature on its first line.
    void Save(const std::string& signature) const;

    // Removes the files a saved list names (and the folders this leaves
    // empty), then the list; files and folders it does not name stay.
    static void RemoveListed(const std::filesystem::path& root);

    // True when the list exists, carries the signature and every file in it
    // exists with its recorded size; otherwise false and the reason.
    static bool Verify(const std::filesystem::path& root, const std::string& signature, std::string* reason);

private:
    std::filesystem::path m_root;
    mutable std::mutex m_lock;
    std::vector<std::pair<std::string, uint64_t>> m_files;
};

} // namespace tarnwick::sample
