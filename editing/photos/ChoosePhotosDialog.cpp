/*
 * Keeps an ordered list of photo files in m_PhotoPaths. Every change edits that vector first;
 * FillList then rebuilds the tree from it, so row numbers equal vector indexes. The up, down and
 * remove arrows ask CanMoveUp, CanMoveDown and CanRemove when painting, and their handlers check
 * the same functions, so the grey state and the action agree. OnInitDialog restores the window
 * rectangle and the last folder, fills the list and then lays out the buttons. The folder chosen
 * last is saved back with the rectangle under kSettingsRecord.
 */
#include "editing/photos/ChoosePhotosDialog.h"

#include "editing/photos/PictureDialog.h"
#include "foundation/DialogRectRecord.h"
#include "foundation/ListCtrlX.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Utilities.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <functional>

using namespace tarnwick;

namespace {

// The key is shared by LoadSettings and SaveSettings, so both must use it unchanged.
constexpr const char* kPhotoPathKey = "PhotoPath";
constexpr int kArrowSize = 20;

// A button drawn as a scroll-bar arrow, greyed while its command would not act;
// it stays enabled, as the command checks the same condition.
class CArrowButton : public QPushButton {
public:
    // The active test is called at every paint, so a repaint is enough to update the arrow's look.
    CArrowButton(QStyle::PrimitiveElement arrow, std::function<bool()> active, QWidget* parent)
        : QPushButton(parent), m_arrow(arrow), m_active(std::move(active))
    {
        setFixedSize(kArrowSize, kArrowSize);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionButton frame;
        frame.initFrom(this);
        frame.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &painter, this);
        QStyleOption option;
        option.initFrom(this);
        // The arrow is inset 4 pixels on each side, so a 20-pixel button draws a 12-pixel arrow
        // inside its bevel.
        option.rect = rect().adjusted(4, 4, -4, -4);
        // Only the drawing option loses State_Enabled, so the arrow looks grey but clicks still
        // reach the handler.
        if (!m_active())
            option.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(m_arrow, &option, &painter, this);
    }

private:
    QStyle::PrimitiveElement m_arrow;
    std::function<bool()> m_active;
};

} // namespace

CChoosePhotosDialog::CChoosePhotosDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(tr("Choose photos"));
    setSizeGripEnabled(true);
    m_pAddButton = new QPushButton(tr("Add"), this);
    m_pOkButton = new QPushButton(tr("OK"), this);
    m_pCancelButton = new QPushButton(tr("Cancel"), this);
    m_pRemoveButton = new CArrowButton(QStyle::PE_IndicatorArrowLeft, [this] { return CanRemove(); }, this);
    m_pUpButton = new CArrowButton(QStyle::PE_IndicatorArrowUp, [this] { return CanMoveUp(); }, this);
    m_pDownButton = new CArrowButton(QStyle::PE_IndicatorArrowDown, [this] { return CanMoveDown(); }, this);
    m_pViewButton = new QPushButton(tr("View photos"), this);
    m_pList = new CListCtrlX(this);
    m_pList->setColumnCount(1);
    m_pList->setHeaderHidden(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->installEventFilter(this);
    // The arrows stack at the left edge 24 pixels apart (20 plus a gap of 4): up at 0, down at 24
    // and remove at 48. Layout reserves the remove button's width as that column.
    m_pUpButton->move(0, 0);
    m_pDownButton->move(0, kArrowSize + 4);
    m_pRemoveButton->move(0, 2 * (kArrowSize + 4));
    m_pOkButton->setDefault(true);
    resize(480, 320);

    connect(m_pAddButton, &QPushButton::clicked, this, &CChoosePhotosDialog::OnAdd);
    connect(m_pViewButton, &QPushButton::clicked, this, &CChoosePhotosDialog::OnViewPhotos);
    connect(m_pUpButton, &QPushButton::clicked, this, &CChoosePhotosDialog::OnUpButton);
    connect(m_pDownButton, &QPushButton::clicked, this, &CChoosePhotosDialog::OnDownButton);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &CChoosePhotosDialog::OnRemoveButton);
    connect(m_pOkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The arrows follow the selection.
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_pUpButton->update();
        m_pDownButton->update();
        m_pRemoveButton->update();
    });
}

CChoosePhotosDialog::~CChoosePhotosDialog() = default;

bool CChoosePhotosDialog::OnInitDialog()
{
    LoadSettings();
    FillList();
    Layout();
    return CDialogFX::OnInitDialog();
}

void CChoosePhotosDialog::LoadSettings()
{
    RestoreRectRecord(*this, kSettingsRecord,
                      [this](const CParameterStreamer& block) { m_strLastFolder = block.GetString(kPhotoPathKey); });
}

void CChoosePhotosDialog::SaveSettings()
{
    SaveRectRecord(*this, kSettingsRecord,
                   [this](CParameterStreamer& block) { block.PutString(kPhotoPathKey, m_strLastFolder); });
}

void CChoosePhotosDialog::FillList()
{
    m_pList->clear();
    for (const CStringX& path : m_PhotoPaths) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, QString::fromStdString(path));
    }
}

// Rows are collected in ascending order; RemoveSelected and MoveSelected depend on that.
std::vector<int> CChoosePhotosDialog::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        if (m_pList->topLevelItem(row)->isSelected())
            rows.push_back(row);
    return rows;
}

bool CChoosePhotosDialog::CanMoveUp() const
{
    const std::vector<int> rows = SelectedRows();
    // Moving needs exactly one selected row, which must not be the first.
    return rows.size() == 1 && rows.front() > 0;
}

bool CChoosePhotosDialog::CanMoveDown() const
{
    const std::vector<int> rows = SelectedRows();
    return rows.size() == 1 && rows.front() + 1 < m_pList->topLevelItemCount();
}

bool CChoosePhotosDialog::CanRemove() const
{
    return !SelectedRows().empty();
}

void CChoosePhotosDialog::OnAdd()
{
    OpenFileRequest request;
    request.folder = m_strLastFolder;
    request.filters = {kJpegFilter};
    request.defaultSuffix = "jpg";
    for (const std::string& file : ChooseOpenFiles(this, request)) {
        // The last folder is the text before the last '/'; a name without '/' gives an empty
        // folder. For example, "/pics/trip/a.jpg" leaves "/pics/trip". Each chosen file is
        // appended in the chooser's order, and a path already listed is added again.
        m_strLastFolder = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
        m_PhotoPaths.push_back(file);
    }
    FillList();
}

void CChoosePhotosDialog::SelectRow(int row)
{
    if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) {
        item->setSelected(true);
        m_pList->setCurrentItem(item);
    }
}

// Callers first check CanMoveUp or CanMoveDown, so exactly one row is selected and row + offset is
// in range. FillList drops the selection, so the moved row is selected again. For example, row 2
// with offset -1 swaps entries 2 and 1 and then selects row 1.
void CChoosePhotosDialog::MoveSelected(int offset)
{
    const int row = SelectedRows().front();
    std::swap(m_PhotoPaths[size_t(row)], m_PhotoPaths[size_t(row + offset)]);
    FillList();
    SelectRow(row + offset);
}

void CChoosePhotosDialog::OnUpButton()
{
    if (CanMoveUp())
        MoveSelected(-1);
}

void CChoosePhotosDialog::OnDownButton()
{
    if (CanMoveDown())
        MoveSelected(1);
}

void CChoosePhotosDialog::OnRemoveButton()
{
    if (CanRemove())
        RemoveSelected();
}

void CChoosePhotosDialog::RemoveSelected()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    // Removal asks for confirmation even when it is started by the Delete key.
    const std::string question = "Remove " + std::to_string(rows.size()) + " item(s) from list";
    if (ShowMessageBox(question, "Warning", MessageButtons::YesNo, MessageIcon::Warning) != MessageAnswer::Yes)
        return;
    // Rows are erased from the highest down, so the indexes still to erase keep their meaning.
    // Selected rows 1 and 3 erase 3 first, then 1.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (size_t(*row) < m_PhotoPaths.size())
            m_PhotoPaths.erase(m_PhotoPaths.begin() + *row);
    FillList();
}

// Each selected file that exists opens in a picture window of its own. Missing files are skipped
// without a message.
void CChoosePhotosDialog::OnViewPhotos()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        ShowMessageBox("Must select some items first", "Information", MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    for (int row : rows) {
        const CStringX path = m_pList->topLevelItem(row)->text(0).toStdString();
        if (!FileExists(path))
            continue;
        // The picture window is parented to this dialog, so Qt deletes it when the dialog is
        // destroyed.
        auto* picture = new CPictureDialog(this);
        picture->SetFilePath(path);
        picture->SetNotifyWindow(this);
        picture->CreateAndShow(false);
        picture->setWindowTitle(QString::fromStdString(CPictureDialog::TitleOf(path)));
        picture->show();
    }
}

// Delete pressed in the list removes the selected rows. Returning true keeps the list from
// handling the key itself.
bool CChoosePhotosDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelected();
        return true;
    }
    return CDialogFX::eventFilter(watched, event);
}

void CChoosePhotosDialog::resizeEvent(QResizeEvent* event)
{
    CDialogFX::resizeEvent(event);
    Layout();
}

void CChoosePhotosDialog::Layout()
{
    // Resize events can arrive before the buttons exist; layout waits for them.
    if (!m_pAddButton)
        return;
    // Every bottom button takes the largest size hint of Add, Cancel and View, and the margin is
    // half its height. With 80x24 buttons in a 480x320 dialog and a 20-pixel arrow column: y =
    // 284, Cancel at x 388, OK at 296, Add at 32 and View at 124. The list becomes 436 wide and
    // 272 high.
    const QSize button = m_pAddButton->sizeHint().expandedTo(m_pCancelButton->sizeHint())
                             .expandedTo(m_pViewButton->sizeHint());
    const int m = button.height() / 2;
    const int wb = button.width();
    const int hb = button.height();
    const int wr = m_pRemoveButton->width();
    const int cx = width();
    const int cy = height();
    const int y = cy - hb - m;
    m_pCancelButton->setGeometry(cx - wb - m, y, wb, hb);
    m_pOkButton->setGeometry(cx - 2 * wb - 2 * m, y, wb, hb);
    m_pAddButton->setGeometry(wr + m, y, wb, hb);
    m_pViewButton->setGeometry(wr + 2 * m + wb, y, wb, hb);
    m_pList->setGeometry(wr + m, 0, std::max(0, cx - 2 * m - wr), std::max(0, cy - 2 * m - hb));
    // The single column spans the viewport, so long paths are not cut by a narrower column.
    m_pList->setColumnWidth(0, m_pList->viewport()->width());
}
