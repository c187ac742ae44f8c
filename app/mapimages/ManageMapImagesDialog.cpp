/*
 * Lists the map series found in a DVD folder and in a hard-drive folder, copies selected DVD
 * series to the hard drive and deletes selected hard-drive series, with the file work done by a
 * MapImageJob on a worker thread. OnInitDialog loads the saved folders, fills both lists and
 * starts a timer that re-reads the typed paths and refills the lists while no job runs. OnCopy and
 * OnDelete go through BeginBusy, the selection, a confirmation and a plan before StartJob. The
 * job's listener throttles progress with ReportGate and posts it to the UI thread, and has the UI
 * thread close and reopen the shown map's packed database. OnJobFinished ends the job, reloads the
 * view's maps and closes the dialog when a close was asked for meanwhile.
 */
#include "app/mapimages/ManageMapImagesDialog.h"

#include "app/mapimages/MapImageJob.h"
#include "app/mapimages/MapImagePlanner.h"
#include "app/view/QuillonView.h"
#include "foundation/ByteStream.h"
#include "foundation/CaseFold.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "geodata/series/SourceMap.h"
#include "platform/CallQueue.h"
#include "platform/MessageBox.h"
#include "platform/UserFolders.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <set>
#include <string>

using namespace tarnwick;

namespace {

constexpr const char* kProgramName = "Tarnwick";
// Keys of the two folder paths in the saved settings block.
constexpr const char* kDvdKey = "CDMapPath";
constexpr const char* kHardDriveKey = "HardDriveMapPath";
// The status line and the bars hear from the worker at most this often.
constexpr auto kReportInterval = std::chrono::milliseconds(20);

QString FromText(const CStringX& text)
{
    return QString::fromStdString(text);
}

// One column, many rows selectable at once; the object name carries the control id.
QTreeWidget* MakeList(QWidget* parent, int id, const char* header)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::number(id));
    list->setColumnCount(1);
    list->setHeaderLabels({QString::fromUtf8(header)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(true);
    return list;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::number(id));
    // Not auto-default, so it does not become the button Enter presses.
    button->setAutoDefault(false);
    return button;
}

// Lets through one report in each interval, and always the last of a run.
class ReportGate {
public:
    // Called from the worker thread, hence the lock. With reports at 0, 5 and 25 ms, only the one
    // at 5 ms is dropped; a last report always passes so the bars end on the final value.
    bool Pass(bool last)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard guard(m_lock);
        if (!last && now - m_last < kReportInterval)
            return false;
        m_last = now;
        return true;
    }

private:
    std::mutex m_lock;
    // The zero time point lets the first report through.
    std::chrono::steady_clock::time_point m_last{};
};

} // namespace

CManageMapImagesDialog::CManageMapImagesDialog(CQuillonView* view, QWidget* parent)
    : CDialogFX(kTemplateId, parent ? parent : view), m_pView(view)
{
    setWindowTitle(QStringLiteral("Manage map images"));
    BuildControls();
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CManageMapImagesDialog::OnRefreshTimer);
}

CManageMapImagesDialog::~CManageMapImagesDialog()
{
    // Stopped first so no refresh runs while the job is wound down.
    m_refreshTimer.stop();
    // A worker still running (the dialog went without closing) stops after
    // its file; it may be waiting for this thread meanwhile.
    if (m_job) {
        m_job->RequestStop();
        WaitServingCalls([this] { return m_job->IsDone(); });
        m_job.reset();
    }
}

void CManageMapImagesDialog::BuildControls()
{
    m_dvdEdit = new QLineEdit(this);
    m_dvdEdit->setObjectName(QStringLiteral("1114"));
    m_hardEdit = new QLineEdit(this);
    m_hardEdit->setObjectName(QStringLiteral("1117"));
    QPushButton* browseDvd = MakeButton(this, 1079, "...");
    QPushButton* browseHard = MakeButton(this, 1119, "...");
    m_dvdList = MakeList(this, 1078, "Map images on DVD");
    m_hardList = MakeList(this, 1125, "Map images on hard drive");
    m_copy = MakeButton(this, 1121, "Copy selected maps to hard drive");
    m_delete = MakeButton(this, 1122, "Delete selected maps from hard drive");
    m_folderBar = new QProgressBar(this);
    m_folderBar->setObjectName(QStringLiteral("1064"));
    m_fileBar = new QProgressBar(this);
    m_fileBar->setObjectName(QStringLiteral("1065"));
    // The file bar shows percent; the folder bar gets its range for each job.
    m_fileBar->setRange(0, 100);
    for (QProgressBar* bar : {m_folderBar, m_fileBar})
        bar->setValue(0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1124"));
    m_status->setTextFormat(Qt::PlainText);
    // A long path must not widen the window.
    m_status->setMinimumWidth(1);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* grid = new QGridLayout;
    // Column 0 holds the DVD side and column 2 the hard-drive side.
    grid->addWidget(new QLabel(QStringLiteral("CD map path"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Hard drive map path"), this), 0, 2);
    auto* dvdRow = new QHBoxLayout;
    dvdRow->addWidget(m_dvdEdit);
    dvdRow->addWidget(browseDvd);
    auto* hardRow = new QHBoxLayout;
    hardRow->addWidget(m_hardEdit);
    hardRow->addWidget(browseHard);
    grid->addLayout(dvdRow, 1, 0);
    grid->addLayout(hardRow, 1, 2);
    grid->addWidget(m_dvdList, 2, 0);
    grid->addWidget(m_hardList, 2, 2);
    grid->addWidget(m_copy, 3, 0);
    grid->addWidget(m_delete, 3, 2);
    grid->addWidget(m_folderBar, 4, 0);
    grid->addWidget(m_fileBar, 4, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    connect(browseDvd, &QPushButton::clicked, this, &CManageMapImagesDialog::OnBrowseDvd);
    connect(browseHard, &QPushButton::clicked, this, &CManageMapImagesDialog::OnBrowseHardDrive);
    connect(m_copy, &QPushButton::clicked, this, &CManageMapImagesDialog::OnCopy);
    connect(m_delete, &QPushButton::clicked, this, &CManageMapImagesDialog::OnDelete);
}

// ---- Settings ----

void CManageMapImagesDialog::LoadSettings()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    app->RestoreDialogPosition(kPositionRecord, this);
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(kDataRecord, stream);
    // With no saved block the folders stay as they are.
    if (stream.GetSize() == 0)
        return;
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    m_strDvdFolder = block.GetString(kDvdKey);
    m_strHardDriveFolder = block.GetString(kHardDriveKey);
}

void CManageMapImagesDialog::SaveSettings()
{
    // Stopped before saving so no refresh changes the folders after this point.
    m_refreshTimer.stop();
    CWinAppX* app = CWinAppX::GetApp();
    if (!app)
        return;
    app->SaveDialogPosition(kPositionRecord, this);
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        if (!m_strDvdFolder.IsEmpty())
            block.PutString(kDvdKey, m_strDvdFolder);
        if (!m_strHardDriveFolder.IsEmpty())
            block.PutString(kHardDriveKey, m_strHardDriveFolder);
    }
    CWinAppX::WriteSettingsBlob(kDataRecord, stream);
}

bool CManageMapImagesDialog::OnInitDialog()
{
    LoadSettings();
    // The hard-drive folder comes from the settings, else from the view's map path option, else
    // from a folder under the application data folder, which is created.
    if (m_strHardDriveFolder.IsEmpty() && m_pView)
        m_strHardDriveFolder = m_pView->GetOptions().MapPath;
    if (m_strHardDriveFolder.IsEmpty()) {
        m_strHardDriveFolder = AppDataFolder() + "/" + kDefaultFolderName;
        CreateFolderPath(m_strHardDriveFolder);
    }
    const bool result = CDialogFX::OnInitDialog();
    RefreshLists();
    m_refreshTimer.start();
    return result;
}

bool CManageMapImagesDialog::UpdateData(bool saveAndValidate)
{
    // True copies the trimmed edit texts into the folder members; false shows the members in the
    // edits. The result is true either way.
    if (saveAndValidate) {
        m_strDvdFolder = m_dvdEdit->text().trimmed().toStdString();
        m_strHardDriveFolder = m_hardEdit->text().trimmed().toStdString();
    } else {
        m_dvdEdit->setText(FromText(m_strDvdFolder));
        m_hardEdit->setText(FromText(m_strHardDriveFolder));
    }
    return true;
}

void CManageMapImagesDialog::SetDvdFolder(const CStringX& folder)
{
    m_strDvdFolder = folder;
    m_dvdEdit->setText(FromText(folder));
}

void CManageMapImagesDialog::SetHardDriveFolder(const CStringX& folder)
{
    m_strHardDriveFolder = folder;
    m_hardEdit->setText(FromText(folder));
}

// ---- The lists ----

void CManageMapImagesDialog::FillList(QTreeWidget* list, const CStringX& folder, CSourceMaps& maps)
{
    // Series names are told apart without regard to case.
    std::set<std::string> selected;
    // The selection is kept by case-folded series name, since the items and maps are rebuilt and
    // old indices lose their meaning.
    for (const QTreeWidgetItem* item : list->selectedItems())
        selected.insert(FoldUtf8(item->text(0).toStdString()));
    const int scroll = list->verticalScrollBar()->value();
    // Drawing is off while the list is emptied and refilled; the scroll position is restored
    // afterwards.
    list->setUpdatesEnabled(false);
    list->clear();
    maps.DeleteAll();
    const CStringX trimmed = WithoutTrailingSeparator(folder);
    // An empty folder, or no view, leaves both the list and the maps empty.
    if (!trimmed.IsEmpty() && m_pView) {
        m_pView->GetSeriesPaths(trimmed, maps);
        for (size_t i = 0; i < maps.size(); ++i) {
            auto* item = new QTreeWidgetItem(list, {FromText(maps[i]->GetSeriesName())});
            // This index into maps is what SelectedSeries reads back.
            item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
            item->setSelected(selected.count(FoldUtf8(maps[i]->GetSeriesName())) > 0);
        }
    }
    list->setUpdatesEnabled(true);
    list->verticalScrollBar()->setValue(scroll);
}

void CManageMapImagesDialog::RefreshLists()
{
    FillList(m_hardList, m_strHardDriveFolder, m_HardDriveMaps);
    FillList(m_dvdList, m_strDvdFolder, m_DvdMaps);
}

void CManageMapImagesDialog::OnRefreshTimer()
{
    // While a job runs, the lists and the maps behind them stay as they were when it began.
    // Otherwise the typed paths are read first so the lists follow them.
    if (m_bBusy)
        return;
    UpdateData(true);
    RefreshLists();
}

std::vector<const CSourceMap*> CManageMapImagesDialog::SelectedSeries(const QTreeWidget* list,
                                                                      const CSourceMaps& maps) const
{
    std::vector<const CSourceMap*> series;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // An index beyond the maps is skipped.
        const size_t index = item->data(0, Qt::UserRole).toULongLong();
        if (item->isSelected() && index < maps.size())
            series.push_back(maps[index].get());
    }
    return series;
}

void CManageMapImagesDialog::OnBrowseDvd()
{
    const CStringX folder = BrowseForFolder(this, "Browse for DVD maps");
    // An empty result means the choice was cancelled, so nothing changes.
    if (folder.IsEmpty())
        return;
    SetDvdFolder(folder);
    RefreshLists();
}

void CManageMapImagesDialog::OnBrowseHardDrive()
{
    const CStringX folder = BrowseForFolder(this, "Browse for hard drive map folder");
    if (folder.IsEmpty())
        return;
    SetHardDriveFolder(folder);
    RefreshLists();
}

// ---- Copy and delete ----

void CManageMapImagesDialog::BeginBusy()
{
    // Reads the typed paths so the plan uses what the edits show.
    UpdateData(true);
    m_bBusy = true;
    m_bCloseRequested = false;
    m_copy->setEnabled(false);
    m_delete->setEnabled(false);
}

void CManageMapImagesDialog::EndBusy(const char* status)
{
    m_bBusy = false;
    m_copy->setEnabled(true);
    m_delete->setEnabled(true);
    m_folderBar->setValue(0);
    m_fileBar->setValue(0);
    m_status->setText(QString::fromUtf8(status));
}

bool CManageMapImagesDialog::Confirm(const std::vector<const CSourceMap*>& series, const char* question) const
{
    std::vector<CStringX> names;
    for (const CSourceMap* map : series)
        names.push_back(map->GetSeriesName());
    return ShowMessageBox(question + std::string(ConfirmationList(names)), "Verify", MessageButtons::YesNo,
                          MessageIcon::Question) == MessageAnswer::Yes;
}

void CManageMapImagesDialog::OnCopy()
{
    // The busy flag turns away a second click, and each early return below calls EndBusy to enable
    // the buttons again.
    if (m_bBusy)
        return;
    BeginBusy();
    const std::vector<const CSourceMap*> series = SelectedSeries(m_dvdList, m_DvdMaps);
    if (series.empty()) {
        ShowMessageBox("No maps selected to copy", kProgramName);
        EndBusy("Finished copying maps");
        return;
    }
    // Copying a folder onto itself is refused before any question is asked.
    if (IsSameFolder(m_strDvdFolder, m_strHardDriveFolder)) {
        ShowMessageBox("The DVD folder and the hard drive folder are the same folder: nothing was copied", "Error",
                       MessageButtons::Ok, MessageIcon::Error);
        EndBusy("Finished copying maps");
        return;
    }
    if (!Confirm(series, "Do you really want to copy the following map(s) from DVD to your hard drive:\n ")) {
        EndBusy("Finished copying maps");
        return;
    }
    MapImagePlan plan = PlanCopy(series, m_strDvdFolder, m_strHardDriveFolder);
    // The folder bar runs from 0 to the last folder: 5 folders give 0 to 4, and none gives 0 to 0.
    m_folderBar->setRange(0, std::max(0, static_cast<int>(plan.folders.size()) - 1));
    m_fileBar->setRange(0, 100);
    StartJob(std::move(plan), Operation::Copy);
}

void CManageMapImagesDialog::OnDelete()
{
    if (m_bBusy)
        return;
    BeginBusy();
    const std::vector<const CSourceMap*> series = SelectedSeries(m_hardList, m_HardDriveMaps);
    if (series.empty()) {
        ShowMessageBox("No maps selected for deletion", kProgramName);
        EndBusy("Finished deleting maps");
        return;
    }
    if (!Confirm(series, "Do you really want to delete the following map(s) from your hard drive:\n ")) {
        EndBusy("Finished deleting maps");
        return;
    }
    std::vector<std::string> refused;
    MapImagePlan plan = PlanDelete(series, m_strHardDriveFolder, refused);
    // Series the planner refused are reported, and the rest of the plan still runs.
    if (!refused.empty()) {
        std::string text = "These maps were not deleted:";
        for (const std::string& why : refused)
            text += "\n" + why;
        ShowMessageBox(text, "Error", MessageButtons::Ok, MessageIcon::Error);
    }
    // Packed databases of the series to delete are closed before the job starts.
    for (const CSourceMap* map : series)
        if (map->bPacked)
            const_cast<CSourceMap*>(map)->ClosePackedDatabase();
    m_folderBar->setRange(0, std::max(0, static_cast<int>(plan.deletions.size()) - 1));
    StartJob(std::move(plan), Operation::Delete);
}

void CManageMapImagesDialog::StartJob(MapImagePlan plan, Operation operation)
{
    m_operation = operation;
    // Separate gates, so frequent file percentages do not crowd out folder steps.
    auto gate = std::make_shared<ReportGate>();
    auto fileGate = std::make_shared<ReportGate>();
    MapImageJob::Listener listener;
    // These callbacks run on the worker, and progress goes to the dialog's thread as a queued
    // call. A step is last when index + 1 reaches count, as with index 4 of 5.
    listener.step = [this, gate](int index, int count, const std::string& status) {
        if (!gate->Pass(index + 1 >= count))
            return;
        const QString text = QString::fromStdString(status);
        QMetaObject::invokeMethod(this, [this, index, count, text] { OnStep(index, count, text); },
                                  Qt::QueuedConnection);
    };
    listener.fileProgress = [this, fileGate](int percent) {
        if (!fileGate->Pass(percent >= 100))
            return;
        QMetaObject::invokeMethod(this, [this, percent] { m_fileBar->setValue(percent); }, Qt::QueuedConnection);
    };
    listener.releasePackedFile = [this](const std::string& target) {
        bool released = false;
        // The worker gets ReleasePackedFile's answer from the UI thread, which is why closing
        // waits while serving calls rather than simply blocking.
        CallOnUiThread([&] { released = ReleasePackedFile(target); });
        return released;
    };
    listener.reopenPackedFile = [this] { CallOnUiThread([this] { ReopenPackedFile(); }); };
    listener.finished = [this](const MapImageReport&) {
        QMetaObject::invokeMethod(this, [this] { OnJobFinished(); }, Qt::QueuedConnection);
    };
    m_job = std::make_unique<MapImageJob>(std::move(plan), std::move(listener));
    m_job->Start();
}

void CManageMapImagesDialog::OnStep(int index, int count, const QString& status)
{
    // A step posted before the job ended is ignored once the dialog is no longer busy.
    if (!m_bBusy)
        return;
    m_folderBar->setRange(0, std::max(0, count - 1));
    // The value is clamped into 0 to count - 1.
    m_folderBar->setValue(std::min(index, std::max(0, count - 1)));
    m_status->setText(status);
}

bool CManageMapImagesDialog::ReleasePackedFile(const std::string& target)
{
    // Only the shown map's packed database is closed, and only when its path matches the target
    // without regard to case; that map is remembered for ReopenPackedFile.
    CSourceMap* series = m_pView ? m_pView->GetCurrentSourceMap() : nullptr;
    if (!series || !series->bPacked)
        return false;
    const CStringX open = series->GetPackedDatabasePath();
    if (open.IsEmpty() || !EqualsNoCase(open, target))
        return false;
    series->ClosePackedDatabase();
    m_pReleasedSeries = series;
    return true;
}

void CManageMapImagesDialog::ReopenPackedFile()
{
    // Still the map shown: nothing reloads while files move.
    if (m_pReleasedSeries && m_pView && m_pView->GetCurrentSourceMap() == m_pReleasedSeries)
        m_pReleasedSeries->OpenPackedDatabase();
    m_pReleasedSeries = nullptr;
}

void CManageMapImagesDialog::OnJobFinished()
{
    // Reached both from the queued finish and directly from OnCancel; the first call resets m_job,
    // so the later one returns here.
    if (!m_job || !m_job->IsDone())
        return; // handled already
    // Joined before the report is read, so the worker has fully stopped.
    m_job->Join();
    const MapImageReport report = m_job->GetReport();
    m_job.reset();
    // AfterCopy reloads the maps itself; after a delete the view reloads here.
    if (m_operation == Operation::Copy)
        AfterCopy(report);
    else if (m_pView)
        m_pView->ReloadMaps();
    EndBusy(m_operation == Operation::Copy ? "Finished copying maps" : "Finished deleting maps");
    if (m_bCloseRequested)
        CDialogFX::OnCancel();
}

void CManageMapImagesDialog::AfterCopy(const MapImageReport& report)
{
    // Three failures, for example, give "3 files could not be copied" followed by the first
    // failure's text.
    if (report.failed > 0)
        ShowMessageBox((report.failed == 1 ? std::string("1 file could not be copied")
                                           : std::to_string(report.failed) + " files could not be copied") +
                           "\n" + report.firstFailure,
                       "Error", MessageButtons::Ok, MessageIcon::Error);
    if (!m_pView)
        return;
    CQuillonOptions& options = m_pView->GetOptions();
    const CStringX hard = WithoutTrailingSeparator(m_strHardDriveFolder);
    // An empty map path option is set to the destination folder and saved.
    if (options.MapPath.IsEmpty()) {
        options.MapPath = hard;
        m_pView->SaveOptions();
    }
    // The destination is compared with both map path options, without trailing separators or
    // regard to case.
    if (!EqualsNoCase(hard, WithoutTrailingSeparator(options.MapPath)) &&
        !EqualsNoCase(hard, WithoutTrailingSeparator(options.SecondaryMapPath)))
        ShowMessageBox("Destination folder did not match either map path option.\nSelect File/Options to set up map "
                       "folder.",
                       "Warning", MessageButtons::Ok, MessageIcon::Warning);
    m_pView->ReloadMaps();
}

void CManageMapImagesDialog::OnCancel()
{
    // With no running job the dialog closes at once.
    if (!m_bBusy || !m_job) {
        CDialogFX::OnCancel();
        return;
    }
    // A second close while the wait below runs is ignored.
    if (m_bClosing)
        return;
    // The file being copied is finished; then the maps reload and the window closes.
    m_bClosing = true;
    m_bCloseRequested = true;
    m_job->RequestStop();
    // The wait serves the worker's calls to this thread. OnJobFinished then reloads the maps and,
    // because a close was requested, closes the dialog.
    WaitServingCalls([this] { return m_job->IsDone(); });
    OnJobFinished();
}
