// The view's first update: options, folders, the user-feature database, the
// program's tables, the series list and the map chosen with its viewport; the
// records the view keeps; the reload cycle and closing the map.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/SetAsideDatabase.h"
#include "app/view/ZoomSteps.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/GammaTables.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"
#include "render/QuillonViewPort.h"
#include "render/VectorMapViewPort.h"

#include <QMetaObject>

#include <algorithm>
#include <filesystem>
#include <iterator>

using namespace tarnwick;

namespace {

constexpr const char* kOptionsRecord = "Options";
constexpr const char* kViewRecord = "QuillonView";
constexpr const char* kMapCentreRecord = "MapCenter";
constexpr const char* kMapScaleKey = "MapScale";
constexpr const char* kMapPrinterRecord = "MapPrinter";
constexpr const char* kReportPrinterRecord = "ReportPrinter";
// The machine-wide maps folder, a text of at most 259 bytes.
constexpr const char* kAutoLoadPathName = "AutoLoadPath";
constexpr const char* kMachineGroup = "Machine";
constexpr size_t kMaxAutoLoadPath = 259;
// The other mapping program's folder of the Garmin series, set only where
// that program keeps its settings already.
constexpr const char* kGarminSeriesName = "1:50,000 [Garmin]";
constexpr const char* kGarminProductGroup = "Garmin/MapSource/Products/650";
constexpr const char* kGarminFolderName = "LOC";
constexpr const char* kLegendSeriesId = "Legend";
// The names of the popup windows over the map.
constexpr int kDescriptionPopupId = 1;
constexpr int kDistanceDisplayId = 2;

CStringX ProgramName()
{
    return "Tarnwick";
}

CWinAppX* App()
{
    return CWinAppX::GetApp();
}

// The record's block, read from its start; null when the store has no such record.
CByteStream* RecordAtStart(const std::string& name)
{
    CWinAppX* app = App();
    CByteStream* record = app ? app->GetStream(name) : nullptr;
    if (record)
        record->SetPosition(0);
    return record;
}

template <typename Writer>
void WriteRecord(const std::string& name, Writer&& write)
{
    CWinAppX* app = App();
    if (!app)
        return;
    CByteStream record;
    {
        CParameterStreamer block(record, CParameterStreamer::modeWrite);
        write(block);
    }
    app->SetStream(name, record);
}

bool Exists(const CStringX& path, bool asFile)
{
    std::error_code error;
    return !path.IsEmpty() &&
           (asFile ? std::filesystem::is_regular_file(std::string(path), error)
                   : std::filesystem::is_directory(std::string(path), error));
}

// The option's folder, or the program folder when it is empty; without a trailing separator.
CStringX MapsFolderOf(const CStringX& option)
{
    CStringX folder = option.IsEmpty() ? GetProgramFolder() : option;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

bool IsFeatureFile(const CStringX& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string_view extension = std::string_view(path).substr(dot + 1);
    return tarnwick::EqualsNoCase(extension, "xmlf") || tarnwick::EqualsNoCase(extension, "gpx");
}

} // namespace

// ---- The first update ----

void CQuillonView::OnInitialUpdate()
{
    // Set throughout, also while the message boxes of the steps are open: a
    // tick of the timer arriving then does nothing.
    m_bInitialising = true;
    m_b3DAllowed = true;
    // Any failure ends the first update where it happened; the view then
    // simply has no map, and the last steps still run.
    try {
        RunFirstUpdate();
    } catch (...) {
    }
    m_bInitialising = false;
    m_HousekeepingTimer.start();
}

bool CQuillonView::RunFirstUpdate()
{
    m_nZoomIndex = 3;
    LoadOptions();
    // No segment loads while the view has no map: the tables may change now.
    BuildGammaTables(m_Options.Gamma);
    CStringX databaseFolder = ChooseDatabaseFolder();
    ChooseMapFolders();
    SaveOptions();
    // Without its database the map is still shown: the housekeeping timer
    // tries the database again, and what needs it waits.
    if (OpenUserFeatureDatabase(databaseFolder))
        ForgetStepsOfOtherFile();
    if (!LoadProgramTable(m_SheetsTable, "Sheets.dat") || !LoadProgramTable(m_SeriesTable, "Series.dat"))
        return false;
    if (!m_PopupWnd.IsCreated())
        m_PopupWnd.Create(this, kDescriptionPopupId);
    if (!m_DistanceWnd.IsCreated())
        m_DistanceWnd.Create(this, kDistanceDisplayId);
    LoadViewSettings();
    LoadSourceMapList();

    CSourceMap* series = ChooseMap();
    if (!series)
        return false;
    LoadMapCentre(*series);
    m_strCurrentMap = series->GetSeriesName();
    m_nZoomIndex = LoadMapScale(m_strCurrentMap);
    CreateViewPort(series);
    m_bMapLoaded = true;
    QMetaObject::invokeMethod(this, &CQuillonView::OnMapLoaded, Qt::QueuedConnection);
    if (m_pDocument && IsFeatureFile(m_pDocument->GetPathName()))
        QMetaObject::invokeMethod(this, &CQuillonView::ImportCommandLineFile, Qt::QueuedConnection);
    // A centre outside the series' grid keeps no grid kind: the series' own centre is taken then.
    m_MapCentre.EnsureGrid(series->GetCoordinateSystem());
    BuildViewMenu();
    return true;
}

void CQuillonView::LoadOptions()
{
    if (CByteStream* record = RecordAtStart(kOptionsRecord))
        m_Options.Load(*record);
}

void CQuillonView::SaveOptions()
{
    CWinAppX* app = App();
    if (!app)
        return;
    CByteStream record;
    m_Options.Save(record);
    app->SetStream(kOptionsRecord, record);
}

CStringX CQuillonView::ChooseDatabaseFolder()
{
    CStringX folder = m_Options.DatabasePath;
    if (!folder.IsEmpty() && !CreateFolderPath(folder)) {
        ShowMessageBox("Invalid user feature database path. Setting to default path. Check Database "
                       "path in File/Options.",
                       ProgramName());
        folder.Empty();
    }
    if (folder.IsEmpty()) {
        folder = IsWindows9x() ? GetProgramFolder() : CStringX(DocumentsFolder() + "/Tarnwick");
        CreateFolderPath(folder); // a failure shows when the database cannot be opened there
    }
    m_Options.DatabasePath = folder;
    return folder;
}

void CQuillonView::ChooseMapFolders()
{
    if (m_Options.MapPath.IsEmpty()) {
        std::optional<std::string> machinePath = ReadSettingsText(kAutoLoadPathName, kMachineGroup);
        if (machinePath && machinePath->size() <= kMaxAutoLoadPath)
            m_Options.MapPath = *machinePath;
    }
}

bool CQuillonView::OpenUserFeatureDatabase(const CStringX& folder)
{
    if (!m_pDocument)
        return false;
    const std::string path = std::string(folder) + "/" + kDatabaseFileName;
    if (m_pDocument->OpenDatabase(path)) {
        m_lastDatabaseProblem = DatabaseProblem::None;
        return true;
    }
    const std::string reason = m_pDocument->GetOpenError();
    switch (m_pDocument->GetOpenFailure()) {
    case CQuillonDoc::OpenFailure::Locked:
        ReportDatabaseProblem(DatabaseProblem::InUse, path,
                              "User features database " + path +
                                  " is in use by another program. It has been left as it is; Tarnwick opens it once "
                                  "the other program lets it go.");
        return false;
    case CQuillonDoc::OpenFailure::Unusable:
        break;
    default:
        ReportDatabaseProblem(DatabaseProblem::CannotOpen, path,
                              "User features database " + path + " cannot be opened: " + reason +
                                  ". It has been left as it is; user features cannot be shown or stored until it "
                                  "opens. Check Database path in File/Options.");
        return false;
    }

    // Not a database, or damaged: kept under a new name, and a new one started.
    SetAsideResult aside = SetDatabaseAside(path);
    if (!aside.moved) {
        ReportDatabaseProblem(DatabaseProblem::CannotSetAside, path,
                              "User features database " + path + " is corrupt (" + reason +
                                  "), and it could not be renamed to start a new one: " + aside.error +
                                  ". It has been left as it is.");
        return false;
    }
    m_lastDatabaseProblem = DatabaseProblem::None;
    if (!m_pDocument->OpenDatabase(path)) {
        ShowMessageBox("User features database is corrupt and has been renamed to " + aside.name +
                           ", but a new database could not be created: " + m_pDocument->GetOpenError(),
                       "Error", MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    ShowMessageBox("User features database is corrupt. A new database has been created and the old one "
                   "has been renamed to " +
                       aside.name,
                   ProgramName());
    return true;
}

void CQuillonView::ReportDatabaseProblem(DatabaseProblem problem, const std::string& path, const std::string& text)
{
    // The database is tried again every few seconds until it opens: said once
    // for the file, and again for another file the options name.
    if (problem == m_lastDatabaseProblem && path == m_lastDatabaseProblemPath)
        return;
    m_lastDatabaseProblem = problem;
    m_lastDatabaseProblemPath = path;
    ShowMessageBox(text, problem == DatabaseProblem::InUse ? ProgramName() : CStringX("Error"), MessageButtons::Ok,
                   problem == DatabaseProblem::InUse ? MessageIcon::Warning : MessageIcon::Error);
}

bool CQuillonView::LoadProgramTable(CMemoryTable& table, const char* fileName)
{
    table.Clear();
    const CStringX path = GetProgramFolder() + "/" + fileName;
    if (!FileExists(path))
        return false;
    // A damaged file leaves the table empty (the reason is in the log): the
    // maps it would describe are missed, the rest goes on.
    table.LoadFromFile(path, nullptr);
    return true;
}

CSourceMap* CQuillonView::ChooseMap() const
{
    if (CSourceMap* remembered = m_SourceMaps.FindAvailable(m_strCurrentMap))
        return remembered;
    for (auto series = m_SourceMaps.rbegin(); series != m_SourceMaps.rend(); ++series) {
        CStringX path = (*series)->GetSeriesPath();
        path.MakeLower();
        if ((*series)->IsAvailable() && path.find("android") == std::string::npos &&
            path.find("garmin") == std::string::npos)
            return series->get();
    }
    return nullptr;
}

void CQuillonView::CreateViewPort(CSourceMap* series)
{
    // A series packed into one file is drawn with its labels by the vector
    // viewport; every other series, folder series of vector segments too, by
    // the raster viewport.
    if (series->bPacked)
        m_pViewPort = std::make_unique<CVectorMapViewPort>(series, &m_BackBuffer);
    else
        m_pViewPort = std::make_unique<CQuillonViewPort>(series, &m_BackBuffer);
    m_pViewPort->SetOptions(&m_Options);
    m_pViewPort->SetShowHidden(m_bShowHiddenFeatures);
    m_pViewPort->SetFeatureTable(&m_UserFeaturesTable);
    m_pViewPort->SetDocument(m_pDocument);
}

void CQuillonView::ImportCommandLineFile()
{
    OnImportDocumentFile();
}

// ---- Finishing the opening of the map ----

void CQuillonView::OnMapLoaded()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return; // closed again before this ran
    if (rect().isEmpty()) {
        // Not laid out yet: the first size finishes the opening.
        m_bMapLoadWaitsForSize = true;
        return;
    }
    m_bMapLoadWaitsForSize = false;
    m_pViewPort->SetViewRect(rect());
    m_pViewPort->SetZoom(m_nZoomIndex, true);
    if (m_UserFeaturesTable.GetColumnCount() == 0)
        BuildUserFeatureTable();

    CGroundPoint centre;
    if (m_MapCentre.gridKind == 0) {
        centre = series->GetSampleSegmentCentre();
        m_BackHistory.Clear();
        m_ForwardHistory.Clear();
    } else {
        centre = {m_MapCentre.north, m_MapCentre.east};
        if (m_BackHistory.GetGridKind() == 0) {
            m_BackHistory.Clear();
            m_ForwardHistory.Clear();
        }
        if (!series->SegmentExists(centre.north, centre.east))
            centre = series->GetSampleSegmentCentre();
    }
    const int kind = series->GetCoordinateSystem();
    m_BackHistory.SetGridKind(kind);
    m_ForwardHistory.SetGridKind(kind);
    m_pViewPort->SetCenter(centre.north, centre.east);
    RememberPosition();
    InvalidateWindow();
    m_pViewPort->LoadVisibleFeatures();
    RebuildPreviews();
    if (m_bRestore3D) {
        m_bRestore3D = false;
        QMetaObject::invokeMethod(this, [this] { OnEnter3DMessage(); }, Qt::QueuedConnection);
    }
}

// ---- Series ----

void CQuillonView::LoadSourceMapList()
{
    m_SourceMaps.DeleteAll();
    // Retries without a map run this again without closing a map first.
    m_LegendMaps.DeleteAll();
    const CQuillonApp* app = GetApp();
    const bool showHidden = app && app->ShowHiddenSeries();
    for (int row = 0; row < m_SeriesTable.GetRowCount(); ++row) {
        auto series = std::make_unique<CSourceMap>();
        series->LoadDescription(m_SeriesTable, row);
        if (series->GetSeriesID() == kLegendSeriesId) {
            series->SetDataFolder(GetProgramFolder());
            if (Exists(series->sPrimaryPath, false))
                m_LegendMaps.push_back(std::move(series));
            continue;
        }
        series->SetSecondaryDataFolder(GetSecondaryMapFolder());
        series->SetDataFolder(GetMapFolder());
        if (series->GetSeriesName() == kGarminSeriesName) {
            const CStringX found = Exists(series->sPrimaryPath, false)     ? series->sPrimaryPath
                                   : Exists(series->sSecondaryPath, false) ? series->sSecondaryPath
                                                                            : CStringX();
            if (!found.IsEmpty()) {
                m_GarminMap.LoadDescription(m_SeriesTable, row);
                m_GarminMap.SetSecondaryDataFolder(GetSecondaryMapFolder());
                m_GarminMap.SetDataFolder(GetMapFolder());
                if (SettingsGroupExists(kGarminProductGroup))
                    WriteSettingsText(kGarminFolderName, found, kGarminProductGroup);
            }
        }
        if (series->bHidden && !showHidden)
            continue;
        m_SourceMaps.push_back(std::move(series));
    }
    BuildMapMenu();
}

CStringX CQuillonView::GetMapFolder() const
{
    return MapsFolderOf(m_Options.MapPath);
}

CStringX CQuillonView::GetSecondaryMapFolder() const
{
    return MapsFolderOf(m_Options.SecondaryMapPath);
}

void CQuillonView::GetSeriesPaths(const CStringX& folder, CSourceMaps& list) const
{
    list.DeleteAll();
    for (int row = 0; row < m_SeriesTable.GetRowCount(); ++row) {
        auto series = std::make_unique<CSourceMap>();
        series->LoadDescription(m_SeriesTable, row);
        series->SetDataFolder(folder);
        // A packed series is its one file.
        if (Exists(series->sPrimaryPath, series->bPacked))
            list.push_back(std::move(series));
    }
}

// ---- Records ----

void CQuillonView::LoadViewSettings()
{
    if (CByteStream* record = RecordAtStart(kViewRecord)) {
        CParameterStreamer block(*record, CParameterStreamer::modeRead);
        m_strImportDirectory = block.GetString("ImportDirectory");
        m_strImportExtension = block.GetString("ImportExtension");
        m_strJPEGDirectory = block.GetString("JPEGDirectory");
        m_strCurrentMap = block.GetString("CurrentMap");
        m_strBackupDirectory = block.GetString("BackupDirectory");
        m_strBackupExtension = block.GetString("BackupExtension");
    }
    CWinAppX* app = App();
    if (!app)
        return;
    for (auto [name, printer] : {std::pair{kMapPrinterRecord, &m_MapPrinter}, {kReportPrinterRecord, &m_ReportPrinter}})
        if (!app->LoadPrinterSettings(name, *printer))
            if (CByteStream* record = RecordAtStart(name))
                printer->Load(*record);
}

void CQuillonView::SaveViewSettings()
{
    if (!m_bMapLoaded)
        return;
    WriteRecord(kViewRecord, [this](CParameterStreamer& block) {
        block.PutString("ImportDirectory", m_strImportDirectory);
        block.PutString("ImportExtension", m_strImportExtension);
        block.PutString("JPEGDirectory", m_strJPEGDirectory);
        block.PutString("CurrentMap", m_strCurrentMap);
        block.PutString("BackupDirectory", m_strBackupDirectory);
        block.PutString("BackupExtension", m_strBackupExtension);
    });
    if (CWinAppX* app = App()) {
        app->SavePrinterSettings(kMapPrinterRecord, m_MapPrinter);
        app->SavePrinterSettings(kReportPrinterRecord, m_ReportPrinter);
    }
}

int CQuillonView::LoadMapScale(const CStringX& seriesName) const
{
    CByteStream* record = RecordAtStart(seriesName);
    if (!record)
        return 3;
    CParameterStreamer block(*record, CParameterStreamer::modeRead);
    // A negative step is stored as its 32-bit complement. A value that is no
    // step (a damaged record) would leave the map at no scale of the table.
    const int step = static_cast<int32_t>(block.GetUInt(kMapScaleKey));
    return step >= kLowestZoomStep && step <= kHighestZoomStep ? step : 3;
}

void CQuillonView::SaveMapScale()
{
    if (m_strCurrentMap.IsEmpty())
        return;
    WriteRecord(m_strCurrentMap,
                [this](CParameterStreamer& block) { block.PutUInt(kMapScaleKey, static_cast<uint32_t>(m_nZoomIndex)); });
}

void CQuillonView::LoadMapCentre(const CSourceMap& series)
{
    CByteStream* record = RecordAtStart(std::string(kMapCentreRecord) + std::string(series.GetClass()));
    if (!record) {
        m_MapCentre = CGeoPoint();
        m_nZoomIndex = 3;
        return;
    }
    CParameterStreamer block(*record, CParameterStreamer::modeRead);
    m_MapCentre = CGeoPoint(static_cast<int32_t>(block.GetUInt("WLatitude")),
                            static_cast<int32_t>(block.GetUInt("WLongitude")), 0, 0);
}

void CQuillonView::SaveMapCentre()
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return;
    const CGroundPoint centre = GetCentre();
    CGeoPoint point;
    if (!point.SetFromGrid(centre.east, centre.north, 0, 0, series->GetCoordinateSystem()))
        return; // nothing sound to remember: the series' own centre is taken next time
    WriteRecord(std::string(kMapCentreRecord) + std::string(series->GetClass()), [&](CParameterStreamer& block) {
        block.PutUInt("WLongitude", static_cast<uint32_t>(point.longitude));
        block.PutUInt("WLatitude", static_cast<uint32_t>(point.latitude));
    });
}

// ---- Reload and close ----

void CQuillonView::ReloadMaps()
{
    for (QPointer<QWidget>* preview : {&m_pNavigator, &m_pPreview, &m_pPreview2})
        if (*preview) {
            (*preview)->close();
            *preview = nullptr;
        }
    m_bRestore3D = m_b3DMode;
    SaveMapScale();
    SaveMapCentre();
    SaveViewSettings();
    SaveOptions();
    UnloadMap();
    if (CMainFrame* frame = GetMainFrame())
        if (CommandRouter* router = frame->GetRouter())
            router->PostCommand(ID_FILE_NEW);
}

void CQuillonView::UnloadMap()
{
    for (CMemoryTable* table : {&m_PlacesTable, &m_RoadsTable, &m_AddressesTable, &m_UserFeaturesTable})
        table->Clear();
    m_RowIndex.Clear();
    CloseMap();
}

void CQuillonView::CloseMap()
{
    // Drawing, measuring and moving end first, as the user would end them.
    EndEditModes(false);
    // A presentation's loop ends with the map; 3D mode saves its camera.
    if (m_bPresenting)
        OnStopPresentation();
    Exit3DMode();
    // A join must not carry a feature of this file into the next one.
    StopJoining();
    for (CUserFeature** feature : {&m_pContextFeature, &m_pEditFeature, &m_pNavRoute, &m_pPresentFeature})
        if (*feature) {
            (*feature)->Release();
            *feature = nullptr;
        }
    m_bPresenting = false;
    m_pViewPort.reset();
    // A 3D exit that waits for its flight to stop leaves the 3D viewport
    // reading its series until then: the series go with that viewport.
    if (m_p3DViewPort)
        std::move(m_SourceMaps.begin(), m_SourceMaps.end(), std::back_inserter(m_3DExitSourceMaps));
    m_SourceMaps.DeleteAll();
    m_LegendMaps.DeleteAll();
    m_bMapLoaded = false;
    m_bMapLoadWaitsForSize = false;
    if (m_hLegendWnd) {
        m_hLegendWnd->close();
        m_hLegendWnd = nullptr;
    }
    m_SheetsTable.Clear();
    m_SeriesTable.Clear();
    update();
}
