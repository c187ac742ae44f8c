// The place, road and user-feature search dialog: its set-up, settings,
// search on every keystroke, list, locator and buttons.
#include "tools/search/PlaceSearchDialog.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "platform/MessageBox.h"
#include "tools/search/PlaceSearchModel.h"
#include "tools/search/SearchLocator.h"
#include "tools/search/SearchMapView.h"

#include "ui_PlaceSearchDialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <utility>

CPlaceSearchDialog::CPlaceSearchDialog(uint32_t templateId, QWidget* parent)
    : CPlaceSearchDialog(templateId, parent, std::make_unique<tarnwick::PlaceSearch>())
{
    m_placeSearch = static_cast<tarnwick::PlaceSearch*>(m_list.get());
}

CPlaceSearchDialog::CPlaceSearchDialog(uint32_t templateId, QWidget* parent,
                                       std::unique_ptr<tarnwick::ISearchList> list)
    : CDialogFX(templateId, parent), m_ui(std::make_unique<Ui::PlaceSearchDialog>()), m_list(std::move(list))
{
    m_ui->setupUi(this);
    m_model = new tarnwick::PlaceSearchModel(m_list.get(), this);
    m_ui->resultList->setModel(m_model);
    m_ui->newPointButton->setVisible(templateId != kFeatureTemplate);
    // The history is picked, never completed into the text being typed: what is
    // searched is what was typed.
    m_ui->searchCombo->setCompleter(nullptr);

    connect(m_ui->searchCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { OnSearchChanged(); });
    connect(m_ui->proximityEdit, &QLineEdit::textChanged, this, [this] { OnSearchChanged(); });
    // A history pick changes the text only after the signal: search once it has.
    connect(m_ui->searchCombo, &QComboBox::activated, this,
            [this] { QMetaObject::invokeMethod(this, [this] { OnSearchChanged(); }, Qt::QueuedConnection); });
    connect(m_ui->resultList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { QMetaObject::invokeMethod(this, [this] { UpdateLocator(); }, Qt::QueuedConnection); });
    connect(m_ui->resultList, &QTreeView::doubleClicked, this, [this] { OnOK(); });
    connect(m_ui->resultList->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    connect(m_ui->goThereButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_ui->panMapButton, &QPushButton::clicked, this, [this] { OnPanMap(); });
    connect(m_ui->newPointButton, &QPushButton::clicked, this, [this] { OnNewPointFeature(); });
    connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CPlaceSearchDialog::~CPlaceSearchDialog()
{
    // The list's header still asks the model for its texts while the dialog's
    // children go, after the search behind the model has gone: part them first.
    m_ui->resultList->setModel(nullptr);
    delete m_model;
}

void CPlaceSearchDialog::SetTable(CMemoryTable* table)
{
    m_table = table;
    m_model->BeginChange();
    m_list->SetTable(table);
    m_model->EndChange();
}

void CPlaceSearchDialog::SetRowDistances(tarnwick::PlaceSearch::RowDistances distances)
{
    if (m_placeSearch)
        m_placeSearch->SetRowDistances(std::move(distances));
}

QComboBox* CPlaceSearchDialog::GetSearchCombo() const
{
    return m_ui->searchCombo;
}

QLineEdit* CPlaceSearchDialog::GetProximityEdit() const
{
    return m_ui->proximityEdit;
}

QTreeView* CPlaceSearchDialog::GetResultList() const
{
    return m_ui->resultList;
}

QLabel* CPlaceSearchDialog::GetStatusText() const
{
    return m_ui->statusText;
}

QPushButton* CPlaceSearchDialog::GetButton(int id) const
{
    switch (id) {
    case 1:
        return m_ui->goThereButton;
    case 2:
        return m_ui->cancelButton;
    case 1079:
        return m_ui->panMapButton;
    case 1191:
        return m_ui->newPointButton;
    default:
        return nullptr;
    }
}

void CPlaceSearchDialog::GetPosition(int& north, int& east) const
{
    north = m_list->GetSelectedNorth();
    east = m_list->GetSelectedEast();
}

bool CPlaceSearchDialog::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        UpdateSelection();
        return true;
    }
    if (m_firstTime) {
        m_firstTime = false;
        FirstTimeSetUp();
    }
    return true;
}

void CPlaceSearchDialog::FirstTimeSetUp()
{
    SetUpList();
    adjustSize();
    layout()->activate();
    CreateLocator();
    LoadSettings();
    // The search box, the first field, holds the focus as the dialog shows:
    // the dialog then enters it as Tab does, which selects the last search,
    // so that typing replaces it; the history keeps it.
    m_ui->searchCombo->setFocus(Qt::TabFocusReason);
    UpdateNewPointButton();
    OnSearchChanged();
    setWindowTitle(QString::fromStdString(m_title));
    // Once the first search's status has set the dialog's width: a dialog
    // with no position kept is centred at the width it shows at.
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreDialogPosition(m_section, this);
}

void CPlaceSearchDialog::SetUpList()
{
    QTreeView* list = m_ui->resultList;
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsClickable(true);
    int width = 0;
    for (int column = 0; column < m_list->GetColumnCount(); ++column) {
        int columnWidth = m_list->GetColumnWidth(column);
        list->setColumnWidth(column, columnWidth);
        width += columnWidth;
    }
    // Room for every column, so that the wider table makes the wider dialog.
    int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(width + scrollBar + 2 * list->frameWidth());
}

void CPlaceSearchDialog::CreateLocator()
{
    QTreeView* list = m_ui->resultList;
    // Beside the list, as high as it, a gap of an eighth of the list's top
    // from it; as wide as the box of the picture needs at that height.
    int gap = std::max(1, list->geometry().top() / 8);
    int height = list->height();
    int width = static_cast<int>(height * tarnwick::SearchLocator::kWidth / tarnwick::SearchLocator::kHeight);
    m_locator = new tarnwick::SearchLocator(this);
    m_locator->setObjectName(QStringLiteral("locator"));
    m_locator->setFixedSize(width, height);
    m_ui->listRow->setSpacing(gap);
    m_ui->listRow->addWidget(m_locator, 0, Qt::AlignTop);
    // Made as the dialog shows: the layout would show it only later, and the
    // dialog would widen after it was placed.
    m_locator->show();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_locator->SetMap(tarnwick::LoadLocatorMap());
}

void CPlaceSearchDialog::LoadSettings()
{
    m_loading = true;
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(DataRecordName(), stream);
    uint32_t distance = 0;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeRead);
        LoadComboHistory(m_ui->searchCombo, block, "SearchList");
        distance = block.GetUInt("Distance");
        m_list->SortList(static_cast<int32_t>(block.GetUInt("SortType")));
    }
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreListColumns(ListRecordName(), m_ui->resultList);
    m_ui->proximityEdit->setText(QString::number(distance));
    m_loading = false;
}

void CPlaceSearchDialog::SaveSettings()
{
    PushComboText(m_ui->searchCombo);
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        SaveComboHistory(m_ui->searchCombo, block, "SearchList");
        block.PutUInt("Distance", m_list->GetProximity());
        block.PutUInt("SortType", static_cast<uint32_t>(m_list->GetSortType()));
    }
    CWinAppX::WriteSettingsBlob(DataRecordName(), stream);
    if (CWinAppX* app = CWinAppX::GetApp()) {
        app->SaveListColumns(ListRecordName(), m_ui->resultList);
        app->SaveDialogPosition(m_section, this);
    }
    m_model->BeginChange();
    m_list->ClearList();
    m_model->EndChange();
}

void CPlaceSearchDialog::OnSearchChanged()
{
    if (m_loading)
        return;
    CGeoPoint centre = m_view ? m_view->GetSearchCentre() : CGeoPoint();
    m_model->BeginChange();
    m_list->Run(m_ui->searchCombo->currentText().toStdString(), m_ui->proximityEdit->text().toStdString(), centre);
    m_model->EndChange();
    m_ui->statusText->setText(QString::fromStdString(m_list->GetStatus()));
    if (m_list->GetItemCount() > 0)
        SelectItem(0);
    // With nothing listed nothing is chosen, and the dot goes.
    UpdateLocator();
}

void CPlaceSearchDialog::SelectItem(int item)
{
    QModelIndex index = m_model->index(item, 0);
    m_ui->resultList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    m_ui->resultList->scrollTo(index);
}

int CPlaceSearchDialog::SelectedItem() const
{
    QModelIndexList rows = m_ui->resultList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CPlaceSearchDialog::UpdateSelection()
{
    m_list->UpdateSelection(SelectedItem());
}

void CPlaceSearchDialog::UpdateNewPointButton()
{
    m_ui->newPointButton->setEnabled(!m_view || m_view->CanStoreFeatures());
}

void CPlaceSearchDialog::UpdateLocator()
{
    UpdateSelection();
    UpdateNewPointButton();
    if (!m_locator)
        return;
    if (!m_list->IsSelectionValid()) {
        m_locator->ClearDot();
        return;
    }
    m_locator->SetPlace(m_list->GetSelectedNorth(), m_list->GetSelectedEast(), m_list->GetGridKind());
}

void CPlaceSearchDialog::OnColumnClick(int column)
{
    // The chosen row stays chosen wherever the new order puts it.
    int item = SelectedItem();
    int64_t key = item >= 0 ? m_list->GetItemKey(item) : -1;
    m_model->BeginChange();
    m_list->OnColumnClick(column);
    m_model->EndChange();
    for (int i = 0; i < m_list->GetItemCount() && key >= 0; ++i) {
        if (m_list->GetItemKey(i) == key) {
            SelectItem(i);
            break;
        }
    }
}

bool CPlaceSearchDialog::NeedSelection()
{
    if (m_list->IsSelectionValid())
        return true;
    tarnwick::ShowMessageBox("Select a place first", "Error", tarnwick::MessageButtons::Ok,
                             tarnwick::MessageIcon::Error);
    return false;
}

void CPlaceSearchDialog::OnOK()
{
    if (NeedSelection())
        CDialogFX::OnOK();
}

void CPlaceSearchDialog::OnPanMap()
{
    if (!NeedSelection())
        return;
    if (m_view)
        m_view->GoToPosition(m_list->GetSelectedNorth(), m_list->GetSelectedEast(), true);
}

void CPlaceSearchDialog::OnNewPointFeature()
{
    if (!NeedSelection())
        return;
    if (!m_view)
        return;
    m_view->CreateFeatureFromSearchResult(m_list->GetSelectedName(), CStringX(), m_list->GetSelectedNorth(),
                                          m_list->GetSelectedEast());
    m_view->GoToPosition(m_list->GetSelectedNorth(), m_list->GetSelectedEast(), true);
}
