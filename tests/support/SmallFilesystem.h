// A file system of a few pages mounted on a test's folder, for writes that run
// out of room as on a full disk. It is mounted in a mount namespace of the
// calling thread's own, so that no other process on the machine sees it and a
// test that dies leaves no mount behind; the thread returns to its namespace
// when the object goes. Mounting needs the right to (root in CI).
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick::test {

class SmallFilesystem {
public:
    SmallFilesystem(const std::string& folder, size_t bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // Why it could not be mounted.
    const std::string& Reason() const { return m_reason; }
    // Takes all the room left with one file of that name below the folder;
    // false when the file system never said it was full.
    bool Fill(const std::string& name) const;

private:
    bool Mount(size_t bytes);
    // Keeps the reason; false.
    bool Fail(const char* step);

    std::string m_folder;
    int m_namespace = -1;
    int m_workingFolder = -1;
    bool m_unshared = false;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace tarnwick::test
