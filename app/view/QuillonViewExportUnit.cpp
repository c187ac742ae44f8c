// Uploads written as GPX files onto a unit: a Garmin unit in mass-storage
// mode (files in its drive's folders) and a portable device. Only files named
// as the program's own uploads ("Z<n>.gpx") count as earlier uploads: the
// unit's own tracks share those folders and are never offered for deletion.
#include "app/view/QuillonView.h"

#include "editing/DeletePreviousFeaturesDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GPS.h"
#include "gps/devices/DriveRootJoin.h"
#include "gps/devices/OwnUploadName.h"
#include "platform/MessageBox.h"
#include "app/windows/ProgressDialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

using namespace tarnwick;

namespace {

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

// "Z<n>.gpx" with the smallest n from 1 whose name the test does not find taken.
template <typename Taken> CStringX FreeUploadName(Taken taken)
{
    for (int n = 1;; ++n) {
        CStringX name = "Z" + std::to_string(n) + ".gpx";
        if (!taken(name))
            return name;
    }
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

} // namespace

bool CQuillonView::ExportToMassStorage(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection)
{
    const CStringX unitName = UnitName(unit);
    const std::optional<std::string> inputFolder = JoinDriveRoot(unit.DriveRoot, unit.InputToUnitPath);
    if (!inputFolder) {
        DebugLog("Export to " + unit.DriveRoot + ": folder " + unit.InputToUnitPath + " refused, it leads off the unit");
        ReportExportFailure(EACCES);
        return false;
    }
    const CStringX folder = WithoutTrailingSlash(CStringX(*inputFolder));
    CFileList files;
    ScanFolder(folder, "*.gpx", false, files);
    if (!unit.InputOutputPath.IsEmpty() && !EqualsNoCase(unit.InputOutputPath, unit.InputToUnitPath)) {
        if (const std::optional<std::string> other = JoinDriveRoot(unit.DriveRoot, unit.InputOutputPath))
            ScanFolder(WithoutTrailingSlash(CStringX(*other)), "*.gpx", false, files);
    }

    // File times are local OLE dates: now is taken in the same base.
    const double now = FileTimeToLocalDate(std::filesystem::file_time_type::clock::now()).value;
    const double cutOff = now - m_Options.AgeMargin;
    std::vector<CStringX> old;
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        if (IsOwnUploadName(BareName(file->first)) && !(file->second > cutOff))
            old.push_back(file->first);

    if (!old.empty()) {
        CDeletePreviousFeaturesDialog question(parent);
        question.m_strQuestion = QString::fromStdString(MassStorageQuestion(static_cast<int>(old.size()), cutOff, unitName));
        const int answer = question.exec();
        if (answer == CDeletePreviousFeaturesDialog::kDeletePrevious) {
            for (const CStringX& path : old)
                std::remove(path.c_str());
        } else if (answer != CDeletePreviousFeaturesDialog::kKeepPrevious) {
            ShowMessageBox("Export cancelled", "");
            return false;
        }
    }

    const CStringX name = FreeUploadName([&](const CStringX& candidate) {
        const CStringX path = folder + "/" + candidate;
        return std::any_of(files.begin(), files.end(),
                           [&](const CFileListEntry& file) { return EqualsNoCase(file.first, path); });
    });
    if (!ExportFeaturesToXml(parent, collection, folder + "/" + name, unit.CmtBug))
        return false;
    ShowMessageBox(FeatureCountText(collection ? collection->GetCount() : 0) + " exported to " + unitName, "");
    return true;
}

bool CQuillonView::ExportToDeviceMedia(CGPS& unit, QWidget* /*parent*/, CDatabaseObjectCollection* collection)
{
    CQuillonDevice* device = unit.GetDevice();
    if (!device)
        return false;
    const CStringX unitName = UnitName(unit);
    std::vector<CQuillonDevice::FileWithDate> listed;
    device->ListFilesWithDates(listed, "gpx");
    // The companion device is never asked: its uploads are its own to keep.
    if (device->GetKind() == CQuillonDevice::kGarminDescription && !listed.empty() &&
        ShowMessageBox("Delete previously loaded waypoints, tracks, routes from " + unitName + " ?",
                       "Exporting features to Garmin media GPS", MessageButtons::YesNo) == MessageAnswer::Yes)
        device->DeleteInputToDeviceFiles();

    const CStringX name = FreeUploadName([&](const CStringX& candidate) {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const CQuillonDevice::FileWithDate& file) { return EqualsNoCase(file.first, candidate); });
    });
    CByteStream stream;
    WriteGpx(stream, collection, false, 0, -1);
    const CStringX objectName = name.substr(0, name.size() - 4);
    return device->WriteStream(stream.GetData(), static_cast<size_t>(stream.GetSize()), name, objectName,
                               device->GetInputToDeviceFolderId());
}

bool CQuillonView::ExportToPortableDevice(CGPS& unit, QWidget* parent, CDatabaseObjectCollection* collection)
{
    bool written = false;
    {
        ProgressScope progress(*this, "Exporting features");
        if (CQuillonDevice* device = unit.GetDevice())
            device->SetProgressCallback(ProgressCallback);
        written = ExportToDeviceMedia(unit, parent, collection);
    }
    if (written)
        ShowMessageBox(FeatureCountText(collection ? collection->GetCount() : 0) + " exported to " + UnitName(unit), "");
    else
        ShowMessageBox("Export to " + UnitName(unit) + " failed", "");
    return written;
}
