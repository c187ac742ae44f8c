/*
 * Locates a unit's storage through the platform's portable stores. FindDevice wraps each opened
 * store in a CQuillonDevice and keeps the first in which SearchFolder finds a description file.
 * OpenDevice wraps one store by id without searching, and ListStorages turns the storages of MTP
 * devices into endpoints.
 */
#include "gps/devices/QuillonDeviceManager.h"

#include "foundation/DebugLog.h"
#include "platform/devices/MtpStore.h"
#include "platform/devices/PortableStore.h"

namespace {

constexpr const char* kSkippedFolders[] = {"help", "tutorials", "tracker", "poi", "android", "backups"};

// Names starting with a dot and the listed names, in any letter case, are passed over, files as
// well as folders.
bool IsSkipped(const std::string& name)
{
    if (!name.empty() && name.front() == '.')
        return true;
    for (const char* skipped : kSkippedFolders)
        if (tarnwick::EqualsNoCase(name, skipped))
            return true;
    return false;
}

// The description a file name makes; 0 for none.
int DescriptionKind(const std::string& name)
{
    if (tarnwick::EqualsNoCase(name, "Quillon.xml"))
        return CQuillonDevice::kQuillonDescription;
    // The Garmin description is accepted with or without its extension.
    if (tarnwick::EqualsNoCase(name, "GarminDevice") || tarnwick::EqualsNoCase(name, "GarminDevice.xml"))
        return CQuillonDevice::kGarminDescription;
    return CQuillonDevice::kNoDescription;
}

} // namespace

CQuillonDeviceManager::CQuillonDeviceManager() = default;

CQuillonDeviceManager::~CQuillonDeviceManager() = default;

bool CQuillonDeviceManager::SearchFolder(const CStringX& folderId, CQuillonDevice& device, bool skipList)
{
    // Copied: searching a child lists further folders.
    const std::vector<tarnwick::StoreObject> children = device.ListChildren(folderId);
    for (const tarnwick::StoreObject& child : children) {
        if (skipList && IsSkipped(child.name))
            continue;
        // Children are tried in listed order and the first hit ends the whole search, so a folder
        // listed before a description file is searched to its depth first; a folder bearing a
        // description's name is only entered.
        if (const int kind = DescriptionKind(child.name); kind != CQuillonDevice::kNoDescription && !child.folder) {
            device.SetDescription(kind, folderId, child.id);
            return true;
        }
        if (child.folder && SearchFolder(child.id, device, skipList))
            return true;
    }
    return false;
}

std::unique_ptr<CQuillonDevice> CQuillonDeviceManager::FindDevice()
{
    std::string reason;
    std::vector<std::unique_ptr<tarnwick::PortableStore>> stores = tarnwick::OpenPortableStores(&reason);
    // A reason only goes to the log; the stores that did open are still searched.
    if (!reason.empty())
        DebugLog(reason);
    for (std::unique_ptr<tarnwick::PortableStore>& store : stores) {
        // A device in which nothing is found is dropped at the end of its turn.
        auto device = std::make_unique<CQuillonDevice>(std::move(store));
        if (SearchFolder(tarnwick::kStoreRootId, *device, true))
            return device;
    }
    return nullptr;
}

std::unique_ptr<CQuillonDevice> CQuillonDeviceManager::OpenDevice(const CStringX& deviceId)
{
    std::unique_ptr<tarnwick::PortableStore> store = tarnwick::OpenPortableStore(deviceId);
    if (!store)
        return nullptr;
    auto device = std::make_unique<CQuillonDevice>(std::move(store));
    // Only a device opened by id is given its id here.
    device->SetDeviceId(deviceId);
    return device;
}

void CQuillonDeviceManager::ListStorages(std::vector<CDeviceEndPoint>& list)
{
    std::string reason;
    for (std::unique_ptr<tarnwick::PortableStore>& store : tarnwick::OpenMtpStores(&reason)) {
        std::vector<tarnwick::StoreObject> children;
        store->ListChildren(tarnwick::kStoreRootId, children);
        bool any = false;
        for (const tarnwick::StoreObject& child : children) {
            if (!child.storage)
                continue;
            // An entry's label joins the device's friendly name and the storage's name with "/";
            // children that are not storages are left out.
            list.push_back({store->DeviceId(), child.id, store->FriendlyName() + "/" + child.name});
            any = true;
        }
        if (!any)
            list.push_back({store->DeviceId(), tarnwick::kStoreRootId, store->FriendlyName()});
    }
    if (!reason.empty())
        DebugLog(reason);
}
