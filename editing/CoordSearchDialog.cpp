/*
 * Lets the user type a position in one of the coordinate systems the current map series uses, or
 * in WGS84, and keeps the result as a grid point in the series' system. Loading fills the system
 * list in collation order, makes the first allowed system current and shows a given point, or the
 * one stored the last time. Changing the system parses the texts in the old system and shows them
 * again in the new one. On OK the texts must parse, and SaveSettings then stores the point unless
 * a point was given or the dialog was cancelled.
 */
#include "editing/CoordSearchDialog.h"

#include "ui_CoordSearchDialog.h"

#include "editing/DialogText.h"
#include "editing/FeatureDialogHost.h"
#include "foundation/ByteStream.h"
#include "foundation/Collation.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/CoordinateText.h"
#include "geodata/series/SourceMap.h"
#include "platform/MessageBox.h"

using tarnwick::ToQString;

namespace {

// Where a name goes in a list kept sorted as the user reads it, after the
// entries equal to it.
int SortedPosition(const QComboBox& combo, const QString& name)
{
    // Moves past every entry that collates before or equal to the name, so a new name goes after
    // its equals.
    int position = 0;
    const CStringX text = tarnwick::FromQString(name);
    while (position < combo.count() && tarnwick::CollateDistinct(tarnwick::FromQString(combo.itemText(position)), text) <= 0)
        ++position;
    return position;
}

} // namespace

CCoordSearchDialog::CCoordSearchDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::CoordSearchDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->systemCombo, &QComboBox::activated, this, [this] { OnSelChangeSystem(); });
}

CCoordSearchDialog::~CCoordSearchDialog() = default;

// ---- Loading ----------------------------------------------------------------

bool CCoordSearchDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        // A failed parse puts the focus in the east field before the error box, and the dialog
        // stays open.
        if (ParseInput())
            return true;
        m_ui->eastEdit->setFocus(Qt::OtherFocusReason);
        tarnwick::ShowMessageBox("Invalid coordinates", "Error", tarnwick::MessageButtons::Ok,
                                 tarnwick::MessageIcon::Error);
        return false;
    }
    if (const CSourceMap* series = m_pHost ? m_pHost->GetCurrentSeries() : nullptr) {
        AddSystem(series->GetProjection());
        AddSystem(series->GetProjection2());
        AddSystem(series->GetDatum1());
        AddSystem(series->GetDatum2());
    }
    // Added after the series' systems, so WGS84 becomes current only when none of those was
    // allowed.
    AddSystem("WGS84");
    if (m_bPointGiven)
        ShowPosition();
    LoadSettings();
    return true;
}

void CCoordSearchDialog::AddSystem(const CStringX& name)
{
    // A series without a second projection or datum gives an empty name, which adds nothing.
    if (name.empty())
        return;
    const int system = CoordinateSystemFromName(name.c_str());
    if (!IsSystemAllowed(system))
        return;
    const QString text = ToQString(name);
    const int position = SortedPosition(*m_ui->systemCombo, text);
    m_ui->systemCombo->insertItem(position, text);
    // A current system of 0 means none chosen yet, so the first allowed system added becomes
    // current.
    if (m_nCurrentSystem == 0) {
        m_nCurrentSystem = system;
        m_ui->systemCombo->setCurrentIndex(position);
    }
}

bool CCoordSearchDialog::IsSystemAllowed(int system) const
{
    // When a point is being entered, a system is offered only where its area holds that point.
    if (m_bPointEntry)
        return IsInSystemArea(m_point, system);
    return system != 0;
}

void CCoordSearchDialog::ShowPosition()
{
    // A copy: showing the texts must not change the grid the point holds.
    CGeoPoint point = m_point;
    CStringX east;
    CStringX north;
    // Without a host the latitude and longitude format comes from the default options.
    if (m_pHost)
        point.FormatByKind(m_nCurrentSystem, east, north, m_pHost->GetFeatureOptions());
    else
        point.FormatByKind(m_nCurrentSystem, east, north, CQuillonOptions().LatLonFormat);
    m_ui->eastEdit->setText(ToQString(east));
    m_ui->northEdit->setText(ToQString(north));
}

void CCoordSearchDialog::LoadSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp()) {
        app->RestoreDialogPosition(kPositionRecord, this);
        // A point given by the caller is shown as it is, not replaced by the stored one.
        if (m_bPointGiven)
            return;
        CByteStream* record = app->GetStream(kPositionDataRecord);
        if (!record)
            return;
        // Read from the start, since the record may have been read or written before.
        record->SetPosition(0);
        const CParameterStreamer block(*record, CParameterStreamer::modeRead);
        // The int32 values were kept as the unsigned numbers of their bits.
        m_point = CGeoPoint(static_cast<int32_t>(block.GetUInt("Latitude")),
                            static_cast<int32_t>(block.GetUInt("Longitude")), 0, 0.0);
        ShowPosition();
    }
}

// ---- Parsing and the system ---------------------------------------------------------

bool CCoordSearchDialog::ParseInput()
{
    // Without a series there is no grid to convert into, so nothing parses.
    const CSourceMap* series = m_pHost ? m_pHost->GetCurrentSeries() : nullptr;
    if (!series)
        return false;
    const std::string east = m_ui->eastEdit->text().toStdString();
    const std::string north = m_ui->northEdit->text().toStdString();
    CGeoPoint point;
    // The texts are read in the current system; the viewport centre and the sheets table are
    // passed along for the parser to use.
    if (!ParseCoordinateString(east.c_str(), north.c_str(), &point, m_nCurrentSystem, m_pHost->GetViewportCentre(),
                               &m_pHost->GetSheetsTable()))
        return false;
    // A position that cannot be given in the series' system is refused, and m_point keeps its last
    // value.
    if (!point.EnsureGrid(series->GetCoordinateSystem()))
        return false;
    m_point = point;
    return true;
}

void CCoordSearchDialog::OnSelChangeSystem()
{
    const int system = CoordinateSystemFromName(m_ui->systemCombo->currentText().toStdString().c_str());
    if (system == m_nCurrentSystem)
        return;
    // The texts are parsed in the old system before the switch; if they don't parse, they stay as
    // typed and only the system changes.
    const bool parsed = ParseInput();
    m_nCurrentSystem = system;
    if (parsed)
        ShowPosition();
}

// ---- Settings and the coordinate search ------------------------------------------

void CCoordSearchDialog::SaveSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    app->SaveDialogPosition(kPositionRecord, this);
    // The position is saved on both exits, but the point only when the user typed it and accepted
    // it.
    if (m_bPointGiven || IsCancelled())
        return;
    CByteStream record;
    {
        // The block ends before SetStream, so the streamer is gone when the record is stored.
        CParameterStreamer block(record, CParameterStreamer::modeWrite);
        // Each int32 is stored as the unsigned number of its bits, which LoadSettings casts back.
        block.PutUInt("Longitude", static_cast<uint32_t>(m_point.longitude));
        block.PutUInt("Latitude", static_cast<uint32_t>(m_point.latitude));
    }
    app->SetStream(kPositionDataRecord, record);
}

bool CCoordSearchDialog::GoToTypedPosition(tarnwick::IFeatureDialogHost& host, QWidget* parent)
{
    CCoordSearchDialog dialog(parent);
    dialog.SetHost(&host);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The host takes north before east.
    host.GoToPosition(dialog.GetPoint().north, dialog.GetPoint().east, true);
    return true;
}
