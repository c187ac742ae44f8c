// CManageMapImagesDialog: copies map series from a disc's folder to a folder
// on the hard drive and deletes series from there. The files move on a
// worker thread while the window shows the progress; afterwards the view
// reloads its maps so that the Map menu and the map shown follow the change.
#pragma once

#include "app/shell/KeepOpenScope.h"
#include "foundation/DialogFX.h"
#include "foundation/StringX.h"
#include "geodata/series/SourceMaps.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class CQuillonView;
class CSourceMap;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tarnwick {
class MapImageJob;
struct MapImagePlan;
struct MapImageReport;
} // namespace tarnwick

class CManageMapImagesDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 231;
    static constexpr const char* kPositionRecord = "ManageMapImagesDialog";
    static constexpr const char* kDataRecord = "ManageMapImagesData";
    static constexpr int kRefreshTimer = 999;
    static constexpr int kRefreshMs = 2000;
    // The folder under the user's application-data folder taken when no maps folder is set.
    static constexpr const char* kDefaultFolderName = "QuillonPro";

    explicit CManageMapImagesDialog(CQuillonView* view, QWidget* parent = nullptr);
    ~CManageMapImagesDialog() override;

    void RefreshLists();
    void LoadSettings();
    void SaveSettings() override;
    bool OnInitDialog() override;
    bool UpdateData(bool saveAndValidate) override;
    // Closing while files move waits for the file being copied, then the
    // maps are reloaded and the window closes.
    void OnCancel() override;

    // The buttons' commands.
    void OnCopy();
    void OnDelete();
    void OnBrowseDvd();
    void OnBrowseHardDrive();

    const CStringX& GetDvdFolder() const { return m_strDvdFolder; }
    const CStringX& GetHardDriveFolder() const { return m_strHardDriveFolder; }
    void SetDvdFolder(const CStringX& folder);
    void SetHardDriveFolder(const CStringX& folder);
    bool IsBusy() const { return m_bBusy; }
    const CSourceMaps& GetDvdMaps() const { return m_DvdMaps; }
    const CSourceMaps& GetHardDriveMaps() const { return m_HardDriveMaps; }
    QTreeWidget* GetDvdList() const { return m_dvdList; }
    QTreeWidget* GetHardDriveList() const { return m_hardList; }
    QLabel* GetStatus() const { return m_status; }
    QProgressBar* GetFolderBar() const { return m_folderBar; }
    QProgressBar* GetFileBar() const { return m_fileBar; }
    QPushButton* GetCopyButton() const { return m_copy; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    QTimer& GetRefreshTimer() { return m_refreshTimer; }

private:
    enum class Operation { Copy, Delete };

    void BuildControls();
    void BeginBusy();
    void EndBusy(const char* status);
    std::vector<const CSourceMap*> SelectedSeries(const QTreeWidget* list, const CSourceMaps& maps) const;
    // Asks the question followed by the series' names; true for Yes.
    bool Confirm(const std::vector<const CSourceMap*>& series, const char* question) const;
    void FillList(QTreeWidget* list, const CStringX& folder, CSourceMaps& maps);
    void StartJob(tarnwick::MapImagePlan plan, Operation operation);
    // Worker side: the packed database of the map shown lets go of the file, and comes back.
    bool ReleasePackedFile(const std::string& target);
    void ReopenPackedFile();
    void OnStep(int index, int count, const QString& status);
    void OnJobFinished();
    void AfterCopy(const tarnwick::MapImageReport& report);
    void OnRefreshTimer();

    CQuillonView* m_pView;
    CStringX m_strDvdFolder;
    CStringX m_strHardDriveFolder;
    QLineEdit* m_dvdEdit = nullptr;
    QLineEdit* m_hardEdit = nullptr;
    QProgressBar* m_folderBar = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QTreeWidget* m_dvdList = nullptr;
    QTreeWidget* m_hardList = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_status = nullptr;
    CSourceMaps m_DvdMaps;
    CSourceMaps m_HardDriveMaps;
    bool m_bBusy = false;
    bool m_bCloseRequested = false;
    bool m_bClosing = false;
    QTimer m_refreshTimer;
    std::unique_ptr<tarnwick::MapImageJob> m_job;
    // The program stays while files move; the questions before and the boxes after keep nothing.
    tarnwick::KeepOpenScope m_keepOpen{[this] { return m_job != nullptr; }};
    Operation m_operation = Operation::Copy;
    // The series whose packed database a copy closed, while it is closed.
    CSourceMap* m_pReleasedSeries = nullptr;
};
