/*
 * Lists an import's candidate features in a sortable tree, each row holding a reference to its
 * candidate. A candidate that matches a stored feature is marked with "**". The user can select
 * rows, go to a place, edit a match and import into the chosen groups. UpdateData(false) builds
 * the list once, matching the candidates against stored features through the host. RefreshRows
 * re-matches the rows still unmatched, for example after a properties edit. The dialog orders the
 * rows itself by collation ranks, and a window-level event filter keeps an Enter held since an
 * earlier window from pressing Import.
 */
#include "editing/FullImportDialog.h"

#include "ui_FullImportDialog.h"

#include "editing/DialogText.h"
#include "editing/ImportHost.h"
#include "editing/ImportLeftOut.h"
#include "editing/StoredMatches.h"
#include "foundation/Collation.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ListCtrlX.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "platform/MessageBox.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeWidgetItem>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <string_view>

using namespace tarnwick;

using tarnwick::FromQString;
using tarnwick::ToQString;

namespace {

// kListRecord keeps the list's column layout and kPlacementRecord the window's placement.
constexpr const char* kListRecord = "LVFullImport";
constexpr const char* kPlacementRecord = "FullImport";
// Put before the shown name of a matched candidate; ShownName keeps it, so the name sort sees the
// mark too.
constexpr const char* kMatchMark = "**";

struct ColumnSpec {
    const char* heading;
    int width;
    bool right;
};
// Indexed by column number: heading, starting width and whether the column is right-aligned.
constexpr ColumnSpec kColumns[CFullImportDialog::kColumnCount] = {
    {"Type", 80, false},  {"Name", 200, false}, {"Group 1", 80, false}, {"Group 2", 80, false},
    {"East", 80, true},   {"North", 80, true},  {"Dist(km)", 60, true},
};


// Null for objects of the collection that are not user features; FillList skips those.
CUserFeature* AsFeature(CDatabaseObject* object)
{
    return dynamic_cast<CUserFeature*>(object);
}

// Gives the sign of a difference. Callers widen to 64 bits first, so subtracting two 32-bit values
// cannot overflow.
int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// True for both press and release of either Return or keypad Enter.
bool IsEnterKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<const QKeyEvent&>(event).key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// A list row: its candidate as item data, with a reference held until the
// dialog releases the rows.
class CFullImportDialog::Row : public QTreeWidgetItem {
public:
    // The reference taken here is given back by Release, called from ReleaseRows or the
    // destructor. Release nulls the pointer, so a second call does nothing.
    explicit Row(CUserFeature* candidate) : m_candidate(candidate) { m_candidate->AddRef(); }
    ~Row() override { Release(); }
    CUserFeature* Candidate() const { return m_candidate; }
    void Release()
    {
        if (m_candidate)
            m_candidate->Release();
        m_candidate = nullptr;
    }
    CStringX ShownName() const { return FromQString(text(colName)); }

private:
    CUserFeature* m_candidate;
};

CFullImportDialog::CFullImportDialog(QWidget* parent)
    : CDialogFX(kTemplateId, parent), m_ui(std::make_unique<Ui::FullImportDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Import user features"));
    // Typed group names stay as typed.
    m_ui->group1Combo->setCompleter(nullptr);
    m_ui->group2Combo->setCompleter(nullptr);
    m_ui->group1Combo->setInsertPolicy(QComboBox::NoInsert);
    m_ui->group2Combo->setInsertPolicy(QComboBox::NoInsert);
    // Ctrl+A runs the select-all command.
    SetAcceleratorTable({{QKeySequence(Qt::CTRL | Qt::Key_A), kSelectAll}});
    RegisterCommands();
    connect(m_ui->importButton, &QPushButton::clicked, this, [this] { ExecuteCommand(kImportButton); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_ui->candidateList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowContextMenu(m_ui->candidateList->viewport()->mapToGlobal(at)); });
    // The dialog orders the rows itself. The list's own sorting is off from
    // the start; switching it off again would make the headings unclickable.
    connect(m_ui->candidateList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnColumnClick(column); });
    m_ui->candidateList->header()->setSectionsClickable(true);
    // Shown only when SetLeftOut has something to report.
    m_ui->leftOutLabel->hide();
}

void CFullImportDialog::SetLeftOut(const ImportLeftOut& leftOut)
{
    m_ui->leftOutLabel->setText(QString::fromStdString(leftOut.Text()));
    m_ui->leftOutLabel->setVisible(!leftOut.IsEmpty());
}

CFullImportDialog::~CFullImportDialog()
{
    // Gives back the candidates' references held by the rows.
    ReleaseRows();
}

// Each command has an action and, where given, an enable rule: Import needs a selection, while Go
// to and Properties need exactly one selected row.
void CFullImportDialog::RegisterCommands()
{
    OnCommand(kImportButton, [this] { OnImport(); });
    OnCommand(kImport, [this] { OnImport(); });
    OnUpdateCommand(kImport, [this](CommandUpdate& update) { update.Enable(SelectedCount() > 0); });
    OnCommand(kGoTo, [this] { OnGoTo(); });
    OnUpdateCommand(kGoTo, [this](CommandUpdate& update) { update.Enable(SelectedCount() == 1); });
    OnCommand(kSelectAll, [this] { OnSelectAll(); });
    OnUpdateCommand(kSelectAll, [](CommandUpdate& update) { update.Enable(true); });
    OnCommand(kSelectNew, [this] { OnSelectNew(); });
    OnUpdateCommand(kSelectNew, [](CommandUpdate& update) { update.Enable(true); });
    OnCommand(kProperties, [this] { OnProperties(); });
    OnUpdateCommand(kProperties, [this](CommandUpdate& update) { update.Enable(SelectedCount() == 1); });
}

CListCtrlX* CFullImportDialog::GetList() const
{
    return m_ui->candidateList;
}

// ---- Data exchange ----

bool CFullImportDialog::UpdateData(bool saveAndValidate)
{
    // Saving only reads the two group texts and never fails.
    if (saveAndValidate) {
        m_strGroup1 = FromQString(m_ui->group1Combo->currentText());
        m_strGroup2 = FromQString(m_ui->group2Combo->currentText());
        return true;
    }
    // The list is built on the first load only; later loads just put back the group texts. The
    // reference position is set before FillList because the Distance column and its sort use it.
    if (!m_bInitialised) {
        m_bInitialised = true;
        InsertColumns();
        m_ReferencePosition = m_pHost ? m_pHost->GetMapCentrePosition() : CGeoPoint();
        FillList();
        if (CWinAppX* app = CWinAppX::GetApp()) {
            // Saved columns and placement are applied after the default columns are inserted, so
            // they override them.
            app->RestoreListColumns(kListRecord, GetList());
            app->RestoreWindowPlacement(kPlacementRecord, this, false, false);
        }
        FillGroupCombos();
    }
    m_ui->group1Combo->setCurrentText(ToQString(m_strGroup1));
    m_ui->group2Combo->setCurrentText(ToQString(m_strGroup2));
    return true;
}

void CFullImportDialog::InsertColumns()
{
    CListCtrlX* list = GetList();
    list->setColumnCount(kColumnCount);
    // The list takes ownership of the header item.
    auto* header = new QTreeWidgetItem;
    for (int column = 0; column < kColumnCount; ++column) {
        header->setText(column, QString::fromLatin1(kColumns[column].heading));
        header->setTextAlignment(column, kColumns[column].right ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
    }
    list->setHeaderItem(header);
    for (int column = 0; column < kColumnCount; ++column)
        list->setColumnWidth(column, kColumns[column].width);
}

// Collects each group column's texts in table order. MatchFixedString compares ignoring case, so
// the first spelling met stays. The edit texts are then cleared, and UpdateData replaces them with
// m_strGroup1 and m_strGroup2.
void CFullImportDialog::FillGroupCombos()
{
    m_ui->group1Combo->clear();
    m_ui->group2Combo->clear();
    if (m_pTable) {
        const int group1 = m_pTable->GetColumnIndex("Group 1");
        const int group2 = m_pTable->GetColumnIndex("Group 2");
        for (int row = 0; row < m_pTable->GetRowCount(); ++row) {
            for (auto [column, combo] : {std::pair{group1, m_ui->group1Combo}, std::pair{group2, m_ui->group2Combo}}) {
                if (column < 0)
                    continue;
                const QString text = ToQString(m_pTable->FormatCell(row, column));
                if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0)
                    combo->addItem(text);
            }
        }
    }
    m_ui->group1Combo->setCurrentText(QString());
    m_ui->group2Combo->setCurrentText(QString());
}

// ---- The list ----

CUserFeature* CFullImportDialog::FindMatch(CUserFeature& candidate, const StoredFeatureTest& accept)
{
    // Without a host nothing matches. Tracks and routes are looked up as tracks, navigation routes
    // as such, and every other type as a point; a feature returned carries a reference the caller
    // releases.
    if (!m_pHost)
        return nullptr;
    switch (candidate.GetType()) {
    case uftTrack:
    case uftRoute:
        return m_pHost->FindExistingTrack(candidate, accept);
    case uftNavigationRoute:
        return m_pHost->FindExistingNavRoute(candidate, accept);
    default:
        return m_pHost->FindExistingPoint(candidate, accept);
    }
}

// Ids of listed candidates, leaving out Id 0.
std::set<uint32_t> CFullImportDialog::HeldIds() const
{
    std::set<uint32_t> held;
    for (int row = 0; row < GetRowCount(); ++row)
        if (const uint32_t id = GetRowCandidate(row)->GetId(); id != 0)
            held.insert(id);
    return held;
}

// Two candidates of one import are two features (three "Via" 40 m apart,
// two tracks of one name): a stored feature another candidate stands for is
// not this one's, so that importing a file again gives back the same rows.
CUserFeature* CFullImportDialog::FindOwnMatch(CUserFeature& candidate, const std::set<uint32_t>& held)
{
    // A stored feature is accepted when it is the candidate's own (same Id) or no listed candidate
    // holds its Id.
    return FindMatch(candidate, [&](const CUserFeature& stored) {
        return stored.GetId() == candidate.GetId() || held.count(stored.GetId()) == 0;
    });
}

void CFullImportDialog::ReleaseRows()
{
    CListCtrlX* list = GetList();
    if (!list)
        return;
    // References are released before clear() deletes the items, whose destructors then find
    // nothing to release.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        static_cast<Row*>(list->topLevelItem(row))->Release();
    list->clear();
}

void CFullImportDialog::FillList()
{
    CListCtrlX* list = GetList();
    // The list is hidden while its rows are replaced and sorted.
    list->setVisible(false);
    ReleaseRows();
    if (m_pCandidates) {
        // Taken while the route points are as read: a press gives them the
        // program's defaults, after which they no longer equal their points.
        m_Twins.Build(*m_pCandidates);
        std::vector<CUserFeature*> candidates;
        for (int index = 0; index < m_pCandidates->GetCount(); ++index)
            if (CUserFeature* candidate = AsFeature(m_pCandidates->GetAt(index)))
                candidates.push_back(candidate);
        MatchCandidates(candidates, [this](CUserFeature& candidate, const StoredFeatureTest& accept) {
            return FindMatch(candidate, accept);
        });
        for (CUserFeature* candidate : candidates) {
            // Each Row takes its own reference to the candidate.
            auto* row = new Row(candidate);
            SetRowTexts(*row, true);
            list->addTopLevelItem(row);
        }
    }
    // The sort key is the column plus one, with its sign giving the direction, so that column 0
    // can still be sorted both ways.
    m_nSortColumn = colName + 1;
    Sort();
    list->setVisible(true);
    const int count = list->topLevelItemCount();
    // The last row becomes the only selected row and the current one, and is scrolled into view.
    if (count > 0) {
        QTreeWidgetItem* last = list->topLevelItem(count - 1);
        list->clearSelection();
        list->setCurrentItem(last);
        last->setSelected(true);
        list->scrollToItem(last);
    }
    // Only now may Enter press Import: before, it would import a selection
    // the user has not seen.
    m_ui->importButton->setDefault(true);
}

void CFullImportDialog::SetRowTexts(Row& row, bool withPosition)
{
    CUserFeature& candidate = *row.Candidate();
    row.setText(colType, QString::fromLatin1(UserFeatureTypeName(candidate.GetType())));
    CStringX name = candidate.GetName();
    if (candidate.IsImportMatch())
        name = CStringX(kMatchMark) + name;
    row.setText(colName, ToQString(name));
    row.setText(colGroup1, ToQString(candidate.GetGroup1()));
    row.setText(colGroup2, ToQString(candidate.GetGroup2()));
    if (!withPosition)
        return;
    const CGeoPoint& root = candidate.RootRef();
    row.setText(colEast, root.gridKind != 0 ? QString::number(root.east) : QString());
    row.setText(colNorth, root.gridKind != 0 ? QString::number(root.north) : QString());
    char distance[32];
    // The root's chord distance to the reference is converted from metres to km. The 0.05 is added
    // before %.1f rounds, so 1234 m gives 1.284 and shows as "1.3".
    std::snprintf(distance, sizeof distance, "%.1f", std::sqrt(root.SquaredChordTo(m_ReferencePosition)) / 1000.0 + 0.05);
    row.setText(colDistance, QString::fromLatin1(distance));
    for (int column = colEast; column <= colDistance; ++column)
        row.setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

void CFullImportDialog::RefreshRows()
{
    // The texts of a row follow from its candidate, which nothing here
    // changes, and its matched flag, which is never cleared: only a row whose
    // flag is set now is written again (a thousands-row import, refreshed
    // after every press, would otherwise rewrite every row). The list hears
    // of the new texts once, by a repaint, not cell by cell. A row that now
    // matches takes the stored feature's Id with its mark, so that a later
    // press answered Yes replaces the feature the mark shows (a point stored
    // for a route of an earlier press) rather than storing it again.
    const QSignalBlocker quiet(GetList()->model());
    // held grows as rows match, so two candidates never take the same stored feature in one pass.
    std::set<uint32_t> held = HeldIds();
    for (int index = 0; index < GetRowCount(); ++index) {
        Row* row = RowAt(index);
        CUserFeature* candidate = row->Candidate();
        if (candidate->IsImportMatch())
            continue;
        if (CUserFeature* stored = FindOwnMatch(*candidate, held)) {
            candidate->SetId(stored->GetId());
            candidate->SetImportMatch(true);
            held.insert(stored->GetId());
            // The found feature's reference is given back once its Id is taken.
            stored->Release();
            // Without position: only the type, the now-marked name and the groups are written
            // again.
            SetRowTexts(*row, false);
        }
    }
    GetList()->viewport()->update();
}

int CFullImportDialog::GetRowCount() const
{
    return GetList()->topLevelItemCount();
}

CFullImportDialog::Row* CFullImportDialog::RowAt(int row) const
{
    return static_cast<Row*>(GetList()->topLevelItem(row));
}

CUserFeature* CFullImportDialog::GetRowCandidate(int row) const
{
    // An index outside the list gives a null item, and so null here.
    Row* item = RowAt(row);
    return item ? item->Candidate() : nullptr;
}

CStringX CFullImportDialog::GetRowText(int row, int column) const
{
    Row* item = RowAt(row);
    return item ? FromQString(item->text(column)) : CStringX();
}

// Row indices in list order.
std::vector<int> CFullImportDialog::GetSelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < GetRowCount(); ++row)
        if (RowAt(row)->isSelected())
            rows.push_back(row);
    return rows;
}

int CFullImportDialog::SelectedCount() const
{
    return static_cast<int>(GetList()->selectedItems().size());
}

void CFullImportDialog::SelectRows(const std::vector<int>& rows)
{
    GetList()->clearSelection();
    // Indices beyond the list are skipped.
    for (int row : rows)
        if (Row* item = RowAt(row))
            item->setSelected(true);
}

// ---- Sorting ----

void CFullImportDialog::OnColumnClick(int column)
{
    // Clicking the sorted column flips the sign, and any other column sorts ascending. For
    // example, with key +3 a click on column 2 gives -3, and a second click gives +3.
    m_nSortColumn = std::abs(m_nSortColumn) == column + 1 ? -m_nSortColumn : column + 1;
    Sort();
}

void CFullImportDialog::Sort()
{
    CListCtrlX* list = GetList();
    const int column = std::abs(m_nSortColumn) - 1;
    const int direction = m_nSortColumn > 0 ? 1 : -1;
    const CGeoPoint reference = m_ReferencePosition;

    // The current and selected rows are noted before the items are taken out, and are set again
    // afterwards.
    QTreeWidgetItem* current = list->currentItem();
    std::vector<Row*> listed;
    std::vector<Row*> selected;
    for (int index = 0; index < list->topLevelItemCount(); ++index) {
        listed.push_back(RowAt(index));
        if (listed.back()->isSelected())
            selected.push_back(listed.back());
    }

    // Each text is put in order once; the sort compares the places.
    auto ranksOf = [&](auto text) {
        std::vector<CStringX> texts;
        texts.reserve(listed.size());
        for (const Row* row : listed)
            texts.push_back(text(*row));
        return CollationRanks(std::vector<std::string_view>(texts.begin(), texts.end()));
    };
    // Name ranks are always computed, as they break ties in the type and group sorts.
    const std::vector<int32_t> names = ranksOf([](const Row& row) { return row.ShownName(); });
    std::vector<int32_t> texts;
    if (column == colType)
        texts = ranksOf([](const Row& row) { return CStringX(UserFeatureTypeName(row.Candidate()->GetType())); });
    else if (column == colGroup1)
        texts = ranksOf([](const Row& row) { return row.Candidate()->GetGroup1(); });
    else if (column == colGroup2)
        texts = ranksOf([](const Row& row) { return row.Candidate()->GetGroup2(); });

    auto compare = [&](size_t a, size_t b) -> int {
        const CUserFeature& x = *listed[a]->Candidate();
        const CUserFeature& y = *listed[b]->Candidate();
        switch (column) {
        case colType:
        case colGroup1:
        case colGroup2: {
            const int result = Sign(int64_t{texts[a]} - texts[b]);
            return result != 0 ? result : Sign(int64_t{names[a]} - names[b]);
        }
        case colName:
            return Sign(int64_t{names[a]} - names[b]);
        case colEast:
            return Sign(int64_t{x.RootRef().east} - y.RootRef().east);
        case colNorth:
            return Sign(int64_t{x.RootRef().north} - y.RootRef().north);
        case colDistance: {
            // Squared distances order as the distances do, so no root is taken.
            const double dx = x.RootRef().SquaredChordTo(reference);
            const double dy = y.RootRef().SquaredChordTo(reference);
            return dx < dy ? -1 : (dx > dy ? 1 : 0);
        }
        default:
            return 0;
        }
    };
    std::vector<size_t> order(listed.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // stable_sort keeps equal rows in their present order; multiplying by direction turns the test
    // around for a descending sort.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) * direction < 0; });
    const QSignalBlocker blocker(list);
    while (list->topLevelItemCount() > 0)
        list->takeTopLevelItem(list->topLevelItemCount() - 1);
    QList<QTreeWidgetItem*> ordered;
    for (size_t position : order)
        ordered.append(listed[position]);
    list->addTopLevelItems(ordered);
    // The selection is set again from the rows noted before.
    for (Row* row : selected)
        row->setSelected(true);
    // NoUpdate makes the old row current without disturbing the selection just restored.
    if (current)
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

// ---- Commands ----

void CFullImportDialog::OnSelectAll()
{
    GetList()->selectAll();
}

void CFullImportDialog::OnSelectNew()
{
    CListCtrlX* list = GetList();
    list->clearSelection();
    // Only rows without a match are selected.
    for (int row = 0; row < GetRowCount(); ++row)
        if (!RowAt(row)->Candidate()->IsImportMatch())
            RowAt(row)->setSelected(true);
}

void CFullImportDialog::OnGoTo()
{
    const std::vector<int> rows = GetSelectedRows();
    if (rows.size() != 1 || !m_pHost)
        return;
    const CGeoPoint root = RowAt(rows.front())->Candidate()->GetRoot();
    // A root without a grid position cannot be shown on the map.
    if (root.gridKind == 0) {
        ShowMessageBox("Feature not in current map", "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    m_pHost->GoToPosition(root.north, root.east);
}

void CFullImportDialog::OnProperties()
{
    const std::vector<int> rows = GetSelectedRows();
    if (rows.size() != 1 || !m_pHost)
        return;
    // The stored feature is edited, never the candidate.
    CUserFeature* stored = FindOwnMatch(*RowAt(rows.front())->Candidate(), HeldIds());
    if (!stored)
        return;
    Row* row = RowAt(rows.front());
    m_pHost->ShowFeatureProperties(*stored, this);
    stored->Release();
    // The edit may create new matches, so the rows are re-matched. RefreshRows does not reorder,
    // so the same indices select the same rows again.
    RefreshRows();
    SelectRows(rows);
    GetList()->scrollToItem(row);
}

std::unique_ptr<QMenu> CFullImportDialog::CreateContextMenu()
{
    // The menu is parented to the dialog and owned by the unique_ptr. UpdateMenu applies each
    // command's enable rule before the menu shows.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("ImportContext"));
    AddMenuCommand(menu.get(), QStringLiteral("Properties"), kProperties);
    AddMenuCommand(menu.get(), QStringLiteral("Go to"), kGoTo);
    AddMenuCommand(menu.get(), QStringLiteral("Import"), kImport);
    menu->addSeparator();
    AddMenuCommand(menu.get(), QStringLiteral("Select all"), kSelectAll);
    AddMenuCommand(menu.get(), QStringLiteral("Select new"), kSelectNew);
    UpdateMenu(menu.get());
    return menu;
}

void CFullImportDialog::ShowContextMenu(const QPoint& at)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // exec blocks until the menu closes; the menu is deleted on return.
    menu->exec(at);
}

// ---- Keys ----

void CFullImportDialog::showEvent(QShowEvent* event)
{
    CDialogFX::showEvent(event);
    // The window hears of a key before any of its controls, Import among them.
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
}

bool CFullImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::FocusOut) {
            m_bEnterDown = false; // its release may go to another window
        } else if (IsEnterKey(*event)) {
            // An Enter held down since before this window came up (it chose
            // the file in the file dialog) arrives here as repeats and a
            // release: no press of Import. One that went down here repeats as one.
            const auto& key = static_cast<const QKeyEvent&>(*event);
            if (key.isAutoRepeat())
                return !m_bEnterDown;
            // A press sets the flag and a release clears it.
            m_bEnterDown = key.type() == QEvent::KeyPress;
        }
    }
    // All other events go on to the base filter.
    return CDialogFX::eventFilter(watched, event);
}

// ---- Closing ----

void CFullImportDialog::OnCancel()
{
    // The rows a press is storing stay until it has reported.
    if (m_bStoring)
        return;
    // The references are given back before the base class closes the dialog.
    ReleaseRows();
    CDialogFX::OnCancel();
}

void CFullImportDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp()) {
        // Columns and placement are saved under the records they were restored from.
        app->SaveListColumns(kListRecord, GetList());
        app->SaveWindowPlacement(kPlacementRecord, this, false);
    }
}
