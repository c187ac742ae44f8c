#include "editing/ManageNavigationRouteDialog.h"

#include "ui_ManageNavigationRoute.h"

#include "editing/BulkUserFeaturesPropertiesDialog.h"
#include "editing/DialogText.h"
#include "editing/FeatureDialogHost.h"
#include "editing/NavRouteDialogHost.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "editing/WaypointLegText.h"
#include "editing/WaypointListModel.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"

#include <QKeyEvent>
#include "geodata/series/SourceMap.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>

#include <algorithm>

using tarnwick::FromQString;
using tarnwick::ToQString;
using tarnwick::WaypointListModel;

namespace {

constexpr int kColumnWidths[WaypointListModel::ColumnCount] = {200, 80, 80, 100, 100};

} // namespace

CManageNavigationRouteDialog::CManageNavigationRouteDialog(QWidget* parent)
    : CDialogFX(kTemplate, parent), m_ui(std::make_unique<Ui::ManageNavigationRoute>()),
      m_model(new WaypointListModel(this))
{
    m_ui->setupUi(this);
    m_ui->waypointList->setModel(m_model);
    m_ui->missingLabel->hide();
    connect(m_ui->upButton, &QToolButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_ui->downButton, &QToolButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_ui->removeButton, &QToolButton::clicked, this, [this] { OnRemove(); });
    connect(m_ui->waypointList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        BuildContextMenu(menu);
        menu.exec(m_ui->waypointList->viewport()->mapToGlobal(at));
    });
    RegisterCommands();
}

CManageNavigationRouteDialog::~CManageNavigationRouteDialog() = default;

void CManageNavigationRouteDialog::RegisterCommands()
{
    auto single = [this](tarnwick::CommandUpdate& update) { update.Enable(GetSingleSelection() >= 0); };
    OnCommand(kMoveDownCommand, [this] { OnMoveDown(); });
    OnUpdateCommand(kMoveDownCommand, single);
    OnCommand(kMoveUpCommand, [this] { OnMoveUp(); });
    OnUpdateCommand(kMoveUpCommand, single);
    OnCommand(kRemoveCommand, [this] { OnRemove(); });
    OnUpdateCommand(kRemoveCommand, single);
    OnCommand(kGoToCommand, [this] { OnGoTo(); });
    OnUpdateCommand(kGoToCommand, single);
    OnCommand(kPropertiesCommand, [this] { OnWaypointProperties(); });
    OnUpdateCommand(kPropertiesCommand, [this](tarnwick::CommandUpdate& update) { update.Enable(HasSelection()); });
}

void CManageNavigationRouteDialog::BuildContextMenu(QMenu& menu)
{
    // Menu 167's "Action" popup, its items enabled by their update handlers.
    menu.setTitle(tr("Action"));
    AddMenuCommand(&menu, tr("Move down"), kMoveDownCommand);
    AddMenuCommand(&menu, tr("Move up"), kMoveUpCommand);
    AddMenuCommand(&menu, tr("Remove"), kRemoveCommand);
    AddMenuCommand(&menu, tr("Go to"), kGoToCommand);
    AddMenuCommand(&menu, tr("Waypoint properties"), kPropertiesCommand);
    UpdateMenu(&menu);
}

QTreeView* CManageNavigationRouteDialog::GetList() const
{
    return m_ui->waypointList;
}

// ---- Loading and saving ----

bool CManageNavigationRouteDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        return true;
    QTreeView* list = m_ui->waypointList;
    for (int column = 0; column < WaypointListModel::ColumnCount; ++column)
        list->setColumnWidth(column, kColumnWidths[column]);
    FillList();
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreListColumns(kListRecord, list);
    list->setAllColumnsShowFocus(true);
    return true;
}

int CManageNavigationRouteDialog::SeriesGrid() const
{
    const CSourceMap* series = m_pHost ? m_pHost->GetCurrentSeries() : nullptr;
    return series ? series->GetCoordinateSystem() : 0;
}

void CManageNavigationRouteDialog::FillList()
{
    ClearList();
    m_loaded.clear();
    m_missing.clear();
    if (!m_pRoute)
        return;
    CDatabaseObjectCollection* children = m_pRoute->GetChildren();
    for (int i = 0; i < children->GetCount(); ++i) {
        const uint32_t id = children->GetIdAt(i);
        auto* child = dynamic_cast<CUserFeature*>(children->GetAt(i));
        m_loaded.push_back({id, child != nullptr});
        if (!child) {
            m_missing.push_back({i, id});
            continue;
        }
        if (id != 0) {
            AddWaypointRow(child);
            continue;
        }
        // A record of the route's own is edited as a clone: the route takes
        // the edit only when the window is saved.
        auto* clone = new CUserFeature;
        clone->AddRef();
        clone->CopyFrom(child);
        AddWaypointRow(clone);
        clone->Release();
    }
    ShowMissing();
}

void CManageNavigationRouteDialog::ShowMissing()
{
    const CStringX text = GetMissingText();
    m_ui->missingLabel->setText(ToQString(text));
    m_ui->missingLabel->setVisible(!text.empty());
}

CStringX CManageNavigationRouteDialog::GetMissingText() const
{
    if (m_missing.empty())
        return CStringX();
    CStringX text = "Not found, kept in the route:";
    for (size_t i = 0; i < m_missing.size(); ++i)
        text += (i ? ", waypoint " : " waypoint ") + std::to_string(m_missing[i].place + 1) + " (id " +
                std::to_string(m_missing[i].id) + ")";
    return text;
}

void CManageNavigationRouteDialog::AddWaypointRow(CUserFeature* feature)
{
    if (!feature)
        return;
    if (const int grid = SeriesGrid())
        feature->SetGridKind(grid);
    const int row = m_model->Append(feature);
    m_model->SetText(row, WaypointListModel::Name, ToQString(feature->GetName()));
    SetRowPosition(row);
    if (row > 0)
        UpdateLegText(row);
}

void CManageNavigationRouteDialog::SetRowPosition(int row)
{
    CUserFeature* feature = m_model->FeatureAt(row);
    if (!feature)
        return;
    const CGeoPoint& root = feature->RootRef();
    m_model->SetText(row, WaypointListModel::Name, ToQString(feature->GetName()));
    m_model->SetText(row, WaypointListModel::East, QString::number(root.east));
    m_model->SetText(row, WaypointListModel::North, QString::number(root.north));
}

void CManageNavigationRouteDialog::ClearList()
{
    m_model->Clear();
}

void CManageNavigationRouteDialog::UpdateLegText(int row)
{
    CUserFeature* from = m_model->FeatureAt(row - 1);
    CUserFeature* to = m_model->FeatureAt(row);
    if (!from || !to)
        return;
    const int units = m_pHost ? m_pHost->GetFeatureOptions().DistanceUnits : 0;
    const tarnwick::LegTexts texts = tarnwick::FormatLegTexts(from->RootRef(), to->RootRef(), units);
    m_model->SetText(row, WaypointListModel::LegLength, ToQString(texts.length));
    m_model->SetText(row, WaypointListModel::Bearing, ToQString(texts.bearing));
}

void CManageNavigationRouteDialog::UpdateAllLegs()
{
    for (int row = 1; row < m_model->rowCount(); ++row)
        UpdateLegText(row);
    if (m_model->rowCount() > 0) {
        m_model->SetText(0, WaypointListModel::LegLength, QString());
        m_model->SetText(0, WaypointListModel::Bearing, QString());
    }
}

void CManageNavigationRouteDialog::WriteWaypoints()
{
    if (!m_pRoute)
        return;
    // The new order: the rows, then each waypoint that did not load after the
    // stored waypoint that came before it (or the one that did not load
    // before it), or first.
    struct Entry {
        CUserFeature* feature;
        uint32_t id;
        int missingPlace; // the original place of a waypoint that did not load; -1 for a row
    };
    std::vector<Entry> entries;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (CUserFeature* feature = m_model->FeatureAt(row))
            entries.push_back({feature, feature->GetId(), -1});
    int atFront = 0;
    for (const Missing& missing : m_missing) {
        auto anchor = entries.end();
        for (int place = missing.place - 1; place >= 0 && anchor == entries.end(); --place) {
            const Loaded& earlier = m_loaded[static_cast<size_t>(place)];
            if (!earlier.listed)
                anchor = std::find_if(entries.begin(), entries.end(),
                                      [place](const Entry& entry) { return entry.missingPlace == place; });
            else if (earlier.id != 0)
                anchor = std::find_if(entries.begin(), entries.end(), [&earlier](const Entry& entry) {
                    return entry.missingPlace < 0 && entry.id == earlier.id;
                });
        }
        const Entry entry{nullptr, missing.id, missing.place};
        if (anchor == entries.end())
            entries.insert(entries.begin() + atFront++, entry);
        else
            entries.insert(anchor + 1, entry);
    }

    CDatabaseObjectCollection* children = m_pRoute->GetChildren();
    children->RemoveAll();
    m_pRoute->SetPath(CGeoPath(m_pRoute->PathRef().GetGridKind()));
    for (const Entry& entry : entries) {
        if (entry.feature)
            m_pRoute->AddChild(entry.feature);
        else
            children->AppendId(entry.id);
    }
    m_pRoute->InvalidateBounds();
}

void CManageNavigationRouteDialog::OnOK()
{
    if (m_pOwner)
        m_pOwner->OnOK();
}

void CManageNavigationRouteDialog::OnCancel()
{
    if (m_pOwner)
        m_pOwner->OnCancel();
}

void CManageNavigationRouteDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveListColumns(kListRecord, m_ui->waypointList);
    ClearList();
}

// ---- Selection ----

int CManageNavigationRouteDialog::GetSingleSelection() const
{
    const QModelIndexList rows = m_ui->waypointList->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

bool CManageNavigationRouteDialog::HasSelection() const
{
    return m_ui->waypointList->selectionModel()->hasSelection();
}

std::unique_ptr<CDatabaseObjectCollection> CManageNavigationRouteDialog::GetSelectedFeatures() const
{
    auto collection = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    std::vector<int> rows;
    for (const QModelIndex& index : m_ui->waypointList->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (CUserFeature* feature = m_model->FeatureAt(row))
            collection->Add(feature);
    return collection;
}

void CManageNavigationRouteDialog::SelectRows(const std::vector<int>& rows)
{
    QItemSelectionModel* selection = m_ui->waypointList->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (rows.size() == 1)
        selection->setCurrentIndex(m_model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
}

int CManageNavigationRouteDialog::GetRowCount() const
{
    return m_model->rowCount();
}

CStringX CManageNavigationRouteDialog::GetRowText(int row, int column) const
{
    return FromQString(m_model->Text(row, column));
}

CUserFeature* CManageNavigationRouteDialog::GetRowFeature(int row) const
{
    return m_model->FeatureAt(row);
}

void CManageNavigationRouteDialog::FocusFirstButton()
{
    m_ui->upButton->setFocus();
}

// ---- Moving and removing ----

void CManageNavigationRouteDialog::MoveSelection(int step)
{
    const int row = GetSingleSelection();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_model->rowCount())
        return;
    m_model->Move(row, to);
    SelectRows({to});
    UpdateAllLegs();
}

void CManageNavigationRouteDialog::OnMoveUp()
{
    MoveSelection(-1);
}

void CManageNavigationRouteDialog::OnMoveDown()
{
    MoveSelection(1);
}

void CManageNavigationRouteDialog::OnRemove()
{
    int row = GetSingleSelection();
    if (row < 0)
        return;
    m_model->Remove(row);
    if (row >= m_model->rowCount())
        row = m_model->rowCount() - 1;
    SelectRows(row >= 0 ? std::vector<int>{row} : std::vector<int>{});
    UpdateAllLegs();
}

// ---- Go to and properties ----

void CManageNavigationRouteDialog::OnGoTo()
{
    CUserFeature* feature = m_model->FeatureAt(GetSingleSelection());
    if (!feature || !m_pHost)
        return;
    if (const int grid = SeriesGrid())
        feature->SetGridKind(grid);
    m_pHost->GoToPosition(feature->RootRef().north, feature->RootRef().east, false);
}

void CManageNavigationRouteDialog::OnWaypointProperties()
{
    const int row = GetSingleSelection();
    if (row >= 0) {
        CUserFeature* feature = m_model->FeatureAt(row);
        if (!feature)
            return;
        bool changed = false;
        if (feature->GetId() != 0) {
            // A stored waypoint is stored with a step of its own, whatever becomes of the window.
            changed = m_pRouteHost && m_pRouteHost->EditStoredWaypoint(feature, this);
        } else {
            // A record of the route's own: the clone takes the edit, the route
            // takes the clone when it is saved.
            auto* edited = new CUserFeature;
            edited->AddRef();
            edited->CopyFrom(feature);
            CUserFeaturePropertiesDialog dialog(this);
            dialog.SetHeldByRoute(true);
            dialog.SetFeature(edited);
            dialog.SetHost(m_pHost);
            changed = dialog.exec() == QDialog::Accepted;
            dialog.SetHost(nullptr);
            if (changed)
                m_model->Replace(row, edited);
            edited->Release();
        }
        if (!changed)
            return;
        if (m_pRouteHost && m_pRoute)
            m_pRouteHost->RedrawFeature(m_pRoute);
        SetRowPosition(row);
        UpdateAllLegs();
        return;
    }
    if (!HasSelection())
        return;
    std::unique_ptr<CDatabaseObjectCollection> features = GetSelectedFeatures();
    CBulkUserFeaturesPropertiesDialog dialog(this);
    dialog.SetHost(m_pHost);
    dialog.SetFeatures(features.get());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The rows keep the features edited: their texts are read again, and the
    // moves and removals made so far stay.
    for (int i = 0; i < m_model->rowCount(); ++i)
        SetRowPosition(i);
    UpdateAllLegs();
    if (m_pRouteHost && m_pRoute)
        m_pRouteHost->RedrawFeature(m_pRoute);
}

void CManageNavigationRouteDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    CDialogFX::keyPressEvent(event);
}
