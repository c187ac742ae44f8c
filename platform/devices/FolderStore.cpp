/*
 * Serves a mounted folder as a portable store by resolving each object id to a chain of openat
 * calls that starts at the mount folder and refuses links at every step. NamesOf splits an id into
 * names, and Descend, through OpenFolder and OpenParent, turns those names into an open folder.
 * Every public method then acts relative to that descriptor with fstatat, openat, mkdirat or
 * unlinkat. Listing goes through ForEachEntry, which reads the folder by its descriptor rather
 * than by a path. Write clears m_writeFailure at each call and records a failure's error text
 * there.
 */
#include "platform/devices/FolderStore.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// The names of an id below the folder; none for an id that would leave it.
std::optional<std::vector<std::string>> NamesOf(const std::string& id)
{
    // The root has its own id, which callers check before this, so an empty id names nothing here;
    // a leading '/' would make the id absolute.
    if (id.empty() || id.front() == '/')
        return std::nullopt;
    std::vector<std::string> names;
    // Iterating the path splits on separators and collapses doubled ones. "Garmin//GPX/" yields
    // "Garmin", "GPX" and an empty final name, which is dropped, giving {"Garmin", "GPX"}.
    for (const fs::path& part : fs::path(id)) {
        // A "." or ".." anywhere refuses the whole id, so "Garmin/../x" is rejected rather than
        // normalised.
        if (part == ".." || part == ".")
            return std::nullopt;
        if (!part.empty())
            names.push_back(part.string());
    }
    if (names.empty())
        return std::nullopt;
    return names;
}

// O_NOFOLLOW makes openat fail when the name is a link, and O_DIRECTORY makes it fail when the
// name is not a folder, so each step lands only on a real folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Opens the named folders one below the other from an open folder, never
// through a link: a folder an id passes through that was replaced by a link
// after it was listed would otherwise take reads, writes and deletions off
// the store.
FileDescriptor Descend(FileDescriptor folder, std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last)
{
    // Each step opens the next name relative to the folder before it. Once folder tests false the
    // loop stops and that descriptor is returned. An empty range returns the starting folder
    // itself.
    for (; folder && first != last; ++first)
        folder = FileDescriptor(openat(folder.Get(), first->c_str(), kFolderFlags));
    return folder;
}

// The store's own folder is where the system mounted it, links and all.
FileDescriptor OpenRoot(const fs::path& root)
{
    return FileDescriptor(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor OpenFolder(const fs::path& root, const std::string& id)
{
    // The root id is handled apart because NamesOf would refuse it.
    if (id == kStoreRootId)
        return OpenRoot(root);
    const std::optional<std::vector<std::string>> names = NamesOf(id);
    if (!names)
        return FileDescriptor();
    return Descend(OpenRoot(root), names->begin(), names->end());
}

// The folder holding the object of an id (not the root), and the object's name in it.
FileDescriptor OpenParent(const fs::path& root, const std::string& id, std::string& name)
{
    // The root has no parent, so its id is refused outright instead of being split.
    const std::optional<std::vector<std::string>> names = id == kStoreRootId ? std::nullopt : NamesOf(id);
    if (!names)
        return FileDescriptor();
    // For "Garmin/GPX/Z1.gpx" the name is "Z1.gpx" and only "Garmin" and "GPX" are descended into;
    // a one-name id yields the store's own folder.
    name = names->back();
    return Descend(OpenRoot(root), names->begin(), names->end() - 1);
}

bool IsListedKind(const struct stat& status)
{
    // Only folders and regular files count as objects, so links, pipes, devices and sockets are
    // left out of listings and descriptions.
    return S_ISDIR(status.st_mode) || S_ISREG(status.st_mode);
}

// Calls the visitor with the open folder and the name of each entry in it
// but "." and "..", whatever its kind; false when it cannot be listed.
template <typename Visit> bool ForEachEntry(const fs::path& root, const std::string& id, Visit visit)
{
    FileDescriptor folder = OpenFolder(root, id);
    // fdopendir lists the very folder Descend opened, so each entry is later looked up against
    // that descriptor and not against a path that could be swapped.
    DIR* listing = folder ? fdopendir(folder.Get()) : nullptr;
    if (!listing)
        return false;
    // From here the DIR owns the descriptor and closedir closes it; releasing it keeps
    // FileDescriptor from closing it a second time.
    folder.Release();
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            visit(dirfd(listing), name);
    }
    closedir(listing);
    return true;
}

void FillObject(const struct stat& status, const std::string& id, const std::string& name, StoreObject& object)
{
    object.id = id;
    object.name = name;
    object.folder = S_ISDIR(status.st_mode);
    object.storage = false;
    object.modified = status.st_mtime;
    object.size = object.folder ? 0 : static_cast<uint64_t>(status.st_size);
}

} // namespace

bool IsPlainObjectName(const std::string& name)
{
    // An embedded NUL is refused because the C calls that take the name would stop at it and act
    // on a shorter name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FolderStore::FolderStore(std::string folder) : m_folder(std::move(folder)) {}

std::string FolderStore::FriendlyName() const
{
    // A folder given with a trailing separator has an empty filename, so "/media/u/GARMIN/" falls
    // back to its parent_path's filename, "GARMIN".
    const fs::path name = m_folder.filename().empty() ? m_folder.parent_path().filename() : m_folder.filename();
    return name.string();
}

std::string FolderStore::ChildId(const std::string& parentId, const std::string& name)
{
    // Ids of the root's children are bare names: ChildId(root, "Garmin") is "Garmin", and
    // ChildId("Garmin", "GPX") is "Garmin/GPX".
    return parentId == kStoreRootId ? name : parentId + "/" + name;
}

bool FolderStore::ListChildren(const std::string& id, std::vector<StoreObject>& children)
{
    std::vector<StoreObject> found;
    const bool listed = ForEachEntry(m_folder, id, [&](int folder, const std::string& name) {
        struct stat status {};
        // AT_SYMLINK_NOFOLLOW stats a link as itself, so IsListedKind drops the link instead of
        // describing its target.
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !IsListedKind(status))
            return;
        StoreObject object;
        FillObject(status, ChildId(id, name), name, object);
        found.push_back(std::move(object));
    });
    if (!listed)
        return false;
    // Directory order depends on the file system; name order is the same everywhere.
    std::sort(found.begin(), found.end(), [](const StoreObject& a, const StoreObject& b) { return a.name < b.name; });
    // Entries are gathered and sorted apart, so children already in the vector keep their place
    // and nothing is appended when listing fails.
    children.insert(children.end(), found.begin(), found.end());
    return true;
}

bool FolderStore::ListNames(const std::string& id, std::vector<std::string>& names)
{
    // Unlike ListChildren, this appends every entry's name, unsorted and unfiltered.
    return ForEachEntry(m_folder, id, [&](int, const std::string& name) { names.push_back(name); });
}

bool FolderStore::Describe(const std::string& id, StoreObject& object)
{
    struct stat status {};
    // The root is described under the store's friendly name; for any other id, OpenParent
    // overwrites name with the id's last name.
    std::string name = FriendlyName();
    if (id == kStoreRootId) {
        const FileDescriptor root = OpenRoot(m_folder);
        if (!root || fstat(root.Get(), &status) != 0)
            return false;
    } else {
        const FileDescriptor parent = OpenParent(m_folder, id, name);
        if (!parent || fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    }
    if (!IsListedKind(status))
        return false;
    FillObject(status, id, name, object);
    return true;
}

bool FolderStore::Read(const std::string& id, std::vector<uint8_t>& bytes)
{
    std::string name;
    const FileDescriptor parent = OpenParent(m_folder, id, name);
    if (!parent)
        return false;
    // Not blocking on a pipe put in a file's place: only a plain file is read.
    const FileDescriptor file(openat(parent.Get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    // O_NOFOLLOW refuses a link in the file's place. O_NONBLOCK lets the open return at once on a
    // FIFO, and the S_ISREG check on the opened file then refuses it.
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried, and a read of zero bytes means end of file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

std::optional<std::string> FolderStore::Write(const std::string& folderId, const std::string& fileName,
                                              const uint8_t* data, size_t size, const StoreProgress& progress)
{
    // The failure text is cleared first, so a successful or cancelled call leaves none behind.
    m_writeFailure.clear();
    const auto fail = [this](int error) -> std::optional<std::string> {
        m_writeFailure = std::strerror(error);
        return std::nullopt;
    };
    if (!IsPlainObjectName(fileName))
        return fail(EINVAL);
    const FileDescriptor folder = OpenFolder(m_folder, folderId);
    if (!folder)
        return fail(errno);
    // A new object: an existing file of that name is left as it is.
    const int fd = openat(folder.Get(), fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Because of O_EXCL the open fails with EEXIST when the name is already taken, even by a link.
    if (fd < 0)
        return fail(errno);
    size_t done = 0;
    int error = 0;
    bool cancelled = false;
    // With size zero the loop never runs: an empty file is created and progress is never called,
    // which also keeps the fraction below from dividing by zero.
    while (!error && !cancelled && done < size) {
        const size_t piece = std::min(kWriteChunk, size - done);
        const ssize_t put = write(fd, data + done, piece);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that returns zero is taken as EIO, so the loop cannot spin without making
        // progress.
        if (put <= 0) {
            error = put < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(put);
        // Progress is reported after each piece of at most kWriteChunk bytes, and a true answer
        // cancels. For 150 KiB written in full pieces, the fractions are about 0.43, 0.85 and 1.0.
        cancelled = progress && progress(static_cast<double>(done) / static_cast<double>(size));
    }
    // close can report a write error that was held back until then; it counts only when nothing
    // failed before.
    if (close(fd) != 0 && !error)
        error = errno;
    if (error || cancelled) {
        // The partly written file is removed on both failure and cancel. A cancel leaves
        // m_writeFailure empty, which tells it apart from a failure.
        unlinkat(folder.Get(), fileName.c_str(), 0);
        if (!cancelled)
            fail(error);
        return std::nullopt;
    }
    return ChildId(folderId, fileName);
}

std::optional<std::string> FolderStore::CreateFolder(const std::string& parentId, const std::string& name)
{
    if (!IsPlainObjectName(name))
        return std::nullopt;
    const FileDescriptor parent = OpenFolder(m_folder, parentId);
    // mkdirat fails when the name already exists, so an existing folder is never reused.
    if (!parent || mkdirat(parent.Get(), name.c_str(), 0755) != 0)
        return std::nullopt;
    return ChildId(parentId, name);
}

bool FolderStore::Delete(const std::string& id)
{
    std::string name;
    const FileDescriptor parent = OpenParent(m_folder, id, name);
    struct stat status {};
    // A link is refused rather than unlinked. The root id already fails in OpenParent.
    if (!parent || fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode))
        return false;
    // AT_REMOVEDIR removes only an empty folder; a folder that still has contents fails and stays.
    return unlinkat(parent.Get(), name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

} // namespace tarnwick
