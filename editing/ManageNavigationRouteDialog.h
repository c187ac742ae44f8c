// CManageNavigationRouteDialog: the "Waypoints" page of the navigation route
// window. It lists the route's waypoints in order with the grid length and
// bearing of the leg to each, moves and removes them, opens their properties
// and centres the map on one; when the window is saved the route's
// waypoints become the rows in their order. Waypoints the route holds as its
// own records (no id) are listed as clones, so that an edit reaches the
// route only when it is saved; a waypoint that cannot be loaded gets no row
// but stays in the route.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDatabaseObjectCollection;
class CUserFeature;
class QMenu;
class QTreeView;

namespace Ui {
class ManageNavigationRoute;
}

namespace tarnwick {
class IFeatureDialogHost;
class INavRouteDialogHost;
class WaypointListModel;
} // namespace tarnwick

class CManageNavigationRouteDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 288;
    static constexpr const char* kListRecord = "LVNavigationRoute";
    enum Command : int {
        kMoveDownCommand = 31832,
        kMoveUpCommand = 31833,
        kRemoveCommand = 31839,
        kGoToCommand = 31829,
        kPropertiesCommand = 31834,
    };

    explicit CManageNavigationRouteDialog(QWidget* parent = nullptr);
    ~CManageNavigationRouteDialog() override;

    // The route (no reference of the page's own) and the map view's services.
    void SetRoute(CUserFeature* route) { m_pRoute = route; }
    void SetHosts(tarnwick::IFeatureDialogHost* host, tarnwick::INavRouteDialogHost* routeHost)
    {
        m_pHost = host;
        m_pRouteHost = routeHost;
    }
    // The window the page belongs to: Enter and Escape inside the page are its OK and Cancel.
    void SetOwnerDialog(CDialogF* owner) { m_pOwner = owner; }

    // Load: the columns, the rows, the stored list state. Save: nothing to check.
    bool UpdateData(bool saveAndValidate) override;
    void OnOK() override;
    void OnCancel() override;
    // Stores the list state, then empties the list.
    void SaveSettings() override;

    void FillList();
    void AddWaypointRow(CUserFeature* feature);
    void ClearList();
    // The only selected row; -1 when none or several are selected.
    int GetSingleSelection() const;
    bool HasSelection() const;
    // A new collection without a manager holding every selected row's feature, in row order.
    std::unique_ptr<CDatabaseObjectCollection> GetSelectedFeatures() const;
    void UpdateLegText(int row);
    void UpdateAllLegs();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnGoTo();
    void OnWaypointProperties();
    // The route's waypoints become the rows, in order; the waypoints that
    // could not be loaded keep their places after the stored waypoint before them.
    void WriteWaypoints();

    // Menu 167's "Action" items with their states as the commands' update handlers set them.
    void BuildContextMenu(QMenu& menu);
    QTreeView* GetList() const;
    tarnwick::WaypointListModel& GetModel() const { return *m_model; }
    int GetRowCount() const;
    CStringX GetRowText(int row, int column) const;
    CUserFeature* GetRowFeature(int row) const;
    // Selects exactly the rows.
    void SelectRows(const std::vector<int>& rows);
    // The text over the list naming the waypoints that could not be loaded (empty when none).
    CStringX GetMissingText() const;
    // Gives the focus to the page's first button.
    void FocusFirstButton();

protected:
    // Enter in the page is the window's OK (the page has no default button of its own).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A child of the route that did not load: its place and id.
    struct Missing {
        int place;
        uint32_t id;
    };
    void RegisterCommands();
    void SetRowPosition(int row);
    void MoveSelection(int step);
    void ShowMissing();
    int SeriesGrid() const;

    std::unique_ptr<Ui::ManageNavigationRoute> m_ui;
    tarnwick::WaypointListModel* m_model;
    CUserFeature* m_pRoute = nullptr;
    tarnwick::IFeatureDialogHost* m_pHost = nullptr;
    tarnwick::INavRouteDialogHost* m_pRouteHost = nullptr;
    CDialogF* m_pOwner = nullptr;
    // The route's children as loaded: each id (0 for a record of the route's
    // own), and whether it got a row.
    struct Loaded {
        uint32_t id;
        bool listed;
    };
    std::vector<Loaded> m_loaded;
    std::vector<Missing> m_missing;
};
