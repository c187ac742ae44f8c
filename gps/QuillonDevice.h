// CQuillonDevice: a portable device (an MTP device or a mounted folder) whose
// storage holds a unit's description: the companion description "Quillon.xml"
// or a Garmin "GarminDevice.xml". It finds the folders the description names,
// reads the files to import and the description itself, writes uploads into
// the receiving folder with progress, and deletes earlier uploads. The calls
// the exports make are virtual, so that they can be served otherwise.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "platform/devices/PortableStore.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CQuillonDevice {
public:
    enum Kind : int {
        kNoDescription = 0,
        kQuillonDescription = 1, // the companion description "Quillon.xml"
        kGarminDescription = 2,  // a Garmin "GarminDevice.xml"
    };
    // The fraction written (0 to 1); true cancels the write.
    using ProgressCallback = std::function<bool(double)>;
    // A file's name and its modification time as a local OLE date (0 when the device gives none).
    using FileWithDate = std::pair<CStringX, double>;

    // A device object without a store: it finds, reads and writes nothing.
    CQuillonDevice();
    explicit CQuillonDevice(std::unique_ptr<tarnwick::PortableStore> store);
    virtual ~CQuillonDevice();
    CQuillonDevice(const CQuillonDevice&) = delete;
    CQuillonDevice& operator=(const CQuillonDevice&) = delete;

    // ---- What the exports call ----
    virtual int GetKind() const { return m_Kind; }
    virtual CStringX GetInputToDeviceFolderId() const { return m_InputToDeviceFolder; }
    // Appends every receiving file whose name is longer than the suffix and
    // ends with it (letter case ignored), with its time: the earlier uploads
    // an export asks about. Only the program's own uploads ("Z<n>.gpx") are
    // listed, as only they are ever deleted; the unit's own files share the
    // receiving folders.
    virtual void ListFilesWithDates(std::vector<FileWithDate>& list, const CStringX& suffix);
    // Deletes the receiving files that are the program's own uploads
    // ("Z<n>.gpx"): the unit's own files share those folders. The list is
    // unchanged. False when one could not be deleted.
    virtual bool DeleteInputToDeviceFiles();
    // Writes a new file into the folder, reporting progress to the callback;
    // the new object joins the receiving files. False when the write failed or
    // was cancelled: no object is left behind. The stores keep one name per
    // object, the file name; the object name is not kept apart.
    virtual bool WriteStream(const uint8_t* data, size_t size, const CStringX& fileName, const CStringX& objectName,
                             const CStringX& parentId);
    // Why the last write wrote nothing, in the device's words; empty when it
    // gave none.
    virtual CStringX GetWriteFailure() const;
    // Appends the names of everything the receiving folder holds now, listed
    // afresh: files, folders and whatever else the device keeps there. An
    // upload takes none of them.
    virtual void ListReceivingFolderNames(std::vector<std::string>& names);
    // Whether the device is still attached, holding the description it was
    // found by: a question may have been up a long time, and a device
    // unplugged meanwhile takes no upload.
    virtual bool IsConnected();

    // ---- Finding the description and its folders ----
    // The description's kind, the folder holding it and the file itself.
    void SetDescription(int kind, const CStringX& folderId, const CStringX& fileId);
    // The description file's bytes; null when it cannot be read.
    std::unique_ptr<CByteStream> ReadDescriptionFile();
    // The folders named by the description (as CGPS holds them), resolved at
    // any depth below the root: the receiving folder, a folder of files to
    // import, the folder both read and written, and the maps folder (its first
    // name only, below the description's folder).
    void ResolveInputToDevice(const CStringX& path);
    void AddImportFolder(const CStringX& path);
    void ResolveInputOutput(const CStringX& path);
    void ResolveMaps(const CStringX& path);
    // The id found for the path below the start object; empty when none.
    CStringX ResolvePath(const CStringX& startId, const CStringX& path);
    // The objects below an object. Each folder is listed once for the life of
    // this device object (a phone answers a listing slowly): later calls, the
    // description search's and the resolves' alike, reuse it.
    const std::vector<tarnwick::StoreObject>& ListChildren(const CStringX& id);

    // ---- Files ----
    int GetImportFileCount() const { return static_cast<int>(m_ImportFiles.size()); }
    // The import file's bytes; null when it cannot be read.
    std::unique_ptr<CByteStream> ReadImportFile(int index);
    int GetReceivingFileCount() const { return static_cast<int>(m_ReceivingFiles.size()); }
    const std::vector<CStringX>& GetMapFiles() const { return m_MapFiles; }
    void SetProgressCallback(ProgressCallback callback) { m_Progress = std::move(callback); }
    // As WriteStream, with the bytes of a file on disk; false when it cannot be read.
    bool WriteFile(const CStringX& path, const CStringX& fileName, const CStringX& objectName,
                   const CStringX& parentId);
    // The child folder of that name (letter case ignored), made when missing;
    // empty when it can be neither found nor made.
    CStringX GetOrCreateFolder(const CStringX& parentId, const CStringX& name);
    bool DeleteObject(const CStringX& id);
    // The child with that file name (letter case ignored); empty when none.
    CStringX FindChildByName(const CStringX& parentId, const CStringX& name);

    const CStringX& GetDeviceId() const { return m_DeviceId; }
    void SetDeviceId(const CStringX& id) { m_DeviceId = id; }
    const CStringX& GetDescriptionFolderId() const { return m_DescriptionFolder; }
    void SetDescriptionFolderId(const CStringX& id) { m_DescriptionFolder = id; }
    void SetInputToDeviceFolderId(const CStringX& id) { m_InputToDeviceFolder = id; }
    const CStringX& GetMapsFolderId() const { return m_MapsFolder; }
    void SetMapsFolderId(const CStringX& id) { m_MapsFolder = id; }
    tarnwick::PortableStore* GetStore() const { return m_Store.get(); }

private:
    // Adds the ids of the folder's files whose names end with the suffix
    // (every child for an empty suffix), each once.
    void ListFolder(const CStringX& folderId, const CStringX& suffix, std::vector<CStringX>& ids);
    std::unique_ptr<CByteStream> ReadObject(const CStringX& id);
    // A folder's listing changed: it is listed afresh next time.
    void Forget(const CStringX& folderId) { m_Listings.erase(folderId); }

    int m_Kind = kNoDescription;
    std::unique_ptr<tarnwick::PortableStore> m_Store;
    CStringX m_DeviceId;
    CStringX m_DescriptionFolder;
    CStringX m_DescriptionFile;
    CStringX m_ImportFolder;
    CStringX m_InputOutputFolder;
    CStringX m_InputToDeviceFolder;
    CStringX m_MapsFolder;
    std::vector<CStringX> m_ReceivingFiles;
    std::vector<CStringX> m_ImportFiles;
    std::vector<CStringX> m_MapFiles;
    ProgressCallback m_Progress;
    std::map<CStringX, std::vector<tarnwick::StoreObject>> m_Listings;
};

namespace tarnwick {
// A time of a device (seconds since 1970 UTC, 0 for none) as a local OLE date (0 for none).
double DeviceTimeToLocalDate(std::time_t time);
} // namespace tarnwick
