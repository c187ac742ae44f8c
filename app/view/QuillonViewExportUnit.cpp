// Uploads written as GPX files onto a unit: a Garmin unit in mass-storage
// mode (files in its drive's folders) and a portable device. Only files named
// as the program's own uploads ("Z<n>.gpx") count as earlier uploads: the
// unit's own tracks share those folders and are never offered for deletion.
// Both kinds of unit name an upload by one rule (FreeUploadName), fed with
// everything the receiving folder holds.
#include "app/view/QuillonView.h"

#include "editing/DeletePreviousFeaturesDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GPS.h"
#include "gps/devices/DriveDescription.h"
#include "gps/devices/DriveRootJoin.h"
#include "gps/devices/OwnUploadName.h"
#include "platform/MessageBox.h"
#include "app/windows/ProgressDialog.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace tarnwick;

namespace {

constexpr const char* kNoReceivingFolder = "The unit's description names no folder for the files it receives";
constexpr const char* kExportCancelled = "Export cancelled";
constexpr const char* kUnitGone = "The unit is no longer connected";
constexpr const char* kNoReceivingFolderOnUnit = "The folder named for the files the unit receives is not on the unit: ";
constexpr const char* kNotTaken = "The unit did not take the file";

CStringX UnitName(const CGPS& unit)
{
    return unit.Name.IsEmpty() ? unit.Description : unit.Name;
}

CStringX BareName(const CStringX& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : CStringX(path.substr(slash + 1));
}

CStringX WithoutTrailingSlash(CStringX path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void ReportUploadRefused(const CStringX& unitName, const std::string& reason)
{
    ShowMessageBox("Export to " + unitName + " failed\n" + reason, "Error", MessageButtons::Ok, MessageIcon::Error);
}

// False, said, when the unit takes no files: the same rule on a drive and on a portable device.
bool TakesFiles(const CGPS& unit)
{
    if (!unit.GetReceivingPath().IsEmpty())
        return true;
    ReportUploadRefused(UnitName(unit), kNoReceivingFolder);
    return false;
}

// The names of everything a folder holds: a pipe, a link or a folder that
// no listing of files shows still keeps its name from an upload.
std::vector<std::string> EntryNames(const CStringX& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(std::string(folder), error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    return names;
}

// Why a portable device took no upload.
CStringX DeviceUploadFailure(const CGPS& unit)
{
    CQuillonDevice* device = unit.GetDevice();
    if (!device || !device->IsConnected())
        return kUnitGone;
    if (device->GetInputToDeviceFolderId().empty())
        return kNoReceivingFolderOnUnit + unit.GetReceivingPath();
    const CStringX failure = device->GetWriteFailure();
    return failure.IsEmpty() ? CStringX(kNotTaken) : failure;
}

CStringX FeatureCountText(int count)
{
    return std::to_string(count) + " feature" + (count == 1 || count == 0 ? "" : "s");
}

CStringX MassStorageQuestion(int count, double cutOff, const CStringX& unitName)
{
    return std::to_string(count) + " file" + (count == 1 ? " was" : "s were") + " previously loaded before " +
           FormatOleDate(OleDate{cutOff, true}, "%d/%m/%y %H:%M:%S") + ". Do you wish to delete " +
           (count == 1 ? "this" : "them") + " from " + unitName + " ?";
}

// A folder of the unit that an upload lists: as the unit's description names
// it, and where it lies below the drive root (without a trailing "/").
struct UploadFolder {
    CStringX relative;
    CStringX path;
};

std::optional<CStringX> JoinUploadFolder(const CGPS& unit, const CStringX& relative)
{
    const std::optional<std::string> joined = JoinDriveRoot(unit.DriveRoot, relative);
    if (!joined) {
        DebugLog("Export to " + unit.DriveRoot + ": folder " + relative + " refused, it leads off the unit");
        return std::nullopt;
    }
    return WithoutTrailingSlash(CStringX(*joined));
}

} // namespace

bool CQuillonView::ExportToMassStorage(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection)
{
    const CStringX unitName = UnitName(unit);
    const auto refuse = [] {
        ReportExportFailure(EACCES);
        return false;
    };
    // A unit naming no folder for the files it receives takes none: they never go to the drive root.
    if (!TakesFiles(unit))
        return false;
    const CStringX receiving = unit.GetReceivingPath();
    std::vector<CStringX> relatives{receiving};
    if (!unit.InputOutputPath.IsEmpty() && !EqualsNoCase(unit.InputOutputPath, receiving))
        relatives.push_back(unit.InputOutputPath);
    // The receiving folder must be on the unit; the other one is only left unlisted when it is not.
    std::vector<UploadFolder> folders;
    for (const CStringX& relative : relatives) {
        if (std::optional<CStringX> path = JoinUploadFolder(unit, relative))
            folders.push_back({relative, std::move(*path)});
        else if (folders.empty())
            return refuse();
    }
    // The new file's name avoids those listed here, before any deletion.
    CFileList files;
    std::vector<size_t> listedIn;
    for (size_t index = 0; index < folders.size(); ++index) {
        ScanUnitFolder(unit.DriveRoot, folders[index].path, "*.gpx", false, files);
        listedIn.resize(files.size(), index);
    }

    // File times are local OLE dates: now is taken in the same base.
    const double now = FileTimeToLocalDate(std::filesystem::file_time_type::clock::now()).value;
    const double cutOff = now - m_Options.AgeMargin;
    std::vector<std::pair<size_t, CStringX>> old;
    for (size_t index = files.size(); index-- > 0;) {
        const CStringX name = BareName(files[index].first);
        if (IsOwnUploadName(name) && !(files[index].second > cutOff))
            old.emplace_back(listedIn[index], name);
    }

    bool deletePrevious = false;
    if (!old.empty()) {
        CDeletePreviousFeaturesDialog question(parent);
        question.m_strQuestion = QString::fromStdString(MassStorageQuestion(static_cast<int>(old.size()), cutOff, unitName));
        const int answer = question.exec();
        if (answer != CDeletePreviousFeaturesDialog::kDeletePrevious &&
            answer != CDeletePreviousFeaturesDialog::kKeepPrevious) {
            ShowMessageBox(kExportCancelled, "");
            return false;
        }
        deletePrevious = answer == CDeletePreviousFeaturesDialog::kDeletePrevious;
    }

    // The question may have been up a long time. A unit unplugged meanwhile
    // would have its folders made afresh where it was mounted, and the
    // upload reported done; a folder replaced by a link would take the
    // deletions and the new file off the unit: the unit is looked for, and
    // each folder resolved again, right before anything in it changes.
    if (FindDriveDescription(unit.DriveRoot) == DriveDescription::None) {
        ReportUploadRefused(unitName, kUnitGone);
        return false;
    }
    for (UploadFolder& folder : folders) {
        std::optional<CStringX> path = JoinUploadFolder(unit, folder.relative);
        if (!path)
            return refuse();
        folder.path = std::move(*path);
    }
    if (deletePrevious)
        for (const auto& [index, name] : old)
            std::remove((folders[index].path + "/" + name).c_str());

    // Named as on a portable device: not as anything the folder holds now, nor as a file listed in it.
    std::vector<std::string> taken = EntryNames(folders.front().path);
    for (size_t index = 0; index < files.size(); ++index)
        if (listedIn[index] == 0)
            taken.push_back(BareName(files[index].first));
    const CStringX name = FreeUploadName(taken);
    if (!ExportFeaturesToXml(parent, collection, folders.front().path + "/" + name, unit.CmtBug))
        return false;
    ShowMessageBox(FeatureCountText(collection ? collection->GetCount() : 0) + " exported to " + unitName, "");
    return true;
}

bool CQuillonView::ExportToDeviceMedia(CGPS& unit, QWidget* /*parent*/, CDatabaseObjectCollection* collection)
{
    // A device lacking the folder its description names for uploads takes
    // none, and keeps its earlier ones.
    CQuillonDevice* device = unit.GetDevice();
    if (!device || device->GetInputToDeviceFolderId().empty())
        return false;
    const CStringX unitName = UnitName(unit);
    std::vector<CQuillonDevice::FileWithDate> listed;
    device->ListFilesWithDates(listed, "gpx");
    // The companion device is never asked: its uploads are its own to keep.
    if (device->GetKind() == CQuillonDevice::kGarminDescription && !listed.empty() &&
        ShowMessageBox("Delete previously loaded waypoints, tracks, routes from " + unitName + " ?",
                       "Exporting features to Garmin media GPS", MessageButtons::YesNo) == MessageAnswer::Yes)
        device->DeleteInputToDeviceFiles();
    if (!device->IsConnected())
        return false;

    // Named as on a drive: not as anything the folder holds now, nor as an upload listed.
    std::vector<std::string> taken;
    for (const CQuillonDevice::FileWithDate& file : listed)
        taken.push_back(file.first);
    device->ListReceivingFolderNames(taken);
    const CStringX name = FreeUploadName(taken);
    CByteStream stream;
    WriteGpx(stream, collection, false, 0, -1);
    const CStringX objectName = name.substr(0, name.size() - 4);
    return device->WriteStream(stream.GetData(), static_cast<size_t>(stream.GetSize()), name, objectName,
                               device->GetInputToDeviceFolderId());
}

bool CQuillonView::ExportToPortableDevice(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection)
{
    if (!TakesFiles(unit))
        return false;
    CQuillonDevice* device = unit.GetDevice();
    bool written = false;
    bool cancelled = false;
    {
        ProgressScope progress(*this, "Exporting features");
        if (device)
            device->SetProgressCallback([&cancelled](double done) { return cancelled = ProgressCallback(done); });
        written = ExportToDeviceMedia(unit, parent, collection);
        if (device)
            device->SetProgressCallback(nullptr);
    }
    if (written)
        ShowMessageBox(FeatureCountText(collection ? collection->GetCount() : 0) + " exported to " + UnitName(unit), "");
    else if (cancelled)
        ShowMessageBox(kExportCancelled, "");
    else
        ReportUploadRefused(UnitName(unit), DeviceUploadFailure(unit));
    return written;
}
