/*
 * Shows, in a separate non-modal window, the rows of a registered query over the user-feature
 * table, and runs the Action and Features menu commands on the selected rows through the host. A
 * window comes from one of the three Open functions, which build it, restore its settings, hand it
 * the query with a live row test and show it; the table keeps the query and judges rows stored
 * later by that test. Selected list positions map through the model to table rows and ids, and
 * features are loaded by id from the host's document. m_busy holds off closing and several
 * commands while an operation runs, and closing gives back the query and the model before the
 * window deletes itself.
 */
#include "editing/manage/ManageUserFeaturesDialog.h"

#include "editing/manage/FeatureListRefresh.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "editing/manage/PhotoPathChange.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "platform/MessageBox.h"
#include "platform/OpenUrl.h"
#include "platform/WaitCursor.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>

using tarnwick::CommandUpdate;

// m_host is a reference into the owned host and m_table into the host's table, so both stay valid
// for the window's life.
CManageUserFeaturesDialog::CManageUserFeaturesDialog(std::unique_ptr<tarnwick::IManageFeaturesHost> host)
    : CDialogFX(kTemplate, nullptr), m_ownedHost(std::move(host)), m_host(*m_ownedHost),
      m_table(m_host.GetFeatureTable())
{
    // The window deletes itself once closed; the Open functions create it with new and keep no
    // pointer beyond returning it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::Window);
    setModal(false);
    setWindowTitle(tr("Manage user features"));
    BuildWindow();
    BuildMenus();
    RegisterCommands();
}

CManageUserFeaturesDialog::~CManageUserFeaturesDialog()
{
    // A normal close has let go already; calling again covers destruction without a close and does
    // nothing once m_query is null.
    LetGoOfQuery();
    // The model stops listening to the table before anything else goes.
    delete m_model;
    m_model = nullptr;
}

// Runs the select dialog first; a cancel or a null query opens no window, and the host goes with
// its unique_ptr.
CManageUserFeaturesDialog*
CManageUserFeaturesDialog::OpenWithSelection(std::unique_ptr<tarnwick::IManageFeaturesHost> host, QWidget* parent)
{
    std::unique_ptr<CQuery> query;
    tarnwick::FeatureRowTest belongs;
    {
        const tarnwick::FeatureSelectionContext context = host->SelectionContext();
        // The dialog lives only in this block and is gone before the window opens; the test keeps
        // its own copy of the context.
        CSelectUserFeaturesDialog select(parent);
        select.SetContext(context);
        if (select.exec() != QDialog::Accepted)
            return nullptr;
        query = select.SelectFeatures();
        belongs = tarnwick::MakeFeatureRowTest(select.GetCriteria(), context);
    }
    return query ? OpenOnQuery(std::move(host), std::move(query), std::move(belongs)) : nullptr;
}

CManageUserFeaturesDialog* CManageUserFeaturesDialog::OpenOnQuery(std::unique_ptr<tarnwick::IManageFeaturesHost> host,
                                                                 std::unique_ptr<CQuery> query,
                                                                 tarnwick::FeatureRowTest belongs)
{
    auto* window = new CManageUserFeaturesDialog(std::move(host));
    window->LoadSettings();
    // With no test given, later rows are judged by one that accepts every row.
    window->TakeQuery(std::move(query), belongs ? std::move(belongs) : [](int) { return true; });
    window->show();
    return window;
}

// Lists the features within rangeKm of the position, every other criterion at its default, and
// judges rows stored later by the same choice.
CManageUserFeaturesDialog* CManageUserFeaturesDialog::OpenForArea(std::unique_ptr<tarnwick::IManageFeaturesHost> host,
                                                                 const CGeoPoint& position, int rangeKm)
{
    auto* window = new CManageUserFeaturesDialog(std::move(host));
    window->LoadSettings();
    {
        const tarnwick::WaitCursor wait;
        // The shown features within the range of the position.
        tarnwick::FeatureSelectionContext context = window->m_host.SelectionContext();
        // The range is measured around the given position instead of the map centre.
        context.reference = position;
        tarnwick::FeatureCriteria criteria;
        criteria.proximity = CStringX(std::to_string(rangeKm));
        window->TakeQuery(tarnwick::SelectFeatureRows(criteria, context),
                          tarnwick::MakeFeatureRowTest(criteria, context));
    }
    window->show();
    return window;
}

void CManageUserFeaturesDialog::BuildWindow()
{
    // The model asks for the geometry when it measures distances, so grid and centre are read from
    // the host at that time, not fixed here.
    m_model = new tarnwick::ManagedFeatureModel(m_table, [this] {
        tarnwick::ListGeometry geometry;
        geometry.document = m_host.GetFeatureDocument();
        geometry.gridKind = m_host.GetGridKind();
        geometry.centre = m_host.GetMapCentre();
        return geometry;
    });
    // When the model reports the table cleared, the window closes itself.
    m_model->SetResetHandler([this] { OnTableCleared(); });
    m_list = new QTreeView(this);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setModel(m_model);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(false);
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_list->setColumnWidth(c, c == m_model->DistanceColumn() ? 50 : 100);
    // A header click sorts through the model; no sort indicator is shown.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
    m_status = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    resize(760, 420);

    // The summary is polled every kSummaryMs rather than rebuilt on each selection change;
    // m_summaryOn pauses it.
    connect(&m_summaryTimer, &QTimer::timeout, this, [this] {
        if (m_summaryOn)
            UpdateSummary();
    });
    m_summaryTimer.start(kSummaryMs);
    auto* selectAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    selectAll->setContext(Qt::WindowShortcut);
    // Ctrl+A runs the same command as the menu item, anywhere in the window.
    connect(selectAll, &QShortcut::activated, this, [this] { ExecuteCommand(kSelectAll); });
}

void CManageUserFeaturesDialog::BuildMenus()
{
    auto* bar = new QMenuBar(this);
    m_actionMenu = bar->addMenu(tr("Action"));
    // Only some of these ids get handlers in RegisterCommands: the file, CSV, email, print and
    // track-profile items can get theirs through SetFeaturesAction, and "Change photo path"
    // through SetPhotoPathChooser.
    const std::pair<const char*, int> actions[] = {
        {"Export to GPS", kExportToGps},         {"Export to XML/GPX file", kExportToFile},
        {"Export to CSV file", kExportToCsv},    {"Email XML/GPX file", kEmailFile},
        {"Url", kUrl},                           {"Go to", kGoTo},
        {"Print report", kPrintReport},          {"Change photo path", kChangePhotoPath},
        {"Join", kJoin},                         {"Track profiles", kTrackProfiles},
        {"Select all\tCtrl+A", kSelectAll},      {"Properties", kProperties},
        {"Delete", kDelete},
    };
    for (const auto& [text, id] : actions)
        AddMenuCommand(m_actionMenu, tr(text), id);
    QMenu* features = bar->addMenu(tr("Features"));
    AddMenuCommand(features, tr("Add more"), kAddMore);
    AddMenuCommand(features, tr("Exclude more"), kExcludeMore);
    SetDialogMenu(bar);
    // A right click in the list shows "Action", its items updated as it opens.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_actionMenu->exec(m_list->viewport()->mapToGlobal(at)); });
}

void CManageUserFeaturesDialog::RegisterCommands()
{
    // Turns a bool rule into an update handler that enables the command while the rule holds.
    auto enable = [this](std::function<bool()> rule) {
        return [rule = std::move(rule)](CommandUpdate& update) { update.Enable(rule()); };
    };
    // Free: no operation running and at least one row selected.
    auto freeWithSelection = [this] { return !m_busy && SelectedCount() > 0; };

    OnCommand(kExportToGps, [this] { OnExportToGps(); });
    OnUpdateCommand(kExportToGps, enable([this, freeWithSelection] {
                        // Export to GPS stays off when the GPS option is "NMEA".
                        return freeWithSelection() && m_host.GetFeatureOptions().GPS != "NMEA";
                    }));
    OnCommand(kUrl, [this] { OnUrl(); });
    // Loads the single selected feature at each update to see whether it has a link, then releases
    // it.
    OnUpdateCommand(kUrl, enable([this] {
                        if (SelectedCount() != 1)
                            return false;
                        CUserFeature* feature = LoadSingleSelected();
                        const bool hasUrl = feature && !feature->GetLink().empty();
                        if (feature)
                            feature->Release();
                        return hasUrl;
                    }));
    OnCommand(kGoTo, [this] { OnGoTo(); });
    OnUpdateCommand(kGoTo, enable([this] { return SelectedCount() == 1; }));
    OnCommand(kJoin, [this] { OnJoin(); });
    // Join needs no 3D flight under way and exactly two rows of one non-zero kind.
    OnUpdateCommand(kJoin, enable([this] { return MayChangeFeatures() && CanJoin(); }));
    OnCommand(kSelectAll, [this] { m_list->selectAll(); });
    OnUpdateCommand(kSelectAll, enable([] { return true; }));
    OnCommand(kProperties, [this] { OnProperties(); });
    OnUpdateCommand(kProperties,
                    enable([this, freeWithSelection] { return MayChangeFeatures() && freeWithSelection(); }));
    OnCommand(kDelete, [this] { OnDelete(); });
    // Delete waits on the 3D flight and a selection, not on m_busy.
    OnUpdateCommand(kDelete, enable([this] { return MayChangeFeatures() && SelectedCount() > 0; }));
    OnCommand(kAddMore, [this] { OnMore(true); });
    OnUpdateCommand(kAddMore, enable([] { return true; }));
    OnCommand(kExcludeMore, [this] { OnMore(false); });
    OnUpdateCommand(kExcludeMore, enable([] { return true; }));
}

void CManageUserFeaturesDialog::SetFeaturesAction(int command, FeaturesAction action)
{
    // A null action registers nothing, leaving the command as it was.
    if (!action)
        return;
    OnCommand(command, [this, action = std::move(action)] {
        // The action gets the window as parent and the selection loaded and projected into the map
        // grid.
        if (std::unique_ptr<CDatabaseObjectCollection> features = SelectedFeatures())
            action(this, *features);
    });
    OnUpdateCommand(command, [this, command](CommandUpdate& update) {
        bool enabled = !m_busy && SelectedCount() > 0;
        // Track profiles further need every selected row to be a route or track.
        if (command == kTrackProfiles)
            enabled = enabled && SelectedArePaths();
        update.Enable(enabled);
    });
}

void CManageUserFeaturesDialog::SetPhotoPathChooser(PhotoPathChooser chooser)
{
    m_choosePhotoPaths = std::move(chooser);
    // Without a chooser the command gets no handler here.
    if (!m_choosePhotoPaths)
        return;
    OnCommand(kChangePhotoPath, [this] { OnChangePhotoPaths(); });
    OnUpdateCommand(kChangePhotoPath, [this](CommandUpdate& update) {
        update.Enable(!m_busy && MayChangeFeatures() && AnySelectedHasPhotos());
    });
}

// ---- The list ----

void CManageUserFeaturesDialog::TakeQuery(std::unique_ptr<CQuery> query, tarnwick::FeatureRowTest belongs)
{
    // In use: the table keeps it while others come and go; fixed: no other
    // look-up narrows it. Its last criterion alone would take in every
    // stored row it matches: the whole choice judges each row instead.
    query->SetInUse(true);
    query->SetFixed(true);
    // The test is kept so OnMore can combine it with later choices.
    m_belongs = std::move(belongs);
    query->SetRowTest(m_belongs);
    // The table takes the query; m_query points at it as the table holds it.
    m_query = m_table.RegisterQuery(std::move(query));
    RefreshList();
}

void CManageUserFeaturesDialog::LetGoOfQuery()
{
    // The table may keep the query after the window: nothing of the window's stays in it.
    if (m_query) {
        m_query->SetInUse(false);
        // The test's copy of the context has a range selection that calls into the host this
        // window owns; clearing it keeps the table from calling into a host that is gone.
        m_query->SetRowTest({});
    }
    m_query = nullptr;
}

void CManageUserFeaturesDialog::RefreshList()
{
    // Nothing to fill without a query or model, or once the model has detached from the table.
    if (!m_query || !m_model || m_model->IsDetached())
        return;
    // Repaints are held off while the model refills.
    m_list->setUpdatesEnabled(false);
    // The selection goes first, since after the fill its positions would point at other rows.
    m_list->selectionModel()->clear();
    m_model->Fill(*m_query);
    m_list->setUpdatesEnabled(true);
}

void CManageUserFeaturesDialog::SortByColumn(int column)
{
    m_model->SortByClick(column);
}

void CManageUserFeaturesDialog::UpdateSummary()
{
    if (!m_model)
        return;
    // Counts from the model for the current selection; the label is rewritten only when the text
    // changes.
    const QString text = tarnwick::ManagedFeatureSummary(m_model->Count(m_list->selectionModel()->selection()));
    if (text == m_summary)
        return;
    m_summary = text;
    m_status->setText(text);
}

void CManageUserFeaturesDialog::OnTableCleared()
{
    // The query went with the table's rows; the list has nothing left to show.
    m_query = nullptr;
    // Cleared so that closeEvent does not refuse the close.
    m_busy = false;
    // Queued: this runs inside the model's reset notice, and closing now would delete the model
    // while it is still calling.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

std::vector<int> CManageUserFeaturesDialog::SelectedPositions() const
{
    std::vector<int> positions;
    // Selection ranges come per column span; only those starting at column 0 count, so a row
    // counts once however many columns it spans.
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        if (range.left() == 0)
            for (int row = range.top(); row <= range.bottom(); ++row)
                positions.push_back(row);
    // Sorted without repeats: ranges 3..5 and 4..6 give 3, 4, 5, 6.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

int CManageUserFeaturesDialog::SelectedCount() const
{
    // Sums the heights of the column-0 ranges without building the list of positions.
    int count = 0;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        if (range.left() == 0)
            count += range.bottom() - range.top() + 1;
    return count;
}

uint32_t CManageUserFeaturesDialog::IdAt(int position) const
{
    // A list position maps through the model to its table row, whose "Id" cell names the feature.
    return static_cast<uint32_t>(m_table.GetIntByName(m_model->Record(position).row, "Id"));
}

std::unique_ptr<CDatabaseObjectCollection> CManageUserFeaturesDialog::SelectedFeatures()
{
    // Ids go in list order, are loaded as one range, then projected into the map's grid; an empty
    // selection loads nothing.
    auto features = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, m_host.GetFeatureDocument());
    for (int position : SelectedPositions())
        features->AddId(IdAt(position));
    if (features->GetCount() > 0)
        features->LoadRange(0, features->GetCount() - 1);
    m_host.ProjectFeatures(*features);
    return features;
}

CUserFeature* CManageUserFeaturesDialog::LoadSingleSelected()
{
    const std::vector<int> positions = SelectedPositions();
    // The caller owns the returned feature and must Release it; null without exactly one selected
    // row or without a document.
    if (positions.size() != 1 || !m_host.GetFeatureDocument())
        return nullptr;
    return dynamic_cast<CUserFeature*>(
        m_host.GetFeatureDocument()->GetObject(&CUserFeature::ClassInfo, IdAt(positions.front())));
}

bool CManageUserFeaturesDialog::SelectedArePaths() const
{
    const int typeColumn = m_table.GetColumnIndex("Type");
    for (int position : SelectedPositions()) {
        const CStringX type = m_table.FormatCell(m_model->Record(position).row, typeColumn);
        if (type != "Route" && type != "Track")
            return false;
    }
    return true;
}

bool CManageUserFeaturesDialog::AnySelectedHasPhotos() const
{
    // A busy window answers no, so the command stays off during an operation.
    if (m_busy)
        return false;
    // The host knows from its index: the menu opens at once on any number of
    // rows, where loading each feature took seconds.
    const int idColumn = m_table.GetColumnIndex("Id");
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        if (range.left() == 0)
            for (int position = range.top(); position <= range.bottom(); ++position)
                if (m_host.HasPhotos(static_cast<uint32_t>(m_table.GetInt(m_model->Record(position).row, idColumn))))
                    return true;
    return false;
}

bool CManageUserFeaturesDialog::MayChangeFeatures() const
{
    // As the view's own edits, the commands that change features wait while a
    // 3D flight plays: its loaders drape those features on their threads.
    return !m_host.Is3DBusy();
}

bool CManageUserFeaturesDialog::CanJoin()
{
    // Join needs exactly two rows whose types map to the same non-zero kind.
    if (m_busy || SelectedCount() != 2)
        return false;
    const std::vector<int> positions = SelectedPositions();
    const int typeColumn = m_table.GetColumnIndex("Type");
    int kinds[2];
    for (int i = 0; i < 2; ++i) {
        const CStringX type = m_table.FormatCell(m_model->Record(positions[static_cast<size_t>(i)]).row, typeColumn);
        kinds[i] = UserFeatureKind(UserFeatureTypeFromName(type));
    }
    return kinds[0] == kinds[1] && kinds[0] != 0;
}

// ---- Commands ----

void CManageUserFeaturesDialog::OnExportToGps()
{
    std::unique_ptr<CDatabaseObjectCollection> features = SelectedFeatures();
    // While the export runs, m_busy refuses closing and disables the commands that test it.
    m_busy = true;
    m_host.ExportFeaturesToGps(this, *features);
    m_busy = false;
}

void CManageUserFeaturesDialog::OnGoTo()
{
    CUserFeature* feature = LoadSingleSelected();
    if (!feature)
        return;
    // The root is copied before the feature is released.
    CGeoPoint root = feature->GetRoot();
    feature->Release();
    const int grid = m_host.GetGridKind();
    // With no map (grid 0) or a root that cannot be put in its grid, an error box shows instead.
    if (grid != 0 && root.EnsureGrid(grid))
        m_host.GoToPosition(root.north, root.east);
    else
        tarnwick::ShowMessageBox("Feature not in current map", "Error", tarnwick::MessageButtons::Ok,
                                 tarnwick::MessageIcon::Error);
}

void CManageUserFeaturesDialog::OnUrl()
{
    CUserFeature* feature = LoadSingleSelected();
    if (!feature)
        return;
    const CStringX url = feature->GetLink();
    feature->Release();
    // An empty link opens nothing.
    if (!url.empty())
        tarnwick::OpenUrlSafely(url);
}

void CManageUserFeaturesDialog::OnProperties()
{
    // Positions are taken before the dialog, so the same list rows are refreshed after it with the
    // edited values.
    const std::vector<int> positions = SelectedPositions();
    std::unique_ptr<CDatabaseObjectCollection> features = SelectedFeatures();
    if (features->IsEmpty())
        return;
    m_host.ShowProperties(this, *features);
    for (int position : positions)
        m_model->Refresh(position);
}

void CManageUserFeaturesDialog::OnDelete()
{
    const int count = SelectedCount();
    const std::string question = "Are you sure you want to delete " + std::to_string(count) + " user features?";
    if (tarnwick::ShowMessageBox(question, "Verify", tarnwick::MessageButtons::YesNo) != tarnwick::MessageAnswer::Yes)
        return;
    // The summary timer is paused while features are deleted and the list refills.
    m_summaryOn = false;
    std::unique_ptr<CDatabaseObjectCollection> features = SelectedFeatures();
    // The host reports its own failure; the list refills either way.
    m_host.DeleteFeatures(this, *features);
    RefreshList();
    m_summaryOn = true;
}

void CManageUserFeaturesDialog::OnJoin()
{
    const std::vector<int> positions = SelectedPositions();
    CObjectManager* document = m_host.GetFeatureDocument();
    if (positions.size() != 2 || !document)
        return;
    // Each load comes from the document by id; both results are released below.
    auto load = [&](int position) {
        return dynamic_cast<CUserFeature*>(document->GetObject(&CUserFeature::ClassInfo, IdAt(position)));
    };
    CUserFeature* first = load(positions[0]);
    CUserFeature* second = load(positions[1]);
    if (first && second) {
        CDatabaseObjectCollection both(&CUserFeature::ClassInfo, document);
        both.Add(first);
        both.Add(second);
        // Both are projected into the map's grid before their ends are read.
        m_host.ProjectFeatures(both);
        const CGeoPoint firstEnd = first->GetLastPathPoint();
        // Each feature is given a point of its own path: the first its last point, the second its
        // first.
        first->ChooseNearerEnd(firstEnd.north, firstEnd.east);
        const CGeoPoint secondEnd = second->GetFirstPathPoint();
        second->ChooseNearerEnd(secondEnd.north, secondEnd.east);
        m_host.JoinFeatures(this, first, second);
        RefreshList();
        // After the join and the refill, both join ends go back to 0.
        first->SetJoinEnd(0);
        second->SetJoinEnd(0);
    }
    // Each loaded feature is released, also when the other failed to load.
    if (first)
        first->Release();
    if (second)
        second->Release();
}

void CManageUserFeaturesDialog::OnChangePhotoPaths()
{
    CStringX oldPath;
    CStringX newPath;
    // The chooser fills both paths and answers false when the user cancels.
    if (!m_choosePhotoPaths || !m_choosePhotoPaths(this, oldPath, newPath))
        return;
    std::optional<int> changed;
    {
        // The wait cursor covers loading and the change only; it is gone before the message shows.
        const tarnwick::WaitCursor wait;
        std::unique_ptr<CDatabaseObjectCollection> features = SelectedFeatures();
        changed = tarnwick::ChangePhotoPaths(m_host, *features, oldPath, newPath);
    }
    // A refused write has told its own failure.
    if (changed)
        tarnwick::ShowMessageBox(std::to_string(*changed) + " photo path(s) changed", "Change photo paths");
}

void CManageUserFeaturesDialog::OnMore(bool add)
{
    // Runs the select dialog again, over the whole table around the map centre.
    const tarnwick::FeatureSelectionContext context = m_host.SelectionContext();
    CSelectUserFeaturesDialog select(this);
    select.SetContext(context);
    if (select.exec() != QDialog::Accepted)
        return;
    const tarnwick::WaitCursor wait;
    std::unique_ptr<CQuery> more = select.SelectFeatures();
    // m_query may have gone while the dialog was open, if the table was cleared.
    if (!m_query || !more)
        return;
    const tarnwick::FeatureRowTest chosen = tarnwick::MakeFeatureRowTest(select.GetCriteria(), context);
    const tarnwick::FeatureRowTest before = m_belongs;
    if (add) {
        m_query->Union(*more);
        // With rows {1,2} listed and {2,3} chosen, adding lists {1,2,3}; a later row joins if it
        // meets either choice.
        m_belongs = [before, chosen](int row) { return before(row) || chosen(row); };
    } else {
        m_query->Subtract(*more);
        // Excluding {2,3} from {1,2} leaves {1}; a later row must meet the first choice and not
        // the new one.
        m_belongs = [before, chosen](int row) { return before(row) && !chosen(row); };
    }
    // The table now judges stored rows by the combined test.
    m_query->SetRowTest(m_belongs);
    RefreshList();
}

// ---- Settings and closing ----

void CManageUserFeaturesDialog::LoadSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    // Before the list fills: a remembered selection has no rows to fall on.
    app->RestoreListColumns(kListRecord, m_list);
    app->RestoreWindowPlacement(kPlacementRecord, this, false, false);
}

void CManageUserFeaturesDialog::SaveSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    // Only the column widths are kept: the selection would be a key per row.
    m_list->selectionModel()->clear();
    app->SaveListColumns(kListRecord, m_list);
    app->SaveWindowPlacement(kPlacementRecord, this, false);
}

bool CManageUserFeaturesDialog::event(QEvent* event)
{
    // Posted by the map view after each undo or redo step; handled here and not passed on.
    if (event->type() == tarnwick::kFeatureListRefreshEvent) {
        RefreshList();
        return true;
    }
    return CDialogFX::event(event);
}

// Esc goes through close(), so closeEvent runs its checks and the window deletes itself; a plain
// reject would only hide it.
void CManageUserFeaturesDialog::reject()
{
    close();
}

void CManageUserFeaturesDialog::closeEvent(QCloseEvent* event)
{
    // An operation under way keeps the window open.
    if (m_busy) {
        event->ignore();
        return;
    }
    // Order: the query is given back, the timer that reads the model stopped, settings saved while
    // the list still has its model, then the model detached and deleted, so the destructor finds
    // m_model null.
    LetGoOfQuery();
    m_summaryTimer.stop();
    SaveSettings();
    // The list lets go of the table now: the table may go before this object does.
    m_list->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    QWidget::closeEvent(event);
}
