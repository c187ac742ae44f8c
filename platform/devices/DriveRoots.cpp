/*
 * Lists the folders where units may be found. A machine setting, when present, overrides both
 * lists; otherwise mounted volumes are filtered by file-system type, and removable ones are picked
 * by mount path with the desktop's MTP mounts appended after them.
 */
#include "platform/devices/DriveRoots.h"

#include "platform/SettingsStore.h"

#include <QStorageInfo>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

// File systems that hold no unit: the kernel's own views and memory file
// systems, and volumes reached over a network.
constexpr std::string_view kSkippedTypes[] = {
    "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs", "debugfs",
    "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "pstore", "binfmt_misc", "autofs",
    "efivarfs", "rpc_pipefs", "nsfs", "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
    "glusterfs", "fuse.sshfs", "fuse.davfs2", "davfs", "fuse.gvfsd-fuse", "fuse.portal",
};

// Splits the setting at semicolons and drops empty pieces, so "a;;b;" gives a and b. A setting
// that exists but is empty gives an empty list, which still overrides the volume scan.
std::optional<std::vector<std::string>> ConfiguredRoots()
{
    const std::optional<std::string> text = ReadSettingsText("DriveRoots", "Machine");
    if (!text)
        return std::nullopt;
    std::vector<std::string> roots;
    size_t start = 0;
    while (start <= text->size()) {
        // find returns npos when no semicolon follows, so min makes the last piece run to the end
        // of the text.
        const size_t end = std::min(text->find(';', start), text->size());
        if (end > start)
            roots.push_back(text->substr(start, end - start));
        // After the last piece, start passes the size and ends the loop.
        start = end + 1;
    }
    return roots;
}

bool IsSkippedType(const QByteArray& type)
{
    // Names are compared exactly, so fuse.sshfs must be listed whole, and any type not listed
    // counts as usable.
    const std::string_view name(type.constData(), static_cast<size_t>(type.size()));
    return std::find(std::begin(kSkippedTypes), std::end(kSkippedTypes), name) != std::end(kSkippedTypes);
}

std::vector<QStorageInfo> UsableVolumes()
{
    std::vector<QStorageInfo> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !IsSkippedType(volume.fileSystemType()))
            volumes.push_back(volume);
    return volumes;
}

bool StartsWith(const std::string& text, std::string_view start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

std::vector<std::string> DriveRoots()
{
    if (std::optional<std::vector<std::string>> configured = ConfiguredRoots())
        return *configured;
    std::vector<std::string> roots;
    for (const QStorageInfo& volume : UsableVolumes())
        roots.push_back(volume.rootPath().toStdString());
    return roots;
}

std::vector<std::string> RemovableVolumeFolders()
{
    if (std::optional<std::vector<std::string>> configured = ConfiguredRoots())
        return *configured;
    std::vector<std::string> folders;
    for (const QStorageInfo& volume : UsableVolumes()) {
        const std::string root = volume.rootPath().toStdString();
        // Only mount points under /media/ or /run/media/ count as removable, and the trailing
        // slash keeps a folder such as /mediafoo out.
        if (StartsWith(root, "/media/") || StartsWith(root, "/run/media/"))
            folders.push_back(root);
    }
    // The desktop's MTP mounts hold a phone the MTP library then cannot open.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code error;
        std::vector<std::string> mounts;
        // Any error ends the scan quietly, so a missing gvfs folder adds no mounts.
        for (fs::directory_iterator entry(fs::path(runtime) / "gvfs", error); !error && entry != fs::directory_iterator();
             entry.increment(error))
            if (StartsWith(entry->path().filename().string(), "mtp:") && entry->is_directory(error))
                mounts.push_back(entry->path().string());
        // Sorted so the MTP mounts come in a fixed order, after the removable volumes.
        std::sort(mounts.begin(), mounts.end());
        folders.insert(folders.end(), mounts.begin(), mounts.end());
    }
    return folders;
}

} // namespace tarnwick
