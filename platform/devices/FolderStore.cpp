#include "platform/devices/FolderStore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace fs = std::filesystem;

bool IsPlainObjectName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FolderStore::FolderStore(std::string folder) : m_folder(std::move(folder)) {}

std::string FolderStore::FriendlyName() const
{
    const fs::path name = m_folder.filename().empty() ? m_folder.parent_path().filename() : m_folder.filename();
    return name.string();
}

std::optional<fs::path> FolderStore::PathOf(const std::string& id) const
{
    if (id == kStoreRootId)
        return m_folder;
    const fs::path relative(id);
    if (id.empty() || relative.is_absolute())
        return std::nullopt;
    for (const fs::path& part : relative)
        if (part == ".." || part == ".")
            return std::nullopt;
    return m_folder / relative;
}

std::string FolderStore::ChildId(const std::string& parentId, const std::string& name)
{
    return parentId == kStoreRootId ? name : parentId + "/" + name;
}

bool FolderStore::DescribePath(const fs::path& path, const std::string& id, StoreObject& object) const
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode))
        return false;
    object.id = id;
    object.name = id == kStoreRootId ? FriendlyName() : path.filename().string();
    object.folder = S_ISDIR(status.st_mode);
    object.storage = false;
    object.modified = status.st_mtime;
    object.size = object.folder ? 0 : static_cast<uint64_t>(status.st_size);
    return true;
}

bool FolderStore::ListChildren(const std::string& id, std::vector<StoreObject>& children)
{
    const std::optional<fs::path> folder = PathOf(id);
    if (!folder)
        return false;
    std::error_code error;
    fs::directory_iterator entry(*folder, error);
    if (error)
        return false;
    std::vector<StoreObject> found;
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        StoreObject object;
        const std::string name = entry->path().filename().string();
        if (DescribePath(entry->path(), ChildId(id, name), object))
            found.push_back(std::move(object));
    }
    // Directory order depends on the file system; name order is the same everywhere.
    std::sort(found.begin(), found.end(), [](const StoreObject& a, const StoreObject& b) { return a.name < b.name; });
    children.insert(children.end(), found.begin(), found.end());
    return true;
}

bool FolderStore::Describe(const std::string& id, StoreObject& object)
{
    const std::optional<fs::path> path = PathOf(id);
    return path && DescribePath(*path, id, object);
}

bool FolderStore::Read(const std::string& id, std::vector<uint8_t>& bytes)
{
    const std::optional<fs::path> path = PathOf(id);
    if (!path)
        return false;
    const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    uint8_t buffer[64 * 1024];
    bool good = true;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            good = false;
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(fd);
    return good;
}

std::optional<std::string> FolderStore::Write(const std::string& folderId, const std::string& fileName,
                                              const uint8_t* data, size_t size, const StoreProgress& progress)
{
    const std::optional<fs::path> folder = PathOf(folderId);
    if (!folder || !IsPlainObjectName(fileName))
        return std::nullopt;
    const fs::path path = *folder / fileName;
    // A new object: an existing file of that name is left as it is.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::nullopt;
    size_t done = 0;
    bool good = true;
    while (good && done < size) {
        const size_t piece = std::min(kWriteChunk, size - done);
        const ssize_t put = write(fd, data + done, piece);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            good = false;
            break;
        }
        done += static_cast<size_t>(put);
        if (progress && progress(static_cast<double>(done) / static_cast<double>(size)))
            good = false;
    }
    if (close(fd) != 0)
        good = false;
    if (!good) {
        unlink(path.c_str());
        return std::nullopt;
    }
    return ChildId(folderId, fileName);
}

std::optional<std::string> FolderStore::CreateFolder(const std::string& parentId, const std::string& name)
{
    const std::optional<fs::path> parent = PathOf(parentId);
    if (!parent || !IsPlainObjectName(name))
        return std::nullopt;
    if (mkdir((*parent / name).c_str(), 0755) != 0)
        return std::nullopt;
    return ChildId(parentId, name);
}

bool FolderStore::Delete(const std::string& id)
{
    const std::optional<fs::path> path = PathOf(id);
    if (!path || id == kStoreRootId)
        return false;
    struct stat status {};
    if (lstat(path->c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    return S_ISDIR(status.st_mode) ? rmdir(path->c_str()) == 0 : unlink(path->c_str()) == 0;
}

} // namespace tarnwick
