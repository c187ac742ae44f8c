// CCoordSearchDialog: a position typed as "East" and "North" in one of the
// coordinate systems the series shown offers (its projections and datums) or
// in WGS84, given back as a point of the series' grid. Choosing another
// system shows what was typed in that system. It serves the coordinate
// search, Move to coords and a point's Position button; without a given
// point it offers the position last entered, also after a restart.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <memory>

namespace Ui {
class CoordSearchDialog;
}

namespace tarnwick {
class IFeatureDialogHost;
}

class CCoordSearchDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplate = 130;
    static constexpr const char* kPositionRecord = "CoordSearch";
    // The application-state record of the position last entered.
    static constexpr const char* kPositionDataRecord = "CoordSearchDataW";

    explicit CCoordSearchDialog(QWidget* parent = nullptr);
    ~CCoordSearchDialog() override;

    void SetHost(tarnwick::IFeatureDialogHost* host) { m_pHost = host; }
    // The position shown at opening (with the point-given flag) and, after
    // OK, the one entered, its grid coordinates those of the series' grid.
    void SetPoint(const CGeoPoint& point) { m_point = point; }
    const CGeoPoint& GetPoint() const { return m_point; }
    // Only the systems whose area holds the point are offered.
    void SetPointEntry(bool set) { m_bPointEntry = set; }
    // The point is shown at opening; the position last entered is neither read nor kept.
    void SetPointGiven(bool set) { m_bPointGiven = set; }
    // The CoordinateSystem of the texts; 0 until one is offered.
    int GetCurrentSystem() const { return m_nCurrentSystem; }

    // Load: the systems, the given or remembered position. Save: the texts
    // must give a position of the series' grid, else "Invalid coordinates".
    bool UpdateData(bool saveAndValidate) override;
    // The dialog's position; after OK without a given point, the position entered.
    void SaveSettings() override;
    void LoadSettings();

    // Offers the system of the name unless the name is empty or the system
    // not allowed; the first offered becomes the current one.
    void AddSystem(const CStringX& name);
    bool IsSystemAllowed(int system) const;
    // The point in the current system's notation; empty texts where a grid cannot hold it.
    void ShowPosition();
    // The texts as a position in the current system, within the series' grid;
    // the point is set only when they are one.
    bool ParseInput();
    // Another system chosen: what was typed is shown in it when it reads as a
    // position, and stays as typed otherwise.
    void OnSelChangeSystem();

    // The Search menu's coordinate search: the dialog with the host's map,
    // and after OK the map centred on the place, with the error of a place
    // the series has no map of. True after OK.
    static bool GoToTypedPosition(tarnwick::IFeatureDialogHost& host, QWidget* parent);

private:
    std::unique_ptr<Ui::CoordSearchDialog> m_ui;
    tarnwick::IFeatureDialogHost* m_pHost = nullptr;
    CGeoPoint m_point;
    bool m_bPointEntry = false;
    bool m_bPointGiven = false;
    int m_nCurrentSystem = 0;
};
