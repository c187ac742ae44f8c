// CManageUserFeaturesDialog: the window "Manage user features", a list of a
// chosen set of user features (a live query over the "User features" table)
// with the actions on its selected rows: export, link, go to, join,
// properties, delete, photo paths, and widening or narrowing the set.
#pragma once

#include "editing/manage/FeatureSelection.h"
#include "editing/manage/ManageFeaturesHost.h"
#include "foundation/DialogFX.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CDatabaseObjectCollection;
class CQuery;
class QLabel;
class QMenu;
class QTreeView;

namespace tarnwick {
class ManagedFeatureModel;
}

class CManageUserFeaturesDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 283;
    static constexpr int kSummaryMs = 200;
    static constexpr const char* kListRecord = "ManageUserFeaturesLV";
    static constexpr const char* kPlacementRecord = "ManageUserFeatures";

    // Commands of the menu bar.
    static constexpr int kExportToGps = 31826;
    static constexpr int kExportToFile = 31844;
    static constexpr int kExportToCsv = 31998;
    static constexpr int kEmailFile = 31902;
    static constexpr int kUrl = 31945;
    static constexpr int kGoTo = 31829;
    static constexpr int kPrintReport = 31853;
    static constexpr int kChangePhotoPath = 198;
    static constexpr int kJoin = 31848;
    static constexpr int kTrackProfiles = 186;
    static constexpr int kSelectAll = 214;
    static constexpr int kProperties = 31827;
    static constexpr int kDelete = 31828;
    static constexpr int kAddMore = 31948;
    static constexpr int kExcludeMore = 31949;

    // Runs the select-features dialog (parented to the parent given, the
    // view) and opens the window on its result; null, with nothing left
    // behind, when the selection is cancelled.
    // The window keeps the host until it is deleted.
    static CManageUserFeaturesDialog* OpenWithSelection(std::unique_ptr<tarnwick::IManageFeaturesHost> host,
                                                       QWidget* parent);
    // Opens the window on the query's rows (the window registers the query);
    // the test says which rows the list takes in and keeps as the table
    // changes (none: every row).
    static CManageUserFeaturesDialog* OpenOnQuery(std::unique_ptr<tarnwick::IManageFeaturesHost> host,
                                                  std::unique_ptr<CQuery> query,
                                                  tarnwick::FeatureRowTest belongs = {});
    // Opens the window on the features shown on screen within the range
    // (km) of the position.
    static CManageUserFeaturesDialog* OpenForArea(std::unique_ptr<tarnwick::IManageFeaturesHost> host,
                                                  const CGeoPoint& position, int rangeKm);

    ~CManageUserFeaturesDialog() override;

    // An action on the selected features that another part of the program
    // provides (the file, CSV and e-mail exports, the report, the track
    // profiles): the command is enabled by its rule from now on.
    using FeaturesAction = std::function<void(QWidget* parent, CDatabaseObjectCollection& features)>;
    void SetFeaturesAction(int command, FeaturesAction action);
    // Asks the user for the old and new photo folders; false when declined.
    using PhotoPathChooser = std::function<bool(QWidget* parent, CStringX& oldPath, CStringX& newPath)>;
    void SetPhotoPathChooser(PhotoPathChooser chooser);

    // Lists the shown query again (also on the view's refresh event).
    void RefreshList();
    void UpdateSummary();
    // Sorts by a list column as a header click does.
    void SortByColumn(int column);
    // While an export to the GPS runs: closing is ignored and most commands wait.
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }

    QTreeView* List() const { return m_list; }
    tarnwick::ManagedFeatureModel* Model() const { return m_model; }
    QLabel* StatusLine() const { return m_status; }
    CQuery* GetQuery() const { return m_query; }
    QMenu* ActionMenu() const { return m_actionMenu; }
    // The selected rows' features, loaded and converted into the map's grid.
    std::unique_ptr<CDatabaseObjectCollection> SelectedFeatures();
    int SelectedCount() const;

    void SaveSettings() override;
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit CManageUserFeaturesDialog(std::unique_ptr<tarnwick::IManageFeaturesHost> host);
    void BuildWindow();
    void BuildMenus();
    void RegisterCommands();
    void LoadSettings();
    void TakeQuery(std::unique_ptr<CQuery> query, tarnwick::FeatureRowTest belongs);
    void LetGoOfQuery();
    void OnTableCleared();
    std::vector<int> SelectedPositions() const;
    uint32_t IdAt(int position) const;
    CUserFeature* LoadSingleSelected();

    void OnGoTo();
    void OnUrl();
    void OnProperties();
    void OnDelete();
    void OnJoin();
    void OnChangePhotoPaths();
    void OnMore(bool add);
    void OnExportToGps();
    // False while the view's 3D flight plays: Delete, Join, Properties and
    // Change photo path are off until it ends.
    bool MayChangeFeatures() const;
    bool CanJoin();
    bool AnySelectedHasPhotos() const;
    bool SelectedArePaths() const;

    std::unique_ptr<tarnwick::IManageFeaturesHost> m_ownedHost;
    tarnwick::IManageFeaturesHost& m_host;
    CMemoryTable& m_table;
    CQuery* m_query = nullptr;
    // Which table rows the list holds: those its selections chose.
    tarnwick::FeatureRowTest m_belongs;
    tarnwick::ManagedFeatureModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_actionMenu = nullptr;
    QTimer m_summaryTimer;
    QString m_summary;
    bool m_summaryOn = true;
    bool m_busy = false;
    PhotoPathChooser m_choosePhotoPaths;
};
