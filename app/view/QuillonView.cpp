#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonApp.h"
#include "app/shell/QuillonDoc.h"
#include "foundation/ByteStream.h"
#include "foundation/Utilities.h"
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
        m_nZoomIndex = 3;
        LoadOptions();
        CStringX databaseFolder = ChooseDatabaseFolder();
        (void)databaseFolder;
        ChooseMapFolders();
        SaveOptions();
    } catch (...) {
    }
    m_bInitialising = false;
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
}

void CQuillonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
