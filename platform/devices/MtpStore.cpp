/*
 * Presents an MTP device opened through libmtp as a portable store whose ids are written "storage"
 * or "storage/object". Parse and Format translate between these ids and libmtp's storage and
 * object numbers, with kStorageTop standing for a storage's top, and the root id lists the
 * storages themselves. Most calls that reach the device clear libmtp's error stack afterwards, so
 * one call's texts do not surface in a later one; Write reads the stack first for its failure
 * text. OpenMtpStores initialises libmtp once per process and makes an MtpStore for each device
 * that opens, and each store releases its device when destroyed.
 */
#include "platform/devices/MtpStore.h"

#include <libmtp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarnwick {

namespace {

constexpr uint32_t kStorageTop = LIBMTP_FILES_AND_FOLDERS_ROOT;

void InitialiseLibrary()
{
    static std::once_flag once;
    // call_once makes LIBMTP_Init run only once, even when stores are opened from several threads.
    std::call_once(once, [] { LIBMTP_Init(); });
}

// A text libmtp allocated, taken over.
std::string TakeText(char* text)
{
    // A null text becomes empty, and freeing a null pointer does nothing.
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

std::optional<uint32_t> ParseNumber(std::string_view text)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign or spaces, and the end check refuses trailing text: "12x" and ""
    // fail, while "12" gives 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

StoreObject FromFile(const LIBMTP_file_t& file, const std::string& id)
{
    StoreObject object;
    object.id = id;
    object.name = file.filename ? file.filename : "";
    // Only the folder type marks a folder; every other file type is taken as a file.
    object.folder = file.filetype == LIBMTP_FILETYPE_FOLDER;
    object.modified = file.modificationdate;
    object.size = file.filesize;
    return object;
}

// Hands the bytes of a read to a vector.
uint16_t PutBytes(void*, void* target, uint32_t length, unsigned char* data, uint32_t* taken)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(target);
    // Each chunk libmtp delivers is appended whole and reported as taken.
    bytes->insert(bytes->end(), data, data + length);
    *taken = length;
    return LIBMTP_HANDLER_RETURN_OK;
}

struct Source {
    const uint8_t* data;
    size_t size;
    size_t done;
};

uint16_t GetBytes(void*, void* source, uint32_t wanted, unsigned char* data, uint32_t* given)
{
    auto* from = static_cast<Source*>(source);
    // No more than what remains is given: with 100 bytes left and 512 wanted, 100 are copied and
    // done reaches size.
    const size_t count = std::min<size_t>(wanted, from->size - from->done);
    std::memcpy(data, from->data + from->done, count);
    from->done += count;
    *given = static_cast<uint32_t>(count);
    return LIBMTP_HANDLER_RETURN_OK;
}

int ReportProgress(uint64_t const sent, uint64_t const total, void const* const progress)
{
    const auto& report = *static_cast<const StoreProgress*>(progress);
    // A non-zero return asks libmtp to stop the transfer. Without a callback, or with a total of
    // zero, the send goes on.
    if (!report || total == 0)
        return 0;
    return report(static_cast<double>(sent) / static_cast<double>(total)) ? 1 : 0;
}

// What the device said of a call that failed: the first text on libmtp's
// error stack, else the call's result.
std::string FailureText(LIBMTP_mtpdevice_t* device, int result)
{
    // The stack is a linked list, and an entry with an empty text is skipped.
    for (const LIBMTP_error_t* error = LIBMTP_Get_Errorstack(device); error; error = error->next)
        if (error->error_text && *error->error_text)
            return error->error_text;
    return "The device refused the file (libmtp error " + std::to_string(result) + ")";
}

} // namespace

MtpStore::MtpStore(LIBMTP_mtpdevice_struct* device) : m_device(device)
{
    m_serial = TakeText(LIBMTP_Get_Serialnumber(m_device));
    m_name = TakeText(LIBMTP_Get_Friendlyname(m_device));
    // A device without a friendly name is named by its model.
    if (m_name.empty())
        m_name = TakeText(LIBMTP_Get_Modelname(m_device));
    // Texts left by these queries are cleared, so FailureText in Write sees only the errors of its
    // own call.
    LIBMTP_Clear_Errorstack(m_device);
}

MtpStore::~MtpStore()
{
    LIBMTP_Release_Device(m_device);
}

std::optional<MtpStore::ObjectId> MtpStore::Parse(const std::string& id)
{
    const size_t slash = id.find('/');
    // For "65537/42" the storage is 65537 and the object 42. "65537" alone names the storage's
    // top, and "65537/" fails because its object text is empty.
    const std::optional<uint32_t> storage = ParseNumber(std::string_view(id).substr(0, slash));
    if (!storage)
        return std::nullopt;
    if (slash == std::string::npos)
        return ObjectId{*storage, kStorageTop};
    const std::optional<uint32_t> object = ParseNumber(std::string_view(id).substr(slash + 1));
    // An id that names the top number outright is refused, so each storage's top has only the bare
    // form.
    if (!object || *object == kStorageTop)
        return std::nullopt;
    return ObjectId{*storage, *object};
}

std::string MtpStore::Format(uint32_t storage, uint32_t object)
{
    // As the inverse of Parse, Format(65537, kStorageTop) gives "65537" and Format(65537, 42)
    // gives "65537/42".
    return object == kStorageTop ? std::to_string(storage) : std::to_string(storage) + "/" + std::to_string(object);
}

bool MtpStore::ListStorages(std::vector<StoreObject>& children)
{
    // LIBMTP_Get_Storage refreshes the device's storage list, which is then walked in the order
    // libmtp keeps it.
    if (LIBMTP_Get_Storage(m_device, 0) != 0) {
        LIBMTP_Clear_Errorstack(m_device);
        return false;
    }
    for (LIBMTP_devicestorage_t* storage = m_device->storage; storage; storage = storage->next) {
        StoreObject object;
        object.id = Format(storage->id, kStorageTop);
        // Storages are marked as folders so they can be listed; they carry no date or size.
        object.name = storage->StorageDescription ? storage->StorageDescription : "";
        object.folder = true;
        object.storage = true;
        children.push_back(std::move(object));
    }
    return true;
}

bool MtpStore::ListChildren(const std::string& id, std::vector<StoreObject>& children)
{
    if (id == kStoreRootId)
        return ListStorages(children);
    const std::optional<ObjectId> parent = Parse(id);
    if (!parent)
        return false;
    LIBMTP_file_t* files = LIBMTP_Get_Files_And_Folders(m_device, parent->storage, parent->object);
    for (LIBMTP_file_t* file = files; file;) {
        children.push_back(FromFile(*file, Format(parent->storage, file->item_id)));
        // next is read before the entry is destroyed, and each entry is freed once it has been
        // copied.
        LIBMTP_file_t* next = file->next;
        LIBMTP_destroy_file_t(file);
        file = next;
    }
    LIBMTP_Clear_Errorstack(m_device);
    return true;
}

bool MtpStore::Describe(const std::string& id, StoreObject& object)
{
    const std::optional<ObjectId> which = Parse(id);
    // Storages cannot be described, because libmtp looks metadata up by object number alone.
    if (!which || which->object == kStorageTop)
        return false;
    LIBMTP_file_t* file = LIBMTP_Get_Filemetadata(m_device, which->object);
    LIBMTP_Clear_Errorstack(m_device);
    if (!file)
        return false;
    object = FromFile(*file, id);
    LIBMTP_destroy_file_t(file);
    return true;
}

bool MtpStore::Read(const std::string& id, std::vector<uint8_t>& bytes)
{
    const std::optional<ObjectId> which = Parse(id);
    if (!which || which->object == kStorageTop)
        return false;
    // Every byte passes through PutBytes and is appended to bytes after whatever it already held.
    const int result = LIBMTP_Get_File_To_Handler(m_device, which->object, &PutBytes, &bytes, nullptr, nullptr);
    LIBMTP_Clear_Errorstack(m_device);
    return result == 0;
}

std::optional<std::string> MtpStore::Write(const std::string& folderId, const std::string& fileName,
                                           const uint8_t* data, size_t size, const StoreProgress& progress)
{
    m_writeFailure.clear();
    const std::optional<ObjectId> folder = Parse(folderId);
    if (!folder || fileName.empty()) {
        m_writeFailure = std::strerror(EINVAL);
        return std::nullopt;
    }
    LIBMTP_file_t* file = LIBMTP_new_file_t();
    // The name is duplicated because LIBMTP_destroy_file_t frees the record's fields along with
    // the record.
    file->filename = strdup(fileName.c_str());
    file->filesize = size;
    // A file at a storage's top is sent with parent 0 rather than the kStorageTop number.
    file->parent_id = folder->object == kStorageTop ? 0 : folder->object;
    file->storage_id = folder->storage;
    file->filetype = LIBMTP_FILETYPE_UNKNOWN;
    Source source{data, size, 0};
    bool cancelled = false;
    // watched records the caller's last answer, so after the call a cancelled send is known and
    // leaves no failure text.
    const StoreProgress watched = [&](double fraction) { return cancelled = progress && progress(fraction); };
    const int result = LIBMTP_Send_File_From_Handler(m_device, &GetBytes, &source, file, &ReportProgress, &watched);
    // item_id holds the new object's number after the send; it is read before the file record is
    // destroyed.
    const uint32_t created = file->item_id;
    LIBMTP_destroy_file_t(file);
    if (result != 0 && !cancelled)
        m_writeFailure = FailureText(m_device, result);
    LIBMTP_Clear_Errorstack(m_device);
    if (result == 0 && created != 0)
        return Format(folder->storage, created);
    // A cancelled or failed send may leave a partial object behind.
    if (created != 0) {
        LIBMTP_Delete_Object(m_device, created);
        LIBMTP_Clear_Errorstack(m_device);
    }
    return std::nullopt;
}

std::optional<std::string> MtpStore::CreateFolder(const std::string& parentId, const std::string& name)
{
    const std::optional<ObjectId> parent = Parse(parentId);
    if (!parent || name.empty())
        return std::nullopt;
    // A copy is passed because LIBMTP_Create_Folder takes a non-const char pointer.
    std::string copy = name;
    const uint32_t created = LIBMTP_Create_Folder(m_device, copy.data(),
                                                  parent->object == kStorageTop ? 0 : parent->object, parent->storage);
    LIBMTP_Clear_Errorstack(m_device);
    // Zero from LIBMTP_Create_Folder means no folder was made.
    if (created == 0)
        return std::nullopt;
    return Format(parent->storage, created);
}

bool MtpStore::Delete(const std::string& id)
{
    const std::optional<ObjectId> which = Parse(id);
    // A storage's top cannot be deleted.
    if (!which || which->object == kStorageTop)
        return false;
    const int result = LIBMTP_Delete_Object(m_device, which->object);
    LIBMTP_Clear_Errorstack(m_device);
    return result == 0;
}

std::vector<std::unique_ptr<PortableStore>> OpenMtpStores(std::string* reason)
{
    InitialiseLibrary();
    std::vector<std::unique_ptr<PortableStore>> stores;
    LIBMTP_raw_device_t* raw = nullptr;
    int count = 0;
    const LIBMTP_error_number_t result = LIBMTP_Detect_Raw_Devices(&raw, &count);
    if (result != LIBMTP_ERROR_NONE) {
        // Having no device attached is not treated as an error: reason stays untouched and the
        // list comes back empty.
        if (reason && result != LIBMTP_ERROR_NO_DEVICE_ATTACHED)
            *reason = "MTP devices cannot be listed (libmtp error " + std::to_string(static_cast<int>(result)) + ")";
        std::free(raw);
        return stores;
    }
    // Each device that fails to open is skipped, so the list may hold fewer stores than count.
    for (int i = 0; i < count; ++i) {
        // A device the desktop's MTP mount holds does not open: it is found as that mount's folder.
        if (LIBMTP_mtpdevice_t* device = LIBMTP_Open_Raw_Device_Uncached(&raw[i]))
            stores.push_back(std::make_unique<MtpStore>(device));
    }
    std::free(raw);
    return stores;
}

} // namespace tarnwick
