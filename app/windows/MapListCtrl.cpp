/*
 * Fills a single-selection list with the map sheets of one series whose tile files can all be
 * found. Each item keeps the sheet's bounds, name and tick state as item data under kSheetRole.
 * Every tick change goes through SetTicked, which rewrites the data, repaints the row and emits
 * sheetChanged. Space, a double click, and a left click in the row's leading square each toggle
 * the current row. Ticked sheets can be read back as names or as the tile file names they span.
 */
#include "app/windows/MapListCtrl.h"

#include "app/windows/MapSheetItemDelegate.h"
#include "foundation/FileLookup.h"
#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdio>

namespace {

constexpr int kSheetRole = Qt::UserRole;
// The rows of tiles a sheet spans: the tiles' northings are 12 km apart.
constexpr int kTileStepKm = 12;

} // namespace

CMapListCtrl::CMapListCtrl(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new CMapSheetItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

CMapListCtrl::~CMapListCtrl() = default;

void CMapListCtrl::Clear()
{
    clear();
}

void CMapListCtrl::LoadSheets(const CMemoryTable& sheets, const CSourceMap& series)
{
    // The list stays hidden while rows are added; rows of another series, or with any tile
    // missing, are skipped.
    hide();
    Clear();
    for (int row = 0; row < sheets.GetRowCount(); ++row) {
        if (std::string(sheets.GetString(row, "sSeries")) != kSheetSeries)
            continue;
        MapSheetItem sheet;
        sheet.Y1 = static_cast<int32_t>(sheets.GetDoubleByName(row, "fY1"));
        sheet.X0 = static_cast<int32_t>(sheets.GetDoubleByName(row, "fX0"));
        sheet.X1 = static_cast<int32_t>(sheets.GetDoubleByName(row, "fX1"));
        sheet.Y0 = static_cast<int32_t>(sheets.GetDoubleByName(row, "fY0"));
        sheet.name = sheets.GetString(row, "sSheet");
        if (!SheetFilesExist(sheet, series))
            continue;
        auto* item = new QListWidgetItem(QString::fromStdString(sheet.name), this);
        item->setData(kSheetRole, QVariant::fromValue(sheet));
    }
    show();
    setFocus(Qt::OtherFocusReason);
    if (count() > 0)
        setCurrentRow(0);
}

CStringX CMapListCtrl::GetTileFileName(const MapSheetItem& sheet, int j)
{
    char name[32];
    // Four-digit km of the west edge, then the north edge less 12 km per tile. For example, X0 =
    // 412000, Y1 = 296000 and j = 1 give 04120284.img.
    std::snprintf(name, sizeof name, "%04d%04d.img", sheet.X0 / 1000, sheet.Y1 / 1000 - kTileStepKm * j);
    return name;
}

bool CMapListCtrl::SheetFilesExist(const MapSheetItem& sheet, const CSourceMap& series)
{
    // A sheet counts only if each of its kTilesPerSheet tiles is found, ignoring case, in the
    // primary or secondary path.
    for (int j = 0; j < kTilesPerSheet; ++j) {
        const CStringX name = GetTileFileName(sheet, j);
        if (FindFileNoCase(series.sPrimaryPath, name).IsEmpty() &&
            FindFileNoCase(series.sSecondaryPath, name).IsEmpty())
            return false;
    }
    return true;
}

QRect CMapListCtrl::CheckSquare(const QRect& row)
{
    // The tick box is the square at the row's left end, as tall as the row.
    return QRect(row.left(), row.top(), row.height(), row.height());
}

MapSheetItem CMapListCtrl::GetSheet(int row) const
{
    const QListWidgetItem* entry = item(row);
    // A row out of range gives a default sheet.
    return entry ? entry->data(kSheetRole).value<MapSheetItem>() : MapSheetItem();
}

void CMapListCtrl::GetCheckedNames(std::vector<std::string>& names) const
{
    // Appends to names without clearing it first.
    for (int row = 0; row < count(); ++row)
        if (const MapSheetItem sheet = GetSheet(row); sheet.ticked)
            names.push_back(sheet.name);
}

void CMapListCtrl::SetCheckedNames(const std::vector<std::string>& names)
{
    // Ticks each row whose name matches any given name, ignoring case, and unticks every other
    // row.
    for (int row = 0; row < count(); ++row) {
        const std::string name = GetSheet(row).name;
        const bool named =
            std::any_of(names.begin(), names.end(), [&](const std::string& n) { return tarnwick::EqualsNoCase(n, name); });
        SetTicked(row, named);
    }
}

void CMapListCtrl::GetCheckedFiles(std::vector<std::string>& files) const
{
    for (int row = 0; row < count(); ++row)
        if (const MapSheetItem sheet = GetSheet(row); sheet.ticked)
            for (int j = 0; j < kTilesPerSheet; ++j)
                files.push_back(GetTileFileName(sheet, j));
}

void CMapListCtrl::CheckAll()
{
    for (int row = 0; row < count(); ++row)
        SetTicked(row, true);
}

void CMapListCtrl::UncheckAll()
{
    for (int row = 0; row < count(); ++row)
        SetTicked(row, false);
}

void CMapListCtrl::ToggleInRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    int first = -1;
    for (int row = 0; row < count(); ++row) {
        const MapSheetItem sheet = GetSheet(row);
        // Only sheets lying wholly inside the rectangle are toggled, with north at top: X0..X1
        // within left..right and Y0..Y1 within bottom..top.
        if (sheet.X0 < left || sheet.X1 > right || sheet.Y1 > top || sheet.Y0 < bottom)
            continue;
        SetTicked(row, !sheet.ticked);
        if (first < 0)
            first = row;
    }
    if (first >= 0)
        setCurrentRow(first);
}

void CMapListCtrl::ToggleFocused()
{
    const int row = currentRow();
    if (row >= 0)
        SetTicked(row, !GetSheet(row).ticked);
}

void CMapListCtrl::SetTicked(int row, bool ticked)
{
    QListWidgetItem* entry = item(row);
    if (!entry)
        return;
    MapSheetItem sheet = GetSheet(row);
    // An unchanged tick causes no repaint and no signal.
    if (sheet.ticked == ticked)
        return;
    sheet.ticked = ticked;
    entry->setData(kSheetRole, QVariant::fromValue(sheet));
    RefreshItem(row);
}

void CMapListCtrl::RefreshItem(int row)
{
    if (QListWidgetItem* entry = item(row)) {
        viewport()->update(visualItemRect(entry));
        emit sheetChanged(GetSheet(row));
    }
}

void CMapListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Space toggles the current row and is not passed on, so QListWidget's own Space handling
    // never runs.
    if (event->key() == Qt::Key_Space) {
        ToggleFocused();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CMapListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first so the clicked row is current before it is toggled.
    QListWidget::mouseDoubleClickEvent(event);
    if (itemAt(event->position().toPoint()))
        ToggleFocused();
}

void CMapListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Base handling first makes the clicked row current; only a left press inside that row's tick
    // square then toggles it.
    QListWidget::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    QListWidgetItem* entry = itemAt(point);
    if (entry && event->button() == Qt::LeftButton && CheckSquare(visualItemRect(entry)).contains(point))
        ToggleFocused();
}
