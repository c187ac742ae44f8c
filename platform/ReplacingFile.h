// A file written in full before it takes the place of an earlier one: the
// bytes go to a temporary file in the target's own folder, which is renamed
// over the target only when every write succeeded. A failed or abandoned
// write leaves the earlier file as it was and no temporary file behind. A
// link in the target's place is replaced by the file, never written through.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

class ReplacingFile {
public:
    // Creates the temporary file; Failed() tells whether that worked.
    explicit ReplacingFile(std::string path);
    // Removes the temporary file unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends the bytes; false (and every later call false) after a failure.
    bool Write(const void* data, size_t size);
    // Flushes the bytes to the disk and renames the temporary file over the
    // target. False, the target untouched, when anything failed.
    bool Commit();

    bool Failed() const { return m_error != 0; }
    // The errno of the first failure, 0 when none.
    int GetError() const { return m_error; }

private:
    void Fail(int error);

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
    bool m_committed = false;
};

} // namespace tarnwick
