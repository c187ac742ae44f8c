#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonApp.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/SetAsideDatabase.h"
#include "foundation/ByteStream.h"
#include "foundation/Utilities.h"
#include "geodata/series/GammaTables.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"

#include <QPainter>

namespace {

constexpr const char* kOptionsRecord = "Options";
// The machine-wide maps folder, a text of at most 259 bytes.
constexpr const char* kAutoLoadPathName = "AutoLoadPath";
constexpr const char* kMachineGroup = "Machine";
constexpr size_t kMaxAutoLoadPath = 259;

CStringX ProgramName()
{
    return "Tarnwick";
}

} // namespace

CQuillonView::CQuillonView(CQuillonDoc* document, QWidget* parent) : QWidget(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    OnCommand(tarnwick::ID_COMPACT_DATABASE, [this] { OnCompactDatabase(); });
    OnUpdateCommand(tarnwick::ID_COMPACT_DATABASE, [this](tarnwick::CommandUpdate& update) { update.Enable(IsFree()); });
}

CQuillonView::~CQuillonView() = default;

void CQuillonView::OnInitialUpdate()
{
    m_bInitialising = true;
    m_b3DAllowed = true;
    // Any failure ends the first update where it happened; the view then
    // simply has no map, and the last steps still run.
    try {
        RunFirstUpdate();
    } catch (...) {
    }
    m_bInitialising = false;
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
    // No map without the user-feature database.
    return OpenUserFeatureDatabase(databaseFolder);
}

void CQuillonView::LoadOptions()
{
    CWinAppX* app = CWinAppX::GetApp();
    CByteStream* record = app ? app->GetStream(kOptionsRecord) : nullptr;
    if (!record)
        return;
    record->SetPosition(0);
    m_Options.Load(*record);
}

void CQuillonView::SaveOptions()
{
    CWinAppX* app = CWinAppX::GetApp();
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
        tarnwick::ShowMessageBox("Invalid user feature database path. Setting to default path. Check Database "
                                 "path in File/Options.",
                                 ProgramName());
        folder.Empty();
    }
    if (folder.IsEmpty()) {
        folder = IsWindows9x() ? GetProgramFolder() : CStringX(tarnwick::DocumentsFolder() + "/Tarnwick");
        CreateFolderPath(folder); // a failure shows when the database cannot be opened there
    }
    m_Options.DatabasePath = folder;
    return folder;
}

void CQuillonView::ChooseMapFolders()
{
    if (m_Options.MapPath.IsEmpty()) {
        std::optional<std::string> machinePath = tarnwick::ReadSettingsText(kAutoLoadPathName, kMachineGroup);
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
        ReportDatabaseProblem(DatabaseProblem::InUse,
                              "User features database " + path +
                                  " is in use by another program. It has been left as it is; Tarnwick opens it once "
                                  "the other program lets it go.");
        return false;
    case CQuillonDoc::OpenFailure::Unusable:
        break;
    default:
        ReportDatabaseProblem(DatabaseProblem::CannotOpen, "User features database " + path + " cannot be opened: " +
                                                               reason + ". It has been left as it is.");
        return false;
    }

    // Not a database, or damaged: kept under a new name, and a new one started.
    tarnwick::SetAsideResult aside = tarnwick::SetDatabaseAside(path);
    if (!aside.moved) {
        ReportDatabaseProblem(DatabaseProblem::CannotSetAside,
                              "User features database " + path + " is corrupt (" + reason +
                                  "), and it could not be renamed to start a new one: " + aside.error +
                                  ". It has been left as it is.");
        return false;
    }
    m_lastDatabaseProblem = DatabaseProblem::None;
    if (!m_pDocument->OpenDatabase(path)) {
        tarnwick::ShowMessageBox("User features database is corrupt and has been renamed to " + aside.name +
                                     ", but a new database could not be created: " + m_pDocument->GetOpenError(),
                                 "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
        return false;
    }
    tarnwick::ShowMessageBox("User features database is corrupt. A new database has been created and the old one "
                             "has been renamed to " +
                                 aside.name,
                             ProgramName());
    return true;
}

void CQuillonView::ReportDatabaseProblem(DatabaseProblem problem, const std::string& text)
{
    // The first update is tried again every few seconds while there is no map: said once.
    if (problem == m_lastDatabaseProblem)
        return;
    m_lastDatabaseProblem = problem;
    tarnwick::ShowMessageBox(text, problem == DatabaseProblem::InUse ? ProgramName() : CStringX("Error"),
                             tarnwick::MessageButtons::Ok,
                             problem == DatabaseProblem::InUse ? tarnwick::MessageIcon::Warning
                                                               : tarnwick::MessageIcon::Error);
}

bool CQuillonView::IsMapReady() const
{
    return m_bMapLoaded;
}

bool CQuillonView::IsFree() const
{
    return IsMapReady() && !m_bGpsBusy && !m_hManageFeaturesWnd;
}

int CQuillonView::OnLoadCollection(CDatabaseObjectCollection* collection)
{
    if (m_pDocument)
        m_pDocument->LoadCollection(collection);
    return 0;
}

bool CQuillonView::OnShowPosition(float, float)
{
    // Nothing to show the place on until a map is ready; going there comes
    // with the map's navigation.
    return false;
}

bool CQuillonView::OnQueryClose()
{
    // No print preview, page navigator or 3D flight is open before the map
    // brings them; nothing holds the close back.
    return false;
}

void CQuillonView::OnCompactDatabase()
{
    CQuillonDatabaseManager* database = m_pDocument ? m_pDocument->GetDatabaseManager() : nullptr;
    if (database && !database->Compact())
        tarnwick::ShowMessageBox("The user features database could not be compacted: " +
                                     std::string(database->GetLastError()),
                                 "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
}

void CQuillonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
