// CQuillonDeviceManager: finds the portable device that holds a unit's
// description (the companion description "Quillon.xml" or a Garmin
// "GarminDevice.xml"): MTP devices first, then the folders of mounted
// removable volumes, each searched depth first from its root.
#pragma once

#include "foundation/StringX.h"
#include "gps/QuillonDevice.h"
#include "gps/devices/DeviceEndPoint.h"

#include <memory>
#include <vector>

class CQuillonDeviceManager {
public:
    CQuillonDeviceManager();
    virtual ~CQuillonDeviceManager();
    CQuillonDeviceManager(const CQuillonDeviceManager&) = delete;
    CQuillonDeviceManager& operator=(const CQuillonDeviceManager&) = delete;

    // The first device whose storage holds a description; null when none does.
    std::unique_ptr<CQuillonDevice> FindDevice();
    // The device of that id, without a description looked for; null when it
    // is not attached or cannot be opened.
    std::unique_ptr<CQuillonDevice> OpenDevice(const CStringX& deviceId);
    // One entry per storage of every MTP device (the device itself when it
    // shows none).
    void ListStorages(std::vector<CDeviceEndPoint>& list);

    // Looks for a description file below the folder, depth first; the device
    // is given it when found. With the skip list, folders of help, tutorials,
    // trackers, points of interest, Android's own files and backups, and
    // hidden ones, are not entered.
    static bool SearchFolder(const CStringX& folderId, CQuillonDevice& device, bool skipList);
};
