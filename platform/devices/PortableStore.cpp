/*
 * Gives PortableStore its default name listing and opens the attached stores: the MTP stores
 * first, then one FolderStore for each removable volume folder. Looking a store up by device id
 * opens them all and keeps only the match.
 */
#include "platform/devices/PortableStore.h"

#include "platform/devices/DriveRoots.h"
#include "platform/devices/FolderStore.h"
#include "platform/devices/MtpStore.h"

namespace tarnwick {

PortableStore::~PortableStore() = default;

// Default for stores whose listing already holds every name: each child's name is moved out and
// appended, and names is not cleared first.
bool PortableStore::ListNames(const std::string& id, std::vector<std::string>& names)
{
    std::vector<StoreObject> children;
    if (!ListChildren(id, children))
        return false;
    for (StoreObject& child : children)
        names.push_back(std::move(child.name));
    return true;
}

std::vector<std::unique_ptr<PortableStore>> OpenPortableStores(std::string* reason)
{
    std::vector<std::unique_ptr<PortableStore>> stores = OpenMtpStores(reason);
    for (const std::string& folder : RemovableVolumeFolders())
        stores.push_back(std::make_unique<FolderStore>(folder));
    return stores;
}

std::unique_ptr<PortableStore> OpenPortableStore(const std::string& deviceId)
{
    for (std::unique_ptr<PortableStore>& store : OpenPortableStores())
        if (store->DeviceId() == deviceId)
            return std::move(store);
    return nullptr;
}

} // namespace tarnwick
