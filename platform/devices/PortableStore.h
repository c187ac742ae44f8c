// The storage of a portable device as the program sees it: a tree of named
// objects (folders and files, each with its modification time) below a root
// object "DEVICE", whose files can be read, written with progress and
// deleted. MTP devices (phones, some Garmin units) and mounted folders (a
// unit or card mounted by the desktop) are both stores.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// The id of every store's root object.
inline constexpr const char* kStoreRootId = "DEVICE";

struct StoreObject {
    std::string id;
    std::string name; // the file name, as the device keeps it
    bool folder = false;
    // A storage (an MTP device's storage area) directly below the root.
    bool storage = false;
    // Seconds since 1970 UTC; 0 when the device gives none.
    std::time_t modified = 0;
    uint64_t size = 0;
};

// Called with the fraction written (0 to 1); true cancels the write.
using StoreProgress = std::function<bool(double)>;

class PortableStore {
public:
    virtual ~PortableStore();

    // The device's own id (an MTP device's serial number, a folder's path)
    // and the name it shows.
    virtual std::string DeviceId() const = 0;
    virtual std::string FriendlyName() const = 0;

    // The objects directly below an object, in the device's order; false
    // when it cannot be listed.
    virtual bool ListChildren(const std::string& id, std::vector<StoreObject>& children) = 0;
    // The names of everything directly below a folder, what ListChildren
    // leaves out included (on a folder store a link or a pipe): a new object
    // can take none of them. False when the folder cannot be listed.
    virtual bool ListNames(const std::string& id, std::vector<std::string>& names);
    // One object's description; false when there is none.
    virtual bool Describe(const std::string& id, StoreObject& object) = 0;
    // A file's bytes, appended; false when it cannot be read.
    virtual bool Read(const std::string& id, std::vector<uint8_t>& bytes) = 0;
    // Writes a new file below the folder; the new object's id, or none when
    // the write failed or progress cancelled it (nothing is left behind).
    virtual std::optional<std::string> Write(const std::string& folderId, const std::string& fileName,
                                             const uint8_t* data, size_t size, const StoreProgress& progress) = 0;
    // Why the last Write gave no object, in the system's or the device's
    // words; empty after one that wrote or was cancelled, or that the store
    // could give no reason for.
    const std::string& WriteFailure() const { return m_writeFailure; }
    // A new folder below a folder; none when it cannot be made.
    virtual std::optional<std::string> CreateFolder(const std::string& parentId, const std::string& name) = 0;
    virtual bool Delete(const std::string& id) = 0;

protected:
    std::string m_writeFailure;
};

// The stores attached now, each open: MTP devices first (a device that
// cannot be opened, such as one a desktop MTP mount holds, is left out), then
// the folders of mounted removable volumes. Why MTP devices could not be
// listed, when they could not, is left in reason.
std::vector<std::unique_ptr<PortableStore>> OpenPortableStores(std::string* reason = nullptr);
// The attached store of that device id; none when it is not there or cannot be opened.
std::unique_ptr<PortableStore> OpenPortableStore(const std::string& deviceId);

} // namespace tarnwick
