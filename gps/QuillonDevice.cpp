/*
 * Wraps a portable store and caches each folder's listing in m_Listings. ResolvePath walks a
 * description's folder path through those listings at any depth, and the Resolve and Add calls
 * keep the folder ids found and gather their file ids through ListFolder. Reads copy an object's
 * bytes into a new stream. Writes, creations and deletes drop the listings they may change, so the
 * next listing asks the store again. The description folder must be set before ResolveMaps, and
 * the description file before IsConnected or ReadDescriptionFile can succeed.
 */
#include "gps/QuillonDevice.h"

#include "foundation/Utilities.h"
#include "gps/devices/DriveRootJoin.h"
#include "gps/devices/OwnUploadName.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace tarnwick {

double DeviceTimeToLocalDate(std::time_t time)
{
    // Zero and negative times both mean none. Seconds become days shifted by 25569, so 86400 gives
    // day 25570 before the local conversion; a failed conversion also gives 0.
    if (time <= 0)
        return 0;
    // Days since 30 December 1899; 1 January 1970 is day 25569.
    const OleDate local = UtcToLocalTime(OleDate{static_cast<double>(time) / 86400.0 + 25569.0, true});
    return local.valid ? local.value : 0;
}

} // namespace tarnwick

namespace {

constexpr const char* kGpxSuffix = ".gpx";
constexpr const char* kMapSuffix = ".sqlite";

bool EndsWithNoCase(const std::string& text, const CStringX& suffix)
{
    // The name must be strictly longer than the suffix, so a file named just ".gpx" is not
    // matched.
    return text.size() > suffix.size() && tarnwick::EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// The first name of a path and the rest after its separator: the first "\",
// or when there is none the first "/"; no separator: all first name.
std::pair<CStringX, CStringX> SplitFirstName(const CStringX& path)
{
    // A backslash anywhere wins over an earlier slash: "a/b\c" splits into "a/b" and "c".
    size_t at = path.find('\\');
    if (at == std::string::npos)
        at = path.find('/');
    if (at == std::string::npos)
        return {path, CStringX()};
    return {CStringX(path.substr(0, at)), CStringX(path.substr(at + 1))};
}

// The folder of a path: all of it when it ends with a separator, else the
// text before its last separator.
CStringX FolderOf(const CStringX& path)
{
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        return path;
    // For example, "GPX/Z1.gpx" gives "GPX", a bare name gives an empty folder, and "GPX/" is
    // returned whole.
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? CStringX() : CStringX(path.substr(0, at));
}

void AddOnce(std::vector<CStringX>& ids, const CStringX& id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

} // namespace

CQuillonDevice::CQuillonDevice() = default;

CQuillonDevice::CQuillonDevice(std::unique_ptr<tarnwick::PortableStore> store) : m_Store(std::move(store)) {}

CQuillonDevice::~CQuillonDevice() = default;

void CQuillonDevice::SetDescription(int kind, const CStringX& folderId, const CStringX& fileId)
{
    m_Kind = kind;
    m_DescriptionFolder = folderId;
    m_DescriptionFile = fileId;
}

const std::vector<tarnwick::StoreObject>& CQuillonDevice::ListChildren(const CStringX& id)
{
    auto found = m_Listings.find(id);
    if (found != m_Listings.end())
        return found->second;
    // Without a store, or when listing fails, an empty listing is cached, so the id is not asked
    // again until Forget or a clear drops it.
    std::vector<tarnwick::StoreObject> children;
    // A folder that cannot be listed has nothing below it, now and later.
    if (m_Store && !m_Store->ListChildren(id, children))
        children.clear();
    // The returned reference lives in the map and stays valid only until that entry is erased by
    // Forget, DeleteInputToDeviceFiles or DeleteObject.
    return m_Listings.emplace(id, std::move(children)).first->second;
}

CStringX CQuillonDevice::ResolvePath(const CStringX& startId, const CStringX& path)
{
    // Refused as on a drive, so that a description means the same wherever the unit is reached.
    if (!tarnwick::IsFollowedPath(path))
        return CStringX();
    const auto [first, rest] = SplitFirstName(path);
    // The listing is copied: resolving below a child lists further folders.
    const std::vector<tarnwick::StoreObject> children = ListChildren(startId);
    // Children are tried in listing order and the first hit wins. A child matching the first name
    // takes the rest of the path; only when that fails is a folder searched for the whole path, so
    // "GPX" may resolve to a folder nested as "Garmin/GPX".
    for (const tarnwick::StoreObject& child : children) {
        CStringX found;
        if (tarnwick::EqualsNoCase(child.name, first))
            found = rest.empty() ? CStringX(child.id) : ResolvePath(child.id, rest);
        // The path may also lie deeper, below a storage or another folder.
        if (found.empty() && child.folder)
            found = ResolvePath(child.id, path);
        if (!found.empty())
            return found;
    }
    return CStringX();
}

void CQuillonDevice::ListFolder(const CStringX& folderId, const CStringX& suffix, std::vector<CStringX>& ids)
{
    if (folderId.empty())
        return;
    for (const tarnwick::StoreObject& child : ListChildren(folderId))
        if (suffix.empty() || (!child.folder && EndsWithNoCase(child.name, suffix)))
            AddOnce(ids, child.id);
}

void CQuillonDevice::ResolveInputToDevice(const CStringX& path)
{
    m_InputToDeviceFolder = ResolvePath(tarnwick::kStoreRootId, path);
    ListFolder(m_InputToDeviceFolder, kGpxSuffix, m_ReceivingFiles);
}

void CQuillonDevice::AddImportFolder(const CStringX& path)
{
    // Only the folder part of the path is resolved, so a path naming a file gathers every .gpx
    // file beside it.
    m_ImportFolder = ResolvePath(tarnwick::kStoreRootId, FolderOf(path));
    ListFolder(m_ImportFolder, kGpxSuffix, m_ImportFiles);
}

void CQuillonDevice::ResolveInputOutput(const CStringX& path)
{
    m_InputOutputFolder = ResolvePath(tarnwick::kStoreRootId, path);
    // The same files go into both lists, since this folder is both read from and written to.
    ListFolder(m_InputOutputFolder, kGpxSuffix, m_ImportFiles);
    ListFolder(m_InputOutputFolder, kGpxSuffix, m_ReceivingFiles);
}

void CQuillonDevice::ResolveMaps(const CStringX& path)
{
    const size_t slash = path.find('/');
    // Only the text before the first '/' is looked up, below the description's folder:
    // "Maps/x.sqlite" gives "Maps", and a path without '/' gives an empty name.
    const CStringX name = slash == std::string::npos ? CStringX() : CStringX(path.substr(0, slash));
    m_MapsFolder = m_DescriptionFolder.empty() ? CStringX() : ResolvePath(m_DescriptionFolder, name);
    ListFolder(m_MapsFolder, kMapSuffix, m_MapFiles);
}

std::unique_ptr<CByteStream> CQuillonDevice::ReadObject(const CStringX& id)
{
    std::vector<uint8_t> bytes;
    if (!m_Store || id.empty() || !m_Store->Read(id, bytes))
        return nullptr;
    // The stream is rewound after writing so that its reader starts at the first byte.
    auto stream = std::make_unique<CByteStream>(static_cast<int32_t>(bytes.size()));
    stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream->SetPosition(0);
    return stream;
}

std::unique_ptr<CByteStream> CQuillonDevice::ReadDescriptionFile()
{
    return ReadObject(m_DescriptionFile);
}

std::unique_ptr<CByteStream> CQuillonDevice::ReadImportFile(int index)
{
    if (index < 0 || index >= GetImportFileCount())
        return nullptr;
    return ReadObject(m_ImportFiles[static_cast<size_t>(index)]);
}

void CQuillonDevice::ListFilesWithDates(std::vector<FileWithDate>& list, const CStringX& suffix)
{
    if (!m_Store)
        return;
    for (const CStringX& id : m_ReceivingFiles) {
        tarnwick::StoreObject object;
        // Each id is described afresh rather than taken from a cached listing, so a file gone
        // since then is skipped and its time is current. The list is appended to, not cleared.
        if (m_Store->Describe(id, object) && EndsWithNoCase(object.name, suffix) &&
            tarnwick::IsOwnUploadName(object.name))
            list.emplace_back(object.name, tarnwick::DeviceTimeToLocalDate(object.modified));
    }
}

bool CQuillonDevice::DeleteInputToDeviceFiles()
{
    // Without a store, the call succeeds only when there is nothing to delete.
    if (!m_Store)
        return m_ReceivingFiles.empty();
    bool deleted = true;
    for (const CStringX& id : m_ReceivingFiles) {
        tarnwick::StoreObject object;
        if (!m_Store->Describe(id, object) || !tarnwick::IsOwnUploadName(object.name))
            continue;
        // Delete is called first so that an earlier failure does not short-circuit the later
        // deletions.
        deleted = m_Store->Delete(id) && deleted;
    }
    // Every listing is dropped, since the receiving files may lie in more than one folder.
    m_Listings.clear();
    return deleted;
}

bool CQuillonDevice::WriteStream(const uint8_t* data, size_t size, const CStringX& fileName, const CStringX&,
                                 const CStringX& parentId)
{
    if (!m_Store || parentId.empty())
        return false;
    const std::optional<std::string> created = m_Store->Write(parentId, fileName, data, size, m_Progress);
    // The parent's listing is dropped whether or not the write succeeded, so the next listing asks
    // the store.
    Forget(parentId);
    if (!created)
        return false;
    // The new id joins the receiving files whichever folder it was written to.
    AddOnce(m_ReceivingFiles, *created);
    return true;
}

CStringX CQuillonDevice::GetWriteFailure() const
{
    return m_Store ? CStringX(m_Store->WriteFailure()) : CStringX();
}

void CQuillonDevice::ListReceivingFolderNames(std::vector<std::string>& names)
{
    // Not the listing kept for the folder: an upload's name must be free now.
    if (m_Store && !m_InputToDeviceFolder.empty())
        m_Store->ListNames(m_InputToDeviceFolder, names);
}

bool CQuillonDevice::IsConnected()
{
    // The description is reached through the device's root: on a folder its
    // path from the root is opened again, on an MTP device it is asked for.
    tarnwick::StoreObject object;
    return m_Store && !m_DescriptionFile.empty() && m_Store->Describe(m_DescriptionFile, object) && !object.folder;
}

bool CQuillonDevice::WriteFile(const CStringX& path, const CStringX& fileName, const CStringX& objectName,
                               const CStringX& parentId)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // The extra parentheses keep this a variable definition rather than a function declaration.
    // bad() catches a read error; reaching the end of the file is not one.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    return WriteStream(bytes.data(), bytes.size(), fileName, objectName, parentId);
}

CStringX CQuillonDevice::FindChildByName(const CStringX& parentId, const CStringX& name)
{
    // Files and folders both match, taken from the cached listing.
    for (const tarnwick::StoreObject& child : ListChildren(parentId))
        if (tarnwick::EqualsNoCase(child.name, name))
            return child.id;
    return CStringX();
}

CStringX CQuillonDevice::GetOrCreateFolder(const CStringX& parentId, const CStringX& name)
{
    // A file of the same name does not count, so creating a folder beside it is attempted.
    for (const tarnwick::StoreObject& child : ListChildren(parentId))
        if (child.folder && tarnwick::EqualsNoCase(child.name, name))
            return child.id;
    if (!m_Store)
        return CStringX();
    const std::optional<std::string> created = m_Store->CreateFolder(parentId, name);
    Forget(parentId);
    return created ? CStringX(*created) : CStringX();
}

bool CQuillonDevice::DeleteObject(const CStringX& id)
{
    if (!m_Store)
        return false;
    // All listings are dropped before the delete: the object may appear in any of them, and a
    // deleted folder's own listing must go too.
    m_Listings.clear();
    return m_Store->Delete(id);
}
