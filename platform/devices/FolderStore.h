// A portable store on a mounted folder: a unit or card the desktop has
// mounted, or a phone behind the desktop's MTP mount, and the stores of the
// tests. Object ids are paths relative to the folder ("Garmin/GPX/Z1.gpx");
// links are neither listed nor followed, not even a folder on an id's path
// that became a link after it was listed, so nothing outside the folder is
// read, written or deleted. Only ListNames gives the names of links, pipes
// and the like.
#pragma once

#include "platform/devices/PortableStore.h"

#include <filesystem>

namespace tarnwick {

class FolderStore : public PortableStore {
public:
    // Bytes written between two reports of progress.
    static constexpr size_t kWriteChunk = 64 * 1024;

    explicit FolderStore(std::string folder);

    std::string DeviceId() const override { return m_folder.string(); }
    std::string FriendlyName() const override;

    bool ListChildren(const std::string& id, std::vector<StoreObject>& children) override;
    bool ListNames(const std::string& id, std::vector<std::string>& names) override;
    bool Describe(const std::string& id, StoreObject& object) override;
    bool Read(const std::string& id, std::vector<uint8_t>& bytes) override;
    std::optional<std::string> Write(const std::string& folderId, const std::string& fileName, const uint8_t* data,
                                     size_t size, const StoreProgress& progress) override;
    std::optional<std::string> CreateFolder(const std::string& parentId, const std::string& name) override;
    bool Delete(const std::string& id) override;

private:
    static std::string ChildId(const std::string& parentId, const std::string& name);

    std::filesystem::path m_folder;
};

// Whether a name may be a new object's name in a folder: no separator, not "." or "..".
bool IsPlainObjectName(const std::string& name);

} // namespace tarnwick
