// The view's exports of user features into files: GPX and the feature file,
// the backup of every feature, e-mail, and the commands that export the
// features near a place. Every write replaces an earlier file only when it is
// complete; a failed one is reported and leaves the earlier file as it was.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/NearbyFeatures.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Latin1Text.h"
#include "foundation/Utilities.h"
#include "geodata/features/GpxDocument.h"
#include "geodata/features/UserFeature.h"
#include "platform/FileChooser.h"
#include "platform/Mail.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "tools/search/ProximityDialog.h"

#include <cerrno>

using namespace tarnwick;

namespace {

// The command numbers whose handlers and update handlers are registered in this file.
constexpr int kExportToXmlGpxFileCommand = 203;
constexpr int kBackupAllFeaturesCommand = 31851;
constexpr int kEmailXmlGpxFileCommand = 31901;
constexpr int kNearbyToGpsCommand = 31969;
constexpr int kNearbyToFileCommand = 31970;
constexpr int kNearbyToEmailCommand = 31999;

constexpr const char* kFeatureFilter = "Tarnwick user feature files (*.xmlf)";
constexpr const char* kGpxFilter = "GPX Files (*.gpx)";
constexpr const char* kCsvFilter = "Csv files (*.csv)";
constexpr const char* kAllFilter = "All Files (*)";
// Shown when a nearby search finds nothing, before any export starts.
constexpr const char* kNoFeaturesInRange = "No features within the specified range";

// Case-insensitive, so "GPX" and "Gpx" count as well.
bool IsGpxExtension(const CStringX& extension)
{
    return EqualsNoCase(extension, "gpx");
}

// Returns only the folder part of the path, which is remembered for the next file dialog.
CStringX FolderOf(const CStringX& path)
{
    CStringX folder;
    CStringX name;
    SplitFilePath(path, folder, name);
    return folder;
}

// A file name made of a feature's name: macrons made plain so that "Ōhau"
// keeps its first letter, then only the characters every file system takes.
CStringX ProposedFileName(const CStringX& name)
{
    return SanitiseFileName(CStringX(PlainMacronVowels(name)));
}

} // namespace

// The error code is shown through its text in a message box with an OK button only.
void CQuillonView::ReportExportFailure(int error)
{
    ShowMessageBox("Export failed - " + GetErrorText(static_cast<uint32_t>(error)), "Error", MessageButtons::Ok,
                   MessageIcon::Error);
}

void CQuillonView::RegisterExportCommands()
{
    OnCommand(kExportToXmlGpxFileCommand, [this] { OnExportToXmlGpxFile(); });
    // Exporting one feature needs a context feature and a free view.
    OnUpdateCommand(kExportToXmlGpxFileCommand,
                    [this](CommandUpdate& update) { update.Enable(m_pContextFeature && IsFree()); });
    OnCommand(kBackupAllFeaturesCommand, [this] { OnBackupAllFeatures(); });
    OnUpdateCommand(kBackupAllFeaturesCommand, [this](CommandUpdate& update) {
        // A backup needs at least one row in the user feature table.
        update.Enable(IsFree() && m_UserFeaturesTable.GetRowCount() > 0);
    });
    OnCommand(kEmailXmlGpxFileCommand, [this] { OnEmailXmlGpxFile(); });
    OnUpdateCommand(kEmailXmlGpxFileCommand,
                    [this](CommandUpdate& update) { update.Enable(IsFree() && IsMailAvailable()); });
    // The GPS command is enabled only when m_Options.GPS is not "NMEA"; the other two need no GPS.
    RegisterNearbyCommand(kNearbyToGpsCommand, "NearbyFeaturesToGPS", true, &CQuillonView::NearbyFeaturesToGps);
    RegisterNearbyCommand(kNearbyToFileCommand, "NearbyFeaturesToXml", false,
                          &CQuillonView::NearbyFeaturesToXmlGpxFile);
    RegisterNearbyCommand(kNearbyToEmailCommand, "NearbyFeaturesToEmail", false,
                          &CQuillonView::NearbyFeaturesToEmail);
}

// A nearby-features command: the distance asked under the command's own
// record, then the export of the features within it.
void CQuillonView::RegisterNearbyCommand(int command, const char* recordName, bool needsGps,
                                         bool (CQuillonView::*exportNearby)(int))
{
    // A cancelled dialog gives no range and nothing is exported; otherwise the chosen member
    // function is called with the range.
    OnCommand(command, [this, recordName, exportNearby] {
        if (std::optional<int> range = CProximityDialog::Ask(this, recordName))
            (this->*exportNearby)(*range);
    });
    OnUpdateCommand(command, [this, needsGps](CommandUpdate& update) {
        update.Enable(IsFree() && m_UserFeaturesTable.GetRowCount() > 0 && (!needsGps || m_Options.GPS != "NMEA"));
    });
}

// ---- GPX and the feature file ----

void CQuillonView::WriteGpx(CByteStream& stream, CDatabaseObjectCollection* collection, bool descriptionFlag,
                            int first, int last)
{
    // A null collection writes nothing to the stream.
    if (collection)
        WriteGpxDocument(stream, *collection, descriptionFlag, first, last);
}

bool CQuillonView::ExportGpxFile(CDatabaseObjectCollection* collection, const CStringX& path, bool descriptionFlag,
                                 int& error)
{
    WaitCursor wait;
    // With no collection an empty user-feature collection is written, giving a file with no
    // features.
    CDatabaseObjectCollection empty(&CUserFeature::ClassInfo, m_pDocument);
    return WriteGpxDocumentFile(collection ? *collection : empty, path, descriptionFlag, error);
}

bool CQuillonView::ExportFeaturesToXml(QWidget* /*parent*/, CDatabaseObjectCollection* collection,
                                       const CStringX& path, bool descriptionFlag)
{
    int error = 0;
    bool written = false;
    // The extension alone picks the format: "trip.GPX" becomes GPX, while "trip.xmlf" or any other
    // extension becomes a feature file.
    if (IsGpxExtension(GetFileExtension(path))) {
        written = ExportGpxFile(collection, path, descriptionFlag, error);
    } else {
        WaitCursor wait;
        CDatabaseObjectCollection empty(&CUserFeature::ClassInfo, m_pDocument);
        written = WriteFeatureFile(collection ? *collection : empty, path, error);
    }
    // Failures are reported here with the writer's error, so callers need not report them again.
    if (!written)
        ReportExportFailure(error);
    return written;
}

bool CQuillonView::ExportFeaturesToFile(QWidget* parent, CDatabaseObjectCollection* collection)
{
    // The last extension used, or "gpx" at first, decides which filter is listed first and the
    // default suffix.
    const CStringX extension = m_strImportExtension.IsEmpty() ? CStringX("gpx") : m_strImportExtension;
    SaveFileRequest request;
    request.folder = m_strImportDirectory;
    request.filters = IsGpxExtension(extension) ? std::vector<std::string>{kGpxFilter, kFeatureFilter}
                                                : std::vector<std::string>{kFeatureFilter, kGpxFilter};
    request.defaultSuffix = extension;
    // When the collection is not empty, the first feature's name is proposed as the file name.
    auto* first = collection && collection->GetCount() > 0 ? dynamic_cast<CUserFeature*>(collection->GetAt(0))
                                                           : nullptr;
    if (first)
        request.fileName = ProposedFileName(first->GetName());
    const std::optional<std::string> path = ChooseSaveFile(parent, request);
    // A cancelled dialog leaves the remembered folder and extension unchanged.
    if (!path)
        return false;
    const bool written = ExportFeaturesToXml(parent, collection, CStringX(*path), false);
    // Folder and extension are remembered even when the write failed.
    m_strImportDirectory = FolderOf(CStringX(*path));
    m_strImportExtension = GetFileExtension(CStringX(*path));
    return written;
}

void CQuillonView::OnExportToXmlGpxFile()
{
    if (!m_pContextFeature)
        return;
    // The collection holds just the context feature.
    CDatabaseObjectCollection collection(m_pContextFeature);
    ExportFeaturesToFile(this, &collection);
}

// ---- Backup ----

void CQuillonView::OnBackupAllFeatures()
{
    // Backups keep their own folder and extension, apart from the ones the other exports remember.
    const CStringX extension = m_strBackupExtension.IsEmpty() ? CStringX("gpx") : m_strBackupExtension;
    SaveFileRequest request;
    request.folder = m_strBackupDirectory;
    request.filters = IsGpxExtension(extension) ? std::vector<std::string>{kGpxFilter, kCsvFilter, kAllFilter}
                                                : std::vector<std::string>{kCsvFilter, kGpxFilter, kAllFilter};
    request.defaultSuffix = extension;
    const std::optional<std::string> chosen = ChooseSaveFile(this, request);
    // The chosen folder and extension are remembered and saved before the write, whatever its
    // outcome.
    if (!chosen || !m_pDocument)
        return;
    const CStringX path(*chosen);
    m_strBackupDirectory = FolderOf(path);
    m_strBackupExtension = GetFileExtension(path);
    SaveViewSettings();

    // A collection of the user-feature class, filled by the document, so the backup covers every
    // feature it gives.
    CDatabaseObjectCollection collection(&CUserFeature::ClassInfo, m_pDocument);
    m_pDocument->AttachCollection(&collection);
    // A feature file is written as one, so that the backup can be read back;
    // comma-separated text is for every other name.
    if (IsGpxExtension(m_strBackupExtension) || EqualsNoCase(m_strBackupExtension, "xmlf"))
        ExportFeaturesToXml(this, &collection, path, false);
    else
        ExportCsv(this, &collection, path);
}

// ---- E-mail ----

bool CQuillonView::MailFeatures(CDatabaseObjectCollection* collection, const CStringX& name)
{
    if (!m_pDocument)
        return false;
    // With no folder the failure is reported with errno, or with EACCES when errno is zero.
    const std::string folder = MailAttachmentFolder();
    if (folder.empty()) {
        ReportExportFailure(errno != 0 ? errno : EACCES);
        return false;
    }
    CStringX fileName = ProposedFileName(name);
    // A name left with no characters after sanitising falls back to kMailFileName.
    if (fileName.IsEmpty())
        fileName = kMailFileName;
    // The attachment defaults to the feature file format, where file exports default to GPX.
    const CStringX extension = m_strImportExtension.IsEmpty() ? CStringX("xmlf") : m_strImportExtension;
    // The attachment stays in the private folder until the program ends: the
    // mail program reads it after xdg-email has returned.
    const CStringX path = CStringX(folder) + "/" + fileName + "." + extension;
    // A failed write has already been reported, and no mail is sent.
    if (!ExportFeaturesToXml(this, collection, path, false))
        return false;
    return m_pDocument->SendFileByMail(path);
}

void CQuillonView::OnEmailXmlGpxFile()
{
    if (!m_pContextFeature)
        return;
    CDatabaseObjectCollection collection(m_pContextFeature);
    // The short name of the context feature gives the attachment its file name.
    MailFeatures(&collection, m_pContextFeature->GetShortName());
}

// ---- Features near the context position ----

std::unique_ptr<CDatabaseObjectCollection> CQuillonView::LoadedNearbyFeatures(int range)
{
    std::unique_ptr<CDatabaseObjectCollection> collection =
        GetNearbyFeatures(m_ptContext.north, m_ptContext.east, range);
    // A missing or empty result is reported to the user and gives null, which ends each nearby
    // command.
    if (!collection || collection->IsEmpty()) {
        ShowMessageBox(kNoFeaturesInRange, "");
        return nullptr;
    }
    // The features are loaded into the collection before any export reads them.
    if (m_pDocument)
        m_pDocument->LoadCollection(collection.get());
    return collection;
}

bool CQuillonView::NearbyFeaturesToGps(int range)
{
    std::unique_ptr<CDatabaseObjectCollection> collection = LoadedNearbyFeatures(range);
    if (!collection)
        return false;
    int tracks = 0;
    int navigationRoutes = 0;
    int points = 0;
    for (int i = 0; i < collection->GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i));
        if (!feature)
            continue;
        const int type = feature->GetType();
        // Tracks and routes count together, navigation routes apart, and every other type as a
        // point: two tracks, a route and a waypoint give 3, 0 and 1.
        ++(type == uftTrack || type == uftRoute ? tracks : type == uftNavigationRoute ? navigationRoutes : points);
    }
    // The user confirms the counts before anything is sent to the GPS.
    if (ShowMessageBox(NearbyGpsQuestion(tracks, navigationRoutes, points), "Confirm export to GPS",
                       MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    return ExportFeaturesToGps(this, collection.get());
}

bool CQuillonView::NearbyFeaturesToXmlGpxFile(int range)
{
    std::unique_ptr<CDatabaseObjectCollection> collection = LoadedNearbyFeatures(range);
    if (!collection)
        return false;
    return ExportFeaturesToFile(this, collection.get());
}

bool CQuillonView::NearbyFeaturesToEmail(int range)
{
    std::unique_ptr<CDatabaseObjectCollection> collection = LoadedNearbyFeatures(range);
    // The attachment is always named kMailFileName, since no single feature names the set.
    return collection && MailFeatures(collection.get(), kMailFileName);
}
