// CMapListCtrl: a check list of the 1:50,000 map sheets whose three tile
// files are on this computer. Space, a double click or a click on an item's
// check box ticks or unticks it, and every change is announced with the
// sheet's record. No window of the program has one yet.
#pragma once

#include "foundation/StringX.h"

#include <QListWidget>
#include <QRect>

#include <cstdint>
#include <string>
#include <vector>

class CMemoryTable;
class CSourceMap;

// One sheet of the list: whether it is ticked, its extent in grid metres and its name.
struct MapSheetItem {
    bool ticked = false;
    int32_t Y1 = 0;
    int32_t X0 = 0;
    int32_t X1 = 0;
    int32_t Y0 = 0;
    std::string name;
};
Q_DECLARE_METATYPE(MapSheetItem)

class CMapListCtrl : public QListWidget {
    Q_OBJECT
public:
    // The series whose sheets are listed.
    static constexpr const char* kSheetSeries = "NZTopo50";
    static constexpr int kTilesPerSheet = 3;

    explicit CMapListCtrl(QWidget* parent = nullptr);
    ~CMapListCtrl() override;

    // Lists, in table order, the "NZTopo50" sheets whose tiles the series'
    // folders hold, all unticked; then shows the list, focuses it and selects the first.
    void LoadSheets(const CMemoryTable& sheets, const CSourceMap& series);
    void Clear();

    // Tile j (0 to 2) of a sheet: X0 / 1000 and Y1 / 1000 - 12 j, each four
    // digits with leading zeros, then ".img".
    static CStringX GetTileFileName(const MapSheetItem& sheet, int j);
    // Each tile in the series' primary folder or else its secondary one, names in any case.
    static bool SheetFilesExist(const MapSheetItem& sheet, const CSourceMap& series);

    MapSheetItem GetSheet(int row) const;
    void GetCheckedNames(std::vector<std::string>& names) const;
    // Exactly the sheets named are ticked (names compared ignoring case).
    void SetCheckedNames(const std::vector<std::string>& names);
    void GetCheckedFiles(std::vector<std::string>& files) const;
    void CheckAll();
    void UncheckAll();
    // Toggles every sheet whose extent lies inside the rectangle (grid metres,
    // left X0, right X1, top Y1, bottom Y0) and focuses the first of them.
    void ToggleInRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ToggleFocused();

    // The check box square at the left of a row of the rectangle.
    static QRect CheckSquare(const QRect& row);

signals:
    // A sheet was ticked or unticked.
    void sheetChanged(const MapSheetItem& sheet);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetTicked(int row, bool ticked);
    void RefreshItem(int row);
};
