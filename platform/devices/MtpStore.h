// A portable store on an MTP device through libmtp: the device's storages
// sit below the root "DEVICE", and every object's id is its storage id and
// object id in decimal, "storage/object" (a storage's own id is its number).
// The device id is the device's serial number.
#pragma once

#include "platform/devices/PortableStore.h"

struct LIBMTP_mtpdevice_struct;

namespace tarnwick {

class MtpStore : public PortableStore {
public:
    // Takes an opened device, released by the destructor.
    explicit MtpStore(LIBMTP_mtpdevice_struct* device);
    ~MtpStore() override;
    MtpStore(const MtpStore&) = delete;
    MtpStore& operator=(const MtpStore&) = delete;

    std::string DeviceId() const override { return m_serial; }
    std::string FriendlyName() const override { return m_name; }

    bool ListChildren(const std::string& id, std::vector<StoreObject>& children) override;
    bool Describe(const std::string& id, StoreObject& object) override;
    bool Read(const std::string& id, std::vector<uint8_t>& bytes) override;
    std::optional<std::string> Write(const std::string& folderId, const std::string& fileName, const uint8_t* data,
                                     size_t size, const StoreProgress& progress) override;
    std::optional<std::string> CreateFolder(const std::string& parentId, const std::string& name) override;
    bool Delete(const std::string& id) override;

private:
    struct ObjectId {
        uint32_t storage = 0;
        uint32_t object = 0; // the storage's top (0xFFFFFFFF) for a storage itself
    };
    static std::optional<ObjectId> Parse(const std::string& id);
    static std::string Format(uint32_t storage, uint32_t object);
    bool ListStorages(std::vector<StoreObject>& children);

    LIBMTP_mtpdevice_struct* m_device;
    std::string m_serial;
    std::string m_name;
};

// Every MTP device attached now that opens; the reason when none could be
// listed is left in reason (no device is not a failure).
std::vector<std::unique_ptr<PortableStore>> OpenMtpStores(std::string* reason = nullptr);

} // namespace tarnwick
