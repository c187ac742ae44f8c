// CTabbedNavigationRouteDialog: the navigation route window, with the pages
// "General" (the route's own properties) and "Waypoints" (their order). It
// remembers its corner and the page last shown. Save checks both pages (a
// failure shows the page and the field at fault) and then stores the whole
// route through the map view in one operation with one undo step.
#pragma once

#include "foundation/DialogFX.h"

#include <cstdint>
#include <memory>

class CManageNavigationRouteDialog;
class CNavigationRouteDialog;
class CUserFeature;
class QTabWidget;

namespace Ui {
class TabbedNavigationRoute;
}

namespace tarnwick {
class IFeatureDialogHost;
class INavRouteDialogHost;
} // namespace tarnwick

class CTabbedNavigationRouteDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 287;
    static constexpr const char* kSettingsRecord = "NavigationRoute";
    enum Page : int { kGeneralPage = 0, kWaypointsPage = 1 };

    explicit CTabbedNavigationRouteDialog(QWidget* parent = nullptr);
    ~CTabbedNavigationRouteDialog() override;

    // The route (the General page holds a reference while the window is
    // open) and the map view's services, for the window and both pages.
    void SetRoute(CUserFeature* route);
    void SetHosts(tarnwick::IFeatureDialogHost* host, tarnwick::INavRouteDialogHost* routeHost);

    // The remembered corner and page, then both pages loaded, then the page shown.
    bool OnInitDialog() override;
    // Both pages checked, the hidden one shown where it fails; then the
    // route stored in one operation, and the window closes.
    void OnOK() override;
    // The corner and page shown, then each page's own settings.
    void SaveSettings() override;
    void LoadSettings();
    // Selects the tab and shows its page with the focus in it; any other index shows General.
    void ShowPage(int index);
    void OnSelChangeTab(int index);
    // True when the last OK stored the route.
    bool WasStored() const { return m_bStored; }

    CNavigationRouteDialog& GetGeneralPage() const { return *m_pGeneral; }
    CManageNavigationRouteDialog& GetWaypointsPage() const { return *m_pWaypoints; }
    QTabWidget* GetTabs() const;

private:
    std::unique_ptr<Ui::TabbedNavigationRoute> m_ui;
    int m_nFirstPage = kGeneralPage;
    CUserFeature* m_pRoute = nullptr;
    tarnwick::INavRouteDialogHost* m_pRouteHost = nullptr;
    CNavigationRouteDialog* m_pGeneral;
    CManageNavigationRouteDialog* m_pWaypoints;
    bool m_bStored = false;
};
