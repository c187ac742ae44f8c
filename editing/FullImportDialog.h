// CFullImportDialog: the import selection. Lists the candidates of an import
// (from a file, a database or a unit) beside the features already stored,
// marks with "**" those that match a stored one, and stores the rows the user
// picks as new features or as replacements, one undo step per press of
// Import; a press cancelled in its progress window stores nothing. It stays
// open for further picks until Close. Enter presses Import only once the
// rows are in, and only when it went down in this window.
#pragma once

#include "editing/ImportHost.h"
#include "editing/StandaloneTwins.h"
#include "foundation/DialogFX.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDatabaseObjectCollection;
class CListCtrlX;
class CMemoryTable;
class CUserFeature;
class QMenu;
class QTreeWidgetItem;

namespace Ui {
class FullImportDialog;
}

namespace tarnwick {
struct ImportLeftOut;
}

class CFullImportDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 168;
    // Commands of the dialog and of its context menu.
    static constexpr int kImportButton = 1;
    static constexpr int kCloseButton = 2;
    static constexpr int kSelectAll = 112;
    static constexpr int kSelectNew = 113;
    static constexpr int kProperties = 174;
    static constexpr int kGoTo = 175;
    static constexpr int kImport = 176;
    // The list columns.
    enum Column { colType, colName, colGroup1, colGroup2, colEast, colNorth, colDistance, kColumnCount };

    explicit CFullImportDialog(QWidget* parent = nullptr);
    ~CFullImportDialog() override;

    // Set by the caller before the dialog runs; none is owned.
    void SetHost(tarnwick::IImportHost* host) { m_pHost = host; }
    void SetUserFeaturesTable(const CMemoryTable* table) { m_pTable = table; }
    void SetCandidates(CDatabaseObjectCollection* candidates) { m_pCandidates = candidates; }
    // What the reading left out, and why: the window says it under the list
    // (nothing when nothing was left out).
    void SetLeftOut(const tarnwick::ImportLeftOut& leftOut);

    bool UpdateData(bool saveAndValidate) override;
    void OnCancel() override;
    void SaveSettings() override;

    // ---- The list ----
    CListCtrlX* GetList() const;
    int GetRowCount() const;
    CUserFeature* GetRowCandidate(int row) const;
    CStringX GetRowText(int row, int column) const;
    std::vector<int> GetSelectedRows() const;
    void SelectRows(const std::vector<int>& rows);
    int GetSortColumn() const { return m_nSortColumn; }
    const CGeoPoint& GetReferencePosition() const { return m_ReferencePosition; }

    // ---- Commands ----
    void OnImport();
    void OnSelectAll();
    void OnSelectNew();
    void OnGoTo();
    // Properties (174): the stored feature the only selected candidate stands
    // for, in its properties dialog; the rows are refreshed afterwards.
    void OnProperties();
    // The context menu with its items updated; the caller shows it.
    std::unique_ptr<QMenu> CreateContextMenu();

    CStringX GetGroup1Text() const { return m_strGroup1; }
    CStringX GetGroup2Text() const { return m_strGroup2; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Row;

    void RegisterCommands();
    void InsertColumns();
    void FillList();
    void RefreshRows();
    void FillGroupCombos();
    void ReleaseRows();
    void ShowContextMenu(const QPoint& at);
    // The stored feature a candidate matches, with one reference; null for none.
    CUserFeature* FindMatch(CUserFeature& candidate, const tarnwick::StoredFeatureTest& accept);
    // The ids of the stored features the candidates stand for.
    std::set<uint32_t> HeldIds() const;
    // The match of a candidate that no other candidate holds.
    CUserFeature* FindOwnMatch(CUserFeature& candidate, const std::set<uint32_t>& held);
    void SetRowTexts(Row& row, bool withPosition);
    // A click on the heading of the 0-based column.
    void OnColumnClick(int column);
    void Sort();
    Row* RowAt(int row) const;
    int SelectedCount() const;

    // Steps of one press of Import.
    struct Press;
    bool StoreSelection(Press& press);
    void PrepareTarget(Press& press, CUserFeature& candidate);
    void ApplySettings(CUserFeature& target, CUserFeature& candidate);
    void SetNewFeatureDefaults(CUserFeature& target, CUserFeature& candidate);
    bool StoreNavRoutes(Press& press, CDatabaseObjectCollection& routes);
    void NoteStored(Press& press, CDatabaseObjectCollection& features);
    // The stored feature a point candidate became in this press or an earlier one; 0 for none.
    uint32_t StoredIdOf(const Press& press, const CUserFeature& candidate) const;
    // The stored point that the route's waypoint at the index names, with a
    // reference added; null for none.
    CUserFeature* FindRoutePoint(const Press& press, const CUserFeature& route, int index, CUserFeature& waypoint);
    CUserFeature* FindFormerPoint(const Press& press, const CUserFeature& route, int index, CUserFeature& waypoint);
    CUserFeature* FindStandaloneTwin(const Press& press, const CUserFeature& waypoint);
    void ReportImport(Press& press);
    void ReportCancelled(Press& press);

    std::unique_ptr<Ui::FullImportDialog> m_ui;
    CStringX m_strGroup1;
    CStringX m_strGroup2;
    int m_nSortColumn = 2;
    tarnwick::IImportHost* m_pHost = nullptr;
    bool m_bInitialised = false;
    CDatabaseObjectCollection* m_pCandidates = nullptr;
    const CMemoryTable* m_pTable = nullptr;
    // The map centre when the list was filled: the distance column measures from it.
    CGeoPoint m_ReferencePosition;
    // Enter went down in this window and is not up yet: its repeats are presses too.
    bool m_bEnterDown = false;
    // A press is storing: the window neither presses again nor closes.
    bool m_bStoring = false;
    // The route waypoints that are copies of the import's standalone points.
    tarnwick::StandaloneTwins m_Twins;
    // The stored feature each point candidate was last stored as by a press.
    std::map<const CUserFeature*, uint32_t> m_StoredAs;
    // The points that a route imported by a press names.
    std::set<uint32_t> m_VisitedIds;
};
